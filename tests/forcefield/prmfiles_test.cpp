// The force-field parameter files shipped in data/: each loads with no line
// refused, every table holds the rows its generator wrote, and values the
// generators had to convert match their public sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "forcefield/ffsupport.h"

namespace {

std::string shipped(const std::string& name) { return std::string(VX_TEST_DATA) + "/../../data/" + name; }

// Row counts of a file: the generator's "# rows:" header line and the number
// of lines each keyword starts.
struct FileCounts {
    std::map<std::string, int> header;
    std::map<std::string, int> lines;
};

FileCounts count_file(const std::string& path)
{
    FileCounts c;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string word;
        if (!(ss >> word))
            continue;
        if (word == "#") {
            std::string tag;
            if (ss >> tag && tag == "rows:") {
                std::string item;
                while (ss >> item) {
                    size_t eq = item.find('=');
                    c.header[item.substr(0, eq)] = std::stoi(item.substr(eq + 1));
                }
            }
            continue;
        }
        ++c.lines[word];
    }
    return c;
}

// Table counts by keyword group; keywords of one group share a row count.
struct Group {
    std::vector<const char*> keywords;
    std::function<int()> count;
};

const std::vector<Group>& table_groups()
{
    static const std::vector<Group> groups = {
        {{"atom", "atomopls"}, [] { return ntypes; }},
        {{"bond"}, [] { return bondprm.count; }},
        {{"bond3"}, [] { return bond3prm.count; }},
        {{"bond4"}, [] { return bond4prm.count; }},
        {{"bond5"}, [] { return bond5prm.count; }},
        {{"bonddel"}, [] { return bonddelprm.count; }},
        {{"angle"}, [] { return angleprm.count; }},
        {{"angle3"}, [] { return angle3prm.count; }},
        {{"angle4"}, [] { return angle4prm.count; }},
        {{"angle5"}, [] { return angle5prm.count; }},
        {{"angdel"}, [] { return angdelprm.count; }},
        {{"angdel2"}, [] { return angdel2prm.count; }},
        {{"ang3del"}, [] { return ang3delprm.count; }},
        {{"ang4del"}, [] { return ang4delprm.count; }},
        {{"anglef"}, [] { return anglefprm.count; }},
        {{"strbnd"}, [] { return strbndprm.count; }},
        {{"opbend"}, [] { return opbendprm.count; }},
        {{"torsion"}, [] { return torsionprm.count; }},
        {{"torsion4"}, [] { return torsion4prm.count; }},
        {{"torsion5"}, [] { return torsion5prm.count; }},
        {{"torsiondel"}, [] { return torsiondelprm.count + torsiondel2prm.count; }},
        {{"imptors", "improper"}, [] { return improperprm.count; }},
        {{"vdw", "vdwmmff"}, [] { return nvdw; }},
        {{"vdwpr"}, [] { return vdwprprm.count; }},
        {{"charge"}, [] { return chargeprm.count; }},
        {{"bndchrg"}, [] { return bndchrgprm.count; }},
        {{"bndchrgdel"}, [] { return bndchrgdelprm.count; }},
        {{"oplschrg"}, [] { return oplschrgprm.count; }},
        {{"amberchrg"}, [] { return amberchrgprm.count; }},
        {{"dipole"}, [] { return dipoleprm.count; }},
    };
    return groups;
}

// Keywords that set one value each (no table).
const char* const single_keywords[] = {
    "forcefield", "vdwtype", "radiusrule", "radiustype", "radiussize", "epsilonrule", "bondunit",
    "bond-cubic", "bond-quartic", "angleunit", "angle-cubic", "angle-quartic", "angle-pentic",
    "angle-sextic", "str-bndunit", "ang-angunit", "torsionunit", "str-torunit", "vdw-14-scale",
    "chg-14-scale", "chg-13-scale", "dielectric",
};

int sum_of(const std::map<std::string, int>& m, const std::vector<const char*>& keys)
{
    int n = 0;
    for (const char* k : keys) {
        auto it = m.find(k);
        n += it == m.end() ? 0 : it->second;
    }
    return n;
}

template <typename Table>
auto find_row(const Table& t, const char* key) -> decltype(&t.row[0])
{
    for (int i = 0; i < t.count; ++i)
        if (std::strcmp(t.row[i].key, key) == 0)
            return &t.row[i];
    return nullptr;
}

template <typename Table>
const BndChrgPrm* find_bci(const Table& t, int key)
{
    for (int i = 0; i < t.count; ++i)
        if (t.row[i].key == key)
            return &t.row[i];
    return nullptr;
}

class PrmFiles : public ::testing::Test {
protected:
    void SetUp() override { fftest::reset_ff_state(); }
    void TearDown() override { fftest::reset_ff_state(); }

    // Loads a shipped file; returns the reader's standard output.
    std::string load(const std::string& name)
    {
        ::testing::internal::CaptureStdout();
        read_parameter(shipped(name).c_str());
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
};

struct FileCase {
    const char* file;
    const char* ffname;
    int ffcode;
};

const FileCase file_cases[] = {
    {"mmff94.prm", "MMFF94", FF_MMFF94},
    {"amber.prm", "AMBER95", FF_AMBER},
    {"oplsaa.prm", "OPLSAA", FF_OPLSAA},
};

TEST_F(PrmFiles, EachFileLoadsWholeAndHoldsTheRowsItsGeneratorWrote)
{
    for (const FileCase& fc : file_cases) {
        SCOPED_TRACE(fc.file);
        fftest::reset_ff_state();
        FileCounts counts = count_file(shipped(fc.file));
        ASSERT_FALSE(counts.header.empty()) << "no rows header";
        std::string out = load(fc.file);

        // Nothing refused: no box, no report line; the output is the summary alone.
        EXPECT_TRUE(headless::shown().empty());
        EXPECT_EQ(std::string::npos, out.find("skipped"));
        EXPECT_STREQ(fc.ffname, ffname);
        EXPECT_EQ(fc.ffcode, ffchoice.ffparm);

        // The generator's counts, the keyword lines and the tables agree.
        EXPECT_EQ(counts.header, counts.lines);
        for (const Group& g : table_groups()) {
            SCOPED_TRACE(g.keywords[0]);
            EXPECT_EQ(sum_of(counts.header, g.keywords), g.count());
        }
        for (const auto& [kw, n] : counts.header) {
            bool single = false;
            for (const char* s : single_keywords)
                single = single || kw == s;
            if (single) {
                EXPECT_EQ(1, n) << kw;
            }
        }

        // The summary the reader prints carries the same counts.
        auto h = [&](std::vector<const char*> k) { return sum_of(counts.header, k); };
        char expect[1024];
        std::snprintf(expect, sizeof expect,
                      " field : %s\n Atom Types: %d\n Bonds: %d Bond3: %d Bond4: %d Bond5: %d\n"
                      " Angle: %d Angle3: %d Angle4: %d Angle5: %d\n Torsion: %d  Torsion4: %d Torsion5: %d\n"
                      " Vdw: %d OOP: %d Dipole: %d Charge: %d Improper: %d\n"
                      " STBN: %d ANGANG: %d STRTOR: %d VDWPR: %d\n",
                      fc.ffname, h({"atom", "atomopls"}), h({"bond"}), h({"bond3"}), h({"bond4"}),
                      h({"bond5"}), h({"angle"}), h({"angle3"}), h({"angle4"}), h({"angle5"}),
                      h({"torsion"}), h({"torsion4"}), h({"torsion5"}), h({"vdw", "vdwmmff"}),
                      h({"opbend"}), h({"dipole"}), h({"charge"}), h({"imptors", "improper"}),
                      h({"strbnd"}), h({"angang"}), h({"strtors"}), h({"vdwpr"}));
        EXPECT_EQ(std::string(expect), out);
    }
}

// Types the typing rules write into the MMFF94 column (typerules*.cpp,
// qfxtyping.cpp) and the AMBER types the QFX cross-reference gives, besides
// the metals, which keep their QFX type (301 Li ... 336 Cs) in every column.
const std::vector<int> mmff_rule_types = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
    25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48,
    49, 50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72,
    73, 74, 75, 76, 78, 79, 80, 81, 82, 89, 90, 91, 301, 303, 304, 305, 306, 312, 315, 316};
const std::vector<int> amber_types = {
    1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24,
    25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47,
    301, 303, 304, 305, 306, 320, 336};

// Types the typing rules write into the OPLS-AA column (typerules*.cpp),
// besides the metals, which keep their QFX type; the ions OPLS-AA has values for.
const std::vector<int> oplsaa_rule_types = {
    1,  5,  7,  8,  9,  10, 11, 12, 13, 14, 15, 17, 18, 19, 21, 22, 23, 24, 25, 26, 27,
    28, 29, 30, 31, 32, 33, 34, 36, 37, 38, 39, 40, 41, 42, 43, 44, 46, 47, 48, 49, 50,
    51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 80,
    301, 303, 304, 305, 306, 320, 321, 336, 337};

TEST_F(PrmFiles, EveryTypeTheTypingGivesHasAtomAndVanDerWaalsRows)
{
    load("mmff94.prm");
    for (int t : mmff_rule_types) {
        SCOPED_TRACE(t);
        EXPECT_EQ(t, atomprm[t].type);
        EXPECT_GT(atomprm[t].mass, 0.0f);
        EXPECT_GT(vdwprm[t].alpha, 0.0f);
        EXPECT_GT(vdwprm[t].a, 0.0f);
    }
    fftest::reset_ff_state();
    load("amber.prm");
    for (int t : amber_types) {
        SCOPED_TRACE(t);
        EXPECT_EQ(t, atomprm[t].type);
        EXPECT_GT(atomprm[t].mass, 0.0f);
        // AMBER gives the hydrogens of water (30 HW) and hydroxyl (31 HO) no radius.
        if (t != 30 && t != 31) {
            EXPECT_GT(vdwprm[t].radius, 0.0f);
        }
    }
    fftest::reset_ff_state();
    load("oplsaa.prm");
    for (int t : oplsaa_rule_types) {
        SCOPED_TRACE(t);
        EXPECT_EQ(t, atomprm[t].type);
        EXPECT_GT(atomprm[t].mass, 0.0f);
        // OPLS-AA gives hydrogens on O, N and S no Lennard-Jones site.
        if (atomprm[t].atnum != 1 || t < 36) {
            EXPECT_GT(vdwprm[t].radius, 0.0f);
        }
    }
    // Every type of the numbering 1 to 80 has its rows, and its class is
    // taken by the typing (only types below the atom-line count are).
    for (int t = 1; t <= 80; ++t) {
        SCOPED_TRACE(t);
        EXPECT_EQ(t, atomprm[t].type);
        EXPECT_LT(t, ntypes);
        EXPECT_GT(atomprm[t].tclass, 0);
    }
}

// MMFF94: values carried over from Open Babel's Merck tables
// (/usr/share/openbabel/3.1.1/mmff*.par, package libopenbabel7 3.1.1).
TEST_F(PrmFiles, Mmff94ValuesMatchTheMerckTables)
{
    load("mmff94.prm");

    // Unit constants of the MMFF94 energy forms: 143.9325/2 and cs = -2 /A,
    // quartic 7/12 cs^2; 0.043844/2 with cb = -0.4 / rad; stretch-bend 2.51210.
    EXPECT_FLOAT_EQ(143.9325f / 2, static_cast<float>(ffunits.bondunit));
    EXPECT_FLOAT_EQ(-2.0f, static_cast<float>(ffunits.bond_cubic));
    EXPECT_FLOAT_EQ(7.0f / 12.0f * 4.0f, static_cast<float>(ffunits.bond_quartic));
    EXPECT_FLOAT_EQ(0.043844f / 2, static_cast<float>(ffunits.angleunit));
    EXPECT_NEAR(-0.4 * 3.14159265358979323846 / 180.0, ffunits.angle_cubic, 1e-9);
    EXPECT_FLOAT_EQ(2.51210f, static_cast<float>(ffunits.strbndunit));
    EXPECT_FLOAT_EQ(0.5f, static_cast<float>(ffunits.torsionunit));
    EXPECT_FLOAT_EQ(0.75f, static_cast<float>(ffunits.chg14scale));

    // Atom type 20 "CR4R 20 20 1 1 0" (mmffdef.par): class = level 2, equivalence
    // class = level 3; four neighbours (mmffprop.par "20 6 4 4 0 0 0 0 0").
    EXPECT_EQ(20, atomprm[20].type);
    EXPECT_EQ(6, atomprm[20].atnum);
    EXPECT_EQ(4, atomprm[20].valence);
    EXPECT_EQ(20, atomprm[20].tclass);
    EXPECT_EQ(1, atomprm[20].eqclass);

    // mmffbond.par "1 2 3 4.565 1.468": bond type 1 goes to the delocalised table.
    const BondPrm* b = find_row(bonddelprm, "  2  3");
    ASSERT_NE(nullptr, b);
    EXPECT_FLOAT_EQ(4.565f, b->k);
    EXPECT_FLOAT_EQ(1.468f, b->len);

    // mmfftor.par "0 1 1 1 1 0.103 0.681 0.332": the V2 term of MMFF is
    // V2 (1 - cos 2p), written with periodicity -2.
    const TorsionPrm* t = find_row(torsionprm, "  1  1  1  1");
    ASSERT_NE(nullptr, t);
    EXPECT_FLOAT_EQ(0.103f, t->v[0]);
    EXPECT_FLOAT_EQ(0.681f, t->v[1]);
    EXPECT_FLOAT_EQ(0.332f, t->v[2]);
    EXPECT_EQ(1, t->phase[0]);
    EXPECT_EQ(-1, t->phase[1]);
    EXPECT_EQ(1, t->phase[2]);
    // "1 1 2 2 2 -0.418 2.089 -0.310": torsion type 1 is the delocalised table.
    const Torsion3Prm* td = find_row(torsiondelprm, "  1  2  2  2");
    ASSERT_NE(nullptr, td);
    EXPECT_FLOAT_EQ(2.089f, td->v[1]);
    // "2 0 1 3 0 0.000 0.500 0.350": type 2 (a delocalised outer bond) has its
    // own table, filled from "torsiondel" lines with leading number 2.
    const Torsion3Prm* t2 = find_row(torsiondel2prm, "  0  1  3  0");
    ASSERT_NE(nullptr, t2);
    EXPECT_FLOAT_EQ(0.5f, t2->v[1]);
    EXPECT_FLOAT_EQ(0.35f, t2->v[2]);

    // mmffang.par "0 1 4 4 0.423 180.000": type 4 is linear (mmffprop lin 1),
    // so the row is the Fourier form 143.9325 ka (1 + cos t) / angleunit.
    const AngleFPrm* f = find_row(anglefprm, "  1  4  4");
    ASSERT_NE(nullptr, f);
    EXPECT_NEAR(0.423 * 143.9325 / 0.021922, f->c[0], 0.01);
    EXPECT_FLOAT_EQ(1.0f, f->c[1]);
    EXPECT_FLOAT_EQ(1.0f, f->c[2]);
    EXPECT_EQ(nullptr, find_row(angleprm, "  1  4  4"));

    // mmffstbn.par "1 2 2 2 0.250 0.219": stretch-bend type in the last column.
    const StrBndPrm* s = find_row(strbndprm, "  2  2  2");
    ASSERT_NE(nullptr, s);
    EXPECT_FLOAT_EQ(0.250f, s->k[0]);
    EXPECT_FLOAT_EQ(0.219f, s->k[1]);
    EXPECT_EQ(1, s->sbclass);

    // mmffchg.par "0 1 6 -0.2800" keyed 1*100+6; the pair 4-4 of mmffbond.par
    // has no row there and gets pbci(4) - pbci(4) = 0 (mmffpbci.par).
    const BndChrgPrm* q = find_bci(bndchrgprm, 106);
    ASSERT_NE(nullptr, q);
    EXPECT_FLOAT_EQ(-0.28f, q->incr);
    const BndChrgPrm* e = find_bci(bndchrgprm, 404);
    ASSERT_NE(nullptr, e);
    EXPECT_FLOAT_EQ(0.0f, e->incr);

    // mmffpbci.par "0 6 -0.243 0.000"; quaternary nitrogen 34 has formal charge +1.
    EXPECT_FLOAT_EQ(-0.243f, chargeprm.row[6].charge);
    EXPECT_FLOAT_EQ(1.0f, chargeprm.row[34].mmff_fcharge);
    EXPECT_EQ(34, chargeprm.row[34].type);

    // mmffvdw.par "6 0.70 3.150 3.890 1.282 A".
    EXPECT_FLOAT_EQ(0.70f, vdwprm[6].alpha);
    EXPECT_FLOAT_EQ(3.150f, vdwprm[6].n);
    EXPECT_FLOAT_EQ(3.890f, vdwprm[6].a);
    EXPECT_FLOAT_EQ(1.282f, vdwprm[6].g);
    EXPECT_EQ('A', vdwprm[6].da);
}

// AMBER ff94: values converted from GROMACS's amber94.ff (package gromacs-data,
// /usr/share/gromacs/top/amber94.ff); kJ/mol and nm become kcal/mol and A.
TEST_F(PrmFiles, AmberValuesAreTheGromacsOnesConverted)
{
    load("amber.prm");

    // [ defaults ] fudgeLJ 0.5, fudgeQQ 0.8333: 1-4 scale factors as divisors.
    EXPECT_FLOAT_EQ(2.0f, static_cast<float>(ffunits.vdw14scale));
    EXPECT_FLOAT_EQ(1.2f, static_cast<float>(ffunits.chg14scale));
    EXPECT_STREQ("R-MIN", radiustype);

    // ffnonbonded.itp "CT 6 12.01 0.0000 A 3.39967e-01 4.57730e-01": the radius
    // is Rmin/2 = 2^(1/6) sigma / 2 in A, the depth 0.45773 / 4.184 kcal/mol.
    EXPECT_NEAR(10 * 0.339967 * std::pow(2.0, 1.0 / 6.0) / 2, vdwprm[1].radius, 1e-4);
    EXPECT_NEAR(0.45773 / 4.184, vdwprm[1].epsilon, 1e-4);
    EXPECT_EQ(6, atomprm[1].atnum);
    EXPECT_STREQ("CT", atomprm[1].symbol);

    // ffbonded.itp "C CA 1 0.14090 392459.2": GROMACS's kb/2 (r - b0)^2 in
    // kJ/mol/nm^2 is AMBER's K (r - r0)^2 with K = kb / 2 / 4.184 / 100.
    const BondPrm* b = find_row(bondprm, "  2  3");
    ASSERT_NE(nullptr, b);
    EXPECT_NEAR(392459.2 / 2 / 4.184 / 100, b->k, 0.01);
    EXPECT_FLOAT_EQ(1.409f, b->len);

    // "CB C NA 1 111.300 585.760": K = cth / 2 / 4.184; lower end type (CB 9) first.
    const AnglePrm* a = find_row(angleprm, "  9  2 15");
    ASSERT_NE(nullptr, a);
    EXPECT_NEAR(585.76 / 2 / 4.184, a->k, 0.001);
    EXPECT_FLOAT_EQ(111.3f, a->ang[0]);

    // "X C CA X 9 180.0 15.16700 2": phase 180 is the periodicity -2.
    const TorsionPrm* t = find_row(torsionprm, "  0  2  3  0");
    ASSERT_NE(nullptr, t);
    EXPECT_NEAR(15.167 / 4.184, t->v[1], 1e-4);
    EXPECT_EQ(-1, t->phase[1]);
    EXPECT_EQ(0, t->phase[0]);

    // "X X C O 4 180.00 43.93200 2": the wildcard improper expanded into explicit
    // types; a carbonyl carbon between CT, N and O has exactly one row.
    int found = 0;
    for (int i = 0; i < improperprm.count; ++i) {
        const ImproperPrm& r = improperprm.row[i];
        std::string k(r.key);
        if (k.substr(6, 3) != "  2")
            continue;
        std::string n[3] = {k.substr(0, 3), k.substr(3, 3), k.substr(9, 3)};
        std::sort(n, n + 3);
        if (n[0] == "  1" && n[1] == " 14" && n[2] == " 24") {
            ++found;
            EXPECT_NEAR(43.932 / 4.184, r.v[1], 1e-4);
            EXPECT_EQ(-1, r.phase[1]);
        }
    }
    EXPECT_EQ(1, found);

    // aminoacids.rtp: every residue block sums, atom by atom (the leading
    // number of a line counts the atoms at that place), to a whole charge;
    // [ ALA ] "N N -0.41570" opens the first block.
    ASSERT_GT(amberchrgprm.count, 0);
    EXPECT_EQ(1, amberchrgprm.row[0].rescode);
    EXPECT_FLOAT_EQ(-0.4157f, amberchrgprm.row[0].charge);
    std::map<int, double> sums;
    for (int i = 0; i < amberchrgprm.count; ++i)
        sums[amberchrgprm.row[i].rescode] += amberchrgprm.row[i].lead * double(amberchrgprm.row[i].charge);
    EXPECT_EQ(23u, sums.size());
    EXPECT_EQ(0u, sums.count(31));
    for (const auto& [code, q] : sums) {
        SCOPED_TRACE(code);
        EXPECT_NEAR(std::round(q), q, 0.001);
    }
    EXPECT_NEAR(1.0, sums[2], 0.001);    // arginine
    EXPECT_NEAR(-1.0, sums[4], 0.001);   // aspartate
    EXPECT_NEAR(0.0, sums[6], 0.001);    // cystine
}

// OPLS-AA: values converted from GROMACS's oplsaa.ff (package gromacs-data,
// /usr/share/gromacs/top/oplsaa.ff); kJ/mol and nm become kcal/mol and A.
TEST_F(PrmFiles, OplsAaValuesAreTheGromacsOnesConverted)
{
    load("oplsaa.prm");

    // forcefield.itp [ defaults ] "1 3 yes 0.5 0.5": geometric combination of
    // sigma and epsilon, 1-4 factors 0.5 written as divisors.
    EXPECT_FLOAT_EQ(2.0f, static_cast<float>(ffunits.vdw14scale));
    EXPECT_FLOAT_EQ(2.0f, static_cast<float>(ffunits.chg14scale));
    EXPECT_FLOAT_EQ(0.5f, static_cast<float>(ffunits.torsionunit));
    EXPECT_STREQ("SIGMA", radiustype);
    EXPECT_STREQ("DIAMETER", radiussize);
    EXPECT_STREQ("GEOMETRIC", radiusrule);
    EXPECT_STREQ("GEOMETRIC", epsilonrule);

    // ffnonbonded.itp "opls_136 CT 6 12.01100 -0.120 A 3.50000e-01 2.76144e-01":
    // sigma in A, epsilon 0.276144 / 4.184 kcal/mol.
    EXPECT_FLOAT_EQ(3.5f, vdwprm[1].radius);
    EXPECT_NEAR(0.276144 / 4.184, vdwprm[1].epsilon, 1e-6);
    EXPECT_EQ(6, atomprm[1].atnum);
    EXPECT_STREQ("CT", atomprm[1].symbol);
    // "opls_154 OH 8 15.99940 -0.683 A 3.12000e-01 7.11280e-01" (type 44).
    EXPECT_FLOAT_EQ(3.12f, vdwprm[44].radius);
    EXPECT_NEAR(0.71128 / 4.184, vdwprm[44].epsilon, 1e-6);

    // One class per GROMACS bond type: the sp3 carbons next to an alkyne (25)
    // share the CT class of type 1, the hydrogens on aromatic carbons next to
    // N-H (42) the HA class of type 34.
    EXPECT_EQ(1, atomprm[25].tclass);
    EXPECT_EQ(34, atomprm[42].tclass);
    EXPECT_EQ(6, atomprm[7].tclass);   // CA, whose lowest type is 6

    // ffbonded.itp "CT HC 1 0.10900 284512.0": K = kb / 2 / 4.184 / 100.
    const BondPrm* b = find_row(bondprm, "  1 29");
    ASSERT_NE(nullptr, b);
    EXPECT_NEAR(284512.0 / 2 / 4.184 / 100, b->k, 0.01);
    EXPECT_FLOAT_EQ(1.09f, b->len);

    // "HC CT HC 1 107.800 276.144": K = cth / 2 / 4.184.
    const AnglePrm* a = find_row(angleprm, " 29  1 29");
    ASSERT_NE(nullptr, a);
    EXPECT_NEAR(276.144 / 2 / 4.184, a->k, 0.001);
    EXPECT_FLOAT_EQ(107.8f, a->ang[0]);

    // "CT CT CT CT 3 2.92880 -1.46440 0.20920 -1.67360 0.00000 0.00000": the
    // Ryckaert-Bellemans row is Jorgensen's V1 1.3, V2 -0.05, V3 0.2 kcal/mol;
    // V2 multiplies (1 - cos 2 phi), so its periodicity is written -2.
    const TorsionPrm* t = find_row(torsionprm, "  1  1  1  1");
    ASSERT_NE(nullptr, t);
    // F1 = -2 C1 - 3/2 C3, F2 = -C2 - C4, F3 = -C3 / 2 (GROMACS manual, RB form).
    EXPECT_NEAR((2 * 1.4644 + 1.5 * 1.6736) / 4.184, t->v[0], 1e-4);
    EXPECT_NEAR(-0.2092 / 4.184, t->v[1], 1e-4);
    EXPECT_NEAR(1.6736 / 2 / 4.184, t->v[2], 1e-4);
    EXPECT_EQ(1, t->phase[0]);
    EXPECT_EQ(-1, t->phase[1]);
    EXPECT_EQ(1, t->phase[2]);
    EXPECT_EQ(0, t->phase[3]);

    // "#define improper_O_C_X_Y 180.0 43.93200 2": kd (1 + cos(2 phi - 180))
    // is V2 (1 - cos 2 phi) with V2 = 2 kd / 4.184 at torsionunit 0.5; a
    // carbonyl carbon (5) between two sp3 carbons (1) and an oxygen (49).
    const ImproperPrm* im = find_row(improperprm, "  1  1  5 49");
    ASSERT_NE(nullptr, im);
    EXPECT_NEAR(2 * 43.932 / 4.184, im->v[1], 1e-4);
    EXPECT_EQ(-1, im->phase[1]);
    EXPECT_EQ(0, im->phase[0]);

    // Charges: every type's first row (the one a lookup with "ALL" takes) is
    // "ALL" with its GROMACS type's charge; the patterns of the ethanol,
    // acetone, chloromethane, benzene and pyrrolidine examples are present.
    std::map<int, int> first;
    for (int i = oplschrgprm.count - 1; i >= 0; --i)
        first[oplschrgprm.row[i].type] = i;
    for (int ty = 1; ty <= 80; ++ty) {
        SCOPED_TRACE(ty);
        ASSERT_EQ(1u, first.count(ty));
        EXPECT_STREQ("ALL", oplschrgprm.row[first[ty]].pattern);
    }
    EXPECT_FLOAT_EQ(-0.683f, oplschrgprm.row[first[44]].charge);   // opls_154
    struct Pat { int type; const char* pattern; float charge; };
    const Pat examples[] = {
        {1, "CC(O)", -0.18f},      {1, "CC", -0.18f},       {1, "COC", 0.145f},
        {44, "OC", -0.683f},       {29, "HCC", 0.06f},      {29, "HC", 0.06f},
        {29, "HCOC", 0.06f},       {36, "HOC", 0.418f},     {36, "HO", 0.418f},
        {49, "O=C(C)(C)", -0.47f}, {5, "C=OCC", 0.47f},     {1, "CC(=OC)", -0.18f},
        {63, "ClCCl", -0.2f},      {29, "HCCl", 0.103f},    {7, "c[ccccc]", -0.115f},
        {7, "ccc", -0.115f},       {34, "Hc[ccccc]", 0.115f}, {34, "Hccc", 0.115f},
        {58, "N[CCCC]", -0.78f},   {58, "NC(C)C(C)", -0.78f}, {58, "NCC", -0.78f},
    };
    for (const Pat& p : examples) {
        SCOPED_TRACE(p.pattern);
        int hit = -1;
        for (int i = 0; i < oplschrgprm.count && hit < 0; ++i)
            if (oplschrgprm.row[i].type == p.type && std::strcmp(oplschrgprm.row[i].pattern, p.pattern) == 0)
                hit = i;
        ASSERT_GE(hit, 0);
        EXPECT_FLOAT_EQ(p.charge, oplschrgprm.row[hit].charge);
    }
}

} // namespace
