// POV-Ray scene export: the exact text of a small scene, the objects written
// per style, lone pairs, substructure colouring, stereo pairs and files that
// cannot be written. One test renders a scene with POV-Ray when it is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/dispatch.h"
#include "base/filestate.h"
#include "graphics/povray.h"
#include "model/atoms.h"
#include "molecule_support.h"
#include "model/edit.h"
#include "model/elements.h"
#include "platform/headless.h"
#include "graphics/display.h"
#include "support/scratch_dir.h"

namespace {

// Writes small molecules out as POV-Ray scenes and checks the text that reaches the disk. A
// typical test fills the global atom and bond tables, changes fields of the global povset and
// calls write(), which runs write_povray() and reads scene.pov back as one string. The tests then
// compare that string whole, count fragments of it with count(), or read a declared number with
// declared(). The order matters: labelmode has to be set before set_povray_defaults(), which
// chooses its colours by that mode, and changes to povset come after it because it resets them.
// SetUp and TearDown both reset these globals, so one test's atoms, colours and recorded messages
// do not reach the next.
class PovrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        empty_structure_tables();
        headless::clear();
        // The label mode goes back first because set_povray_defaults() fills povset differently
        // when labelmode is LBL_COLSUB.
        reset_label_mode();
        set_povray_defaults();
        // outdir and outname are the globals that tell write_povray() where to write, so they must
        // name the same file that write() reads back from the scratch directory.
        std::snprintf(outdir, sizeof outdir, "%s", dir_.string().c_str());
        std::snprintf(outname, sizeof outname, "%s", "scene.pov");
    }
    void TearDown() override
    {
        empty_structure_tables();
        reset_label_mode();
        set_povray_defaults();
        headless::clear();
    }
    static int add(double x, double y, double z, int atnum, int qfx, uint32_t sub = 1)
    {
        return graphics_test::add_atom(x, y, z, atnum, qfx, sub);
    }
    // Carbon at the origin and oxygen 1.2 along x. The literal indices 1 and 2 in make_bond() hold
    // because SetUp has emptied the tables and atoms are numbered from 1, so this must run before
    // any other atom is added.
    static void two_atoms()
    {
        add(0.0, 0.0, 0.0, 6, 1);
        add(1.2, 0.0, 0.0, 8, 7);
        make_bond(1, 2, 2);
        rebuild_bond_list();
    }
    // The function returns void because the ASSERT_ macros leave the enclosing function with a
    // plain return. The sphere and cylinder counts in the tests rest on exactly ten atoms and nine
    // bonds, so a changed data file shows up here first.
    void load_glycine()
    {
        const std::string p = std::string(VX_TEST_DATA) + "/graphics/glycine.vrx";
        ASSERT_EQ(open_named_file(p.c_str()), 1);
        ASSERT_EQ(natom, 10);
        ASSERT_EQ(nbond, 9);
    }
    // Returns the scene just written. The check on write_povray() is an EXPECT because ASSERT_
    // macros cannot be used in a function that returns a value. Tests that call this repeatedly
    // rely on each write replacing the previous scene, otherwise their counts would add up.
    std::string write()
    {
        EXPECT_EQ(write_povray(), 1);
        // Text mode: the scene is a text file, with CRLF line ends on Windows.
        std::ifstream in(dir_ / "scene.pov");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Counts occurrences, overlapping ones included, since the search resumes one character after
    // each hit. Patterns must match the file's spacing exactly: "sphere  {" has two blanks.
    static int count(const std::string& text, const std::string& what)
    {
        int n = 0;
        for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
            ++n;
        return n;
    }
    // Reads the number after the equals sign of the first declaration whose name starts with the
    // given text. From "#declare Radius_Scale     = 0.200;" atof stops at the semicolon and gives
    // 0.2. A missing declaration gives NAN, which fails both EXPECT_NEAR and EXPECT_DOUBLE_EQ, so
    // it cannot pass for a zero.
    static double declared(const std::string& text, const std::string& name)
    {
        const size_t p = text.find("#declare " + name);
        if (p == std::string::npos)
            return NAN;
        return std::atof(text.c_str() + text.find('=', p) + 1);
    }
    // Must stay above dir_: members are initialised in declaration order, and dir_ is a reference
    // bound to the result of scratch_.path().
    vxtest::ScratchDir scratch_{"povray"};
    const std::filesystem::path& dir_ = scratch_.path();
};

// Written out by hand from the scene layout: a C=O pair 1.2 A apart, CPK
// spheres, element colours, the floor, a blue background.
const char* const TWO_ATOM_CPK =
    "/*\n"
    "    POV-Ray Scene Description File written by\n"
    "           VORANEX \n"
    "*/ \n"
    "#include \"colors.inc\"\n"
    "#include \"textures.inc\"\n"
    "#include \"metals.inc\"\n"
    "#declare Plastic       = finish { phong 0.4 phong_size 40  }\n"
    "#declare Texture_C        = texture {\n"
    "                            pigment {color Cyan}\n"
    "                            finish { Plastic } }\n"
    "#declare Texture_Cb        = texture {\n"
    "                            pigment {color Cyan transmit  0.500}\n"
    "                            finish { Plastic } }\n"
    "#declare    Radius_C      = 1.940;\n"
    " \n"
    "#declare Texture_O        = texture {\n"
    "                            pigment {color Red}\n"
    "                            finish { Plastic } }\n"
    "#declare Texture_Ob        = texture {\n"
    "                            pigment {color Red transmit  0.500}\n"
    "                            finish { Plastic } }\n"
    "#declare    Radius_O      = 1.740;\n"
    " \n"
    " \n"
    "#declare Bond_Radius      = 0.080;\n"
    "#declare Radius_Scale     = 1.000;\n"
    "#declare Bond_Truncate    = 0;\n"
    "#declare View_Distance    =    30.00;\n"
    " \n"
    "global_settings { assumed_gamma 2.2 ambient_light rgb < 1, 1, 1 > }\n"
    "camera {\n"
    "        location < 0.0 , 0.0 , View_Distance >\n"
    "        angle     20.0\n"
    "        up       < 0.0 , 1.0 , 0.0 >\n"
    "        right    <-1.33, 0.0 , 0.0 >\n"
    "        look_at  < 0.0 , 0.0 , 0.0 >\n"
    "       }\n"
    "background { color Blue }\n"
    "light_source { < 0.0,   0.0, 100.0 >\n"
    "      color red 1.0 green 1.0 blue 1.0 }\n"
    "light_source { < 100.0, 100.0,   0.0 >\n"
    "      color red 1.5 green 1.5 blue 1.5 }\n"
    " \n"
    "plane {\n"
    "   y, -2.440\n"
    "   pigment { White}\n"
    "   normal { average normal_map { [gradient x ] } }\n"
    "}\n"
    " \n"
    " \n"
    "union {\n"
    "\n"
    "   object {\n"
    "          sphere  { < 0.0, 0.0, 0.0 >, Radius_C *Radius_Scale }\n"
    "               texture   { Texture_C }\n"
    "               scale     <     0.7782,    0.7782,    0.7782 >\n"
    "               translate <        0.00000,   0.00000,   0.00000 >\n"
    "   }\n"
    "\n"
    "   object {\n"
    "          sphere  { < 0.0, 0.0, 0.0 >, Radius_O *Radius_Scale }\n"
    "               texture   { Texture_O }\n"
    "               scale     <     0.7782,    0.7782,    0.7782 >\n"
    "               translate <        1.20000,   0.00000,   0.00000 >\n"
    "   }\n"
    "\n"
    "  rotate    <     0.0000,    0.0000,   0.0000 >\n"
    "  rotate    <     0.0000,    0.0000,   0.0000 >\n"
    "  rotate    <     0.0000,    0.0000,    0.0000 >\n"
    "  translate <     0.0000,    0.0000,    0.0000 >\n"
    "}\n";

// Compares the whole file, so a change of one blank in any format string fails here, while the
// other tests look only at fragments. The floor height can be checked by hand: the carbon sphere
// of radius 1.94 reaches down to y = -1.94, and the plane at -2.440 lies 0.5 below that.
TEST_F(PovrayTest, TwoAtomCpkSceneIsExact)
{
    two_atoms();
    EXPECT_EQ(write(), TWO_ATOM_CPK);
    EXPECT_EQ(headless::count("error"), 0);
}

// The bond is cut at its midpoint, x = (0 + 1.2) / 2 = 0.6, and each half takes the texture of the
// atom at its end. The expected text runs on into the closing rotate line, which also pins that
// nothing follows the second half inside the union.
TEST_F(PovrayTest, BallAndStickBondIsTwoHalfCylinders)
{
    two_atoms();
    povset.cpk = 0;
    povset.ballstick = 1;
    // In this style the factor is written unchanged as Radius_Scale, 0.200; stick style writes a
    // tenth of it.
    povset.atomfactor = 0.2f;
    const std::string s = write();
    EXPECT_NE(s.find("#declare Radius_Scale     = 0.200;\n"), std::string::npos);
    const char* const bond =
        "     cylinder {<       0.00000,   0.00000,   0.00000 >\n"
        "               <       0.60000,   0.00000,   0.00000 > Bond_Radius\n"
        "              texture   { Texture_C } }\n"
        "     cylinder {<       0.60000,   0.00000,   0.00000 >\n"
        "               <       1.20000,   0.00000,   0.00000 > Bond_Radius\n"
        "              texture   { Texture_O } }\n"
        "\n"
        "  rotate    <";
    EXPECT_NE(s.find(bond), std::string::npos) << s;
}

// One row of settings with the object counts expected for glycine. The spheres field includes
// those counted in bond_radius_spheres, because both patterns match them: the blob row's 20 are 10
// of radius Bond_Radius and 10 others. Stereo rows have twice the mono counts, as the molecule is
// written twice: 2 x 9 bonds x 2 halves = 36 cylinders.
struct StyleCase {
    const char* name;
    int cpk, ballstick, stick, blob, stereo;
    float atomfactor;
    int spheres;          // "sphere  {" lines
    int cylinders;        // "cylinder {" lines
    int bond_radius_spheres;
    double radius_scale;
};

// Glycine: 10 atoms, 9 bonds; every bond is two half-cylinders.
const StyleCase STYLE_CASES[] = {
    {"cpk", 1, 0, 0, 0, 0, 1.0f, 10, 0, 0, 1.0},
    {"ballstick", 0, 1, 0, 0, 0, 0.2f, 10, 18, 0, 0.2},
    {"stick", 0, 0, 1, 0, 0, 1.0f, 10, 18, 10, 0.1},
    {"blob", 0, 0, 1, 1, 0, 1.0f, 20, 18, 10, 1.0},
    {"cpk stereo", 1, 0, 0, 0, 1, 1.0f, 20, 0, 0, 1.0},
    {"stick stereo", 0, 0, 1, 0, 1, 1.0f, 20, 36, 20, 0.1},
};

TEST_F(PovrayTest, ObjectsPerStyle)
{
    load_glycine();
    for (const StyleCase& c : STYLE_CASES) {
        SCOPED_TRACE(c.name);
        // Comes before the row's own settings, since it would otherwise overwrite them, and it
        // keeps the previous row's choices from carrying over.
        set_povray_defaults();
        povset.cpk = c.cpk;
        povset.ballstick = c.ballstick;
        povset.stick = c.stick;
        povset.blob = c.blob;
        povset.stereo = c.stereo;
        povset.atomfactor = c.atomfactor;
        const std::string s = write();
        EXPECT_EQ(count(s, "sphere  {"), c.spheres);
        EXPECT_EQ(count(s, "cylinder {"), c.cylinders);
        EXPECT_EQ(count(s, "sphere  { < 0.0, 0.0, 0.0 >, Bond_Radius }"), c.bond_radius_spheres);
        EXPECT_NEAR(declared(s, "Radius_Scale"), c.radius_scale, 1e-6);
        EXPECT_EQ(count(s, "union {"), c.stereo ? 2 : 1);
        EXPECT_EQ(count(s, "blob {"), c.blob ? (c.stereo ? 2 : 1) : 0);
        EXPECT_EQ(count(s, "StrengthVal = 1.0"), c.blob);
        // Four elements, each declared once with its radius and two textures.
        EXPECT_EQ(count(s, "#declare    Radius_"), 4);
        EXPECT_EQ(count(s, "#declare Texture_"), 8);
    }
}

TEST_F(PovrayTest, StereoPairTurnsAndShiftsEachCopy)
{
    two_atoms();
    // Has to be written before stereo is switched on. The box is 4.88 wide, and the mono factor of
    // 4 gives only 19.52, so the minimum of 30 applies.
    const double mono = declared(write(), "View_Distance");
    povset.stereo = 1;
    const std::string s = write();
    // x extent of the spheres: from -1.94 (C) to 1.2 + 1.74 (O).
    const double extent = 1.2 + 1.74 + 1.94;
    EXPECT_DOUBLE_EQ(mono, 30.0);
    // 8 x 4.88 = 39.04. The file holds two decimals, so the value read back may be off by up to
    // 0.005, and the tolerance sits just above that.
    EXPECT_NEAR(declared(s, "View_Distance"), 8.0 * extent, 0.006);
    EXPECT_EQ(count(s, "  rotate    <     0.0000,    8.0000,    0.0000 >\n"), 1);
    EXPECT_EQ(count(s, "  rotate    <     0.0000,   -8.0000,    0.0000 >\n"), 1);
    // The two copies are shifted by 0.6 x 4.88 = 2.928 to either side, so one line starts with a
    // minus sign and the other with "2.". The second pattern depends on this molecule's width.
    // Atom positions do not match either pattern because more blanks follow their bracket.
    const size_t left = s.find("  translate <     -");
    const size_t right = s.find("  translate <     2.");
    ASSERT_NE(left, std::string::npos);
    ASSERT_NE(right, std::string::npos);
    EXPECT_LT(left, right);
    // The offset 19 steps past the minus sign, so the magnitude is compared; the sign was already
    // matched by the search. For the other copy 18 lands on the first digit.
    EXPECT_NEAR(std::atof(s.c_str() + left + 19), 0.6 * extent, 1e-5);
    EXPECT_NEAR(std::atof(s.c_str() + right + 18), 0.6 * extent, 1e-5);
    // Each copy's transformations end in a brace indented by three blanks, so both are nested
    // objects; the mono scene closes its union at the left margin.
    EXPECT_EQ(count(s, "0.0000,    0.0000 >\n   }\n"), 2);
}

TEST_F(PovrayTest, LonePairsAreLeftOutButWidenTheBox)
{
    load_glycine();
    // Reading fits the view, which moves the atoms: the box's low x end is
    // taken from the atoms as read.
    double xmin = 1e9;
    for (int i = 1; i <= natom; ++i)
        xmin = std::min(xmin, atoms[i].x - element_vdw_radius(atoms[i].atnum - 1));
    // With xmin below zero the expected distance is more than 4 x 20 = 80, well clear of the
    // minimum of 30 that would otherwise hide the box's width.
    ASSERT_LT(xmin, 0.0);
    const int lp = add(20.0, 0.0, 0.0, 0, 20);
    make_bond(4, lp, 1);
    rebuild_bond_list();
    povset.cpk = 0;
    povset.ballstick = 1;
    const std::string s = write();
    // These are the plain ball-and-stick counts for glycine: neither the added atom nor its bond,
    // the tenth, adds an object.
    EXPECT_EQ(count(s, "sphere  {"), 10);
    EXPECT_EQ(count(s, "cylinder {"), 18);
    EXPECT_EQ(count(s, "XX"), 0);
    EXPECT_EQ(s.find("20.00000"), std::string::npos);
    // The box reaches the lone pair, which has no radius.
    EXPECT_NEAR(declared(s, "View_Distance"), 4.0 * (20.0 - xmin), 0.006);
}

TEST_F(PovrayTest, StickStyleUsesTenthOfAtomFactorAndSmallBox)
{
    two_atoms();
    povset.cpk = 0;
    povset.stick = 1;
    povset.atomfactor = 2.0f;
    povset.floor = 0;
    const std::string s = write();
    // A tenth of the atom factor: 2.0 / 10 = 0.2.
    EXPECT_NEAR(declared(s, "Radius_Scale"), 0.2, 1e-6);
    EXPECT_EQ(count(s, "plane {"), 0);
    // The box has no sphere radii in stick style: View_Distance is the minimum.
    EXPECT_DOUBLE_EQ(declared(s, "View_Distance"), 30.0);
    EXPECT_NE(s.find("          sphere  { < 0.0, 0.0, 0.0 >, Bond_Radius }\n"
                     "               texture   { Texture_O }\n"
                     "               scale     <     1.0,    1.0,    1.0 >\n"),
              std::string::npos);
}

TEST_F(PovrayTest, SubstructureColouring)
{
    labelmode = LBL_COLSUB;
    set_povray_defaults();
    // The key is one more than the number of the bit set: bit 2 gives key 3, hence Texture_3
    // below.
    add(0.0, 0.0, 0.0, 6, 1, 1u << 2);    // key 3
    add(1.2, 0.0, 0.0, 8, 7, 1u);         // no bit in 1..31: key 1
    make_bond(1, 2, 1);
    rebuild_bond_list();
    povset.cpk = 0;
    povset.ballstick = 1;
    const std::string s = write();
    // Texture_1 first, then the radii and the key's texture as met.
    const size_t t1 = s.find("#declare Texture_1        = texture {\n"
                             "                            pigment {color Blue}\n"
                             "                            finish { Plastic } }\n \n");
    const size_t rc = s.find("#declare    Radius_C      = 1.940;\n");
    const size_t t3 = s.find("#declare Texture_3        = texture {\n"
                             "                            pigment {color Red}\n");
    ASSERT_NE(t1, std::string::npos) << s;
    ASSERT_NE(rc, std::string::npos);
    ASSERT_NE(t3, std::string::npos);
    EXPECT_LT(t1, rc);
    EXPECT_LT(rc, t3);
    // Colours now go by key, so no texture is named after an element, while the radii are still
    // declared by element, as Radius_C shows.
    EXPECT_EQ(count(s, "#declare Texture_"), 2);
    EXPECT_EQ(count(s, "Texture_C"), 0);
    EXPECT_NE(s.find("              texture   { Texture_3 } }\n"), std::string::npos);
    // The second atom has no substructure bit: its half-bond ends with Texture_1.
    EXPECT_NE(s.find("       1.20000,   0.00000,   0.00000 > Bond_Radius\n"
                     "              texture   { Texture_1 } }\n"),
              std::string::npos);
}

TEST_F(PovrayTest, BlobsDeclareEveryTextureTheyUse)
{
    labelmode = LBL_COLSUB;
    set_povray_defaults();
    add(0.0, 0.0, 0.0, 6, 1, 1u << 1);
    add(1.2, 0.0, 0.0, 8, 7, 1u << 1);
    make_bond(1, 2, 1);
    rebuild_bond_list();
    povset.cpk = 0;
    povset.stick = 1;
    povset.blob = 1;
    const std::string s = write();
    // Every texture referred to is declared.
    for (size_t p = s.find("{ Texture_"); p != std::string::npos; p = s.find("{ Texture_", p + 1)) {
        // The offset 2 skips the brace and blank, and the name runs to the next blank: "{
        // Texture_2 }" gives "Texture_2". The blank added in the search below makes the match
        // exact, so a declaration of Texture_2b cannot stand in for Texture_2.
        const size_t e = s.find(' ', p + 2);
        const std::string name = s.substr(p + 2, e - p - 2);
        EXPECT_NE(s.find("#declare " + name + " "), std::string::npos) << name;
    }
}

TEST_F(PovrayTest, DefaultsFollowTheLabelMode)
{
    // Values other than the defaults go in first, so the checks show that the call really resets
    // them. Entries are indexed by atomic number here and by substructure key under LBL_COLSUB.
    // Entry 26 shows the switch: Metallic_Finish in the first mode, Plastic in the second. Some
    // table names end in a blank, which the comparison includes.
    povset.povent[6].colour = 0;
    povset.bkgcolour = 5;
    povset.stereo = 1;
    set_povray_defaults();
    EXPECT_EQ(povset.bkgcolour, POVCOL_BLUE);
    EXPECT_EQ(povset.stereo, 0);
    EXPECT_STREQ(pov_colours[povset.povent[6].colour].name, "Cyan");
    EXPECT_STREQ(pov_colours[povset.povent[1].colour].name, "Gray60 ");
    EXPECT_STREQ(pov_finishes[povset.povent[26].finish], "Metallic_Finish");
    EXPECT_STREQ(pov_colours[povset.povent[53].colour].name, "DarkPurple");
    labelmode = LBL_COLSUB;
    set_povray_defaults();
    EXPECT_STREQ(pov_colours[povset.povent[6].colour].name, "Cyan");
    EXPECT_STREQ(pov_colours[povset.povent[22].colour].name, "Orange ");
    EXPECT_STREQ(pov_colours[povset.povent[32].colour].name, "Gray70 ");
    EXPECT_STREQ(pov_finishes[povset.povent[26].finish], "Plastic");
}

// Settings such as bkgcolour store an index into pov_colours, so inserting or removing a name
// would silently recolour everything after it. These samples spread over the table catch such a
// shift.
TEST_F(PovrayTest, ColourNamesHaveTheirIndices)
{
    const std::pair<int, const char*> known[] = {
        {0, "Aquamarine"}, {3, "Blue"}, {21, "DarkPurple"}, {39, "Gray05 "}, {57, "Gray95 "},
        {65, "Light_Purple"}, {89, "NavyBlue"}, {95, "Orange "}, {109, "Silver"}, {128, "YellowGreen"},
    };
    for (const auto& [i, name] : known)
        EXPECT_STREQ(pov_colours[i].name, name) << i;
}

TEST_F(PovrayTest, ListRowsInOrderOfFirstAppearance)
{
    load_glycine();
    // The order follows the atoms, not the atomic number: N, C, O, H.
    const std::vector<int> keys = povray_list_keys();
    EXPECT_EQ(keys, (std::vector<int>{7, 6, 8, 1}));
    // rowkey is indexed by list row, unlike the colour and finish fields, which are indexed by
    // key: row 3, the fourth, holds key 1, hydrogen.
    EXPECT_EQ(povset.povent[3].rowkey, 1);
    char text[16];
    povray_row_text(keys[0], text, sizeof text);
    EXPECT_STREQ(text, "N");
    labelmode = LBL_COLSUB;
    povray_row_text(4, text, sizeof text);
    EXPECT_STREQ(text, "SS4");
}

TEST_F(PovrayTest, UnwritableFileIsReported)
{
    two_atoms();
    // None of these nested directories exists, so the file cannot be opened. The failure must give
    // a return of 0 and exactly one message, which names the file.
    std::snprintf(outdir, sizeof outdir, "%s", (dir_ / "no" / "such" / "dir").string().c_str());
    EXPECT_EQ(write_povray(), 0);
    ASSERT_EQ(headless::count("error"), 1);
    EXPECT_EQ(headless::last("error").caption, "POVRAY");
    EXPECT_NE(headless::last("error").text.find("scene.pov"), std::string::npos);
}

// Oracle: when POV-Ray is installed the written scene must parse and render.
// Run by hand on the three glycine scenes below (POV-Ray 3.7, Debian package
// "povray"), kept with VX_POVRAY_KEEP=/tmp/povlook:
//   povray +W320 +H240 -D -V +O/tmp/big0.png /tmp/povlook/style0.pov
// -> exit 0 for all three; the only message is POV-Ray's parse warning that
// the scene has no #version line. The pictures show glycine as CPK spheres,
// as balls and half-coloured sticks, and as a transparent blob stereo pair,
// over the white floor on a blue background.
TEST_F(PovrayTest, RendersWithPovrayWhenInstalled)
{
#ifdef _WIN32
    GTEST_SKIP() << "POV-Ray is not run on Windows";
#else
    if (std::system("command -v povray >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "povray is not installed";
    load_glycine();
    // The columns are cpk, ballstick, stick and blob; the last one also switches on stereo, so the
    // third scene is a blob stereo pair.
    const int styles[][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}};
    for (const auto& st : styles) {
        set_povray_defaults();
        povset.cpk = st[0];
        povset.ballstick = st[1];
        povset.stick = st[2];
        povset.blob = st[3];
        povset.stereo = st[3];
        if (st[1])
            povset.atomfactor = 0.2f;
        write();
        const std::string png = (dir_ / "x.png").string();
        // Without this, the picture left by the previous style would satisfy the existence and
        // size checks even if the current render wrote nothing.
        std::filesystem::remove(png);
        // Changing into the scratch directory lets the relative names scene.pov and povray.log
        // resolve there. -D turns off the preview window, so no display is needed.
        const std::string cmd = "cd '" + dir_.string() + "' && povray +W160 +H120 -D -V +O'" + png +
                                "' scene.pov >povray.log 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << "see " << dir_ / "povray.log";
        EXPECT_TRUE(std::filesystem::exists(png));
        EXPECT_GT(std::filesystem::file_size(png), 1000u);
        // VX_POVRAY_KEEP=<dir> keeps the scenes and pictures for a look.
        if (const char* keep = std::getenv("VX_POVRAY_KEEP"); keep != nullptr && std::filesystem::exists(png)) {
            // st is a reference into styles, so the pointer difference is the row index, giving
            // style0 to style2. The directory named by the variable must already exist, because
            // copy_file does not create it and throws on failure.
            const std::string stem = std::string(keep) + "/style" + std::to_string(&st - styles);
            std::filesystem::copy_file(dir_ / "scene.pov", stem + ".pov", std::filesystem::copy_options::overwrite_existing);
            std::filesystem::copy_file(png, stem + ".png", std::filesystem::copy_options::overwrite_existing);
        }
    }
#endif
}

} // namespace
