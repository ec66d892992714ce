// Damaged and hostile files through the read dispatch: each one is either
// read soundly or refused with a message, and a refused file leaves the
// structure (atoms, bonds, residues, substructures, selection, picked bonds,
// title) or the parameter tables byte for byte as they were. Every reader
// has the same atom limit and the same message at it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "files/dispatch.h"
#include "files/keepstructure.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/makeatom.h"
#include "formats/qfx_types.h"
#include "graphics/styles.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "shell/program.h"
#include "support/calc_setup.h"
#include "base/status.h"

namespace {

namespace fs = std::filesystem;

std::string hostile(const std::string& name) { return std::string(VX_TEST_DATA) + "/files/hostile/" + name; }

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f << bytes;
}

std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// One HETATM record of a carbon at (x, y, z).
std::string hetatm(int serial, double x, double y, double z)
{
    char buf[100];
    std::snprintf(buf, sizeof buf, "HETATM%5d  C1  LIG A   1    %8.3f%8.3f%8.3f  1.00  0.00           C\n",
                  serial % 100000, x, y, z);
    return buf;
}

// Everything of the structure a refused read must leave as it was, as bytes.
struct StructureBytes {
    std::vector<char> bytes;
    StructureBytes()
    {
        add(&::atoms, sizeof ::atoms);
        add(&::natom, sizeof ::natom);
        add(&::bondlist, sizeof ::bondlist);
        add(&::nbond, sizeof ::nbond);
        add(&::selected, sizeof ::selected);
        add(&::substr, sizeof ::substr);
        add(&::reslist, sizeof ::reslist);
        add(&::bond_marks, sizeof ::bond_marks);
        add(::title, sizeof ::title);
    }
    void add(const void* p, size_t n)
    {
        const char* c = static_cast<const char*>(p);
        bytes.insert(bytes.end(), c, c + n);
    }
};

// The parameter tables a refused parameter or added-constants file must leave.
struct ParamBytes {
    std::vector<char> bytes;
    ParamBytes()
    {
        add(&atomprm, sizeof atomprm);
        add(&ntypes, sizeof ntypes);
        add(&vdwprm, sizeof vdwprm);
        add(&bondprm, sizeof bondprm);
        add(&angleprm, sizeof angleprm);
        add(&torsionprm, sizeof torsionprm);
        add(&ffunits, sizeof ffunits);
        add(ffname, sizeof ffname);
    }
    void add(const void* p, size_t n)
    {
        const char* c = static_cast<const char*>(p);
        bytes.insert(bytes.end(), c, c + n);
    }
};

bool orders_valid()
{
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            const int j = atoms[i].iat[k];
            if (j == 0)
                continue;
            const int o = atoms[i].bo[k];
            if (!((o >= 1 && o <= 4) || o == 9) || j < 1 || j > natom || j == i)
                return false;
            int back = 0;
            for (int s = 0; s < MAXIAT; ++s)
                back += atoms[j].iat[s] == i && atoms[j].bo[s] == o;
            if (back != 1)
                return false;
        }
    return true;
}

int order_between(int a, int b)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b)
            return atoms[a].bo[k];
    return 0;
}

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("vx_hostile_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::snprintf(indir, sizeof indir, "%s", dir_.string().c_str());
        std::snprintf(outdir, sizeof outdir, "%s", dir_.string().c_str());
        empty_structure_tables();
        bond_marks = BondMarks{};
        testqfx::load();
        headless::clear();
        set_append_flag(0);
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        empty_structure_tables();
        bond_marks = BondMarks{};
        clear_parameters();
        headless::clear();
        std::snprintf(title, sizeof title, "%s", "Untitled");
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    // Reads a file of the scratch folder through the dispatch; a replacing
    // read is agreed to.
    int open(const std::string& name, int fmt, int merge)
    {
        std::snprintf(inname, sizeof inname, "%s", name.c_str());
        infmt = fmt;
        headless::script_answers({1});
        return read_structure_file(merge);
    }

    // The structure the user has: a small peptide read from a PDB file, an
    // atom selection and a picked bond.
    void user_structure()
    {
        fs::copy_file(hostile("pep_a.pdb"), path("pep_user.pdb"), fs::copy_options::overwrite_existing);
        ASSERT_EQ(open("pep_user.pdb", FMT_PDB, 0), 1);
        ASSERT_EQ(natom, 30);
        selected[1] = 5;
        selected[2] = 7;
        bond_marks.a[0] = 1;
        bond_marks.b[0] = 2;
        headless::clear();
    }

    fs::path dir_;
};

enum class Act { Replace, Merge, Parameters, AddedConstants };

struct Row {
    const char* what;
    const char* file;                              // name opened in the scratch folder
    const char* fixture;                           // copied from tests/data/files/hostile, or nullptr
    std::function<std::string()> make;             // the file's bytes when there is no fixture
    int fmt;
    Act act;
    const char* refused;                           // part of the message of a refusal; nullptr = read
    std::function<void()> before;                  // changes to the user's structure first (optional)
    std::function<void()> check;                   // what a good read must give (optional)
};

// Nearly full: the structure of 19,988 atoms the merge must not overfill.
void fill_to(int count)
{
    for (int i = natom + 1; i <= count; ++i) {
        clear_atom_record(i);
        atoms[i].atnum = 6;
        atoms[i].type = atoms[i].type_qfx = 1;
        atoms[i].x = 3.0 * (i % 100);
        atoms[i].y = 3.0 * ((i / 100) % 100);
        atoms[i].z = 3.0 * (i / 10000) + 50.0;
        atoms[i].substr = 1;
        atoms[i].active = 1;
    }
    natom = count;
}

TEST_F(HostileFiles, EveryReproducedInputIsReadSoundlyOrRefusedWithAMessage)
{
    const std::string bom = "\xEF\xBB\xBF";
    const Row rows[] = {
        // PDB files without atom records: refused, the structure stays.
        {"empty PDB, replacing", "pdb_empty.pdb", "pdb_empty.pdb", nullptr, FMT_PDB, Act::Replace,
         "no atom records", nullptr, nullptr},
        {"empty PDB, merged", "pdb_empty.pdb", "pdb_empty.pdb", nullptr, FMT_PDB, Act::Merge, "no atom records",
         nullptr, nullptr},
        // Binary and UTF-16 files hold NUL bytes: refused at the first.
        {"binary PDB, replacing", "pdb_binary.pdb", "pdb_binary.pdb", nullptr, FMT_PDB, Act::Replace,
         "holds a NUL byte", nullptr, nullptr},
        {"binary PDB, merged", "pdb_binary.pdb", "pdb_binary.pdb", nullptr, FMT_PDB, Act::Merge, "holds a NUL byte",
         nullptr, nullptr},
        {"UTF-16 PDB, replacing", "pdb_utf16_bom.pdb", "pdb_utf16_bom.pdb", nullptr, FMT_PDB, Act::Replace,
         "holds a NUL byte", nullptr, nullptr},
        {"UTF-16 PDB, merged", "pdb_utf16_bom.pdb", "pdb_utf16_bom.pdb", nullptr, FMT_PDB, Act::Merge,
         "holds a NUL byte", nullptr, nullptr},
        {"PDB with headers only", "headers.pdb", nullptr,
         [] { return std::string("HEADER    NOTHING\nREMARK   1 no atoms here\nCONECT    1    2\nEND\n"); },
         FMT_PDB, Act::Replace, "no atom records", nullptr, nullptr},
        {"a folder named x.pdb", "x.pdb", nullptr, nullptr, FMT_PDB, Act::Replace, "", nullptr, nullptr},
        // A UTF-8 byte-order mark is skipped: the first atom is read.
        {"PDB with a UTF-8 byte-order mark", "pdb_utf8_bom.pdb", "pdb_utf8_bom.pdb", nullptr, FMT_PDB,
         Act::Replace, nullptr, nullptr,
         [] {
             ASSERT_EQ(natom, 3);
             EXPECT_EQ(atoms[1].atnum, 6);
             EXPECT_EQ(atoms[3].atnum, 8);
             EXPECT_EQ(order_between(1, 2), 1);
         }},
        // Repeated CONECT partners give at most a triple bond.
        {"CONECT partner repeated 20 times", "pdb_conect_repeat_order.pdb", "pdb_conect_repeat_order.pdb",
         nullptr, FMT_PDB, Act::Replace, nullptr, nullptr,
         [] {
             ASSERT_EQ(natom, 3);
             EXPECT_EQ(order_between(1, 2), 3);
             EXPECT_TRUE(orders_valid());
         }},
        // A 16th bond is refused in PDB and SD as in the other readers.
        {"PDB atom with 16 CONECT partners", "pdb_conect_16_partners.pdb", "pdb_conect_16_partners.pdb", nullptr,
         FMT_PDB, Act::Replace, "more than 15 bonds", nullptr, nullptr},
        {"SD atom with 16 bonds", "sdf_16_bonds_one_atom.sdf", "sdf_16_bonds_one_atom.sdf", nullptr, FMT_SDF,
         Act::Replace, "more than 15 bonds", nullptr, nullptr},
        {"SD atom with 16 bonds, merged", "sdf_16_bonds_one_atom.sdf", "sdf_16_bonds_one_atom.sdf", nullptr,
         FMT_SDF, Act::Merge, "more than 15 bonds", nullptr, nullptr},
        // A merge that does not fit is refused before anything changes.
        {"SD merge into 19,988 atoms", "sdf_crlf.sdf", "sdf_crlf.sdf", nullptr, FMT_SDF, Act::Merge,
         "more than the 19989 a structure can hold", [] { fill_to(19988); }, nullptr},
        {"SD merge that fits", "sdf_crlf.sdf", "sdf_crlf.sdf", nullptr, FMT_SDF, Act::Merge, nullptr, nullptr,
         [] {
             ASSERT_EQ(natom, 33);
             EXPECT_EQ(order_between(31, 32), 1);
             EXPECT_EQ(order_between(31, 33), 1);
         }},
        // The same atom limit and message as the other readers.
        {"PDB of 19,999 atoms", "pdb_19999_atoms.pdb", nullptr,
         [] {
             std::string s;
             for (int i = 1; i <= 19999; ++i)
                 s += hetatm(i, 4.0 * (i % 30), 4.0 * ((i / 30) % 30), 4.0 * (i / 900));
             return s + "END\n";
         },
         FMT_PDB, Act::Replace, "more than the 19989 a structure can hold", nullptr, nullptr},
        // A PDB merge keeps the residues already there and appends its own.
        {"PDB merged into a PDB structure", "pep_a.pdb", "pep_a.pdb", nullptr, FMT_PDB, Act::Merge, nullptr,
         nullptr,
         [] {
             ASSERT_EQ(natom, 60);
             // GLN 127, TRP 128, ALA 129, LEU 130 twice.
             ASSERT_EQ(reslist.count, 8);
             for (int r = 0; r < 4; ++r) {
                 EXPECT_EQ(reslist.index[r], 127 + r);
                 EXPECT_EQ(reslist.index[r + 4], reslist.index[r]);
                 EXPECT_EQ(reslist.restype[r + 4], reslist.restype[r]);
                 EXPECT_EQ(reslist.first_atom[r + 4], reslist.first_atom[r] + 30);
             }
             EXPECT_EQ(reslist.first_atom[0], 1);
             EXPECT_EQ(atoms[31].resnum, atoms[1].resnum + 4);
         }},
        // Other formats.
        {"MacroModel structure of 0 atoms", "mod_count_zero.mod", "mod_count_zero.mod", nullptr, FMT_MACROMODEL,
         Act::Replace, "no atoms", nullptr, nullptr},
        {"empty native file", "vrx_empty.vrx", "vrx_empty.vrx", nullptr, FMT_VRX, Act::Replace, "empty", nullptr,
         nullptr},
        {"SD coordinate nan", "sdf_coord_nan.sdf", "sdf_coord_nan.sdf", nullptr, FMT_SDF, Act::Replace,
         "atom line could not be read", nullptr, nullptr},
        {"SD coordinate as a hex float", "hex.sdf", nullptr,
         [] {
             return std::string("hex\n  hostile\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
                                "    0x1p+9    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                                "    1.5000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                                "  1  2  1  0  0  0  0\nM  END\n$$$$\n");
         },
         FMT_SDF, Act::Replace, "atom line could not be read", nullptr, nullptr},
        {"PDB coordinate as a hex float", "hex.pdb", nullptr,
         [] { return std::string("HETATM    1  C1  LIG A   1     0x1p+9   0.000   0.000  1.00  0.00           C\n"); },
         FMT_PDB, Act::Replace, "no coordinates", nullptr, nullptr},
        {"QFX file with a UTF-8 byte-order mark", "bom.qfx", nullptr, nullptr, FMT_QFX, Act::Replace, nullptr,
         nullptr, [] { EXPECT_EQ(natom, 30); }},
        // Parameter files: refused with a message, the loaded tables stay.
        {"empty parameter file", "P_empty.prm", "P_empty.prm", nullptr, 0, Act::Parameters,
         "holds no line this program can read", nullptr, nullptr},
        {"UTF-16 parameter file", "P_utf16_bom.prm", nullptr,
         [] {
             const std::string text = "# QFX force field\nbond 1 1 4.4 1.5\natom 1 C \"CSP3\" 6 12.0 4 0 1 1 1\n";
             std::string s = "\xFF\xFE";
             for (char c : text) {
                 s += c;
                 s += '\0';
             }
             return s;
         },
         0, Act::Parameters, "holds no line this program can read", nullptr, nullptr},
        // Windows refuses to open a folder at all; elsewhere it opens and holds nothing.
        {"a folder named as the parameter file", "P_dir.prm", nullptr, nullptr, 0, Act::Parameters,
#ifdef _WIN32
         "Unable to open the data file", nullptr, nullptr},
#else
         "holds no line this program can read", nullptr, nullptr},
#endif
        // Added constants go line by line (each line amends one row): the
        // damaged line is named and dropped, the lines around it apply.
        {"added constants with a damaged middle line", "A_damaged_middle.prm", "A_damaged_middle.prm", nullptr, 0,
         Act::AddedConstants, nullptr, nullptr,
         [] {
             ASSERT_EQ(headless::count("error"), 1);
             EXPECT_NE(headless::last("error").text.find("1 line(s) of"), std::string::npos);
             const int r11 = find_key_row(bondprm, "  1  1"), r12 = find_key_row(bondprm, "  1  2");
             ASSERT_GE(r11, 0);
             ASSERT_GE(r12, 0);
             EXPECT_FLOAT_EQ(bondprm.row[r11].k, 9.9f);
             EXPECT_FLOAT_EQ(bondprm.row[r12].len, 1.2f);
         }},
        {"added constants without damage", "A_good.prm", nullptr,
         [] { return std::string("bond 1 1 9.9 1.1\nbond 1 2 8.8 1.2\n"); }, 0, Act::AddedConstants, nullptr,
         nullptr,
         [] {
             EXPECT_EQ(headless::count("error"), 0);
             const int r11 = find_key_row(bondprm, "  1  1"), r12 = find_key_row(bondprm, "  1  2");
             ASSERT_GE(r11, 0);
             ASSERT_GE(r12, 0);
             EXPECT_FLOAT_EQ(bondprm.row[r11].k, 9.9f);
             EXPECT_FLOAT_EQ(bondprm.row[r12].len, 1.2f);
         }},
    };

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetUp();
        if (row.fixture != nullptr)
            fs::copy_file(hostile(row.fixture), path(row.file), fs::copy_options::overwrite_existing);
        else if (row.make)
            write_file(path(row.file), row.make());
        else if (row.fmt != FMT_QFX)
            fs::create_directories(path(row.file));

        if (row.act == Act::Parameters || row.act == Act::AddedConstants) {
            ASSERT_TRUE(run_shown(check_parameter_file, (fs::path(VX_TEST_DATA) / "../../data/qfxconst.prm").string().c_str()));
            show_status(read_parameter((fs::path(VX_TEST_DATA) / "../../data/qfxconst.prm").string().c_str()));
            ASSERT_GT(bondprm.count, 0);
            headless::clear();
            const ParamBytes before;
            if (row.act == Act::Parameters) {
                std::snprintf(progdir, sizeof progdir, "%s", dir_.string().c_str());
                EXPECT_EQ(run_shown(replace_parameters, row.file), row.refused == nullptr ? 1 : 0);
            } else {
                std::snprintf(addconst_dir, sizeof addconst_dir, "%s", dir_.string().c_str());
                std::snprintf(addconst_name, sizeof addconst_name, "%s", row.file);
                show_status(read_added_constants());
            }
            if (row.refused != nullptr) {
                ASSERT_GE(headless::count("error"), 1);
                EXPECT_NE(headless::last("error").text.find(row.refused), std::string::npos)
                    << headless::last("error").text;
                EXPECT_TRUE(ParamBytes().bytes == before.bytes) << "the loaded tables changed";
            } else if (row.check) {
                row.check();
            }
            continue;
        }

        user_structure();
        if (row.fmt == FMT_QFX) {
            // The user's own structure written as QFX, with a byte-order mark before it.
            outfmt = FMT_QFX;
            std::snprintf(outname, sizeof outname, "%s", "plain.qfx");
            ASSERT_EQ(write_structure_file(), 1);
            write_file(path(row.file), bom + read_file(path("plain.qfx")));
            headless::clear();
        }
        if (row.before)
            row.before();
        const StructureBytes before;
        const int merge = row.act == Act::Merge ? 1 : 0;
        const int ok = open(row.file, row.fmt, merge);
        if (row.refused != nullptr) {
            EXPECT_EQ(ok, 0);
            ASSERT_GE(headless::count("error"), 1) << "refused without a message";
            EXPECT_NE(headless::last("error").text.find(row.refused), std::string::npos)
                << headless::last("error").text;
            EXPECT_TRUE(StructureBytes().bytes == before.bytes) << "the structure changed";
        } else {
            EXPECT_EQ(ok, 1);
            EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
            EXPECT_TRUE(orders_valid());
            if (row.check)
                row.check();
        }
    }
}

// The CONECT orders a hostile file gives are orders the native format keeps:
// the structure saved as .vrx reads back.
TEST_F(HostileFiles, ConectOrdersSurviveTheNativeFormat)
{
    fs::copy_file(hostile("pdb_conect_repeat_order.pdb"), path("rep.pdb"));
    ASSERT_EQ(open("rep.pdb", FMT_PDB, 0), 1);
    outfmt = FMT_VRX;
    std::snprintf(outname, sizeof outname, "%s", "rep.vrx");
    ASSERT_EQ(write_structure_file(), 1);
    headless::clear();
    ASSERT_EQ(open("rep.vrx", FMT_VRX, 0), 1);
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
    EXPECT_EQ(order_between(1, 2), 3);
}

// Every reader stops at the same count with the same message: a three-atom
// file merged into a structure it would overfill is refused, one atom fewer
// and it is read.
TEST_F(HostileFiles, EveryReaderHasTheSameAtomLimitAndMessage)
{
    const struct {
        int fmt;
        const char* name;
    } formats[] = {{FMT_VRX, "three.vrx"}, {FMT_SDF, "three.sdf"}, {FMT_PDB, "three.pdb"},
                   {FMT_QFX, "three.qfx"}, {FMT_MM3, "three.mm3"}, {FMT_MACROMODEL, "three.mod"}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.name);
        SetUp();
        makeatom(0, 0.0, 0.0, 0.0, "C");
        makeatom(0, 1.5, 0.0, 0.0, "C");
        makeatom(0, 2.0, 1.2, 0.0, "O");
        make_bond(1, 2, 1);
        make_bond(2, 3, 1);
        outfmt = f.fmt;
        std::snprintf(outname, sizeof outname, "%s", f.name);
        ASSERT_EQ(write_structure_file(), 1);
        const int n = 3;

        for (int room : {n - 1, n}) {
            empty_structure_tables();
            headless::clear();
            fill_to(MAXATOM_READ - room);
            substr.used[0] = 1;
            const StructureBytes before;
            const int ok = open(f.name, f.fmt, 1);
            if (room < n) {
                EXPECT_EQ(ok, 0);
                char expected[200];
                atom_limit_text(n, expected, sizeof expected);
                ASSERT_GE(headless::count("error"), 1);
                // The read path names the file below the text.
                EXPECT_EQ(headless::last("error").text, std::string(expected) + "\n\nFile: " + path(f.name));
                EXPECT_TRUE(StructureBytes().bytes == before.bytes) << "the structure changed";
            } else {
                EXPECT_EQ(ok, 1) << headless::last("error").text;
                EXPECT_EQ(natom, MAXATOM_READ);
            }
        }
    }
}

// A failed replacing read gives back everything the user had: the atoms, the
// selection and the bonds they picked.
TEST_F(HostileFiles, AFailedReplacingReadGivesBackThePickedBonds)
{
    user_structure();
    bond_marks.a[3] = 4;
    bond_marks.b[3] = 5;
    const StructureBytes before;
    write_file(path("bad.sdf"), "bad\n\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n    nonsense\n");
    EXPECT_EQ(open("bad.sdf", FMT_SDF, 0), 0);
    EXPECT_GE(headless::count("error"), 1);
    EXPECT_TRUE(StructureBytes().bytes == before.bytes);
    EXPECT_EQ(bond_marks.a[0], 1);
    EXPECT_EQ(bond_marks.b[3], 5);
}

} // namespace
