// The bonded-term kernels through one table of cases: every case is a small
// fixture of one term family, and each runs the same checks -- gradient
// against central differences of the energy, Hessian rows against central
// differences of the gradient, the gradient routine's energy against the
// energy routine's, no net force or torque, the virial against the
// derivative of the energy under scaling of each axis. The table holds
// ordinary geometries and the awkward ones: angles near 0 and 180 degrees,
// torsions near 0 and 180, centres near planar, and degenerate geometries,
// which must be skipped alike by all three routines with nothing non-finite.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "forcefield/terms/ebend.h"
#include "forcefield/terms/ecross.h"
#include "forcefield/terms/eoop.h"
#include "forcefield/terms/estb.h"
#include "forcefield/terms/etor.h"
#include "forcefield/terms/termkit.h"
#include "forcefield/terms/termviews.h"
#include "support/fdcheck.h"

namespace {

using fdcheck::Coords;

struct Kernels {
    std::function<double(Xyz, const int*, float*)> energy;
    std::function<double(Xyz, const int*, GradRows, double*)> grad;
    std::function<void(Xyz, int, HessRowSet)> hess;
};

Coords make(const std::vector<std::array<double, 3>>& at)
{
    Coords x(3 * (at.size() + 1), 0.0);
    for (std::size_t i = 0; i < at.size(); ++i)
        for (int c = 0; c < 3; ++c)
            x[3 * (i + 1) + c] = at[i][c];
    return x;
}

int natoms(const Coords& x) { return static_cast<int>(x.size() / 3) - 1; }

struct Runner {
    const Kernels& k;
    std::vector<int> active;
    explicit Runner(const Kernels& kk, int n) : k(kk), active(n + 1, 1) {}

    double energy(const Coords& x) const
    {
        std::vector<float> ae(x.size() / 3, 0.0f);
        return k.energy(Xyz{x.data(), 3}, active.data(), ae.data());
    }
    double grad(const Coords& x, Coords& g, double vir[3]) const
    {
        std::fill(g.begin(), g.end(), 0.0);
        return k.grad(Xyz{x.data(), 3}, active.data(), GradRows{g.data(), 3}, vir);
    }
    void hess(const Coords& x, int i, std::array<Coords, 3>& rows) const
    {
        std::vector<float> h[3];
        for (auto& r : h)
            r.assign(x.size(), 0.0f);
        k.hess(Xyz{x.data(), 3}, i, HessRowSet{{h[0].data(), 3}, {h[1].data(), 3}, {h[2].data(), 3}});
        for (int q = 0; q < 3; ++q)
            for (std::size_t j = 0; j < x.size(); ++j)
                rows[q][j] = h[q][j];
    }
};

// ---------------------------------------------------------------------------
// Parameters of the fixtures

const AngleUnits MM3_ANGLE{0.0002191418, -0.014, 5.6e-5, -7.0e-7, 9.0e-10};
const AngleUnits MMFF_ANGLE{0.043844 / 2.0, -0.006981317, 0.0, 0.0, 0.0};
const AngleUnits HARMONIC_ANGLE{0.0003046174197867333, 0.0, 0.0, 0.0, 0.0};

// One angle a-b-c (with fourth atom d = 4) under each form.
const std::array<int, 4> one_angle[1] = {{1, 2, 3, 4}};
const int flag_off[1] = {0}, flag_on[1] = {1};
const int kind_poly[1] = {1}, kind_fourier[1] = {2};
const float ak[1] = {0.65f}, atheta0[1] = {107.5f}, afk[1] = {28.0f};
const std::array<float, 7> afc[1] = {{0.5f, 1.2f, -0.4f, 0.3f, 0.05f, -0.02f, 0.01f}};

BendAngles bend_list(const int* inplane, const int* kind)
{
    return BendAngles{one_angle, 1, inplane, kind, ak, atheta0, afk, afc};
}

Kernels bend_kernels(BendAngles ang, AngleUnits u)
{
    return {[=](Xyz x, const int* a, float* e) { return ebend_energy_kernel(x, ang, u, a, e, nullptr, nullptr, nullptr); },
            [=](Xyz x, const int* a, GradRows g, double* v) { return ebend_grad_kernel(x, ang, u, a, g, v); },
            [=](Xyz x, int i, HessRowSet h) { ebend_hess_kernel(x, i, ang, u, h); }};
}

const int fa_a[2] = {1, 3}, fa_b[2] = {2, 2}, fa_c[2] = {3, 4};
const float fa_t[2] = {95.0f, 170.0f}, fa_k[2] = {5.0f, 2.0f};
Kernels fixang_kernels()
{
    const FixAngles fa{fa_a, fa_b, fa_c, fa_t, fa_k, 2};
    const double u = 0.0003046174197867333;
    return {[=](Xyz x, const int* a, float*) { return efixang_energy_kernel(x, fa, u, a); },
            [=](Xyz x, const int* a, GradRows g, double* v) { return efixang_grad_kernel(x, fa, u, a, g, v); },
            [=](Xyz x, int i, HessRowSet h) { efixang_hess_kernel(x, i, fa, u, h); }};
}

// One torsion 1-2-3-4 with all six Fourier terms.
const int tor_atoms[4] = {1, 2, 3, 4};
const float tv[6][1] = {{0.7f}, {-1.1f}, {0.45f}, {0.2f}, {-0.15f}, {0.08f}};
const int ts[6][1] = {{1}, {-1}, {1}, {-1}, {1}, {-1}};
TorsionList torsion_list()
{
    return TorsionList{tor_atoms, 4, 1, {tv[0], tv[1], tv[2], tv[3], tv[4], tv[5]},
                       {ts[0], ts[1], ts[2], ts[3], ts[4], ts[5]}};
}
Kernels tor_kernels(double unit)
{
    const TorsionList tl = torsion_list();
    return {[=](Xyz x, const int* a, float* e) { return etor_energy_kernel(x, tl, unit, a, e, nullptr, nullptr, nullptr); },
            [=](Xyz x, const int* a, GradRows g, double* v) { return etor_grad_kernel(x, tl, unit, a, g, v); },
            [=](Xyz x, int i, HessRowSet h) { etor_hess_kernel(x, i, tl, unit, h); }};
}

const int ft_a[1] = {1}, ft_b[1] = {2}, ft_c[1] = {3}, ft_d[1] = {4};
int ft_target[1] = {60};
Kernels fixtor_kernels(double unit)
{
    const FixTorsions ft{ft_a, ft_b, ft_c, ft_d, ft_target, 1};
    return {[=](Xyz x, const int* a, float* e) {
                return efixtor_energy_kernel(x, ft, unit, a, e, nullptr, nullptr, nullptr, nullptr);
            },
            [=](Xyz x, const int* a, GradRows g, double* v) { return efixtor_grad_kernel(x, ft, unit, a, g, v, nullptr); },
            [=](Xyz x, int i, HessRowSet h) { efixtor_hess_kernel(x, i, ft, unit, h, nullptr); }};
}

// Stretch-bend on angle 1-2-3, bonds 0 (1-2) and 1 (2-3).
const int sb_angle[1] = {0}, sb_b1[1] = {0}, sb_b2[1] = {1}, sb_none[1] = {-1};
const float sb_k1[1] = {0.31f}, sb_k2[1] = {0.52f};
const double sb_r0[2] = {1.508, 1.093};
Kernels stb_kernels(const int* b2, double unit)
{
    const StbTerms st{sb_angle, sb_b1, b2, sb_k1, sb_k2, 1, one_angle, atheta0, sb_r0};
    return {[=](Xyz x, const int* a, float* e) { return estb_energy_kernel(x, st, unit, a, e, nullptr, nullptr, nullptr); },
            [=](Xyz x, const int* a, GradRows g, double* v) { return estb_grad_kernel(x, st, unit, a, g, v); },
            [=](Xyz x, int i, HessRowSet h) { estb_hess_kernel(x, i, st, unit, h); }};
}

// Out-of-plane: centre 2 with neighbours 1, 3, 4 (the angle entry 1-2-3, fourth 4).
const float ok_[1] = {0.59f};
Kernels oop_kernels(AngleUnits u)
{
    const OopTerms ot{one_angle, 1, flag_on, ok_};
    return {[=](Xyz x, const int* a, float* e) { return eoop_energy_kernel(x, ot, u, a, e, nullptr, nullptr, nullptr); },
            [=](Xyz x, const int* a, GradRows g, double* v) { return eoop_grad_kernel(x, ot, u, a, g, v); },
            [=](Xyz x, int i, HessRowSet h) { eoop_hess_kernel(x, i, ot, u, h); }};
}
Kernels wilson_kernels()
{
    const OopTerms ot{one_angle, 1, flag_on, ok_};
    const double u = 0.043844 / 2.0;
    return {[=](Xyz x, const int* a, float* e) { return ewilson_energy_kernel(x, ot, u, a, e, nullptr, nullptr, nullptr); },
            [=](Xyz x, const int* a, GradRows g, double* v) { return ewilson_grad_kernel(x, ot, u, a, g, v); },
            [=](Xyz x, int i, HessRowSet h) { ewilson_hess_kernel(x, i, ot, u, h); }};
}

// Fixed distances 1-2 (bonded) and 1-4 (not bonded), twice on 1-4.
const int fd_a[3] = {1, 1, 4}, fd_b[3] = {2, 4, 1};
const float fd_r0[3] = {1.40f, 2.9f, 2.5f}, fd_k[3] = {5.0f, 3.0f, 1.0f};
Kernels fixdist_kernels()
{
    const FixDistances fd{fd_a, fd_b, fd_r0, fd_k, 3};
    const double u = 71.94;
    return {[=](Xyz x, const int* a, float* e) { return efixdist_energy_kernel(x, fd, u, a, e, nullptr, nullptr, nullptr); },
            [=](Xyz x, const int* a, GradRows g, double* v) { return efixdist_grad_kernel(x, fd, u, a, g, v); },
            [=](Xyz x, int i, HessRowSet h) { efixdist_hess_kernel(x, i, fd, u, h); }};
}

const std::array<int, 3> ub_atoms[1] = {{1, 2, 3}};
const float ub_k[1] = {2.0f}, ub_r0[1] = {2.3f};
Kernels urey_kernels()
{
    const UreyTerms ut{ub_atoms, ub_k, ub_r0, 1};
    return {[=](Xyz x, const int* a, float* e) { return eurey_energy_kernel(x, ut, 1.0, a, e, nullptr, nullptr, nullptr); },
            [=](Xyz x, const int* a, GradRows g, double* v) { return eurey_grad_kernel(x, ut, 1.0, a, g, v); },
            [=](Xyz x, int i, HessRowSet h) { eurey_hess_kernel(x, i, ut, 1.0, h); }};
}

// Angle-angle: angles 1-2-3 and 3-2-4 at centre 2 (sharing atom 3), and 1-2-3 with 1-2-4.
const std::array<int, 4> aa_angles[3] = {{1, 2, 3, 4}, {3, 2, 4, 1}, {1, 2, 4, 3}};
const float aa_theta0[3] = {107.5f, 109.0f, 111.2f};
const int aa_1[2] = {0, 0}, aa_2[2] = {1, 2};
const float aa_k[2] = {-0.4f, 0.25f};
Kernels aa_kernels()
{
    const AngAngTerms aa{aa_1, aa_2, aa_k, 2, aa_angles, aa_theta0};
    const double u = 0.0003046174197867333;
    return {[=](Xyz x, const int* a, float* e) { return eaa_energy_kernel(x, aa, u, a, e, nullptr, nullptr); },
            [=](Xyz x, const int* a, GradRows g, double* v) { return eaa_grad_kernel(x, aa, u, a, g, v); },
            [=](Xyz x, int i, HessRowSet h) { eaa_hess_kernel(x, i, aa, u, h); }};
}

// Stretch-torsion on torsion 1-2-3-4, central bond 0 (r0 1.52).
const int st_tors[1] = {0}, st_bond[1] = {0}, st_s3p[1] = {1}, st_s3m[1] = {-1};
const float st_k[1] = {5.9f};
const double st_r0[1] = {1.52};
Kernels strtor_kernels(const int* s3)
{
    const StrTorTerms st{st_tors, st_bond, st_k, 1, tor_atoms, 4, s3, st_r0};
    const double u = -5.9975;
    return {[=](Xyz x, const int* a, float* e) { return estrtor_energy_kernel(x, st, u, a, e, nullptr, nullptr, nullptr); },
            [=](Xyz x, const int* a, GradRows g, double* v) { return estrtor_grad_kernel(x, st, u, a, g, v); },
            [=](Xyz x, int i, HessRowSet h) { estrtor_hess_kernel(x, i, st, u, h); }};
}

// Improper records (centre 2; o1 1, o2 3, o3 4).
const std::array<int, 4> imp_atoms[1] = {{2, 1, 3, 4}};
const float imp_v[3][1] = {{0.7f}, {10.5f}, {0.4f}};
const int imp_s[3][1] = {{1}, {-1}, {1}};
Kernels imptor_kernels()
{
    const ImpTorTerms it{imp_atoms, 1, {imp_v[0], imp_v[1], imp_v[2]}, {imp_s[0], imp_s[1], imp_s[2]}};
    return {[=](Xyz x, const int* a, float* e) { return eimptor_energy_kernel(x, it, 1.0, a, e, nullptr, nullptr, nullptr); },
            [=](Xyz x, const int* a, GradRows g, double* v) { return eimptor_grad_kernel(x, it, 1.0, a, g, v); },
            [=](Xyz x, int i, HessRowSet h) { eimptor_hess_kernel(x, i, it, 1.0, h); }};
}
const float impk[1] = {30.0f}, impphi0[1] = {-170.0f};
Kernels improp_kernels()
{
    const ImproperTerms it{imp_atoms, 1, impk, impphi0};
    return {[=](Xyz x, const int* a, float* e) { return eimprop_energy_kernel(x, it, a, e, nullptr, nullptr, nullptr); },
            [=](Xyz x, const int* a, GradRows g, double* v) { return eimprop_grad_kernel(x, it, a, g, v); },
            [=](Xyz x, int i, HessRowSet h) { eimprop_hess_kernel(x, i, it, h); }};
}

// ---------------------------------------------------------------------------
// Geometries

// Trigonal centre 2 a little out of the plane of 1, 3, 4.
const Coords trigonal = make({{1.45, 0.12, 0.03}, {0.0, 0.0, 0.21}, {-0.74, 1.26, 0.05}, {-0.69, -1.18, -0.08}});
// The same centre 0.001 A above the plane of its neighbours.
const Coords near_planar = make({{1.45, 0.0, 0.0}, {0.02, 0.01, 0.001}, {-0.74, 1.26, 0.0}, {-0.69, -1.18, 0.0}});
// Angle 1-2-3 at about 179.9 and at about 0.4 degrees; 4 off to the side.
const Coords near_straight = make({{-1.50, 0.0, 0.0}, {0.0, 0.0, 0.0}, {1.52, 0.0021, 0.0013}, {0.1, 1.1, 0.3}});
const Coords near_folded = make({{1.50, 0.0, 0.0}, {0.0, 0.0, 0.0}, {1.10, 0.0072, 0.0031}, {0.1, 1.1, 0.3}});
// Torsion 1-2-3-4 gauche, near 180 and near 0.
const Coords gauche = make({{-0.55, 1.38, 0.21}, {0.0, 0.0, 0.0}, {1.53, 0.02, -0.01}, {2.05, 0.83, 1.18}});
const Coords near_anti = make({{-0.5, 1.4, 0.0}, {0.0, 0.0, 0.0}, {1.53, 0.0, 0.0}, {2.03, -1.4, 0.0007}});
const Coords near_syn = make({{-0.5, 1.4, 0.0}, {0.0, 0.0, 0.0}, {1.53, 0.0, 0.0}, {2.03, 1.4, 0.0007}});
// Exactly degenerate: 1, 2, 3 on one line (and, for the out-of-plane term, 1, 3, 4).
const Coords collinear = make({{-1.5, 0.0, 0.0}, {0.0, 0.0, 0.0}, {1.5, 0.0, 0.0}, {0.2, 1.2, 0.4}});
const Coords oop_collinear = make({{1.5, 0.0, 0.0}, {0.1, 0.9, 0.3}, {-1.5, 0.0, 0.0}, {0.0, 0.0, 0.0}});

struct Case {
    const char* name;
    Kernels k;
    Coords x;
    bool skipped;   // degenerate: energy, gradient and rows all 0
    // Central-difference step. Within 0.1 degree of a straight angle the
    // angle's third derivative grows as 1/eps^3, so the differences of step
    // 1e-5 A carry a truncation error of about (1e-5 / (r eps))^2 = 2e-5;
    // those cases use 1e-6 A.
    double h = 1e-5;
};

std::vector<Case> cases()
{
    return {
        {"bend poly MM3", bend_kernels(bend_list(flag_off, kind_poly), MM3_ANGLE), trigonal, false},
        {"bend poly MMFF", bend_kernels(bend_list(flag_off, kind_poly), MMFF_ANGLE), trigonal, false},
        {"bend Fourier", bend_kernels(bend_list(flag_off, kind_fourier), HARMONIC_ANGLE), trigonal, false},
        {"bend in-plane", bend_kernels(bend_list(flag_on, kind_fourier), MM3_ANGLE), trigonal, false},
        {"bend in-plane near planar", bend_kernels(bend_list(flag_on, kind_poly), MM3_ANGLE), near_planar, false},
        {"bend near 180", bend_kernels(bend_list(flag_off, kind_poly), MM3_ANGLE), near_straight, false, 1e-6},
        {"bend near 0", bend_kernels(bend_list(flag_off, kind_poly), HARMONIC_ANGLE), near_folded, false, 1e-6},
        {"bend Fourier near 180", bend_kernels(bend_list(flag_off, kind_fourier), HARMONIC_ANGLE), near_straight, false, 1e-6},
        {"bend in-plane no plane", bend_kernels(bend_list(flag_on, kind_poly), MM3_ANGLE), oop_collinear, true},
        {"fixed angles", fixang_kernels(), trigonal, false},
        {"fixed angles near 180", fixang_kernels(), near_straight, false, 1e-6},
        {"torsion gauche", tor_kernels(1.0), gauche, false},
        {"torsion MMFF unit near 180", tor_kernels(0.5), near_anti, false},
        {"torsion near 0", tor_kernels(1.0), near_syn, false},
        {"torsion collinear", tor_kernels(1.0), collinear, true},
        {"fixed torsion gauche", fixtor_kernels(1.0), gauche, false},
        {"fixed torsion near 180", fixtor_kernels(0.5), near_anti, false},
        {"fixed torsion collinear", fixtor_kernels(1.0), collinear, true},
        {"stretch-bend", stb_kernels(sb_b2, 2.51210), trigonal, false},
        {"stretch-bend one side", stb_kernels(sb_none, 2.51118), trigonal, false},
        {"stretch-bend near 180", stb_kernels(sb_b2, 2.51210), near_straight, false, 1e-6},
        {"out-of-plane MM3", oop_kernels(MM3_ANGLE), trigonal, false},
        {"out-of-plane near planar", oop_kernels(MM3_ANGLE), near_planar, false},
        {"out-of-plane collinear neighbours", oop_kernels(MM3_ANGLE), oop_collinear, true},
        {"Wilson", wilson_kernels(), trigonal, false},
        {"Wilson near planar", wilson_kernels(), near_planar, false},
        {"Wilson collinear", wilson_kernels(), collinear, true},
        {"fixed distances", fixdist_kernels(), trigonal, false},
        {"Urey-Bradley", urey_kernels(), trigonal, false},
        {"angle-angle", aa_kernels(), trigonal, false},
        {"stretch-torsion s3 +1", strtor_kernels(st_s3p), gauche, false},
        {"stretch-torsion s3 -1 near 180", strtor_kernels(st_s3m), near_anti, false},
        {"stretch-torsion collinear", strtor_kernels(st_s3p), collinear, true},
        {"improper torsion", imptor_kernels(), trigonal, false},
        {"improper torsion near planar", imptor_kernels(), near_planar, false},
        {"harmonic improper", improp_kernels(), trigonal, false},
        {"harmonic improper near planar", improp_kernels(), near_planar, false},
    };
}

TEST(BondedTerms, EveryTermPassesTheFiniteDifferenceChecks)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Runner r(c.k, natoms(c.x));
        const Coords& x = c.x;
        auto energy = [&](const Coords& p) { return r.energy(p); };
        auto grad = [&](const Coords& p, Coords& g) {
            double vir[3] = {0.0, 0.0, 0.0};
            return r.grad(p, g, vir);
        };
        auto hess = [&](const Coords& p, int i, std::array<Coords, 3>& rows) { r.hess(p, i, rows); };

        Coords g(x.size(), 0.0);
        double vir[3] = {0.0, 0.0, 0.0};
        const double eg = r.grad(x, g, vir);
        const double e = r.energy(x);
        EXPECT_EQ(eg, e);   // one function, one skip set
        const double gmax = fdcheck::max_component(g);
        if (c.skipped) {
            EXPECT_EQ(e, 0.0);
            EXPECT_EQ(gmax, 0.0);
            for (int i = 1; i <= natoms(x); ++i) {
                std::array<Coords, 3> rows;
                for (Coords& row : rows)
                    row.assign(x.size(), 0.0);
                r.hess(x, i, rows);
                for (const Coords& row : rows)
                    EXPECT_EQ(fdcheck::max_component(row), 0.0) << "row " << i;
            }
            continue;
        }
        ASSERT_TRUE(std::isfinite(e));
        EXPECT_GT(gmax, 1e-5);   // the check has something to check

        const fdcheck::Mismatch mg = fdcheck::gradient_vs_energy(x, energy, grad, c.h);
        EXPECT_LT(mg.max_rel, 1e-6) << mg.where();
        const fdcheck::Mismatch mh = fdcheck::hessian_vs_gradient(x, grad, hess, c.h);
        EXPECT_LT(mh.max_abs, 1e-5 * std::max(mh.scale, 1e-3)) << mh.where();

        EXPECT_LT(fdcheck::net_force(g), 1e-10 * std::max(1.0, gmax));
        EXPECT_LT(fdcheck::net_torque(x, g), 1e-9 * std::max(1.0, gmax));
        const std::array<double, 3> want = fdcheck::virial_by_scaling(x, energy);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(vir[k], want[k], 1e-6 * std::max(1.0, std::fabs(want[k]))) << "axis " << k;
        std::printf("[ fd    ] %-34s E %-12.6g grad rel %.1e  hess abs %.1e of %.1e\n", c.name, e, mg.max_rel,
                    mh.max_abs, mh.scale);
    }
}

// An exactly straight angle (atoms 1-2-3 on a line) has its energy, the
// limit of the bent ones (continuous through 180 degrees). Where bending it
// lowers the energy (the slope dE/dtheta is positive there, as for MMFF94's
// polynomial) its gradient is the force that bends it in a fixed plane: a
// step against it lowers the energy, with no net force. Where every bend
// raises the energy (MM3's polynomial has turned over 72.5 degrees from its
// reference; a Fourier bend is flat in cos theta) the angle sits at a
// minimum and has no force. Its Hessian rows are checked against the
// gradient's finite difference with the straight units of the breadth tests.
TEST(BondedTerms, StraightAnglesHaveTheirEnergyAndTheForceThatBendsThem)
{
    struct Straight {
        const char* name;
        Kernels k;
        bool force;
    };
    const Straight cases[] = {
        {"bend MMFF", bend_kernels(bend_list(flag_off, kind_poly), MMFF_ANGLE), true},
        {"bend MM3", bend_kernels(bend_list(flag_off, kind_poly), MM3_ANGLE), false},
        {"bend Fourier", bend_kernels(bend_list(flag_off, kind_fourier), HARMONIC_ANGLE), false},
        {"stretch-bend", stb_kernels(sb_b2, 2.51210), true},
        {"angle-angle", aa_kernels(), true},
    };
    for (const Straight& c : cases) {
        SCOPED_TRACE(c.name);
        const Runner r(c.k, natoms(collinear));
        Coords g(collinear.size(), 0.0);
        double vir[3] = {0.0, 0.0, 0.0};
        const double e = r.grad(collinear, g, vir);
        EXPECT_EQ(e, r.energy(collinear));
        ASSERT_TRUE(std::isfinite(e));
        // Continuous: the middle atom 1e-7 A off the line, either way.
        for (double side : {1e-7, -1e-7}) {
            Coords bent = collinear;
            bent[3 * 2 + 2] += side;
            EXPECT_NEAR(r.energy(bent), e, 1e-5 * std::max(1.0, std::fabs(e)));
        }
        const double gmax = fdcheck::max_component(g);
        EXPECT_EQ(gmax > 1e-3, c.force) << gmax;
        EXPECT_LT(fdcheck::net_force(g), 1e-10 * std::max(1.0, gmax));
        if (c.force) {
            Coords down = collinear;
            for (std::size_t k = 0; k < down.size(); ++k)
                down[k] -= 1e-4 * g[k] / gmax;
            EXPECT_LT(r.energy(down), e);
        }
    }
}

// ---------------------------------------------------------------------------
// Values of single terms

double energy_of(const Kernels& k, const Coords& x)
{
    const Runner r(k, natoms(x));
    return r.energy(x);
}

// Atom 4 placed so that the torsion 1-2-3-4 is phi degrees.
Coords torsion_at(double phi)
{
    const double p = phi / DEG;
    return make({{0.0, 1.0, 0.0}, {0.0, 0.0, 0.0}, {1.5, 0.0, 0.0}, {1.5, std::cos(p), std::sin(p)}});
}

TEST(BondedTerms, TorsionRestraintDeviationIsReducedIntoOneTurn)
{
    struct Case {
        int target;
        double phi, energy;   // torsionunit 1: E = 2 d^2
    };
    const Case cases[] = {
        {60, 70.0, 200.0},   {180, -179.0, 2.0}, {-180, 180.0, 0.0}, {360, 0.0, 0.0},
        {400, 45.0, 50.0},   {720, 3.0, 18.0},   {-400, -45.0, 50.0}, {-400, -35.0, 50.0},
        {300, -60.0, 0.0},   {60, -60.0, 2.0 * 120.0 * 120.0},
    };
    for (const Case& c : cases) {
        ft_target[0] = c.target;
        EXPECT_NEAR(energy_of(fixtor_kernels(1.0), torsion_at(c.phi)), c.energy, 1e-8)
            << "target " << c.target << " phi " << c.phi;
    }
    ft_target[0] = 60;
    EXPECT_NEAR(torsion_deviation(70.0, 60.0), 10.0, 1e-12);
    EXPECT_NEAR(torsion_deviation(-180.0, 180.0), 0.0, 1e-12);
    EXPECT_NEAR(torsion_deviation(179.0, -1000.0), 99.0, 1e-12);   // -1000 acts as 80
}

// The torsion with all six Fourier terms (cos n phi of the higher n from
// the angle-sum recurrences) against the sum written out, over a sweep that
// crosses 0 and +-180 degrees; the listing gets the signed angle.
TEST(BondedTerms, SixFourierTermsEqualTheirSumAtEveryAngle)
{
    const TorsionList tl = torsion_list();
    const std::vector<int> active(5, 1);
    std::vector<float> ae(5, 0.0f);
    std::vector<double> phis;
    for (double phi = -180.0; phi <= 180.0; phi += 7.5)
        phis.push_back(phi);
    for (double phi : {-179.999, -0.001, 0.0005, 1e-7, 179.9999, 33.3, -121.7})
        phis.push_back(phi);
    for (double phi : phis) {
        SCOPED_TRACE(phi);
        double sum = 0.0;
        for (int n = 1; n <= 6; ++n)
            sum += tv[n - 1][0] * (1.0 + ts[n - 1][0] * std::cos(n * phi / DEG));
        const Coords x = torsion_at(phi);
        double shown = 0.0, each = 0.0;
        int counted = 0;
        const double e = etor_energy_kernel(Xyz{x.data(), 3}, tl, 1.0, active.data(), ae.data(), &each, &shown,
                                            &counted);
        EXPECT_NEAR(e, sum, 1e-12);
        EXPECT_EQ(counted, 1);
        EXPECT_NEAR(std::remainder(shown - phi, 360.0), 0.0, 1e-9);
        EXPECT_NEAR(energy_of(tor_kernels(1.0), x), sum, 1e-12);
    }
}

TEST(BondedTerms, TorsionAndImproperValues)
{
    // V2 = 1, s2 = -1: E = 0 at phi = 0 and 2 at phi = 90.
    const float v[6][1] = {{0.0f}, {1.0f}, {0.0f}, {0.0f}, {0.0f}, {0.0f}};
    const int s[6][1] = {{0}, {-1}, {0}, {0}, {0}, {0}};
    const TorsionList tl{tor_atoms, 4, 1, {v[0], v[1], v[2], v[3], v[4], v[5]}, {s[0], s[1], s[2], s[3], s[4], s[5]}};
    const std::vector<int> active(5, 1);
    std::vector<float> ae(5, 0.0f);
    const Coords x0 = torsion_at(0.0), x90 = torsion_at(90.0);
    EXPECT_NEAR(etor_energy_kernel(Xyz{x0.data(), 3}, tl, 1.0, active.data(), ae.data(), nullptr, nullptr, nullptr), 0.0, 1e-12);
    EXPECT_NEAR(etor_energy_kernel(Xyz{x90.data(), 3}, tl, 1.0, active.data(), ae.data(), nullptr, nullptr, nullptr), 2.0, 1e-12);
    // Every atom carries the whole energy.
    for (int i = 1; i <= 4; ++i)
        EXPECT_FLOAT_EQ(ae[i], 2.0f);

    // The improper worked example: centre 1, o1 2, o2 3, o3 4.
    const Coords imp = make({{0.0, 0.0, 0.0}, {1.4, 0.1, 0.05}, {-0.7, 1.2, 0.3}, {-0.6, -1.25, 0.25}});
    const std::array<int, 4> rec[1] = {{1, 2, 3, 4}};
    const ImpTorTerms it{rec, 1, {imp_v[0], imp_v[1], imp_v[2]}, {imp_s[0], imp_s[1], imp_s[2]}};
    double phi = 0.0;
    EXPECT_NEAR(eimptor_energy_kernel(Xyz{imp.data(), 3}, it, 1.0, active.data(), ae.data(), nullptr, &phi, nullptr),
                4.968380, 5e-6);
    EXPECT_NEAR(phi, 152.304, 1e-3);   // listed unsigned
    struct Harm {
        float k, phi0;
        double energy;
    };
    const Harm harm[] = {{30.0f, 10.0f, 0.271960}, {1.0f, -170.0f, 9.280434}};
    for (const Harm& h : harm) {
        const ImproperTerms ht{rec, 1, &h.k, &h.phi0};
        EXPECT_NEAR(eimprop_energy_kernel(Xyz{imp.data(), 3}, ht, active.data(), ae.data(), nullptr, &phi, nullptr),
                    h.energy, 5e-6);
        EXPECT_NEAR(phi, 15.4553, 1e-4);
    }
}

TEST(BondedTerms, CrossTermValues)
{
    // Urey-Bradley k 2, r0 2.5, r 2.6: E 0.02, force 0.4 along the 1-3 line.
    const float k[1] = {2.0f}, r0[1] = {2.5f};
    const UreyTerms ut{ub_atoms, k, r0, 1};
    const Coords x = make({{0.0, 0.0, 0.0}, {1.3, 0.8, 0.0}, {2.6, 0.0, 0.0}});
    const std::vector<int> active(4, 1);
    std::vector<float> ae(4, 0.0f);
    EXPECT_NEAR(eurey_energy_kernel(Xyz{x.data(), 3}, ut, 1.0, active.data(), ae.data(), nullptr, nullptr, nullptr), 0.02,
                1e-7);
    EXPECT_FLOAT_EQ(ae[2], ae[1]);
    Coords g(x.size(), 0.0);
    double vir[3] = {0.0, 0.0, 0.0};
    eurey_grad_kernel(Xyz{x.data(), 3}, ut, 1.0, active.data(), GradRows{g.data(), 3}, vir);
    EXPECT_NEAR(g[3], -0.4, 1e-6);
    EXPECT_NEAR(g[9], 0.4, 1e-6);
    EXPECT_EQ(g[6], 0.0);

    // Angle-angle: both angles 10 degrees above their references, k 1.
    const std::array<int, 4> angs[2] = {{1, 2, 3, 0}, {1, 2, 4, 0}};
    const float t0[2] = {80.0f, 50.0f};
    const int a1[1] = {0}, a2[1] = {1};
    const float one[1] = {1.0f};
    const AngAngTerms aa{a1, a2, one, 1, angs, t0};
    const double s = std::sin(60.0 / DEG), c = std::cos(60.0 / DEG);
    const Coords y = make({{1.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {c, s, 0.0}});
    std::vector<float> ae5(5, 0.0f);
    const std::vector<int> act5(5, 1);
    EXPECT_NEAR(eaa_energy_kernel(Xyz{y.data(), 3}, aa, 0.0003046174197867333, act5.data(), ae5.data(), nullptr, nullptr),
                0.03046174197867333, 1e-9);
    // Atom 1 is in both angles: it gets the pair's energy once.
    EXPECT_FLOAT_EQ(ae5[1], ae5[3]);
}

TEST(BondedTerms, OutOfPlaneAngles)
{
    // Centre 2 at height hgt above the equilateral triangle 1, 3, 4 of
    // circumradius 1.2: the projected angle at each vertex is atan(hgt / 1.2).
    const double hgt = 0.15, rc = 1.2;
    auto triangle = [&](double z) {
        const double c = std::cos(2.0943951023931953), s = std::sin(2.0943951023931953);
        return make({{rc, 0.0, 0.0}, {0.0, 0.0, z}, {rc * c, rc * s, 0.0}, {rc * c, -rc * s, 0.0}});
    };
    const OopTerms ot{one_angle, 1, flag_on, ok_};
    const std::vector<int> active(5, 1);
    std::vector<float> ae(5, 0.0f);
    double theta = 0.0;
    const Coords up = triangle(hgt);
    const double e = eoop_energy_kernel(Xyz{up.data(), 3}, ot, HARMONIC_ANGLE, active.data(), ae.data(), nullptr, &theta,
                                        nullptr);
    const double want = std::atan(hgt / rc) * DEG;
    EXPECT_NEAR(theta, want, 1e-10);
    EXPECT_NEAR(e, HARMONIC_ANGLE.unit * 0.59f * want * want, 1e-12);
    // Both sides of the plane: the same angle; Wilson's chi changes sign.
    const Coords down = triangle(-hgt);
    double theta2 = 0.0, chi_up = 0.0, chi_down = 0.0;
    eoop_energy_kernel(Xyz{down.data(), 3}, ot, MM3_ANGLE, active.data(), ae.data(), nullptr, &theta2, nullptr);
    EXPECT_NEAR(theta2, want, 1e-10);
    const double wu = ewilson_energy_kernel(Xyz{up.data(), 3}, ot, 1.0, active.data(), ae.data(), nullptr, &chi_up, nullptr);
    const double wd = ewilson_energy_kernel(Xyz{down.data(), 3}, ot, 1.0, active.data(), ae.data(), nullptr, &chi_down, nullptr);
    EXPECT_NEAR(chi_up, -chi_down, 1e-10);
    EXPECT_NE(chi_up, 0.0);
    EXPECT_NEAR(wu, wd, 1e-10);
    // Planar: zero angle, zero energy.
    const Coords flat = triangle(0.0);
    EXPECT_EQ(eoop_energy_kernel(Xyz{flat.data(), 3}, ot, MM3_ANGLE, active.data(), ae.data(), nullptr, &theta, nullptr), 0.0);
    EXPECT_EQ(theta, 0.0);
}

TEST(BondedTerms, InactiveTermsCountOnlyInTheHessian)
{
    for (const Case& c : cases()) {
        if (c.skipped)
            continue;
        SCOPED_TRACE(c.name);
        Runner r(c.k, natoms(c.x));
        std::fill(r.active.begin(), r.active.end(), 0);
        Coords g(c.x.size(), 0.0);
        double vir[3] = {0.0, 0.0, 0.0};
        EXPECT_EQ(r.energy(c.x), 0.0);
        EXPECT_EQ(r.grad(c.x, g, vir), 0.0);
        EXPECT_EQ(fdcheck::max_component(g), 0.0);
        double rowmax = 0.0;
        for (int i = 1; i <= natoms(c.x); ++i) {
            std::array<Coords, 3> rows;
            for (Coords& row : rows)
                row.assign(c.x.size(), 0.0);
            r.hess(c.x, i, rows);
            for (const Coords& row : rows)
                rowmax = std::max(rowmax, fdcheck::max_component(row));
        }
        EXPECT_GT(rowmax, 0.0);
    }
}

} // namespace
