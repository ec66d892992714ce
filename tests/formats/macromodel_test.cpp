// MacroModel files: what Open Babel writes reads with its atoms and bonds,
// what the program writes Open Babel reads back the same, append, the type
// tables and their fall-backs, and refused files.
//
// Reference files (Open Babel 3.1.1):
//   obabel_three.mod:  printf "CCO ethanol\nc1ccccc1 benzene\nCC(=O)[O-] acetate\n" |
//                      obabel -ismi -ommod --gen3d -O obabel_three.mod
//   voranex_ethene.mod: what write_macromodel writes for cardtest::ethene();
//                      `obabel -immod voranex_ethene.mod -osmi` gives "C=C	ethene", and
//                      `-osdf` gives 6 atoms (C C H H H H, the coordinates as written)
//                      and the bonds 1-2 order 2, 1-3, 1-4, 2-5, 2-6 order 1.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "formats/cards_support.h"
#include "formats/macromodel.h"
#include "model/toolstate.h"

namespace {

using cardtest::StructCopy;
using fmttest::TempFile;

std::string file_text(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string data(const char* name) { return std::string(VX_TEST_DATA) + "/files/" + name; }

using MacroModelTest = fmttest::FormatTest;

TEST_F(MacroModelTest, OpenBabelEthanolAndBenzeneRead)
{
    fmttest::set_input(data("obabel_three.mod"));
    ASSERT_EQ(read_macromodel(1, 0), 1);
    EXPECT_STREQ(title, "ethanol      E =   0.000 KJ/mol");
    ASSERT_EQ(natom, 9);
    const int ethanol_types[] = {1, 1, 6, 5, 5, 5, 5, 5, 21};   // MacroModel 3, 3, 16, 41 x5, 42
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(atoms[i].type_qfx, ethanol_types[i - 1]) << i;
    std::vector<std::tuple<int, int, int>> want = {{1, 2, 1}, {1, 4, 1}, {1, 5, 1}, {1, 6, 1},
                                                   {2, 3, 1}, {2, 7, 1}, {2, 8, 1}, {3, 9, 1}};
    EXPECT_EQ(fmttest::bonds_of(1, natom), want);
    EXPECT_NEAR(atoms[3].x, 2.914999, 1e-9);
    EXPECT_NEAR(atoms[9].z, 1.774097, 1e-9);
    EXPECT_EQ(toolstate.hydrogens, 1);

    empty_structure_tables();
    ASSERT_EQ(read_macromodel(2, 0), 1);   // skips the 9 atom lines of ethanol
    ASSERT_EQ(natom, 12);
    auto b = fmttest::bonds_of(1, natom);
    int doubles = 0;
    for (auto& t : b)
        doubles += std::get<2>(t) == 2;
    EXPECT_EQ(b.size(), 12u);
    EXPECT_EQ(doubles, 3);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(atoms[i].type_qfx, 2);
    EXPECT_EQ(headless::count("error"), 0);
}

TEST_F(MacroModelTest, UnconvertibleTypeWithoutNameIsRefused)
{
    // Acetate's oxygens carry MacroModel type 20, which has no QFX type, and
    // Open Babel writes no atom names to fall back on.
    fmttest::set_input(data("obabel_three.mod"));
    cardtest::chain(1);
    fmttest::Snapshot before;
    EXPECT_EQ(read_macromodel(3, 0), 0);
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_TRUE(before.same_as_now());
}

TEST_F(MacroModelTest, WrittenEtheneIsWhatOpenBabelRead)
{
    cardtest::ethene();
    std::snprintf(title, sizeof title, "%s", "ethene");
    TempFile f("mod_ethene");
    fmttest::set_output(f.path);
    ASSERT_EQ(write_macromodel(), 1);
    EXPECT_EQ(f.read(), file_text(data("voranex_ethene.mod")));
    StructCopy before = StructCopy::now();
    empty_structure_tables();
    fmttest::set_input(f.path);
    ASSERT_EQ(read_macromodel(1, 0), 1);
    cardtest::expect_same(before, StructCopy::now(), false, 1e-6);
    EXPECT_STREQ(title, "ethene");
}

TEST_F(MacroModelTest, AppendAddsAStructureAfterTheFirst)
{
    TempFile f("mod_append");
    fmttest::set_output(f.path);
    cardtest::ethene();
    std::snprintf(title, sizeof title, "%s", "one");
    ASSERT_EQ(write_macromodel(), 1);
    empty_structure_tables();
    cardtest::chain(3);
    std::snprintf(title, sizeof title, "%s", "2nd with digit");
    set_append_flag(1);
    ASSERT_EQ(write_macromodel(), 1);
    StructCopy second = StructCopy::now();
    empty_structure_tables();
    fmttest::set_input(f.path);
    ASSERT_EQ(read_macromodel(2, 0), 1);
    EXPECT_STREQ(title, "2nd with digit");   // a title starting with a digit keeps the count apart
    cardtest::expect_same(second, StructCopy::now(), false, 1e-6);
    // Merged as structure 1 after it.
    substr.cur = 3;
    ASSERT_EQ(read_macromodel(1, 1), 1);
    EXPECT_EQ(natom, 11);
    EXPECT_EQ(fmttest::bonds_of(6, 11).size(), 5u);
    EXPECT_EQ(atoms[6].substr, 1u << 3);
    EXPECT_STREQ(substr.name[3], "one");
}

TEST_F(MacroModelTest, TypeTablesAndFallBacks)
{
    struct Case {
        int mm;
        const char* name;
        int qfx;
    } cases[] = {
        {3, "", 1},     {2, "", 2},      {41, "", 5},    {19, "", 60},   {5, "", 1},   {8, "", 2},
        {9, "", 4},     {17, "", 6},     {28, "", 8},    {30, "", 9},    {35, "", 8},  {45, "", 5},
        {51, "", 15},   {70, "", 45},    {64, "", 44},   {120, "Cl", 12}, {120, "CL", 12}, {71, "Br1", 13},
        {20, "", 0},    {120, "Xx", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(macromodel_atom_qfx_type(c.mm, c.name), c.qfx) << c.mm << " " << c.name;
    EXPECT_EQ(qfx_to_macromodel_type(1), 3);
    EXPECT_EQ(qfx_to_macromodel_type(20), 63);
    // Aluminium (44) is written as the 64 its reader takes back; the
    // cyclobutane and cyclobutene carbons as the sp3 and sp2 carbons.
    EXPECT_EQ(qfx_to_macromodel_type(44), 64);
    EXPECT_EQ(qfx_to_macromodel_type(56), 3);
    EXPECT_EQ(qfx_to_macromodel_type(57), 2);
    EXPECT_EQ(qfx_to_macromodel_type(58), 0);
}

TEST_F(MacroModelTest, NamedLineOfAllFieldsGivesTheType)
{
    TempFile f("mod_named");
    f.write("     2 named\n"
            " 120     2 1     0 0     0 0     0 0     0 0     0 0    0.0 0.0 0.0 X 0 0.0 0.0 Y CL1\n"
            "  19     1 1     0 0     0 0     0 0     0 0     0 0    1.8 0.0 0.0\n");
    fmttest::set_input(f.path);
    ASSERT_EQ(read_macromodel(1, 0), 1);
    EXPECT_EQ(atoms[1].type_qfx, 12);
    EXPECT_EQ(atoms[2].type_qfx, 60);
    EXPECT_EQ(fmttest::bonds_of(1, 2).size(), 1u);
}

TEST_F(MacroModelTest, AtomWithoutMacroModelTypeCarriesItsElement)
{
    // QFX 40 has no MacroModel type: its line is written with all 22 fields
    // and the element last, so the file reads back (as the element's type).
    cardtest::add(40, 0, 0, 0);
    cardtest::add(6, 1.4, 0, 0);
    make_bond(1, 2, 1);
    TempFile f("mod_noname");
    fmttest::set_output(f.path);
    ASSERT_EQ(write_macromodel(), 1);
    empty_structure_tables();
    fmttest::set_input(f.path);
    ASSERT_EQ(read_macromodel(1, 0), 1) << f.read();
    EXPECT_EQ(atoms[1].type_qfx, 1);
    EXPECT_EQ(atoms[1].atnum, 6);
    EXPECT_EQ(atoms[2].type_qfx, 6);
    EXPECT_EQ(fmttest::bonds_of(1, 2).size(), 1u);
}

TEST_F(MacroModelTest, ZeroCountReadsNothing)
{
    TempFile f("mod_zero");
    f.write("     0 empty\n");
    fmttest::set_input(f.path);
    EXPECT_EQ(read_macromodel(1, 0), 0);
    EXPECT_EQ(natom, 0);
}

TEST_F(MacroModelTest, DamagedFilesAreRefusedWhole)
{
    const std::string a1 = "   3     2 1     0 0     0 0     0 0     0 0     0 0    0.0 0.0 0.0\n";
    const std::string a2 = "   3     1 1     0 0     0 0     0 0     0 0     0 0    1.5 0.0 0.0\n";
    struct Case {
        const char* what;
        int n;
        std::string text;
    } cases[] = {
        {"empty file", 1, ""},
        {"header without a count", 1, "ethane\n" + a1 + a2},
        {"file ends in the atoms", 1, "     2 x\n" + a1},
        {"too few fields", 1, "     2 x\n" + a1 + "   3     1 1     0 0\n"},
        {"neighbour beyond the count", 1, "     2 x\n" + a1 + "   3     5 1     0 0     0 0     0 0     0 0     0 0    1.5 0.0 0.0\n"},
        {"bond order 7", 1, "     2 x\n" + a1 + "   3     1 7     0 0     0 0     0 0     0 0     0 0    1.5 0.0 0.0\n"},
        {"letters in a coordinate", 1, "     2 x\n" + a1 + "   3     1 1     0 0     0 0     0 0     0 0     0 0    1.5 0.0 abc\n"},
        {"unknown name and type", 1, "     2 x\n" + a1 + "   0     1 1     0 0     0 0     0 0     0 0     0 0    1.5 0.0 0.0 0 0 0.0 0.0 X Qq\n"},
        {"structure 2 missing", 2, "     2 x\n" + a1 + a2},
        {"too many atoms", 1, "  20000 x\n"},
    };
    for (const Case& c : cases) {
        empty_structure_tables();
        cardtest::chain(1);
        headless::clear();
        fmttest::expect_read_refused(read_macromodel, "mod_bad", c.text, c.n, c.what);
    }
}

} // namespace
