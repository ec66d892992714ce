// The pi-electron calculation on small conjugated molecules through the
// whole calculation set-up under QFX (tests/tools/pi_molecules.py wrote the
// structures): pi-system set-up, Hueckel start, restricted and unrestricted
// VESCF, bond-order feedback into the bond and torsion constants, the
// listing, and minimized geometries with the pi cycles in the loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/minimize.h"
#include "calc/pi/pistate.h"
#include "calc/report.h"
#include "calc/setup.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/keys.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/geometry.h"
#include "platform/headless.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "support/calc_setup.h"
#include "base/status.h"

namespace {

const std::string kSdf = std::string(VX_TEST_DATA) + "/calc/pi/pi_molecules.sdf";
const std::string kDataDir = std::string(VX_TEST_DATA) + "/../../data";

enum Record {
    BENZENE = 1, BUTADIENE, ETHYLENE, PYRIDINE, BENZENE_KEKULE, TWO_ETHYLENES, ALLYL_RADICAL, ALLYL_CATION,
    ALLYL_RADICAL_MARKED, STYRENE, NAPHTHALENE, CYCLOPENTADIENE, PYRIDINIUM, PHENOXIDE
};

double dist(int a, int b)
{
    const Atom &p = atoms[static_cast<std::size_t>(a)], &q = atoms[static_cast<std::size_t>(b)];
    return std::sqrt((p.x - q.x) * (p.x - q.x) + (p.y - q.y) * (p.y - q.y) + (p.z - q.z) * (p.z - q.z));
}

// The angle a-b-c in degrees.
double angle_deg(int a, int b, int c)
{
    const double ab = dist(a, b), cb = dist(c, b), ac = dist(a, c);
    return std::acos((ab * ab + cb * cb - ac * ac) / (2.0 * ab * cb)) * 180.0 / std::acos(-1.0);
}

int pos(int atom)
{
    for (int k = 0; k < pisys.npi; ++k)
        if (pisys.piatom[static_cast<std::size_t>(k)] == atom)
            return k;
    return -1;
}

// Bond order of the first calculation of the last cycle for two atoms.
float first_bond_order(int a, int b)
{
    const int p = pos(a), q = pos(b);
    return pisys.bofirst(std::min(p, q), std::max(p, q));
}

class PiCalc : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", kDataDir.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        quietflag = 0;
        jobmode = JOB_MINIMIZE;
    }
    void TearDown() override
    {
        end_calculation();
        vescf_maxiter = 180;
        StateTest::TearDown();
    }

    // Reads record n, types it and marks its pi atoms as the Pi Atom
    // Selection does: the conjugated atoms of the whole structure, or, for
    // the two-atom fragments that perception leaves alone, every selected
    // carbon.
    static void load(int n, int ff = FF_QFX, const std::string& sdf = kSdf)
    {
        show_status(load_ff_params(ff));
        if (ff == FF_QFX)
            copy_qfx_types();
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", sdf.c_str());
        ASSERT_EQ(read_sdf(n, 0), 1);
        show_status(type_atoms());
        if (sdf == kSdf && (n == ETHYLENE || n == TWO_ETHYLENES)) {
            for (int i = 1; i <= natom; ++i)
                selected[static_cast<std::size_t>(i)] = atoms[static_cast<std::size_t>(i)].atnum == 6 ? i : 0;
            mark_pi_atoms(1);
            for (int i = 1; i <= natom; ++i)
                selected[static_cast<std::size_t>(i)] = 0;
        } else {
            find_pi_atoms();
        }
        headless::clear();
        ffchoice.ffsel = ff;
    }
    static void setup() { ASSERT_EQ(run_setup(), 1) << headless::last("error").text; }

    vxtest::ScratchDir work_{"pi"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
    vxtest::SavedValue<int> keep_job_{jobmode};
    vxtest::SavedValue<int> keep_maxiter_{vescf_maxiter};
    fftest::LogCapture log_;
};

TEST_F(PiCalc, SetupFindsThePiSystems)
{
    const struct {
        int record;
        int npi, nsys, nelec, npib;
    } cases[] = {
        {BENZENE, 6, 1, 6, 6}, {BUTADIENE, 4, 1, 4, 3}, {ETHYLENE, 2, 1, 2, 1}, {PYRIDINE, 6, 1, 6, 6},
        {TWO_ETHYLENES, 4, 2, 4, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        load(c.record);
        setup();
        EXPECT_EQ(ffterms.use_pi, 1);
        EXPECT_EQ(pisys.npi, c.npi);
        EXPECT_EQ(pisys.nsys, c.nsys);
        EXPECT_EQ(pisys.nelec, c.nelec);
        EXPECT_EQ(pisys.npib, c.npib);
        for (int j = 0; j < pisys.npib; ++j)
            EXPECT_GE(pisys.pib_bond[static_cast<std::size_t>(j)], 0) << "pi bond without constants";
        end_calculation();
        EXPECT_EQ(pisys.npi, 0);
    }
}

TEST_F(PiCalc, TwoFragmentsAreContiguousSystems)
{
    load(TWO_ETHYLENES);
    setup();
    ASSERT_EQ(pisys.nsys, 2);
    EXPECT_EQ(pisys.syscount[0], 2);
    EXPECT_EQ(pisys.syscount[1], 2);
    // Positions 0-1 are one ethylene, 2-3 the other, and each plane row
    // names neighbours of the atom at its own position.
    EXPECT_TRUE(dist(pisys.piatom[0], pisys.piatom[1]) < 1.5);
    EXPECT_TRUE(dist(pisys.piatom[2], pisys.piatom[3]) < 1.5);
    for (int k = 0; k < 4; ++k) {
        const int a = pisys.piatom[static_cast<std::size_t>(k)];
        for (int c = 0; c < 2; ++c) {
            const int ref = pisys.plane[static_cast<std::size_t>(k)][static_cast<std::size_t>(c)];
            EXPECT_LT(dist(a, ref), 1.5) << "plane row " << k;
        }
    }
    // Each orbital lives on one system only.
    for (int r = 0; r < 4; ++r) {
        const bool first = std::fabs(pisys.cmoprint(r, 0)) + std::fabs(pisys.cmoprint(r, 1)) > 0.0f;
        const bool second = std::fabs(pisys.cmoprint(r, 2)) + std::fabs(pisys.cmoprint(r, 3)) > 0.0f;
        EXPECT_NE(first, second) << "orbital " << r;
    }
}

TEST_F(PiCalc, NoPiSystemUnderMmff94)
{
    load(BENZENE, FF_MMFF94);
    find_pi_atoms();
    setup();
    EXPECT_EQ(ffterms.use_pi, 0);
    EXPECT_EQ(pisys.npi, 0);
    EXPECT_NE(atoms[1].flags & AF_PI, 0u) << "marks are left as they are";
}

TEST_F(PiCalc, HueckelStartMatrix)
{
    // Eigenvalues of the start matrix in units of beta (most stable first).
    const struct {
        int record;
        std::vector<double> want;
    } cases[] = {
        {BUTADIENE, {-1.6180339887, -0.6180339887, 0.6180339887, 1.6180339887}},
        {BENZENE, {-2, -1, -1, 1, 1, 2}},
        {ETHYLENE, {-1, 1}},
        // tests/tools/huckel_refs.py (numpy eigenvalues of the adjacency matrix)
        {STYRENE,
         {-2.1357792051, -1.4142135624, -1.0, -0.6621534469, 0.6621534469, 1.0, 1.4142135624, 2.1357792051}},
        {NAPHTHALENE,
         {-2.3027756377, -1.6180339887, -1.3027756377, -1.0, -0.6180339887, 0.6180339887, 1.0, 1.3027756377,
          1.6180339887, 2.3027756377}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        load(c.record);
        setup();
        PiMatrix u;
        std::vector<float> e;
        std::fill(pisys.fock.v.begin(), pisys.fock.v.end(), 0.0f);
        build_huckel_matrix();
        diagonalize_by_system(pisys.fock, u, e);
        ASSERT_EQ(e.size(), c.want.size());
        // The occupied orbitals come first, each system's in ascending order.
        for (std::size_t i = 0; i < e.size(); ++i)
            EXPECT_NEAR(e[i], c.want[i], 1e-6);
        // Orbitals are orthonormal eigenvectors.
        for (int r = 0; r < pisys.npi; ++r) {
            for (int i = 0; i < pisys.npi; ++i) {
                double fv = 0.0;
                for (int j = 0; j < pisys.npi; ++j)
                    fv += pisys.fock(i, j) * u(r, j);
                EXPECT_NEAR(fv, e[static_cast<std::size_t>(r)] * u(r, i), 1e-5);
            }
            for (int r2 = 0; r2 < pisys.npi; ++r2) {
                double d = 0.0;
                for (int j = 0; j < pisys.npi; ++j)
                    d += u(r, j) * u(r2, j);
                EXPECT_NEAR(d, r == r2 ? 1.0 : 0.0, 1e-6);
            }
        }
        end_calculation();
    }
}

TEST_F(PiCalc, BenzeneBondOrdersAndChargesBySymmetry)
{
    load(BENZENE);
    setup();
    ASSERT_EQ(pisys.converged, 1);
    EXPECT_LT(pisys.lastiter, 50);
    for (int i = 1; i <= 6; ++i) {
        EXPECT_NEAR(pisys.pidens[static_cast<std::size_t>(pos(i))], 1.0, 1e-4) << "atom " << i;
        EXPECT_NEAR(first_bond_order(i, i % 6 + 1), 2.0 / 3.0, 1e-4) << "bond " << i;
    }
    // Meta and para orders of the Hueckel-like picture: 0 and -1/3.
    EXPECT_NEAR(first_bond_order(1, 3), 0.0, 1e-4);
    EXPECT_NEAR(first_bond_order(1, 4), -1.0 / 3.0, 1e-4);
    EXPECT_GT(pisys.epi, 0.0f);
}

TEST_F(PiCalc, EthyleneTwoCentreSystem)
{
    load(ETHYLENE);
    setup();
    EXPECT_EQ(pisys.nalpha, 1);
    EXPECT_NEAR(pisys.pidens[0], 1.0, 1e-6);
    EXPECT_NEAR(pisys.pidens[1], 1.0, 1e-6);
    EXPECT_NEAR(pisys.bofirst(0, 1), 1.0, 1e-6);
    // Bond order 1: the bond gets exactly the table's k1 and l1 (2-2 row).
    const int b = pisys.pib_bond[0];
    EXPECT_NEAR(bond_k[static_cast<std::size_t>(b)], pisys.pib_k1[0], 1e-5);
    EXPECT_NEAR(bond_r0[static_cast<std::size_t>(b)], pisys.pib_l1[0], 1e-5);
    EXPECT_NEAR(pisys.pib_k1[0], 9.6, 1e-6);
    EXPECT_NEAR(pisys.pib_l1[0], 1.337, 1e-6);
}

TEST_F(PiCalc, ButadieneBondOrdersAlternate)
{
    load(BUTADIENE);
    setup();
    ASSERT_EQ(pisys.converged, 1);
    const float p12 = first_bond_order(1, 2), p23 = first_bond_order(2, 3), p34 = first_bond_order(3, 4);
    EXPECT_NEAR(p12, p34, 1e-4);
    EXPECT_GT(p12, 0.85f);
    EXPECT_LT(p23, 0.45f);
    EXPECT_GT(p23, 0.2f);
    // Feedback: the double bonds get shorter reference lengths and larger
    // force constants than the central bond.
    auto r0 = [](int a, int b) { return bond_r0[static_cast<std::size_t>(find_ff_bond(a, b))]; };
    auto kk = [](int a, int b) { return bond_k[static_cast<std::size_t>(find_ff_bond(a, b))]; };
    EXPECT_LT(r0(1, 2), r0(2, 3) - 0.07);
    EXPECT_GT(kk(1, 2), kk(2, 3));
    // The central torsion's V2 is the weighted bond order times the table's V2.
    int central = 0;
    for (int t = 0; t < pisys.ntpi; ++t) {
        const std::size_t ut = static_cast<std::size_t>(t);
        const int tor = pisys.pit_tor[ut];
        const float wl = pisys.bolast(pisys.pit_a[ut], pisys.pit_b[ut]);
        EXPECT_GT(wl, 0.0f);
        const int b = torsions[tor][1], c = torsions[tor][2];
        if ((b == 2 && c == 3) || (b == 3 && c == 2)) {
            ++central;
            EXPECT_LT(torsion_v[1][static_cast<std::size_t>(tor)], pisys.pit_v2[ut] * 0.6f);
        }
    }
    EXPECT_GT(central, 0);
}

TEST_F(PiCalc, PlanarOffScalesTorsionsByTheOnlyCalculation)
{
    load(BUTADIENE);
    pistuf.planar = 0;
    setup();
    for (int t = 0; t < pisys.ntpi; ++t) {
        const std::size_t ut = static_cast<std::size_t>(t);
        const float wl = pisys.bolast(pisys.pit_a[ut], pisys.pit_b[ut]);
        // With one calculation per cycle its weighted orders are the last ones.
        const int p = std::min(pisys.pit_a[ut], pisys.pit_b[ut]), q = std::max(pisys.pit_a[ut], pisys.pit_b[ut]);
        EXPECT_FLOAT_EQ(wl, pisys.bofirst(q, p));
        EXPECT_NEAR(torsion_v[1][static_cast<std::size_t>(pisys.pit_tor[ut])], wl * pisys.pit_v2[ut], 1e-5);
    }
}

TEST_F(PiCalc, RepeatedCalculationsGiveTheSameEnergy)
{
    load(PYRIDINE);
    setup();
    const float first = pisys.epi;
    end_calculation();
    load(PYRIDINE);
    setup();
    EXPECT_EQ(pisys.epi, first);
    // Pyridine: the nitrogen draws pi density.
    EXPECT_GT(pisys.pidens[static_cast<std::size_t>(pos(1))], 1.05f);
}

TEST_F(PiCalc, RadicalRunsUnrestricted)
{
    // The CH2 end carries the file's doublet mark: a radical carbon, whose
    // pi rows come with the shipped parameter file.
    load(ALLYL_RADICAL_MARKED);
    ASSERT_EQ(atoms[3].type_qfx, 29);
    ASSERT_EQ(atoms[1].type_qfx, 2);
    ASSERT_EQ(pistuf.scf, 1);
    setup();
    ASSERT_EQ(pisys.npi, 3);
    EXPECT_EQ(pisys.nelec, 3);
    EXPECT_EQ(pistuf.scf, 2) << "a radical switches to UHF for good";
    EXPECT_EQ(pisys.uhfalloc, 1);
    EXPECT_EQ(pisys.nalpha, 2);
    EXPECT_EQ(pisys.nbeta, 1);
    EXPECT_EQ(pisys.converged, 1);
    // Nearly alternant radical (the CH centre has a larger exponent than the
    // CH2 ends): pi densities close to 1, three in all; the odd electron
    // sits on the ends (alpha excess there, beta excess in the middle).
    double total = 0.0;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(pisys.pidens[static_cast<std::size_t>(k)], 1.0, 0.03);
        total += pisys.pidens[static_cast<std::size_t>(k)];
    }
    EXPECT_NEAR(total, 3.0, 1e-4);
    const int mid = pos(2), end1 = pos(1), end3 = pos(3);
    EXPECT_GT(pisys.palpha(end1, end1) - pisys.pbeta(end1, end1), 0.3f);
    EXPECT_NEAR(pisys.palpha(end1, end1) - pisys.pbeta(end1, end1),
                pisys.palpha(end3, end3) - pisys.pbeta(end3, end3), 2e-3);
    EXPECT_LT(pisys.palpha(mid, mid) - pisys.pbeta(mid, mid), 0.0f);
    // The listing writes the two spin matrices.
    print_pi_results();
    const std::string text = log_.text();
    EXPECT_NE(text.find("Alpha spin ELECTRON DENSITY-BOND ORDER MATRIX"), std::string::npos);
    EXPECT_NE(text.find("Beta spin ELECTRON DENSITY-BOND ORDER MATRIX"), std::string::npos);
    EXPECT_EQ(text.find("Electron Densit- Bond Order Matrix"), std::string::npos);
    // The next structure is calculated unrestricted too.
    end_calculation();
    load(BUTADIENE);
    setup();
    EXPECT_EQ(pisys.uhfalloc, 1);
    EXPECT_EQ(pisys.nalpha, pisys.nbeta + 2) << "an even count under UHF is a triplet";
}

TEST_F(PiCalc, CationRestrictedAndUnrestricted)
{
    // The allyl cation: two pi electrons over three centres, the positive
    // charge shared by the ends.
    for (int scf : {1, 2}) {
        SCOPED_TRACE(scf);
        load(ALLYL_CATION);
        ASSERT_EQ(atoms[3].type_qfx, 30);
        pistuf.scf = scf;
        setup();
        ASSERT_EQ(pisys.npi, 3);
        ASSERT_EQ(pisys.nelec, 2);
        EXPECT_EQ(pisys.converged, 1);
        if (scf == 2) {
            // An even count under UHF is taken as a triplet: nbeta = (nelec - 1) / 2 = 0.
            EXPECT_EQ(pisys.nbeta, 0);
            EXPECT_EQ(pisys.nalpha, 2);
        } else {
            EXPECT_EQ(pisys.nalpha, 1);
            EXPECT_NEAR(pisys.pidens[static_cast<std::size_t>(pos(1))], pisys.pidens[static_cast<std::size_t>(pos(3))],
                        2e-3);
            EXPECT_GT(pisys.pidens[static_cast<std::size_t>(pos(2))], 0.0f);
            EXPECT_LT(pisys.pidens[static_cast<std::size_t>(pos(1))], 1.0f);
        }
        double total = 0.0;
        for (int k = 0; k < 3; ++k)
            total += pisys.pidens[static_cast<std::size_t>(k)];
        EXPECT_NEAR(total, 2.0, 1e-4);
        end_calculation();
        pistuf.scf = 1;
    }
}

TEST_F(PiCalc, NonConvergenceStopsAndSaysSo)
{
    vescf_maxiter = 2;
    load(BUTADIENE);
    setup();
    EXPECT_EQ(pisys.converged, 0);
    EXPECT_NE(log_.text().find("THE VESCF CALC. HAS NOT REACHED SELF-CONSISTENCY"), std::string::npos);
}

TEST_F(PiCalc, ListingOfARestrictedCalculation)
{
    load(BENZENE);
    setup();
    print_pi_results();
    const std::string text = log_.text();
    const std::size_t eig = text.find("EIGENVALUES-Most to least stable");
    const std::size_t f = text.find(" F Matrix ");
    const std::size_t mo = text.find(" Molecular Orbitals ");
    const std::size_t dens = text.find(" Electron Densit- Bond Order Matrix");
    ASSERT_NE(eig, std::string::npos);
    EXPECT_LT(eig, f);
    EXPECT_LT(f, mo);
    EXPECT_LT(mo, dens);
    EXPECT_NE(text.find("Pi iteration 1 V0 = "), std::string::npos);
    // pmat holds the first calculation's bond orders above the diagonal.
    EXPECT_NEAR(pisys.pmat(pos(1), pos(2)), 2.0 / 3.0, 1e-4);

    // Nothing is written while quiet, but pmat is still prepared.
    const std::size_t before = log_.text().size();
    quietflag = 1;
    std::fill(pisys.pmat.v.begin(), pisys.pmat.v.end(), 0.0f);
    print_pi_results();
    EXPECT_EQ(log_.text().size(), before);
    EXPECT_NEAR(pisys.pmat(pos(1), pos(2)), 2.0 / 3.0, 1e-4);
}

TEST_F(PiCalc, MinimizedBenzeneHasEqualBonds)
{
    // From a Kekule start (bonds 1.33 / 1.48 A) one minimization, whose pi
    // calculations and passes alternate until the bond orders settle, leaves
    // the six bonds equal; minimizing again keeps them.
    load(BENZENE_KEKULE);
    setup();
    auto spread = [](double& mean) {
        double lo = 10.0, hi = 0.0;
        for (int i = 1; i <= 6; ++i) {
            const double d = dist(i, i % 6 + 1);
            lo = std::min(lo, d);
            hi = std::max(hi, d);
        }
        mean = 0.5 * (lo + hi);
        return hi - lo;
    };
    double mean = 0.0;
    EXPECT_GT(spread(mean), 0.14);
    const MinResult r = minimize_structure(min_settings());
    EXPECT_FALSE(r.aborted);
    EXPECT_GE(r.pi_passes, 2);
    const double once = spread(mean);
    minimize_structure(min_settings());
    const double twice = spread(mean);
    std::printf("benzene C-C spread after one minimization %.5f A (%d passes), after two %.5f A, mean %.4f A\n",
                once, r.pi_passes, twice, mean);
    EXPECT_TRUE(r.pi_settled);
    EXPECT_LT(once, 0.001);
    EXPECT_LT(twice, 0.001);
    EXPECT_NEAR(mean, 1.397, 0.005);
}

TEST_F(PiCalc, MinimizedButadieneAlternates)
{
    load(BUTADIENE);
    setup();
    const MinResult r = minimize_structure(min_settings());
    EXPECT_FALSE(r.aborted);
    const double d12 = dist(1, 2), d23 = dist(2, 3), d34 = dist(3, 4);
    std::printf("butadiene after minimization: %.4f %.4f %.4f A, %d passes\n", d12, d23, d34, r.pi_passes);
    EXPECT_NEAR(d12, d34, 0.001);
    EXPECT_GT(d23 - d12, 0.08);
}

TEST_F(PiCalc, NaphthaleneAndStyreneBondOrdersFollowHueckel)
{
    // Coulson bond orders of the Hueckel picture (tests/tools/huckel_refs.py).
    // The VESCF orders keep the molecule's symmetry (to the 2e-3 that the
    // energy-based stop of the iterations leaves) and the ranking of bonds
    // whose Hueckel orders differ by more than 0.1; closer pairs may swap
    // (the central bond of naphthalene, 0.518 against 0.555 in Hueckel, comes
    // out slightly above its neighbours, as the nearly equal lengths of the
    // two bonds suggest).
    struct Bond {
        int a, b;
        double huckel;
    };
    const struct {
        int record;
        std::vector<Bond> bonds;
        std::vector<std::vector<int>> equal;   // indices into bonds with equal orders by symmetry
    } cases[] = {
        {NAPHTHALENE,
         {{1, 2, 0.724564}, {2, 3, 0.603165}, {3, 4, 0.724564}, {4, 5, 0.554700}, {5, 6, 0.554700},
          {6, 7, 0.724564}, {7, 8, 0.603165}, {8, 9, 0.724564}, {9, 10, 0.554700}, {10, 1, 0.554700},
          {5, 10, 0.518233}},
         {{0, 2, 5, 7}, {1, 6}, {3, 4, 8, 9}}},
        {STYRENE,
         {{1, 2, 0.610131}, {2, 3, 0.678703}, {3, 4, 0.658619}, {4, 5, 0.658619}, {5, 6, 0.678703},
          {6, 1, 0.610131}, {1, 7, 0.405894}, {7, 8, 0.911344}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        load(c.record);
        setup();
        ASSERT_EQ(pisys.converged, 1);
        std::vector<double> p;
        for (const Bond& b : c.bonds) {
            p.push_back(first_bond_order(b.a, b.b));
            std::printf("record %d bond %d-%d: VESCF %.4f, Hueckel %.4f\n", c.record, b.a, b.b, p.back(), b.huckel);
            EXPECT_NEAR(p.back(), b.huckel, 0.15);
        }
        for (const auto& group : c.equal)
            for (int k : group)
                EXPECT_NEAR(p[static_cast<std::size_t>(k)], p[static_cast<std::size_t>(group[0])], 2e-3);
        // Every pair of bonds whose Hueckel orders differ by more than 0.1
        // keeps its order.
        for (std::size_t i = 0; i < p.size(); ++i)
            for (std::size_t j = 0; j < p.size(); ++j)
                if (c.bonds[i].huckel > c.bonds[j].huckel + 0.1) {
                    EXPECT_GT(p[i], p[j]) << i << " " << j;
                }
        end_calculation();
    }
}

TEST_F(PiCalc, MinimizedNaphthaleneAndStyreneLengths)
{
    // Gas-phase electron-diffraction lengths of naphthalene: C1-C2 1.371,
    // C2-C3 1.412, C1-C8a 1.422, C4a-C8a 1.420 A. Styrene: the vinyl double
    // bond stays a double bond and the ring-vinyl bond a long one (its
    // length, about 1.51 A here, is printed; it comes out longer than the
    // 1.47 A or so of experiment).
    load(NAPHTHALENE);
    setup();
    EXPECT_FALSE(minimize_structure(min_settings()).aborted);
    const double d12 = dist(1, 2), d23 = dist(2, 3), d18a = dist(10, 1), dcc = dist(5, 10);
    std::printf("naphthalene after minimization: 1-2 %.4f 2-3 %.4f 1-8a %.4f 4a-8a %.4f A\n", d12, d23, d18a, dcc);
    EXPECT_NEAR(d12, dist(3, 4), 0.002);
    EXPECT_NEAR(d12, dist(6, 7), 0.002);
    EXPECT_LT(d12, d23 - 0.02);
    EXPECT_LT(d12, d18a - 0.02);
    EXPECT_NEAR(d12, 1.371, 0.03);
    EXPECT_NEAR(d23, 1.412, 0.03);
    EXPECT_NEAR(d18a, 1.422, 0.03);
    EXPECT_NEAR(dcc, 1.420, 0.03);
    end_calculation();

    load(STYRENE);
    setup();
    EXPECT_FALSE(minimize_structure(min_settings()).aborted);
    const double d78 = dist(7, 8), d17 = dist(1, 7), d12s = dist(1, 2);
    std::printf("styrene after minimization: 7=8 %.4f 1-7 %.4f 1-2 %.4f A\n", d78, d17, d12s);
    EXPECT_NEAR(d78, 1.34, 0.03);
    EXPECT_GT(d17 - d78, 0.08);
}

// Conjugated single bonds under QFX with the pi calculation, each started
// away from its minimum: the torsions about the bond take MM2's torsion rows
// scaled by the bond order (the "pitorsion" rows), as MMP2 does. Before those
// rows the bond kept a fixed V2 of 1.0 that the bond order scaled to about
// 0.3 kcal/mol: butadiene (from 150 degrees) stopped at a 77-degree twist,
// styrene's and biphenyl's rings at 90 degrees (a pi bond order of 0).
// Experiment: s-trans butadiene is planar; biphenyl's rings stand 44.4
// degrees apart in the gas (electron diffraction, Almenningen et al., J. Mol.
// Struct. 128 (1985) 59); QFX gives 52. Styrene is planar or nearly so in the
// gas; QFX, as MM2's hydrogens push the vinyl group out of the ring plane,
// settles at about 31 degrees from any twisted start (0 from a planar one).
// MM3 (its own torsion rows): 0, 0 and 38 degrees.
// Fixture: conjugated_twist.sdf, RDKit ETKDG (seed 7) and MMFF94, then the
// heavy-atom torsion set to 150, 40 and 90 degrees.
TEST_F(PiCalc, ConjugatedSingleBondsTakeTheirTorsionFromTheBondOrder)
{
    const std::string sdf = std::string(VX_TEST_DATA) + "/calc/pi/conjugated_twist.sdf";
    const struct {
        int record;
        const char* name;
        int a, b, c, d;       // heavy-atom torsion about the conjugated single bond
        double lo, hi;        // out-of-plane angle, degrees
        double order_min;     // pi bond order of the single bond at the end
    } cases[] = {
        {1, "butadiene", 1, 2, 3, 4, 0.0, 1.0, 0.25},
        {2, "styrene", 1, 2, 3, 4, 20.0, 36.0, 0.2},
        {3, "biphenyl", 3, 4, 7, 8, 40.0, 56.0, 0.12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        load(c.record, FF_QFX, sdf);
        setup();
        const MinResult r = minimize_structure(min_settings());
        EXPECT_FALSE(r.aborted);
        const double w = std::fabs(dihedral_angle(c.a, c.b, c.c, c.d));
        const double twist = std::min(w, 180.0 - w);
        std::printf("%s: torsion %.1f degrees, pi bond order %.3f\n", c.name, w, first_bond_order(c.b, c.c));
        EXPECT_GE(twist, c.lo);
        EXPECT_LE(twist, c.hi);
        EXPECT_GT(first_bond_order(c.b, c.c), c.order_min);
        end_calculation();
    }
}

// Allyl radical, cation and anion drawn with a C=C double bond and the
// charged or radical end (QFX 29, 30, 48) on C3: the parameter file carries
// every bonded row they need (no missing-parameter line), and the pi passes
// of the minimization make the two C-C bonds equal, as the molecule's C2v
// symmetry requires. Without the bonded rows of the radical carbon the set-up
// left the C=C-C angle and six torsions out and the radical came out bent
// out of shape.
TEST_F(PiCalc, AllylIonsAndRadicalMinimizeSymmetric)
{
    // The anion is the cation's record with the charge turned over.
    std::string anion;
    {
        std::ifstream f(kSdf);
        std::string line, rec;
        int n = 1;
        while (std::getline(f, line)) {
            if (n == ALLYL_CATION)
                rec += (line == "M  CHG  1   3   1" ? "M  CHG  1   3  -1" : line) + "\n";
            if (line == "$$$$")
                ++n;
        }
        ASSERT_NE(rec.find("M  CHG  1   3  -1"), std::string::npos);
        anion = work_.str() + "/allyl_anion.sdf";
        std::ofstream(anion) << rec;
    }
    struct Case {
        const char* name;
        int record;          // 0: the anion file
        int type;            // QFX type of C3
        int nelec;
    };
    const Case cases[] = {
        {"radical", ALLYL_RADICAL_MARKED, 29, 3},
        {"cation", ALLYL_CATION, 30, 2},
        {"anion", 0, 48, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.record != 0) {
            load(c.record);
        } else {
            show_status(load_ff_params(FF_QFX));
            copy_qfx_types();
            empty_structure_tables();
            indir[0] = '\0';
            std::snprintf(inname, sizeof inname, "%s", anion.c_str());
            ASSERT_EQ(read_sdf(1, 0), 1);
            show_status(type_atoms());
            find_pi_atoms();
            headless::clear();
            ffchoice.ffsel = FF_QFX;
        }
        ASSERT_EQ(atoms[3].type_qfx, c.type);
        setup();
        EXPECT_EQ(parmiss, 0) << "bonded rows missing for type " << c.type;
        ASSERT_EQ(pisys.npi, 3);
        EXPECT_EQ(pisys.nelec, c.nelec);
        // Every row found: voran.err names no missing row.
        {
            std::ifstream err(work_.str() + "/voran.err");
            std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
            EXPECT_EQ(text.find("issing"), std::string::npos) << text;
        }
        const MinResult r = minimize_structure(min_settings());
        EXPECT_FALSE(r.aborted);
        minimize_structure(min_settings());
        const double d12 = dist(1, 2), d23 = dist(2, 3);
        const double ccc = angle_deg(1, 2, 3);
        std::printf("allyl %s after minimization: C1-C2 %.4f C2-C3 %.4f A, C-C-C %.2f deg\n", c.name, d12, d23, ccc);
        EXPECT_NEAR(d12, d23, 0.01);
        EXPECT_NEAR(ccc, 120.0, 8.0);
        end_calculation();
    }
}

TEST_F(PiCalc, CationRunsWithTheShippedRows)
{
    // The carbonium ion's pi rows, its pi bond to an sp2 carbon and its C-H
    // bond come with the parameter file; nothing is added here.
    load(ALLYL_CATION);
    setup();
    ASSERT_EQ(pisys.npi, 3);
    EXPECT_EQ(pisys.nelec, 2);
    EXPECT_EQ(pisys.converged, 1);
    const int b = find_ff_bond(2, 3);
    ASSERT_GE(b, 0);
    EXPECT_GT(bond_k[static_cast<std::size_t>(b)], 0.0);
}

// Ions whose pi rows are derived in the parameter file (pyridinium N+ as
// imine nitrogen 37 with one pi electron, phenoxide O- as carbonyl oxygen 7
// with two): the calculation converges and the pi densities follow the
// textbook picture. Pyridinium: the nitrogen draws density, its ortho and
// para carbons lose it, as in pyridine (its nitrogen takes pyridine's
// values, so the charge of the ring's sigma frame is not seen). Phenoxide: the oxygen gives
// density to its ortho and para carbons, the meta carbons stay near 1.
TEST_F(PiCalc, PyridiniumAndPhenoxideRunWithTheShippedRows)
{
    struct Case {
        Record rec;
        int het;            // heteroatom
        int type;           // its QFX type
        int npi, nelec;
        double het_lo, het_hi;   // its pi density
        int ortho, meta, para;
    };
    const Case cases[] = {
        {PYRIDINIUM, 1, 41, 6, 6, 1.05, 1.6, 2, 3, 4},
        {PHENOXIDE, 7, 42, 7, 8, 1.3, 1.95, 2, 3, 4},
    };
    // Pyridine's densities, for the comparison with its cation.
    load(PYRIDINE);
    setup();
    ASSERT_EQ(pisys.converged, 1);
    const double pyr_n = pisys.pidens[static_cast<std::size_t>(pos(1))];
    const double pyr_c2 = pisys.pidens[static_cast<std::size_t>(pos(2))];
    end_calculation();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rec);
        load(c.rec);
        ASSERT_EQ(atoms[static_cast<std::size_t>(c.het)].type, c.type);
        if (run_setup() != 1) {
            std::ifstream err(work_.str() + "/voran.err");
            std::stringstream text;
            text << err.rdbuf();
            FAIL() << headless::last("error").text << "\n" << text.str();
        }
        ASSERT_EQ(pisys.npi, c.npi);
        EXPECT_EQ(pisys.nelec, c.nelec);
        ASSERT_EQ(pisys.converged, 1);
        EXPECT_LT(pisys.lastiter, 100);
        double sum = 0.0;
        for (int k = 0; k < pisys.npi; ++k)
            sum += pisys.pidens[static_cast<std::size_t>(k)];
        EXPECT_NEAR(sum, c.nelec, 1e-4);
        auto dens = [&](int a) { return static_cast<double>(pisys.pidens[static_cast<std::size_t>(pos(a))]); };
        const double h = dens(c.het), o = dens(c.ortho), m = dens(c.meta), p = dens(c.para);
        std::printf("%s: heteroatom %.4f, ortho %.4f, meta %.4f, para %.4f (pyridine N %.4f, C2 %.4f)\n",
                    c.rec == PYRIDINIUM ? "pyridinium" : "phenoxide", h, o, m, p, pyr_n, pyr_c2);
        EXPECT_GT(h, c.het_lo);
        EXPECT_LT(h, c.het_hi);
        if (c.rec == PYRIDINIUM) {
            EXPECT_LT(o, 1.0);
            EXPECT_LT(p, 1.0);
            EXPECT_GT(m, o);
            // The cation's nitrogen has the values of pyridine's and gives one
            // pi electron too: the same pi system.
            EXPECT_NEAR(h, pyr_n, 1e-3);
            EXPECT_NEAR(o, pyr_c2, 1e-3);
        } else {
            EXPECT_GT(o, 1.0);
            EXPECT_GT(p, 1.0);
            EXPECT_LT(m, o);
            EXPECT_NEAR(m, 1.0, 0.05);
        }
        // Every pi bond found its row, so its constants follow the order.
        for (int j = 0; j < pisys.npib; ++j)
            EXPECT_GT(pisys.pib_k1[static_cast<std::size_t>(j)], 0.0f) << j;
        end_calculation();
    }
}

// Rows put into the special pi-bond tables with marked force constants (and
// no slope, so that the pi cycle leaves k and the length as the row gives
// them) show which table a bond took its constants from.
class PiTables : public PiCalc {
protected:
    static void put(int table, int ta, int tb, float k)
    {
        PiBondPrm row{};
        std::snprintf(row.key, sizeof row.key, "%s", bond_key(ta, tb).s);
        const float p[6] = {k, 1.40f, 0.0f, 0.0f, 0.0f, 0.0f};
        std::copy(p, p + 6, row.p);
        if (table < 0) {
            // The general table is searched in file order: put the row first.
            auto& t = pibondprm;
            std::copy_backward(t.row.begin(), t.row.begin() + t.count, t.row.begin() + t.count + 1);
            t.row[0] = row;
            ++t.count;
        } else {
            auto& t = pibondspecprm[static_cast<std::size_t>(table)];
            t.row[static_cast<std::size_t>(t.count++)] = row;
            pibond_present[static_cast<std::size_t>(1 + table)] = 1;
        }
    }
    static float k_of(int a, int b)
    {
        const int i = find_ff_bond(a, b);
        for (int j = 0; j < pisys.npib; ++j)
            if (pisys.pib_bond[static_cast<std::size_t>(j)] == i)
                return pisys.pib_k1[static_cast<std::size_t>(j)];
        return -1.0f;
    }
};

TEST_F(PiTables, RingTablesByTheRingsOfTheBond)
{
    const struct {
        const char* what;
        int record, a, b;
        std::vector<std::pair<int, float>> rows;   // table (-1 general) and k
        float want;
    } cases[] = {
        {"five-ring bond: 55i", CYCLOPENTADIENE, 1, 2, {{PIB_55I, 5.5f}, {PIB_50, 5.0f}}, 5.5f},
        {"five-ring bond, no 55i row: 50", CYCLOPENTADIENE, 1, 2, {{PIB_50, 5.0f}}, 5.0f},
        {"five-ring bond, other table rows only: general", CYCLOPENTADIENE, 1, 2, {{PIB_60, 6.0f}, {-1, 7.7f}}, 7.7f},
        {"ring to chain: 60", STYRENE, 1, 7, {{PIB_60, 6.0f}, {PIB_66I, 6.6f}}, 6.0f},
        {"chain bond next to a ring: general", STYRENE, 7, 8, {{PIB_60, 6.0f}, {-1, 7.7f}}, 7.7f},
        {"six-ring bond: 66i is never asked", BENZENE, 1, 2, {{PIB_66I, 6.6f}, {PIB_60, 6.0f}, {-1, 7.7f}}, 7.7f},
        {"chain: general", BUTADIENE, 2, 3, {{PIB_50, 5.0f}, {PIB_55O, 5.5f}, {-1, 7.7f}}, 7.7f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.record);
        for (const auto& r : c.rows)
            put(r.first, atoms[static_cast<std::size_t>(c.a)].type, atoms[static_cast<std::size_t>(c.b)].type,
                r.second);
        setup();
        EXPECT_FLOAT_EQ(k_of(c.a, c.b), c.want);
        EXPECT_NEAR(bond_k[static_cast<std::size_t>(find_ff_bond(c.a, c.b))], c.want, 1e-5);
        end_calculation();
    }
}

TEST_F(PiTables, PiTorsionRowGivesTheBaseBarrier)
{
    // The torsions about butadiene's conjugated single bond take the base V2
    // that the bond order scales from the "pitorsion" rows: the shipped file
    // carries MM2's torsion rows of the 2-2 centre there (C=C-C=C 8.0,
    // C=C-C-H 9.0, H-C-C-H 15.0, as MMP2 scales them). Without a row they
    // took the fixed V2 of 1.0 that stands in for the pi calculation when it
    // does not run, and the bond order scaled that to about 0.3 kcal/mol
    // (styrene's ring turned perpendicular, butadiene twisted). A row of the
    // table, here a centre row, wins over the ordinary torsion rows.
    auto central_base = []() {
        std::vector<float> v;
        for (int t = 0; t < pisys.ntpi; ++t) {
            const int tor = pisys.pit_tor[static_cast<std::size_t>(t)];
            const int b = torsions[tor][1], c = torsions[tor][2];
            if ((b == 2 && c == 3) || (b == 3 && c == 2))
                v.push_back(pisys.pit_v2[static_cast<std::size_t>(t)]);
        }
        std::sort(v.begin(), v.end());
        return v;
    };
    load(BUTADIENE);
    setup();
    EXPECT_EQ(central_base(), (std::vector<float>{8.0f, 9.0f, 9.0f, 15.0f}));
    end_calculation();

    load(BUTADIENE);
    pitorsionprm.count = 0;
    setup();
    EXPECT_EQ(central_base(), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f}));
    end_calculation();

    load(BUTADIENE);
    pitorsionprm.count = 0;
    Torsion3Prm row{};
    std::snprintf(row.key, sizeof row.key, "%s", torsion_key(0, 2, 2, 0).s);
    row.v[0] = 0.0f;
    row.v[1] = 12.5f;
    row.v[2] = 0.0f;
    row.phase[0] = 1;
    row.phase[1] = -1;
    row.phase[2] = 1;
    pitorsionprm.row[static_cast<std::size_t>(pitorsionprm.count++)] = row;
    setup();
    EXPECT_EQ(central_base(), (std::vector<float>{12.5f, 12.5f, 12.5f, 12.5f}));
}

TEST_F(PiCalc, RunsUnderMm3)
{
    // The same molecules under MM3 with its own pi rows: the calculation
    // converges and keeps the symmetry of each molecule.
    for (int record : {BUTADIENE, BENZENE, NAPHTHALENE, PYRIDINE, STYRENE}) {
        SCOPED_TRACE(record);
        load(record, FF_MM3);
        setup();
        ASSERT_GE(pisys.npi, 4);
        EXPECT_EQ(pisys.converged, 1);
        EXPECT_LT(pisys.lastiter, 60);
        double total = 0.0;
        for (int k = 0; k < pisys.npi; ++k)
            total += pisys.pidens[static_cast<std::size_t>(k)];
        EXPECT_NEAR(total, pisys.nelec, 1e-3);
        if (record == BENZENE) {
            for (int i = 1; i <= 6; ++i)
                EXPECT_NEAR(first_bond_order(i, i % 6 + 1), 2.0 / 3.0, 1e-4);
        }
        if (record == BUTADIENE) {
            EXPECT_NEAR(first_bond_order(1, 2), first_bond_order(3, 4), 1e-4);
            EXPECT_GT(first_bond_order(1, 2), first_bond_order(2, 3) + 0.3);
        }
        const MinResult r = minimize_structure(min_settings());
        EXPECT_FALSE(r.aborted);
        if (record == BENZENE) {
            double lo = 10.0, hi = 0.0;
            for (int i = 1; i <= 6; ++i) {
                lo = std::min(lo, dist(i, i % 6 + 1));
                hi = std::max(hi, dist(i, i % 6 + 1));
            }
            std::printf("MM3 benzene C-C %.4f .. %.4f A\n", lo, hi);
            EXPECT_LT(hi - lo, 0.002);
            EXPECT_NEAR(0.5 * (lo + hi), 1.397, 0.01);
        }
        if (record == BUTADIENE) {
            std::printf("MM3 butadiene %.4f %.4f %.4f A\n", dist(1, 2), dist(2, 3), dist(3, 4));
            EXPECT_GT(dist(2, 3) - dist(1, 2), 0.08);
        }
        end_calculation();
    }
}

} // namespace
