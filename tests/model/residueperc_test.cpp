// Residue list from atom codes and by perception of the peptide backbone:
// peptides read from an SD file (no residue records) against the residues
// RDKit's SplitMolByPDBResidues gives (tests/tools/peptide_residues.py), the
// list built from the codes a PDB file gives, and the small cases.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/pdb.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/residueperc.h"
#include "model/residues.h"
#include "support/process_state.h"
#include "support/saved_value.h"

namespace {

struct RefPeptide {
    std::string seq;
    std::vector<std::string> resname, atomname;
};

std::vector<RefPeptide> read_ref()
{
    std::vector<RefPeptide> out;
    std::ifstream f(std::string(VX_TEST_DATA) + "/residues/peptides.ref");
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::string w;
        s >> w;
        if (w == "peptide") {
            out.emplace_back();
            s >> out.back().seq;
        } else if (!out.empty()) {
            std::string r, a;
            s >> r >> a;
            out.back().resname.push_back(r);
            out.back().atomname.push_back(a);
        }
    }
    return out;
}

class ResiduePerception : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s/../../data", VX_TEST_DATA);
        load_ff_params(FF_QFX);
        copy_qfx_types();
    }
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
};

int code_of(const std::string& name)
{
    for (int r = 1; r <= NRESNAMES; ++r)
        if (name == resnames[r])
            return r;
    return -1;
}

// Every residue of each peptide, in chain order, and each atom in the
// residue RDKit puts it in; the backbone carbonyl oxygens (and the
// C-terminal OH) are left without a residue.
TEST_F(ResiduePerception, PeptidesFromAnSdFileAreRdkitsResidues)
{
    const std::vector<RefPeptide> ref = read_ref();
    ASSERT_EQ(ref.size(), 5u);
    for (size_t p = 0; p < ref.size(); ++p) {
        const RefPeptide& r = ref[p];
        SCOPED_TRACE(r.seq);
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s/residues", VX_TEST_DATA);
        std::snprintf(inname, sizeof inname, "%s", "peptides.sdf");
        ASSERT_EQ(read_sdf(static_cast<int>(p) + 1, 0), 1);
        type_atoms();   // as File Open types what it reads
        ASSERT_EQ(natom, static_cast<int>(r.resname.size()));
        ASSERT_EQ(atoms[1].restype, 0);
        reslist.count = 0;
        // The chain list as a new structure has it, or with two chain ends
        // left by a PDB read.
        clear_chain_table();
        const int nchain = p % 2 == 0 ? 0 : 2;
        chaintab.nchain = nchain;
        fill_residue_list();
        // The chain's first nitrogen goes into the entry at the count, which stays.
        ASSERT_GT(reslist.count, 0);
        EXPECT_EQ(chaintab.nchain, nchain);
        EXPECT_EQ(chaintab.chainend[static_cast<size_t>(nchain)], reslist.first_atom[0]);
        for (int k = 0; k < MAXCHAIN; ++k) {
            if (k != nchain) {
                EXPECT_EQ(chaintab.chainend[static_cast<size_t>(k)], 0) << k;
            }
        }
        // One entry per residue, in sequence order, starting at its nitrogen.
        std::vector<std::string> seen;
        for (size_t k = 0; k < r.resname.size(); ++k)
            if (r.atomname[k] == "N")
                seen.push_back(r.resname[k]);
        ASSERT_EQ(reslist.count, static_cast<int>(seen.size()));
        for (int e = 0; e < reslist.count; ++e) {
            EXPECT_STREQ(resnames[reslist.restype[e]], seen[static_cast<size_t>(e)].c_str()) << "residue " << e + 1;
            EXPECT_EQ(r.atomname[static_cast<size_t>(reslist.first_atom[e] - 1)], "N") << "residue " << e + 1;
        }
        for (int i = 1; i <= natom; ++i) {
            const std::string& an = r.atomname[static_cast<size_t>(i - 1)];
            const int h = atoms[i].iat[0];
            const bool unmarked = an == "O" || an == "OXT" ||
                                  (atoms[i].atnum == 1 && h != 0 && r.atomname[static_cast<size_t>(h - 1)] == "OXT");
            EXPECT_EQ(atoms[i].restype, unmarked ? 0 : code_of(r.resname[static_cast<size_t>(i - 1)]))
                << "atom " << i << " " << an;
        }
    }
}

// A structure of fewer than 10 atoms, or one with no peptide backbone, gets
// no residues; a list that holds residues is kept as it is.
TEST_F(ResiduePerception, NoPeptideNoResidues)
{
    const std::vector<RefPeptide> ref = read_ref();
    empty_structure_tables();
    std::snprintf(indir, sizeof indir, "%s/residues", VX_TEST_DATA);
    std::snprintf(inname, sizeof inname, "%s", "peptides.sdf");
    ASSERT_EQ(read_sdf(3, 0), 1);
    type_atoms();
    reslist.count = 0;
    // Cut the peptide bonds: no nitrogen is followed by CA, C and an amide N.
    for (int i = 1; i <= natom; ++i)
        if (ref[2].atomname[static_cast<size_t>(i - 1)] == "C")
            for (int s = 0; s < MAXIAT; ++s)
                if (atoms[i].iat[s] != 0 && atoms[atoms[i].iat[s]].atnum == 7) {
                    atoms[i].type_qfx = 1;
                }
    clear_chain_table();
    perceive_peptide_backbone();
    EXPECT_EQ(reslist.count, 0);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].restype, 0);
    EXPECT_EQ(chaintab.chainend[0], 0);   // no chain, nothing written

    empty_structure_tables();
    for (int k = 0; k < 9; ++k)
        atoms[++natom].type_qfx = 1;
    reslist.count = 0;
    perceive_peptide_backbone();
    EXPECT_EQ(reslist.count, 0);

    reslist.count = 1;
    reslist.restype[0] = RES_GLY;
    fill_residue_list();
    EXPECT_EQ(reslist.count, 1);
    EXPECT_EQ(reslist.restype[0], RES_GLY);
}

// From stored codes: one entry per run of a code; a change at a hydrogen
// starts none.
TEST_F(ResiduePerception, ListFromStoredCodes)
{
    empty_structure_tables();
    const int codes[] = {RES_ALA, RES_ALA, RES_GLY, RES_GLY, RES_HOH, RES_HOH};
    const int atnum[] = {6, 6, 1, 7, 8, 1};
    for (int k = 0; k < 6; ++k) {
        ++natom;
        atoms[natom].restype = codes[k];
        atoms[natom].atnum = atnum[k];
    }
    reslist.count = 0;
    fill_residue_list();
    ASSERT_EQ(reslist.count, 3);
    EXPECT_EQ(reslist.restype[0], RES_ALA);
    EXPECT_EQ(reslist.first_atom[0], 1);
    EXPECT_EQ(reslist.restype[1], RES_GLY);
    EXPECT_EQ(reslist.first_atom[1], 4);   // the hydrogen at 3 starts no entry
    EXPECT_EQ(reslist.restype[2], RES_HOH);
    EXPECT_EQ(reslist.first_atom[2], 5);
}

} // namespace
