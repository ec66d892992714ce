// What the writers make, the readers take: a coordinate a writer's columns
// (or the readers) cannot hold is refused with a message and no file, an
// atom the parameters do not type keeps its element in the native file, an
// Alchemy file names elements as the writer wrote them, and a structure file
// whose coordinates no writer could write back is refused when read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fmtcodes.h"
#include "formats/format_table.h"
#include "formats/format_test_util.h"
#include "formats/qmreaders.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/elements.h"
#include "platform/headless.h"
#include "model/qfxtypes.h"
#include "forcefield/ffield.h"
#include "build/perceive.h"
#include "forcefield/typing/makeatom.h"
#include "support/shipped_qfx.h"

using namespace fmttest;

namespace {

class WriterReadBack : public FormatTest {};

// Reads text as a file of format fmt (structure 1, no merge); 1 when read.
int read_text(int fmt, const char* stem, const std::string& text)
{
    TempFile f(stem);
    f.write(text);
    set_input(f.path);
    return format_entry(fmt)->read(1, 0);
}

// Writes the structure as fmt into path (removed first); the writer's result.
int write_to(int fmt, const std::string& path)
{
    std::remove(path.c_str());
    set_output(path);
    return format_entry(fmt)->write();
}

// Each fixed-column writer writes a carbon at x = 999.5 A and reads it back
// there; at 600,000.5 A (below the readers' million, but past the columns,
// or for TurboMole's Bohr past the million) it refuses with its message and
// leaves no file, where it used to write numbers that ran together.
TEST_F(WriterReadBack, FarCoordinatesAreRefusedByWritersWhoseColumnsCannotHoldThem)
{
    const struct {
        int fmt;
        const char* message;
    } cases[] = {
        {FMT_MOL2, "A coordinate is too large for a Mol2 file. The file was not written."},
        {FMT_SYBYL, "A coordinate is too large for a Sybyl MOL file. The file was not written."},
        {FMT_ALCHEMY, "A coordinate is too large for an Alchemy file. The file was not written."},
        {FMT_CHEM3D, "A coordinate is too large for a Chem-3D file. The file was not written."},
        {FMT_SCHAKAL, "A coordinate is too large for a Schakal file. The file was not written."},
        {FMT_TURBOMOLE, "A coordinate is too large for a TurboMole file. The file was not written."},
    };
    TempFile out("far_out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        for (const double x : {999.5, 600000.5}) {
            empty_structure_tables();
            headless::clear();
            const std::string xyz = "2\nfar\nC " + std::to_string(x) + " 0 0\nO 0 0 1.2\n";
            ASSERT_EQ(read_text(FMT_XYZ, "far_in", xyz), 1);
            headless::clear();
            const int written = write_to(c.fmt, out.path);
            if (x < 1000) {
                ASSERT_EQ(written, 1);
                empty_structure_tables();
                set_input(out.path);
                ASSERT_EQ(format_entry(c.fmt)->read(1, 0), 1) << headless::last("error").text;
                ASSERT_EQ(natom, 2);
                EXPECT_NEAR(atoms[1].x, x, 1e-3);
                EXPECT_EQ(atoms[1].atnum, 6);
            } else {
                EXPECT_EQ(written, 0);
                EXPECT_EQ(headless::count("error"), 1);
                EXPECT_EQ(headless::last("error").text, c.message);
                EXPECT_FALSE(std::filesystem::exists(out.path));
            }
        }
    }
}

// A quantum-chemistry or MDL file whose atom lies a million Angstrom out
// (which the other readers do not take, so no written file of it could be
// read) is refused, and the structure stays.
TEST_F(WriterReadBack, CoordinatesOfAMillionAngstromAreRefused)
{
    const std::string gjf = "# hf\n\nfar\n\n0 1\nO 0.0 1587531.6 0.0\nH 0.0 0.0 0.96\n\n";
    expect_read_refused(read_gjf, "gjf_far", gjf, 1, "far oxygen");
    EXPECT_NE(headless::last("error").text.find("Atom 1 has a coordinate of a million Angstrom or more"),
              std::string::npos)
        << headless::last("error").text;
    headless::clear();
    const char* const atom_lines[] = {
        " 1344180.0    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0",   // in the columns
        "1344180.0 0.0 0.0 C",                                                      // a short hand-made line
    };
    for (const char* line : atom_lines) {
        SCOPED_TRACE(line);
        const std::string sdf = std::string("far\n  test\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n") + line +
                                "\nM  END\n$$$$\n";
        expect_read_refused(read_sdf, "sdf_far", sdf, 1, "far carbon");
        headless::clear();
    }
}

// Neon and argon have no type in the parameters: the native file names its element,
// where it used to write type 0, which reads back as a lone pair (the atom
// lost). The Alchemy writer names it "Ne", which its reader used to take
// for nitrogen (first letter); argon's "Ar" it refused.
TEST_F(WriterReadBack, UntypedAtomsAndAlchemyElementNamesReadBackAsTheirElements)
{
    ASSERT_EQ(read_text(FMT_XYZ, "neon_in", "3\nneon\nNe 0 0 0\nAr 3 0 0\nC 0 3 0\n"), 1);
    ASSERT_EQ(natom, 3);
    ASSERT_EQ(atoms[1].type_qfx, 0);   // the case at issue: atoms without a type
    ASSERT_EQ(atoms[2].type_qfx, 0);
    TempFile out("neon_out");
    for (const int fmt : {FMT_VRX, FMT_ALCHEMY}) {
        SCOPED_TRACE(fmt);
        empty_structure_tables();
        ASSERT_EQ(read_text(FMT_XYZ, "neon_in", "3\nneon\nNe 0 0 0\nAr 3 0 0\nC 0 3 0\n"), 1);
        ASSERT_EQ(write_to(fmt, out.path), 1);
        empty_structure_tables();
        headless::clear();
        set_input(out.path);
        ASSERT_EQ(format_entry(fmt)->read(1, 0), 1) << headless::last("error").text;
        ASSERT_EQ(natom, 3);
        EXPECT_EQ(atoms[1].atnum, 10);
        EXPECT_EQ(atoms[2].atnum, 18);
        EXPECT_EQ(atoms[3].atnum, 6);
    }
}

// An MDL bond block naming the same pair twice keeps the first bond: the
// second line used to add its order to the first, past a triple bond,
// which the Mol2 and CML writers then wrote as a bond type their readers
// do not know.
TEST_F(WriterReadBack, AnMdlPairNamedTwiceKeepsItsFirstBond)
{
    const std::string sdf = "twice\n  test\n\n  2  3  0  0  0  0  0  0  0  0999 V2000\n"
                            "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                            "    1.3400    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                            "  1  2  2  0  0  0  0\n  2  1  2  0  0  0  0\n  1  2  1  0  0  0  0\n"
                            "M  END\n$$$$\n";
    ASSERT_EQ(read_text(FMT_SDF, "sdf_twice", sdf), 1);
    ASSERT_EQ(natom, 2);
    EXPECT_EQ(bond_order(1, 2), 2);
    TempFile out("twice_out");
    for (const int fmt : {FMT_MOL2, FMT_CML}) {
        SCOPED_TRACE(fmt);
        empty_structure_tables();
        ASSERT_EQ(read_text(FMT_SDF, "sdf_twice", sdf), 1);
        ASSERT_EQ(write_to(fmt, out.path), 1);
        empty_structure_tables();
        headless::clear();
        set_input(out.path);
        ASSERT_EQ(format_entry(fmt)->read(1, 0), 1) << headless::last("error").text;
        EXPECT_EQ(bond_order(1, 2), 2);
    }
}

// A Chem-3D line names its element by its symbol; a type code of another
// element (chlorine with a nitrile nitrogen's 10, oxygen with a type the
// loaded parameters do not have) is passed over, and the atom keeps its
// element in every file written of it. The type used to be kept, so that
// the native and Alchemy files, which name atoms by their types, read the
// atom back as nitrogen (or lost it).
TEST_F(WriterReadBack, AChem3dTypeOfAnotherElementGivesWayToTheSymbol)
{
    const std::string c3d = " 4\n"
                            "  C   1    0.000000    0.000000    0.000000    1    2    0    0    0    0    0    0    0\n"
                            "  Cl  2    3.000000    0.000000    0.000000   10    1    0    0    0    0    0    0    0\n"
                            "  O   3    0.000000    3.000000    0.000000  406    0    0    0    0    0    0    0    0\n"
                            "  N   4    0.000000    0.000000    3.000000    8    0    0    0    0    0    0    0    0\n";
    const int want[] = {6, 17, 8, 7};
    ASSERT_EQ(read_text(FMT_CHEM3D, "c3d_types", c3d), 1) << headless::last("error").text;
    ASSERT_EQ(natom, 4);
    for (int i = 1; i <= 4; ++i)
        EXPECT_EQ(atoms[i].atnum, want[i - 1]) << "atom " << i;
    // Types of the symbol's element stay as the file gives them.
    EXPECT_EQ(atoms[1].type_qfx, 1);
    EXPECT_EQ(atoms[4].type_qfx, 8);
    EXPECT_NE(atoms[2].type_qfx, 10);
    EXPECT_NE(atoms[3].type_qfx, 406);
    TempFile out("c3d_types_out");
    for (const int fmt : {FMT_VRX, FMT_ALCHEMY, FMT_CHEM3D}) {
        SCOPED_TRACE(fmt);
        empty_structure_tables();
        ASSERT_EQ(read_text(FMT_CHEM3D, "c3d_types", c3d), 1);
        ASSERT_EQ(write_to(fmt, out.path), 1) << headless::last("error").text;
        empty_structure_tables();
        headless::clear();
        set_input(out.path);
        ASSERT_EQ(format_entry(fmt)->read(1, 0), 1) << headless::last("error").text;
        ASSERT_EQ(natom, 4);
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(atoms[i].atnum, want[i - 1]) << "atom " << i;
    }
}

// The MM3 and MacroModel card writers with the shipped QFX types: the
// cyclobutane and cyclobutene carbons (56, 57) read back as carbons, where
// the MacroModel file named them aluminium's 64; a lone pair on a chlorine
// (QFX 20) and one typed under MM3 (no element, type 0 in every column)
// read back as lone pairs, where both files wrote type 0, which their
// readers refused.
TEST_F(WriterReadBack, CardFilesKeepFourRingCarbonsAndLonePairs)
{
    vxtest::load_shipped_qfx();
    auto build = [] {
        empty_structure_tables();
        makeatom_fftype(56, FF_QFX, 0.0, 0.0, 0.0, "");
        makeatom_fftype(57, FF_QFX, 1.5, 0.0, 0.0, "");
        makeatom_fftype(12, FF_QFX, 3.0, 0.0, 0.0, "");
        makeatom_fftype(LONE_PAIR, FF_QFX, 3.6, 0.0, 0.0, "");
        makeatom_fftype(12, FF_QFX, 6.0, 0.0, 0.0, "");
        makeatom_fftype(0, FF_MM3, 6.6, 0.0, 0.0, "");
        make_bond(1, 2, 1);
        make_bond(3, 4, 1);
        make_bond(5, 6, 1);
    };
    build();
    ASSERT_EQ(natom, 6);
    ASSERT_EQ(atoms[6].atnum, 0);
    ASSERT_EQ(atoms[6].type_qfx, 0);
    const int want[] = {6, 6, 17, 0, 17, 0};
    TempFile out("cards_out");
    for (const int fmt : {FMT_MM3, FMT_MACROMODEL}) {
        SCOPED_TRACE(fmt);
        build();
        ASSERT_EQ(write_to(fmt, out.path), 1) << headless::last("error").text;
        empty_structure_tables();
        headless::clear();
        set_input(out.path);
        ASSERT_EQ(format_entry(fmt)->read(1, 0), 1) << headless::last("error").text;
        ASSERT_EQ(natom, 6);
        for (int i = 1; i <= 6; ++i)
            EXPECT_EQ(atoms[i].atnum, want[i - 1]) << "atom " << i;
        EXPECT_EQ(atoms[4].type_qfx, LONE_PAIR);
        EXPECT_EQ(atoms[6].type_qfx, LONE_PAIR);
        EXPECT_EQ(bond_order(5, 6), 1);
    }
}

// An atom of a type the parameters do not have and no element (a native
// file's type 163) is refused by the MM3 and MacroModel writers with a
// message and no file, where they wrote it as type 0 without a symbol,
// which their readers refused.
TEST_F(WriterReadBack, CardFilesRefuseAnAtomWithoutElement)
{
    const struct {
        int fmt;
        const char* message;
    } cases[] = {
        {FMT_MM3, "Atom 2 has no element (QFX type 163); an MM3 file cannot hold it."},
        {FMT_MACROMODEL, "Atom 2 has no element (QFX type 163); a MacroModel file cannot hold it."},
    };
    TempFile out("no_element_out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        empty_structure_tables();
        headless::clear();
        makeatom_fftype(1, FF_QFX, 0.0, 0.0, 0.0, "");
        makeatom_fftype(163, FF_QFX, 1.5, 0.0, 0.0, "");
        ASSERT_EQ(atoms[2].atnum, 0);
        EXPECT_EQ(write_to(c.fmt, out.path), 0);
        EXPECT_EQ(headless::count("error"), 1);
        EXPECT_EQ(headless::last("error").text, c.message);
        EXPECT_FALSE(std::filesystem::exists(out.path));
    }
}

// An argon atom named by the element columns of a PDB file has no type in
// the parameters: it keeps its element and no type, where it was made a
// new metal (type 300), which the native file read back as another atom.
TEST_F(WriterReadBack, PdbArgonStaysArgonWithoutAMetalType)
{
    const std::string pdb =
        "HETATM    1  C1  LIG A   1       0.000   0.000   0.000  1.00  0.00           C  \n"
        "HETATM    2  X2  LIG A   1       5.000   0.000   0.000  1.00  0.00          AR  \n"
        "END\n";
    ASSERT_EQ(read_text(FMT_PDB, "pdb_argon", pdb), 1) << headless::last("error").text;
    ASSERT_EQ(natom, 2);
    EXPECT_EQ(atoms[2].atnum, 18);
    EXPECT_LT(atoms[2].type_qfx, 300);
    TempFile out("pdb_argon_out");
    ASSERT_EQ(write_to(FMT_VRX, out.path), 1) << headless::last("error").text;
    empty_structure_tables();
    headless::clear();
    set_input(out.path);
    ASSERT_EQ(format_entry(FMT_VRX)->read(1, 0), 1) << headless::last("error").text;
    ASSERT_EQ(natom, 2);
    EXPECT_EQ(atoms[1].atnum, 6);
    EXPECT_EQ(atoms[2].atnum, 18);
}

} // namespace

namespace {

// Every element from hydrogen to lawrencium, an atom of it beside a carbon
// 4 A away, written by every writer whose reader reads the file back and
// read again: the atom comes back as its element. Under the shipped QFX
// tables every pair; under the small table of the format tests (types
// without rows, as the fuzz targets load) the native file, which writes an
// atom whose type the loaded rows do not give its element (a metal type
// numbered for the session, boron's type 26 without a row) by its symbol:
// yttrium and boron came back without an element.
TEST_F(WriterReadBack, EveryElementComesBackThroughEveryWriterAndReader)
{
    std::vector<int> all;
    for (int fmt = 1; fmt <= 50; ++fmt) {
        const FormatEntry* e = format_entry(fmt);
        if (e != nullptr && e->read != nullptr && e->write != nullptr && fmt != FMT_SMILES && fmt != FMT_LAMMPS)
            all.push_back(fmt);
    }
    ASSERT_GE(all.size(), 10u);
    struct Case {
        const char* tables;
        void (*load)();
        std::vector<int> fmts;
    } cases[] = {
        {"shipped QFX tables", [] { vxtest::load_shipped_qfx(); }, all},
        {"format-test table", [] { testqfx::load(); }, {FMT_VRX}},
    };
    TempFile out("every_element_out");
    std::vector<std::string> lost;
    for (const Case& c : cases) {
        c.load();
        for (int z = 1; z <= NELEMENTS; ++z) {
            const std::string sym = element_symbol(z - 1);
            const std::string xyz = "2\nelement " + sym + "\n" + sym + " 0 0 0\nC 4 0 0\n";
            for (const int fmt : c.fmts) {
                empty_structure_tables();
                headless::clear();
                ASSERT_EQ(read_text(FMT_XYZ, "every_element_in", xyz), 1) << sym;
                ASSERT_EQ(atoms[1].atnum, z) << sym;
                if (write_to(fmt, out.path) != 1)
                    continue;   // a writer may refuse what its format cannot hold (with a message)
                empty_structure_tables();
                headless::clear();
                set_input(out.path);
                const int r = format_entry(fmt)->read(1, 0);
                std::vector<int> got;
                for (int i = 1; i <= natom; ++i)
                    if (atoms[i].atnum > 0)
                        got.push_back(atoms[i].atnum);
                std::sort(got.begin(), got.end());
                std::vector<int> want{z, 6};
                std::sort(want.begin(), want.end());
                if (r != 1 || got != want)
                    lost.push_back(std::string(c.tables) + ": " + sym + " through format " + std::to_string(fmt) +
                                   (r != 1 ? " (refused: " + headless::last("error").text + ")" : ""));
            }
        }
    }
    std::string list;
    for (const std::string& l : lost)
        list += "\n  " + l;
    EXPECT_TRUE(lost.empty()) << lost.size() << " lost:" << list;
}

} // namespace

namespace {

// A nitrogen of four neighbours is written as N.4, which readers take for a
// +1 charge: with its charge given it reads back as it was, whatever it is
// (a fuzzed Mol2 file gave a neutral one, which came back +1).
TEST_F(WriterReadBack, Mol2NitrogenOfFourNeighboursKeepsItsCharge)
{
    TempFile out("mol2_n4_out");
    for (const float q : {0.0f, 1.0f}) {
        SCOPED_TRACE(q);
        empty_structure_tables();
        headless::clear();
        makeatom(0, 0, 0, 0, "N");
        const double d = 1.5;
        const double c[4][3] = {{d, 0, 0}, {-d / 3, 0.943 * d, 0}, {-d / 3, -0.471 * d, 0.816 * d}, {-d / 3, -0.471 * d, -0.816 * d}};
        for (const auto& p : c) {
            makeatom(0, p[0], p[1], p[2], "C");
            make_bond(1, natom, 1);
        }
        atoms[1].fcharge = q;
        ASSERT_EQ(write_to(FMT_MOL2, out.path), 1) << headless::last("error").text;
        empty_structure_tables();
        set_input(out.path);
        ASSERT_EQ(format_entry(FMT_MOL2)->read(1, 0), 1) << headless::last("error").text;
        ASSERT_EQ(atoms[1].atnum, 7);
        EXPECT_EQ(atoms[1].fcharge, q);
    }
}

} // namespace

namespace {

// A CML file written with the Append answer onto a file that holds nothing
// (absent or empty) starts with its XML declaration, and reads back; the
// structure added after it is the file's second.
TEST_F(WriterReadBack, CmlAddedToAnEmptyFileReadsBack)
{
    TempFile out("cml_append");
    const std::string xyz = "3\nwater\nO 0 0 0\nH 0.96 0 0\nH -0.24 0.93 0\n";
    for (bool empty_file : {false, true}) {
        SCOPED_TRACE(empty_file ? "empty file" : "no file");
        empty_structure_tables();
        ASSERT_EQ(read_text(FMT_XYZ, "cml_append_in", xyz), 1);
        std::remove(out.path.c_str());
        if (empty_file)
            out.write("");
        set_output(out.path);
        set_append_flag(1);
        EXPECT_EQ(format_entry(FMT_CML)->write(), 1);
        EXPECT_EQ(format_entry(FMT_CML)->write(), 1);   // a second structure after it
        set_append_flag(0);
        for (int n : {1, 2}) {
            empty_structure_tables();
            headless::clear();
            set_input(out.path);
            EXPECT_EQ(format_entry(FMT_CML)->read(n, 0), 1) << n << ": " << headless::last("error").text;
            EXPECT_EQ(natom, 3) << n;
        }
    }
}

} // namespace
