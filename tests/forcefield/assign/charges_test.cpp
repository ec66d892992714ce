// Charge models of the charge step on small fixtures: MMFF94 formal-charge
// sharing and bond-charge increments (with the empirical increment for a
// pair the table lacks), the QFX/MM3 charges from bond dipoles, formal
// charges by type and per-type overrides, Gasteiger-Marsili, the bond
// dipoles, and the copy into atoms.qpi.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/assign/keys.h"
#include "forcefield/ffield.h"
#include "forcefield/params/paramindex.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "model/atoms.h"
#include "graphics/display.h"
#include "shell/commands.h"
#include "platform/headless_menu.h"
#include "support/termfixture.h"
#include "../resources/resource.h"

#include "forcefield/ffsupport.h"
#include "support/calc_setup.h"

namespace {

using termfix::TAtom;
using termfix::TBond;

using fftest::CAtom;

// Atoms of the given types and elements (type_qfx = type), bonded as given.
void load(const std::vector<CAtom>& at, const std::vector<TBond>& bonds)
{
    // The steps here fix an order for the tests. Whatever a test sets on atoms, flags, reference
    // lengths or bond_deloc has to come after this call, since load replaces the structure and
    // clears the delocalisation flags. The second step sizes bond_deloc to the bond list just
    // built, so a test can then mark one bond by its index.
    fftest::load_typed(at, bonds);
    bond_deloc.assign(static_cast<std::size_t>(ffbonds.nffbond), 0);
}

void set_mmffchrg(int type, float pbci, float fcadj, float fcharge)
{
    // The row is addressed by the type number itself and count stays as it is, whereas add_charge
    // appends to this same table at count. A test should use one of the two helpers, or the
    // appended rows can land on a type's own row.
    chargeprm.row[static_cast<std::size_t>(type)] = {type, pbci, fcadj, fcharge};
}

void add_bci(ParamTable<BndChrgPrm, MAXBNDCHRGPRM>& t, int t1, int t2, float w)
{
    // The key packs both types into one number in the order given: (1, 5) becomes 105, but (6, 1)
    // becomes 601 and not 106. Callers therefore pass the smaller type first, except where a test
    // wants a row that the lookup misses. The second type must stay below 100 to keep keys
    // distinct.
    t.row[static_cast<std::size_t>(t.count++)] = {t1 * 100 + t2, w};
}

void add_dipole(int t1, int t2, float mu)
{
    // Rows are appended, and the key text comes from the shared make_key, so the fixture's format
    // follows the code's own. snprintf bounds the copy to the key field and terminates it.
    DipolePrm& r = dipoleprm.row[static_cast<std::size_t>(dipoleprm.count++)];
    std::snprintf(r.key, sizeof r.key, "%s", make_key({t1, t2}).s);
    r.bmom = mu;
}

void add_pibond(int t1, int t2, float mu)
{
    // The moment of a pi bond sits in the third parameter of the row, not in a field of its own.
    // The presence flag has to be raised along with the row: with the flag at 0 the lookup passes
    // over the pi table even if rows are in it, which BondDipolesAndTheirEnds uses in its last
    // part.
    PiBondPrm& r = pibondprm.row[static_cast<std::size_t>(pibondprm.count++)];
    std::snprintf(r.key, sizeof r.key, "%s", make_key({t1, t2}).s);
    r.p[2] = mu;
    pibond_present[0] = 1;
}

void add_charge(int type, float q)
{
    chargeprm.row[static_cast<std::size_t>(chargeprm.count++)] = {type, q, 0.0f, 0.0f};
}

double total_charge()
{
    // Atoms are numbered from 1 to natom inclusive, so entry 0 is left out of the sum.
    double s = 0.0;
    for (int i = 1; i <= natom; ++i)
        s += atoms[i].charge;
    return s;
}

class ChargeTest : public ::testing::Test {
protected:
    // The state is reset on both sides of a test, so force-field choices and appended rows neither
    // come in from an earlier test nor reach a later one. On the way out the structure is unloaded
    // first, then the parameters are reset.
    void SetUp() override { fftest::reset_ff_state(); }
    void TearDown() override
    {
        termfix::unload();
        fftest::reset_ff_state();
    }
};

// ---------------------------------------------------------------------------
// MMFF94 formal charges

struct SharingCase {
    const char* what;
    // Atoms and bonds are in the form load takes. Bonds name atoms by their number from 1, while
    // the expected and drawn charges are vectors from 0, so entry i belongs to atom i + 1.
    std::vector<CAtom> atoms;
    std::vector<TBond> bonds;
    std::vector<float> fcharge;   // expected mmff_formal after mmff_charges
    std::vector<float> drawn = {};   // atoms.fcharge as the structure gives it (empty: none)
};

TEST_F(ChargeTest, MmffFormalChargeSharing)
{
    // The table values act as a sign that a type takes part, not as the result: type 32 holds -0.5
    // throughout, yet the expected share runs from 0 to -1 with the bonds around the centre.
    set_mmffchrg(32, 0, 0, -0.5f);
    set_mmffchrg(72, 0, 0, -0.5f);
    set_mmffchrg(81, 0, 0, 0.5f);
    set_mmffchrg(76, 0, 0, -0.25f);
    const float third = 1.0f / 3.0f;
    // Without drawn charges the share on carbon is the number of single-bonded terminal atoms over
    // the number of terminal atoms: one of two gives -0.5, two of two -1, none of two 0. Two of
    // three on sulfur gives -2/3, and three of four on phosphorus -0.75. Phosphorus or type 73
    // with two double bonds still gives -0.5. With drawn charges the group's sum is divided
    // instead: perchlorate has 3 - 4 = -1 over four oxygens, so -0.25 each, and the sulfone has 2
    // - 2 = 0.
    const SharingCase cases[] = {
        {"carboxylate, single and double", {{41, 6}, {32, 8}, {32, 8}}, {{1, 2, 1}, {1, 3, 2}}, {0, -0.5f, -0.5f}},
        {"carboxylate, two single", {{41, 6}, {32, 8}, {32, 8}}, {{1, 2, 1}, {1, 3, 1}}, {0, -1, -1}},
        {"carboxylate, two double", {{41, 6}, {32, 8}, {32, 8}}, {{1, 2, 2}, {1, 3, 2}}, {0, 0, 0}},
        {"phosphorus with two, both double", {{25, 15}, {32, 8}, {32, 8}}, {{1, 2, 2}, {1, 3, 2}}, {0, -0.5f, -0.5f}},
        {"type 73 centre with two", {{73, 16}, {32, 8}, {32, 8}}, {{1, 2, 2}, {1, 3, 2}}, {0, -0.5f, -0.5f}},
        {"nitro", {{45, 7}, {32, 8}, {32, 8}}, {{1, 2, 1}, {1, 3, 2}}, {0, 0, 0}},
        {"three, two single", {{18, 16}, {32, 8}, {32, 8}, {32, 8}}, {{1, 2, 1}, {1, 3, 1}, {1, 4, 2}},
         {0, -2 * third, -2 * third, -2 * third}},
        {"four, three single", {{25, 15}, {32, 8}, {32, 8}, {32, 8}, {32, 8}},
         {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 2}}, {0, -0.75f, -0.75f, -0.75f, -0.75f}},
        {"lone oxygen", {{68, 7}, {32, 8}}, {{1, 2, 1}}, {0, 0}},
        {"coordinated oxygen not counted", {{41, 6}, {32, 8}, {32, 8}, {32, 8}}, {{1, 2, 1}, {1, 3, 2}, {1, 4, 9}},
         {0, -0.5f, -0.5f, -0.5f}},
        {"thiolate on carbon", {{1, 6}, {72, 16}}, {{1, 2, 1}}, {0, -1}},
        {"terminal sulfur on phosphorus", {{25, 15}, {72, 16}}, {{1, 2, 2}}, {0, 0}},
        {"two terminal sulfurs", {{41, 6}, {72, 16}, {72, 16}}, {{1, 2, 1}, {1, 3, 2}}, {0, -0.5f, -0.5f}},
        {"imidazolium-like, two N", {{81, 7}, {80, 6}, {81, 7}}, {{1, 2, 2}, {2, 3, 1}}, {0.5f, 0, 0.5f}},
        {"guanidinium-like, three N of any type", {{81, 7}, {80, 6}, {40, 7}, {8, 7}},
         {{1, 2, 2}, {2, 3, 1}, {2, 4, 1}}, {third, 0, third, third}},
        {"no type-80 neighbour", {{81, 7}, {1, 6}}, {{1, 2, 1}}, {1, 0}},
        {"zero table value starts nothing", {{41, 6}, {6, 8}, {6, 8}}, {{1, 2, 1}, {1, 3, 2}}, {0, 0, 0}},
        // Groups drawn charge-separated share the charge drawn.
        {"sulfone drawn S2+ with two O-", {{18, 16}, {32, 8}, {32, 8}}, {{1, 2, 1}, {1, 3, 1}}, {0, 0, 0},
         {2, -1, -1}},
        {"perchlorate drawn Cl3+ with four O-", {{77, 17}, {32, 8}, {32, 8}, {32, 8}, {32, 8}},
         {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}}, {0, -0.25f, -0.25f, -0.25f, -0.25f}, {3, -1, -1, -1, -1}},
        {"oxygen and sulfur on one phosphorus share", {{25, 15}, {32, 8}, {72, 16}}, {{1, 2, 2}, {1, 3, 1}},
         {0, -0.5f, -0.5f}, {0, 0, -1}},
        {"nitro drawn N+ with O-", {{45, 7}, {32, 8}, {32, 8}}, {{1, 2, 1}, {1, 3, 2}}, {0, 0, 0}, {1, -1, 0}},
        // Anionic 5-ring nitrogens share -1; a diazonium nitrogen is +1.
        {"1,2,4-triazolate", {{76, 7}, {76, 7}, {78, 6}, {76, 7}, {78, 6}},
         {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 1}, {5, 1, 2}}, {-third, -third, 0, -third, 0}},
        {"tetrazolate", {{76, 7}, {76, 7}, {76, 7}, {76, 7}, {78, 6}},
         {{1, 2, 1}, {2, 3, 2}, {3, 4, 1}, {4, 5, 1}, {5, 1, 2}}, {-0.25f, -0.25f, -0.25f, -0.25f, 0}},
        {"diazonium", {{37, 6}, {61, 7}, {42, 7}}, {{1, 2, 1}, {2, 3, 3}}, {0, 1, 0}},
        {"isonitrile", {{1, 6}, {61, 7}, {60, 6}}, {{1, 2, 1}, {2, 3, 3}}, {0, 0, 0}},
    };
    for (const SharingCase& c : cases) {
        load(c.atoms, c.bonds);
        // Drawn charges go in after load and before mmff_charges, which reads them to choose the
        // sharing. For a case with an empty list the loop does nothing, and the check below then
        // expects 0 on every atom.
        for (std::size_t i = 0; i < c.drawn.size(); ++i)
            atoms[i + 1].fcharge = c.drawn[i];
        mmff_charges();
        for (int i = 1; i <= natom; ++i) {
            EXPECT_NEAR(mmff_formal[static_cast<std::size_t>(i)], c.fcharge[static_cast<std::size_t>(i - 1)], 1e-6)
                << c.what << " atom " << i;
            // The charges drawn stay as they were.
            EXPECT_EQ(atoms[i].fcharge, c.drawn.empty() ? 0.0f : c.drawn[static_cast<std::size_t>(i - 1)]) << c.what;
        }
        // Each case unloads its own structure so the next one starts from none. TearDown calls
        // unload once more after the last case, with nothing loaded.
        termfix::unload();
    }
}

// ---------------------------------------------------------------------------
// MMFF94 charge assembly

TEST_F(ChargeTest, MmffIncrementsMoveChargeToTheHigherType)
{
    // The increment w is taken from the atom of the lower type and given to the atom of the higher
    // type. Atom 1 loses 0.10 to atom 2. In the bond between the two type-5 atoms, atom 2 gains
    // 0.02 and atom 3 loses it, which gives 0.12 and 0.08. Only the types matter here, not whether
    // the elements make a real molecule.
    ffchoice.ffparm = FF_MMFF94;
    // 1-2-3-1 chain: types 1, 5, 5, 1; bonds 1-5 (0.10), 5-5 (0.02).
    add_bci(bndchrgprm, 1, 5, 0.10f);
    add_bci(bndchrgprm, 5, 5, 0.02f);
    load({{1, 6}, {5, 1}, {5, 1}, {1, 6}}, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}});
    run_shown(kcharge);
    EXPECT_NEAR(atoms[1].charge, -0.10, 1e-7);
    EXPECT_NEAR(atoms[2].charge, 0.10 + 0.02, 1e-7);   // equal types: the lower atom number gains w
    EXPECT_NEAR(atoms[3].charge, 0.10 - 0.02, 1e-7);
    EXPECT_NEAR(atoms[4].charge, -0.10, 1e-7);
    // The comparison is exact because qpi should hold the very same double converted to float,
    // with no arithmetic in between.
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].qpi, static_cast<float>(atoms[i].charge));
}

TEST_F(ChargeTest, MmffMissingIncrementTakesThePartialIncrementDifference)
{
    ffchoice.ffparm = FF_MMFF94;
    set_mmffchrg(1, 0.0f, 0, 0);
    set_mmffchrg(6, -0.25f, 0, 0);
    set_mmffchrg(37, -0.10f, 0, 0);
    // This row gets key 601, while the lookup for a bond between types 1 and 6 asks for 106. If
    // the order were ignored, the two atoms would come out at -0.5 and 0.5 or the reverse, far
    // from the 0.25 expected below.
    add_bci(bndchrgprm, 6, 1, 0.5f);      // written higher type first: never found
    add_bci(bndchrgprm, 37, 37, 0.3f);    // general table only; the bond below is delocalised
    load({{1, 6}, {6, 8}, {37, 6}, {37, 6}}, {{1, 2, 1}, {3, 4, 1}});
    // Entry 1 is the second bond, 3-4. The flag is set after load, which clears it.
    bond_deloc[1] = 1;
    run_shown(kcharge);
    // C-O: w = pbci(6) - pbci(1) = -0.25 moves from type 1 to type 6.
    EXPECT_NEAR(atoms[1].charge, 0.25, 1e-7);
    EXPECT_NEAR(atoms[2].charge, -0.25, 1e-7);
    // Delocalised 37-37 bond missing from the delocalised table: pbci
    // difference 0, the general row is not taken.
    EXPECT_NEAR(atoms[3].charge, 0.0, 1e-7);
    EXPECT_NEAR(atoms[4].charge, 0.0, 1e-7);
}

TEST_F(ChargeTest, MmffDelocalisedBondReadsTheDelocalisedTable)
{
    ffchoice.ffparm = FF_MMFF94;
    // Both tables hold the pair with clearly different values, so the result tells which one was
    // read: 0.04 for the delocalised table, 0.9 for the general one.
    add_bci(bndchrgprm, 1, 37, 0.9f);
    add_bci(bndchrgdelprm, 1, 37, 0.04f);
    load({{1, 6}, {37, 6}}, {{1, 2, 1}});
    bond_deloc[0] = 1;
    run_shown(kcharge);
    EXPECT_NEAR(atoms[2].charge, 0.04, 1e-7);
}

TEST_F(ChargeTest, MmffFormalChargeTermsAndTotal)
{
    ffchoice.ffparm = FF_MMFF94;
    // Carboxylate O-(type 32, fcadj 0.5, valence 1) on C (41, valence 3)
    // bonded to an H-like type-5 atom; sodium-like metal 301 with +1.
    atomprm[32].valence = 1;
    atomprm[41].valence = 3;
    set_mmffchrg(32, 0, 0.5f, -0.5f);
    set_mmffchrg(41, 0, 0, 0);
    set_mmffchrg(301, 0, 0.7f, 1.0f);
    // Type 32 is the lower type and loses w = -0.1, so each oxygen rises by 0.1 and the carbon
    // falls by 0.1 per bond. The pair 5-41 has no row and no partial increments, so the type-5
    // atom stays at 0.
    add_bci(bndchrgprm, 32, 41, -0.1f);   // pair (32, 41): w moves to 41
    load({{41, 6}, {32, 8}, {32, 8}, {5, 1}, {301, 11}}, {{1, 2, 1}, {1, 3, 2}, {1, 4, 1}});
    run_shown(kcharge);
    // O: gives -0.1 away (+0.1), (1 - 1 * 0.5) * -0.5 = -0.25.
    EXPECT_NEAR(atoms[2].charge, 0.1 - 0.25, 1e-6);
    EXPECT_NEAR(atoms[3].charge, 0.1 - 0.25, 1e-6);
    // C: receives 2 * -0.1, plus 0.5 * -0.5 from each oxygen.
    EXPECT_NEAR(atoms[1].charge, -0.2 - 0.5, 1e-6);
    // The metal takes its whole formal charge, no adjustment.
    EXPECT_NEAR(atoms[5].charge, 1.0, 1e-7);
    // The formal-charge terms cancel by construction: an oxygen gives up valence * fcadj = 0.5 of
    // its -0.5, and its one neighbour receives just that. The sum is 2 * -0.15 on the oxygens,
    // -0.7 on the carbon and 1.0 on the metal. A valence that differs from the number of
    // neighbours would break this balance.
    EXPECT_NEAR(total_charge(), 0.0, 1e-6);
    // A second run gives the same charges.
    std::vector<double> first;
    for (int i = 1; i <= natom; ++i)
        first.push_back(atoms[i].charge);
    // The step has to build the charges from zero on each run. If it added to what it found, each
    // oxygen would go from -0.15 to -0.30 here.
    run_shown(kcharge);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].charge, first[static_cast<std::size_t>(i - 1)]);
}

TEST_F(ChargeTest, MmffPhosphorusAndSulfurDropTheirFormalCharge)
{
    ffchoice.ffparm = FF_MMFF94;
    // Types 25 and 18 are given +1 so that a charge kept by mistake would show on atoms 1 and 2.
    // Type 72 holds -0.5 in the table but ends at -1, since it is the only terminal sulfur on its
    // carbon and has a single bond.
    set_mmffchrg(25, 0, 0, 1.0f);
    set_mmffchrg(18, 0, 0, 1.0f);
    set_mmffchrg(72, 0, 0, -0.5f);
    load({{25, 15}, {18, 16}, {1, 6}, {72, 16}}, {{3, 4, 1}});
    run_shown(kcharge);
    EXPECT_EQ(mmff_formal[1], 0.0f);
    EXPECT_EQ(mmff_formal[2], 0.0f);
    EXPECT_EQ(mmff_formal[4], -1.0f);   // terminal sulfur keeps it
    EXPECT_NEAR(atoms[1].charge, 0.0, 1e-7);
    EXPECT_NEAR(atoms[2].charge, 0.0, 1e-7);
    EXPECT_NEAR(atoms[4].charge, -1.0, 1e-7);
}

// ---------------------------------------------------------------------------
// QFX and MM3: bond dipoles, formal charges by type, overrides

struct DipoleCase {
    const char* what;
    int ff;
    std::vector<CAtom> atoms;
    std::vector<TBond> bonds;
    // Expected charges in atom order, entry 0 for atom 1.
    std::vector<double> charge;
};

TEST_F(ChargeTest, BondDipoleChargesFormalChargesAndOverrides)
{
    add_dipole(1, 6, 0.44f);      // C-O
    add_dipole(1, 2, 0.30f);      // C(sp3)-C(sp2): also serves the type-40 rule
    add_dipole(3, 40, 0.20f);
    add_dipole(40, 40, 0.10f);
    add_dipole(1, 300, 1.00f);
    add_pibond(2, 2, 0.50f);
    add_dipole(2, 2, 9.0f);       // never read for a pi-pi bond
    const double r0 = 1.4;
    // Each end of the bond takes half of moment * 0.42 / length, with opposite signs. For C-O this
    // is 0.44 * 0.42 / 1.4 = 0.132, so 0.066 on carbon and -0.066 on oxygen. The product is
    // rounded to float before it is halved, and the expected values follow the same steps.
    const double q44 = static_cast<float>(0.44 * 0.42 / r0) * 0.5;
    const double q30 = static_cast<float>(0.30 * 0.42 / r0) * 0.5;
    const double q20 = static_cast<float>(0.20 * 0.42 / r0) * 0.5;
    const double q10 = static_cast<float>(0.10 * 0.42 / r0) * 0.5;
    const double q100 = static_cast<float>(1.00 * 0.42 / r0) * 0.5;
    // The smaller type comes first in the key and is the positive end, whatever the atom order.
    // For 40-1 under QFX, 40 is replaced by 2, so the row 1-2 is read and the type-1 atom becomes
    // positive; MM3 makes no such change and finds nothing. Type 305 is looked up as 300. The
    // -0.83 on type 66 is the sum of one share for each of its two neighbours.
    const DipoleCase cases[] = {
        {"C-O: the first type in the key is the positive end", FF_QFX, {{1, 6}, {6, 8}}, {{1, 2, 1}}, {q44, -q44}},
        {"O-C in the other atom order", FF_QFX, {{6, 8}, {1, 6}}, {{1, 2, 1}}, {-q44, q44}},
        {"40-1 looked up as 1-2", FF_QFX, {{40, 6}, {1, 6}}, {{1, 2, 1}}, {-q30, q30}},
        {"40-3 keeps 40", FF_QFX, {{40, 6}, {3, 6}}, {{1, 2, 1}}, {-q20, q20}},
        {"40-40, equal types: first atom positive", FF_QFX, {{40, 6}, {40, 6}}, {{1, 2, 1}}, {q10, -q10}},
        {"40-1 under MM3 has no row", FF_MM3, {{40, 6}, {1, 6}}, {{1, 2, 1}}, {0, 0}},
        {"metal counted as 300", FF_QFX, {{1, 6}, {305, 19}}, {{1, 2, 1}}, {q100, -q100}},
        {"type 66 shares without a dipole row", FF_QFX, {{3, 6}, {66, 8}, {18, 16}}, {{1, 2, 1}, {2, 3, 1}},
         {0, -0.5 - 0.33, 0}},
        {"16 and 30 +1", FF_QFX, {{16, 16}, {30, 6}}, {}, {1, 1}},
        {"41 +1 unless next to 42", FF_QFX, {{41, 7}, {42, 8}, {41, 7}}, {{1, 2, 1}}, {0, -1, 1}},
        {"46 +1 unless triple", FF_QFX, {{46, 7}, {46, 7}, {4, 6}}, {{2, 3, 3}}, {1, 0, 0}},
        {"27, 42, 48 -1; 58 +1", FF_MM3, {{27, 8}, {42, 8}, {48, 8}, {58, 7}}, {}, {-1, -1, -1, 1}},
        {"halide -1 only when alone", FF_QFX, {{11, 9}, {12, 17}, {1, 6}}, {{2, 3, 1}}, {-1, 0, 0}},
    };
    for (const DipoleCase& c : cases) {
        ffchoice.ffparm = c.ff;
        ffchoice.elecmode = ELEC_QQ;
        load(c.atoms, c.bonds);
        // The charge is divided by the reference length, so the lengths must be filled between
        // load and kcharge. Running to the size of the array also covers the cases that have no
        // bonds.
        for (std::size_t e = 0; e < bond_r0.size(); ++e)
            bond_r0[e] = r0;
        run_shown(kcharge);
        for (int i = 1; i <= natom; ++i) {
            EXPECT_NEAR(atoms[i].charge, c.charge[static_cast<std::size_t>(i - 1)], 1e-7) << c.what << " atom " << i;
            EXPECT_EQ(atoms[i].qpi, static_cast<float>(atoms[i].charge)) << c.what;
        }
        termfix::unload();
    }
}

TEST_F(ChargeTest, PiBondsTakeThePiTableAndPiAtomsNoFormalCharge)
{
    ffchoice.ffparm = FF_QFX;
    add_pibond(2, 2, 0.50f);
    // The pair 2-2 is in both tables. The pi row gives about 0.078 per atom; reading this one
    // instead would give about 1.41.
    add_dipole(2, 2, 9.0f);
    add_charge(7, -0.3f);
    load({{2, 6}, {2, 6}, {16, 16}, {7, 8}}, {{1, 2, 2}});
    bond_r0[0] = 1.34;
    // All four atoms become pi atoms, including the two with no bond. Type 16 would otherwise take
    // the +1 seen in the previous test.
    for (int i = 1; i <= natom; ++i)
        atoms[i].flags |= AF_PI;
    run_shown(kcharge);
    const double q = static_cast<float>(0.50 * 0.42 / 1.34) * 0.5;
    EXPECT_NEAR(atoms[1].charge, q, 1e-7);
    EXPECT_NEAR(atoms[2].charge, -q, 1e-7);
    EXPECT_NEAR(atoms[3].charge, 0.0, 1e-7);    // pi atom of type 16: no +1
    EXPECT_NEAR(atoms[4].charge, -0.3, 1e-7);   // pi atom with a charge row: the row
}

TEST_F(ChargeTest, QfxMetalKeepsItsChargeOtherModelsClearIt)
{
    add_charge(5, 0.1f);
    for (int ff : {FF_QFX, FF_MM2TEST}) {
        ffchoice.ffparm = ff;
        load({{305, 19}, {5, 1}}, {});
        // The charge is preset after load, to see whether kcharge leaves it or clears it. The
        // type-5 atom serves as a control: its row applies under both models.
        atoms[1].charge = 1.0;
        run_shown(kcharge);
        EXPECT_NEAR(atoms[1].charge, ff == FF_QFX ? 1.0 : 0.0, 1e-12) << ff;
        EXPECT_NEAR(atoms[2].charge, 0.1, 1e-7) << ff;   // the per-type row
        termfix::unload();
    }
}

TEST_F(ChargeTest, PerTypeModelWithoutRowsLeavesZero)
{
    ffchoice.ffparm = FF_MM2TEST;
    load({{1, 6}, {6, 8}}, {{1, 2, 1}});
    // The preset value must be gone afterwards, which shows that atoms without a row are set to 0
    // and not merely skipped.
    atoms[1].charge = 0.7;
    add_dipole(1, 6, 0.44f);   // not read by this model
    run_shown(kcharge);
    EXPECT_EQ(atoms[1].charge, 0.0);
    EXPECT_EQ(atoms[2].charge, 0.0);
}

// ---------------------------------------------------------------------------
// Bond dipoles

TEST_F(ChargeTest, BondDipolesAndTheirEnds)
{
    // These rows cover the ways a bond can be resolved: an ordinary row, a row of moment 0, a pi
    // row, a pi pair found only in the dipole table, and a pair with no row.
    add_dipole(1, 6, 0.44f);
    add_dipole(2, 2, 0.05f);
    add_dipole(1, 1, 0.0f);
    add_pibond(2, 40, 0.3f);
    // 1:C(1) 2:O(6) 3:C(1) 4:C(2,pi) 5:C(2,pi) 6:C(40,pi) 7:C(5)
    load({{1, 6}, {6, 8}, {1, 6}, {2, 6}, {2, 6}, {40, 6}, {5, 1}},
         {{2, 1, 1}, {1, 3, 1}, {4, 5, 2}, {5, 6, 1}, {6, 7, 1}});
    for (int i : {4, 5, 6})
        atoms[i].flags |= AF_PI;
    kdipole();
    ASSERT_EQ(bond_dipole.size() >= 5, true);
    for (int e = 0; e < ffbonds.nffbond; ++e) {
        // The branches find each bond by its atoms, lower number first, and not by its place in
        // the list. The first bond is loaded as 2-1 and is matched here as 1-2. A bond added to
        // the fixture needs its own branch to be checked.
        const int a = ffbonds.b[e][0], b = ffbonds.b[e][1];
        const auto u = static_cast<std::size_t>(e);
        if (a == 1 && b == 2) {
            EXPECT_NEAR(bond_dipole[u], 0.44, 1e-7);
            EXPECT_EQ(bond_dipole_ends[u], (std::array<int, 2>{1, 2}));
        } else if (a == 1 && b == 3) {   // a row of moment 0: ends set, no moment
            EXPECT_EQ(bond_dipole[u], 0.0);
            EXPECT_EQ(bond_dipole_ends[u], (std::array<int, 2>{1, 3}));
        } else if (a == 4 && b == 5) {   // pi pair missing from the pi table: the dipole table
            EXPECT_NEAR(bond_dipole[u], 0.05, 1e-7);
            EXPECT_EQ(bond_dipole_ends[u], (std::array<int, 2>{4, 5}));
        } else if (a == 5 && b == 6) {
            EXPECT_NEAR(bond_dipole[u], 0.3, 1e-7);
            EXPECT_EQ(bond_dipole_ends[u], (std::array<int, 2>{5, 6}));
        } else if (a == 6 && b == 7) {   // no row: no dipole
            // Ends of -1 mean that no row was found. A row of moment 0 has the same dipole value,
            // so only the ends tell the two apart.
            EXPECT_EQ(bond_dipole[u], 0.0);
            EXPECT_EQ(bond_dipole_ends[u], (std::array<int, 2>{-1, -1}));
        }
    }
    // Without pi-bond lines, the pi pair is looked up in the dipole table.
    pibond_present[0] = 0;
    // The pi row of 0.3 is still in its table, so a result of 0.7 shows that the flag alone
    // decides. It also shows that a second run replaces the dipoles of the first.
    add_dipole(2, 40, 0.7f);
    kdipole();
    for (int e = 0; e < ffbonds.nffbond; ++e)
        if (ffbonds.b[e][0] == 5 && ffbonds.b[e][1] == 6) {
            EXPECT_NEAR(bond_dipole[static_cast<std::size_t>(e)], 0.7, 1e-7);
        }
}

TEST_F(ChargeTest, BondDipoleEndsPutTheSmallerTypeFirst)
{
    add_dipole(1, 6, 0.44f);
    load({{6, 8}, {1, 6}}, {{1, 2, 1}});
    kdipole();
    // Atom 2 has type 1 and atom 1 has type 6, so the ends read 2, 1. The order follows the types,
    // not the atom numbers.
    EXPECT_EQ(bond_dipole_ends[0], (std::array<int, 2>{2, 1}));
}

// ---------------------------------------------------------------------------
// Gasteiger-Marsili

TEST_F(ChargeTest, GasteigerSmallMolecules)
{
    struct Case {
        const char* what;
        int ff;
        std::vector<CAtom> atoms;
        std::vector<TBond> bonds;
        std::vector<double> charge;
        // A tolerance of 0 asks for the exact value and is used where no charge may be exchanged:
        // an atom with no bond, or a bond whose one end has no parameters.
        double tol;
    } cases[] = {
        {"HF", FF_QFX, {{11, 9}, {5, 1}}, {{1, 2, 1}}, {-0.2669, 0.2669}, 1e-4},
        {"water", FF_MMFF94, {{6, 8}, {21, 1}, {21, 1}}, {{1, 2, 1}, {1, 3, 1}}, {-0.4105, 0.2052, 0.2052}, 1e-4},
        {"water under OPLS-UA", FF_OPLSUA, {{6, 8}, {21, 1}, {21, 1}}, {{1, 2, 1}, {1, 3, 1}},
         {-0.6773, 0.3386, 0.3386}, 2e-4},
        {"isolated type 42", FF_QFX, {{42, 8}}, {}, {-1.0}, 0},
        {"type without parameters keeps its start", FF_QFX, {{19, 14}, {5, 1}}, {{1, 2, 1}}, {0.0, 0.0}, 0},
        {"type beyond the table", FF_QFX, {{150, 6}, {5, 1}}, {{1, 2, 1}}, {0.0, 0.0}, 0},
        // The row by bonding where one type covers two hybridisations;
        // Open Babel 3.1.1: echo SMILES | obabel -ismi -h -omol2 --partialcharge gasteiger
        // (its own iteration count, hence 1e-3).
        {"methyl acetate: the ester oxygen takes the trigonal row", FF_QFX,
         {{1, 6}, {6, 8}, {3, 6}, {1, 6}, {7, 8}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}},
         {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {3, 5, 2}, {1, 6, 1}, {1, 7, 1}, {1, 8, 1}, {4, 9, 1}, {4, 10, 1}, {4, 11, 1}},
         {0.0816, -0.4681, 0.3037, 0.0332, -0.2512, 0.0661, 0.0661, 0.0661, 0.0342, 0.0342, 0.0342}, 1e-3},
        {"methylenecyclopropane: the ring carbon with the double bond takes the sp2 row", FF_QFX,
         {{2, 6}, {22, 6}, {22, 6}, {22, 6}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}},
         {{1, 2, 2}, {2, 3, 1}, {3, 4, 1}, {2, 4, 1}, {1, 5, 1}, {1, 6, 1}, {3, 7, 1}, {3, 8, 1}, {4, 9, 1}, {4, 10, 1}},
         {-0.0994, -0.0760, -0.0283, -0.0283, 0.0534, 0.0534, 0.0313, 0.0313, 0.0313, 0.0313}, 1e-3},
        {"dimethyl ether keeps the tetrahedral oxygen row", FF_QFX,
         {{1, 6}, {6, 8}, {1, 6}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}, {5, 1}},
         {{1, 2, 1}, {2, 3, 1}, {1, 4, 1}, {1, 5, 1}, {1, 6, 1}, {3, 7, 1}, {3, 8, 1}, {3, 9, 1}},
         {0.0361, -0.3862, 0.0361, 0.0523, 0.0523, 0.0523, 0.0523, 0.0523, 0.0523}, 1e-3},
    };
    for (const Case& c : cases) {
        ffchoice.ffparm = c.ff;
        load(c.atoms, c.bonds);
        // The function is called directly, so only the charges are compared. Water gives -0.4105
        // on oxygen under MMFF94 and -0.6773 under OPLS-UA, larger by a factor of 1.65, which is
        // why each case names its force field.
        gasteiger_charges();
        for (int i = 1; i <= natom; ++i)
            EXPECT_NEAR(atoms[i].charge, c.charge[static_cast<std::size_t>(i - 1)], c.tol) << c.what << " atom " << i;
        termfix::unload();
    }
}

TEST_F(ChargeTest, GasteigerMetalKeepsItsChargeAndTotalIsKept)
{
    ffchoice.ffparm = FF_OPLSUA;
    // Acetate-like anion (start charge -1 on the type-42 oxygen) on a metal.
    load({{1, 6}, {3, 6}, {7, 8}, {42, 8}, {5, 1}, {5, 1}, {5, 1}, {305, 19}},
         {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}, {4, 8, 9}});
    atoms[8].charge = 1.0;
    // The value differs from the charge on purpose, so a copy into qpi would be noticed.
    atoms[8].qpi = 0.25f;
    gasteiger_charges();
    EXPECT_EQ(atoms[8].charge, 1.0);     // not scaled, no exchange
    EXPECT_EQ(atoms[8].qpi, 0.25f);      // qpi is not touched
    double s = 0.0;
    // The sum stops at atom 7 and leaves out the metal, atom 8. Scaling applies to the exchanged
    // charge, which sums to zero over the ion, so the total stays at the starting -1. Scaling the
    // whole charge would give -1.65.
    for (int i = 1; i <= 7; ++i)
        s += atoms[i].charge;
    EXPECT_NEAR(s, -1.0, 1e-9);   // the exchanged charge is scaled, the ion's charge is kept
    EXPECT_LT(atoms[4].charge, atoms[3].charge);
}

TEST_F(ChargeTest, GasteigerThroughTheChargeStepForOplsUa)
{
    // Choosing OPLS-UA is enough for kcharge to use these charges; the menu switch is not touched.
    // Unlike the direct call, this path also fills qpi.
    ffchoice.ffparm = FF_OPLSUA;
    load({{6, 8}, {21, 1}, {21, 1}}, {{1, 2, 1}, {1, 3, 1}});
    run_shown(kcharge);
    EXPECT_NEAR(atoms[1].charge, -0.6773, 2e-4);
    EXPECT_EQ(atoms[1].qpi, static_cast<float>(atoms[1].charge));
}

TEST_F(ChargeTest, GasteigerMenuCommandComputesAtOnceAndLeavesChargesWhenOff)
{
    headless::clear_menu_checks();
    ffchoice.ffparm = FF_MMFF94;
    load({{6, 8}, {21, 1}, {21, 1}}, {{1, 2, 1}, {1, 3, 1}});
    const CommandEntry* e = find_command(shell_commands(), CMD_GASTEIGER);
    // The assertion stops the test here if the command is not registered, as the next line uses
    // the pointer.
    ASSERT_NE(e, nullptr);
    e->run(CMD_GASTEIGER);
    EXPECT_EQ(gasteiger, 1);
    EXPECT_EQ(headless::menu_check(CMD_GASTEIGER), 1);
    EXPECT_NEAR(atoms[1].charge, -0.4105, 1e-4);
    EXPECT_EQ(atoms[1].qcolor, charge_colour(atoms[1].charge));   // the charge colours follow
    EXPECT_EQ(atoms[2].qcolor, charge_colour(atoms[2].charge));
    // A value the calculation would not give for water, so it survives only if switching off
    // leaves the charges alone.
    atoms[1].charge = 0.5;   // switching off computes nothing
    e->run(CMD_GASTEIGER);
    EXPECT_EQ(gasteiger, 0);
    EXPECT_EQ(headless::menu_check(CMD_GASTEIGER), 0);
    EXPECT_EQ(atoms[1].charge, 0.5);
}

// ---------------------------------------------------------------------------
// AMBER without residues: increments of the general table and own formal charges

TEST_F(ChargeTest, AmberWithoutResiduesUsesFormalCharges)
{
    ffchoice.ffparm = FF_AMBER;
    load({{41, 7}, {1, 6}, {46, 11}}, {{1, 2, 1}});
    // Atoms 1 and 3 carry drawn charges and no increment rows are loaded, so the bond moves
    // nothing and atom 2 stays at 0. Atoms 1 and 2 are bonded and form the one group reported
    // below; the sodium is recognised and not counted among the two atoms.
    atoms[1].fcharge = 1.0f;
    atoms[3].fcharge = 1.0f;
    run_shown(kcharge);
    EXPECT_NEAR(atoms[1].charge, 1.0, 1e-7);
    EXPECT_NEAR(atoms[2].charge, 0.0, 1e-7);
    EXPECT_NEAR(atoms[3].charge, 1.0, 1e-7);
    // The sodium is an ion of the AMBER library (charge +1); the two atoms
    // of no residue are reported, not left silently at 0.
    EXPECT_EQ(fftest::count_shown("error",
                                  "2 atoms in 1 groups match no AMBER residue (the first is atom 1): they take their "
                                  "formal charges and the bond charge increments.",
                                  "Assign Amber"),
              1);
    // With no residue at all, the user is told the charges are not residue charges.
    headless::clear();
    // The same pair without the sodium, so nothing at all matches the library and a different
    // message is expected. The messages of the first run were cleared just before, so the count
    // covers this run alone.
    load({{41, 7}, {1, 6}}, {{1, 2, 1}});
    atoms[1].fcharge = 1.0f;
    run_shown(kcharge);
    EXPECT_NEAR(atoms[1].charge, 1.0, 1e-7);
    EXPECT_EQ(fftest::count_shown("error", "AMBER residue charges are not assigned: each atom has only its formal charge.",
                                  "Assign Amber"),
              1);
}

} // namespace
