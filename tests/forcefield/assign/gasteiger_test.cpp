// Gasteiger-Marsili charges: the parameter row of each valence state
// (planar nitrogen, sulfone sulfur, phosphorus, nitrogen by bonding) against
// Open Babel on small molecules, and the start charges that keep the charge
// a molecule is drawn with.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "forcefield/assign/kcharge.h"
#include "forcefield/ffield.h"
#include "model/atoms.h"
#include "support/termfixture.h"

#include "forcefield/ffsupport.h"

namespace {

using termfix::TAtom;
using termfix::TBond;

using fftest::CAtom;

// Atoms are numbered from 1 in the order listed, and the first two numbers of a bond refer to that
// numbering; the third is the bond order. In the first case below, {2, 3, 2} is the C=O double
// bond between atoms 2 and 3.
void load(const std::vector<CAtom>& at, const std::vector<TBond>& bonds) { fftest::load_typed(at, bonds); }

// The atom table, the atom count and the force field choice are globals that outlive a test, so
// the state is reset on both sides of each one and no result depends on the order in which tests
// run.
class GasteigerTest : public ::testing::Test {
protected:
    void SetUp() override { fftest::reset_ff_state(); }
    void TearDown() override
    {
        // Both tests unload their last case themselves before this runs, so unload has to stand
        // being called again with nothing loaded.
        termfix::unload();
        fftest::reset_ff_state();
    }
};

} // namespace

// Each molecule is built straight from its types and bonds, without reading or typing a structure,
// so a mismatch points at the choice of row or the iteration. The hydrazone and sulfonamide cases
// belong together: the type alone must not settle the row, since a nitrogen of type 8 has to come
// out planar there and one of type 9 has to come out as an amine.
TEST_F(GasteigerTest, RowOfEachValenceStateAgainstOpenBabel)
{
    struct Case {
        const char* what;
        // Each pair is the QFX type, then the atomic number: {9, 7} is a nitrogen of type 9.
        std::vector<CAtom> atoms;
        std::vector<TBond> bonds;
        // One value per atom, in the order of the atom list; a shorter list would be read past its
        // end. The molecules are neutral, so a column should add up to zero within its rounding:
        // N-methylacetamide gives -0.0002.
        std::vector<double> charge;
    } cases[] = {
        // Open Babel 3.1.1: echo SMILES | obabel -ismi -h -omol2 --partialcharge gasteiger
        // (it runs six iterations always, hence 1e-3).
        {"N-methylacetamide: the amide nitrogen takes the planar row",
         {{1, 6}, {3, 6}, {7, 8}, {9, 7}, {1, 6}, {5, 1}, {5, 1}, {5, 1}, {23, 1}, {5, 1}, {5, 1}, {5, 1}},
         {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {4, 5, 1}, {1, 6, 1}, {1, 7, 1}, {1, 8, 1}, {4, 9, 1}, {5, 10, 1}, {5, 11, 1},
          {5, 12, 1}},
         {0.0121, 0.2097, -0.2761, -0.3186, 0.0000, 0.0322, 0.0322, 0.0322, 0.1483, 0.0426, 0.0426, 0.0426}},
        {"aniline: the nitrogen on the ring takes the planar row",
         {{9, 7}, {2, 6}, {2, 6}, {2, 6}, {2, 6}, {2, 6}, {2, 6}, {23, 1}, {23, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}},
         {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 2}, {5, 6, 1}, {6, 7, 2}, {2, 7, 1}, {1, 8, 1}, {1, 9, 1}, {3, 10, 1},
          {4, 11, 1}, {5, 12, 1}, {6, 13, 1}, {7, 14, 1}},
         {-0.3580, 0.0245, -0.0410, -0.0600, -0.0616, -0.0600, -0.0410, 0.1423, 0.1423, 0.0636, 0.0618, 0.0618, 0.0618,
          0.0636}},
        {"hydrazone: an amine-typed nitrogen next to C=N takes the planar row",
         {{1, 6}, {8, 7}, {37, 7}, {2, 6}, {5, 1}, {5, 1}, {5, 1}, {23, 1}, {5, 1}, {5, 1}},
         {{1, 2, 1}, {2, 3, 1}, {3, 4, 2}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}, {2, 8, 1}, {4, 9, 1}, {4, 10, 1}},
         {0.0152, -0.2726, -0.2032, 0.0088, 0.0441, 0.0441, 0.0441, 0.1675, 0.0760, 0.0760}},
        {"sulfonamide: a planar-typed nitrogen with no pi neighbour takes the amine row",
         {{1, 6}, {9, 7}, {18, 16}, {7, 8}, {7, 8}, {1, 6}, {5, 1}, {5, 1}, {5, 1}, {23, 1}, {5, 1}, {5, 1}, {5, 1}},
         {{1, 2, 1}, {2, 3, 1}, {3, 4, 2}, {3, 5, 2}, {3, 6, 1}, {1, 7, 1}, {1, 8, 1}, {1, 9, 1}, {2, 10, 1}, {6, 11, 1},
          {6, 12, 1}, {6, 13, 1}},
         {0.0055, -0.1978, 0.0263, -0.1585, -0.1585, 0.0705, 0.0405, 0.0405, 0.0405, 0.1473, 0.0479, 0.0479, 0.0479}},
        {"dimethyl sulfone: the sulfone sulfur row",
         {{1, 6}, {18, 16}, {7, 8}, {7, 8}, {1, 6}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}},
         {{1, 2, 1}, {2, 3, 2}, {2, 4, 2}, {2, 5, 1}, {1, 6, 1}, {1, 7, 1}, {1, 8, 1}, {5, 9, 1}, {5, 10, 1}, {5, 11, 1}},
         {0.0541, -0.0366, -0.1749, -0.1749, 0.0541, 0.0463, 0.0463, 0.0463, 0.0463, 0.0463, 0.0463}},
        {"trimethylphosphine: phosphorus takes part",
         {{1, 6}, {25, 15}, {1, 6}, {1, 6}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}},
         {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}, {3, 8, 1}, {3, 9, 1}, {3, 10, 1}, {4, 11, 1},
          {4, 12, 1}, {4, 13, 1}},
         {-0.0447, -0.1154, -0.0447, -0.0447, 0.0277, 0.0277, 0.0277, 0.0277, 0.0277, 0.0277, 0.0277, 0.0277, 0.0277}},
    };
    for (const Case& c : cases) {
        // Set again for each case before loading, so that no case relies on what the previous
        // unload left behind.
        ffchoice.ffparm = FF_QFX;
        load(c.atoms, c.bonds);
        gasteiger_charges();
        // Atoms count from 1 and the reference list from 0, so atom 1 is compared with charge[0].
        for (int i = 1; i <= natom; ++i)
            EXPECT_NEAR(atoms[i].charge, c.charge[static_cast<std::size_t>(i - 1)], 1e-3) << c.what << " atom " << i;
        termfix::unload();
    }
}

// No outside reference is used here. Each case checks two properties: the charges add up to the
// molecule's total, and atoms in equivalent positions end equal.
TEST_F(GasteigerTest, KeepsTheChargeTheMoleculeIsDrawnWith)
{
    struct FAtom {
        int type;
        int atnum;
        float fcharge;
    };
    struct Case {
        const char* what;
        std::vector<FAtom> atoms;
        std::vector<TBond> bonds;
        // The sum of the formal charges in each case but the first. The ammonium has none drawn
        // and must still total 1.0, which can then come only from its types.
        double total;
        // Atom numbers start at 1, which leaves 0 free to mean no pair, as for the lone chloride.
        // The pairs are hydrogens on one atom or oxygens sharing a charge; nitromethane names its
        // hydrogens 5 and 7, because its two oxygens differ in type and bond order.
        std::array<int, 2> equal;   // two atoms that must end equal (0 0: none)
    } cases[] = {
        {"ammonium built by type, no formal charges", {{41, 7, 0}, {23, 1, 0}, {23, 1, 0}, {23, 1, 0}, {23, 1, 0}},
         {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}}, 1.0, {2, 5}},
        {"thiolate drawn S-", {{1, 6, 0}, {15, 16, -1}, {5, 1, 0}, {5, 1, 0}, {5, 1, 0}},
         {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}}, -1.0, {3, 5}},
        {"chloride ion", {{12, 17, -1}}, {}, -1.0, {0, 0}},
        {"oxonium drawn O+", {{46, 8, 1}, {21, 1, 0}, {21, 1, 0}, {21, 1, 0}}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}}, 1.0,
         {2, 4}},
        // The singly bonded oxygen of a nitro group drawn N+ O- takes the
        // shared (-0.5) type: by type alone the group would start at +0.5.
        {"nitromethane drawn N+ O-",
         {{1, 6, 0}, {41, 7, 1}, {7, 8, 0}, {66, 8, -1}, {5, 1, 0}, {5, 1, 0}, {5, 1, 0}},
         {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}}, 0.0, {5, 7}},
        {"dimethyl sulfone drawn S2+ O- O-",
         {{1, 6, 0}, {18, 16, 2}, {66, 8, -1}, {66, 8, -1}, {1, 6, 0}},
         {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}, {2, 5, 1}}, 0.0, {3, 4}},
        // The carboxylate's charge drawn on one oxygen: the two oxygens keep
        // the shared start and end equal.
        {"acetate drawn with the charge on one oxygen",
         {{1, 6, 0}, {3, 6, 0}, {66, 8, 0}, {66, 8, -1}, {5, 1, 0}, {5, 1, 0}, {5, 1, 0}},
         {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}}, -1.0, {3, 4}},
        {"acetate beside a nitromethane drawn N+ O-: each molecule by its own drawing",
         {{1, 6, 0}, {3, 6, 0}, {66, 8, 0}, {66, 8, -1}, {5, 1, 0}, {5, 1, 0}, {5, 1, 0},
          {1, 6, 0}, {41, 7, 1}, {7, 8, 0}, {66, 8, -1}, {5, 1, 0}, {5, 1, 0}, {5, 1, 0}},
         {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1},
          {8, 9, 1}, {9, 10, 2}, {9, 11, 1}, {8, 12, 1}, {8, 13, 1}, {8, 14, 1}}, -1.0, {3, 4}},
    };
    for (const Case& c : cases) {
        ffchoice.ffparm = FF_QFX;
        std::vector<CAtom> ca;
        // Only type and element go through the loader; the formal charges are held back for the
        // loop after it.
        for (const FAtom& a : c.atoms)
            ca.push_back({a.type, a.atnum});
        load(ca, c.bonds);
        // Has to stand between load, which fills the atom table, and gasteiger_charges, which
        // takes its start charges from these values as well as from the types.
        for (int i = 1; i <= natom; ++i)
            atoms[i].fcharge = c.atoms[static_cast<std::size_t>(i - 1)].fcharge;
        gasteiger_charges();
        double total = 0.0;
        for (int i = 1; i <= natom; ++i)
            total += atoms[i].charge;
        // The iteration only moves charge between bonded atoms, so the sum stays at that of the
        // start charges. That is why this limit can be far tighter than the 1e-3 used against Open
        // Babel.
        EXPECT_NEAR(total, c.total, 1e-9) << c.what;
        if (c.equal[0] != 0) {
            // Equivalent atoms that start equal go through the same arithmetic, so only rounding
            // may separate them.
            EXPECT_NEAR(atoms[c.equal[0]].charge, atoms[c.equal[1]].charge, 1e-12) << c.what;
        }
        termfix::unload();
    }
}
