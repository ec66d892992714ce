// Residue pieces of a structure: peptide bonds and disulfide bonds cut,
// every other bond kept (amide side chains, termini, rings).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "formats/pdb.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/peptide.h"
#include "support/process_state.h"
#include "support/saved_value.h"

namespace {

class ResiduePieces : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s/../../data", VX_TEST_DATA);
        load_ff_params(FF_QFX);
        copy_qfx_types();
    }
    static void read(const char* name)
    {
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s/gromacs", VX_TEST_DATA);
        std::snprintf(inname, sizeof inname, "%s", name);
        ASSERT_EQ(read_pdb(1, 0), 1);
    }
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
};

// Pieces as "first atom:size:cut bonds" in order.
std::string describe(const std::vector<ResiduePiece>& pieces)
{
    std::string s;
    for (const ResiduePiece& p : pieces) {
        int cuts = 0;
        for (int c : p.cuts)
            cuts += c;
        s += std::to_string(p.atoms.front()) + ":" + std::to_string(p.atoms.size()) + ":" + std::to_string(cuts) + " ";
    }
    return s;
}

TEST_F(ResiduePieces, CappedChainsWatersAndIonFallApartIntoResidues)
{
    // ACE 6, HID 17, CYS 11, LYS 22, NME 6 atoms; the caps have one cut
    // bond, the inner residues two. Chain B: ACE 6, ASP 12, HIE 17, NME 6;
    // then the ion and two waters.
    read("tripeptide.pdb");
    EXPECT_EQ(describe(perceive_residue_pieces()), "1:6:1 7:17:2 24:11:2 35:22:2 57:6:1 ");
    read("peptide2.pdb");
    EXPECT_EQ(describe(perceive_residue_pieces()),
              "1:6:1 7:17:2 24:11:2 35:22:2 57:6:1 63:6:1 69:12:2 81:17:2 98:6:1 104:1:0 105:3:0 108:3:0 ");
}

TEST_F(ResiduePieces, DisulfideBondIsCutAndAmideSideChainsAreNot)
{
    read("tripeptide.pdb");
    // The lysine NZ-CE bond and the peptide bonds, by atom names.
    int sg = 0, nz = 0, ce = 0;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].atnum == 16)
            sg = i;
        if (atoms[i].atnum == 7 && atoms[i].iat[0] != 0) {
            int heavy = 0;
            for (int k = 0; k < MAXIAT; ++k)
                heavy += atoms[i].iat[k] != 0 && atoms[atoms[i].iat[k]].atnum > 1;
            if (heavy == 1)
                nz = i, ce = atoms[i].iat[0];
        }
    }
    ASSERT_GT(sg, 0);
    ASSERT_GT(nz, 0);
    if (atoms[ce].atnum != 6)
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[nz].iat[k] != 0 && atoms[atoms[nz].iat[k]].atnum == 6)
                ce = atoms[nz].iat[k];
    EXPECT_FALSE(is_peptide_link(ce, nz));   // an amine, not an amide nitrogen
    // A sulfur bonded to the cysteine's sulfur (a stand-in cystine partner)
    // is cut off into a piece of its own.
    const int s2 = ++natom;
    atoms[s2] = atoms[sg];
    for (int k = 0; k < MAXIAT; ++k)
        atoms[s2].iat[k] = 0, atoms[s2].bo[k] = 0;
    make_bond(sg, s2, 1);
    const std::vector<ResiduePiece> pieces = perceive_residue_pieces();
    ASSERT_EQ(pieces.size(), 6u);
    EXPECT_EQ(pieces.back().atoms, std::vector<int>{s2});
    EXPECT_EQ(pieces.back().cuts, std::vector<int>{1});
}

} // namespace
