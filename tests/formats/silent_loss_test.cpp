// Files that used to read "successfully" with nothing, with another record
// than the one chosen, or with atoms dropped: each is refused with one
// message and leaves the structure, or reads what the file holds.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "formats/cml.h"
#include "formats/coordfiles.h"
#include "formats/macromodel.h"
#include "formats/mmcards.h"
#include "formats/vrx.h"
#include "formats/format_test_util.h"
#include "formats/mol2.h"
#include "formats/pdb.h"
#include "formats/smiles.h"
#include "forcefield/typing/makeatom.h"
#include "model/atoms.h"
#include "model/edit.h"

using namespace fmttest;

namespace {

class SilentLoss : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        makeatom(0, 0, 0, 0, "C");
        makeatom(0, 1.2, 0, 0, "O");
        make_bond(1, 2, 2);
    }
};

std::string damaged(const std::string& name)
{
    std::ifstream f(std::string(VX_TEST_DATA) + "/formats/damaged/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    EXPECT_FALSE(s.str().empty()) << name;
    return s.str();
}

int rd_mol2(int n, int m) { return read_mol2(n, m); }

TEST_F(SilentLoss, DamagedOrEmptyRecordsAreRefused)
{
    const struct {
        const char* file;
        int (*read)(int, int);
    } cases[] = {
        {"smi_only_blank_lines.smi", read_smiles},
        {"smi_nul.smi", read_smiles},
        {"smi_line_1001_chain.smi", read_smiles},
        {"mol2_counts_zero.mol2", rd_mol2},
        {"cml_no_atoms.cml", read_cml},
        {"cml_empty_molecule_tag.cml", read_cml},
        {"cml_coord_missing.cml", read_cml},
        {"pdb_coord_1e29.pdb", read_pdb},
        {"tmol_blank_middle.tmol", read_turbomole},
        {"tmol_bohr_1e6_middle.tmol", read_turbomole},
        {"tmol_nan_middle_line.tmol", read_turbomole},
        {"tmol_three_words_middle.tmol", read_turbomole},
        {"tmol_truncated_half.tmol", read_turbomole},
        {"tmol_x_garbage_middle.tmol", read_turbomole},
        {"c3x_atom_without_coords.c3xml", read_c3xml},
        {"c3x_bond_order_0.c3xml", read_c3xml},
        {"c3x_bond_without_order.c3xml", read_c3xml},
        {"c3x_truncated_half.c3xml", read_c3xml},
    };
    for (const auto& c : cases) {
        headless::clear();
        expect_read_refused(c.read, "damaged", damaged(c.file), 1, c.file);
    }
    // Smaller silent changes: a bond of an atom to itself, charges and radii
    // past any atom's, a connected-atom card that bonds nothing, two orders for
    // one bond, an unknown bond word, more atom lines than the count.
    const struct {
        const char* file;
        int (*read)(int, int);
    } small[] = {
        {"vrx_bond_self.vrx", VRXFIN},
        {"vrx_charge_1e308.vrx", VRXFIN},
        {"mm3_bond_atom0.mm3", [](int, int merge) { return mm3_read(merge); }},
        {"mod_conflicting_orders.mod", read_macromodel},
        {"alc_bond_word_unknown.alc", [](int, int merge) { return read_alchemy(merge, nullptr); }},
        {"xyz_count_less_than_lines.xyz", [](int, int merge) { return read_xyz(merge); }},
    };
    for (const auto& c : small) {
        headless::clear();
        expect_read_refused(c.read, "damaged", damaged(c.file), 1, c.file);
        std::printf("%s: %s\n", c.file, headless::last("error").text.c_str());
    }
    headless::clear();
    expect_read_refused(read_smiles, "damaged", damaged("smi_line_1001_chain.smi"), 1, "long line");
    EXPECT_EQ(headless::last("error").text.rfind("Line longer than 1000 characters", 0), 0u) << headless::last("error").text;
}

// Files that read what they hold and say what they left: a bond listed only on
// its higher atom's line is not made, with a word; the first frame of a multi-frame XYZ file is
// read with a word that there are more; CONECT records that name atoms the
// file does not hold leave those bonds out and say so.
TEST_F(SilentLoss, ReadsThatSayWhatTheyLeft)
{
    const struct {
        const char* file;
        int (*read)(int, int);
        int atoms, bonds, messages;
    } cases[] = {
        {"vrx_bond_only_higher.vrx", VRXFIN, 2, 0, 1},
        {"xyz_multiframe.xyz", [](int, int merge) { return read_xyz(merge); }, 3, 2, 1},
        {"pdb_conect_missing.pdb", read_pdb, 3, 2, 1},
    };
    for (const auto& c : cases) {
        headless::clear();
        TempFile f("small");
        f.write(damaged(c.file));
        set_input(f.path);
        const int before = natom;
        ASSERT_EQ(c.read(1, 0), 1) << c.file;
        EXPECT_EQ(natom - before, c.atoms) << c.file;
        EXPECT_EQ(bonds_of(before + 1, natom).size(), static_cast<size_t>(c.bonds)) << c.file;
        EXPECT_EQ(headless::count("error"), c.messages) << c.file;
        if (c.messages)
            std::printf("%s: %s\n", c.file, headless::last("error").text.c_str());
    }
}

} // namespace
