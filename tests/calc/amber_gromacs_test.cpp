// AMBER calculations of peptides against GROMACS: the capped tripeptide
// ACE-HID-CYS-LYS-NME and the same chain with a second chain (ACE-ASP-HIE-NME),
// two waters and a sodium ion, as "gmx pdb2gmx -ff amber94" built them
// (tests/tools/gromacs_peptide.py). Types, charges, bond and angle
// parameters and per-term energies are those that OpenMM evaluates from the
// GROMACS topology (tests/tools/gromacs_energies.py, recorded in
// tests/data/gromacs/*.ref, kcal/mol, the program's Coulomb constant and 1-4
// scale).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/setup.h"
#include "calc/terms.h"
#include "forcefield/assign/assign.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/ambertyping.h"
#include "formats/pdb.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/renumber.h"
#include "platform/headless.h"
#include "support/gromacs_ref.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "support/calc_setup.h"
#include "base/status.h"

namespace {

const std::string GMX_DIR = std::string(VX_TEST_DATA) + "/gromacs";
const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";

using vxtest::GromacsRef;

GromacsRef read_ref(const std::string& stem)
{
    return vxtest::read_gromacs_ref(GMX_DIR + "/" + stem + ".ref");
}

class AmberGromacs : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        quietflag = 1;
    }
    void TearDown() override
    {
        end_calculation();
        StateTest::TearDown();
    }

    // The fixture read as File Open reads a PDB file at start-up, with the
    // QFX tables loaded (the reader's residue tables give QFX types).
    static void read(const std::string& stem)
    {
        show_status(load_ff_params(FF_QFX));
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", GMX_DIR.c_str());
        std::snprintf(inname, sizeof inname, "%s", (stem + ".pdb").c_str());
        ASSERT_EQ(read_pdb(1, 0), 1);
    }

    static int setup_amber()
    {
        ffchoice.ffsel = FF_AMBER;
        return run_setup();
    }

    static std::string amber_name(int type)
    {
        char name[8] = "";
        type_name(type, name);
        std::string s(name);
        return s.substr(0, s.find(' '));
    }

    vxtest::ScratchDir work_{"ambergmx"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
};

const char* const STEMS[] = {"tripeptide", "peptide2"};

TEST_F(AmberGromacs, TypesAndChargesArePdb2gmxs)
{
    for (const char* stem : STEMS) {
        SCOPED_TRACE(stem);
        const GromacsRef ref = read_ref(stem);
        read(stem);
        ASSERT_EQ(natom, static_cast<int>(ref.type.size()));
        ASSERT_EQ(setup_amber(), 1);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        double total = 0.0;
        for (int i = 1; i <= natom; ++i) {
            EXPECT_EQ(amber_name(atoms[i].type), ref.type[i - 1]) << "atom " << i;
            EXPECT_NEAR(atoms[i].charge, ref.charge[i - 1], 1e-4) << "atom " << i;
            total += atoms[i].charge;
        }
        EXPECT_NEAR(total, std::round(total), 1e-3);
        end_calculation();
        headless::clear();
    }
}

TEST_F(AmberGromacs, BondAndAngleParametersArePdb2gmxs)
{
    const GromacsRef ref = read_ref("tripeptide");
    read("tripeptide");
    ASSERT_EQ(setup_amber(), 1);
    ASSERT_EQ(ffbonds.nffbond, static_cast<int>(ref.bonds.size()));
    for (int e = 0; e < ffbonds.nffbond; ++e) {
        const int i = ffbonds.b[e][0], j = ffbonds.b[e][1];
        const auto it = ref.bonds.find({std::min(i, j), std::max(i, j)});
        ASSERT_NE(it, ref.bonds.end()) << i << "-" << j;
        EXPECT_NEAR(bond_k[static_cast<std::size_t>(e)], it->second.first, 1e-4 * it->second.first) << i << "-" << j;
        EXPECT_NEAR(bond_r0[static_cast<std::size_t>(e)], it->second.second, 1e-5) << i << "-" << j;
    }
    ASSERT_EQ(angles.nangle, static_cast<int>(ref.angles.size()));
    for (int e = 0; e < angles.nangle; ++e) {
        const int i = angles.a[e][0], j = angles.a[e][1], k = angles.a[e][2];
        const auto it = ref.angles.find({std::min(i, k), j, std::max(i, k)});
        ASSERT_NE(it, ref.angles.end()) << i << "-" << j << "-" << k;
        EXPECT_NEAR(angle_k[static_cast<std::size_t>(e)], it->second.first, 1e-4 * it->second.first);
        EXPECT_NEAR(angle_theta0[static_cast<std::size_t>(e)], it->second.second, 1e-4);
    }
}

// Per term, kcal/mol: bonds, angles, proper torsions and Coulomb (1-4
// divided by 1.2), no cut-off. GROMACS keeps TIP3P water rigid, so the bond
// and angle terms are compared on the tripeptide alone.
TEST_F(AmberGromacs, TermEnergiesAreOpenmmsOnTheGromacsTopology)
{
    for (const char* stem : STEMS) {
        SCOPED_TRACE(stem);
        const GromacsRef ref = read_ref(stem);
        read(stem);
        ASSERT_EQ(setup_amber(), 1);
        terms_energy();
        if (std::string(stem) == "tripeptide") {
            EXPECT_NEAR(energies.str, ref.energy.at("bond"), 1e-4);
            EXPECT_NEAR(energies.bnd, ref.energy.at("angle"), 1e-4);
        }
        EXPECT_NEAR(energies.tor, ref.energy.at("torsion"), 1e-4);
        EXPECT_NEAR(energies.qq, ref.energy.at("elec"), 1e-4);
        end_calculation();
    }
}

// Improper torsions in the order AMBER's parameter keys and GROMACS's residue
// library name their atoms (backbone N: C, CT, N, H), and van der Waals over
// the pairs within the program's fixed 10 A cut-off ("vdw_cut": the oracle
// with the same cut-off, no switch; all 1-4 pairs lie inside it). Over all
// pairs the oracle gives 3.572472 and 5.158921 kcal/mol, 1.97e-2 and 1.33e-1
// below these: the pairs 10 A and more apart.
TEST_F(AmberGromacs, ImproperAndVanDerWaalsEnergiesAreOpenmms)
{
    for (const char* stem : STEMS) {
        SCOPED_TRACE(stem);
        const GromacsRef ref = read_ref(stem);
        read(stem);
        ASSERT_EQ(setup_amber(), 1);
        terms_energy();
        EXPECT_NEAR(energies.imptor, ref.energy.at("improper"), 1e-4);
        EXPECT_NEAR(energies.vdw + energies.vdw14, ref.energy.at("vdw_cut"), 1e-4);
        end_calculation();
    }
}

// A block of the charge table that lacks a place its residue needs is
// refused with a message and never read past; the residue then takes the
// library's charges (the same amber94 values).
TEST_F(AmberGromacs, ShortChargeBlockIsRefusedWithAMessage)
{
    const GromacsRef ref = read_ref("tripeptide");
    read("tripeptide");
    show_status(load_ff_params(FF_AMBER));
    EXPECT_TRUE(check_amber_charge_blocks().empty());
    // Cut the lysine block (code 13) short: its last place (HZ) goes.
    int last = -1;
    for (int r = 0; r < amberchrgprm.count; ++r)
        if (amberchrgprm.row[static_cast<std::size_t>(r)].rescode == 13)
            last = r;
    ASSERT_GE(last, 0);
    amberchrgprm.row[static_cast<std::size_t>(last)].rescode = 31;
    const std::vector<std::string> problems = check_amber_charge_blocks();
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("code 13"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("HZ"), std::string::npos) << problems[0];
    // The lysine's HZ charge in the file, made wrong, must not be read.
    amberchrgprm.row[static_cast<std::size_t>(last)].charge = 9.0f;
    headless::clear();
    ffchoice.ffparm = FF_AMBER;
    type_amber_residues();
    for (int i = 1; i <= natom; ++i)
        atoms[i].charge = 0.0;
    run_shown(amber_residue_charges);
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_EQ(headless::last("error").caption, "Assign Amber");
    for (int i = 1; i <= natom; ++i)
        EXPECT_NEAR(atoms[i].charge, ref.charge[i - 1], 1e-4) << "atom " << i;
}

// A group that is no residue of the library (here a water that lost a
// hydrogen) is reported, and keeps its formal charge; the rest is charged.
TEST_F(AmberGromacs, GroupsOutsideTheLibraryAreReported)
{
    const GromacsRef ref = read_ref("peptide2");
    read("peptide2");
    int water_h = 0;
    for (int i = natom; i >= 1 && water_h == 0; --i)
        if (atoms[i].atnum == 1 && atoms[i].iat[0] != 0 && atoms[atoms[i].iat[0]].atnum == 8 &&
            atoms[atoms[i].iat[0]].iat[1] != 0)
            water_h = i;
    ASSERT_GT(water_h, 0);
    const int oxygen = atoms[water_h].iat[0];
    ASSERT_EQ(water_h, natom);   // the last water's second hydrogen: nothing renumbers
    delete_atom(water_h);
    compact_atoms();
    rebuild_bond_list();
    show_status(load_ff_params(FF_AMBER));
    ffchoice.ffparm = FF_AMBER;
    headless::clear();
    type_amber_residues();
    for (int i = 1; i <= natom; ++i)
        atoms[i].charge = 0.0;
    const std::vector<char> charged = run_shown(amber_residue_charges);
    ASSERT_EQ(headless::count("error"), 1);
    EXPECT_NE(headless::last("error").text.find("2 atoms in 1 groups match no AMBER residue"), std::string::npos)
        << headless::last("error").text;
    EXPECT_EQ(charged[static_cast<std::size_t>(oxygen)], 0);
    for (int i = 1; i <= natom; ++i)
        if (i != oxygen && i != oxygen + 1) {
            EXPECT_EQ(charged[static_cast<std::size_t>(i)], 1) << "atom " << i;
            EXPECT_NEAR(atoms[i].charge, ref.charge[i - 1], 1e-4) << "atom " << i;
        }
}

} // namespace

namespace {

// Peptides with charged termini as pdb2gmx writes them, read without any
// renaming (H1/H2/H3, OC1/OC2, HISD/HISE/HISH/LYSN/CYS2 residue names):
// NH3+-HID ALA ARG ASN ASP CYS GLN GLU GLY-COO-, NH3+-MET ILE LEU LYS PHE
// PRO SER THR TRP TYR VAL-COO-, NH3+-HIE HIP ASH GLH LYN CYM SER HIP-COO-
// and NH3+-CYX ALA GLY CYX-COO- with its disulfide bridge
// (tests/tools/gromacs_termini.py, then gromacs_energies.py); and every
// amino acid at a charged N-terminus and at a charged C-terminus (ends_a,
// ends_b: ten chains NH3+-X ALA Y-COO- each) and between ACE/NME caps with
// the forms HIE HIP LYN ASH GLH CYM (capped_a, capped_b: thirteen chains
// ACE-X-NME each; tests/tools/gromacs_breadth.py). Types, charges,
// total charge and every term against OpenMM on the amber94 topology; van
// der Waals with the program's 10 A cut-off. The set-up keeps the hydrogens
// of tyrosine's OH and of the protonated acids ASH and GLH; the impropers
// take the residue library's atom order.
class AmberGromacsTermini : public AmberGromacs {};

TEST_F(AmberGromacsTermini, TypesChargesAndTermsArePdb2gmxs)
{
    for (const char* stem :
         {"term_hid", "term_ss", "term_mix", "term_forms", "ends_a", "ends_b", "capped_a", "capped_b"}) {
        SCOPED_TRACE(stem);
        const GromacsRef ref = read_ref(stem);
        read(stem);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        ASSERT_EQ(natom, static_cast<int>(ref.type.size()));
        const int set_up = setup_amber();
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        EXPECT_EQ(set_up, 1);
        if (set_up != 1) {
            end_calculation();
            headless::clear();
            continue;
        }
        double total = 0.0, ref_total = 0.0;
        for (int i = 1; i <= natom; ++i) {
            EXPECT_EQ(amber_name(atoms[i].type), ref.type[i - 1]) << "atom " << i;
            EXPECT_NEAR(atoms[i].charge, ref.charge[i - 1], 1e-4) << "atom " << i;
            total += atoms[i].charge;
            ref_total += ref.charge[i - 1];
        }
        EXPECT_NEAR(total, ref_total, 1e-3);
        EXPECT_NEAR(total, std::round(ref_total), 1e-3);
        terms_energy();
        vxtest::expect_gromacs_terms(ref, energies, 1e-3);
        std::printf("%s: bond %.6f/%.6f angle %.6f/%.6f torsion %.6f/%.6f improper %.6f/%.6f vdw %.6f/%.6f "
                    "coulomb %.6f/%.6f charge %.4f/%.4f\n",
                    stem, energies.str, ref.energy.at("bond"), energies.bnd, ref.energy.at("angle"), energies.tor,
                    ref.energy.at("torsion"), energies.imptor, ref.energy.at("improper"),
                    energies.vdw + energies.vdw14, ref.energy.at("vdw_cut"), energies.qq, ref.energy.at("elec"),
                    total, ref_total);
        end_calculation();
        headless::clear();
    }
}

} // namespace
