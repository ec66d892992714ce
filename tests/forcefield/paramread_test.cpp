// The parameter-file reader: every keyword into its table, the summary, the
// table limits, refused lines and the torsion-term sorting.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "forcefield/ffsupport.h"
#include "support/saved_value.h"
#include "base/status.h"

namespace {

using fftest::data_path;
using fftest::ScratchDir;

// Each test starts and ends with the force-field state reset, since the reader fills global tables
// and a row left by one test would be counted in the next.
class ParamRead : public ::testing::Test {
protected:
    void SetUp() override { fftest::reset_ff_state(); }
    void TearDown() override { fftest::reset_ff_state(); }

    // Reads a file, returning what went to the standard output.
    std::string read(const std::string& path)
    {
        ::testing::internal::CaptureStdout();
        // The reader reports through its return value; handing that to show_status lets the tests
        // check the message boxes as well as the printed text.
        show_status(read_parameter(path.c_str()));
        // Empties the C output buffer while the output is still redirected, so the text belongs to
        // this read.
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
};

// One read of a single file that uses the keywords listed below. Every entry then looks at the
// state that read left behind, so a new line in the data file can change counts, row numbers and
// the summary expected here.
TEST_F(ParamRead, EveryKeywordFillsItsTable)
{
    std::string out = read(data_path("all_keywords.prm"));

    // Named conditions instead of plain assertions, so a failure prints the keyword. Values
    // written as double(71.94f) are read in single precision and then widened: 71.94 has no exact
    // binary form, so comparing with the double 71.94 would fail. Values such as 0.5, 1.25 or
    // 184000.0 are exact in both and need no cast.
    struct Case {
        const char* what;
        std::function<bool()> holds;
    } cases[] = {
        {"forcefield", [] { return std::strcmp(ffname, "MM3-1996") == 0 && ffchoice.ffparm == FF_MM3; }},
        {"bondunit", [] { return ffunits.bondunit == double(71.94f); }},
        {"bond-cubic", [] { return ffunits.bond_cubic == double(-2.55f); }},
        {"bond-quartic", [] { return ffunits.bond_quartic == double(3.793125f); }},
        {"angleunit", [] { return ffunits.angleunit == double(0.02191418f); }},
        {"angle-cubic", [] { return ffunits.angle_cubic == double(-0.014f); }},
        {"angle-quartic", [] { return ffunits.angle_quartic == double(0.000056f); }},
        {"angle-pentic", [] { return ffunits.angle_pentic == double(-0.0000007f); }},
        {"angle-sextic", [] { return ffunits.angle_sextic == double(0.000000022f); }},
        {"str-bndunit", [] { return ffunits.strbndunit == double(2.51118f); }},
        {"ang-angunit", [] { return ffunits.angangunit == double(-0.02191418f); }},
        {"torsionunit", [] { return ffunits.torsionunit == 0.5; }},
        {"str-torunit", [] { return ffunits.strtorunit == double(-5.9975f); }},
        {"vdw-14-scale", [] { return ffunits.vdw14scale == 1.25; }},
        {"a-expterm", [] { return ffunits.aexpterm == 184000.0; }},
        {"b-expterm", [] { return ffunits.bexpterm == 12.0; }},
        {"c-expterm", [] { return ffunits.cexpterm == 2.25; }},
        {"chg-14-scale", [] { return ffunits.chg14scale == double(0.8333f); }},
        {"chg-13-scale", [] { return ffunits.chg13scale == 0.5; }},
        {"ureyunit has no keyword", [] { return ffunits.ureyunit == 1.0; }},
        {"dielectric", [] { return ffchoice.dielectric == 1.5; }},
        {"vdwtype", [] { return std::strcmp(vdwtype, "BUCKINGHAM") == 0 && ffterms.use_buck == 1; }},
        {"radius words",
         [] {
             // Four separate keywords, each keeping its word as text.
             return std::strcmp(radiustype, "R-MIN") == 0 && std::strcmp(radiussize, "RADIUS") == 0 &&
                    std::strcmp(radiusrule, "ARITHMETIC") == 0 && std::strcmp(epsilonrule, "GEOMETRIC") == 0;
         }},
        {"atom lines counted", [] { return ntypes == 5; }},
        {"atom entry by type",
         [] {
             // The entry is found at the index of its type number, 22, not at the position of its
             // line. The description keeps its quotes and the blank after them.
             const AtomPrm& a = atomprm[22];
             return a.type == 22 && std::strcmp(a.symbol, "C") == 0 &&
                    std::strcmp(a.description, "\"CSP3 CYCLOPROPANE\" ") == 0 && a.atnum == 6 &&
                    a.mass == 12.0f && a.valence == 4 && a.aux == 0 && a.tclass == 22 && a.eqclass == 1 &&
                    a.oplsclass == 13;
         }},
        {"atom aux and classes",
         [] {
             // Type 2 has an aux value of 2 where type 22 above has 0, and an OPLS class that
             // differs from its type, so swapped columns would show.
             const AtomPrm& a = atomprm[2];
             return a.aux == 2 && a.tclass == 2 && a.eqclass == 2 && a.oplsclass == 47 && a.valence == 3;
         }},
        {"atomopls",
         [] {
             // An atomopls line fills the same table as atom, again by type number, but leaves
             // valence and tclass at 0.
             const AtomPrm& a = atomprm[101];
             return a.type == 101 && std::strcmp(a.symbol, "CT") == 0 && a.oplsclass == 80 && a.atnum == 6 &&
                    a.mass == 15.035f && a.valence == 0 && a.tclass == 0;
         }},
        {"untouched atom entry", [] { return atomprm[3].type == 0 && std::strcmp(atomprm[3].symbol, "    ") == 0; }},
        {"bond rows in file order",
         [] {
             // Keys are the type numbers in fields three wide. The pair 5 1 keeps its written
             // order and its own row, so it is not merged with 1 5.
             return bondprm.count == 3 && std::strcmp(bondprm.row[0].key, "  1  5") == 0 &&
                    bondprm.row[0].k == 4.74f && bondprm.row[0].len == 1.112f &&
                    std::strcmp(bondprm.row[2].key, "  5  1") == 0;
         }},
        {"bond3", [] { return bond3prm.count == 1 && std::strcmp(bond3prm.row[0].key, " 22 22") == 0; }},
        {"bond4", [] { return bond4prm.count == 1 && bond4prm.row[0].len == 1.516f; }},
        {"bond5", [] { return bond5prm.count == 1 && std::strcmp(bond5prm.row[0].key, "  1  2") == 0; }},
        {"bonddel", [] { return bonddelprm.count == 1 && bonddelprm.row[0].k == 7.5f; }},
        {"electroi",
         [] {
             // The class and the correction are stored beside the integer key; electroi and
             // electroj have a table each, so the next entry counts its own row.
             const ElectroPrm& r = electroprm.itab.row[0];
             return electroprm.itab.count == 1 && r.key == 1002 && r.cls == 5 && r.corr == -0.004f;
         }},
        {"electroj", [] { return electroprm.jtab.count == 1 && electroprm.jtab.row[0].cls == 6; }},
        {"piatom",
         [] {
             const PiAtomPrm& r = piatomprm.row[0];
             return piatomprm.count == 1 && r.type == 2 && r.p[1] == 11.16f && r.nval == 1;
         }},
        {"pibond and its flag",
         [] {
             // Element 0 of the flag array belongs to the plain pibond table; the special tables
             // follow from element 1.
             return pibondprm.count == 1 && pibondprm.row[0].p[2] == 0.2f && pibond_present[0] == 1;
         }},
        {"special pi-bond tables",
         [] {
             // The flag of a special table sits at 1 plus its table number. PIB_44I has no line in
             // the file and its flag must stay 0, which shows that a line raises its own flag
             // only.
             return pibondspecprm[PIB_55I].count == 1 && pibond_present[1 + PIB_55I] == 1 &&
                    pibondspecprm[PIB_60].count == 1 &&
                    std::strcmp(pibondspecprm[PIB_60].row[0].key, "  2 40") == 0 &&
                    pibond_present[1 + PIB_60] == 1 && pibond_present[1 + PIB_44I] == 0;
         }},
        {"second picorrect replaces the first",
         [] { return picorrect[0] == 1.0f && picorrect[3] == 4.0f; }},
        {"piangle",
         [] { return piangleprm.count == 1 && piangleprm.row[0].ang[2] == 122.0f; }},
        {"dipole", [] { return dipoleprm.count == 1 && dipoleprm.row[0].bmom == 0.44f; }},
        {"charge rows",
         [] {
             // The count of 2 also proves that the mmffchrg line checked next has not added a row.
             return chargeprm.count == 2 && chargeprm.row[1].type == 5 && chargeprm.row[1].charge == 0.06f;
         }},
        {"mmffchrg writes entry by type without counting",
         [] {
             // The line for type 7 writes directly to entry 7, which lies beyond the two counted
             // rows. Code that walks the table up to its count will not meet it.
             const ChargePrm& c = chargeprm.row[7];
             return c.type == 7 && c.charge == -0.57f && c.mmff_fcadj == 0.0f && c.mmff_fcharge == 0.5f;
         }},
        {"oplschrg",
         [] {
             return oplschrgprm.count == 1 && std::strcmp(oplschrgprm.row[0].pattern, "C(H)(H)(H)") == 0;
         }},
        {"amber residue codes",
         [] {
             // The residue name in each line is turned into a number. Four names with
             // well-separated codes are tested, and the leading integer of the line is kept in
             // lead.
             return amberchrgprm.count == 4 && amberchrgprm.row[0].rescode == 1 &&
                    amberchrgprm.row[1].rescode == 5 && amberchrgprm.row[2].rescode == 10 &&
                    amberchrgprm.row[3].rescode == 31 && std::strcmp(amberchrgprm.row[1].atname, "CA") == 0 &&
                    amberchrgprm.row[1].charge == 0.0337f && amberchrgprm.row[1].lead == 2;
         }},
        {"bndchrg", [] { return bndchrgprm.count == 1 && bndchrgprm.row[0].key == 105; }},
        {"bndchrgdel", [] { return bndchrgdelprm.count == 1 && bndchrgdelprm.row[0].key == 3737; }},
        {"vdw lines counted with vdwmmff", [] { return nvdw == 3; }},
        {"vdw entry",
         [] {
             // This entry and the next look at the same element, vdwprm[5]. A vdw line and a
             // vdwmmff line each fill their own members, and neither may wipe those of the other.
             const VdwPrm& v = vdwprm[5];
             return v.radius == 1.62f && v.epsilon == 0.020f && v.hbclass == 0 && v.hbdonor == 4 &&
                    v.hbdonor2 == 21;
         }},
        {"vdwmmff entry",
         [] {
             // The values of the vdwmmff line for type 5, with the donor or acceptor letter kept
             // as a single character.
             const VdwPrm& v = vdwprm[5];
             return v.alpha == 0.25f && v.n == 0.8f && v.a == 4.2f && v.g == 1.209f && v.da == 'D';
         }},
        {"torsion terms by periodicity",
         [] {
             // A term of periodicity n goes to element n - 1, and the phase array holds only its
             // sign. Here periodicities 1, 2 and 3 fill elements 0 to 2; phase[3] stays 0 because
             // there is no fourth term.
             const TorsionPrm& r = torsionprm.row[0];
             return torsionprm.count == 2 && std::strcmp(r.key, "  1  1  1  1") == 0 && r.v[0] == 0.185f &&
                    r.v[1] == 0.170f && r.v[2] == 0.520f && r.phase[0] == 1 && r.phase[2] == 1 &&
                    r.phase[3] == 0;
         }},
        {"torsion: negative periodicity, periodicity 0 and 7 dropped",
         [] {
             // The term 0.3 came with periodicity -2, so it is found at element 1 with phase -1.
             // Periodicities 0 and 7 have no element among the six and leave no trace.
             const TorsionPrm& r = torsionprm.row[1];
             return r.v[0] == 0.2f && r.phase[0] == 1 && r.v[1] == 0.3f && r.phase[1] == -1 &&
                    r.v[2] == 0.5f && r.phase[2] == 1 && r.v[3] == 0.0f && r.phase[3] == 0 &&
                    r.v[5] == 0.0f && r.phase[5] == 0;
         }},
        {"torsion4 keeps periodicities 1 to 3",
         [] {
             // Ring torsions have room for three terms. The line gives no usable second term, so
             // element 1 keeps value 0 and phase 0 while the third is still stored at element 2.
             const Torsion3Prm& r = torsion4prm.row[0];
             return torsion4prm.count == 1 && r.v[0] == 0.1f && r.v[1] == 0.0f && r.phase[1] == 0 &&
                    r.v[2] == 0.3f;
         }},
        {"torsion5", [] { return torsion5prm.count == 1 && torsion5prm.row[0].v[0] == -0.15f; }},
        {"torsiondel skips its leading integer",
         [] {
             // The key starts with the second number of the line. Were the leading integer taken
             // as a type, all four types would shift by one place.
             const Torsion3Prm& r = torsiondelprm.row[0];
             return torsiondelprm.count == 1 && std::strcmp(r.key, "  2  2  2  2") == 0 && r.v[1] == 15.0f &&
                    r.phase[1] == -1;
         }},
        {"pitorsion", [] { return pitorsionprm.count == 1 && pitorsionprm.row[0].v[1] == 15.0f; }},
        {"imptors and improper share one table",
         [] {
             // An imptors line fills the periodic terms and leaves k at 0; an improper line fills
             // k and leaves the terms at 0. Both add to one count, so the rows keep the order of
             // the file.
             const ImproperPrm& a = improperprm.row[0];
             const ImproperPrm& b = improperprm.row[1];
             return improperprm.count == 2 && a.v[1] == 2.5f && a.phase[1] == -1 && a.k == 0.0f &&
                    b.k == 20.0f && b.v[0] == 0.0f && std::strcmp(b.key, "  2  1  2  5") == 0;
         }},
        {"ureybrad", [] { return ureybradprm.count == 1 && ureybradprm.row[0].dist == 2.5f; }},
        {"anglef",
         [] { return anglefprm.count == 1 && std::strcmp(anglefprm.row[0].key, "  1300  1") == 0 &&
                     anglefprm.row[0].c[7] == 7.0f; }},
        {"angle with three and with one reference angle",
         [] {
             // One to three reference angles may follow the force constant. Those not given are
             // stored as 0, as the second row shows with 109.8 and then 0.
             return angleprm.count == 2 && angleprm.row[0].ang[1] == 110.2f && angleprm.row[0].ang[2] == 111.0f &&
                    angleprm.row[1].ang[0] == 109.8f && angleprm.row[1].ang[1] == 0.0f;
         }},
        {"angle3", [] { return angle3prm.count == 1; }},
        {"angle4", [] { return angle4prm.count == 1; }},
        {"angle5", [] { return angle5prm.count == 1; }},
        {"angdel", [] { return angdelprm.count == 1; }},
        {"ang3del", [] { return ang3delprm.count == 1; }},
        {"ang4del", [] { return ang4delprm.count == 1 && ang4delprm.row[0].ang[0] == 90.0f; }},
        {"opbend", [] { return opbendprm.count == 1 && std::strcmp(opbendprm.row[0].key, "  2  2  2  5") == 0; }},
        {"strbnd with and without its class",
         [] { return strbndprm.count == 2 && strbndprm.row[0].sbclass == 2 && strbndprm.row[1].sbclass == 0; }},
        {"angang", [] { return angangprm.count == 1 && angangprm.row[0].type == 1 && angangprm.row[0].k[2] == -0.36f; }},
        {"strtors", [] { return strtorsprm.count == 1 && strtorsprm.row[0].k == 0.059f; }},
        {"vdwpr",
         [] {
             // Both types are kept as numbers next to the text key, so they can be used without
             // taking the key apart.
             const VdwPrPrm& r = vdwprprm.row[0];
             return vdwprprm.count == 1 && std::strcmp(r.key, "  5  7") == 0 && r.t1 == 5 && r.t2 == 7 &&
                    r.radius == 1.9f && r.epsilon == 0.5f;
         }},
        {"BDHF",
         [] {
             // The integer key is the first type times 100 plus the second: types 1 and 5 give
             // 105. The name keeps the blanks that pad its column.
             const BdhfPrm& r = hfprm.bond.row[0];
             return hfprm.bond.count == 1 && r.key == 105 && std::strcmp(r.name, "C-H                 ") == 0 &&
                    r.v[0] == -4.59f;
         }},
        {"EVHF",
         [] {
             // Unlike BDHF this table has a text key of four types, and the integer before them is
             // kept in lead.
             const EvhfPrm& r = hfprm.strct.row[0];
             return hfprm.strct.count == 1 && r.lead == 1 && std::strcmp(r.key, "  1  1  1  1") == 0 &&
                    r.v[0] == -1.03f;
         }},
        {"PIHF", [] { return hfprm.pi.count == 1 && hfprm.pi.row[0].key == 202 && hfprm.pi.row[0].v[3] == 4.0f; }},
        {"capitalised and mixed-case keywords skipped", [] { return find_key_row(bondprm, "  1  7") < 0; }},
        {"ring bond-dipole tables stay empty",
         [] { return dipole3prm.count == 0 && dipole4prm.count == 0 && dipole5prm.count == 0; }},
    };
    // EXPECT rather than ASSERT, so one wrong keyword does not hide the others.
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds()) << c.what;

    // Compared as one complete text, so spacing, order and any additional line count. The data
    // file must therefore read without a single refused line.
    EXPECT_EQ(out,
              " field : MM3-1996\n"
              " Atom Types: 5\n"
              " Bonds: 3 Bond3: 1 Bond4: 1 Bond5: 1\n"
              " Angle: 2 Angle3: 1 Angle4: 1 Angle5: 1\n"
              " Torsion: 2  Torsion4: 1 Torsion5: 1\n"
              " Vdw: 3 OOP: 1 Dipole: 1 Charge: 2 Improper: 2\n"
              " STBN: 2 ANGANG: 1 STRTOR: 1 VDWPR: 1\n");
    EXPECT_EQ(headless::count("error"), 0);
}

// Several words share a code, such as the two MM3 versions, and the comparison respects case:
// mm3-1996 is as unknown as TINKER and gives FF_OTHER. The name itself is stored as written in
// either case.
TEST_F(ParamRead, ForceFieldNames)
{
    struct Case {
        const char* word;
        int code;
    } cases[] = {
        {"AMBER95", FF_AMBER},        {"QFX", FF_QFX},           {"MM2-1991", FF_MM2TEST},
        {"MM2-PLUS", FF_MM2TEST},     {"MM3-1992", FF_MM3},      {"MM3-1996", FF_MM3},
        {"CHARMM22-PROTEIN", FF_CHARMM22}, {"MMFF94", FF_MMFF94}, {"OPLSAA", FF_OPLSAA},
        {"OPLSUA", FF_OPLSUA},        {"mm3-1996", FF_OTHER},    {"TINKER", FF_OTHER},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        // Cleared before each word, so a word the reader failed to handle could not pass with the
        // code of the word before it.
        ffchoice.ffparm = 0;
        read(dir.write("ff.prm", std::string("forcefield ") + c.word + "\n"));
        EXPECT_EQ(ffchoice.ffparm, c.code) << c.word;
        EXPECT_STREQ(ffname, c.word);
    }
    // No forcefield line: name and code stay as they were.
    ffchoice.ffparm = FF_AMBER;
    read(dir.write("none.prm", "bond 1 2 1.0 1.5\n"));
    EXPECT_EQ(ffchoice.ffparm, FF_AMBER);
    // TINKER is the last word of the table above and is still in place because nothing was reset
    // in between. A word added at the end of that table has to be entered here too.
    EXPECT_STREQ(ffname, "TINKER");
}

// Four words each raise one switch. MM3-HBOND raises none, and the rest of the test shows that a
// switch already on survives a later vdwtype line.
TEST_F(ParamRead, VdwTypeSwitchesAddUp)
{
    ScratchDir dir;
    struct Case {
        const char* word;
        int lj, buck, mmff, bgauss;
    } cases[] = {
        {"LENNARD-JONES", 1, 0, 0, 0},
        {"BUCKINGHAM", 0, 1, 0, 0},
        {"BUFFERED-14-7", 0, 0, 1, 0},
        {"BGAUSSIAN", 0, 0, 0, 1},
        {"MM3-HBOND", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Fresh switches for each word; as the reader clears none of them, the switch of an
        // earlier word would otherwise still be on.
        ffterms = FFTerms{};
        read(dir.write("v.prm", std::string("vdwtype ") + c.word + "\n"));
        EXPECT_EQ(ffterms.use_lj, c.lj) << c.word;
        EXPECT_EQ(ffterms.use_buck, c.buck) << c.word;
        EXPECT_EQ(ffterms.use_mmffvdw, c.mmff) << c.word;
        EXPECT_EQ(ffterms.use_bgauss, c.bgauss) << c.word;
    }
    // No switch is cleared by a later word.
    ffterms = FFTerms{};
    ffterms.use_lj = 1;
    read(dir.write("v.prm", "vdwtype BUCKINGHAM\n"));
    EXPECT_EQ(ffterms.use_lj, 1);
    EXPECT_EQ(ffterms.use_buck, 1);
}

// The same file is read twice. With dielc_user set, the user's 2.0 stays; with it cleared, the
// file's 4.0 replaces it.
TEST_F(ParamRead, DielectricKeepsTheUsersValue)
{
    ScratchDir dir;
    std::string p = dir.write("d.prm", "dielectric 4.0\n");
    ffchoice.dielectric = 2.0;
    ffchoice.dielc_user = 1;
    read(p);
    EXPECT_EQ(ffchoice.dielectric, 2.0);
    ffchoice.dielc_user = 0;
    read(p);
    EXPECT_EQ(ffchoice.dielectric, 4.0);
}

// Mixes the line ends of several platforms in one file and ends it without any, and still expects
// every bond line to be read.
TEST_F(ParamRead, LineEndsBlankLinesAndSeparators)
{
    ScratchDir dir;
    // In turn: a line ended by CR LF, an empty line, a line with tabs between its fields ended by
    // CR alone, and a last line ended only by the end of the file.
    read(dir.write("e.prm", "bond 1 2 1.0 1.5\r\n\r\nbond\t1\t3  2.0\t1.6\rbond 1 4 3.0 1.7"));
    ASSERT_EQ(bondprm.count, 3);
    EXPECT_STREQ(bondprm.row[1].key, "  1  3");
    // The last length must be complete although no line end follows it.
    EXPECT_EQ(bondprm.row[2].len, 1.7f);
}

// Table, capacity, the text of its limit messages and the line that fills it.
struct LimitCase {
    // Serves only to name the case when a check fails; the keyword in the file comes from the line
    // function.
    const char* keyword;
    int capacity;
    const char* box;   // nullptr: no box
    // The entire expected output, not a part of it, since the summary must be absent after a full
    // table.
    const char* out;
    // Makes the line for index i, with its line end. It must be acceptable for every index from 0
    // up to the capacity, or the count would fall short for another reason.
    std::function<std::string(int)> line;
    // Fetches the count when called, after the reading, so each case can look at its own table or
    // at a plain counter such as ntypes.
    std::function<int()> count;
};

// Builds a line with ntype consecutive types starting at i. Taking each modulo 1000 keeps it
// within the accepted 0 to 999: bond with i = 999 gives types 999 and 0. With an empty keyword the
// line begins with a blank, which callers remove with substr(1) when they put their own beginning
// in front.
std::string types_line(const char* kw, int ntype, int i, const char* rest)
{
    std::string s = kw;
    for (int k = 0; k < ntype; ++k)
        s += " " + std::to_string((i + k) % 1000);
    return s + " " + rest + "\n";
}

// Fills each table to its limit and adds one more line. That line must print the limit message and
// stop the reading at once, leaving the table full but intact. Tables larger than 1000 rows
// receive repeated keys, so the test also relies on a repeated key taking a row of its own.
TEST_F(ParamRead, FullTableEndsTheReading)
{
    const LimitCase cases[] = {
        {"atom", 1000, "Error - Too many atom types", "Maximum number of atom types exceeded. Others will be ignored\n",
         [](int i) { return "atom " + std::to_string(i % 1000) + " C \"X\"                    6 12.0 4 0 1 1 1\n"; },
         [] { return ntypes; }},
        {"bond", 3000, "Error - Too many bond constants",
         "Maximum number of bond constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("bond", 2, i, "1.0 1.5"); }, [] { return bondprm.count; }},
        {"bond3", 100, "Error - Too many bond3 constants",
         "Maximum number of bond3 constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("bond3", 2, i, "1.0 1.5"); }, [] { return bond3prm.count; }},
        {"bond4", 200, "Error - Too many bond4 constants",
         "Maximum number of bond4 constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("bond4", 2, i, "1.0 1.5"); }, [] { return bond4prm.count; }},
        {"bond5", 300, "Error - Too many bond5 constants",
         "Maximum number of bond5 constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("bond5", 2, i, "1.0 1.5"); }, [] { return bond5prm.count; }},
        {"bonddel", 100, "Error - Too many delocalized bond constants",
         "Maximum number of delocalized bond constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("bonddel", 2, i, "1.0 1.5"); }, [] { return bonddelprm.count; }},
        {"piatom", 50, "Error - Too many piatom constants",
         "Maximum number of piatom constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("piatom", 1, i, "1 2 3 4 5 6 7 8 1"); }, [] { return piatomprm.count; }},
        {"dipole", 3000, "Error - Too many bond dipoles",
         "Maximum number of bond dipole constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("dipole", 2, i, "1.0"); }, [] { return dipoleprm.count; }},
        {"charge", 1000, "Error - Too many atom charges",
         "Maximum number of atom charge constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("charge", 1, i, "0.1"); }, [] { return chargeprm.count; }},
        {"oplschrg", MAXOPLSCHRGPRM, "Error - Too many opls charges",
         "Maximum number of opls charge constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("oplschrg", 1, i, "0.1 C(H)"); }, [] { return oplschrgprm.count; }},
        {"amberchrg", 1000, "Error - Too many amber charges",
         "Maximum number of amber charge constants exceeded. Others will be ignored\n",
         [](int i) { return "amberchrg " + std::to_string(i) + " 0.1 N Glycine\n"; },
         [] { return amberchrgprm.count; }},
        {"bndchrg", 3000, "Error - Too many bond charges",
         "Maximum number of bond charge constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("bndchrg", 2, i, "0.1"); }, [] { return bndchrgprm.count; }},
        {"bndchrgdel", 3000, "Error - Too many bond charges",
         "Maximum number of bond charge constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("bndchrgdel", 2, i, "0.1"); }, [] { return bndchrgdelprm.count; }},
        {"vdw", 1000, "Error - Too many vdw constants",
         "Maximum number of vdw constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("vdw", 1, i, "1.0 0.1 0 0 0"); }, [] { return nvdw; }},
        {"torsion", MAXTORSIONPRM, "Error - Too many torsion constants",
         "Maximum number of torsion constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("torsion", 4, i, "0.1 1"); }, [] { return torsionprm.count; }},
        {"torsion4", 500, "Error - Too many torsion 4 constants",
         "Maximum number of torsion 4 constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("torsion4", 4, i, "0.1 1"); }, [] { return torsion4prm.count; }},
        {"torsion5", 500, "Error - Too many torsion 5 constants",
         "Maximum number of torsion 5 constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("torsion5", 4, i, "0.1 1"); }, [] { return torsion5prm.count; }},
        {"torsiondel", 200, "Error - Too many delocalized torsion  constants",
         "Maximum number of delocalized torsion  constants exceeded. Others will be ignored\n",
         [](int i) { return "torsiondel 0 " + types_line("", 4, i, "0.1 1").substr(1); },
         [] { return torsiondelprm.count; }},
        {"improper", 48000, "Error - Too many improper torsion constants",
         "Maximum number of improper torsion constants exceeded. Others will be ignored\n",
         [](int i) { return types_line(i % 2 ? "imptors" : "improper", 4, i, i % 2 ? "0.1 2" : "1.0 0.0"); },
         [] { return improperprm.count; }},
        {"ureybrad", 150, "Error - Too many UreyBrad constants",
         "Maximum number of ureybradley constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("ureybrad", 3, i, "1.0 2.0"); }, [] { return ureybradprm.count; }},
        {"angle", 3000, "Error - Too many angle constants",
         "Maximum number of angle constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("angle", 3, i, "0.5 109.5"); }, [] { return angleprm.count; }},
        {"angle3", 100, "Error - Too many angle 3 constants",
         "Maximum number of angle 3 constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("angle3", 3, i, "0.5 60"); }, [] { return angle3prm.count; }},
        {"angle4", 200, "Error - Too many angle 4 constants",
         "Maximum number of angle 4 constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("angle4", 3, i, "0.5 90"); }, [] { return angle4prm.count; }},
        {"angle5", 300, "Error - Too many angle 5 constants",
         "Maximum number of angle 5 constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("angle5", 3, i, "0.5 108"); }, [] { return angle5prm.count; }},
        {"angdel", 500, "Error - Too many delocalized angle constants",
         "Maximum number of delocalized angle constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("angdel", 3, i, "0.5 120"); }, [] { return angdelprm.count; }},
        {"ang3del", 100, "Error - Too many delocalized angle constants",
         "Maximum number of delocalized angle constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("ang3del", 3, i, "0.5 60"); }, [] { return ang3delprm.count; }},
        {"ang4del", 200, "Error - Too many delocalized angle constants",
         "Maximum number of delocalized angle constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("ang4del", 3, i, "0.5 90"); }, [] { return ang4delprm.count; }},
        {"opbend", 48000, "Error - Too many out of plane bending constants",
         "Maximum number of out of plane bend constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("opbend", 4, i, "0.05"); }, [] { return opbendprm.count; }},
        {"strbnd", 500, "Error - Too many str bend constants",
         "Maximum number of str bend constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("strbnd", 3, i, "0.1 0.1 0.0 1"); }, [] { return strbndprm.count; }},
        {"angang", 50, "Error - Too many ang ang constants",
         "Maximum number of ang ang constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("angang", 1, i, "0.1 0.1 0.1"); }, [] { return angangprm.count; }},
        {"strtors", 50, "Error - Too many str tor constants",
         "Maximum number of str tor constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("strtors", 2, i, "0.05"); }, [] { return strtorsprm.count; }},
        {"vdwpr", 3000, "Error - Too many vdwpr constants",
         "Maximum number of vdwpr constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("vdwpr", 2, i, "1.9 0.05"); }, [] { return vdwprprm.count; }},
        {"BDHF", 220, nullptr, "Maximum number of BDHF constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("BDHF", 2, i, "NAME                 1 2 3"); }, [] { return hfprm.bond.count; }},
        {"EVHF", 155, nullptr, "Maximum number of EVHF constants exceeded. Others will be ignored\n",
         [](int i) { return "EVHF 1 " + types_line("", 4, i, "NAME                 1 2").substr(1); },
         [] { return hfprm.strct.count; }},
        {"PIHF", 125, nullptr, "Maximum number of PIHF constants exceeded. Others will be ignored\n",
         [](int i) { return types_line("PIHF", 2, i, "NAME                 1 2 3 4"); }, [] { return hfprm.pi.count; }},
    };
    ScratchDir dir;
    for (const LimitCase& c : cases) {
        // Needed inside the loop: counts, picorrect and the recorded message boxes of the previous
        // table would spoil the checks of this one.
        fftest::reset_ff_state();
        std::string text;
        // Runs up to and including the capacity, which is one line too many: bond3 with 100 rows
        // gets 101 lines. For improper the two keywords take turns, so the limit is reached by
        // their sum.
        for (int i = 0; i <= c.capacity; ++i)
            text += c.line(i);
        text += "picorrect 9 9 9 9\n";   // never reached
        std::string out = read(dir.write("full.prm", text));
        EXPECT_EQ(c.count(), c.capacity) << c.keyword;
        // A 9 here would mean that the reader went on past the full table.
        EXPECT_EQ(picorrect[0], 0.0f) << c.keyword;
        EXPECT_EQ(out, c.out) << c.keyword;   // no summary after a full table
        if (c.box != nullptr) {
            // Stops the test if there is no box, because the next two lines ask for the last one.
            ASSERT_EQ(headless::count("error"), 1) << c.keyword;
            EXPECT_EQ(headless::last("error").text, c.box);
            EXPECT_EQ(headless::last("error").caption, "Read Parameter");
        } else {
            // The three heat-of-formation tables report their limit in the output only.
            EXPECT_EQ(headless::count("error"), 0) << c.keyword;
        }
    }
}

// An mmffchrg line adds no row, yet it is tested against the number of charge rows. With 1000
// charge lines read it is turned away, although entry 5 exists and could have been written.
TEST_F(ParamRead, MmffChargeTestsTheChargeRowCount)
{
    ScratchDir dir;
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "charge " + std::to_string(i) + " 0.1\n";
    // Type 5 is already present from the charge lines, so the 0 expected below can only mean that
    // this line was not applied.
    text += "mmffchrg 5 1 2 3\n";
    std::string out = read(dir.write("c.prm", text));
    EXPECT_EQ(out, "Maximum number of atom charge constants exceeded. Others will be ignored\n");
    // Still 0, so the entry was left alone before the message was given.
    EXPECT_EQ(chargeprm.row[5].mmff_fcharge, 0.0f);
    EXPECT_EQ(headless::last("error").text, "Error - Too many atom charges");
}

// These tables treat a line that finds no room like a malformed one: it is skipped and named, and
// reading continues to the end of the file. Compare the tables above, where the first line too
// many ends the reading without a summary.
TEST_F(ParamRead, TablesWithoutLimitRefuseExtraLines)
{
    struct Case {
        // Used in the expected message as well, so it has to match the first word of the lines
        // made by the line function.
        const char* keyword;
        int capacity;
        std::function<std::string(int)> line;
        std::function<int()> count;
    } cases[] = {
        {"electroi", 200, [](int i) { return "electroi 0 " + std::to_string(1000 + i) + " 1 0.01\n"; },
         [] { return electroprm.itab.count; }},
        {"electroj", 200, [](int i) { return "electroj 0 " + std::to_string(1000 + i) + " 1 0.01\n"; },
         [] { return electroprm.jtab.count; }},
        {"pibond", 100, [](int i) { return types_line("pibond", 2, i, "1 2 3 4 5 6"); }, [] { return pibondprm.count; }},
        {"pibond56o", 20, [](int i) { return types_line("pibond56o", 2, i, "1 2 3 4 5 6"); },
         [] { return pibondspecprm[PIB_56O].count; }},
        {"piangle", 100, [](int i) { return types_line("piangle", 3, i, "0.5 120"); }, [] { return piangleprm.count; }},
        {"pitorsion", 300, [](int i) { return types_line("pitorsion", 4, i, "1.0 2"); },
         [] { return pitorsionprm.count; }},
        {"anglef", 3000, [](int i) { return types_line("anglef", 3, i, "1 2 3 4 5 6 7 8"); },
         [] { return anglefprm.count; }},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        fftest::reset_ff_state();
        std::string text;
        // Three lines more than fit, so the total in the message box differs from the one box
        // shown.
        for (int i = 0; i < c.capacity + 3; ++i)
            text += c.line(i);
        text += "picorrect 9 9 9 9\n";   // still read
        // Must exist before the read, since every refusal is expected in the log as well as in the
        // output.
        fftest::LogCapture log;
        std::string out = read(dir.write("full.prm", text));
        EXPECT_EQ(c.count(), c.capacity) << c.keyword;
        // The line after the refused ones took effect, which proves that the reading went on.
        EXPECT_EQ(picorrect[0], 9.0f) << c.keyword;
        // Three refused lines, each named, then the summary.
        std::string first = dir.file("full.prm") + " line " + std::to_string(c.capacity + 1) + " (" + c.keyword +
                            ") skipped: table full\n";
        EXPECT_NE(out.find(first), std::string::npos) << c.keyword << out.substr(0, 300);
        EXPECT_NE(log.text().find(first), std::string::npos) << c.keyword;
        EXPECT_NE(out.find(" field : "), std::string::npos) << c.keyword;
        ASSERT_EQ(headless::count("error"), 1) << c.keyword;
        // One box for the whole file with the number of refused lines, however many there are; the
        // single lines are named in the output and in the log.
        EXPECT_EQ(headless::last("error").text, "3 line(s) of " + dir.file("full.prm") +
                                                    " could not be read and were skipped.\nSee voran.out for the list.");
        EXPECT_EQ(headless::last("error").caption, "Read Parameter");
    }
}

// A refused line must leave nothing behind, neither a half-filled row nor a raised count, and must
// not keep the lines after it from being read. Each one is named with its number, keyword and
// reason.
TEST_F(ParamRead, BadLinesAreSkippedAndNamed)
{
    fftest::LogCapture log;
    std::string path = data_path("bad_lines.prm");
    std::string out = read(path);

    // Only the three good bond lines are stored; nothing else changed.
    ASSERT_EQ(bondprm.count, 3);
    EXPECT_STREQ(bondprm.row[0].key, "  1  2");
    EXPECT_STREQ(bondprm.row[1].key, "  1  3");
    EXPECT_STREQ(bondprm.row[2].key, "  1  4");
    // These counts and entries belong to keywords that occur among the bad lines, so a line stored
    // before all its fields were checked would show here.
    EXPECT_EQ(ntypes, 0);
    EXPECT_EQ(nvdw, 0);
    EXPECT_EQ(torsionprm.count, 0);
    EXPECT_EQ(oplschrgprm.count, 0);
    EXPECT_EQ(bndchrgprm.count, 0);
    EXPECT_EQ(hfprm.bond.count, 0);
    EXPECT_EQ(angangprm.count, 0);
    EXPECT_EQ(electroprm.itab.count, 0);
    EXPECT_EQ(atomprm[3].type, 0);
    EXPECT_STREQ(ffname, "OPLSAA");

    struct Case {
        int line;
        const char* keyword;
        const char* why;
    } cases[] = {
        {3, "bond", "type number outside 0..999"},   {4, "bond", "type number outside 0..999"},
        {5, "bond", "missing or malformed field"},   {6, "bond", "missing or malformed field"},
        {7, "bond", "missing or malformed field"},   {8, "bond", "missing or malformed field"},
        {9, "bond", "missing or malformed field"},   {10, "bond", "missing or malformed field"},
        {11, "bond", "missing or malformed field"},  {12, "vdw", "type number outside 0..999"},
        {13, "vdw", "type number outside 0..999"},   {14, "vdwmmff", "type number outside 0..999"},
        {15, "mmffchrg", "type number outside 0..999"}, {16, "atom", "type number outside 0..999"},
        {17, "atomopls", "type number outside 0..999"}, {18, "atom", "missing or malformed field"},
        {19, "atom", "missing or malformed field"},  {20, "vdwmmff", "missing or malformed field"},
        {21, "oplschrg", "missing or malformed field"}, {22, "forcefield", "missing or malformed field"},
        {23, "torsion", "missing or malformed field"}, {24, "bndchrg", "type number outside 0..999"},
        {25, "BDHF", "type number outside 0..999"},  {26, "angang", "type number outside 0..999"},
        {27, "electroi", "missing or malformed field"},
    };
    for (const Case& c : cases) {
        // The path is printed just as it was passed to the reader, and the reason is one of two
        // fixed texts, for a type out of range or for a bad field.
        std::string msg = path + " line " + std::to_string(c.line) + " (" + c.keyword + ") skipped: " + c.why + "\n";
        EXPECT_NE(out.find(msg), std::string::npos) << msg;
        EXPECT_NE(log.text().find(msg), std::string::npos) << msg;
    }
    ASSERT_EQ(headless::count("error"), 1);
    EXPECT_EQ(headless::last("error").text,
              "25 line(s) of " + path + " could not be read and were skipped.\nSee voran.out for the list.");
}

// Lines of up to 1000 characters are accepted. A longer one is dropped as a whole and reported,
// and the reading resumes at the next line and not in the middle of the long one.
TEST_F(ParamRead, OverlongLineIsSkippedNotCut)
{
    ScratchDir dir;
    // The text takes 16 characters and the blanks fill up the rest. All its fields lie within the
    // limit, so a reader that merely cut the line would store the bond 1 2, and the count below
    // would be 3.
    std::string longline = "bond 1 2 1.0 1.5" + std::string(1001 - 16, ' ') + "\n";   // 1,001 characters
    std::string exact = "bond 1 3 1.0 1.5" + std::string(1000 - 16, ' ') + "\n";     // 1,000: the longest kept
    // With its # this line has 1501 characters, well over the limit, but a comment is ignored
    // whatever its length.
    std::string comment = "#" + std::string(1500, 'x') + "\n";
    std::string p = dir.write("long.prm", longline + exact + comment + "bond 1 4 1.0 1.5\n");
    std::string out = read(p);
    ASSERT_EQ(bondprm.count, 2);
    // Row 0 belongs to the second line: the refused first line has not used up a row.
    EXPECT_STREQ(bondprm.row[0].key, "  1  3");
    EXPECT_STREQ(bondprm.row[1].key, "  1  4");
    EXPECT_NE(out.find(p + " line 1 (bond) skipped: line too long\n"), std::string::npos);
    EXPECT_EQ(headless::count("error"), 1);   // the comment line is not reported
}

// The same message has to reach the output, with a line end added, and one error box. No summary
// may follow, as the output is compared in full.
TEST_F(ParamRead, MissingFileIsReported)
{
    std::string out = read("/nonexistent/dir/nothing.prm");
    const std::string msg = "Unable to open the data file /nonexistent/dir/nothing.prm.\nPlease check that this file "
                            "was installed\n and is in the same directory as VRXWIN";
    EXPECT_EQ(out, msg + "\n");
    EXPECT_EQ(fftest::count_shown("error", msg, "Read Parameter"), 1);
}

// Only the bare file name is passed. The file lies in the scratch directory, so it can be found
// only if the program directory is put in front.
TEST_F(ParamRead, LoadParameterFileJoinsTheProgramDirectory)
{
    ScratchDir dir;
    dir.write("mine.prm", "forcefield OPLSUA\n");
    // Taken before progdir is overwritten on the next line, so it holds the earlier directory.
    const vxtest::SavedValue keep_progdir(progdir);
    std::snprintf(progdir, sizeof progdir, "%s", dir.str().c_str());
    ::testing::internal::CaptureStdout();
    show_status(load_parameter_file("mine.prm"));
    std::fflush(stdout);
    ::testing::internal::GetCapturedStdout();
    // The force-field code shows that the file was found and read, so the captured text can be
    // thrown away.
    EXPECT_EQ(ffchoice.ffparm, FF_OPLSUA);
}

// Calls the sorting directly, without a file. Each term moves to the element of its periodicity
// less one, and the periodicity array is turned into signs. In the first case 0.5 with periodicity
// 3 and 0.2 with periodicity 1 become 0.2, 0, 0.5 with signs 1, 0, 1.
TEST(SortTorsionTerms, PlacesTermsByPeriodicity)
{
    struct Case {
        // Number of elements in use, and with it the highest periodicity kept. In the case with 3,
        // the term of periodicity 4 is dropped, while those of 3 and 1 go to elements 2 and 0.
        int count;
        float v[6];
        // On input the signed periodicity of each term, where 0 marks an empty place. INT_MIN is
        // included because its absolute value does not fit an int; it must be dropped like any
        // other value out of range.
        int n[6];
        float wantv[6];
        // On output the sign only: 1 or -1 where a term was placed, 0 where none was. The size of
        // the periodicity is then given by the position.
        int wantn[6];
    } cases[] = {
        {6, {0.5f, 0.2f, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0}, {0.2f, 0, 0.5f, 0, 0, 0}, {1, 0, 1, 0, 0, 0}},
        {6, {0.3f, 0, 0, 0, 0, 0}, {-2, 0, 0, 0, 0, 0}, {0, 0.3f, 0, 0, 0, 0}, {0, -1, 0, 0, 0, 0}},
        {6, {0.4f, 0.6f, 0, 0, 0, 0}, {0, 7, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
        {6, {0.1f, 0.9f, 0, 0, 0, 0}, {2, -2, 0, 0, 0, 0}, {0, 0.9f, 0, 0, 0, 0}, {0, -1, 0, 0, 0, 0}},   // later wins
        {3, {0.1f, 0.2f, 0.3f, 0, 0, 0}, {4, 3, 1, 0, 0, 0}, {0.3f, 0, 0.2f, 0, 0, 0}, {1, 0, 1, 0, 0, 0}},
        {6, {0.7f, 0, 0, 0, 0, 0}, {INT_MIN, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
    };
    // Not const, because the sorting rewrites both arrays in place.
    for (Case& c : cases) {
        sort_torsion_terms(c.count, c.v, c.n);
        // Elements from count onwards are not compared; they lie outside what the sorting was told
        // to handle.
        for (int k = 0; k < c.count; ++k) {
            EXPECT_EQ(c.v[k], c.wantv[k]) << k;
            EXPECT_EQ(c.n[k], c.wantn[k]) << k;
        }
    }
}

} // namespace
