// OPLS-AA calculations of small organic molecules against GROMACS: ethanol,
// acetone, N-methylacetamide, dimethyl sulfide, benzene and alkenes, each bent off
// its minimum, with hand-written topologies on GROMACS's oplsaa.ff
// (tests/tools/gromacs_opls.py). Types (as GROMACS bond types), charges,
// bond and angle parameters and per-term energies are those OpenMM
// evaluates from the topology (tests/tools/gromacs_energies.py, recorded in
// tests/data/gromacs/opls_*.ref; kcal/mol, the program's Coulomb constant,
// 1-4 pairs halved).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/setup.h"
#include "calc/terms.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/typing/oplsres.h"
#include "forcefield/typing/typing.h"
#include "formats/pdb.h"
#include "formats/sdf.h"
#include "model/atoms.h"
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

using OplsRef = vxtest::GromacsRef;

OplsRef read_ref(const std::string& stem)
{
    return vxtest::read_gromacs_ref(GMX_DIR + "/" + stem + ".ref");
}

class OplsGromacs : public vxtest::StateTest {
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

    // The molecule read and typed as File Open does with OPLS-AA loaded,
    // then set up as the calculation commands do.
    static void read_and_setup(const std::string& stem)
    {
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        show_status(load_ff_params(FF_OPLSAA));
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", GMX_DIR.c_str());
        std::snprintf(inname, sizeof inname, "%s", (stem + ".sdf").c_str());
        ASSERT_EQ(read_sdf(1, 0), 1);
        show_status(type_atoms());
        ffchoice.ffsel = FF_OPLSAA;
        ASSERT_EQ(run_setup(), 1);
    }

    // The molecule set up, each atom's charge GROMACS's (and, with types,
    // its type GROMACS's bond type), the molecule neutral, the terms
    // evaluated and the Coulomb energy OpenMM's; `formal` the molecule's
    // charge (an anion's -1).
    static void expect_gromacs_charges(const char* stem, const OplsRef& ref, bool types, double coulomb = 1e-4,
                                       int formal = 0)
    {
        read_and_setup(stem);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        ASSERT_EQ(natom, static_cast<int>(ref.charge.size()));
        double total = 0.0;
        for (int i = 1; i <= natom; ++i) {
            EXPECT_NEAR(atoms[i].charge, ref.charge[static_cast<std::size_t>(i - 1)], 1e-6) << "atom " << i;
            if (types) {
                EXPECT_EQ(symbol(atoms[i].type), ref.bondtype[static_cast<std::size_t>(i - 1)]) << "atom " << i;
            }
            total += atoms[i].charge;
        }
        EXPECT_NEAR(total, formal, 1e-6);
        terms_energy();
        EXPECT_NEAR(energies.qq, ref.energy.at("elec"), coulomb);
    }

    // The terms a case compares with OpenMM's energies on its topology.
    enum Term : unsigned { VDW = 1, BOND = 2, ANGLE = 4, TORSION = 8 };
    static void expect_gromacs_terms(const OplsRef& ref, unsigned terms)
    {
        if (terms & VDW) {
            EXPECT_NEAR(energies.vdw + energies.vdw14, ref.energy.at("vdw_cut"), 1e-4);
        }
        if (terms & BOND) {
            EXPECT_NEAR(energies.str, ref.energy.at("bond"), 1e-4);
        }
        if (terms & ANGLE) {
            EXPECT_NEAR(energies.bnd, ref.energy.at("angle"), 1e-4);
        }
        if (terms & TORSION) {
            EXPECT_NEAR(energies.tor, ref.energy.at("torsion"), 1e-4);
        }
    }

    // One molecule of a case table: the terms compared besides charges and
    // Coulomb, and whether the program's types are GROMACS's bond types.
    struct GroupCase {
        const char* stem;
        unsigned terms;
        bool types;
        int formal = 0;   // the molecule's charge
    };
    static void expect_group_cases(std::initializer_list<GroupCase> cases, double coulomb = 1e-4)
    {
        for (const GroupCase& c : cases) {
            SCOPED_TRACE(c.stem);
            const OplsRef ref = read_ref(c.stem);
            expect_gromacs_charges(c.stem, ref, c.types, coulomb, c.formal);
            expect_gromacs_terms(ref, c.terms);
            end_calculation();
            headless::clear();
        }
    }

    static std::string symbol(int type)
    {
        char name[8] = "";
        type_name(type, name);
        std::string s(name);
        return s.substr(0, s.find(' '));
    }

    vxtest::ScratchDir work_{"oplsgmx"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
};

const char* const STEMS[] = {"opls_ethanol", "opls_acetone", "opls_nma", "opls_dms", "opls_benzene"};

// GROMACS gives ketone carbonyls bond types of their own (C_2, O_2) whose
// rows carry the carbonyl values of C and O; the program's table has the one
// carbonyl type pair. A carboxylate's carbon (C_3) has a class of its own
// under the symbol C. The bonded parameters are compared one by one below.
std::string gromacs_class(const std::string& bondtype)
{
    if (bondtype == "C_2" || bondtype == "C_3")
        return "C";
    if (bondtype == "O_2")
        return "O";
    return bondtype;
}

TEST_F(OplsGromacs, TypesChargesAndBondedParametersAreGromacss)
{
    for (const char* stem : STEMS) {
        SCOPED_TRACE(stem);
        const OplsRef ref = read_ref(stem);
        read_and_setup(stem);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        ASSERT_EQ(natom, static_cast<int>(ref.charge.size()));
        for (int i = 1; i <= natom; ++i) {
            EXPECT_EQ(symbol(atoms[i].type), gromacs_class(ref.bondtype[i - 1])) << "atom " << i;
            EXPECT_NEAR(atoms[i].charge, ref.charge[i - 1], 1e-4) << "atom " << i;
        }
        ASSERT_EQ(ffbonds.nffbond, static_cast<int>(ref.bonds.size()));
        for (int e = 0; e < ffbonds.nffbond; ++e) {
            const int i = ffbonds.b[e][0], j = ffbonds.b[e][1];
            const auto it = ref.bonds.find({std::min(i, j), std::max(i, j)});
            ASSERT_NE(it, ref.bonds.end()) << i << "-" << j;
            EXPECT_NEAR(bond_k[static_cast<std::size_t>(e)], it->second.first, 1e-4 * it->second.first)
                << i << "-" << j;
            EXPECT_NEAR(bond_r0[static_cast<std::size_t>(e)], it->second.second, 1e-5) << i << "-" << j;
        }
        ASSERT_EQ(angles.nangle, static_cast<int>(ref.angles.size()));
        for (int e = 0; e < angles.nangle; ++e) {
            const int i = angles.a[e][0], j = angles.a[e][1], k = angles.a[e][2];
            const auto it = ref.angles.find({std::min(i, k), j, std::max(i, k)});
            ASSERT_NE(it, ref.angles.end()) << i << "-" << j << "-" << k;
            EXPECT_NEAR(angle_k[static_cast<std::size_t>(e)], it->second.first, 1e-4 * it->second.first)
                << i << "-" << j << "-" << k;
            EXPECT_NEAR(angle_theta0[static_cast<std::size_t>(e)], it->second.second, 1e-4)
                << i << "-" << j << "-" << k;
        }
        end_calculation();
        headless::clear();
    }
}

// Per term, kcal/mol, within 1e-4. The molecules are far smaller than the
// 10 A van der Waals cut-off, so "vdw" and "vdw_cut" are one number here.
// Benzene's impropers are left out: a ring carbon's two ring neighbours
// share a type, so which of them leads the improper is a choice of each
// program, not of the parameters (measured: five centres agree, one takes
// them the other way round; 1.273483 against 1.248057 kcal/mol).
TEST_F(OplsGromacs, TermEnergiesAreOpenmmsOnTheGromacsTopology)
{
    for (const char* stem : STEMS) {
        SCOPED_TRACE(stem);
        const OplsRef ref = read_ref(stem);
        read_and_setup(stem);
        terms_energy();
        EXPECT_NEAR(energies.str, ref.energy.at("bond"), 1e-4);
        EXPECT_NEAR(energies.bnd, ref.energy.at("angle"), 1e-4);
        EXPECT_NEAR(energies.tor, ref.energy.at("torsion"), 1e-4);
        if (std::string(stem) != "opls_benzene") {
            EXPECT_NEAR(energies.imptor, ref.energy.at("improper"), 1e-4);
        }
        EXPECT_NEAR(energies.vdw + energies.vdw14, ref.energy.at("vdw_cut"), 1e-4);
        EXPECT_NEAR(energies.qq, ref.energy.at("elec"), 1e-4);
        end_calculation();
    }
}

} // namespace

namespace {

// Molecules the parameter generator was not tuned on: each atom's type is
// GROMACS's bond type, and the bond, angle and proper torsion energies are
// OpenMM's on the topology within 1e-4 kcal/mol (the charges are GROMACS's
// per-molecule ones, not the program's type charges, so the non-bonded
// terms are not compared; the impropers are left out as for benzene).
// The nitro compounds, drawn N+(=O)O- in their files, take the nitro
// nitrogen and oxygen (NO, ON) and not the amine and carboxylate ones.
TEST_F(OplsGromacs, BondedTermsOfUnseenMoleculesAreOpenmms)
{
    for (const char* stem : {"opls_toluene", "opls_pyridine", "opls_methylamine", "opls_phenol", "opls_chlorobenzene",
                             "opls_nitromethane", "opls_nitrobenzene", "opls_nitroethane", "opls_nitropropane",
                             "opls_fluorobenzene", "opls_bromobenzene", "opls_iodobenzene", "opls_ethylbenzene",
                             "opls_acetonitrile", "opls_propionitrile"}) {
        SCOPED_TRACE(stem);
        const OplsRef ref = read_ref(stem);
        read_and_setup(stem);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        ASSERT_EQ(natom, static_cast<int>(ref.bondtype.size()));
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(symbol(atoms[i].type), gromacs_class(ref.bondtype[i - 1])) << "atom " << i;
        terms_energy();
        EXPECT_NEAR(energies.str, ref.energy.at("bond"), 1e-4);
        EXPECT_NEAR(energies.bnd, ref.energy.at("angle"), 1e-4);
        EXPECT_NEAR(energies.tor, ref.energy.at("torsion"), 1e-4);
        end_calculation();
        headless::clear();
    }
}

// Peptides as "gmx pdb2gmx -ff oplsaa" built them, every residue form of
// oplsaa.ff: opls_ends_a/b put each amino acid at a charged N-terminus and at
// a charged C-terminus (tests/tools/gromacs_breadth.py); opls_capped_a/b
// hold every form between ACE and NAC caps, opls_forms the protonation forms
// (HISE HISH ARGN ASPH GLUH, neutral LYS) at both charged ends and opls_ss a
// disulfide bridge (tests/tools/gromacs_opls_peptides.py); gromacs_energies.py
// evaluates each topology with OpenMM. Each atom's type must carry GROMACS's
// bond type (its residue variants CT_2, C_3 and CT_3 in the plain
// three-character symbol, with classes of their own) and GROMACS's charge;
// every term must be OpenMM's, the proper torsions with the residue files'
// own side-chain dihedrals, the impropers in the residue files' atom order and
// van der Waals with the 10 A cut-off. Small molecules keep the element rules
// and pattern charges: N-methylacetamide is made of the ACE and NAC caps but is
// no peptide.
TEST_F(OplsGromacs, PeptideTypesChargesAndTermsArePdb2gmxs)
{
    // Measured (tests/tools/gromacs_compare.py build/release/bench/vxcalc oplsaa
    // opls_ends_a opls_ends_b opls_capped_a opls_capped_b opls_forms opls_ss):
    // largest difference over the six and the six terms 3.5e-4 kcal/mol
    // (Coulomb of opls_ends_a); proper torsions within 1.3e-4.
    for (const char* stem : {"opls_ends_a", "opls_ends_b", "opls_capped_a", "opls_capped_b", "opls_forms", "opls_ss"}) {
        SCOPED_TRACE(stem);
        const vxtest::GromacsRef ref = vxtest::read_gromacs_ref(GMX_DIR + "/" + stem + ".ref");
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", GMX_DIR.c_str());
        std::snprintf(inname, sizeof inname, "%s.pdb", stem);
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
        vxtest::expect_gromacs_terms(ref, energies, 1e-3);
        headless::clear();
    }
}

// Alkenes: every atom's charge is GROMACS's (alkene carbons -0.115 per
// hydrogen: opls_143, 142, 141, a diene's inner carbons opls_150 and 178;
// hydrogens opls_144), so each molecule is neutral, and the Coulomb and van
// der Waals energies are OpenMM's on the topology. A diene's inner carbons
// have GROMACS's diene bond type C=, so the single bond between its double
// bonds takes the C=-C= row. Measured (tests/tools/gromacs_compare.py
// build/release/bench/vxcalc oplsaa opls_ethylene opls_propene
// opls_isobutylene opls_tbutene opls_cyclohexene opls_butadiene opls_hexene
// opls_isoprene opls_dimethylbutadiene opls_pentadiene opls_cyclohexadiene):
// charges within 7e-9, Coulomb within 8.3e-7, van der Waals within 6.4e-7
// kcal/mol, bond and angle energies within 3.1e-5 (before the diene type
// the five dienes' bond energies were 3.4 to 89 kcal/mol off, butadiene's
// 17.0, their Coulomb energies up to 12.2). Where oplsaa.ff has a row for
// every dihedral (the first four and butadiene) the torsion energy is
// compared too; the others lack rows such as H-CM-CT-CT or CM-C=-CT-H
// (written with zero constants in their topologies) for which the program
// has estimated rows. With those rows set to zero (the same command with
// --published-torsions) every torsion energy here is GROMACS's within
// 7.4e-6 kcal/mol.
TEST_F(OplsGromacs, AlkeneChargesAndNonbondedTermsAreGromacss)
{
    // TORSION where every dihedral has an oplsaa.ff row
    const unsigned some = VDW | BOND | ANGLE, all = some | TORSION;
    expect_group_cases({{"opls_ethylene", all, true}, {"opls_propene", all, true}, {"opls_isobutylene", all, true},
                        {"opls_tbutene", all, true}, {"opls_cyclohexene", some, true}, {"opls_butadiene", all, true},
                        {"opls_hexene", some, true}, {"opls_isoprene", some, true},
                        {"opls_dimethylbutadiene", some, true}, {"opls_pentadiene", some, true},
                        {"opls_cyclohexadiene", some, true}});
}

// Substituted benzenes and nitriles take GROMACS's charges for their groups:
// the halobenzene ring carbon and halogen pairs, phenol's C, O and H, the
// toluene and ethylbenzene carbons on the ring (their CHn groups carry the
// +0.115 of the ring hydrogen they replace), the nitrile's C and N and its
// neighbour's carbon, so each molecule is neutral and its Coulomb energy is
// OpenMM's on the topology; van der Waals too where the program's types
// carry the Lennard-Jones values of GROMACS's own (its phenol oxygen and
// fluorine, and the CH2 of propionitrile, take those of the alcohol oxygen,
// the alkyl fluoride and the alkyne's neighbour). Measured
// (tests/tools/gromacs_compare.py build/release/bench/vxcalc oplsaa
// opls_toluene opls_chlorobenzene opls_phenol opls_fluorobenzene
// opls_bromobenzene opls_iodobenzene opls_ethylbenzene opls_acetonitrile
// opls_propionitrile): charges within 2.1e-8, Coulomb within 8.5e-7 and van
// der Waals within 9.7e-7 kcal/mol where compared (before, with the same
// command: the halobenzenes' and phenol's charges up to 0.34 e off,
// toluene's 0.065, the nitriles' 0.46).
TEST_F(OplsGromacs, SubstituentAndNitrileChargesAreGromacss)
{
    // VDW where the program's types carry GROMACS's Lennard-Jones values
    expect_group_cases({{"opls_toluene", VDW, false}, {"opls_chlorobenzene", VDW, false}, {"opls_phenol", 0u, false},
                        {"opls_fluorobenzene", 0u, false}, {"opls_bromobenzene", VDW, false},
                        {"opls_iodobenzene", VDW, false}, {"opls_ethylbenzene", VDW, false},
                        {"opls_acetonitrile", VDW, false}, {"opls_propionitrile", 0u, false}});
}

// A saturated carbon on the oxygen of an alcohol or an ether, the sulfur of
// a thiol or a sulfide, or an amine nitrogen takes GROMACS's charge for its
// number of hydrogens (and an ether's hydrogens 0.03, a secondary amine's
// nitrogen and hydrogen opls_901 and 910), so that each group is neutral;
// in chains and in rings; types, charges, Coulomb, van der Waals and the
// bonded terms are OpenMM's on the topology. Measured
// (tests/tools/gromacs_compare.py build/release/bench/vxcalc oplsaa
// opls_diethylether opls_isopropanol opls_tbutanol opls_ethanethiol
// opls_ethylmethylsulfide opls_isopropylamine opls_diethylamine
// opls_trimethylamine, then opls_cyclohexanol opls_piperidine
// opls_tetrahydropyran): charges within 2.9e-8 e, Coulomb within 1.7e-6,
// bonded terms within 2.8e-5 where compared and van der Waals within 2.5e-6
// kcal/mol; before, with the same commands, charges up to 0.325 e off
// (cyclohexanol's CH; tert-butanol's carbon 0.265) and Coulomb up to 7.1
// kcal/mol (piperidine; diethyl ether 3.6).
// The nitrogens of saturated rings are amine nitrogens (NT), as in a
// chain, and the hydrogens on an amine's carbons GROMACS's opls_911, with
// half the alkyl hydrogen's well depth; the ring amines and propylamine
// were not used in making the rules. Measured (tests/tools/gromacs_compare.py
// build/release/bench/vxcalc oplsaa opls_diethylamine opls_isopropylamine
// opls_trimethylamine opls_piperidine opls_pyrrolidine opls_morpholine
// opls_piperazine opls_methylpiperidine opls_propylamine): types equal,
// charges within 2.9e-8 e, Coulomb within 9.7e-7, van der Waals within
// 8.4e-7, bonds within 3.1e-5, angles within 2.0e-5 and torsions within
// 1.1e-5 kcal/mol (morpholine's O-C-C-N torsions have no oplsaa.ff row and
// are not compared); before, with the same command, the amines' van der
// Waals 0.012 to 0.54 kcal/mol off, the ring nitrogens typed NA (angles up
// to 28.5 kcal/mol off, morpholine) and N-methylpiperidine's charges 0.39 e.
TEST_F(OplsGromacs, CarbonsOnHeteroatomsTakeGromacsGroupCharges)
{
    // TORSION where every torsion has an oplsaa.ff row
    const unsigned some = VDW | BOND | ANGLE, all = some | TORSION;
    expect_group_cases({{"opls_diethylether", all, true}, {"opls_isopropanol", all, true}, {"opls_tbutanol", all, true},
                        {"opls_ethanethiol", all, true}, {"opls_ethylmethylsulfide", all, true},
                        {"opls_isopropylamine", all, true}, {"opls_diethylamine", all, true},
                        {"opls_trimethylamine", all, true}, {"opls_cyclohexanol", all, true},
                        {"opls_tetrahydropyran", all, true}, {"opls_piperidine", all, true},
                        {"opls_pyrrolidine", all, true}, {"opls_morpholine", some, true},
                        {"opls_piperazine", all, true}, {"opls_methylpiperidine", all, true},
                        {"opls_propylamine", all, true}});
}

// Esters, carboxylates and a carboxylic acid take GROMACS's group charges;
// an ester's alkoxy oxygen (opls_467) and the hydrogens on its alkoxy carbon
// (opls_469) their own Lennard-Jones values, a carboxylate's carbon the
// bond type C_3 with its angles; methyl propanoate, isopropyl acetate,
// isobutyrate and butanoate were not used in making the rules. Types (but
// for the acid's carbonyl oxygen, GROMACS's O_3), charges, Coulomb, van
// der Waals, bonds and angles are OpenMM's on the topologies, the
// carboxylates' torsions too (the esters' take rows of GROMACS's ester
// carbonyl bond types C_2 and O_2 that the program's one carbonyl class
// lacks). Measured (tests/tools/gromacs_compare.py build/release/bench/vxcalc
// oplsaa opls_methylacetate opls_ethylacetate opls_acetate opls_propanoate
// opls_aceticacid opls_methylpropanoate opls_isopropylacetate
// opls_isobutyrate opls_butanoate): charges within 2.9e-8 e, Coulomb within
// 1.2e-6, van der Waals within 2.8e-6, bonds within 2.9e-5 and angles
// within 1.6e-5 kcal/mol where compared, the carboxylates' torsions within
// 1.9e-6; before, with the same command, the esters' van der Waals 0.13 to
// 0.60 kcal/mol off and the carboxylates' angles 0.47 to 10.4.
TEST_F(OplsGromacs, EsterAndCarboxylateChargesAreGromacss)
{
    struct Case {
        const char* stem;
        bool angle;     // GROMACS's bond types and angle rows
        bool torsions;  // and torsion rows
    };
    for (const Case c : {Case{"opls_methylacetate", true, false}, Case{"opls_ethylacetate", true, false},
                         Case{"opls_acetate", true, true}, Case{"opls_propanoate", true, true},
                         Case{"opls_aceticacid", false, false}, Case{"opls_methylpropanoate", true, false},
                         Case{"opls_isopropylacetate", true, false}, Case{"opls_isobutyrate", true, true},
                         Case{"opls_butanoate", true, true}}) {
        SCOPED_TRACE(c.stem);
        const OplsRef ref = read_ref(c.stem);
        read_and_setup(c.stem);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        ASSERT_EQ(natom, static_cast<int>(ref.charge.size()));
        double total = 0.0, ref_total = 0.0;
        for (int a = 1; a <= natom; ++a) {
            const std::size_t r = static_cast<std::size_t>(a - 1);
            EXPECT_NEAR(atoms[a].charge, ref.charge[r], 1e-6) << "atom " << a;
            if (c.angle) {
                EXPECT_EQ(symbol(atoms[a].type), gromacs_class(ref.bondtype[r])) << "atom " << a;
            }
            total += atoms[a].charge;
            ref_total += ref.charge[r];
        }
        EXPECT_NEAR(total, ref_total, 1e-6);
        EXPECT_NEAR(std::round(ref_total), ref_total, 1e-6);
        terms_energy();
        EXPECT_NEAR(energies.qq, ref.energy.at("elec"), 1e-4);
        expect_gromacs_terms(ref, VDW | BOND | (c.angle ? ANGLE : 0u) | (c.torsions ? TORSION : 0u));
        end_calculation();
        headless::clear();
    }
}

// Pyridine's ring carbons and hydrogens take GROMACS's charges by their
// place from the nitrogen, so the ring is neutral. Measured
// (tests/tools/gromacs_compare.py build/release/bench/vxcalc oplsaa
// opls_pyridine): charges within 2.7e-8 e, Coulomb 1.2e-6, van der Waals
// 4.5e-7, bonds 2.9e-5, angles 2.2e-6 and torsions 7.9e-7 kcal/mol; before,
// with the same command, charges 0.588 e off and Coulomb 26 kcal/mol.
TEST_F(OplsGromacs, PyridineRingChargesAreGromacss)
{
    const OplsRef ref = read_ref("opls_pyridine");
    expect_gromacs_charges("opls_pyridine", ref, true);
    expect_gromacs_terms(ref, VDW | BOND | ANGLE | TORSION);
    end_calculation();
}

// Ketones and aldehydes take GROMACS's carbonyl charges in rings and on
// benzene rings too (the aryl carbonyl carbon carries the +0.115 of the ring
// hydrogen it replaces), so each is neutral; charges, Coulomb, van der Waals
// and bonds are OpenMM's on the topologies, the types and angles too but
// for benzoic acid's carbonyl (GROMACS's O_3 oxygen; the torsions are not compared: their topologies zero the
// dihedrals oplsaa.ff has no row for). Measured
// (tests/tools/gromacs_compare.py build/release/bench/vxcalc oplsaa
// opls_cyclohexanone opls_acetophenone opls_benzaldehyde opls_benzoicacid):
// charges within 2.9e-8 e, Coulomb within 9.0e-7, van der Waals within
// 9.2e-7, bonds within 3.9e-5 and angles within 9.2e-6 kcal/mol where
// compared; before, with the same command, charges up to 0.635 e off and
// Coulomb up to 6.6 kcal/mol.
TEST_F(OplsGromacs, CarbonylChargesAreGromacss)
{
    struct Case {
        const char* stem;
        bool angle;   // the program's bond types and carbonyl angles are GROMACS's
    };
    for (const Case c : {Case{"opls_cyclohexanone", true}, Case{"opls_acetophenone", true},
                         Case{"opls_benzaldehyde", true}, Case{"opls_benzoicacid", false}}) {
        SCOPED_TRACE(c.stem);
        const OplsRef ref = read_ref(c.stem);
        expect_gromacs_charges(c.stem, ref, false);
        for (int k = 1; c.angle && k <= natom; ++k)
            EXPECT_EQ(symbol(atoms[k].type), gromacs_class(ref.bondtype[static_cast<std::size_t>(k - 1)])) << "atom " << k;
        expect_gromacs_terms(ref, VDW | BOND | (c.angle ? ANGLE : 0u));
        end_calculation();
        headless::clear();
    }
}

// Amides and urea, five-membered heteroaromatic rings and diazines,
// anisoles, anilines, sulfonamides, alkyl chlorides and fluorides, a lactam,
// a nitro group on a benzene ring, substituted saturated rings and
// naphthalene's fusion carbons take GROMACS's charges for their groups, so
// each molecule is neutral and its Coulomb energy is OpenMM's on the
// topology within 1e-5 kcal/mol. The other terms are compared where the
// program's types are GROMACS's: a lactam's nitrogen is typed otherwise;
// the CT_3 carbon of an N-ethyl amide has torsion rows of its own.
// Imidazole's C4 and oxazole's C2 and C4 are GROMACS's CV and CR
// (tests/tools/gromacs_compare.py on opls_imidazole and opls_oxazole: bonds
// within 2.6e-5, angles 8.4e-6 and torsions 8.0e-7 kcal/mol; before, with
// the same command, bonds 0.27 and 15.6, angles 11.8 and 0.87, torsions 1.04
// and 2.01 kcal/mol off). Pyrrole's C3/C4 (CS),
// isoxazole's C3 (CU) and the sulfonamides' SY, OY and N are GROMACS's
// types, so all their terms are compared. The hydrogens on a dimethylaniline's
// N-methyl carbons are GROMACS's opls_911, so its van der Waals is compared
// (within 1.6e-6 kcal/mol). Propanamide,
// N-methylformamide, 4-methoxyaniline and N-ethyl-N-methylacetamide were not
// used in making the rows. Measured (tests/tools/gromacs_compare.py
// build/release/bench/vxcalc oplsaa with the stems below): charges within
// 2.6e-8 e, Coulomb within 2.4e-6 kcal/mol, van der Waals within 6.4e-6,
// bonds within 4.7e-5, angles within 1.9e-5 and torsions within 6.6e-6
// where compared; before, with the same command, charges up to 1.82 e off
// (N-methylmethanesulfonamide) and Coulomb up to 132 kcal/mol
// (methanesulfonamide; pyrimidine 111).
TEST_F(OplsGromacs, AmideRingAndSulfonylGroupChargesAreGromacss)
{
    const unsigned all = VDW | BOND | ANGLE | TORSION;
    expect_group_cases({{"opls_acetamide", all, true}, {"opls_dimethylacetamide", all, true},
                        {"opls_urea", all, true}, {"opls_benzamide", all, true},
                        {"opls_acetanilide", all, true}, {"opls_ethylacetamide", all, true},
                        {"opls_pyrrole", all, true}, {"opls_furan", all, true},
                        {"opls_imidazole", all, true}, {"opls_oxazole", all, true},
                        {"opls_isoxazole", all, true}, {"opls_pyrimidine", all, true},
                        {"opls_pyrazine", all, true}, {"opls_anisole", all, true},
                        {"opls_phenetole", all, true}, {"opls_aniline", all, true},
                        {"opls_dimethylaniline", all, true},
                        {"opls_methanesulfonamide", all, true}, {"opls_methylmethanesulfonamide", all, true},
                        {"opls_ethylmethanesulfonamide", all, true}, {"opls_methylcyclohexane", all, true},
                        {"opls_naphthalene", all, true},
                        {"opls_chlorobutane", all, true}, {"opls_fluoroethane", all, true},
                        {"opls_fluoropropane", all, true},
                        {"opls_pyrrolidinone", VDW, false},
                        {"opls_nitrobenzene", all, true},
                        {"opls_propanamide", all, true}, {"opls_methylformamide", all, true},
                        {"opls_anisidine", all, true}, {"opls_ethylmethylacetamide", VDW | BOND | ANGLE, false}},
                       1e-5);
}

// Benzyl alcohol, whose benzylic carbon and its ring carbon take GROMACS's
// own benzyl alcohol types (opls_218, opls_221; the rule for the other
// groups beside a benzene ring is made from them). Measured
// (tests/tools/gromacs_compare.py build/release/bench/vxcalc oplsaa
// opls_benzylalcohol): types all GROMACS's, charges within 2.8e-8 e,
// Coulomb within 5.5e-7 kcal/mol, van der Waals within 4.1e-7, bonds within
// 4.6e-5, angles within 8.0e-7 and torsions within 1.0e-7; before, with the
// same command on the base build and its data, charges 0.20 e and Coulomb
// 5.93 kcal/mol off.
TEST_F(OplsGromacs, BenzylAlcoholTakesGromacssBenzylicCharges)
{
    expect_group_cases({{"opls_benzylalcohol", VDW | BOND | ANGLE | TORSION, true}}, 1e-5);
}

// ---- sulfur-oxygen groups, halide ions' charges, pyrrole's C3/C4 ----
// Molecules the rules for these groups were not made on: benzenesulfonamide
// (SY, OY, sulfonamide N, the ring carbon on S), dimethyl and diethyl
// sulfoxide (SZ, its OY, CH3/CH2), each halide ion beside a water (its
// charge; the ion keeps the halogen's type and Lennard-Jones values),
// pyridazine (its N typed NC, no longer an amine's NT), 1-methylpyrrole
// (pyrrole's CS at C3/C4) and 1-methylpyrazole (N1 NA, no longer NB; C3
// CU; its topology zeroes the torsions oplsaa.ff has no row for, so they
// are not compared).
// GROMACS has no N-alkyl pyrrole or pyrazole charges: their charges and
// Coulomb energies are not compared. Types, charges, Coulomb, van der
// Waals (not the ions'), bonds and angles are OpenMM's on the topologies, the torsions too
// where oplsaa.ff has rows (it has none about a sulfoxide's S). Measured
// (tests/tools/gromacs_compare.py build/release/bench/vxcalc oplsaa
// opls_benzenesulfonamide opls_dmso opls_diethylsulfoxide opls_fluoride
// opls_chloride opls_bromide opls_iodide opls_pyridazine opls_methylpyrrole
// opls_methylpyrazole): charges within 2.0e-8 e and Coulomb within 9.0e-7
// kcal/mol where compared, van der Waals within 3.4e-5 where compared, bonds within 4.3e-5, angles within
// 1.2e-5 and torsions within 4.9e-6 where compared; before, with the same
// command on the base build and its data, charges up to 0.90 e off
// (iodide), Coulomb up to 27.1 kcal/mol (pyridazine), bonds up to 27.2 and angles up to 31.3 (1-methylpyrazole)
// and torsions up to 19.2 (benzenesulfonamide).
TEST_F(OplsGromacs, SulfurOxygenGroupsHalideIonsAndAzolesTakeGromacsTypes)
{
    const unsigned all = VDW | BOND | ANGLE | TORSION, no_torsion = VDW | BOND | ANGLE;
    expect_group_cases({{"opls_benzenesulfonamide", all, true}, {"opls_dmso", no_torsion, true},
                        {"opls_diethylsulfoxide", no_torsion, true}, {"opls_pyridazine", all, true}},
                       1e-5);
    // the ions beside a water, charge -1 each; an ion keeps its halogen's
    // type and Lennard-Jones values, so only the water's terms are compared
    expect_group_cases({{"opls_fluoride", BOND | ANGLE, false, -1},
                        {"opls_chloride", BOND | ANGLE, false, -1},
                        {"opls_bromide", BOND | ANGLE, false, -1},
                        {"opls_iodide", BOND | ANGLE, false, -1}},
                       1e-5);
    // GROMACS's ring types without its charges: the types and the terms
    // they decide
    struct Typed {
        const char* stem;
        unsigned terms;
    };
    for (const Typed c : {Typed{"opls_methylpyrrole", all}, Typed{"opls_methylpyrazole", no_torsion}}) {
        SCOPED_TRACE(c.stem);
        const OplsRef ref = read_ref(c.stem);
        read_and_setup(c.stem);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        ASSERT_EQ(natom, static_cast<int>(ref.bondtype.size()));
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(symbol(atoms[i].type), ref.bondtype[static_cast<std::size_t>(i - 1)]) << "atom " << i;
        terms_energy();
        expect_gromacs_terms(ref, c.terms);
        end_calculation();
        headless::clear();
    }
}

// ---- end of sulfur-oxygen groups, halide ions' charges, pyrrole's C3/C4 ----

// ---- azoles ----
// 4-methylthiazole and 1-methylimidazole, not used in making the rows, take
// GROMACS's ring types (thiazole's S opls_633, C2 CR, C4 CV; imidazole's C4
// CV), so their van der Waals, bond, angle and torsion energies are OpenMM's
// on topologies with those types (the charges are not compared: GROMACS has
// no alkyl azoles). Measured (tests/tools/gromacs_compare.py
// build/release/bench/vxcalc oplsaa opls_methylthiazole
// opls_methylimidazole): van der Waals within 3.1e-7, bonds 2.9e-5, angles
// 4.0e-6, torsions 6.0e-7 kcal/mol.
TEST_F(OplsGromacs, MethylAzolesTakeGromacssRingTypes)
{
    for (const char* stem : {"opls_methylthiazole", "opls_methylimidazole"}) {
        SCOPED_TRACE(stem);
        const OplsRef ref = read_ref(stem);
        read_and_setup(stem);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        ASSERT_EQ(natom, static_cast<int>(ref.bondtype.size()));
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(symbol(atoms[i].type), ref.bondtype[static_cast<std::size_t>(i - 1)]) << "atom " << i;
        terms_energy();
        expect_gromacs_terms(ref, VDW | BOND | ANGLE | TORSION);
        end_calculation();
        headless::clear();
    }
}
// ---- end of azoles ----

// Polyhalogenated carbons: perfluorobutane and 4-(trifluoromethyl)toluene,
// neither used in making the rows, have GROMACS's charges and Coulomb
// energy, and its bonds, angles and torsions. Their fluorines keep the
// monoalkyl fluoride's Lennard-Jones values (opls_956, not the
// perfluoroalkane's 965 or the aryl CF3's 726), so van der Waals is not
// compared, nor the toluene's impropers. Measured
// (tests/tools/gromacs_compare.py build/release/bench/vxcalc oplsaa
// opls_perfluorobutane opls_trifluoromethyltoluene): charges within 1.4e-8
// e, Coulomb within 1.2e-6 kcal/mol, bonds within 2.6e-5, angles within
// 8.2e-6, torsions within 6.5e-7; van der Waals 0.47 and 0.050 kcal/mol off.
TEST_F(OplsGromacs, PolyhalogenatedCarbonChargesAreGromacss)
{
    const unsigned bonded = BOND | ANGLE | TORSION;
    expect_group_cases({{"opls_perfluorobutane", bonded, true}, {"opls_trifluoromethyltoluene", bonded, true}}, 1e-5);
}

// Fused aromatic rings: indole, quinoline and 9H-purine, numbered otherwise
// than the molecules their rows were made from, have GROMACS's charges,
// Coulomb and van der Waals energies; quinoline's types are GROMACS's, so
// its bonds, angles and torsions too (indole's CN/CB and purine's CB/CK
// carbons keep the program's own types, whose bonded rows differ; the
// topologies write no impropers). Measured (tests/tools/gromacs_compare.py
// build/release/bench/vxcalc oplsaa opls_indole opls_quinoline
// opls_purine): charges within 2.3e-8 e, Coulomb within 1.1e-6 kcal/mol,
// van der Waals within 4.4e-6, quinoline's bonds 4.0e-5, angles 1.0e-6,
// torsions 2.9e-6; before, with the same command, indole's and purine's
// charges did not add up to 0 (-0.124 and -0.434 e).
TEST_F(OplsGromacs, FusedAromaticRingChargesAreGromacss)
{
    expect_group_cases({{"opls_indole", VDW, false},
                        {"opls_quinoline", VDW | BOND | ANGLE | TORSION, true},
                        {"opls_purine", VDW, false}},
                       1e-5);
}

// Phosphoryl groups: the dimethylphosphate anion, the methyl phosphate
// dianion and the methyl methylphosphonate anion, numbered otherwise than
// the groups their rows were made from, add up to their charge (-1, -2,
// -1) with GROMACS's charges and Coulomb energy, bonds, angles and
// torsions. Their oxygens keep the program's types (the carboxylate's and
// the ether's Lennard-Jones values), so van der Waals is not compared. Measured
// (tests/tools/gromacs_compare.py build/release/bench/vxcalc oplsaa
// opls_dimethylphosphate opls_methylphosphate opls_methylphosphonate):
// charges within 4.0e-8 e, Coulomb within 3.5e-6 kcal/mol, bonds within
// 1.8e-5, angles 7.6e-6, torsions 9.3e-6; van der Waals 0.47 to 1.2 kcal/mol
// off.
TEST_F(OplsGromacs, PhosphorylGroupChargesAreGromacss)
{
    const unsigned bonded = BOND | ANGLE | TORSION;
    expect_group_cases({{"opls_dimethylphosphate", bonded, true, -1},
                        {"opls_methylphosphate", bonded, true, -2},
                        {"opls_methylphosphonate", bonded, true, -1}},
                       1e-5);
}

// Phenyl esters: p-tolyl acetate, not used in making the rows, has
// GROMACS's charges, Coulomb and van der Waals energies, bonds and angles
// (its carbonyl carbon and oxygen carry the program's C and O types, not
// GROMACS's ester variants C_2 and O_2, whose Lennard-Jones values and
// rows are the same; its torsions about the ester's bonds and its
// impropers are the program's own rows). Measured (tests/tools/gromacs_compare.py
// build/release/bench/vxcalc oplsaa opls_tolylacetate): charges within
// 1.0e-8 e, Coulomb 1.4e-7 kcal/mol, van der Waals 6.5e-7, bonds 1.7e-5,
// angles 2.9e-5; before, the molecule's charges added up to -0.18 e.
TEST_F(OplsGromacs, PhenylEsterChargesAreGromacss)
{
    expect_group_cases({{"opls_tolylacetate", VDW | BOND | ANGLE, false}}, 1e-5);
}

// A guanidinium cation: n-butylguanidinium, not used in making the rows,
// has GROMACS's charges (arginine's guanidinium, CD and CG on a propyl
// chain) adding up to +1, its Coulomb and van der Waals energies and bonds
// (the =NH2+ hydrogens carry the ammonium hydrogen's type, whose symbol is
// not GROMACS's; angles and impropers about the guanidinium carbon are the
// program's own rows). Measured (tests/tools/gromacs_compare.py
// build/release/bench/vxcalc oplsaa opls_butylguanidinium): charges within
// 1.4e-8 e, Coulomb 2.8e-6 kcal/mol, van der Waals 4.1e-8, bonds 1.0e-5;
// before, with the base build and its data, charges up to 0.80 e off and
// Coulomb 14.5 kcal/mol off.
TEST_F(OplsGromacs, GuanidiniumChargesAreGromacss)
{
    expect_group_cases({{"opls_butylguanidinium", VDW | BOND, false, 1}}, 1e-5);
}

// An imidazolium and a zwitterion: 4-methylimidazolium, not used in making
// the rows, has protonated histidine's ring charges with toluene's CH3 for
// histidine's CB, adding up to +1, and GROMACS's Coulomb and van der Waals
// energies (its ring carbons carry the typing's CA and CW types, not
// histidine's CR and CX, so its bonded terms are the program's own rows);
// alanine as a lone zwitterion has the charges, van der Waals and bonded
// energies of GROMACS's ZWITTERION_ termini (its CA +0.15, the molecule
// neutral; its residue types' symbols are CT and C, GROMACS's CT_2 and C_3). Measured (tests/tools/gromacs_compare.py
// build/release/bench/vxcalc oplsaa opls_methylimidazolium opls_alaninezw):
// the imidazolium's charges within 2.1e-8 e, Coulomb 3.0e-7 kcal/mol, van
// der Waals 3.5e-7; alanine's charges within 1e-8 e, van der Waals 1.1e-5,
// bonds 1.7e-5, angles 5.2e-6, torsions 4.8e-6 (the carboxylate's improper
// is the residue's, which the hand-written topology leaves out). Before,
// with the same command on the base build and its data, the imidazolium's
// charges were up to 0.50 e off, adding up to +0.119 e, Coulomb 21.5
// kcal/mol off, and alanine's CA 0.11 e off (the C-terminal COO- entry's),
// the molecule adding up to -0.11 e; its Coulomb energy has no pair with CA.
TEST_F(OplsGromacs, ImidazoliumAndZwitterionChargesAreGromacss)
{
    expect_group_cases({{"opls_methylimidazolium", VDW, false, 1},
                        {"opls_alaninezw", VDW | BOND | ANGLE | TORSION, false, 0}}, 1e-5);
}

// Thiazole and 1,3,5-triazine, numbered otherwise than their rows'
// patterns, have GROMACS's charges (opls_633-640, 641-643) and Coulomb
// energy; the types of both are GROMACS's (thiazole's S, C2 and C4 its
// opls_633, CR and CV), so their van der Waals, bond, angle and torsion
// energies too. Measured (tests/tools/gromacs_compare.py
// build/release/bench/vxcalc oplsaa opls_thiazole opls_triazine): charges
// within 2.6e-8 e, Coulomb 5.4e-7 and 1.2e-5 kcal/mol, the triazine's van
// der Waals 1.8e-6, bonds 4.9e-6, angles 3.3e-7, torsions 9.0e-7;
// thiazole's van der Waals 1.8e-7, bonds 1.8e-6, angles 1.3e-6, torsions
// 8.0e-7 (with the sulfide's Lennard-Jones values and the CW and CA types
// for C2 and C4 before: van der Waals 7.3e-3, bonds 8.4, angles 12.0 and
// torsions 0.78 kcal/mol off). Before, with the same command on the
// base build and its data, thiazole's charges (oxazole's with S for O)
// were up to 0.269 e off and the triazine's up to 0.273 e, adding up to
// +0.822 e.
TEST_F(OplsGromacs, ThiazoleAndTriazineChargesAreGromacss)
{
    expect_group_cases({{"opls_thiazole", VDW | BOND | ANGLE | TORSION, true},
                        {"opls_triazine", VDW | BOND | ANGLE | TORSION, true}}, 1e-4);
}

TEST_F(OplsGromacs, SmallAmidesKeepTheirPatternTypes)
{
    show_status(load_ff_params(FF_QFX));
    copy_qfx_types();
    show_status(load_ff_params(FF_OPLSAA));
    empty_structure_tables();
    std::snprintf(indir, sizeof indir, "%s", GMX_DIR.c_str());
    std::snprintf(inname, sizeof inname, "%s", "opls_nma.sdf");
    ASSERT_EQ(read_sdf(1, 0), 1);
    show_status(type_atoms());
    const AmberResidueMatch m = match_oplsaa_residues();
    EXPECT_EQ(m.residues, 0);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(m.templ[static_cast<std::size_t>(i)], -1) << "atom " << i;
}

} // namespace
