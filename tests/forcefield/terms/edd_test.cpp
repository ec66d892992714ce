// Bond dipole-dipole kernels: the point-dipole hand cases, the pairs taken
// (bonds sharing an atom never interact, bonds one bond apart do), the
// finite-difference checks of gradient, Hessian rows and virial, the
// invariances, and coincident midpoints left out by all three routines.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "base/status.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/terms/edd.h"
#include "support/fdcheck.h"
#include "support/process_state.h"

namespace {

using fdcheck::Coords;

struct Case {
    Coords x;
    std::vector<std::array<int, 2>> bonds;
    std::vector<double> mom;
    BondDipoles view() const { return {bonds.data(), mom.data(), static_cast<int>(bonds.size())}; }
    int n() const { return static_cast<int>(x.size() / 3) - 1; }
};

const double K0 = DIPOLE_UNIT / 1.5;   // D = 1.5

double energy(const Case& c, const Coords& x)
{
    std::vector<int> active(c.n() + 1, 1);
    return edd_energy_kernel(Xyz{x.data(), 3}, c.view(), K0, active.data(), nullptr);
}

double grad(const Case& c, const Coords& x, Coords& g, double vir[3])
{
    std::vector<int> active(c.n() + 1, 1);
    g.assign(x.size(), 0.0);
    return edd_grad_kernel(Xyz{x.data(), 3}, c.view(), K0, active.data(), GradRows{g.data(), 3}, vir);
}

void hess(const Case& c, const Coords& x, int i, std::array<Coords, 3>& rows)
{
    std::vector<float> hx(x.size(), 0.0f), hy(x.size(), 0.0f), hz(x.size(), 0.0f);
    edd_hess_kernel(Xyz{x.data(), 3}, i, c.view(), K0,
                    HessRowSet{{hx.data(), 3}, {hy.data(), 3}, {hz.data(), 3}});
    for (auto& r : rows)
        r.assign(x.size(), 0.0);
    for (std::size_t k = 0; k < x.size(); ++k) {
        rows[0][k] = hx[k];
        rows[1][k] = hy[k];
        rows[2][k] = hz[k];
    }
}

// Two bonds of length 1 (atoms 1-2 and 3-4) with their midpoints sep apart:
// collinear along x, or side by side (both along x, apart along y).
Case two(bool collinear, double sep)
{
    Case c;
    const double dx = collinear ? sep : 0.0, dy = collinear ? 0.0 : sep;
    c.x = {0, 0, 0, 0, 0, 0, 1, 0, 0, dx, dy, 0, dx + 1, dy, 0};
    c.bonds = {{1, 2}, {3, 4}};
    c.mom = {1.2, -0.8};
    return c;
}

TEST(Edd, PointDipoleHandCases)
{
    // Collinear, parallel: -2 K0 mu1 mu2 / R^3; side by side: +K0 mu1 mu2 / R^3.
    const Case a = two(true, 4.0);
    EXPECT_NEAR(energy(a, a.x), -2.0 * K0 * 1.2 * -0.8 / 64.0, 1e-12);
    const Case b = two(false, 3.0);
    EXPECT_NEAR(energy(b, b.x), K0 * 1.2 * -0.8 / 27.0, 1e-12);
    // Perpendicular dipoles, one on the other's axis: no energy.
    Case p = two(true, 4.0);
    p.x = {0, 0, 0, 0, 0, 0, 1, 0, 0, 4.5, -0.5, 0, 4.5, 0.5, 0};
    EXPECT_NEAR(energy(p, p.x), 0.0, 1e-14);
}

TEST(Edd, BondsSharingAnAtomNeverInteract)
{
    // Chain 1-2-3-4-5: bonds (1,2) and (2,3) share 2; (1,2) and (3,4) are
    // one bond apart and interact; a zero moment takes no part.
    Case c;
    c.x = {0, 0, 0, 0, 0, 0, 1.5, 0, 0, 2.0, 1.4, 0, 3.4, 1.6, 0.3, 4.0, 2.9, 0.2};
    c.bonds = {{1, 2}, {2, 3}, {3, 4}, {4, 5}};
    c.mom = {1.0, 0.0, 0.0, 0.0};
    EXPECT_EQ(0.0, energy(c, c.x));
    c.mom = {1.0, 2.0, 0.0, 0.0};
    EXPECT_EQ(0.0, energy(c, c.x));   // only a pair sharing atom 2
    c.mom = {1.0, 0.0, 2.0, 0.0};
    const double e13 = energy(c, c.x);
    EXPECT_NE(0.0, e13);
    // With bond 2 on too, its pairs share atoms with both: nothing more.
    c.mom = {1.0, 2.0, 2.0, 0.0};
    EXPECT_NEAR(energy(c, c.x), e13, 1e-14);
}

TEST(Edd, FiniteDifferenceChecksAndInvariances)
{
    Case c;
    c.x = {0, 0, 0, 0.1, -0.2, 0.05, 1.45, 0.1, -0.1, 2.2, 1.3, 0.4, 3.5, 1.5, 0.1, 4.1, 2.8, -0.3, 1.0, 2.5, 1.9,
           1.8, 3.4, 2.3};
    c.bonds = {{1, 2}, {3, 2}, {3, 4}, {4, 5}, {6, 7}};
    c.mom = {1.1, -0.6, 0.9, 1.4, -2.0};
    const auto e = [&](const Coords& x) { return energy(c, x); };
    double vir[3] = {0.0, 0.0, 0.0};
    const auto g = [&](const Coords& x, Coords& out) {
        vir[0] = vir[1] = vir[2] = 0.0;
        return grad(c, x, out, vir);
    };
    const auto h = [&](const Coords& x, int i, std::array<Coords, 3>& rows) { hess(c, x, i, rows); };
    const fdcheck::Mismatch mg = fdcheck::gradient_vs_energy(c.x, e, g);
    EXPECT_LE(mg.max_rel, 1e-6) << mg.where();
    const fdcheck::Mismatch mh = fdcheck::hessian_vs_gradient(c.x, g, h);
    EXPECT_LE(mh.max_rel, 1e-5) << mh.where();
    Coords gr;
    EXPECT_NEAR(g(c.x, gr), e(c.x), 1e-12);
    const double gm = std::max(1.0, fdcheck::max_component(gr));
    EXPECT_LE(fdcheck::net_force(gr), 1e-12 * gm);
    EXPECT_LE(fdcheck::net_torque(c.x, gr), 1e-12 * gm);
    const std::array<double, 3> vs = fdcheck::virial_by_scaling(c.x, e);
    g(c.x, gr);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(vir[k], vs[k], 1e-6 * std::max(1.0, std::fabs(vs[k])));
    EXPECT_NEAR(e(fdcheck::translated(fdcheck::rotated(c.x, {1.0, 2.0, -0.5}, 0.7), {3.0, 1.0, -2.0})), e(c.x),
                1e-12);
}

TEST(Edd, CoincidentMidpointsAreLeftOutAlike)
{
    // Two crossing bonds with one midpoint: nothing from that pair, nothing non-finite.
    Case c;
    c.x = {0, 0, 0, -0.5, 0, 0, 0.5, 0, 0, 0, -0.5, 0.0, 0, 0.5, 0.0};
    c.bonds = {{1, 2}, {3, 4}};
    c.mom = {1.0, 1.0};
    EXPECT_EQ(0.0, energy(c, c.x));
    Coords g;
    double vir[3] = {0.0, 0.0, 0.0};
    EXPECT_EQ(0.0, grad(c, c.x, g, vir));
    for (double v : g)
        EXPECT_EQ(0.0, v);
    std::array<Coords, 3> rows;
    hess(c, c.x, 1, rows);
    for (const Coords& r : rows)
        for (double v : r)
            EXPECT_EQ(0.0, v);
}

// In a box whose edges are below twice the cut-off the lattice has image
// cells, and each pair of bonds also meets across every one of them: R the
// minimum image of the home R moved into the cell. The hand sum is the
// point-dipole energy of each image; the box-scaling derivative is the
// virial, and gradient and Hessian rows pass the finite-difference checks.
class EddBox : public vxtest::StateTest {
protected:
    Case c;
    void SetUp() override
    {
        StateTest::SetUp();
        c.x = {0, 0, 0, 0.3, -0.2, 0.1, 1.2, -0.1, 0.3, 2.4, 0.6, 1.1, 3.1, 2.2, 0.8, 0.5, 3.0, 2.5, 1.4, 3.6, 3.2};
        c.bonds = {{1, 2}, {3, 4}, {5, 6}};
        c.mom = {1.5, -1.1, 0.7};
        set_box(8.0);
    }
    void set_box(double edge)
    {
        pbcbox.nmol = 3;
        pbcbox.a = pbcbox.b = pbcbox.c = edge;
        Status st;
        ASSERT_EQ(1, setup_lattice(st));
    }
    // Point dipoles mu_i, mu_j along the bonds, R between the midpoints.
    static double point(const double* a, const double* b, const double* R, double mi, double mj)
    {
        const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
        const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
        const double r = std::sqrt(R[0] * R[0] + R[1] * R[1] + R[2] * R[2]);
        double ab = 0.0, aR = 0.0, bR = 0.0;
        for (int k = 0; k < 3; ++k) {
            ab += a[k] * b[k] / (la * lb);
            aR += a[k] * R[k] / (la * r);
            bR += b[k] * R[k] / (lb * r);
        }
        return K0 * mi * mj * (ab - 3.0 * aR * bR) / (r * r * r);
    }
};

TEST_F(EddBox, ImageCellsAddEveryPairAtEveryImage)
{
    ASSERT_EQ(1, ffterms.use_lattice);
    ASSERT_EQ(27, pbcbox.ncell);   // 8 A edges, 10 A cut-off: three cells a side
    double home = 0.0, images = 0.0;
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            const double* p = &c.x[3 * c.bonds[i][0]];
            const double* q = &c.x[3 * c.bonds[i][1]];
            const double* u = &c.x[3 * c.bonds[j][0]];
            const double* v = &c.x[3 * c.bonds[j][1]];
            double a[3], b[3], R[3];
            for (int k = 0; k < 3; ++k) {
                a[k] = q[k] - p[k];
                b[k] = v[k] - u[k];
                R[k] = 0.5 * (p[k] + q[k]) - 0.5 * (u[k] + v[k]);
            }
            home += point(a, b, R, c.mom[i], c.mom[j]);
            for (int cell = 1; cell < pbcbox.ncell; ++cell) {
                double w[3] = {R[0], R[1], R[2]};
                min_image(w[0], w[1], w[2], cell);
                images += point(a, b, w, c.mom[i], c.mom[j]);
            }
        }
    EXPECT_NEAR(energy(c, c.x), home + images, 1e-12);
    std::vector<int> active(c.n() + 1, 1);
    EXPECT_NEAR(edd_image_energy_kernel(Xyz{c.x.data(), 3}, c.view(), K0, active.data()), images, 1e-12);
    EXPECT_GT(std::fabs(images), 1e-3 * std::fabs(home));
    // A box with half edges beyond the cut-off has no image cells.
    set_box(30.0);
    EXPECT_EQ(0, ffterms.use_lattice);
    EXPECT_NEAR(energy(c, c.x), home, 1e-12);
}

TEST_F(EddBox, GradientHessianAndVirialOfTheImages)
{
    const auto e = [&](const Coords& x) { return energy(c, x); };
    double vir[3] = {0.0, 0.0, 0.0};
    const auto g = [&](const Coords& x, Coords& out) {
        vir[0] = vir[1] = vir[2] = 0.0;
        return grad(c, x, out, vir);
    };
    const auto h = [&](const Coords& x, int i, std::array<Coords, 3>& rows) { hess(c, x, i, rows); };
    const fdcheck::Mismatch mg = fdcheck::gradient_vs_energy(c.x, e, g);
    EXPECT_LE(mg.max_rel, 1e-6) << mg.where();
    const fdcheck::Mismatch mh = fdcheck::hessian_vs_gradient(c.x, g, h);
    EXPECT_LE(mh.max_rel, 1e-5) << mh.where();
    Coords gr;
    EXPECT_NEAR(g(c.x, gr), e(c.x), 1e-12);
    EXPECT_LE(fdcheck::net_force(gr), 1e-12 * std::max(1.0, fdcheck::max_component(gr)));
    // The virial: dE/d ln s of the coordinates and the box edge of one axis
    // scaled together.
    double* edge[3] = {&pbcbox.a, &pbcbox.b, &pbcbox.c};
    for (int k = 0; k < 3; ++k) {
        const double hs = 1e-6;
        double es[2];
        for (int sgn = 0; sgn < 2; ++sgn) {
            const double f = sgn == 0 ? 1.0 + hs : 1.0 / (1.0 + hs);
            Coords xs = c.x;
            for (std::size_t q = 3 + k; q < xs.size(); q += 3)
                xs[q] *= f;
            *edge[k] = 8.0 * f;
            Status st;
            setup_lattice(st);
            es[sgn] = e(xs);
        }
        *edge[k] = 8.0;
        Status st;
        setup_lattice(st);
        g(c.x, gr);
        const double want = (es[0] - es[1]) / (2.0 * std::log(1.0 + hs));
        EXPECT_NEAR(vir[k], want, 1e-6 * std::max(1.0, std::fabs(want))) << "axis " << k;
    }
}

} // namespace
