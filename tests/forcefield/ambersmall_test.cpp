// AMBER on molecules that are no residues of its library: every atom gets
// its ff94 type, or the structure is refused before any energy with a
// message that names the atoms AMBER has no type for.
//
// Expected types written by hand from the ff94 atom-type definitions
// (W. D. Cornell et al., J. Am. Chem. Soc. 117, 5179 (1995), table 1) and,
// where a group has a library residue, the library's own choice: tyrosine's
// ring carbon bearing OH is C, the hydrogens on lysine's CE (next to an
// amine or ammonium N3) are HP. Molecules: tests/data/forcefield/amber_small.sdf
// (tests/tools/amber_small_set.py; heavy atoms in SMILES order, then the
// hydrogens in the order of their heavy atoms).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/minimize.h"
#include "calc/setup.h"
#include "calc/terms.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/typing/ambersmall.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/calc_setup.h"
#include "support/gromacs_ref.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

const std::string FIXTURE = std::string(VX_TEST_DATA) + "/forcefield/amber_small.sdf";
const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";
const std::string GMX_DIR = std::string(VX_TEST_DATA) + "/gromacs";

class AmberSmall : public vxtest::StateTest {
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

    // Record n read and typed as File > Open does (QFX tables loaded).
    static void read_record(int n)
    {
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", FIXTURE.c_str());
        ASSERT_EQ(read_sdf(n, 0), 1);
        show_status(type_atoms());
        headless::clear();
    }

    static std::string trimmed_title()
    {
        std::string t(title);
        return t.substr(0, t.find_last_not_of(' ') + 1);
    }

    vxtest::ScratchDir work_{"ambersmall"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
};

// The AMBER type symbols of amber.prm, blank-separated, per atom.
std::string amber_symbols()
{
    std::string s;
    for (int i = 1; i <= natom; ++i) {
        const int t = atoms[i].type_amber;
        std::string sym = t > 0 && t < MAXPRMTYPE && atomprm[t].type == t ? atomprm[t].symbol : "-";
        sym = sym.substr(0, sym.find(' '));
        s += (i > 1 ? " " : "") + sym;
    }
    return s;
}

const std::string REFUSAL_TAIL =
    ". AMBER covers residues and the small molecules of its library; use MMFF94 or OPLS-AA for this structure.";

struct Case {
    const char* name;
    const char* types;     // typed: the types by atom; refused: nullptr
    const char* refused;   // refused: the atoms the message names
};

const Case CASES[] = {
    {"toluene", "CT CA CA CA CA CA CA HC HC HC HA HA HA HA HA", nullptr},
    {"phenol", "OH C CA CA CA CA CA HO HA HA HA HA HA", nullptr},
    {"ethanol", "CT CT OH HC HC HC H1 H1 HO", nullptr},
    {"methylamine", "CT N3 HP HP HP H H", nullptr},
    {"methylammonium", "CT N3 HP HP HP H H H", nullptr},
    {"acetamide", "CT C N O HC HC HC H H", nullptr},
    {"valerolactam", "O C CT CT CT CT N HC HC HC HC HC HC H1 H1 H", nullptr},
    {"acetic acid", "CT C O OH HC HC HC HO", nullptr},
    {"acetate", "CT C O2 O2 HC HC HC", nullptr},
    {"methyl acetate", "CT C O OS CT HC HC HC H1 H1 H1", nullptr},
    {"dimethoxymethane", "CT OS CT OS CT H1 H1 H1 H2 H2 H1 H1 H1", nullptr},
    {"trimethyl orthoformate", "CT OS CT OS CT OS CT H1 H1 H1 H3 H1 H1 H1 H1 H1 H1", nullptr},
    {"pyridine", "CA CA CA NC CA CA HA HA H4 H4 HA", nullptr},
    {"aniline", "N2 CA CA CA CA CA CA H H HA HA HA HA HA", nullptr},
    {"methanethiol", "CT SH H1 H1 H1 HS", nullptr},
    {"dimethyl disulfide", "CT S S CT H1 H1 H1 H1 H1 H1", nullptr},
    {"acetone", "CT C CT O HC HC HC HC HC HC", nullptr},
    {"chlorobenzene", nullptr, "atom 1 (Cl)"},
    {"acetaldehyde", nullptr, "atom 7 (H)"},
    {"propene", nullptr, "atoms 1 (C), 2 (C)"},
    {"acetonitrile", nullptr, "atoms 2 (C), 3 (N)"},
    {"pyrrole", nullptr, "atoms 1 (C), 2 (C), 3 (C), 4 (N), 5 (C)"},
    {"nitromethane", nullptr, "atoms 2 (N), 3 (O), 4 (O)"},
    {"dimethyl sulfoxide", nullptr, "atoms 2 (S), 4 (O)"},
    {"trimethyl phosphate", nullptr, "atoms 2 (O), 3 (P), 4 (O), 5 (O), 7 (O)"},
    {"fluoromethane", nullptr, "atom 2 (F)"},
};

// Each molecule through the calculation set-up as Compute runs it: a typed
// one leaves its ff94 types in the AMBER column (and, where amber.prm has
// every parameter, an energy); a refused one stops in the set-up with the
// message naming its atoms, with no energy and no missing parameters.
TEST_F(AmberSmall, EachMoleculeIsTypedOrRefusedByName)
{
    int n = 0;
    for (const Case& c : CASES) {
        ++n;
        read_record(n);
        ASSERT_EQ(trimmed_title(), c.name);
        SCOPED_TRACE(c.name);
        ffchoice.ffsel = FF_AMBER;
        const Status st = setup_calculation(1);
        if (c.types != nullptr) {
            // The set-up may stop on parameters amber.prm lacks, never on types.
            for (const StatusMessage& m : st.messages())
                EXPECT_EQ(m.text.find("atom type"), std::string::npos) << m.text;
            EXPECT_EQ(amber_symbols(), c.types);
        } else {
            EXPECT_FALSE(st.ok());
            EXPECT_EQ(parmiss, 0);
            const std::string said = std::string("AMBER has no atom type for ") + c.refused + REFUSAL_TAIL;
            EXPECT_EQ(st.last_text(), said);
            // Told once, not once by the typing and again by the set-up.
            int told = 0;
            for (const StatusMessage& m : st.messages())
                told += m.text == said;
            EXPECT_EQ(told, 1);
        }
        end_calculation();
        headless::clear();
    }
    EXPECT_EQ(n, static_cast<int>(sizeof CASES / sizeof CASES[0]));
}

// The refusal lists twelve atoms at most, then how many there are.
TEST_F(AmberSmall, LongRefusalSaysHowManyAtoms)
{
    empty_structure_tables();
    std::vector<int> many;
    for (int i = 1; i <= 14; ++i) {
        atoms[i].atnum = 9;
        many.push_back(i);
    }
    natom = 14;
    EXPECT_EQ(amber_untyped_message(many),
              "AMBER has no atom type for atoms 1 (F), 2 (F), 3 (F), 4 (F), 5 (F), 6 (F), 7 (F), 8 (F), 9 (F), "
              "10 (F), 11 (F), 12 (F), ... (14 atoms in all)" +
                  REFUSAL_TAIL);
}

// Toluene under AMBER, minimized: the ring stays a flat hexagon of aromatic
// bonds (ff94's CA-CA r0 is 1.400 A) and the methyl C-C bond is CT-CA's
// 1.510 A; every term found its parameters and the structure converged.
TEST_F(AmberSmall, TolueneMinimizesToAFlatAromaticRing)
{
    read_record(1);
    ffchoice.ffsel = FF_AMBER;
    ASSERT_EQ(run_setup(), 1);
    EXPECT_EQ(parmiss, 0);
    MinSettings s;
    s.method = MIN_BFGS_TNCG;
    const MinResult r = minimize_structure(s);
    EXPECT_TRUE(r.converged) << r.grms;
    auto dist = [](int a, int b) {
        return std::sqrt((atoms[a].x - atoms[b].x) * (atoms[a].x - atoms[b].x) +
                         (atoms[a].y - atoms[b].y) * (atoms[a].y - atoms[b].y) +
                         (atoms[a].z - atoms[b].z) * (atoms[a].z - atoms[b].z));
    };
    const int ring[6] = {2, 3, 4, 5, 6, 7};
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(dist(ring[k], ring[(k + 1) % 6]), 1.40, 0.01) << ring[k];
    EXPECT_NEAR(dist(1, 2), 1.51, 0.01);
    // Flatness: every ring atom and the methyl carbon within 0.01 A of the
    // plane through atoms 2, 4 and 6.
    const double ux = atoms[4].x - atoms[2].x, uy = atoms[4].y - atoms[2].y, uz = atoms[4].z - atoms[2].z;
    const double vx = atoms[6].x - atoms[2].x, vy = atoms[6].y - atoms[2].y, vz = atoms[6].z - atoms[2].z;
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double nn = std::sqrt(nx * nx + ny * ny + nz * nz);
    nx /= nn, ny /= nn, nz /= nn;
    for (int a : {1, 2, 3, 4, 5, 6, 7})
        EXPECT_NEAR((atoms[a].x - atoms[2].x) * nx + (atoms[a].y - atoms[2].y) * ny + (atoms[a].z - atoms[2].z) * nz,
                    0.0, 0.01)
            << a;
}

// Molecules of no library residue against GROMACS: hand-written amber94.ff
// topologies with the ff94 types of the table above and the atoms' formal
// charges (tests/tools/gromacs_amber_small.py), evaluated by OpenMM
// (tests/tools/gromacs_energies.py, recorded in tests/data/gromacs/amber_*.ref).
// Each atom's type is the topology's, every bond and angle has GROMACS's
// constants, and the bond, angle, proper torsion, van der Waals and Coulomb
// energies are OpenMM's within 1e-4 kcal/mol. Impropers are not written in
// the topologies (which neighbour leads is each program's choice).
TEST_F(AmberSmall, TermsOfSmallMoleculesAreOpenmmsOnGromacsTopologies)
{
    for (const char* stem : {"amber_toluene", "amber_phenol", "amber_ethanol", "amber_methylamine",
                             "amber_methylammonium", "amber_acetamide", "amber_valerolactam", "amber_aceticacid",
                             "amber_acetate", "amber_methanethiol", "amber_dimethyldisulfide"}) {
        SCOPED_TRACE(stem);
        const vxtest::GromacsRef ref = vxtest::read_gromacs_ref(GMX_DIR + "/" + stem + ".ref");
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", GMX_DIR.c_str());
        std::snprintf(inname, sizeof inname, "%s.sdf", stem);
        ASSERT_EQ(read_sdf(1, 0), 1);
        show_status(type_atoms());
        ASSERT_EQ(natom, static_cast<int>(ref.type.size()));
        ffchoice.ffsel = FF_AMBER;
        ASSERT_EQ(run_setup(), 1);
        EXPECT_EQ(parmiss, 0);
        std::string want;
        for (const std::string& t : ref.type)
            want += (want.empty() ? "" : " ") + t;
        EXPECT_EQ(amber_symbols(), want);
        for (int i = 1; i <= natom; ++i)
            EXPECT_NEAR(atoms[i].charge, ref.charge[static_cast<std::size_t>(i - 1)], 1e-6) << "atom " << i;
        ASSERT_EQ(ffbonds.nffbond, static_cast<int>(ref.bonds.size()));
        for (int e = 0; e < ffbonds.nffbond; ++e) {
            const int i = ffbonds.b[e][0], j = ffbonds.b[e][1];
            const auto it = ref.bonds.find({std::min(i, j), std::max(i, j)});
            ASSERT_NE(it, ref.bonds.end()) << i << "-" << j;
            EXPECT_NEAR(bond_k[static_cast<std::size_t>(e)], it->second.first, 1e-4 * it->second.first);
            EXPECT_NEAR(bond_r0[static_cast<std::size_t>(e)], it->second.second, 1e-5);
        }
        ASSERT_EQ(angles.nangle, static_cast<int>(ref.angles.size()));
        for (int e = 0; e < angles.nangle; ++e) {
            const int i = angles.a[e][0], j = angles.a[e][1], k = angles.a[e][2];
            const auto it = ref.angles.find({std::min(i, k), j, std::max(i, k)});
            ASSERT_NE(it, ref.angles.end()) << i << "-" << j << "-" << k;
            EXPECT_NEAR(angle_k[static_cast<std::size_t>(e)], it->second.first, 1e-4 * it->second.first);
            EXPECT_NEAR(angle_theta0[static_cast<std::size_t>(e)], it->second.second, 1e-4);
        }
        terms_energy();
        EXPECT_NEAR(energies.str, ref.energy.at("bond"), 1e-4);
        EXPECT_NEAR(energies.bnd, ref.energy.at("angle"), 1e-4);
        EXPECT_NEAR(energies.tor, ref.energy.at("torsion"), 1e-4);
        EXPECT_NEAR(energies.vdw + energies.vdw14, ref.energy.at("vdw_cut"), 1e-4);
        EXPECT_NEAR(energies.qq, ref.energy.at("elec"), 1e-4);
        end_calculation();
        headless::clear();
    }
}

} // namespace
