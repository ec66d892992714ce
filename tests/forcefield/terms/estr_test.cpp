// Bond stretching: gradient and Hessian rows against finite differences on
// small molecules under several unit sets, the invariances, the edge cases
// of the term (reference length, coincident atoms, inactive atoms,
// coordinated bonds, per-atom energy, the asymmetric polynomial), the
// listing, and the MM3 C-O shift.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "model/geometry.h"
#include "base/log.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/terms/estr.h"
#include "forcefield/terms/frame.h"
#include "model/restraints.h"
#include "support/fdcheck.h"
#include "support/termfixture.h"

namespace {

using fdcheck::Coords;
using termfix::TAtom;
using termfix::TBond;

// Checks the bond-stretching term through its energy, gradient and Hessian entry points, plus its
// listing and the MM3 length shift. The term works on global state, so a test loads a small
// molecule into the atom and bond tables, writes force constants, reference lengths and units, and
// then calls the term. Parameters go in after the load, because they are indexed by the bond list
// the load builds. The helpers energy_at, grad_at and hess_at wrap the term as functions of a
// coordinate vector, which lets the finite-difference checks move atoms freely. The expected
// energy of a bond is unit * k * dr^2 * (1 + cubic * dr + quartic * dr^2), with dr the length
// minus the reference length.
constexpr BondUnits HARMONIC{1.0, 0.0, 0.0};
constexpr BondUnits MM3_UNITS{71.94, -2.55, 3.793125};
constexpr BondUnits MMFF_UNITS{71.96625, -2.0, 7.0 / 12.0 * 4.0};

// Writes the three constants into the global units. Tests that never call it count on the state
// left by the fixture's reset, which must act as unit 1 with no cubic or quartic part.
void set_units(const BondUnits& u)
{
    ffunits.bondunit = u.unit;
    ffunits.bond_cubic = u.cubic;
    ffunits.bond_quartic = u.quartic;
}

// Ethane, slightly off its ideal shape.
const std::vector<TAtom> ethane_atoms = {
    {"C", 1, 0.00, 0.00, 0.00},    {"C", 1, 1.53, 0.02, -0.01},  {"H", 5, -0.39, 1.03, 0.02},
    {"H", 5, -0.37, -0.50, 0.90},  {"H", 5, -0.40, -0.53, -0.88}, {"H", 5, 1.92, -1.01, 0.03},
    {"H", 5, 1.90, 0.54, 0.88},    {"H", 5, 1.93, 0.50, -0.91},
};
// Atom numbers count from 1, so atom 1 is element 0 of the atom list.
const std::vector<TBond> ethane_bonds = {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1},
                                         {2, 6, 1}, {2, 7, 1}, {2, 8, 1}};

// Acetal fragment X-O-C(H2)-O'-Z, every atom of it an MM3 type (C 1, O 6, H 5).
const std::vector<TAtom> acetal_atoms = {
    {"C", 1, -2.30, 0.80, 0.40}, {"O", 6, -1.10, 0.10, 0.00}, {"C", 1, 0.05, 0.90, -0.20},
    {"O", 6, 1.20, 0.15, 0.35},  {"C", 1, 2.35, 0.95, 0.10},  {"H", 5, 0.10, 1.40, -1.15},
    {"H", 5, 0.00, 1.65, 0.60},
};
const std::vector<TBond> acetal_bonds = {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {3, 6, 1}, {3, 7, 1}};

// Force constants and reference lengths by the types of the bond.
void fill_params()
{
    // Needs a loaded molecule, since it walks the bond list. Hydrogen is tested before oxygen, so
    // a bond holding both would take the hydrogen values.
    for (int e = 0; e < ffbonds.nffbond; ++e) {
        const int ta = atoms[ffbonds.b[e][0]].type, tb = atoms[ffbonds.b[e][1]].type;
        if (ta == 5 || tb == 5) {
            bond_k[e] = 4.74;
            bond_r0[e] = 1.112;
        } else if (ta == 6 || tb == 6) {
            bond_k[e] = 5.70;
            bond_r0[e] = 1.413;
        } else {
            bond_k[e] = 4.49;
            bond_r0[e] = 1.5247;
        }
    }
}

// Leaves the global atoms at x. After a finite-difference run they may sit at a displaced point,
// so code that calls the term directly must put its coordinates back first.
double energy_at(const Coords& x)
{
    termfix::put(x);
    return estr();
}

// The virial is a throwaway here; the tests that check it call estr_grad themselves. g must
// already have three slots per atom plus the unused atom 0.
double grad_at(const Coords& x, Coords& g)
{
    termfix::put(x);
    double vir[3] = {0.0, 0.0, 0.0};
    const double e = estr_grad(vir);
    termfix::copy_rows(gradients.gstr, g);
    return e;
}

// Produces the three rows (x, y, z) of atom i against all atoms. The global rows are cleared first
// so that nothing from a previously computed atom remains in the copy.
void hess_at(const Coords& x, int i, std::array<Coords, 3>& rows)
{
    termfix::put(x);
    termfix::zero_hess_rows();
    estr_hess(i);
    termfix::copy_hess_rows(rows);
}

// Gives each test a clean global state, and cleans up again afterwards even when a fatal assertion
// leaves a test early with its molecule still loaded.
class Estr : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftest::reset_ff_state();
        // Set after the reset so that it holds. MMFF94 applies no MM3 shift, so bond lengths are
        // compared with the plain reference lengths unless a test picks MM3.
        ffchoice.ffparm = FF_MMFF94;
        reset_printlevel();
    }
    void TearDown() override
    {
        termfix::unload();
        fftest::reset_ff_state();
        reset_printlevel();
    }
    // Moves atom i by (dx, dy, dz).
    static void move(int i, double dx, double dy, double dz)
    {
        // Changes the loaded atoms, not the constant tables, so it must come after the load and
        // before the coordinates are read back.
        atoms[i].x += dx;
        atoms[i].y += dy;
        atoms[i].z += dz;
    }
};

// ---------------------------------------------------------------------------
// Finite differences

struct FdCase {
    const char* name;
    // Chosen apart from the units because it decides whether the C-O shift applies.
    int ffparm;
    BondUnits units;
    bool strained;   // C-C pulled to 2.1 A and one C-H pushed to 0.85 A
    bool acetal;     // the MM3 acetal fragment instead of ethane
};

const FdCase fd_cases[] = {
    {"ethane harmonic", FF_AMBER, HARMONIC, false, false},
    {"ethane MM3 units", FF_MM3, MM3_UNITS, false, false},
    {"ethane MMFF units", FF_MMFF94, MMFF_UNITS, false, false},
    {"strained harmonic", FF_AMBER, HARMONIC, true, false},
    {"strained MM3 units", FF_MM3, MM3_UNITS, true, false},
    {"acetal MM3 with shift", FF_MM3, MM3_UNITS, false, true},
};

TEST_F(Estr, GradientAndHessianRowsMatchFiniteDifferences)
{
    for (const FdCase& c : fd_cases) {
        SCOPED_TRACE(c.name);
        if (c.acetal)
            termfix::load(acetal_atoms, acetal_bonds);
        else
            termfix::load(ethane_atoms, ethane_bonds);
        fill_params();
        ffchoice.ffparm = c.ffparm;
        set_units(c.units);
        if (c.strained) {
            // With MM3 units this bond has dr = 2.100 - 1.5247 = 0.575, and its polynomial factor
            // is 1 - 1.467 + 1.256 = 0.79, so the cubic and quartic parts carry real weight in the
            // check.
            move(2, 0.57, 0.0, 0.0);    // C-C about 2.1
            move(3, 0.10, -0.25, 0.0);  // one C-H about 0.85
        }
        const Coords x = termfix::coords();

        // Uses only energies for the reference, so it tests the gradient independently. The
        // Hessian check further down then builds on the gradient verified here.
        const fdcheck::Mismatch g = fdcheck::gradient_vs_energy(x, energy_at, grad_at);
        Coords grad(x.size(), 0.0);
        const double eg = grad_at(x, grad);
        const double gmax = fdcheck::max_component(grad);
        EXPECT_GT(gmax, 1e-2);   // far from the minimum: the check has something to check
        EXPECT_LT(g.max_rel, 1e-7) << g.where();
        // The gradient routine returns its own energy, which must agree with the energy-only
        // routine. The tolerance is relative, but never tighter than that for an energy of 1.
        EXPECT_NEAR(eg, energy_at(x), 1e-12 * std::max(1.0, std::fabs(eg)));

        // Translation and rotation invariance of the gradient.
        EXPECT_LT(fdcheck::net_force(grad), 1e-10 * gmax);
        EXPECT_LT(fdcheck::net_torque(x, grad), 1e-10 * gmax);
        // Lengths, and the dihedrals behind the MM3 shift, do not change under a rigid motion, so
        // neither may the energy.
        const Coords moved = fdcheck::rotated(fdcheck::translated(x, {0.3, -1.2, 2.0}), {1.0, 2.0, -0.5}, 0.7);
        EXPECT_NEAR(energy_at(moved), energy_at(x), 1e-10 * std::max(1.0, std::fabs(eg)));

        // The virial the gradient routine adds is sum x g per axis.
        termfix::put(x);
        double vir[3] = {0.0, 0.0, 0.0};
        estr_grad(vir);
        // This sum does not depend on the choice of origin, because the net force was just shown
        // to vanish.
        const std::array<double, 3> want = fdcheck::virial_of_gradient(x, grad);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(vir[k], want[k], 1e-9 * std::max(1.0, gmax));

        // The limit is looser than for the gradient because the Hessian rows are stored in single
        // precision.
        const fdcheck::Mismatch h = fdcheck::hessian_vs_gradient(x, grad_at, hess_at);
        EXPECT_LT(h.max_rel, 5e-7) << h.where();
        std::printf("[ fd    ] %-24s grad max abs %.2e (rel %.2e)  hess max abs %.2e (rel %.2e)\n", c.name,
                    g.max_abs, g.max_rel, h.max_abs, h.max_rel);
        termfix::unload();
    }
}

// Inside a Hessian sweep the rows come from the sweep's indexes (bonds and
// shift dihedrals by atom); they equal the rows made without one.
TEST_F(Estr, SweepRowsEqualSingleRows)
{
    for (const FdCase& c : fd_cases) {
        SCOPED_TRACE(c.name);
        if (c.acetal)
            termfix::load(acetal_atoms, acetal_bonds);
        else
            termfix::load(ethane_atoms, ethane_bonds);
        fill_params();
        ffchoice.ffparm = c.ffparm;
        set_units(c.units);
        const Coords x = termfix::coords();
        const Coords zero(x.size(), 0.0);
        // One extra entry, so that atom numbers from 1 can be used as indexes directly.
        std::vector<std::array<Coords, 3>> single(static_cast<std::size_t>(natom) + 1, {zero, zero, zero});
        for (int i = 1; i <= natom; ++i)
            hess_at(x, i, single[static_cast<std::size_t>(i)]);
        // The single rows have to be finished before this point, or they too would come from the
        // sweep's indexes. The atoms still stand at x from the last hess_at call, so no
        // coordinates are set inside the loop.
        begin_hess_sweep();
        for (int i = 1; i <= natom; ++i) {
            std::array<Coords, 3> swept{zero, zero, zero};
            termfix::zero_hess_rows();
            estr_hess(i);
            termfix::copy_hess_rows(swept);
            // Compared bit for bit, with no tolerance: the sweep must find the same contributions
            // and sum them to the same rounding.
            EXPECT_TRUE(swept == single[static_cast<std::size_t>(i)]) << "row " << i;
        }
        end_hess_sweep();
        termfix::unload();
    }
}

// ---------------------------------------------------------------------------
// MMFF94 bond stretching of RDKit (tests/data/forcefield/terms/mmff_bonds.py)

struct RefMolecule {
    std::string name;
    double energy = 0.0;
    std::vector<TAtom> atoms;
    std::vector<TBond> bonds;
    std::map<std::pair<int, int>, std::pair<double, double>> params;   // (a, b) -> kb, r0
    // Three values per atom, indexed by 3 * atom number; the first three slots belong to no atom
    // and stay zero.
    Coords grad;
};

// Reads one record per line, told apart by its first word; lines with other words are skipped.
// Atom, bond and grad records go to the latest molecule, so a molecule line must come before them.
// A file that cannot be opened gives an empty list, which the caller catches by checking the
// count.
std::vector<RefMolecule> read_reference(const std::string& path)
{
    std::vector<RefMolecule> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string word;
        f >> word;
        if (word == "molecule") {
            RefMolecule m;
            int natom, nbond;
            // The bond count is read only to get past it to the energy; the bonds themselves come
            // from their own lines.
            f >> m.name >> natom >> nbond >> m.energy;
            m.grad.assign(3 * (natom + 1), 0.0);
            out.push_back(m);
        } else if (word == "atom") {
            int i;
            // Name and type are fillers: the test writes k and r0 for each bond from the file, so
            // nothing is looked up by type.
            TAtom a{"X", 1, 0.0, 0.0, 0.0};
            f >> i >> a.x >> a.y >> a.z;
            out.back().atoms.push_back(a);
        } else if (word == "bond") {
            int a, b;
            double kb, r0;
            f >> a >> b >> kb >> r0;
            out.back().bonds.push_back({a, b, 1});
            // The smaller atom number goes first in the key, so the order in which the file names
            // the two atoms does not matter.
            out.back().params[{std::min(a, b), std::max(a, b)}] = {kb, r0};
        } else if (word == "grad") {
            int i;
            f >> i;
            f >> out.back().grad[3 * i] >> out.back().grad[3 * i + 1] >> out.back().grad[3 * i + 2];
        }
    }
    return out;
}

TEST_F(Estr, MatchesRdkitMmff94BondStretching)
{
    const std::vector<RefMolecule> mols =
        read_reference(std::string(VX_TEST_DATA) + "/forcefield/terms/mmff_bonds.ref");
    ASSERT_EQ(mols.size(), 5u);
    set_units(MMFF_UNITS);
    for (const RefMolecule& m : mols) {
        SCOPED_TRACE(m.name);
        termfix::load(m.atoms, m.bonds);
        ASSERT_EQ(ffbonds.nffbond, static_cast<int>(m.bonds.size()));
        for (int e = 0; e < ffbonds.nffbond; ++e) {
            // The lookup uses the pair as the bond list stores it, so the list must hold the
            // smaller atom number first. A pair that is absent makes at() throw, which fails the
            // test instead of running with a wrong parameter.
            const auto& kr = m.params.at({ffbonds.b[e][0], ffbonds.b[e][1]});
            bond_k[e] = kr.first;
            bond_r0[e] = kr.second;
        }
        const double e = estr();
        Coords g(m.grad.size(), 0.0);
        grad_at(termfix::coords(), g);
        double gdiff = 0.0;
        // Starts at 3 to pass over the unused slots of atom 0.
        for (std::size_t k = 3; k < g.size(); ++k)
            gdiff = std::max(gdiff, std::fabs(g[k] - m.grad[k]));
        EXPECT_NEAR(e, m.energy, 1e-9);   // the reference is written to 1e-12
        EXPECT_LT(gdiff, 1e-9);
        std::printf("[ rdkit ] %-22s E %.9f ref %.9f diff %.1e  grad max diff %.1e\n", m.name.c_str(), e, m.energy,
                    std::fabs(e - m.energy), gdiff);
        termfix::unload();
    }
}

// ---------------------------------------------------------------------------
// Edge cases of one bond

TEST_F(Estr, AtTheReferenceLengthTheBlockIsTddT)
{
    // Atoms 1 and 2 exactly 1.5 apart along (2, -1, 2)/3.
    termfix::load({{"C", 1, 0.1, 0.2, 0.3}, {"C", 1, 1.1, -0.3, 1.3}}, {{1, 2, 1}});
    bond_k[0] = 4.0;
    bond_r0[0] = 1.5;
    set_units({2.0, -2.0, 3.0});
    // The squares add up to 1 + 0.25 + 1 = 2.25, so the length is 1.5 and dr is zero.
    const double d[3] = {-1.0, 0.5, -1.0};   // x1 - x2
    EXPECT_EQ(estr(), 0.0);
    double vir[3] = {0.0, 0.0, 0.0};
    EXPECT_EQ(estr_grad(vir), 0.0);
    for (int i = 1; i <= 2; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(gradients.gstr[i][c], 0.0);

    termfix::zero_hess_rows();
    estr_hess(1);
    // At dr = 0 the first derivative vanishes and the second is 2 * unit * k = 16, whatever the
    // cubic and quartic constants are. Dividing by r^2 = 2.25 gives t = 7.111, so the xx element
    // of atom 1 is 7.111 and its xy element is 7.111 * -1 * 0.5 = -3.556. The block towards atom 2
    // has the opposite sign.
    const double t = 2.0 * 2.0 * 4.0 / (1.5 * 1.5);
    WorkMatrix<float>* rows[3] = {&hessrowx, &hessrowy, &hessrowz};
    for (int q = 0; q < 3; ++q) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR((*rows[q])[1][c], t * d[q] * d[c], 1e-5) << q << c;
            EXPECT_NEAR((*rows[q])[2][c], -t * d[q] * d[c], 1e-5) << q << c;
        }
    }
}

TEST_F(Estr, StretchAndCompressionDifferOnlyWithTheHigherTerms)
{
    struct Case {
        double cubic, quartic;
        double e_stretch, e_compress;   // 2 * 3 * 0.01 * (1 +- 0.1 cs + 0.01 qs)
    };
    // Second row as an example: stretched by 0.1 the factor is 1 - 0.2 + 0.03 = 0.83, giving 0.06
    // * 0.83 = 0.0498; compressed by 0.1 it is 1 + 0.2 + 0.03 = 1.23, giving 0.0738. Only the
    // cubic part tells the two directions apart.
    const Case cases[] = {
        {0.0, 0.0, 0.06, 0.06},
        {-2.0, 3.0, 0.0498, 0.0738},
        {-2.0, 0.0, 0.048, 0.072},
        {0.0, 3.0, 0.0618, 0.0618},
    };
    termfix::load({{"C", 1, 0.0, 0.0, 0.0}, {"C", 1, 1.6, 0.0, 0.0}}, {{1, 2, 1}});
    bond_k[0] = 3.0;
    bond_r0[0] = 1.5;
    for (const Case& c : cases) {
        set_units({2.0, c.cubic, c.quartic});
        // The bond lies along x from the origin, so this coordinate is its length.
        atoms[2].x = 1.6;
        EXPECT_NEAR(estr(), c.e_stretch, 1e-12) << c.cubic << " " << c.quartic;
        atoms[2].x = 1.4;
        EXPECT_NEAR(estr(), c.e_compress, 1e-12) << c.cubic << " " << c.quartic;
    }
}

TEST_F(Estr, CoincidentAtomsHaveEnergyButNoForceOrCurvature)
{
    termfix::load({{"C", 1, 0.7, 0.7, 0.7}, {"O", 6, 0.7, 0.7, 0.7}}, {{1, 2, 1}});
    bond_k[0] = 5.0;
    bond_r0[0] = 1.4;
    set_units({2.0, -2.0, 3.0});
    // The length is zero, so dr = -1.4 and dr^2 = 1.96. The cubic part becomes +2.8 and the
    // quartic 5.88, which makes 19.6 * 9.68 = 189.728.
    const double want = 2.0 * 5.0 * 1.96 * (1.0 + 2.0 * 1.4 + 3.0 * 1.96);
    EXPECT_NEAR(estr(), want, 1e-12);
    double vir[3] = {0.0, 0.0, 0.0};
    EXPECT_NEAR(estr_grad(vir), want, 1e-12);
    termfix::zero_hess_rows();
    estr_hess(1);
    // A bond of zero length has no direction, and dividing by the length would yield NaN. The
    // exact comparisons with zero fail on NaN as well as on any leftover force.
    for (int i = 1; i <= 2; ++i) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(gradients.gstr[i][c], 0.0);
            EXPECT_EQ(hessrowx[i][c], 0.0f);
            EXPECT_EQ(hessrowy[i][c], 0.0f);
            EXPECT_EQ(hessrowz[i][c], 0.0f);
        }
    }
    for (double v : vir)
        EXPECT_EQ(v, 0.0);
}

TEST_F(Estr, InactiveBondsCountOnlyInTheHessian)
{
    // 1-2 with both atoms fixed, 2-3 with atom 3 free.
    termfix::load({{"C", 1, 0.0, 0.0, 0.0}, {"C", 1, 1.7, 0.1, 0.0}, {"C", 1, 2.2, 1.6, 0.2}},
                  {{1, 2, 1}, {2, 3, 1}});
    fill_params();
    // A bond is left out of energy and gradient only when both its atoms are fixed; one free atom
    // is enough to keep it, as for 2-3.
    atoms[1].active = atoms[2].active = 0;
    const double d23 = std::sqrt(0.25 + 2.25 + 0.04) - 1.5247;
    // No units are set in this test, so the expected value is the bare k * dr^2 of the reset
    // state.
    const double e23 = 4.49 * d23 * d23;
    EXPECT_NEAR(estr(), e23, 1e-12);
    EXPECT_EQ(atoms[1].energy, 0.0f);
    EXPECT_FLOAT_EQ(atoms[2].energy, static_cast<float>(e23));
    double vir[3] = {0.0, 0.0, 0.0};
    EXPECT_NEAR(estr_grad(vir), e23, 1e-12);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(gradients.gstr[1][c], 0.0);

    // Row 1 still carries the block of the fixed bond 1-2.
    termfix::zero_hess_rows();
    estr_hess(1);
    EXPECT_GT(std::fabs(hessrowx[1][0]), 1.0f);
    // Atom 1 has a single bond, so its own block and the one towards atom 2 must cancel: moving
    // both atoms together costs nothing.
    EXPECT_FLOAT_EQ(hessrowx[2][0], -hessrowx[1][0]);
}

TEST_F(Estr, EachAtomCarriesTheWholeEnergyOfItsBonds)
{
    termfix::load({{"C", 1, 0.0, 0.0, 0.0},
                   {"C", 1, 1.60, 0.0, 0.0},
                   {"C", 1, -0.5, 1.45, 0.0},
                   {"H", 5, -0.3, -0.4, 1.05}},
                  {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}});
    fill_params();
    // Cleared so that the sums below see only what this call of estr writes.
    for (int i = 1; i <= natom; ++i)
        atoms[i].energy = 0.0f;
    const double total = estr();
    // Atoms 2 to 4 have one bond each and atom 1 has all three, so atom 1 must equal both their
    // sum and the total. Adding up the energies of all four atoms would therefore count each bond
    // twice.
    float sum = 0.0f;
    for (int i = 2; i <= 4; ++i)
        sum += atoms[i].energy;
    EXPECT_GT(atoms[2].energy, 0.0f);
    EXPECT_GT(atoms[3].energy, 0.0f);
    EXPECT_GT(atoms[4].energy, 0.0f);
    EXPECT_FLOAT_EQ(atoms[1].energy, sum);
    EXPECT_NEAR(atoms[1].energy, total, 1e-5 * total);
}

TEST_F(Estr, CoordinatedBondsNeverEnterTheTerm)
{
    // Metal 1 coordinated (order 9) to 2, which is bonded to 3.
    termfix::load({{"Fe", 300, 0.0, 0.0, 0.0}, {"N", 8, 2.0, 0.0, 0.0}, {"C", 1, 3.4, 0.3, 0.0}},
                  {{1, 2, 9}, {2, 3, 1}});
    // Only 2-3 gets into the bond list and so takes index 0. The lookup works in either atom order
    // and gives -1 for a pair that is not listed.
    ASSERT_EQ(ffbonds.nffbond, 1);
    EXPECT_EQ(find_ff_bond(1, 2), -1);
    EXPECT_EQ(find_ff_bond(2, 3), 0);
    EXPECT_EQ(find_ff_bond(3, 2), 0);
    bond_k[0] = 5.0;
    bond_r0[0] = 1.47;
    estr();
    EXPECT_EQ(atoms[1].energy, 0.0f);
    termfix::zero_hess_rows();
    estr_hess(1);
    for (int j = 1; j <= 3; ++j)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(hessrowx[j][c], 0.0f);
    // The rows need no clearing in between, since those of atom 1 were just found to be zero in x.
    // Atom 2 must couple to its carbon but not to the metal.
    estr_hess(2);
    EXPECT_EQ(hessrowx[1][0], 0.0f);
    EXPECT_NE(hessrowx[3][0], 0.0f);
}

// ---------------------------------------------------------------------------
// Listing

TEST_F(Estr, ListingLinesAtFullPrintLevelOnly)
{
    termfix::load({{"C", 1, 0.0, 0.0, 0.0}, {"O", 6, 1.5, 0.0, 0.0}, {"H", 5, -0.6, 0.8, 0.0}},
                  {{1, 2, 1}, {1, 3, 1}});
    bond_k[0] = 5.0;
    bond_r0[0] = 1.4;
    bond_k[1] = 4.0;
    bond_r0[1] = 1.0;
    atoms[3].active = 0;
    atoms[1].active = 0;   // bond 1-3 has no active atom and is not listed
    {
        // Kept in its own scope so that this capture ends before the next one begins.
        fftest::LogCapture log;
        printlevel = 0;
        estr();
        EXPECT_EQ(log.text(), "");
    }
    fftest::LogCapture log;
    printlevel = 1;
    estr();
    // The whole text is compared, so column widths and trailing blanks count. The energy is 5 *
    // 0.1^2 = 0.05 in the units of the reset state.
    EXPECT_EQ(log.text(), "\nBond Terms \n"
                          "        At1       At2     R       BLen    Bconst      Eb\n"
                          "Bond:  C(1  ) -  O(2  ) 1.500    1.400    5.000    = 0.0500  \n");
}

// ---------------------------------------------------------------------------
// MM3 C-O shift

double rad(double deg) { return deg * 0.017453292519944003; }

// The shift of the acetal O-C bond from the dihedrals as measured.
double acetal_shift(int x, int o, int c, int o2, int z)
{
    const double phi = rad(dihedral_angle(x, o, c, o2));
    const double psi = rad(dihedral_angle(o, c, o2, z));
    // A positive value shortens the reference length. With both dihedrals at 90 degrees it is 0.01
    // + 0.005 - 0.013 = 0.002; with both at 0 or 180 only the constant 0.005 is left.
    return 0.005 * (1.0 - std::cos(2.0 * phi)) + 0.005 - 1.3 * 0.005 * (1.0 - std::cos(2.0 * psi));
}

TEST_F(Estr, Mm3ShiftOfAcetalAndEtherBonds)
{
    ffchoice.ffparm = FF_MM3;
    termfix::load(acetal_atoms, acetal_bonds);
    const double want23 = acetal_shift(1, 2, 3, 4, 5);
    // The same fragment walked from its other end, so the two dihedrals swap roles.
    const double want34 = acetal_shift(5, 4, 3, 2, 1);
    // Makes sure the geometry gives a shift large enough that a routine returning zero would fail.
    EXPECT_GT(std::fabs(want23), 1e-3);
    EXPECT_NEAR(mm3_bond_shift(2, 3, 6, 1), want23, 1e-7);
    // Swapping the two atoms together with their types must not change the result.
    EXPECT_NEAR(mm3_bond_shift(3, 2, 1, 6), want23, 1e-7);
    EXPECT_NEAR(mm3_bond_shift(3, 4, 1, 6), want34, 1e-7);

    // The same fragment with the carbon numbered before its oxygens: same shift.
    const std::vector<TAtom> renumbered = {acetal_atoms[2], acetal_atoms[1], acetal_atoms[0], acetal_atoms[3],
                                           acetal_atoms[4], acetal_atoms[5], acetal_atoms[6]};
    termfix::load(renumbered, {{3, 2, 1}, {2, 1, 1}, {1, 4, 1}, {4, 5, 1}, {1, 6, 1}, {1, 7, 1}});
    EXPECT_NEAR(mm3_bond_shift(1, 2, 1, 6), want23, 1e-7);
    EXPECT_NEAR(mm3_bond_shift(1, 4, 1, 6), want34, 1e-7);

    // An ether (no second oxygen on either atom) has no shift.
    termfix::load({{"C", 1, -1.2, 0.3, 0.1}, {"O", 6, 0.0, -0.3, 0.0}, {"C", 1, 1.2, 0.35, -0.2},
                   {"H", 5, 1.3, 1.0, 0.7}, {"H", 5, -1.4, 1.1, -0.6}},
                  {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {1, 5, 1}});
    // Exactly zero: without a second oxygen even the constant part of the shift is absent.
    EXPECT_EQ(mm3_bond_shift(1, 2, 1, 6), 0.0);
    EXPECT_EQ(mm3_bond_shift(2, 3, 6, 1), 0.0);
}

TEST_F(Estr, TheShiftMovesTheReferenceLengthUnderMm3Only)
{
    termfix::load(acetal_atoms, acetal_bonds);
    // Looked up by atoms so that the test does not depend on the order of the bond list.
    const int e = find_ff_bond(2, 3);
    ASSERT_GE(e, 0);
    bond_k[e] = 5.7;
    bond_r0[e] = 1.413;   // every other bond keeps k = 0
    set_units(MM3_UNITS);
    const double r = std::sqrt(1.15 * 1.15 + 0.8 * 0.8 + 0.2 * 0.2);
    // Recomputes the MM3 polynomial by hand for a single bond. The unshifted dr is only about
    // 1.4151 - 1.413 = 0.002, so applying or dropping the shift changes the energy clearly.
    auto energy = [&](double r0) {
        const double dr = r - r0;
        return 71.94 * 5.7 * dr * dr * (1.0 - 2.55 * dr + 3.793125 * dr * dr);
    };
    struct Case {
        int ffparm;
        double shift;
    };
    const Case cases[] = {{FF_MM3, acetal_shift(1, 2, 3, 4, 5)}, {FF_MMFF94, 0.0}, {FF_QFX, 0.0}};
    for (const Case& c : cases) {
        // Only the force field changes between the cases; units and parameters stay those of MM3,
        // so any difference in energy comes from the shift.
        ffchoice.ffparm = c.ffparm;
        EXPECT_NEAR(estr(), energy(1.413 - c.shift), 1e-6) << c.ffparm;
        double vir[3] = {0.0, 0.0, 0.0};
        EXPECT_NEAR(estr_grad(vir), energy(1.413 - c.shift), 1e-6) << c.ffparm;
    }
}

// ---------------------------------------------------------------------------
// Fixed distances inside the bond term

TEST_F(Estr, FixedDistancesJoinTheBondTermInEnergyGradientAndHessian)
{
    termfix::load(ethane_atoms, ethane_bonds);
    fill_params();
    set_units(MM3_UNITS);
    ffchoice.ffparm = FF_MM3;
    // 1-2 bonded, 3-6 not bonded, and 3-6 a second time.
    fixdist.count = 3;
    // The third pair repeats the second with its atoms reversed and other constants. Each entry
    // counts separately, so neither the duplicate nor the order may be merged away.
    const int a[3] = {1, 3, 6}, b[3] = {2, 6, 3};
    const float r0[3] = {1.45f, 2.9f, 3.3f}, k[3] = {5.0f, 2.0f, 1.0f};
    for (int j = 0; j < 3; ++j) {
        fixdist.a[j] = a[j];
        fixdist.b[j] = b[j];
        fixdist.r0[j] = r0[j];
        fixdist.k[j] = k[j];
    }
    const Coords x = termfix::coords();
    // Both energies are taken at the same coordinates, so their difference is what the restraints
    // add, including the one on the already bonded pair 1-2.
    const double with = energy_at(x);
    fixdist.count = 0;
    const double without = energy_at(x);
    fixdist.count = 3;
    double want = 0.0;
    for (int j = 0; j < 3; ++j) {
        const double dx = atoms[a[j]].x - atoms[b[j]].x, dy = atoms[a[j]].y - atoms[b[j]].y,
                     dz = atoms[a[j]].z - atoms[b[j]].z;
        const double dr = std::sqrt(dx * dx + dy * dy + dz * dz) - r0[j];
        // Restraints use the bond unit but stay purely harmonic, even though the cubic and quartic
        // constants of MM3 are set.
        want += 71.94 * k[j] * dr * dr;
    }
    EXPECT_NEAR(with - without, want, 1e-9);

    const fdcheck::Mismatch g = fdcheck::gradient_vs_energy(x, energy_at, grad_at);
    EXPECT_LT(g.max_rel, 1e-7) << g.where();
    const fdcheck::Mismatch h = fdcheck::hessian_vs_gradient(x, grad_at, hess_at);
    EXPECT_LT(h.max_rel, 5e-7) << h.where();

    // The stand-alone family: the restraints alone.
    termfix::put(x);
    // Called on its own, this must give the same sum that the restraints added to the bond term,
    // with no bond energy mixed in.
    EXPECT_NEAR(efixdist(), want, 1e-9);
    double vir[3] = {0.0, 0.0, 0.0};
    EXPECT_NEAR(efixdist_grad(vir), want, 1e-9);

    // Listing: a Bond line and a Fixed Dist line for the pair 1-2.
    fftest::LogCapture log;
    printlevel = 1;
    estr();
    EXPECT_NE(log.text().find("Bond:  C(1  ) -  C(2  )"), std::string::npos);
    EXPECT_NE(log.text().find("Fixed Dist:  C(1  ) -  C(2  ) 1.530    1.450    5.000    = "), std::string::npos)
        << log.text();
    // The restraints are global state that estr reads, so the test removes its own before it ends.
    fixdist.count = 0;
}

} // namespace
