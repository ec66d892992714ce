// Damaged files given to the readers of the second set of exchange formats:
// each is refused whole with one message and the structure stays as it was.
// Also the small hand-written fixtures of the formats Open Babel does not
// write (Sybyl MOL, Schakal, C3XML, Cambridge data, TurboMole gradients).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "formats/cml.h"
#include "formats/coordfiles.h"
#include "formats/csd.h"
#include "formats/format_test_util.h"
#include "formats/sdf.h"
#include "formats/mol2.h"
#include "formats/tinker.h"
#include "model/atoms.h"
#include "build/perceive.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"

using namespace fmttest;

namespace {

// Drives the readers and writers of the exchange formats through temporary files and checks the
// atom and bond tables, the title and the messages they leave. A fixture text goes into a file,
// set_input or set_output names it, the reader or writer runs, and the test then looks at natom,
// atoms, title and the shown messages, which are shared by all tests here. SetUp puts a C=O pair
// in the tables, so tests that read with a second argument of 0 first call empty_structure_tables
// and can then number atoms from 1. Damaged texts are cut from texts that are themselves shown to
// read, so a refusal comes from the damage.
class Exchange : public FormatTest {
protected:
    // A small structure that a refused read must leave alone.
    void SetUp() override
    {
        // The base set-up runs first because the atoms made next go into the tables it prepares;
        // make_bond below then names them as atoms 1 and 2.
        FormatTest::SetUp();
        makeatom(0, 0, 0, 0, "C");
        makeatom(0, 1.2, 0, 0, "O");
        make_bond(1, 2, 2);
    }
};

// These four wrappers give the readers the common shape int(int, int), molecule number first and
// merge flag second, so that the tables of cases below can hold them as plain function pointers.
int rd_mol2(int n, int m) { return read_mol2(n, m); }
// The molecule number is dropped because read_sybyl takes none; the status it writes goes into a
// local that is thrown away, and the return value alone decides the case.
int rd_sybyl(int, int m) { int s; return read_sybyl(m, &s); }
int rd_alchemy(int, int m) { int s; return read_alchemy(m, &s); }
int rd_xyz(int, int m) { return read_xyz(m); }

// Three atoms and two bonds in the smallest complete form. The cases edit it by searching for
// fragments such as "0.96", "3 H3" or "2 1 3 1", so a change here must keep the first match of
// each fragment at the intended place.
const std::string MOL2_OK =
    "@<TRIPOS>MOLECULE\nwater\n 3 2 0 0 0\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n"
    "1 O1 0.0 0.0 0.0 O.3 1 LIG 0.0\n2 H2 0.96 0.0 0.0 H 1 LIG 0.0\n3 H3 -0.24 0.93 0.0 H 1 LIG 0.0\n"
    "@<TRIPOS>BOND\n1 1 2 1\n2 1 3 1\n";

// Works on a copy and changes the first match alone, so the shared fixture stays whole and a
// fragment occurring twice is damaged once.
std::string replace(std::string s, const std::string& from, const std::string& to)
{
    size_t p = s.find(from);
    // A fragment that is no longer found fails the test at this point. Without this check the text
    // would come back undamaged and the case would be testing a good file.
    EXPECT_NE(p, std::string::npos) << from;
    return p == std::string::npos ? s : s.replace(p, from.size(), to);
}

// One row of the table: a label for failure output, the reader to call and the complete text to
// feed it.
struct Damaged {
    const char* what;
    // Called as read(n, m): n is the molecule wanted in the file and m is nonzero to merge with
    // the structure in memory. Readers of other shapes go through the rd_ wrappers.
    int (*read)(int, int);
    std::string text;
};

TEST_F(Exchange, DamagedFilesAreRefusedWhole)
{
    // 1,200 characters without a break, put in place of a harmless word, so that the length of the
    // line is the one thing wrong with the file.
    const std::string longline(1200, 'x');
    const std::string XYZ_OK = "3\nwater\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n";
    // Each atom line holds serial, element, x, y, z, a type number and then the serials of the
    // neighbours; in the oxygen line "1 2 3" is type 1 followed by neighbours 2 and 3.
    const std::string TINKER_OK = "3 water\n1 O 0 0 0 1 2 3\n2 H 0.96 0 0 5 1\n3 H -0.24 0.93 0 5 1\n";
    // Here the element comes before the serial, and the type follows the coordinates: "6 2 3" is
    // type 6 with neighbours 2 and 3, which is why that case turns the 3 into 30.
    const std::string C3D_OK = "3\nO 1 0 0 0 6 2 3\nH 2 0.96 0 0 5 1\nH 3 -0.24 0.93 0 5 1\n";
    const std::string ALC_OK = "    3 ATOMS,     2 BONDS,     0 CHARGES, water\n    1 O3    0.0 0.0 0.0 0.0\n"
                               "    2 H     0.96 0.0 0.0 0.0\n    3 H    -0.24 0.93 0.0 0.0\n"
                               "    1     1     2  SINGLE\n    2     1     3  SINGLE\n";
    // Values are attributes of one tag per atom. The search for "a1 a2" in this text hits the
    // bond's atomRefs2, while the same search in the array form below hits the list of atom ids.
    const std::string CML_OK = "<?xml version=\"1.0\"?>\n<molecule title=\"w\">\n<atomArray>\n"
                               "<atom id=\"a1\" elementType=\"O\" x3=\"0\" y3=\"0\" z3=\"0\"/>\n"
                               "<atom id=\"a2\" elementType=\"H\" x3=\"0.96\" y3=\"0\" z3=\"0\"/>\n</atomArray>\n"
                               "<bondArray>\n<bond atomRefs2=\"a1 a2\" order=\"1\"/>\n</bondArray>\n</molecule>\n";
    // The same two atoms as parallel lists in attributes: entry k of each list belongs to atom k,
    // so the lists have to agree in length. Several cases below make one list shorter or longer
    // than the others.
    const std::string CML_ARRAYS_OK = "<?xml version=\"1.0\"?>\n<molecule>\n<atomArray atomID=\"a1 a2\" elementType=\"O H\" "
                                      "formalCharge=\"0 0\" x3=\"0 0.96\" y3=\"0 0\" z3=\"0 0\"/>\n"
                                      "<bondArray atomRef1=\"a1\" atomRef2=\"a2\" order=\"1\"/>\n</molecule>\n";
    // The older form: values in builtin children, and its arrays.
    const std::string CML1_OK = "<?xml version=\"1.0\"?>\n<molecule>\n<atomArray>\n<atom id=\"a1\">\n"
                                "<string builtin=\"elementType\">O</string>\n<float builtin=\"x3\">0</float>\n"
                                "<integer builtin=\"hydrogenCount\">1</integer>\n</atom>\n<atom id=\"a2\">\n"
                                "<string builtin=\"elementType\">H</string>\n<float builtin=\"x3\">0.96</float>\n"
                                "</atom>\n</atomArray>\n<bondArray>\n<bond>\n<string builtin=\"atomRef\">a1</string>\n"
                                "<string builtin=\"atomRef\">a2</string>\n<string builtin=\"order\">1</string>\n"
                                "</bond>\n</bondArray>\n</molecule>\n";
    // The oxygen asks for two hydrogens but the file bonds it to one, so the undamaged read also
    // has to add an atom: two atoms in the file, three after the read.
    const std::string CML1_ARRAYS_OK = "<?xml version=\"1.0\"?>\n<molecule>\n<atomArray>\n"
                                       "<stringArray builtin=\"atomId\">a1 a2</stringArray>\n"
                                       "<stringArray builtin=\"elementType\">O H</stringArray>\n"
                                       "<floatArray builtin=\"x3\">0 0.96</floatArray>\n"
                                       "<integerArray builtin=\"hydrogenCount\">2 0</integerArray>\n</atomArray>\n"
                                       "<bondArray>\n<stringArray builtin=\"atomRef\">a1</stringArray>\n"
                                       "<stringArray builtin=\"atomRef\">a2</stringArray>\n"
                                       "<stringArray builtin=\"order\">1</stringArray>\n</bondArray>\n</molecule>\n";
    // Coordinates come before the element symbol and there is no atom count, the block running
    // from $coord to the next $ line. No bonds are listed.
    const std::string TMOL_OK = "$coord\n 0.0 0.0 0.0 o\n 1.81 0.0 0.0 h\n$end\n";
    // An atom line holds number, type number, coordinates and label. A bond line holds its own
    // number, two atom numbers and the order, so "1 2 1 1" is bond 1 from atom 2 to atom 1 of
    // order 1; the case that writes 5 in the third field names an atom the file does not have.
    const std::string SYBYL_OK = "   2 mol water\n   1   9   0.0000   0.0000   0.0000 O \n"
                                 "   2  13   0.9600   0.0000   0.0000 H \n   1 mol\n   1   2   1         1 \n   0 \n";
    // Each row carries one kind of damage: a cut, a wrong count, an unreadable or non-finite
    // number, a reference to nothing, a duplicate or an over-long line. The whole texts are built
    // here, before the first reader runs, so a fixture fragment that has gone missing is reported
    // up front.
    const Damaged cases[] = {
        {"mol2: truncated in the atoms", rd_mol2, MOL2_OK.substr(0, MOL2_OK.find("3 H3"))},
        {"mol2: truncated in the bonds", rd_mol2, MOL2_OK.substr(0, MOL2_OK.find("2 1 3 1"))},
        {"mol2: atom count larger than the atoms", rd_mol2, replace(MOL2_OK, " 3 2 0 0 0", " 4 2 0 0 0")},
        {"mol2: atom count over 20000", rd_mol2, replace(MOL2_OK, " 3 2 0 0 0", " 20001 2 0 0 0")},
        {"mol2: bad coordinate", rd_mol2, replace(MOL2_OK, "0.96", "0.9x6")},
        {"mol2: coordinate not finite", rd_mol2, replace(MOL2_OK, "0.96", "nan")},
        {"mol2: bond to a missing atom", rd_mol2, replace(MOL2_OK, "2 1 3 1", "2 1 7 1")},
        {"mol2: unknown bond type", rd_mol2, replace(MOL2_OK, "2 1 3 1", "2 1 3 x7")},
        {"mol2: no counts", rd_mol2, replace(MOL2_OK, " 3 2 0 0 0", "three")},
        {"mol2: line over the width", rd_mol2, replace(MOL2_OK, "SMALL", longline)},
        {"mol2: no molecule", rd_mol2, "just text\n"},
        {"mol2: duplicate atom id", rd_mol2, replace(MOL2_OK, "3 H3", "2 H3")},
        {"xyz: count larger than the lines", rd_xyz, replace(XYZ_OK, "3\n", "4\n")},
        {"xyz: bad count", rd_xyz, replace(XYZ_OK, "3\n", "three\n")},
        {"xyz: bad number", rd_xyz, replace(XYZ_OK, "0.93", "0.9.3")},
        {"xyz: unknown element", rd_xyz, replace(XYZ_OK, "H 0.96", "Qq 0.96")},
        {"xyz: count zero", rd_xyz, "0\nempty\n"},
        {"xyz: line over the width", rd_xyz, replace(XYZ_OK, "water", longline)},
        {"tinker: neighbour out of range", read_tinker, replace(TINKER_OK, "1 2 3\n", "1 2 9\n")},
        {"tinker: truncated", read_tinker, TINKER_OK.substr(0, TINKER_OK.find("3 H"))},
        {"tinker: bad count", read_tinker, replace(TINKER_OK, "3 water", "-1 water")},
        {"tinker: bad coordinate", read_tinker, replace(TINKER_OK, "0.96", "1e999")},
        {"tinker: duplicate serial", read_tinker, replace(TINKER_OK, "3 H", "2 H")},
        {"chem3d: neighbour out of range", read_chem3d, replace(C3D_OK, "6 2 3", "6 2 30")},
        {"chem3d: truncated", read_chem3d, C3D_OK.substr(0, C3D_OK.find("H 3"))},
        {"chem3d: bad number", read_chem3d, replace(C3D_OK, "0.93", "0..93")},
        {"alchemy: atom count zero", rd_alchemy, replace(ALC_OK, "    3 ATOMS", "    0 ATOMS")},
        {"alchemy: truncated bonds", rd_alchemy, ALC_OK.substr(0, ALC_OK.find("    2     1     3"))},
        {"alchemy: bond to a missing atom", rd_alchemy, replace(ALC_OK, "    2     1     3", "    2     1     8")},
        {"alchemy: unknown type", rd_alchemy, replace(ALC_OK, "2 H ", "2 Xq ")},
        {"cml: not XML", read_cml, "<molecule>\n"},
        {"cml: bond to an unknown id", read_cml, replace(CML_OK, "a1 a2", "a1 a9")},
        {"cml: bad coordinate", read_cml, replace(CML_OK, "x3=\"0.96\"", "x3=\"zz\"")},
        {"cml: unterminated tag", read_cml, CML_OK.substr(0, CML_OK.find("/>\n</atomArray>"))},
        {"cml: atom without element", read_cml, replace(CML_OK, "elementType=\"H\"", "")},
        {"cml: no molecule", read_cml, "<?xml version=\"1.0\"?>\n<cml/>\n"},
        {"cml arrays: fewer coordinates than atoms", read_cml, replace(CML_ARRAYS_OK, "x3=\"0 0.96\"", "x3=\"0\"")},
        {"cml arrays: more ids than atoms", read_cml, replace(CML_ARRAYS_OK, "a1 a2", "a1 a2 a3")},
        {"cml arrays: bond to an unknown id", read_cml, replace(CML_ARRAYS_OK, "atomRef2=\"a2\"", "atomRef2=\"a7\"")},
        {"cml arrays: fewer orders than bonds", read_cml, replace(CML_ARRAYS_OK, "order=\"1\"", "order=\"\"")},
        {"cml arrays: bad charge", read_cml, replace(CML_ARRAYS_OK, "formalCharge=\"0 0\"", "formalCharge=\"0 x\"")},
        {"cml arrays: unknown element", read_cml, replace(CML_ARRAYS_OK, "\"O H\"", "\"O Qq\"")},
        {"cml arrays: duplicate id", read_cml, replace(CML_ARRAYS_OK, "a1 a2", "a1 a1")},
        {"cml arrays: no atomRef2", read_cml, replace(CML_ARRAYS_OK, "atomRef2=\"a2\"", "")},
        {"cml arrays: bad hydrogen count", read_cml,
         replace(CML_ARRAYS_OK, "formalCharge=\"0 0\"", "formalCharge=\"0 0\" hydrogenCount=\"1 -1\"")},
        {"cml1: atom does not end", read_cml, replace(CML1_OK, "</atom>\n</atomArray>", "</atomArray>")},
        {"cml1: atom inside an atom", read_cml, replace(CML1_OK, "</atom>\n<atom id=\"a2\">", "<atom id=\"a2\">")},
        {"cml1: bond with one end", read_cml, replace(CML1_OK, "<string builtin=\"atomRef\">a2</string>\n", "")},
        {"cml1: bond to an unknown id", read_cml, replace(CML1_OK, ">a2</string>\n<string builtin=\"order", ">a7</string>\n<string builtin=\"order")},
        {"cml1: element given twice", read_cml, replace(CML1_OK, "<float builtin=\"x3\">0</float>", "<string builtin=\"elementType\">N</string>")},
        {"cml1: bad coordinate", read_cml, replace(CML1_OK, ">0.96<", ">0.9x<")},
        {"cml1: bad hydrogen count", read_cml, replace(CML1_OK, "\">1</integer>", "\">x</integer>")},
        {"cml1 arrays: fewer coordinates than atoms", read_cml, replace(CML1_ARRAYS_OK, ">0 0.96<", ">0<")},
        {"cml1 arrays: three ends of a bond", read_cml,
         replace(CML1_ARRAYS_OK, "<stringArray builtin=\"order\">", "<stringArray builtin=\"atomRef\">a1</stringArray>\n<stringArray builtin=\"order\">")},
        {"cml1 arrays: bond to an unknown id", read_cml, replace(CML1_ARRAYS_OK, ">a2</stringArray>\n<stringArray builtin=\"order", ">a9</stringArray>\n<stringArray builtin=\"order")},
        {"cml1 arrays: no element types", read_cml, replace(CML1_ARRAYS_OK, "<stringArray builtin=\"elementType\">O H</stringArray>\n", "")},
        {"c3xml: not XML", read_c3xml, "hello\n"},
        {"turbomole: no block", read_turbomole, "$title\n$end\n"},
        {"turbomole: bad number", read_turbomole, replace(TMOL_OK, "1.81 0.0", "1.81 0.x")},
        {"turbomole: unknown element", read_turbomole, replace(TMOL_OK, " h\n", " qq\n")},
        {"schakal: bad coordinate", read_schakal, "TITLE t\nATOM C1 0 0 x\nEND\n"},
        {"schakal: no atoms", read_schakal, "TITLE t\nEND\n"},
        {"sdf: a record of no atoms", read_sdf, "t\n  test\n\n  0  0  0  0  0  0  0  0  0  0999 V2000\nM  END\n$$$$\n"},
        {"sybyl: bad count", rd_sybyl, replace(SYBYL_OK, "   2 mol", "   0 mol")},
        {"sybyl: truncated", rd_sybyl, SYBYL_OK.substr(0, SYBYL_OK.find("   1 mol"))},
        {"sybyl: bond to a missing atom", rd_sybyl, replace(SYBYL_OK, "   1   2   1         1", "   1   2   5         1")},
        {"sybyl: type out of range", rd_sybyl, replace(SYBYL_OK, "   1   9", "   1  99")},
    };
    for (const Damaged& d : cases) {
        // Messages pile up across reads, so they are cleared per case; the check for a single
        // message would otherwise count those of earlier rows.
        headless::clear();
        // The 1 asks for the first molecule of the file, and the label identifies the row when an
        // expectation fails.
        expect_read_refused(d.read, "damaged", d.text, 1, d.what);
    }
    // The undamaged originals read (merged, so the small structure stays).
    const std::pair<int (*)(int, int), std::string> good[] = {
        {rd_mol2, MOL2_OK}, {rd_xyz, XYZ_OK}, {read_tinker, TINKER_OK}, {read_chem3d, C3D_OK},
        {rd_alchemy, ALC_OK}, {read_cml, CML_OK}, {read_cml, CML_ARRAYS_OK}, {read_cml, CML1_OK}, {read_cml, CML1_ARRAYS_OK}, {read_turbomole, TMOL_OK},
        {rd_sybyl, SYBYL_OK}};
    // The atom table is not emptied between rounds, so each file is added to what the earlier ones
    // left. That is why the count is compared with the value taken just before the read and not
    // with a fixed number.
    for (const auto& [read, text] : good) {
        headless::clear();
        TempFile f("good");
        f.write(text);
        set_input(f.path);
        const int before = natom;
        // Set afresh before each read because the last check depends on it: with substr.cur at 1,
        // the last atom merged in must carry the substr value 2. For the file whose missing
        // hydrogen is added, that last atom is the added one, so it has to be marked as well.
        substr.cur = 1;
        EXPECT_EQ(read(1, 1), 1) << text;
        EXPECT_GT(natom, before) << text;
        EXPECT_EQ(headless::count("error"), 0) << text;
        EXPECT_EQ(atoms[natom].substr, 2u) << text;
    }
}

// The older CML form read as the current one: values in builtin children
// (ids named atomId or atomID), arrays as stringArray/floatArray/
// integerArray children, the ends of a bond as two atomRef values. A
// hydrogenCount counts the atom's hydrogens, those in the file included:
// the missing ones are added and placed, the atoms of the file keep their
// places.
TEST_F(Exchange, OlderCmlFormsAndHydrogenCounts)
{
    // The same formaldehyde in different notations, with what must be in memory afterwards. The
    // two counts differ because one covers the whole table and the other the neighbours of the
    // carbon.
    struct Case {
        const char* what;
        std::string text;
        int atoms;        // after the read, added hydrogens included
        int hydrogens;    // bonded to atom 1
    };
    const std::string head = "<?xml version=\"1.0\"?>\n<molecule id=\"m1\">\n";
    // Carbon is atom 1 and oxygen atom 2 in each case. With a hydrogenCount of 2 and one hydrogen
    // in the file, one is added and the total is 3 + 1 = 4; with none in the file, two are added
    // and the total is 2 + 2 = 4; with a count of 1 that the file already meets, the total stays
    // 3. The first two cases also mix atoms with builtin children and an atom with attributes in
    // one array, and leave the order out of the C-H bond.
    const Case cases[] = {
        {"children, hydrogens in the file",
         head + "<atomArray>\n<atom id=\"a1\">\n <string builtin=\"elementType\">C</string>\n"
                " <integer builtin=\"hydrogenCount\">1</integer>\n <float builtin=\"x3\">0.5</float>\n"
                " <float builtin=\"y3\">0.25</float>\n <float builtin=\"z3\">-1</float>\n</atom>\n"
                "<atom id=\"a2\"><string builtin=\"elementType\">O</string><float builtin=\"x3\">1.7</float>"
                "<float builtin=\"y3\">0.25</float><float builtin=\"z3\">-1</float></atom>\n"
                "<atom id=\"a3\" elementType=\"H\" x3=\"0\" y3=\"1.2\" z3=\"-1\"/>\n</atomArray>\n"
                "<bondArray>\n<bond><string builtin=\"atomRef\">a1</string><string builtin=\"atomRef\">a2</string>"
                "<string builtin=\"order\">2</string></bond>\n"
                "<bond><string builtin=\"atomRef\">a1</string><string builtin=\"atomRef\">a3</string></bond>\n"
                "</bondArray>\n</molecule>\n",
         3, 1},
        {"children, one hydrogen missing",
         head + "<atomArray>\n<atom id=\"a1\">\n <string builtin=\"elementType\">C</string>\n"
                " <integer builtin=\"hydrogenCount\">2</integer>\n <float builtin=\"x3\">0.5</float>\n"
                " <float builtin=\"y3\">0.25</float>\n <float builtin=\"z3\">-1</float>\n</atom>\n"
                "<atom id=\"a2\"><string builtin=\"elementType\">O</string><float builtin=\"x3\">1.7</float>"
                "<float builtin=\"y3\">0.25</float><float builtin=\"z3\">-1</float></atom>\n"
                "<atom id=\"a3\" elementType=\"H\" x3=\"0\" y3=\"1.2\" z3=\"-1\"/>\n</atomArray>\n"
                "<bondArray>\n<bond><string builtin=\"atomRef\">a1</string><string builtin=\"atomRef\">a2</string>"
                "<string builtin=\"order\">2</string></bond>\n"
                "<bond><string builtin=\"atomRef\">a1</string><string builtin=\"atomRef\">a3</string></bond>\n"
                "</bondArray>\n</molecule>\n",
         4, 2},
        {"child arrays, atomId, no hydrogens in the file",
         head + "<atomArray>\n<stringArray builtin=\"atomId\">a1 a2</stringArray>\n"
                "<stringArray builtin=\"elementType\">C O</stringArray>\n"
                "<integerArray builtin=\"hydrogenCount\">2 0</integerArray>\n"
                "<floatArray builtin=\"x3\">0.5 1.7</floatArray>\n<floatArray builtin=\"y3\">0.25 0.25</floatArray>\n"
                "<floatArray builtin=\"z3\">-1 -1</floatArray>\n</atomArray>\n<bondArray>\n"
                "<stringArray builtin=\"atomRef\">a1</stringArray>\n<stringArray builtin=\"atomRef\">a2</stringArray>\n"
                "<stringArray builtin=\"order\">2</stringArray>\n</bondArray>\n</molecule>\n",
         4, 2},
        {"attribute arrays, atomID, no hydrogens in the file",
         head + "<atomArray atomID=\"a1 a2\" elementType=\"C O\" hydrogenCount=\"2 0\" x3=\"0.5 1.7\" "
                "y3=\"0.25 0.25\" z3=\"-1 -1\"/>\n<bondArray atomRef1=\"a1\" atomRef2=\"a2\" order=\"2\"/>\n"
                "</molecule>\n",
         4, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::clear();
        // Removes the fixture's C=O pair and the previous case, so that the atoms of the file
        // start at number 1 and the fixed indices below are right.
        empty_structure_tables();
        TempFile f("old.cml");
        f.write(c.text);
        set_input(f.path);
        // On failure the last message shown is printed, if there is one; back() on an empty list
        // would be undefined, hence the test for empty.
        ASSERT_EQ(read_cml(1, 0), 1) << (headless::shown().empty() ? "" : headless::shown().back().text);
        // A hard stop, because the checks that follow read atoms by number and would look at stale
        // entries if the count were wrong.
        ASSERT_EQ(natom, c.atoms);
        EXPECT_EQ(atoms[1].atnum, 6);
        EXPECT_EQ(atoms[2].atnum, 8);
        EXPECT_DOUBLE_EQ(atoms[1].x, 0.5);
        EXPECT_DOUBLE_EQ(atoms[1].y, 0.25);
        EXPECT_DOUBLE_EQ(atoms[2].x, 1.7);
        EXPECT_DOUBLE_EQ(atoms[2].z, -1.0);
        EXPECT_EQ(bond_order(1, 2), 2);
        int h = 0;
        std::vector<int> hs;
        // Neighbour slots are filled with atom numbers from 1 up, so 0 marks a free slot and must
        // be skipped before iat is used as an index.
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[1].iat[k] != 0 && atoms[atoms[1].iat[k]].atnum == 1) {
                ++h;
                hs.push_back(atoms[1].iat[k]);
            }
        EXPECT_EQ(h, c.hydrogens);
        // Formaldehyde's hydrogens: C-H about 1.1 A, trigonal at the carbon.
        for (int a : hs) {
            const double d = std::hypot(atoms[a].x - atoms[1].x, atoms[a].y - atoms[1].y, atoms[a].z - atoms[1].z);
            // In the cases with children, atom 3 is the hydrogen given in the file, whose place is
            // the file's business; the geometry is measured for numbers above that.
            if (a > 3) {
                EXPECT_NEAR(d, 1.1, 0.1) << "hydrogen " << a;
                // Cosine of the H-C-O angle from the dot product of the two bond vectors. The 1.2
                // is the C-O length in these files, 1.7 - 0.5 along x, with y and z equal.
                const double cosang = ((atoms[a].x - atoms[1].x) * (atoms[2].x - atoms[1].x) +
                                       (atoms[a].y - atoms[1].y) * (atoms[2].y - atoms[1].y) +
                                       (atoms[a].z - atoms[1].z) * (atoms[2].z - atoms[1].z)) /
                                      (d * 1.2);
                EXPECT_NEAR(std::acos(cosang) * 180.0 / std::numbers::pi, 120.0, 10.0) << "hydrogen " << a;
            }
        }
        if (c.atoms == 3 || c.atoms == 4) {
            // Tells the cases with a hydrogen in the file from the others by their text: the
            // attribute form elementType="H" occurs in the first two, while the array cases name C
            // and O alone.
            if (c.text.find("elementType=\"H\"") != std::string::npos) {
                EXPECT_DOUBLE_EQ(atoms[3].x, 0.0);   // the file's hydrogen stays where it was
                EXPECT_DOUBLE_EQ(atoms[3].y, 1.2);
            }
        }
        EXPECT_EQ(headless::count("error"), 0);
    }
}

TEST_F(Exchange, ReadsThatDoNotFitTheAtomTableAreRefused)
{
    // 19,989 atoms leave no room for the three of a file.
    std::string xyz = "3\nw\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n";
    // Raising the counter is enough to make the table look full; no atoms are created behind it.
    // One place is left, so the read must fail for want of room and not because the table is
    // already at its end.
    natom = MAXATOM_USABLE - 1;
    expect_read_refused(rd_xyz, "full", xyz, 1, "full table");
    // Back to the two atoms SetUp made, so that the counter again agrees with the real contents of
    // the tables.
    natom = 2;
}

// Bonds typed "ar" carry no order of their own, so the reader has to choose alternating single and
// double bonds. The test does not care which of the possible patterns it picks, just that each
// ring atom gets one double bond.
TEST_F(Exchange, Mol2AromaticBondsBecomeAKekuleStructure)
{
    // Pyridine with "ar" bonds: three double bonds, one per ring atom.
    std::string text = "@<TRIPOS>MOLECULE\npyridine\n 11 11\nSMALL\nNO_CHARGES\n@<TRIPOS>ATOM\n";
    // Nitrogen is at index 3, which is atom 4 in the file and in memory; the same index is skipped
    // when hydrogens are written.
    const char* el[] = {"C", "C", "C", "N", "C", "C"};
    for (int i = 0; i < 6; ++i) {
        char line[120];
        // Ring atoms sit 60 degrees apart on a circle of 1.39 A. In a regular hexagon the side
        // equals the radius, so neighbours are 1.39 A apart too.
        const double t = i * 3.14159265358979 / 3.0;
        std::snprintf(line, sizeof line, "%d %s%d %.4f %.4f 0.0 %s.ar\n", i + 1, el[i], i + 1, 1.39 * std::cos(t),
                      1.39 * std::sin(t), el[i]);
        text += line;
    }
    // The hydrogen bonds are collected apart because the atoms are still being written at this
    // point and the bond section has to come after the last of them.
    std::string hbonds;
    // h runs on its own from 7, since the nitrogen takes no hydrogen: five hydrogens get the
    // numbers 7 to 11. With the six ring atoms that makes the 11 atoms, and with the six ring
    // bonds the 11 bonds, announced in the counts line.
    for (int i = 0, h = 7; i < 6; ++i) {
        if (i == 3)
            continue;
        char line[120];
        const double t = i * 3.14159265358979 / 3.0;
        // 2.47 is 1.39 + 1.08, which puts each hydrogen 1.08 A outside its carbon on the same ray.
        std::snprintf(line, sizeof line, "%d H%d %.4f %.4f 0.0 H\n", h, h, 2.47 * std::cos(t), 2.47 * std::sin(t));
        text += line;
        // The hydrogen's number doubles as the bond's number; the ring bonds use 1 to 6, so 7 to
        // 11 are free.
        hbonds += std::to_string(h) + " " + std::to_string(i + 1) + " " + std::to_string(h) + " 1\n";
        ++h;
    }
    text += "@<TRIPOS>BOND\n1 1 2 ar\n2 2 3 ar\n3 3 4 ar\n4 4 5 ar\n5 5 6 ar\n6 6 1 ar\n" + hbonds;
    empty_structure_tables();
    TempFile f("pyridine.mol2");
    f.write(text);
    set_input(f.path);
    ASSERT_EQ(read_mol2(1, 0), 1);
    ASSERT_EQ(natom, 11);
    int doubles = 0;
    for (int i = 1; i <= 6; ++i) {
        int sum = 0;
        for (int k = 0; k < MAXIAT; ++k)
            sum += atoms[i].bo[k];
        // A carbon has one double bond, one single ring bond and its hydrogen, 2 + 1 + 1 = 4; the
        // nitrogen has no hydrogen and reaches 2 + 1 = 3. The sum runs over unused slots as well
        // and so relies on their order being 0.
        EXPECT_EQ(sum, i == 4 ? 3 : 4) << "ring atom " << i;   // one double bond each
    }
    for (auto& [a, b, o] : bonds_of(1, 6))
        doubles += o == 2;
    // Six ring atoms with one double bond each, and two atoms to a bond, give three.
    EXPECT_EQ(doubles, 3);
    EXPECT_STREQ(title, "pyridine");
}

TEST_F(Exchange, Mol2MoleculeNumberPicksTheMolecule)
{
    std::string one = MOL2_OK;
    // The middle molecule differs from its neighbours in both title and one coordinate, so reading
    // the wrong one shows up twice. All three have three atoms, and the count alone would not tell
    // them apart.
    std::string file = one + replace(replace(one, "water", "second"), "0.96", "1.5") + replace(one, "water", "third");
    empty_structure_tables();
    TempFile f("three.mol2");
    f.write(file);
    set_input(f.path);
    ASSERT_EQ(read_mol2(2, 0), 1);
    EXPECT_EQ(natom, 3);
    EXPECT_STREQ(title, "second");
    EXPECT_DOUBLE_EQ(atoms[2].x, 1.5);
    empty_structure_tables();
    // Asking for a number past the end of the file is refused like a damaged file, although the
    // text itself is sound.
    expect_read_refused(rd_mol2, "three.mol2", file, 4, "molecule 4 of 3");
}

// The calls have an order: read_mol2 sets up the atoms, step_mol2_file with 0 opens the stepping,
// read_mol2_coords then loads the coordinates of a numbered molecule into the same atoms, and
// step_mol2_file with -1 ends it.
TEST_F(Exchange, Mol2CoordinatesStepThroughTheMolecules)
{
    // Three molecules: water, water moved by 1.5 A, and a molecule of two atoms.
    const std::string two = "@<TRIPOS>MOLECULE\nx\n 2 1\nSMALL\n@<TRIPOS>ATOM\n1 O 9 9 9 O.3\n2 H 9 9 8 H\n"
                            "@<TRIPOS>BOND\n1 1 2 1\n";
    const std::string file = MOL2_OK + replace(MOL2_OK, "0.96", "1.5") + two;
    empty_structure_tables();
    TempFile f("movie.mol2");
    f.write(file);
    set_input(f.path);
    ASSERT_EQ(read_mol2(1, 0), 1);
    ASSERT_EQ(step_mol2_file(0, 0), 1);
    // Molecule 1 is already in memory, so the check that follows holds before the call too; it is
    // the step to molecule 2 that shows coordinates being replaced, 0.96 becoming 1.5.
    EXPECT_EQ(read_mol2_coords(1, 0), 1);
    EXPECT_DOUBLE_EQ(atoms[2].x, 0.96);
    EXPECT_EQ(read_mol2_coords(2, 0), 1);
    EXPECT_DOUBLE_EQ(atoms[2].x, 1.5);
    EXPECT_EQ(natom, 3);
    // The third molecule has other atoms: the coordinates in memory stay.
    EXPECT_EQ(read_mol2_coords(3, 0), 0);
    EXPECT_DOUBLE_EQ(atoms[2].x, 1.5);
    EXPECT_DOUBLE_EQ(atoms[1].x, 0.0);
    EXPECT_EQ(step_mol2_file(-1, 0), 1);
    EXPECT_EQ(read_mol2_coords(4, 0), 0);   // no stream
}

TEST_F(Exchange, Mol2ElementComesFromTheSybylType)
{
    // CA typed Ca is calcium, CA typed C.3 is carbon, Cl1 with type Cl is chlorine.
    std::string text = "@<TRIPOS>MOLECULE\nm\n 3 0\nSMALL\nNO_CHARGES\n@<TRIPOS>ATOM\n"
                       "1 CA 0 0 0 Ca\n2 CA 3 0 0 C.3\n3 Cl1 6 0 0 Cl\n";
    // The file lists no bonds and its atoms are 3 A apart, so there is nothing but name and type
    // to settle the element; the first two atoms share the name CA and differ in type.
    empty_structure_tables();
    TempFile f("el.mol2");
    f.write(text);
    set_input(f.path);
    ASSERT_EQ(read_mol2(1, 0), 1);
    EXPECT_EQ(atoms[1].atnum, 20);
    EXPECT_EQ(atoms[2].atnum, 6);
    EXPECT_EQ(atoms[3].atnum, 17);
}

TEST_F(Exchange, MethaneWrittenAsMol2HasSybylTypes)
{
    empty_structure_tables();
    int c = makeatom(0, 0, 0, 0, "C");
    // Alternate corners of a cube around the carbon, which is a regular tetrahedron; each C-H
    // length is 0.63 times the square root of 3, about 1.09 A.
    const double h[4][3] = {{0.63, 0.63, 0.63}, {-0.63, -0.63, 0.63}, {-0.63, 0.63, -0.63}, {0.63, -0.63, -0.63}};
    for (auto& p : h)
        make_bond(c, makeatom(0, p[0], p[1], p[2], "H"), 1);
    std::snprintf(title, sizeof title, "%s", "methane");
    TempFile out("methane.mol2");
    set_output(out.path);
    ASSERT_EQ(write_mol2(), 1);
    const std::string text = out.read();
    // A carbon with four neighbours must still be typed C.3; a type built from the number of
    // neighbours would give the C.4 looked for here.
    EXPECT_EQ(text.find(" C.4 "), std::string::npos) << text;   // no such Sybyl type
    // The atom name is padded to its full column width, so the trailing spaces are part of what is
    // checked.
    EXPECT_NE(text.find("C1      "), std::string::npos) << text;
    EXPECT_NE(text.find(" C.3  1  LIG"), std::string::npos) << text;
    // Counts line of the written molecule: five atoms and four bonds.
    EXPECT_NE(text.find(" 5 4 0 0 0"), std::string::npos) << text;
    size_t hs = 0;
    // Counts the matches by searching on from one character past the previous hit; without the
    // step the search would find the same place forever.
    for (size_t p = 0; (p = text.find(" H  1  LIG", p)) != std::string::npos; ++p)
        ++hs;
    EXPECT_EQ(hs, 4u);
}

// Neighbours are given as serials, so the reader has to translate them to table positions: 10, 20
// and 30 become atoms 1, 2 and 3. Each bond appears in the lists of both its atoms and must still
// be made once.
TEST_F(Exchange, TinkerSerialsNeedNotCountFromOne)
{
    // Serials 10, 20, 30 and neighbour lists from both ends: two bonds.
    const std::string text = "3 water\n10 O 0 0 0 1 20 30\n20 H 0.96 0 0 5 10\n30 H -0.24 0.93 0 5 10\n";
    empty_structure_tables();
    TempFile f("serials.txyz");
    f.write(text);
    set_input(f.path);
    ASSERT_EQ(read_tinker(1, 0), 1);
    ASSERT_EQ(natom, 3);
    EXPECT_EQ(bonds_of(1, 3), (std::vector<std::tuple<int, int, int>>{{1, 2, 1}, {1, 3, 1}}));
}

TEST_F(Exchange, Chem3dLineCarriesEightNeighbourColumns)
{
    empty_structure_tables();
    int c = makeatom(0, 0, 0, 0, "C");
    for (int k = 0; k < 3; ++k)
        make_bond(c, makeatom(0, 1.0 + k, 0, 0, "H"), 1);
    TempFile out("c3d.cc2");
    set_output(out.path);
    ASSERT_EQ(write_chem3d(), 1);
    const std::string text = out.read();
    // The text between the first and second line breaks, which is the carbon's line; the first
    // line holds the atom count.
    const std::string first = text.substr(text.find('\n') + 1, text.find('\n', text.find('\n') + 1) - text.find('\n') - 1);
    // Eight columns of five characters make the 40 taken from the end of the line. The carbon's
    // neighbours are atoms 2, 3 and 4, and the five unused columns are filled with 0.
    EXPECT_EQ(first.substr(first.size() - 40), "    2    3    4    0    0    0    0    0") << first;
}

TEST_F(Exchange, CmlTitleIsEscapedAndReadBack)
{
    empty_structure_tables();
    makeatom(0, 0, 0, 0, "O");
    // Holds the four characters the writer must turn into entities in an attribute: ampersand,
    // less-than, greater-than and the double quote that would otherwise end the value.
    std::snprintf(title, sizeof title, "%s", "A & B <\"q\">");
    TempFile out("title.cml");
    set_output(out.path);
    ASSERT_EQ(write_cml(), 1);
    EXPECT_NE(out.read().find("title=\"A &amp; B &lt;&quot;q&quot;&gt;\""), std::string::npos) << out.read();
    empty_structure_tables();
    set_input(out.path);
    ASSERT_EQ(read_cml(1, 0), 1);
    // The entities have to be undone on reading, or the title would gain text with each round
    // trip.
    EXPECT_STREQ(title, "A & B <\"q\">");
    // Appending writes a second molecule without a second declaration.
    set_output(out.path, 1);
    ASSERT_EQ(write_cml(), 1);
    const std::string text = out.read();
    // The search starts at position 1 to pass over the declaration at the very start of the file;
    // a second one further on would make the appended file invalid XML.
    EXPECT_EQ(text.find("<?xml", 1), std::string::npos);
    empty_structure_tables();
    set_input(out.path);
    // The appended molecule must be found as number 2 of the same file.
    ASSERT_EQ(read_cml(2, 0), 1);
    EXPECT_EQ(natom, 1);
}

TEST_F(Exchange, CmlAtomSpreadOverLinesAndIdsOverAThousand)
{
    // 1,200 atoms with ids a1..a1200, a chain of bonds; one atom tag over two lines.
    std::string text = "<?xml version=\"1.0\"?>\n<molecule>\n<atomArray>\n<atom id=\"a1\"\n elementType=\"C\" x3=\"0\" "
                       "y3=\"0\"\n z3=\"5\"/>\n";
    for (int i = 2; i <= 1200; ++i)
        text += "<atom id=\"a" + std::to_string(i) + "\" elementType=\"C\" x3=\"" + std::to_string(1.5 * i) +
                "\" y3=\"0\" z3=\"0\"/>\n";
    // The empty line at the start of the bond list is deliberate input: the reader has to pass
    // over it and still find the bonds.
    text += "</atomArray>\n<bondArray>\n\n";
    for (int i = 1; i < 1200; ++i)
        text += "<bond atomRefs2=\"a" + std::to_string(i) + " a" + std::to_string(i + 1) + "\" order=\"1\"/>\n";
    text += "</bondArray>\n</molecule>\n";
    empty_structure_tables();
    TempFile f("big.cml");
    f.write(text);
    set_input(f.path);
    ASSERT_EQ(read_cml(1, 0), 1);
    ASSERT_EQ(natom, 1200);
    EXPECT_DOUBLE_EQ(atoms[1].z, 5.0);
    EXPECT_EQ(bond_order(1199, 1200), 1);
    // A chain of 1,200 atoms has one bond fewer than atoms, and each is counted once.
    EXPECT_EQ(bonds_of(1, 1200).size(), 1199u);
}

// Atoms and bonds as attribute arrays, all on one line far over any line
// width: 1,200 atoms (ids past a1000), 2-D coordinates where no 3-D ones are
// given, charges, aromatic bonds placed as a Kekule structure.
TEST_F(Exchange, CmlAttributeArrays)
{
    std::string ids, el, x, y, q, r1, r2, ord;
    // Builds the parallel lists in step. Every item gets a space in front, so each list begins
    // with a blank that the reader must not take for an empty entry.
    for (int i = 1; i <= 1200; ++i) {
        ids += " a" + std::to_string(i);
        el += i == 1200 ? " N" : " C";
        x += " " + std::to_string(1.5 * i);
        y += i % 2 == 0 ? " 0.5" : " 0";
        q += i == 1200 ? " 1" : " 0";
        // The last atom starts no bond, so the three bond lists have 1,199 entries against 1,200
        // in the atom lists.
        if (i < 1200) {
            r1 += " a" + std::to_string(i);
            r2 += " a" + std::to_string(i + 1);
            // Bond i joins atoms i and i + 1. Odd bonds are written "2" and even ones "S", so
            // digits and letters are both read: bond 1 is double, bond 2 single and bond 1199
            // double again.
            ord += i % 2 == 1 ? " 2" : " S";
        }
    }
    // Benzene as a second molecule, with aromatic bonds.
    const std::string benzene = "<molecule id=\"bz\"><name>benzene</name>\n<atomArray atomID=\"c1 c2 c3 c4 c5 c6\"\n"
                                " elementType=\"C C C C C C\"\n x3=\"1.4 0.7 -0.7 -1.4 -0.7 0.7\"\n"
                                " y3=\"0 1.212 1.212 0 -1.212 -1.212\"\n z3=\"0 0 0 0 0 0\"/>\n"
                                "<bondArray atomRef1=\"c1 c2 c3 c4 c5 c6\" atomRef2=\"c2 c3 c4 c5 c6 c1\" order=\"A A A A A A\"/>\n"
                                "</molecule>\n";
    const std::string text = "<?xml version=\"1.0\"?>\n<cml>\n<molecule title=\"chain\">\n<atomArray atomID=\"" + ids +
                             "\" elementType=\"" + el + "\" formalCharge=\"" + q + "\" x2=\"" + x + "\" y2=\"" + y +
                             "\"/>\n<bondArray atomRef1=\"" + r1 + "\" atomRef2=\"" + r2 + "\" order=\"" + ord +
                             "\"/>\n</molecule>\n" + benzene + "</cml>\n";
    empty_structure_tables();
    TempFile f("arrays.cml");
    f.write(text);
    set_input(f.path);
    ASSERT_EQ(read_cml(1, 0), 1) << (headless::shown().empty() ? "" : headless::shown().back().text);
    ASSERT_EQ(natom, 1200);
    EXPECT_STREQ(title, "chain");
    // 1.5 times 1200, from the last entry of the x2 list; if the lists slipped against each other,
    // this atom would show it.
    EXPECT_DOUBLE_EQ(atoms[1200].x, 1800.0);
    EXPECT_DOUBLE_EQ(atoms[2].y, 0.5);
    EXPECT_DOUBLE_EQ(atoms[2].z, 0.0);
    EXPECT_EQ(atoms[1200].atnum, 7);
    EXPECT_FLOAT_EQ(atoms[1200].fcharge, 1.0f);
    EXPECT_EQ(bond_order(1, 2), 2);
    EXPECT_EQ(bond_order(2, 3), 1);
    EXPECT_EQ(bond_order(1199, 1200), 2);
    EXPECT_EQ(bonds_of(1, 1200).size(), 1199u);
    empty_structure_tables();
    ASSERT_EQ(read_cml(2, 0), 1);
    ASSERT_EQ(natom, 6);
    EXPECT_STREQ(title, "benzene");
    int doubles = 0;
    for (auto& [a, b, o] : bonds_of(1, 6))
        doubles += o == 2;
    EXPECT_EQ(doubles, 3);
    for (int i = 1; i <= 6; ++i) {
        int sum = 0;
        for (int k = 0; k < MAXIAT; ++k)
            sum += atoms[i].iat[k] != 0 ? atoms[i].bo[k] : 0;
        // These carbons have no hydrogens in the file and no hydrogenCount asks for them, so the
        // sum is one double and one single bond, 2 + 1 = 3. Free slots are left out of the sum.
        EXPECT_EQ(sum, 3) << i;
    }
    EXPECT_EQ(headless::count("error"), 0);
}

TEST_F(Exchange, C3xmlRecordsWithLonePairs)
{
    // Tags are broken in odd places, the closing bracket standing at the start of the next line in
    // front of the following tag, so a reader working line by line would miss records.
    const std::string text = "<?xml version=\"1.0\" ?>\n<model\n><atom\n id=\"1\"\n symbol=\"O\"\n"
                             " cartCoords=\"0.0 0.0 0.0\"\n/><atom\n id=\"2\"\n symbol=\"Lp\"\n cartCoords=\"0 0 -0.5\"\n"
                             "/><atom\n id=\"3\"\n symbol=\"H\"\n cartCoords=\"0.96 0 0\"\n/><bond\n bondAtom1=\"1\"\n"
                             " bondAtom2=\"2\"\n bondOrder=\"1\"\n/><bond\n bondAtom1=\"1\"\n bondAtom2=\"3\"\n"
                             " bondOrder=\"1\"\n/>\n</model>\n";
    empty_structure_tables();
    TempFile f("w.c3xml");
    f.write(text);
    set_input(f.path);
    ASSERT_EQ(read_c3xml(1, 0), 1) << (headless::shown().empty() ? "" : headless::shown().back().text);
    // The lone pair with id 2 is not kept as an atom, nor is its bond. The hydrogen therefore
    // moves from id 3 in the file to atom 2 in memory, and the bond from 1 to 3 must come out as 1
    // to 2.
    ASSERT_EQ(natom, 2);
    EXPECT_EQ(atoms[2].atnum, 1);
    EXPECT_DOUBLE_EQ(atoms[2].x, 0.96);
    EXPECT_EQ(bond_order(1, 2), 1);
}

TEST_F(Exchange, TurboMoleGradientCycles)
{
    // Three cycles; n = 2 reads the coordinates after the second "cycle" line
    // and stops at the first gradient line.
    std::string text = "$grad          cartesian gradients\n";
    for (int c = 1; c <= 3; ++c) {
        text += "  cycle =      " + std::to_string(c) + "    SCF energy =     -76.0   |dE/xyz| =  0.01\n";
        // The z of the first atom is a tenth of the cycle number, so the value read back tells
        // which cycle was taken.
        text += "    0.00000000000000      0.00000000000000      " + std::to_string(0.1 * c) + "      o\n";
        text += "    1.80000000000000      0.00000000000000      0.00000000000000      h\n";
        // Gradient lines hold three numbers with a D exponent and no element symbol, unlike the
        // coordinate lines above them.
        text += "   0.1D-02   0.2D-02   0.3D-02\n   0.1D-02   0.2D-02   0.3D-02\n";
    }
    text += "$end\n";
    empty_structure_tables();
    TempFile f("gradient");
    f.write(text);
    set_input(f.path);
    ASSERT_EQ(read_turbomole(2, 0), 1);
    ASSERT_EQ(natom, 2);
    // The file is in bohr and memory in angstrom; 0.2 is the mark of the second cycle.
    EXPECT_NEAR(atoms[1].z, 0.2 * BOHR_ANGSTROM, 1e-12);
    EXPECT_NEAR(atoms[2].x, 1.8 * BOHR_ANGSTROM, 1e-12);
    // The file names no bonds, so this one has to be worked out from the atoms: they are about
    // 1.81 bohr apart, or 0.96 A, an ordinary O-H length.
    EXPECT_EQ(bond_order(1, 2), 1);
}

TEST_F(Exchange, SchakalLabelsGiveElements)
{
    // The digits after the element are just a running number. CL3 has to be read as chlorine and
    // not as carbon, which takes the two-letter symbol before the one-letter one; the CELL line
    // without values must do no harm.
    const std::string text = "TITLE  two atoms\nCELL \nATOM  C12    0.0 0.0 0.0\nATOM  CL3    1.77 0.0 0.0\nEND \n";
    empty_structure_tables();
    TempFile f("s.dat");
    f.write(text);
    set_input(f.path);
    ASSERT_EQ(read_schakal(1, 0), 1);
    ASSERT_EQ(natom, 2);
    EXPECT_EQ(atoms[1].atnum, 6);
    EXPECT_EQ(atoms[2].atnum, 17);
    EXPECT_STREQ(title, "two atoms");
    // No bonds are given in the file either; 1.77 A between carbon and chlorine is close enough to
    // be joined.
    EXPECT_EQ(bond_order(1, 2), 1);
}

TEST_F(Exchange, SybylBondOrderFiveIsDouble)
{
    const std::string text = "   2 mol ethene frag\n   1   2   0.0000   0.0000   0.0000 C \n"
                             "   2   2   1.3300   0.0000   0.0000 C \n   1 mol\n   1   2   1         5 \n   0 \n";
    empty_structure_tables();
    TempFile f("s.mol");
    f.write(text);
    set_input(f.path);
    // Starts at a value other than 0 so that the check below proves that the reader set it.
    int status = 7;
    ASSERT_EQ(read_sybyl(0, &status), 1);
    EXPECT_EQ(status, 0);
    // The 5 in the last field of the bond line is a code and not a count; it has to be stored as a
    // double bond.
    EXPECT_EQ(bond_order(1, 2), 2);
    EXPECT_STREQ(title, "ethene frag");
    EXPECT_EQ(atoms[1].type_qfx, 3);
}

// A hand-made Cambridge entry: reference code, an orthogonal cell of 10, 12
// and 14 A (precision 1: units of 1e-5 of a cell edge), and water; a second
// entry with a monoclinic cell (beta 100 degrees) and one atom.
std::string csd_heading(const char* code, int natoms)
{
    char h[80];
    // Columns 2-9 code, 27-38 text lengths, 39-44 skipped counts, 45-50 atoms, 59 precision.
    std::snprintf(h, sizeof h, "#%-8s%17s%03d%03d%03d%03d%03d%03d%03d%03d%8s1", code, "", 0, 0, 0, 0, 0, 0, natoms, 0, "");
    return h;
}

// Six fields of six characters, lengths and then angles, in hundredths: 1000 is 10 A and 9000 is
// 90 degrees.
std::string csd_cell(int a, int b, int c, int al, int be, int ga)
{
    char l[80];
    std::snprintf(l, sizeof l, "%6d%6d%6d%6d%6d%6d333222", a, b, c, al, be, ga);
    return l;
}

// Each atom takes exactly 23 characters, and three are put on one line with nothing between them,
// so the fixed width is what separates them. The integers must fit five characters, sign included.
std::string csd_atom(const char* label, int i, int j, int k)
{
    char g[40];
    std::snprintf(g, sizeof g, "%-5s %5d %5d %5d", label, i, j, k);
    return g;
}

// With units of 1e-5 of a cell edge, 9600 along the 10 A edge is 0.096 x 10 = 0.96 A, and -2400 is
// -0.24 A. In the second entry 10000 along a and c is 0.1 of 10 A, so 1 A along each axis.
const std::string CSD_TEXT = csd_heading("WATERX", 3) + "\n" + csd_cell(1000, 1200, 1400, 9000, 9000, 9000) + "\n" +
                             csd_atom("O1", 0, 0, 0) + csd_atom("H1", 9600, 0, 0) + csd_atom("H2", -2400, 7750, 0) +
                             "\n" + csd_heading("MONOCL", 1) + "\n" + csd_cell(1000, 1000, 1000, 9000, 10000, 9000) +
                             "\n" + csd_atom("C1", 10000, 0, 10000) + "\n";

TEST_F(Exchange, CambridgeEntriesToCartesian)
{
    empty_structure_tables();
    TempFile f("w.dat");
    f.write(CSD_TEXT);
    set_input(f.path);
    ASSERT_EQ(read_csd(1, 0), 1);
    ASSERT_EQ(natom, 3);
    EXPECT_STREQ(title, "WATERX");
    EXPECT_EQ(atoms[1].atnum, 8);
    EXPECT_NEAR(atoms[2].x, 0.96, 1e-5);      // 0.096 of a = 10 A
    EXPECT_NEAR(atoms[3].y, 0.93, 1e-5);      // 0.0775 of b = 12 A
    EXPECT_NEAR(atoms[3].x, -0.24, 1e-5);
    EXPECT_EQ(bond_order(1, 2), 1);
    empty_structure_tables();
    ASSERT_EQ(read_csd(2, 0), 1);
    ASSERT_EQ(natom, 1);
    // u = w = 1 A: X = u + w cos(beta), Z = w sin(beta).
    EXPECT_NEAR(atoms[1].x, 1.0 + std::cos(100.0 * 3.14159265358979 / 180.0), 1e-5);
    EXPECT_NEAR(atoms[1].z, std::sin(100.0 * 3.14159265358979 / 180.0), 1e-5);
    empty_structure_tables();
    std::string bad = CSD_TEXT;
    // The damaged number keeps its four characters, so the columns after it stay in place and the
    // letter is the one thing wrong.
    bad.replace(bad.find("9600"), 4, "96x0");
    expect_read_refused(read_csd, "bad.dat", bad, 1, "csd: bad coordinate");
    // The refusal just checked left a message, which must not be counted with the one expected
    // next.
    headless::clear();
    expect_read_refused(read_csd, "bad.dat", CSD_TEXT, 3, "csd: entry 3 of 2");
}

} // namespace
