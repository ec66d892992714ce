// The shipped parameter files built from published values (qfxconst.prm,
// mm3.prm, mm2test.prm, oplsua.prm): each loads whole, holds the rows its
// script wrote, covers the types the typing assigns, and carries the
// published numbers converted into the reader's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "forcefield/ffsupport.h"
#include "model/elements.h"
#include "support/saved_value.h"

namespace {

std::string data_dir() { return std::string(VX_TEST_DATA) + "/../../data"; }
std::string shipped(const std::string& name) { return data_dir() + "/" + name; }

// The "#   rows: table=n ..." lines of a file's header: what its script wrote.
std::map<std::string, int> rows_written(const std::string& path)
{
    std::map<std::string, int> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        const std::string tag = "#   rows: ";
        if (line.compare(0, tag.size(), tag) != 0)
            continue;
        std::istringstream words(line.substr(tag.size()));
        std::string w;
        while (words >> w) {
            size_t eq = w.find('=');
            if (eq != std::string::npos)
                out[w.substr(0, eq)] = std::stoi(w.substr(eq + 1));
        }
    }
    return out;
}

// Rows the reader holds, by the names the scripts count them under.
std::map<std::string, int> rows_loaded()
{
    return {
        {"atom", ntypes}, {"vdw", nvdw}, {"bond", bondprm.count}, {"bond3", bond3prm.count},
        {"bond4", bond4prm.count}, {"bond5", bond5prm.count}, {"electroi", electroprm.itab.count},
        {"electroj", electroprm.jtab.count}, {"angle", angleprm.count}, {"angle3", angle3prm.count},
        {"angle4", angle4prm.count}, {"angle5", angle5prm.count}, {"strbnd", strbndprm.count},
        {"angang", angangprm.count}, {"opbend", opbendprm.count}, {"torsion", torsionprm.count},
        {"torsion4", torsion4prm.count}, {"torsion5", torsion5prm.count}, {"imptors", improperprm.count},
        {"strtors", strtorsprm.count}, {"vdwpr", vdwprprm.count}, {"dipole", dipoleprm.count},
        {"charge", chargeprm.count}, {"piatom", piatomprm.count}, {"pibond", pibondprm.count},
        {"pibond44i", pibondspecprm[PIB_44I].count}, {"pibond55i", pibondspecprm[PIB_55I].count},
    };
}

std::string key(std::initializer_list<int> types)
{
    std::vector<int> t(types);
    char buf[KEY4];
    make_type_key(buf, t.data(), static_cast<int>(t.size()));
    return buf;
}

// Types assigned by the typing rules and the structure typer in each column,
// besides the metals (every element whose default QFX type is 300 or more).
const std::vector<int> qfx_types = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18,
                                    19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36,
                                    37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54,
                                    55, 56, 57, 58, 60, 61, 62, 63, 65, 66, 67, 68, 70, 72, 74};
const std::vector<int> mm3_types = {1,  2,  3,  4,  5,  6,  7,  8,  9,   10,  11,  12,  13,  14,  15,  16,
                                    17, 18, 19, 21, 22, 23, 24, 25, 26,  27,  28,  29,  30,  31,  32,  33,
                                    34, 35, 36, 37, 38, 39, 41, 42, 46,  47,  48,  49,  50,  56,  57,
                                    58, 60, 67, 68, 69, 70, 73, 74, 75,  77,  78,  81,  111, 113, 124, 143,
                                    148, 153, 154, 155, 159, 200};
const std::vector<int> oplsua_types = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                       15, 16, 17, 18, 19, 20, 21, 22, 23, 29, 30, 31, 32};

std::vector<int> metal_types()
{
    std::vector<int> out;
    for (const Element& e : elements)
        if (e.default_type >= 300)
            out.push_back(e.default_type);
    return out;
}

class ShippedPrm : public ::testing::Test {
protected:
    void SetUp() override { fftest::reset_ff_state(); }
    void TearDown() override { fftest::reset_ff_state(); }

    void load(const std::string& name)
    {
        ::testing::internal::CaptureStdout();
        read_parameter(shipped(name).c_str());
        std::fflush(stdout);
        out_ = ::testing::internal::GetCapturedStdout();
    }
    std::string out_;
};

struct FileCase {
    const char* file;
    const char* ffword;
    int code;
};

TEST_F(ShippedPrm, EachFileLoadsWholeWithTheRowsItsScriptWrote)
{
    const FileCase cases[] = {
        {"qfxconst.prm", "QFX", FF_QFX},
        {"mm3.prm", "MM3-1996", FF_MM3},
        {"mm2test.prm", "MM2-1991", FF_MM2TEST},
        {"oplsua.prm", "OPLSUA", FF_OPLSUA},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.file);
        fftest::reset_ff_state();
        load(c.file);
        // No refused or skipped line, no full table: no box and the summary written.
        EXPECT_TRUE(headless::shown().empty()) << headless::shown().front().text;
        EXPECT_EQ(out_.find("skipped"), std::string::npos) << out_;
        EXPECT_NE(out_.find(" STBN: "), std::string::npos);
        EXPECT_STREQ(ffname, c.ffword);
        EXPECT_EQ(ffchoice.ffparm, c.code);

        std::map<std::string, int> written = rows_written(shipped(c.file));
        std::map<std::string, int> loaded = rows_loaded();
        ASSERT_EQ(written.size(), loaded.size());
        for (const auto& [table, n] : loaded)
            EXPECT_EQ(n, written[table]) << table;
        EXPECT_GT(written["atom"], 0);
        EXPECT_EQ(written["atom"], written["vdw"]);
    }
}

// The OPLS-AA file's group charge rows fill a table of their own: every row
// the script writes must fit (a full table drops the rest, and molecules
// then fall to their types' default charges).
TEST_F(ShippedPrm, OplsAaFileLoadsEveryRowItsScriptWrote)
{
    load("oplsaa.prm");
    EXPECT_TRUE(headless::shown().empty()) << headless::shown().front().text;
    std::map<std::string, int> written = rows_written(shipped("oplsaa.prm"));
    const std::pair<const char*, int> loaded[] = {
        {"atom", ntypes},          {"vdw", nvdw},           {"bond", bondprm.count},
        {"angle", angleprm.count}, {"torsion", torsionprm.count}, {"imptors", improperprm.count},
        {"oplschrg", oplschrgprm.count},
    };
    for (const auto& [table, n] : loaded) {
        EXPECT_GT(written[table], 0) << table;
        EXPECT_EQ(n, written[table]) << table;
    }
    EXPECT_LT(written["oplschrg"], MAXOPLSCHRGPRM);
}

TEST_F(ShippedPrm, EveryTypeTheTypingAssignsHasAtomAndVdwRows)
{
    struct Set {
        const char* file;
        std::vector<int> types;
        bool metals;
        bool hydrogens_have_radius;
    } sets[] = {
        {"qfxconst.prm", qfx_types, true, true},
        {"mm2test.prm", qfx_types, true, true},
        {"mm3.prm", mm3_types, true, true},
        {"oplsua.prm", oplsua_types, false, false},
    };
    for (const Set& s : sets) {
        SCOPED_TRACE(s.file);
        fftest::reset_ff_state();
        load(s.file);
        std::vector<int> types = s.types;
        if (s.metals)
            for (int m : metal_types())
                types.push_back(m);
        for (int t : types) {
            SCOPED_TRACE(t);
            EXPECT_EQ(atomprm[t].type, t);
            EXPECT_NE(atomprm[t].symbol[0], ' ');
            bool united_h = !s.hydrogens_have_radius && atomprm[t].atnum == 1;
            if (atomprm[t].atnum != 0 && !united_h) {
                EXPECT_GT(vdwprm[t].radius, 0.0f);
            }
            if (atomprm[t].atnum != 0) {
                EXPECT_GT(atomprm[t].mass, 0.0f);
            }
        }
    }
}

TEST_F(ShippedPrm, StartUpFileGivesHydrogenAdditionEveryValence)
{
    const vxtest::SavedValue keep_progdir(progdir);
    std::snprintf(progdir, sizeof progdir, "%s", data_dir().c_str());
    ::testing::internal::CaptureStdout();
    load_parameter_file("qfxconst.prm");
    copy_qfx_types();
    ::testing::internal::GetCapturedStdout();

    EXPECT_TRUE(headless::shown().empty());
    for (int t : qfx_types) {
        SCOPED_TRACE(t);
        EXPECT_EQ(qfxtypes[t].type, t);
        EXPECT_GT(qfxtypes[t].valence, 0);
    }
    // Hydrogen addition fills neighbours (alcohol oxygen: two, not MM2's four
    // that count lone pairs) or, for these types, the bond-order sum.
    EXPECT_EQ(qfxtypes[6].valence, 2);
    EXPECT_EQ(qfxtypes[8].valence, 3);
    EXPECT_EQ(qfxtypes[17].valence, 4);
    EXPECT_EQ(qfxtypes[18].valence, 6);
    EXPECT_EQ(qfxtypes[41].valence, 4);
    EXPECT_EQ(qfxtypes[40].valence, 3);
    for (int m : metal_types())
        EXPECT_EQ(qfxtypes[m].valence, 0) << m;
}

// One converted value of each kind, against the published line it came from.
TEST_F(ShippedPrm, Mm3ValuesAreThePublishedOnesInTheReadersLayout)
{
    load("mm3.prm");

    // Unit keywords spelled the program's way: published "strbndunit 2.51118",
    // "angangunit -0.02191418", "strtorunit -5.9975", "bond-cubic -2.55".
    EXPECT_DOUBLE_EQ(ffunits.strbndunit, static_cast<double>(2.51118f));
    EXPECT_DOUBLE_EQ(ffunits.angangunit, static_cast<double>(-0.02191418f));
    EXPECT_DOUBLE_EQ(ffunits.strtorunit, static_cast<double>(-5.9975f));
    EXPECT_DOUBLE_EQ(ffunits.bond_cubic, static_cast<double>(-2.55f));
    EXPECT_DOUBLE_EQ(ffchoice.dielectric, 1.5);

    // Periodicity signs: "torsion 1 1 1 2  0.200 0.0 1  -0.200 180.0 2  1.300 0.0 3".
    int r = find_key_row(torsionprm, key({1, 1, 1, 2}).c_str());
    ASSERT_GE(r, 0);
    const TorsionPrm& tor = torsionprm.row[r];
    EXPECT_FLOAT_EQ(tor.v[0], 0.2f);
    EXPECT_FLOAT_EQ(tor.v[1], -0.2f);
    EXPECT_FLOAT_EQ(tor.v[2], 1.3f);
    EXPECT_EQ(tor.phase[0], 1);
    EXPECT_EQ(tor.phase[1], -1);
    EXPECT_EQ(tor.phase[2], 1);

    // Key order: "electneg 2 1 15 -0.0100" (atom 15 on the class-1 atom of bond
    // 1-2) is an i-row keyed 1002; "opbend 1 2 0 0 0.100" is keyed 0 2 1 0.
    bool found = false;
    for (int i = 0; i < electroprm.itab.count; ++i) {
        const ElectroPrm& e = electroprm.itab.row[i];
        if (e.key == 1002 && e.cls == 15) {
            EXPECT_FLOAT_EQ(e.corr, -0.01f);
            found = true;
        }
    }
    EXPECT_TRUE(found);
    r = find_key_row(opbendprm, key({0, 2, 1, 0}).c_str());
    ASSERT_GE(r, 0);
    EXPECT_FLOAT_EQ(opbendprm.row[r].k, 0.1f);
    EXPECT_LT(find_key_row(opbendprm, key({1, 2, 0, 0}).c_str()), 0);

    // Stretch-bend by hydrogen ends: "strbnd 1 1 1 0.130 0.130" and
    // "strbnd 1 1 5 0.080 0.080" become the centre row 0 1 0; the H-C-H angle,
    // which has no published row, gets an all-zero row of its own.
    r = find_key_row(strbndprm, key({0, 1, 0}).c_str());
    ASSERT_GE(r, 0);
    EXPECT_FLOAT_EQ(strbndprm.row[r].k[0], 0.13f);
    EXPECT_FLOAT_EQ(strbndprm.row[r].k[1], 0.08f);
    EXPECT_FLOAT_EQ(strbndprm.row[r].k[2], 0.08f);
    EXPECT_EQ(strbndprm.row[r].sbclass, 0);
    int hch = find_key_row(strbndprm, key({5, 1, 5}).c_str());
    ASSERT_GE(hch, 0);
    EXPECT_LT(hch, r);
    EXPECT_FLOAT_EQ(strbndprm.row[hch].k[2], 0.0f);

    // Stretch-torsion: the central bond's threefold constant of
    // "strtors 0 1 2 0  0.0 0.0 0.0  0.000 0.000 0.270  0.0 0.0 0.0".
    r = find_key_row(strtorsprm, key({1, 2}).c_str());
    ASSERT_GE(r, 0);
    EXPECT_FLOAT_EQ(strtorsprm.row[r].k, 0.27f);

    // Hydrogen-bond pair "hbond 2 21 2.6500 0.5500" as a pair row.
    r = find_key_row(vdwprprm, key({2, 21}).c_str());
    ASSERT_GE(r, 0);
    EXPECT_FLOAT_EQ(vdwprprm.row[r].radius, 2.65f);
    EXPECT_FLOAT_EQ(vdwprprm.row[r].epsilon, 0.55f);

    // Pi bond: "pibond 2 2 2.820 0.1700" with "bond 2 2 7.500 1.3320".
    r = find_key_row(pibondprm, key({2, 2}).c_str());
    ASSERT_GE(r, 0);
    const float want_pib[6] = {7.5f, 1.332f, 0.0f, 2.82f, 0.17f, 0.0f};
    for (int k = 0; k < 6; ++k)
        EXPECT_FLOAT_EQ(pibondprm.row[r].p[k], want_pib[k]) << k;
    // Pi atom: "piatom 2 1.0 -11.160 11.134" with carbon's Slater exponent.
    ASSERT_GT(piatomprm.count, 0);
    const PiAtomPrm* pa = nullptr;
    for (int i = 0; i < piatomprm.count; ++i)
        if (piatomprm.row[i].type == 2)
            pa = &piatomprm.row[i];
    ASSERT_NE(pa, nullptr);
    const float want_pia[8] = {1.0f, -11.16f, 11.134f, 3.25f, 3.25f, 0.0f, 0.0f, 11.16f};
    for (int k = 0; k < 8; ++k)
        EXPECT_FLOAT_EQ(pa->p[k], want_pia[k]) << k;
    EXPECT_EQ(pa->nval, 4);

    // Metals under the typing's numbers: calcium 306 takes "vdw 125 2.8100 0.1340".
    EXPECT_EQ(atomprm[306].atnum, 20);
    EXPECT_FLOAT_EQ(vdwprm[306].radius, 2.81f);
    EXPECT_FLOAT_EQ(vdwprm[306].epsilon, 0.134f);
    EXPECT_EQ(atomprm[306].tclass, 306);
}

TEST_F(ShippedPrm, QfxAndMm2TestCarryMm2ValuesUnderQfxTypes)
{
    load("qfxconst.prm");
    // "bond 1 50 4.400 1.4970": MM2's benzene carbon is QFX 40.
    int r = find_key_row(bondprm, key({1, 40}).c_str());
    ASSERT_GE(r, 0);
    EXPECT_FLOAT_EQ(bondprm.row[r].k, 4.4f);
    EXPECT_FLOAT_EQ(bondprm.row[r].len, 1.497f);
    // "torsion 1 1 1 1 0.200 0.0 1 0.270 180.0 2 0.093 0.0 3".
    r = find_key_row(torsionprm, key({1, 1, 1, 1}).c_str());
    ASSERT_GE(r, 0);
    EXPECT_FLOAT_EQ(torsionprm.row[r].v[1], 0.27f);
    EXPECT_EQ(torsionprm.row[r].phase[1], -1);
    // "strbnd 1 1 5 0.090 0.000": one hydrogen end, its bond left out.
    r = find_key_row(strbndprm, key({1, 1, 5}).c_str());
    ASSERT_GE(r, 0);
    EXPECT_FLOAT_EQ(strbndprm.row[r].k[0], 0.0f);
    EXPECT_FLOAT_EQ(strbndprm.row[r].k[1], 0.09f);
    EXPECT_FLOAT_EQ(strbndprm.row[r].k[2], 0.0f);
    // "vdw 5 1.5000 0.0470", Buckingham constants "a-expterm 290000.0".
    EXPECT_FLOAT_EQ(vdwprm[5].radius, 1.5f);
    EXPECT_FLOAT_EQ(vdwprm[5].epsilon, 0.047f);
    EXPECT_DOUBLE_EQ(ffunits.aexpterm, 290000.0);
    EXPECT_STREQ(vdwtype, "BUCKINGHAM");
    EXPECT_EQ(chargeprm.count, 0);
    // The heat-of-formation rows at the end are the program's own fit: bond
    // and structural rows, a C-H row among them, and no pi rows.
    EXPECT_GT(hfprm.bond.count, 0);
    EXPECT_GT(hfprm.strct.count, 0);
    EXPECT_EQ(hfprm.pi.count, 0);
    bool ch = false;
    for (int i = 0; i < hfprm.bond.count; ++i)
        ch = ch || hfprm.bond.row[i].key == 105;
    EXPECT_TRUE(ch);

    fftest::reset_ff_state();
    load("mm2test.prm");
    EXPECT_STREQ(vdwtype, "LENNARD-JONES");
    EXPECT_FLOAT_EQ(vdwprm[5].radius, 1.5f);
    // "charge 47 -0.5000": MM2's carboxylate oxygen is QFX 66.
    bool found = false;
    for (int i = 0; i < chargeprm.count; ++i)
        if (chargeprm.row[i].type == 66) {
            EXPECT_FLOAT_EQ(chargeprm.row[i].charge, -0.5f);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(ShippedPrm, OplsUaTakesJorgensensValuesUnderTheTypersNumbers)
{
    load("oplsua.prm");
    // Class lines: the typer's type is its own class.
    EXPECT_EQ(atomprm[1].oplsclass, 1);
    EXPECT_EQ(atomprm[30].oplsclass, 30);
    // "vdw 83 3.9050 0.1750" for the sp3 CH3 group (type 1), sigma kept with
    // the SIGMA/DIAMETER rules that the reader's words carry.
    EXPECT_FLOAT_EQ(vdwprm[1].radius, 3.905f);
    EXPECT_FLOAT_EQ(vdwprm[1].epsilon, 0.175f);
    EXPECT_STREQ(radiustype, "SIGMA");
    EXPECT_STREQ(radiussize, "DIAMETER");
    EXPECT_DOUBLE_EQ(ffunits.vdw14scale, 8.0);
    // "bond 7 9 260.00 1.5260" is CH3-CH2, types 1 and 2.
    int r = find_key_row(bondprm, key({1, 2}).c_str());
    ASSERT_GE(r, 0);
    EXPECT_FLOAT_EQ(bondprm.row[r].k, 260.0f);
    EXPECT_FLOAT_EQ(bondprm.row[r].len, 1.526f);
    // "imptors 7 3 1 2 10.500 180.0 2" with the centre third: key 1 15 8 13.
    r = find_key_row(improperprm, key({1, 15, 8, 13}).c_str());
    ASSERT_GE(r, 0);
    EXPECT_FLOAT_EQ(improperprm.row[r].v[1], 10.5f);
    EXPECT_EQ(improperprm.row[r].phase[1], -1);
    EXPECT_EQ(chargeprm.count, 0);
}

} // namespace

namespace {

// The type numbers of a key of 3-character fields.
std::vector<int> key_types(const char* key, int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; ++i)
        out.push_back(std::atoi(std::string(key + 3 * i, 3).c_str()));
    return out;
}

// Types the row-making script leaves alone: lone pair, the transition-state
// types (their rows come from the bond orders the user sets), the bridging
// hydrogen, the noble gases and MM3's own metal and ferrocene types.
bool not_filled(const std::string& file, int t)
{
    if (file == "mm3.prm")
        return t == 20 || (t >= 51 && t <= 55) || (t >= 59 && t <= 66) || t == 113 || t == 114 || t == 163;
    return t == 20 || t == 43 || t == 45 || (t >= 49 && t <= 55) || t == 70;
}

} // namespace

// Every type the typing assigns finds its bonded rows: a bond row with it, a
// centre row for it when it takes two or more bonds, and a torsion row for
// every bond between two such centres, by its pair or by a row for any
// torsion about one of its atoms (published, or made by the file's script
// by its documented rule).
TEST_F(ShippedPrm, EveryTypeTheTypingAssignsHasBondAngleAndTorsionRows)
{
    struct Set {
        const char* file;
        std::vector<int> types;
        int aromatic_as;           // QFX looks aromatic carbon 40 up as 2 in angles and torsions
        std::set<int> straight;   // two-bond types whose torsions have no rows (sp carbon, nitrile N)
    } sets[] = {
        {"qfxconst.prm", qfx_types, 2, {4, 10}},
        {"mm2test.prm", qfx_types, 2, {4, 10}},
        {"mm3.prm", mm3_types, 0, {4, 10}},
        {"oplsua.prm", oplsua_types, 0, {}},
    };
    for (const Set& s : sets) {
        SCOPED_TRACE(s.file);
        fftest::reset_ff_state();
        load(s.file);
        std::vector<int> types;
        for (int t : s.types)
            if (!not_filled(s.file, t))
                types.push_back(t);
        auto centre = [&](int t) { return atomprm[t].valence >= 2 && s.straight.count(t) == 0; };
        std::map<int, int> bonds_of;
        std::vector<std::pair<int, int>> bonds;
        for (int r = 0; r < bondprm.count; ++r) {
            std::vector<int> k = key_types(bondprm.row[r].key, 2);
            ++bonds_of[k[0]];
            ++bonds_of[k[1]];
            bonds.emplace_back(k[0], k[1]);
        }
        std::map<int, int> centre_rows;
        for (int r = 0; r < angleprm.count; ++r)
            ++centre_rows[key_types(angleprm.row[r].key, 3)[1]];
        // Torsion rows by their central pair, and the rows (0, t, 0, 0) that
        // serve any torsion about a bond to centre t.
        std::map<std::pair<int, int>, int> torsion_centres;
        std::map<int, int> torsion_any;
        for (int r = 0; r < torsionprm.count; ++r) {
            std::vector<int> k = key_types(torsionprm.row[r].key, 4);
            ++torsion_centres[{std::min(k[1], k[2]), std::max(k[1], k[2])}];
            if (k[0] == 0 && k[3] == 0 && (k[1] == 0) != (k[2] == 0))
                ++torsion_any[k[1] + k[2]];
        }
        std::vector<bool> typing(MAXPRMTYPE, false);
        for (int t : types)
            typing[static_cast<std::size_t>(t)] = true;
        auto as = [&](int t) { return t == 40 && s.aromatic_as != 0 ? s.aromatic_as : t; };
        for (int t : types) {
            SCOPED_TRACE(t);
            EXPECT_GT(bonds_of[t], 0);
            if (centre(t)) {
                EXPECT_GT(centre_rows[as(t)], 0);
            }
        }
        for (auto [a, b] : bonds) {
            if (!typing[static_cast<std::size_t>(a)] || !typing[static_cast<std::size_t>(b)] || !centre(a) ||
                !centre(b))
                continue;
            const int x = as(a), y = as(b);
            EXPECT_GT((torsion_centres[{std::min(x, y), std::max(x, y)}]) + torsion_any[x] + torsion_any[y], 0)
                << a << "-" << b;
        }
    }
}

// OPLS-AA's bonded rows are keyed by class (one class per GROMACS bond
// type): every pair of the classes of the types the typing assigns has a
// bond row (two one-bond types only where a halogen takes part), every
// centre type the row (0, t, 0) found where no published row serves, and a
// torsion row (0, t, 0, 0) for any torsion about a bond to it.
TEST_F(ShippedPrm, EveryOplsAaTypeTheTypingAssignsHasBondAngleAndTorsionRows)
{
    const std::vector<int> oplsaa_types = {1,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 17, 18, 19, 21,
                                           22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38,
                                           39, 40, 41, 42, 43, 44, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55,
                                           56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 80};
    load("oplsaa.prm");
    EXPECT_TRUE(headless::shown().empty()) << headless::shown().front().text;
    std::map<std::pair<int, int>, int> bond_rows;
    for (int r = 0; r < bondprm.count; ++r) {
        std::vector<int> k = key_types(bondprm.row[r].key, 2);
        ++bond_rows[{std::min(k[0], k[1]), std::max(k[0], k[1])}];
    }
    std::map<int, int> centre_rows;
    for (int r = 0; r < angleprm.count; ++r)
        ++centre_rows[key_types(angleprm.row[r].key, 3)[1]];
    std::map<int, int> torsion_any;
    for (int r = 0; r < torsionprm.count; ++r) {
        std::vector<int> k = key_types(torsionprm.row[r].key, 4);
        if (k[0] == 0 && k[3] == 0 && (k[1] == 0) != (k[2] == 0))
            ++torsion_any[k[1] + k[2]];
    }
    auto halogen = [](int z) { return z == 9 || z == 17 || z == 35 || z == 53; };
    for (int a : oplsaa_types) {
        SCOPED_TRACE(a);
        const int ca = atomprm[a].tclass;
        ASSERT_GT(ca, 0);
        if (atomprm[a].valence >= 2) {
            EXPECT_GT(centre_rows[a], 0);
            EXPECT_GT(torsion_any[a], 0);
        }
        for (int b : oplsaa_types) {
            const int cb = atomprm[b].tclass;
            // two one-bond types: hydrogen halides and dihalogens only
            const int lo = std::min(atomprm[a].atnum, atomprm[b].atnum);
            const int hi = std::max(atomprm[a].atnum, atomprm[b].atnum);
            if (atomprm[a].valence == 1 && atomprm[b].valence == 1 && !((lo == 1 || halogen(lo)) && halogen(hi)))
                continue;
            EXPECT_GT((bond_rows[{std::min(ca, cb), std::max(ca, cb)}]), 0) << a << "-" << b;
        }
    }
}
