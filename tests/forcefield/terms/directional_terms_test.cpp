// The non-bonded terms whose energy depends on more than one distance:
// coordinated bonds (pi ligands with their plane, lone-pair ligands), the
// 1,3 repulsion across high-coordination centres, explicit hydrogen bonds,
// charge to bond dipole with the bond dipole-dipole frame routines, and the
// hydrogen-bond pairs of the MM3 van der Waals. Each against hand values of
// its formula, continuous at its own switch, through the finite-difference
// checker (gradient, Hessian rows, virial, invariances), and with the pairs
// it takes and leaves out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "calc/calc.h"
#include "calc/terms.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/assign/kcoord.h"
#include "forcefield/assign/keys.h"
#include "forcefield/assign/kvdw.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/ebuck.h"
#include "forcefield/terms/ecoord.h"
#include "forcefield/terms/edd.h"
#include "forcefield/terms/ehbond.h"
#include "forcefield/terms/elj.h"
#include "forcefield/terms/emm3.h"
#include "forcefield/terms/pairloop.h"
#include "model/atoms.h"
#include "base/log.h"
#include "forcefield/ffsupport.h"
#include "support/fdcheck.h"
#include "support/process_state.h"
#include "support/termfixture.h"

namespace {

using fdcheck::Coords;

const double A = 184000.0, B = 12.0, C = 2.25;

struct TermFns {
    double (*energy)();
    double (*grad)(double vir[3]);
    void (*hess)(int);
    WorkMatrix<double> Gradients::*rows;
};

double dist(int i, int j)
{
    const double dx = atoms[i].x - atoms[j].x, dy = atoms[i].y - atoms[j].y, dz = atoms[i].z - atoms[j].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

std::array<double, 3> pos(int i) { return {atoms[i].x, atoms[i].y, atoms[i].z}; }

void place(int i, const std::array<double, 3>& p)
{
    atoms[i].x = p[0];
    atoms[i].y = p[1];
    atoms[i].z = p[2];
}

// Gradient against the energy, Hessian rows against the gradient, the total
// of the gradient routine, no net force or torque, the virial against a
// scaling of each axis, the energy unchanged by a rotation and a move.
void check_fd(const TermFns& t, const char* what)
{
    SCOPED_TRACE(what);
    const Coords x0 = termfix::coords();
    auto energy = [&](const Coords& x) {
        termfix::put(x);
        return t.energy();
    };
    double vir[3] = {0.0, 0.0, 0.0};
    auto grad = [&](const Coords& x, Coords& g) {
        termfix::put(x);
        vir[0] = vir[1] = vir[2] = 0.0;
        const double e = t.grad(vir);
        g.assign(x.size(), 0.0);
        termfix::copy_rows(gradients.*t.rows, g);
        return e;
    };
    auto hess = [&](const Coords& x, int i, std::array<Coords, 3>& rows) {
        termfix::put(x);
        termfix::zero_hess_rows();
        t.hess(i);
        for (auto& r : rows)
            r.assign(x.size(), 0.0);
        termfix::copy_hess_rows(rows);
    };
    const double e0 = energy(x0);
    ASSERT_TRUE(std::isfinite(e0));
    ASSERT_NE(e0, 0.0);
    const fdcheck::Mismatch mg = fdcheck::gradient_vs_energy(x0, energy, grad);
    EXPECT_LE(mg.max_rel, 1e-6) << mg.where();
    const fdcheck::Mismatch mh = fdcheck::hessian_vs_gradient(x0, grad, hess);
    EXPECT_LE(mh.max_rel, 1e-5) << mh.where();
    Coords g;
    const double eg = grad(x0, g);
    EXPECT_NEAR(eg, e0, 1e-10 * std::max(1.0, std::fabs(e0)));
    const double gm = std::max(1.0, fdcheck::max_component(g));
    EXPECT_LE(fdcheck::net_force(g), 1e-10 * gm);
    EXPECT_LE(fdcheck::net_torque(x0, g), 1e-9 * gm);
    const std::array<double, 3> vs = fdcheck::virial_by_scaling(x0, energy);
    grad(x0, g);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(vir[c], vs[c], 1e-6 * std::max(1.0, std::fabs(vs[c]))) << "virial axis " << c;
    EXPECT_NEAR(energy(fdcheck::translated(fdcheck::rotated(x0, {0.3, -0.5, 0.8}, 1.1), {2.0, -1.0, 0.5})), e0,
                1e-9 * std::max(1.0, std::fabs(e0)));
    termfix::put(x0);
    std::printf("[ fd    ] %-34s E %12.5f  grad rel %.1e  hess rel %.1e\n", what, e0, mg.max_rel, mh.max_rel);
}

// Energy routine of a family at metal/ligand positions moved so that
// (R/r)^2 sits just inside and just outside the switch s: the two values.
template <class F>
std::pair<double, double> across_switch(int moving, int fixed, double R, double s, F&& energy)
{
    const std::array<double, 3> p0 = pos(moving), q = pos(fixed);
    const double r0 = dist(moving, fixed), rs = R / std::sqrt(s);
    double e[2];
    for (int k = 0; k < 2; ++k) {
        const double r = rs * (k == 0 ? 1.0 - 1e-10 : 1.0 + 1e-10);
        place(moving, {q[0] + (p0[0] - q[0]) * r / r0, q[1] + (p0[1] - q[1]) * r / r0, q[2] + (p0[2] - q[2]) * r / r0});
        e[k] = energy();
    }
    place(moving, p0);
    return {e[0], e[1]};
}

// ---------------------------------------------------------------------------
// Coordinated bonds

// A metal (1) with a pi ligand (2) whose plane is spanned with 3 and 4, a
// nitrogen (5) bound through its lone pair (6), and a type-4 pi ligand (8).
class CoordTest : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        termfix::load({{"Fe", 300, 0.1, 0.05, -0.1},
                       {"C", 2, 0.0, 0.2, -2.0},
                       {"C", 2, 1.4, 0.1, -2.2},
                       {"C", 2, -0.7, 1.4, -1.9},
                       {"N", 8, 2.0, 0.3, 0.2},
                       {"Lp", 20, 1.45, 0.25, 0.05},
                       {"H", 5, 2.6, 1.1, 0.3},
                       {"C", 4, -1.8, -0.8, 0.4}},
                      {{1, 2, 9}, {2, 3, 2}, {2, 4, 1}, {1, 5, 9}, {5, 6, 1}, {5, 7, 1}, {1, 8, 9}});
        atoms[6].type_qfx = 20;
        coordbonds.ncoordbond = 3;
        coordbonds.c[0] = {1, 2, 0};
        coordbonds.c[1] = {1, 5, 6};
        coordbonds.c[2] = {1, 8, 0};
        const double rad[3] = {2.2, 2.0, 2.1}, eps[3] = {0.3, 0.25, 0.2};
        const int attr[3] = {4, 3, 5};
        for (int e = 0; e < 3; ++e) {
            coord_rad[e] = rad[e];
            coord_eps[e] = eps[e];
            coord_attr[e] = attr[e];
            coord_nbr1[e] = coord_nbr2[e] = 0;
        }
        coord_nbr1[0] = 3;
        coord_nbr2[0] = 4;
        ffunits.aexpterm = A;
        ffunits.bexpterm = B;
        ffunits.cexpterm = C;
    }
    void TearDown() override
    {
        coordbonds.ncoordbond = 0;
        termfix::unload();
        StateTest::TearDown();
    }
    // The long-range energy of entry e by its formula.
    static double by_hand(int e)
    {
        const auto& c = coordbonds.c[e];
        const double r = dist(c[0], c[1]), R = coord_rad[e], rho = R * R / (r * r), n = coord_attr[e];
        double k = n;
        if (c[2] != 0) {
            k = 2.0 * n * r / dist(c[0], c[2]);
        } else if (atoms[c[1]].type != 4) {
            const auto l = pos(c[1]), p = pos(coord_nbr1[e]), q = pos(coord_nbr2[e]), m = pos(c[0]);
            const double u[3] = {p[0] - l[0], p[1] - l[1], p[2] - l[2]}, v[3] = {q[0] - l[0], q[1] - l[1], q[2] - l[2]};
            const double nv[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const double d[3] = {m[0] - l[0], m[1] - l[1], m[2] - l[2]};
            const double cs = (nv[0] * d[0] + nv[1] * d[1] + nv[2] * d[2]) /
                              (std::sqrt(nv[0] * nv[0] + nv[1] * nv[1] + nv[2] * nv[2]) * r);
            k = n * cs * cs;
        }
        return coord_eps[e] * (15.0 * A * std::exp(-B * r / R) - k * rho);
    }
};

const TermFns COORD{ecoord, ecoord_grad, ecoord_hess, &Gradients::gvdw};
const TermFns HICOORD{ehicoord, ehicoord_grad, ehicoord_hess, &Gradients::gvdw};

TEST_F(CoordTest, EachKindOfEntryByItsFormula)
{
    double want = 0.0;
    for (int e = 0; e < 3; ++e) {
        ASSERT_LT(coord_rad[e] * coord_rad[e] / (dist(1, coordbonds.c[e][1]) * dist(1, coordbonds.c[e][1])),
                  COORD_SWITCH);
        want += by_hand(e);
    }
    EXPECT_NEAR(ecoord(), want, 1e-10 * std::fabs(want));
    // The whole energy of an entry goes to its metal and its ligand.
    for (int i = 1; i <= natom; ++i)
        atoms[i].energy = 0.0f;
    ecoord();
    EXPECT_NEAR(atoms[1].energy, want, 1e-5 * std::fabs(want));
    EXPECT_NEAR(atoms[5].energy, by_hand(1), 1e-5 * std::fabs(by_hand(1)));
    EXPECT_EQ(atoms[6].energy, 0.0f);
    EXPECT_EQ(atoms[3].energy, 0.0f);
    // The plane normal's sign does not count.
    std::swap(coord_nbr1[0], coord_nbr2[0]);
    EXPECT_NEAR(ecoord(), want, 1e-10 * std::fabs(want));
    // A type-4 ligand gets the full attraction whatever its orientation.
    const double oriented = by_hand(0);
    atoms[2].type = 4;
    EXPECT_NEAR(ecoord(), want - oriented + by_hand(0), 1e-10 * std::fabs(want));
    EXPECT_GT(std::fabs(by_hand(0) - oriented), 1e-3);
    const double full = coord_eps[0] * (15.0 * A * std::exp(-B * dist(1, 2) / 2.2) - 4.0 * 2.2 * 2.2 / (dist(1, 2) * dist(1, 2)));
    EXPECT_NEAR(by_hand(0), full, 1e-12 * std::fabs(full));
}

TEST_F(CoordTest, LongAndContactGeometriesPassTheFiniteDifferenceChecks)
{
    check_fd(COORD, "coordinated bonds, long range");
    // Every ligand well inside R / sqrt(14) of the metal.
    place(2, {0.1, 0.1, -0.45});
    place(3, {1.5, 0.0, -0.7});
    place(4, {-0.6, 1.3, -0.4});
    place(5, {0.55, 0.1, 0.0});
    place(6, {0.3, -0.35, 0.1});
    place(8, {-0.2, -0.1, 0.15});
    for (int e = 0; e < 3; ++e) {
        const double r = dist(1, coordbonds.c[e][1]), rho = coord_rad[e] * coord_rad[e] / (r * r);
        ASSERT_GT(rho, COORD_SWITCH * 1.2) << e;
    }
    check_fd(COORD, "coordinated bonds, contact");
}

TEST_F(CoordTest, ContinuousAtTheSwitchAndRepulsiveInside)
{
    for (int e = 0; e < 3; ++e) {
        SCOPED_TRACE(e);
        coordbonds.c[0] = coordbonds.c[e];
        coord_rad[0] = coord_rad[e];
        coord_eps[0] = coord_eps[e];
        coord_attr[0] = coord_attr[e];
        coord_nbr1[0] = e == 0 ? 3 : 0;
        coord_nbr2[0] = e == 0 ? 4 : 0;
        coordbonds.ncoordbond = 1;
        const int lig = coordbonds.c[0][1];
        // The ligand moves along the metal-ligand line.
        const auto [in, out] = across_switch(lig, 1, coord_rad[0], COORD_SWITCH, [] { return ecoord(); });
        EXPECT_NEAR(in, out, 1e-6 * std::fabs(in));
        EXPECT_GT(in, 0.0);
        // Inside the switch the energy falls as the ligand moves away.
        const std::array<double, 3> p0 = pos(lig), m = pos(1);
        const double rs = coord_rad[0] / std::sqrt(COORD_SWITCH);
        double last = 0.0;
        for (double f = 0.3; f < 1.0; f += 0.1) {
            const double r0 = dist(lig, 1), r = f * rs;
            place(lig, {m[0] + (p0[0] - m[0]) * r / r0, m[1] + (p0[1] - m[1]) * r / r0, m[2] + (p0[2] - m[2]) * r / r0});
            const double en = ecoord();
            if (f > 0.3) {
                EXPECT_LT(en, last) << f;
            }
            last = en;
            place(lig, p0);
        }
    }
}

TEST_F(CoordTest, CutOffInactiveAndCoincidentEntries)
{
    const double all = ecoord();
    // At the van der Waals cut-off an entry counts no more.
    place(8, {0.1 - VDWCUT - 1e-9, 0.05, -0.1});
    EXPECT_GT(dist(1, 8), VDWCUT);
    EXPECT_NEAR(ecoord(), by_hand(0) + by_hand(1), 1e-9 * std::fabs(all));
    place(8, {0.1 - VDWCUT + 1e-9, 0.05, -0.1});
    EXPECT_NEAR(ecoord(), by_hand(0) + by_hand(1) + by_hand(2), 1e-9 * std::fabs(all));
    // With every atom of entries 0 and 1 inactive, only entry 2 would count.
    place(8, {-1.8, -0.8, 0.4});
    for (int i : {1, 2, 3, 4, 5, 6})
        atoms[i].active = 0;
    EXPECT_NEAR(ecoord(), by_hand(2), 1e-9 * std::fabs(all));
    for (int i = 1; i <= natom; ++i)
        atoms[i].active = 1;
    // A ligand on the metal: that entry left out, the rest finite.
    reset_pair_warnings();
    place(2, pos(1));
    double vir[3] = {0, 0, 0};
    const double e = ecoord();
    EXPECT_TRUE(std::isfinite(e));
    EXPECT_NEAR(e, by_hand(1) + by_hand(2), 1e-9 * std::fabs(all));
    EXPECT_NEAR(ecoord_grad(vir), e, 1e-9 * std::fabs(all));
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(std::isfinite(gradients.gvdw[i][c]));
    EXPECT_GE(pair_warnings_written(WARN_COINCIDENT), 1);
}

// High-coordination triples: the ends of (5, 1, 8) and (2, 1, 7).
TEST_F(CoordTest, HighCoordinationEndsByTheBuckinghamForm)
{
    coordbonds.ncoordbond = 0;
    angles.nhicoord = 2;
    angles.hicoord[0] = {5, 1, 8};
    angles.hicoord[1] = {2, 1, 7};
    for (int a = 0; a < vdwpair.rad.rows(); ++a)
        for (int b = 0; b < vdwpair.rad.cols(); ++b) {
            vdwpair.rad[a][b] = 3.6f;
            vdwpair.eps[a][b] = 0.05f;
            vdwpair.disp[a][b] = 1;
        }
    vdwpair.disp[2][5] = 0;   // the (2, 7) ends: repulsion only
    const BuckConst k{A, B, C};
    Radial p1, p2;
    buck_radial(dist(5, 8), double(3.6f), double(0.05f), 1.0, k, 0, p1);
    buck_radial(dist(2, 7), double(3.6f), double(0.05f), 0.0, k, 0, p2);
    EXPECT_NEAR(ehicoord(), p1.e + p2.e, 1e-10 * std::fabs(p1.e + p2.e));
    check_fd(HICOORD, "high-coordination 1,3, exp-6");
    place(8, {0.8, 1.1, 0.5});   // 1.47 A from atom 5: the contact form
    ASSERT_GT(3.6 * 3.6 / (dist(5, 8) * dist(5, 8)), BUCK_SWITCH * 1.2);
    check_fd(HICOORD, "high-coordination 1,3, contact");
    // Two inactive ends: no energy, no gradient (the same rule in both).
    atoms[2].active = atoms[7].active = 0;
    Radial p3;
    buck_radial(dist(5, 8), double(3.6f), double(0.05f), 1.0, k, 0, p3);
    double vir[3] = {0, 0, 0};
    EXPECT_NEAR(ehicoord(), p3.e, 1e-10 * std::fabs(p3.e));
    EXPECT_NEAR(ehicoord_grad(vir), p3.e, 1e-10 * std::fabs(p3.e));
    EXPECT_EQ(gradients.gvdw[2][0], 0.0);
    angles.nhicoord = 0;
}

// ---------------------------------------------------------------------------
// Hydrogen bonds

// Donor O1-H2 with a lone pair 7 of its own; acceptor O3 with lone pairs 4
// and 5 and its own polar hydrogen 6.
class HbondTest : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        termfix::load({{"O", 6, 0.0, 0.0, 0.0},
                       {"H", 21, 0.96, 0.05, 0.0},
                       {"O", 6, 2.9, 0.1, 0.05},
                       {"Lp", 20, 2.4, 0.15, 0.3},
                       {"Lp", 20, 3.2, -0.3, -0.5},
                       {"H", 21, 3.3, 0.95, 0.1},
                       {"Lp", 20, -0.3, 0.45, 0.3}},
                      {{1, 2, 1}, {3, 4, 1}, {3, 5, 1}, {3, 6, 1}, {1, 7, 1}});
        for (int i = 1; i <= natom; ++i)
            atoms[i].type_qfx = atoms[i].type;
        hbparams.n = 1;
        hbparams.key[0] = 6021;
        hbparams.acc[0] = 2;
        hbparams.don[0] = 1;
        hbparams.rad[0] = 1.9f;
        hbparams.eps[0] = 1.1f;
        ffunits.aexpterm = A;
        ffunits.bexpterm = B;
        ffunits.cexpterm = C;
    }
    void TearDown() override
    {
        hbparams.n = 0;
        termfix::unload();
        StateTest::TearDown();
    }
    static double by_hand(int h, int l)
    {
        const double R = double(1.9f), eps = double(1.1f), n = 3.0;
        const double r = dist(h, l), d = dist(atoms[l].iat[0], atoms[h].iat[0]) - r, rho = R * R / (r * r);
        return eps * (A * std::exp(-B * r / R) - 0.25 * n * d * d * d * rho);
    }
};

const TermFns HBOND{ehb, ehb_grad, ehb_hess, &Gradients::ghb};

TEST_F(HbondTest, EveryPolarHydrogenWithEveryForeignLonePair)
{
    // (2, 4), (2, 5) and (6, 7); 7 is on 2's donor, 4 and 5 on 6's.
    const double want = by_hand(2, 4) + by_hand(2, 5) + by_hand(6, 7);
    EXPECT_NEAR(ehb(), want, 1e-10 * std::fabs(want));
    for (int i = 1; i <= natom; ++i)
        atoms[i].energy = 0.0f;
    ehb();
    EXPECT_NEAR(atoms[2].energy, by_hand(2, 4) + by_hand(2, 5), 1e-5 * std::fabs(want));
    EXPECT_EQ(atoms[1].energy, 0.0f);   // donors and acceptors get no share
    EXPECT_EQ(atoms[3].energy, 0.0f);
    // No parameter entry for the type pair: nothing.
    hbparams.key[0] = 6023;
    EXPECT_EQ(ehb(), 0.0);
    hbparams.key[0] = 6021;
    // A hydrogen of type 5 on a QFX type-2 atom is polar; on type 1 it is not.
    atoms[6].type_qfx = 5;
    atoms[3].type_qfx = 1;
    hbparams.n = 2;
    hbparams.key[1] = 5 * 1000 + 6;
    hbparams.acc[1] = 2;
    hbparams.don[1] = 1;
    hbparams.rad[1] = 1.9f;
    hbparams.eps[1] = 1.1f;
    hbparams.key[0] = 1021;   // H2 now sees acceptor type 1
    const double no6 = by_hand(2, 4) + by_hand(2, 5);
    EXPECT_NEAR(ehb(), no6, 1e-10 * std::fabs(no6));
    atoms[3].type_qfx = 2;
    hbparams.key[0] = 2021;
    EXPECT_NEAR(ehb(), no6 + by_hand(6, 7), 1e-10 * std::fabs(want));
}

TEST_F(HbondTest, LongAndContactPairsPassTheFiniteDifferenceChecks)
{
    check_fd(HBOND, "hydrogen bonds, long range");
    place(4, {1.75, 0.1, 0.15});   // 0.8 A from H2: rho = 5.6
    ASSERT_GT(1.9 * 1.9 / (dist(2, 4) * dist(2, 4)), HBOND_SWITCH * 1.2);
    check_fd(HBOND, "hydrogen bonds, one in contact");
}

TEST_F(HbondTest, ContinuousAtTheSwitchForAnyDonorAcceptorDistance)
{
    atoms[5].type_qfx = atoms[7].type_qfx = 0;   // one pair: (2, 4)
    atoms[5].type = atoms[7].type = 0;
    for (double ax : {2.9, 3.4, 2.3}) {
        place(3, {ax, 0.1, 0.05});
        const auto [in, out] = across_switch(4, 2, double(1.9f), HBOND_SWITCH, [] { return ehb(); });
        EXPECT_NEAR(in, out, 1e-6 * std::fabs(in)) << ax;
        EXPECT_GT(in, 0.0);
    }
}

TEST_F(HbondTest, SwitchTestAndCoincidentPair)
{
    ffterms.use_hbond = 0;
    check_hbond_switch();
    EXPECT_EQ(ffterms.use_hbond, 1);
    for (int l : {4, 5, 7})
        atoms[l].type_qfx = 0;
    check_hbond_switch();
    EXPECT_EQ(ffterms.use_hbond, 0);
    for (int l : {4, 5, 7})
        atoms[l].type_qfx = 20;
    atoms[2].type_qfx = atoms[6].type_qfx = 5;   // on oxygens of type 6: not polar here
    check_hbond_switch();
    EXPECT_EQ(ffterms.use_hbond, 0);
    atoms[2].type_qfx = atoms[6].type_qfx = 21;
    // A lone pair on the hydrogen: that pair out, no NaN.
    place(4, pos(2));
    reset_pair_warnings();
    double vir[3] = {0, 0, 0};
    const double e = ehb_grad(vir);
    EXPECT_NEAR(e, by_hand(2, 5) + by_hand(6, 7), 1e-9 * std::fabs(e));
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(std::isfinite(gradients.ghb[i][c]));
    EXPECT_GE(pair_warnings_written(WARN_COINCIDENT), 1);
}

// ---------------------------------------------------------------------------
// Charge to bond dipole and the bond dipole-dipole frame routines

// Dipoles on bonds 1-2 and 3-4, none on 1-6; charges on 2, 5 (alone) and 6.
class DipoleTest : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        termfix::load({{"C", 1, 0.0, 0.0, 0.0},
                       {"O", 7, 1.2, 0.05, 0.0},
                       {"C", 1, 0.2, 2.5, 0.3},
                       {"N", 8, 1.1, 3.4, -0.2},
                       {"Na", 9, 0.5, -0.9, 2.2},
                       {"H", 5, -0.9, -0.6, 0.1}},
                      {{1, 2, 2}, {3, 4, 1}, {1, 6, 1}});
        bond_dipole.assign(static_cast<std::size_t>(ffbonds.nffbond), 0.0);
        bond_dipole_ends.assign(static_cast<std::size_t>(ffbonds.nffbond), {-1, -1});
        for (int e = 0; e < ffbonds.nffbond; ++e) {
            const auto& b = ffbonds.b[e];
            if (b[0] == 1 && b[1] == 2) {
                bond_dipole[e] = 1.5;
                bond_dipole_ends[e] = {1, 2};
            } else if (b[0] == 3 && b[1] == 4) {
                bond_dipole[e] = -0.9;
                bond_dipole_ends[e] = {4, 3};
            }
        }
        atoms[2].charge = 0.2;
        atoms[5].charge = 0.4;
        atoms[6].charge = -0.3;
        ffchoice.dielectric = 1.5;
        gasteiger = 0;
    }
    void TearDown() override
    {
        bond_dipole.clear();
        bond_dipole_ends.clear();
        termfix::unload();
        StateTest::TearDown();
    }
    // Charge i against the dipole from a to b with moment mu.
    static double by_hand(int i, int a, int b, double mu)
    {
        const auto pa = pos(a), pb = pos(b), q = pos(i);
        double av[3], R[3], aR = 0.0, a2 = 0.0, r2 = 0.0;
        for (int c = 0; c < 3; ++c) {
            av[c] = pb[c] - pa[c];
            R[c] = q[c] - 0.5 * (pa[c] + pb[c]);
            aR += av[c] * R[c];
            a2 += av[c] * av[c];
            r2 += R[c] * R[c];
        }
        return -332.05382372751603 / (4.8033324 * 1.5) * atoms[i].charge * mu * aR / (std::sqrt(a2) * r2 * std::sqrt(r2));
    }
};

const TermFns EQD{eqd, eqd_grad, eqd_hess, &Gradients::gqq};
const TermFns EDD{edd, edd_grad, edd_hess, &Gradients::gqq};

TEST_F(DipoleTest, ChargeOnTheBondAxis)
{
    // A charge 3 A out along the bond from its midpoint: -k q mu / R^2.
    place(5, {0.6 + 3.0 * 1.2 / dist(1, 2), 0.025 + 3.0 * 0.05 / dist(1, 2), 0.0});
    atoms[2].charge = atoms[6].charge = 0.0;
    const double want = -332.05382372751603 / (4.8033324 * 1.5) * 0.4 * 1.5 / 9.0 +
                        by_hand(5, 4, 3, -0.9);
    EXPECT_NEAR(eqd(), want, 1e-10 * std::fabs(want));
}

TEST_F(DipoleTest, EachChargeWithTheBondsNotAtItsNeighbours)
{
    // 2 is on bond 1-2 and 6 on a neighbour of it: both see bond 4-3 only;
    // 5 sees both.
    const double want = by_hand(2, 4, 3, -0.9) + by_hand(6, 4, 3, -0.9) + by_hand(5, 1, 2, 1.5) + by_hand(5, 4, 3, -0.9);
    EXPECT_NEAR(eqd(), want, 1e-10 * std::fabs(want));
    for (int i = 1; i <= natom; ++i)
        atoms[i].energy = 0.0f;
    eqd();
    EXPECT_NEAR(atoms[5].energy, by_hand(5, 1, 2, 1.5) + by_hand(5, 4, 3, -0.9), 1e-5 * std::fabs(want));
    EXPECT_NEAR(atoms[1].energy, by_hand(5, 1, 2, 1.5), 1e-5 * std::fabs(want));
    // The sign of the charge turns the sign of its pairs.
    const double of5 = by_hand(5, 1, 2, 1.5) + by_hand(5, 4, 3, -0.9);
    ASSERT_GT(std::fabs(of5), 1e-3);
    atoms[5].charge = -0.4;
    EXPECT_NEAR(eqd(), want - 2.0 * of5, 1e-10 * std::fabs(want));
    // Under the Gasteiger option the bond dipoles are not the electrostatics.
    gasteiger = 1;
    EXPECT_EQ(eqd(), 0.0);
    EXPECT_EQ(edd(), 0.0);
}

TEST_F(DipoleTest, FrameRoutinesPassTheFiniteDifferenceChecks)
{
    check_fd(EQD, "charge to bond dipole");
    check_fd(EDD, "bond dipole-dipole frame");
    // The dipole-dipole frame routine is the kernel over the bonds with a
    // moment, with 14.388 / D.
    const std::array<int, 2> ends[2] = {{1, 2}, {4, 3}};
    const double mom[2] = {1.5, -0.9};
    const Coords x = termfix::coords();
    std::vector<int> act(static_cast<std::size_t>(natom + 1), 1);
    const double k = edd_energy_kernel(Xyz{x.data(), 3}, BondDipoles{ends, mom, 2}, DIPOLE_UNIT / 1.5, act.data(),
                                       nullptr);
    EXPECT_NEAR(edd(), k, 1e-12 * std::fabs(k));
    // Through the drivers: both rows under the one switch, and the charged
    // atoms' plain charge term beside them, into qq.
    ffterms = FFTerms{};
    ffterms.use_dipole = 1;
    const double all = k + eqd() + eqq();
    EXPECT_NE(eqq(), 0.0);
    EXPECT_NEAR(terms_energy(), all, 1e-12);
    EXPECT_NEAR(energies.qq, all, 1e-12);
    EXPECT_NEAR(terms_gradient(), all, 1e-12);
}

// ---------------------------------------------------------------------------
// MM3 hydrogen-bond pairs

// Two methanol-like molecules: O1(-H2)-C3 and O4(-H5)-C6; (21, 6) is a
// hydrogen-bond type pair, so H2...O4 and H5...O1 are hydrogen-bond pairs.
class Mm3HbTest : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        termfix::load({{"O", 6, 0.0, 0.0, 0.0},
                       {"H", 21, 0.95, 0.1, 0.0},
                       {"C", 1, -0.5, 1.3, 0.1},
                       {"O", 6, 2.85, 0.2, 0.3},
                       {"H", 21, 3.2, 1.1, 0.2},
                       {"C", 1, 3.4, -0.6, 1.2}},
                      {{1, 2, 1}, {1, 3, 1}, {4, 5, 1}, {4, 6, 1}});
        build_13_14_lists();
        angles.nmetalangle = angles.nhicoord = 0;
        for (int i = 1; i <= natom; ++i)
            atoms[i].atnum = atoms[i].type == 21 ? 1 : atoms[i].type == 6 ? 8 : 6;
        for (int a = 0; a < vdwpair.rad.rows(); ++a)
            for (int b = 0; b < vdwpair.rad.cols(); ++b) {
                vdwpair.rad[a][b] = 3.3f;
                vdwpair.eps[a][b] = 0.05f;
                vdwpair.disp[a][b] = 1;
            }
        vdwpair.rad[21][6] = vdwpair.rad[6][21] = 1.8f;
        vdwpair.eps[21][6] = vdwpair.eps[6][21] = 4.0f;
        mm3hbtypes.n = 1;
        mm3hbtypes.htype[0] = 21;
        mm3hbtypes.partner[0] = 6;
        ffchoice.ffsel = ffchoice.ffparm = FF_MM3;
        ffchoice.dielectric = 1.5;
        ffunits.aexpterm = A;
        ffunits.bexpterm = B;
        ffunits.cexpterm = C;
        ffunits.vdw14scale = 1.0;
        ffterms = FFTerms{};
        ffterms.use_buck = 1;
    }
    void TearDown() override
    {
        mm3hbtypes.n = 0;
        termfix::unload();
        StateTest::TearDown();
    }
    // Pair of hydrogen h (host x) with y: its energy, and the plain
    // Buckingham energy the pair would have without the directional factor.
    static double by_hand(int h, int y, double* plain)
    {
        const double f = 0.923, R = double(1.8f), eps = double(4.0f) / 1.5;
        const auto ph = pos(h), px = pos(atoms[h].iat[0]), py = pos(y);
        double s[3], u[3], v[3], r2 = 0.0, uv = 0.0, v2 = 0.0;
        for (int c = 0; c < 3; ++c) {
            s[c] = px[c] + f * (ph[c] - px[c]) - py[c];
            u[c] = ph[c] - px[c];
            v[c] = py[c] - px[c];
            r2 += s[c] * s[c];
            uv += u[c] * v[c];
            v2 += v[c] * v[c];
        }
        const double l0 = double(static_cast<float>(lookup_bond_length(h, atoms[h].iat[0])));
        const double g = uv / (l0 * std::sqrt(v2)), p2 = R * R / r2, p6 = p2 * p2 * p2;
        EXPECT_LT(p2, BUCK_SWITCH);
        if (plain != nullptr) {
            Radial p;
            buck_radial(std::sqrt(r2), R, double(4.0f), 1.0, BuckConst{A, B, C}, 0, p);
            *plain = p.e;
        }
        return eps * (A * std::exp(-B * std::sqrt(r2) / R) - C * p6 * g);
    }
};

const TermFns MM3HB{evdw_mm3hb, evdw_mm3hb_grad, evdw_mm3hb_hess, &Gradients::gvdw};

TEST_F(Mm3HbTest, TypePairTestTakesTheHydrogenFirst)
{
    EXPECT_EQ(is_mm3_hbond_types(2, 4), 1);
    EXPECT_EQ(is_mm3_hbond_types(4, 2), 1);
    EXPECT_EQ(is_mm3_hbond_types(1, 4), 0);   // no hydrogen
    EXPECT_EQ(is_mm3_hbond_types(2, 5), 0);   // (21, 21) not listed
    mm3hbtypes.htype[0] = 6;                  // the reversed pair does not match
    mm3hbtypes.partner[0] = 21;
    EXPECT_EQ(is_mm3_hbond_types(2, 4), 0);
}

TEST_F(Mm3HbTest, HydrogenBondPairsLeaveTheBuckinghamLoopForTheirOwnRow)
{
    double plain24 = 0.0, plain15 = 0.0;
    const double hb = by_hand(2, 4, &plain24) + by_hand(5, 1, &plain15);
    EXPECT_NEAR(evdw_mm3hb(), hb, 1e-10 * std::fabs(hb));
    const double with = evdw_buck();
    ffchoice.ffsel = FF_QFX;   // not MM3: no pair leaves, and no row of their own
    const double without = evdw_buck();
    EXPECT_EQ(evdw_mm3hb(), 0.0);
    EXPECT_NEAR(with, without - plain24 - plain15, 1e-9 * std::fabs(without));
    ffchoice.ffsel = FF_MM3;
    // The drivers add both rows into vdw.
    EXPECT_NEAR(terms_energy(), with + hb, 1e-9 * std::fabs(with + hb));
    EXPECT_NEAR(energies.vdw, with + hb, 1e-9 * std::fabs(with + hb));
    EXPECT_NEAR(terms_gradient(), with + hb, 1e-9 * std::fabs(with + hb));
}

TEST_F(Mm3HbTest, DirectionalPairsPassTheFiniteDifferenceChecks)
{
    check_fd(MM3HB, "MM3 hydrogen-bond pairs");
    // The Buckingham row and the pairs together through the drivers.
    const TermFns both{terms_energy, [](double vir[3]) {
                           const double e = terms_gradient();
                           for (int c = 0; c < 3; ++c)
                               vir[c] = energies.vir[c];
                           return e;
                       },
                       terms_hessian_row, &Gradients::g};
    check_fd(both, "MM3 van der Waals, both rows");
    // One pair pushed inside the switch, the partner behind the host (g < 0).
    place(4, {1.6, 0.3, 0.1});
    place(5, {2.5, 0.5, 0.2});
    place(6, {1.9, -0.6, 1.0});
    check_fd(MM3HB, "MM3 hydrogen-bond pairs, contact");
}

TEST_F(Mm3HbTest, ContinuousAtTheSwitchForAnyDirection)
{
    mm3hbtypes.n = 1;
    for (int y : {4}) {
        for (double off : {0.0, 0.6, 1.2}) {
            place(4, {2.85, 0.2 + off, 0.3});
            place(5, {3.2, 1.1 + off, 0.2});
            place(6, {3.4, -0.6 + off, 1.2});
            // Move the partner's molecule along the site line across (R/r)^2 = 4.
            const double f = 0.923;
            const auto ph = pos(2), px = pos(1);
            const std::array<double, 3> s = {px[0] + f * (ph[0] - px[0]), px[1] + f * (ph[1] - px[1]),
                                             px[2] + f * (ph[2] - px[2])};
            const auto p0 = pos(y);
            double d[3], r0 = 0.0;
            for (int c = 0; c < 3; ++c) {
                d[c] = p0[c] - s[c];
                r0 += d[c] * d[c];
            }
            r0 = std::sqrt(r0);
            double e[2];
            for (int k = 0; k < 2; ++k) {
                const double r = double(1.8f) / 2.0 * (k == 0 ? 1.0 - 1e-10 : 1.0 + 1e-10);
                place(y, {s[0] + d[0] * r / r0, s[1] + d[1] * r / r0, s[2] + d[2] * r / r0});
                e[k] = evdw_mm3hb();
            }
            EXPECT_NEAR(e[0], e[1], 1e-6 * std::fabs(e[0])) << off;
            EXPECT_GT(e[0], 0.0);
            place(y, p0);
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// The same forms against OpenMM custom-force re-expressions
// (tests/tools/directional_openmm.py wrote directional_openmm.ref).

namespace {

struct RefCase {
    std::string name;
    std::vector<std::array<double, 3>> x, g;
    double e = 0.0;
};

std::vector<RefCase> read_cases()
{
    std::vector<RefCase> out;
    std::FILE* f = std::fopen((std::string(VX_TEST_DATA) + "/forcefield/nonbonded/directional_openmm.ref").c_str(), "r");
    if (f == nullptr)
        return out;
    char key[32], name[64];
    while (std::fscanf(f, "%31s", key) == 1) {
        const std::string k = key;
        std::array<double, 3> v{};
        if (k == "case") {
            int n = 0;
            if (std::fscanf(f, "%63s %d", name, &n) != 2)
                break;
            out.emplace_back();
            out.back().name = name;
        } else if (k == "energy") {
            if (std::fscanf(f, "%lf", &out.back().e) != 1)
                break;
        } else if (std::fscanf(f, "%lf %lf %lf", &v[0], &v[1], &v[2]) == 3) {
            (k == "atom" ? out.back().x : out.back().g).push_back(v);
        }
    }
    std::fclose(f);
    return out;
}

class OpenmmForms : public vxtest::StateTest {
protected:
    void TearDown() override
    {
        hbparams.n = 0;
        mm3hbtypes.n = 0;
        coordbonds.ncoordbond = 0;
        termfix::unload();
        StateTest::TearDown();
    }
};

TEST_F(OpenmmForms, EnergiesAndGradientsEqualOpenMM)
{
    const std::vector<RefCase> cases = read_cases();
    ASSERT_EQ(cases.size(), 9u);
    double worst_e = 0.0, worst_g = 0.0;
    for (const RefCase& rc : cases) {
        SCOPED_TRACE(rc.name);
        const auto& x = rc.x;
        double (*grad)(double[3]) = nullptr;
        WorkMatrix<double> Gradients::*rows = nullptr;
        ffunits.aexpterm = A;
        ffunits.bexpterm = B;
        ffunits.cexpterm = C;
        if (rc.name.rfind("hbond", 0) == 0) {
            termfix::load({{"H", 21, x[0][0], x[0][1], x[0][2]},
                           {"Lp", 20, x[1][0], x[1][1], x[1][2]},
                           {"O", 6, x[2][0], x[2][1], x[2][2]},
                           {"O", 6, x[3][0], x[3][1], x[3][2]}},
                          {{1, 3, 1}, {2, 4, 1}});
            for (int i = 1; i <= natom; ++i)
                atoms[i].type_qfx = atoms[i].type;
            hbparams.n = 1;
            hbparams.key[0] = 6021;
            hbparams.acc[0] = 2;
            hbparams.don[0] = 1;
            hbparams.rad[0] = 1.9f;
            hbparams.eps[0] = 1.1f;
            grad = ehb_grad;
            rows = &Gradients::ghb;
        } else if (rc.name.rfind("mm3hb", 0) == 0) {
            termfix::load({{"H", 21, x[0][0], x[0][1], x[0][2]},
                           {"O", 6, x[1][0], x[1][1], x[1][2]},
                           {"O", 6, x[2][0], x[2][1], x[2][2]}},
                          {{1, 2, 1}});
            build_13_14_lists();
            atoms[1].atnum = 1;
            atoms[2].atnum = atoms[3].atnum = 8;
            vdwpair.rad[21][6] = 1.8f;
            vdwpair.eps[21][6] = 4.0f;
            vdwpair.disp[21][6] = 1;
            mm3hbtypes.n = 1;
            mm3hbtypes.htype[0] = 21;
            mm3hbtypes.partner[0] = 6;
            ffchoice.ffsel = ffchoice.ffparm = FF_MM3;
            ffchoice.dielectric = 1.5;
            // The script takes the reference length the table gives without a row.
            ASSERT_EQ(static_cast<float>(lookup_bond_length(1, 2)), 1.53f);
            grad = evdw_mm3hb_grad;
            rows = &Gradients::gvdw;
        } else {
            const bool plane = rc.name.rfind("coord-plane", 0) == 0;
            std::vector<termfix::TAtom> at = {{"Fe", 300, x[0][0], x[0][1], x[0][2]},
                                              {plane ? "C" : "N", plane ? 2 : 8, x[1][0], x[1][1], x[1][2]},
                                              {plane ? "C" : "Lp", plane ? 2 : 20, x[2][0], x[2][1], x[2][2]}};
            std::vector<termfix::TBond> bonds = {{1, 2, 9}, {2, 3, 1}};
            if (plane) {
                at.push_back({"C", 2, x[3][0], x[3][1], x[3][2]});
                bonds.push_back({2, 4, 1});
            }
            termfix::load(at, bonds);
            coordbonds.ncoordbond = 1;
            coordbonds.c[0] = {1, 2, plane ? 0 : 3};
            coord_rad[0] = plane ? 2.2 : 2.0;
            coord_eps[0] = plane ? 0.3 : 0.25;
            coord_attr[0] = plane ? 4 : 3;
            coord_nbr1[0] = plane ? 3 : 0;
            coord_nbr2[0] = plane ? 4 : 0;
            grad = ecoord_grad;
            rows = &Gradients::gvdw;
        }
        double vir[3] = {0, 0, 0};
        const double e = grad(vir);
        EXPECT_NEAR(e, rc.e, 1e-9 * std::max(1.0, std::fabs(rc.e)));
        worst_e = std::max(worst_e, std::fabs(e - rc.e) / std::max(1.0, std::fabs(rc.e)));
        double gmax = 0.0, gd = 0.0;
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c) {
                gmax = std::max(gmax, std::fabs(rc.g[i - 1][c]));
                gd = std::max(gd, std::fabs((gradients.*rows)[i][c] - rc.g[i - 1][c]));
            }
        EXPECT_LE(gd, 1e-8 * std::max(1.0, gmax));
        worst_g = std::max(worst_g, gd / std::max(1.0, gmax));
        hbparams.n = 0;
        mm3hbtypes.n = 0;
        coordbonds.ncoordbond = 0;
        termfix::unload();
    }
    std::printf("[ openmm ] %zu directional cases: largest energy error %.1e (relative), gradient %.1e of its largest "
                "component\n",
                cases.size(), worst_e, worst_g);
}

} // namespace

// ---------------------------------------------------------------------------
// Listings: one header per family and one line per counted term at the full
// print level, nothing at "min".

namespace {

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

TEST_F(CoordTest, ListingLines)
{
    angles.nhicoord = 2;
    angles.hicoord[0] = {5, 1, 8};   // 4.0 A apart: below 0.1 kcal/mol, not listed
    angles.hicoord[1] = {2, 1, 7};
    for (int a = 0; a < vdwpair.rad.rows(); ++a)
        for (int b = 0; b < vdwpair.rad.cols(); ++b) {
            vdwpair.rad[a][b] = 3.6f;
            vdwpair.eps[a][b] = 0.05f;
            vdwpair.disp[a][b] = 1;
        }
    place(7, {0.3, 0.9, -1.5});   // 0.91 A from atom 2: listed
    {
        fftest::LogCapture log;
        printlevel = 0;
        ecoord();
        ehicoord();
        EXPECT_EQ(log.text(), "");
    }
    fftest::LogCapture log;
    printlevel = 1;
    ecoord();
    ehicoord();
    const std::string text = log.text();
    EXPECT_EQ(count_of(text, "\nCoord Bonds - Buckingham Potential\n"), 1);
    EXPECT_EQ(count_of(text, "\nCBND: "), 3);
    EXPECT_EQ(count_of(text, "\nCBND: Fe(1  ) - Lp(6  ) "), 1);   // the lone pair named, r the ligand's
    EXPECT_EQ(count_of(text, "\nAtoms with Greater Than 4 Coordination\n"), 1);
    EXPECT_EQ(count_of(text, "\nHigh Coord 1,3: "), 1);
    EXPECT_EQ(count_of(text, "\nHigh Coord 1,3:  C(2  ) -  H(7  ) "), 1);
    printlevel = 0;
    angles.nhicoord = 0;
}

TEST_F(HbondTest, ListingLines)
{
    fftest::LogCapture log;
    printlevel = 1;
    ehb();
    hbparams.n = 0;
    ehb();   // no parameters: not even the header
    const std::string text = log.text();
    EXPECT_EQ(count_of(text, "\nHydrogen Bond Terms \n"), 1);
    EXPECT_EQ(count_of(text, "\nHB:  "), 3);
    EXPECT_EQ(count_of(text, "\nHB:   H(6  ) Lp(7  )  "), 1);
    printlevel = 0;
}

TEST_F(DipoleTest, ListingLines)
{
    fftest::LogCapture log;
    printlevel = 1;
    edd();
    eqd();
    const std::string text = log.text();
    EXPECT_EQ(count_of(text, "\nBond Dipole Terms\n"), 1);
    EXPECT_EQ(count_of(text, "\nDD: "), 1);
    EXPECT_EQ(count_of(text, "\nQ-DD: "), 4);
    EXPECT_EQ(count_of(text, "\nQ-DD: Na(5  ) --  C(1  )-  O(2  ) :  0.400     1.500     "), 1);
    printlevel = 0;
}

} // namespace
