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
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/ambersmall.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/calc_setup.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

const std::string FIXTURE = std::string(VX_TEST_DATA) + "/forcefield/amber_small.sdf";
const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";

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
            EXPECT_EQ(st.last_text(), std::string("AMBER has no atom type for ") + c.refused + REFUSAL_TAIL);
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

} // namespace
