// OPLS-AA typing and charges of peptides against GROMACS: ten chains
// NH3+-X ALA Y-COO- that put every amino acid at a charged N-terminus and at a
// charged C-terminus, as "gmx pdb2gmx -ff oplsaa" built them
// (tests/data/gromacs/opls_ends_a.*; tests/tools/gromacs_breadth.py, then
// gromacs_energies.py evaluates the topology with OpenMM). Each atom's type
// must carry GROMACS's bond type (its residue variants CT_2, C_3 and CT_3 in
// the plain three-character symbol, with classes of their own) and GROMACS's
// charge; bonds, angles, impropers (in the residue files' atom order), van
// der Waals (10 A cut-off) and Coulomb energies must be OpenMM's. Small molecules keep the element rules and pattern
// charges: N-methylacetamide is made of the ACE and NAC caps but is no peptide.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/setup.h"
#include "calc/terms.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/oplsres.h"
#include "forcefield/typing/typing.h"
#include "formats/pdb.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/calc_setup.h"
#include "support/gromacs_ref.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

const std::string GMX_DIR = std::string(VX_TEST_DATA) + "/gromacs";
const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";

class OplsPeptide : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        quietflag = 1;
    }
    void TearDown() override
    {
        end_calculation();
        StateTest::TearDown();
    }

    static std::string symbol(int type)
    {
        char name[8] = "";
        type_name(type, name);
        std::string s(name);
        return s.substr(0, s.find(' '));
    }

    vxtest::ScratchDir work_{"oplspep"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
};

TEST_F(OplsPeptide, TypesChargesAndTermsArePdb2gmxs)
{
    const vxtest::GromacsRef ref = vxtest::read_gromacs_ref(GMX_DIR + "/opls_ends_a.ref");
    load_ff_params(FF_QFX);
    copy_qfx_types();
    empty_structure_tables();
    std::snprintf(indir, sizeof indir, "%s", GMX_DIR.c_str());
    std::snprintf(inname, sizeof inname, "%s", "opls_ends_a.pdb");
    ASSERT_EQ(read_pdb(1, 0), 1);
    ASSERT_EQ(natom, static_cast<int>(ref.charge.size()));
    ffchoice.ffsel = FF_OPLSAA;
    ASSERT_EQ(run_setup(), 1);
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
    double total = 0.0, ref_total = 0.0;
    for (int i = 1; i <= natom; ++i) {
        const std::string bt = ref.bondtype[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(symbol(atoms[i].type), bt.substr(0, bt.find('_'))) << "atom " << i;
        EXPECT_NEAR(atoms[i].charge, ref.charge[static_cast<std::size_t>(i - 1)], 1e-4) << "atom " << i;
        total += atoms[i].charge;
        ref_total += ref.charge[static_cast<std::size_t>(i - 1)];
    }
    EXPECT_NEAR(total, ref_total, 1e-3);
    EXPECT_NEAR(total, std::round(ref_total), 1e-3);
    terms_energy();
    // Measured: bond 7.0e-5, angle 2.2e-4, improper 7.5e-5, van der Waals
    // 6.5e-5, Coulomb 3.5e-4 kcal/mol from OpenMM's numbers. The proper
    // torsions are not yet GROMACS's (118.5 against 142.3 kcal/mol).
    EXPECT_NEAR(energies.str, ref.energy.at("bond"), 1e-3);
    EXPECT_NEAR(energies.bnd, ref.energy.at("angle"), 1e-3);
    EXPECT_NEAR(energies.imptor, ref.energy.at("improper"), 1e-3);
    EXPECT_NEAR(energies.vdw + energies.vdw14, ref.energy.at("vdw_cut"), 1e-3);
    EXPECT_NEAR(energies.qq, ref.energy.at("elec"), 1e-3);
}

TEST_F(OplsPeptide, SmallAmidesKeepTheirPatternTypes)
{
    load_ff_params(FF_QFX);
    copy_qfx_types();
    load_ff_params(FF_OPLSAA);
    empty_structure_tables();
    std::snprintf(indir, sizeof indir, "%s", GMX_DIR.c_str());
    std::snprintf(inname, sizeof inname, "%s", "opls_nma.sdf");
    ASSERT_EQ(read_sdf(1, 0), 1);
    type_atoms();
    const AmberResidueMatch m = match_oplsaa_residues();
    EXPECT_EQ(m.residues, 0);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(m.templ[static_cast<std::size_t>(i)], -1) << "atom " << i;
}

} // namespace
