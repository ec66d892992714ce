// The analytical molecular surface against closed forms (one and two
// spheres, the contact surface of two spheres with its torus, with and
// without self-intersection) and against FreeSASA and a fine-grid
// solvent-excluded surface on 30 molecules and two proteins
// (tests/tools/surface_refs.py made the numbers).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/dotsurface.h"
#include "analysis/surface.h"
#include "base/log.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "base/filestate.h"
#include "base/status.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/qfxtypes.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

constexpr double PI = 3.141592653589793;

struct RefMol {
    std::string name;
    double h = 0, vdw_area = 0, sas_area = 0, vdw_vol = 0, sas_vol = 0, ses_area = 0, ses_vol = 0;
    std::vector<Vec3> c;
    std::vector<double> r;
    std::vector<int> z;
};

std::vector<RefMol> read_refs(const std::string& file)
{
    std::ifstream f(std::string(VX_TEST_DATA) + "/analysis/" + file);
    std::vector<RefMol> out;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string tag;
        RefMol m;
        int n = 0;
        in >> tag >> m.name >> n >> m.h >> m.vdw_area >> m.sas_area >> m.vdw_vol >> m.sas_vol >> m.ses_area >>
            m.ses_vol;
        if (tag != "mol")
            continue;
        for (int k = 0; k < n && std::getline(f, line); ++k) {
            Vec3 p;
            double r;
            int z = 0;
            std::istringstream row(line);
            row >> p.x >> p.y >> p.z >> r >> z;
            m.c.push_back(p);
            m.r.push_back(r);
            m.z.push_back(z);
        }
        out.push_back(std::move(m));
    }
    return out;
}

std::vector<double> grown(const std::vector<double>& r, double p)
{
    std::vector<double> g(r);
    for (double& x : g)
        x += p;
    return g;
}

// Exact surface of revolution of two spheres (centres 0 and d on an axis)
// and the probe rolled round them: the spheres out to the contact circles,
// the inner side of the torus between, clipped at the axis.
void two_sphere_contact(double r1, double r2, double d, double p, double& area, double& volume)
{
    const double R1 = r1 + p, R2 = r2 + p;
    const double xt = (d * d + R1 * R1 - R2 * R2) / (2 * d);
    const double rho = std::sqrt(R1 * R1 - xt * xt);
    const double xc1 = xt * r1 / R1, xc2 = d - (d - xt) * r2 / R2;
    // Sphere caps beyond the contact circles.
    area = 2 * PI * r1 * (xc1 + r1) + 2 * PI * r2 * (d + r2 - xc2);
    const auto cap = [](double r, double h) { return PI * h * h * (3 * r - h) / 3.0; };
    const auto seg = [&](double r, double x0, double x1) {   // sphere slab volume from x0 to x1 (centre 0)
        return PI * (r * r * (x1 - x0) - (x1 * x1 * x1 - x0 * x0 * x0) / 3.0);
    };
    volume = seg(r1, -r1, xc1) + seg(r2, xc2 - d, r2);
    (void)cap;
    // The torus part, u = x - xt from u1 to u2, profile rho - sqrt(p^2 - u^2)
    // where positive.
    double u1 = xc1 - xt, u2 = xc2 - xt;
    if (rho < p) {
        // The profile reaches the axis at |u| = sqrt(p^2 - rho^2): two pieces.
        const double uc = std::sqrt(p * p - rho * rho);
        auto piece = [&](double a, double b) {
            const auto F = [&](double u) { return rho * std::asin(u / p) - u; };
            const auto S = [&](double u) { return 0.5 * (u * std::sqrt(p * p - u * u) + p * p * std::asin(u / p)); };
            area += 2 * PI * p * (F(b) - F(a));
            volume += PI * ((rho * rho + p * p) * (b - a) - 2 * rho * (S(b) - S(a)) - (b * b * b - a * a * a) / 3.0);
        };
        piece(u1, -uc);
        piece(uc, u2);
        return;
    }
    const auto F = [&](double u) { return rho * std::asin(u / p) - u; };
    const auto S = [&](double u) { return 0.5 * (u * std::sqrt(p * p - u * u) + p * p * std::asin(u / p)); };
    area += 2 * PI * p * (F(u2) - F(u1));
    volume += PI * ((rho * rho + p * p) * (u2 - u1) - 2 * rho * (S(u2) - S(u1)) - (u2 * u2 * u2 - u1 * u1 * u1) / 3.0);
}

class Surface : public vxtest::StateTest {};

TEST_F(Surface, ClosedFormsOfOneAndTwoSpheres)
{
    // One sphere, for a probe or none.
    for (double p : {0.0, 1.4}) {
        const SurfaceMeasure m = analytic_surface({{1, 2, 3}}, {1.7}, p);
        EXPECT_NEAR(m.area, 4 * PI * 1.7 * 1.7, 1e-9);
        EXPECT_NEAR(m.volume, 4 * PI * 1.7 * 1.7 * 1.7 / 3, 1e-9);
        EXPECT_EQ(m.nconvex, 1);
        EXPECT_EQ(m.nsaddle, 0);
        EXPECT_EQ(m.nconcave, 0);
    }
    // Two overlapping spheres, no probe: the union.
    struct Pair {
        double r1, r2, d;
    };
    for (const Pair& c : {Pair{1.7, 1.2, 1.1}, Pair{1.5, 1.5, 2.9}, Pair{2.0, 1.0, 1.05}}) {
        const double x1 = (c.d * c.d + c.r1 * c.r1 - c.r2 * c.r2) / (2 * c.d);
        const double h1 = c.r1 - x1, h2 = c.r2 - (c.d - x1);
        const double area = 4 * PI * (c.r1 * c.r1 + c.r2 * c.r2) - 2 * PI * (c.r1 * h1 + c.r2 * h2);
        const double lens = PI * h1 * h1 * (3 * c.r1 - h1) / 3 + PI * h2 * h2 * (3 * c.r2 - h2) / 3;
        const double vol = 4 * PI * (std::pow(c.r1, 3) + std::pow(c.r2, 3)) / 3 - lens;
        // Turned off the axes and moved, to use every component.
        const Vec3 a{0.3, -1.2, 4.0}, u{0.48, 0.6, 0.64};
        const SurfaceMeasure m = analytic_surface({a, a + c.d * u}, {c.r1, c.r2}, 0.0);
        EXPECT_NEAR(m.area, area, 1e-9 * area) << c.d;
        EXPECT_NEAR(m.volume, vol, 1e-9 * vol) << c.d;
        EXPECT_EQ(m.nsaddle, 1);
        EXPECT_EQ(m.nconvex, 2);
        EXPECT_DOUBLE_EQ(m.saddle_area, 0.0);
    }
    // Two spheres with the probe rolled round them: spheres, torus and,
    // for atoms close together and a large probe, the torus cut by itself.
    struct Contact {
        double r1, r2, d, p;
    };
    for (const Contact& c : {Contact{1.7, 1.2, 2.5, 1.4}, Contact{1.5, 1.5, 3.6, 1.4}, Contact{1.7, 1.52, 1.4, 1.4},
                             Contact{1.0, 1.0, 6.0, 3.0}, Contact{1.2, 1.0, 5.8, 3.0}}) {
        double area, vol;
        two_sphere_contact(c.r1, c.r2, c.d, c.p, area, vol);
        const SurfaceMeasure m = analytic_surface({{0, 0, 0}, {0.0, c.d * 0.6, c.d * 0.8}}, {c.r1, c.r2}, c.p);
        EXPECT_NEAR(m.area, area, 1e-8 * area) << c.d << " " << c.p;
        EXPECT_NEAR(m.volume, vol, 1e-8 * vol) << c.d << " " << c.p;
    }
    // Apart by more than the probe's diameter: two whole spheres.
    const SurfaceMeasure apart = analytic_surface({{0, 0, 0}, {0, 0, 6.3}}, {1.5, 1.5}, 1.4);
    EXPECT_NEAR(apart.area, 2 * 4 * PI * 1.5 * 1.5, 1e-9);
    // One sphere inside another, and two at one place, take no part.
    const SurfaceMeasure inner = analytic_surface({{0, 0, 0}, {0.2, 0, 0}, {0, 0, 0}}, {2.0, 1.0, 2.0}, 1.4);
    EXPECT_NEAR(inner.area, 4 * PI * 4.0, 1e-9);
    EXPECT_EQ(inner.nconvex, 1);
}

TEST_F(Surface, OverlappingProbesOnBothSidesOfThreeAtoms)
{
    // Two hydrogens 2.6 A apart and an oxygen 5 A from both (three atoms of
    // RDKit's aurka_protein_2c6e.pdb): the two probe positions touching all
    // three lie 1.39 A apart, on either side of the atoms' plane, and hold a
    // region between them. Excluded volume counted on a 0.04 A grid with the
    // exact distance to the accessible surface, mean of four offsets
    // (tests/tools/surface_overlap_ref.py): 27.362 A^3, offsets within 0.003.
    // The area against the grid oracle of surface_refs.py at 0.05 A: 60.389.
    const SurfaceMeasure m =
        analytic_surface({{-0.608, 14.450, 43.697}, {-0.851, 12.481, 38.954}, {-1.746, 12.129, 43.731}},
                         {1.10, 1.52, 1.10}, 1.4);
    EXPECT_TRUE(m.message.empty()) << m.message;
    EXPECT_EQ(m.nconcave, 2);
    EXPECT_GT(m.overlap_volume, 1.0);
    EXPECT_NEAR(m.volume, 27.362, 0.001 * 27.362);
    EXPECT_NEAR(m.area, 60.389, 0.002 * 60.389);
}

TEST_F(Surface, SphereDotsGive955OfAThousand)
{
    const std::vector<Vec3> d = sphere_dots(1000, 1.4, {1, 1, 1});
    EXPECT_EQ(d.size(), 955u);
    for (const Vec3& p : d)
        EXPECT_NEAR(norm(p - Vec3{1, 1, 1}), 1.4, 1e-12);
}

void check_against_refs(const std::vector<RefMol>& mols, double ses_area_tol, double ses_vol_tol)
{
    for (const RefMol& m : mols) {
        SCOPED_TRACE(m.name);
        const SurfaceMeasure vdw = analytic_surface(m.c, m.r, 0.0);
        const SurfaceMeasure sas = analytic_surface(m.c, grown(m.r, 1.4), 0.0);
        const SurfaceMeasure ses = analytic_surface(m.c, m.r, 1.4);
        EXPECT_TRUE(ses.message.empty()) << ses.message;
        EXPECT_NEAR(vdw.area, m.vdw_area, 0.005 * m.vdw_area);
        EXPECT_NEAR(sas.area, m.sas_area, 0.005 * m.sas_area);
        EXPECT_NEAR(vdw.volume, m.vdw_vol, 0.01 * m.vdw_vol);
        EXPECT_NEAR(sas.volume, m.sas_vol, 0.01 * m.sas_vol);
        EXPECT_NEAR(ses.area, m.ses_area, ses_area_tol * m.ses_area);
        EXPECT_NEAR(ses.volume, m.ses_vol, ses_vol_tol * m.ses_vol);
        std::printf("%-20s vdW area %9.3f/%9.3f  SAS area %9.3f/%9.3f  vdW vol %9.3f/%9.3f  SAS vol %9.3f/%9.3f  "
                    "SES area %9.3f/%9.3f  SES vol %9.3f/%9.3f\n",
                    m.name.c_str(), vdw.area, m.vdw_area, sas.area, m.sas_area, vdw.volume, m.vdw_vol, sas.volume,
                    m.sas_vol, ses.area, m.ses_area, ses.volume, m.ses_vol);
    }
}

TEST_F(Surface, ThirtyMoleculesAgainstFreesasaAndGrid)
{
    const std::vector<RefMol> mols = read_refs("surface_molecules.ref");
    EXPECT_EQ(mols.size(), 30u);
    check_against_refs(mols, 0.01, 0.01);
}

TEST_F(Surface, RandomPointAreaAgreesWithTheAnalyticArea)
{
    // The random-point estimate of the Surface Area command, on every atom
    // with the element radii it uses, against the exact area of the same
    // spheres: within 1 % with 5,000 points per atom.
    const std::vector<RefMol> mols = read_refs("surface_molecules.ref");
    EXPECT_EQ(mols.size(), 30u);
    dotset.points = 5000;
    dotset.passes = 4;
    for (const RefMol& m : mols) {
        SCOPED_TRACE(m.name);
        natom = static_cast<int>(m.c.size());
        std::vector<double> r(natom);
        for (int i = 1; i <= natom; ++i) {
            atoms[i].x = m.c[i - 1].x, atoms[i].y = m.c[i - 1].y, atoms[i].z = m.c[i - 1].z;
            atoms[i].atnum = m.z[i - 1];
            atoms[i].flags |= DF_DOTS;
            r[i - 1] = element_vdw_radius(m.z[i - 1] - 1);
        }
        surface_area(0);
        const double exact = analytic_surface(m.c, r, 0.0).area;
        EXPECT_NEAR(surfres.total, exact, 0.01 * exact);
    }
}

// The excluded area and volume against an independent quadrature of the
// same surface (tests/tools/ses_area_exact.cpp): every point of a candidate
// sphere, tube or probe sphere is kept when no allowed probe centre lies
// nearer than the probe, which takes off what overlapping probes cover
// without any model of the overlap; the volume is a third of the flux of
// the position through the kept points. Records "NAME atoms N step H convex
// A tube A vertex A total A vertices N volume V", one per structure, made
// with the commands at the top of the data file.
TEST_F(Surface, ExcludedAreaAndVolumeAgainstAnExactDistanceQuadrature)
{
    std::vector<RefMol> mols = read_refs("surface_molecules.ref");
    for (RefMol& m : read_refs("surface_proteins.ref"))
        mols.push_back(std::move(m));
    std::ifstream f(std::string(VX_TEST_DATA) + "/analysis/surface_ses_exact.ref");
    std::string line;
    int seen = 0;
    double worst[2][2] = {{0, 0}, {0, 0}};   // [small, protein][area, volume]
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string name, w;
        int n = 0, nvert = 0;
        double step = 0, convex = 0, tube = 0, vertex = 0, total = 0, volume = 0;
        if (!(in >> name >> w >> n >> w >> step >> w >> convex >> w >> tube >> w >> vertex >> w >> total >> w >>
              nvert >> w >> volume))
            continue;
        const auto it = std::find_if(mols.begin(), mols.end(), [&](const RefMol& m) { return m.name == name; });
        ASSERT_NE(it, mols.end()) << name;
        SCOPED_TRACE(name);
        ASSERT_EQ(static_cast<int>(it->c.size()), n);
        const SurfaceMeasure m = analytic_surface(it->c, it->r, 1.4);
        EXPECT_TRUE(m.message.empty()) << m.message;
        EXPECT_EQ(m.nconcave, nvert);
        // Each kind of face on its own: convex; saddle less the parts cut
        // off by the torus itself; concave less what other probes cover.
        const int protein = n > 1000 ? 1 : 0;
        const double tol = protein ? 0.0005 : 0.001;
        EXPECT_NEAR(m.convex_area, convex, 0.0005 * convex);
        EXPECT_NEAR(m.saddle_area - m.lens_area, tube, tol * tube + 0.01);
        EXPECT_NEAR(m.concave_area - m.overlap_area, vertex, 2 * tol * vertex + 0.05);
        EXPECT_NEAR(m.area, total, tol * total);
        // The volume of the regions several probes hold is a dot estimate:
        // 5dpv -0.05 %, aurka -0.21 %.
        EXPECT_NEAR(m.volume, volume, (protein ? 0.003 : 0.001) * volume);
        worst[protein][0] = std::max(worst[protein][0], std::fabs(m.area / total - 1));
        worst[protein][1] = std::max(worst[protein][1], std::fabs(m.volume / volume - 1));
        std::printf("%-20s excluded area %10.3f quadrature %10.3f (%+.3f %%)  volume %10.3f quadrature %10.3f "
                    "(%+.3f %%)\n",
                    name.c_str(), m.area, total, 100 * (m.area / total - 1), m.volume, volume,
                    100 * (m.volume / volume - 1));
        ++seen;
    }
    EXPECT_EQ(seen, 32);
    std::printf("[ figures  ] excluded surface against the quadrature, worst: 30 molecules area %.3f %% volume "
                "%.3f %%; 2 proteins area %.3f %% volume %.3f %%\n",
                100 * worst[0][0], 100 * worst[0][1], 100 * worst[1][0], 100 * worst[1][1]);
}

TEST_F(Surface, TwoProteinsAgainstFreesasaAndGrid)
{
    // The grid of the excluded-surface oracle is 0.2 A here (0.1 A for the
    // small molecules). Excluded volume: 5dpv -0.30 %, aurka -0.47 %. The
    // excluded area is 0.92 % and 1.08 % above the grid oracle, and the grid
    // is what is short: against the exact-distance quadrature of the same
    // surface (ExcludedAreaAndVolumeAgainstAnExactDistanceQuadrature) the
    // grid reads the area 0.9 % and 1.1 % low on these proteins, where the
    // program agrees with the quadrature within 0.02 %.
    const std::vector<RefMol> mols = read_refs("surface_proteins.ref");
    ASSERT_EQ(mols.size(), 2u);
    check_against_refs(mols, 0.02, 0.01);
}

// The construction finds each atom's neighbours and the probe positions
// from cell lists; the faces and measures must be those of the all-pairs
// construction it replaced (figures of that build, 7 significant digits
// here shown to 15): every face count exactly, areas and volumes within
// 1e-9 relative, for the accessible surface (grown radii, no probe), the
// contact-reentrant surface and the van der Waals surface of both proteins.
TEST_F(Surface, ProteinFacesAndMeasuresOfTheAllPairsConstruction)
{
    const std::vector<RefMol> mols = read_refs("surface_proteins.ref");
    ASSERT_EQ(mols.size(), 2u);
    const struct {
        const char* name;
        int kind;
        int nconvex, nsaddle, nconcave;
        double area, volume, convex_area;
    } cases[] = {
        {"5dpv", SURF_ACCESSIBLE, 1471, 4265, 2842, 12910.950232487781, 52203.363528965987, 12910.950232487781},
        {"5dpv", SURF_CONTACT, 1471, 4265, 2842, 12418.428080118971, 34506.208695977955, 3685.268128030065},
        {"5dpv", SURF_VDW, 2913, 8902, 5770, 29260.630895845803, 24029.758453825205, 29260.630895845803},
        {"aurka_protein_2c6e", SURF_ACCESSIBLE, 2730, 8076, 5378, 15183.178531628117, 56628.083672219276,
         15183.178531628117},
        {"aurka_protein_2c6e", SURF_CONTACT, 2730, 8076, 5378, 14197.726963377962, 35931.877182294316,
         3504.569185536200},
        {"aurka_protein_2c6e", SURF_VDW, 5335, 13708, 7956, 31848.280048748285, 26199.159273631518,
         31848.280048748285},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " kind " + std::to_string(c.kind));
        const auto it = std::find_if(mols.begin(), mols.end(), [&](const RefMol& m) { return m.name == c.name; });
        ASSERT_NE(it, mols.end());
        const SurfaceMeasure m = c.kind == SURF_ACCESSIBLE ? analytic_surface(it->c, grown(it->r, 1.4), 0.0)
                                 : c.kind == SURF_CONTACT  ? analytic_surface(it->c, it->r, 1.4)
                                                           : analytic_surface(it->c, it->r, 0.0);
        EXPECT_TRUE(m.message.empty()) << m.message;
        EXPECT_EQ(m.nconvex, c.nconvex);
        EXPECT_EQ(m.nsaddle, c.nsaddle);
        EXPECT_EQ(m.nconcave, c.nconcave);
        EXPECT_NEAR(m.area, c.area, 1e-9 * c.area);
        EXPECT_NEAR(m.volume, c.volume, 1e-9 * c.volume);
        EXPECT_NEAR(m.convex_area, c.convex_area, 1e-9 * c.convex_area);
    }
}

// Neither the order of the atoms nor how far apart two molecules lie
// changes a surface: the protein read backwards gives the same faces and
// area; two copies of a molecule 0.1 mm (1e6 A) apart, more cells of the
// usual width than a grid could hold, give twice its faces and area.
TEST_F(Surface, AtomOrderAndDistantCopiesChangeNothing)
{
    const std::vector<RefMol> prot = read_refs("surface_proteins.ref");
    ASSERT_EQ(prot.size(), 2u);
    const RefMol& p = prot[0];
    std::vector<Vec3> rc(p.c.rbegin(), p.c.rend());
    std::vector<double> rr(p.r.rbegin(), p.r.rend());
    const SurfaceMeasure fwd = analytic_surface(p.c, grown(p.r, 1.4), 0.0);
    const SurfaceMeasure back = analytic_surface(rc, grown(rr, 1.4), 0.0);
    EXPECT_EQ(back.nconvex, fwd.nconvex);
    EXPECT_EQ(back.nsaddle, fwd.nsaddle);
    EXPECT_EQ(back.nconcave, fwd.nconcave);
    EXPECT_NEAR(back.area, fwd.area, 1e-9 * fwd.area);
    for (std::size_t i = 0; i < p.c.size(); ++i)
        ASSERT_NEAR(back.sphere_area[p.c.size() - 1 - i], fwd.sphere_area[i], 1e-9 * (1.0 + fwd.sphere_area[i])) << i;

    const std::vector<RefMol> mols = read_refs("surface_molecules.ref");
    ASSERT_FALSE(mols.empty());
    const RefMol& m = mols[0];
    for (double p_ : {0.0, 1.4}) {
        SCOPED_TRACE(p_);
        std::vector<Vec3> c2(m.c);
        std::vector<double> r2(m.r);
        for (std::size_t i = 0; i < m.c.size(); ++i) {
            c2.push_back(m.c[i] + Vec3{1e6, -3e5, 2e5});
            r2.push_back(m.r[i]);
        }
        const SurfaceMeasure one = analytic_surface(m.c, m.r, p_);
        const SurfaceMeasure two = analytic_surface(c2, r2, p_);
        EXPECT_EQ(two.nconvex, 2 * one.nconvex);
        EXPECT_EQ(two.nconcave, 2 * one.nconcave);
        EXPECT_NEAR(two.area, 2 * one.area, 1e-7 * one.area);
    }
}

// Spheres in exactly symmetric places: four or more centres equally far
// from a probe position, as lattices and symmetric molecules put them.
struct TiedSpheres {
    const char* name;
    std::vector<Vec3> c;
    std::vector<double> r;
};

void tied_add(TiedSpheres& s, Vec3 c, double r)
{
    s.c.push_back(c);
    s.r.push_back(r);
}

// A cube of n^3 spheres of radius 1, spacing d; with a square of four of
// radius 1.3 beside one face, in line with the middle of its cells.
TiedSpheres tied_lattice(const char* name, int n, double d, bool square)
{
    TiedSpheres s{name, {}, {}};
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            for (int z = 0; z < n; ++z)
                tied_add(s, Vec3{x * d, y * d, z * d}, 1.0);
    if (square)
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z)
                tied_add(s, Vec3{-d, (y + 0.5) * d, (z + 0.5) * d}, 1.3);
    return s;
}

std::vector<TiedSpheres> tied_structures()
{
    std::vector<TiedSpheres> out;
    out.push_back(tied_lattice("lattice 3x3x3 spacing 1.5", 3, 1.5, false));
    out.push_back(tied_lattice("lattice 3x3x3 spacing 1.7", 3, 1.7, false));
    out.push_back(tied_lattice("lattice 3x3x3 spacing 1.5 and a square", 3, 1.5, true));
    out.push_back(tied_lattice("lattice 3x3x3 spacing 1.7 and a square", 3, 1.7, true));
    out.push_back(tied_lattice("cube of eight spacing 1.5", 2, 1.5, false));
    {
        // Probes over and under the middle, touching all four, overlap.
        TiedSpheres s{"square of four spacing 2.8", {}, {}};
        for (int y = 0; y < 2; ++y)
            for (int z = 0; z < 2; ++z)
                tied_add(s, Vec3{0.0, 2.8 * y, 2.8 * z}, 1.0);
        out.push_back(std::move(s));
    }
    {
        TiedSpheres s{"benzene", {}, {}};
        for (int k = 0; k < 6; ++k) {
            const double a = k * PI / 3.0;
            tied_add(s, Vec3{1.39 * std::cos(a), 1.39 * std::sin(a), 0.0}, 1.7);
            tied_add(s, Vec3{2.47 * std::cos(a), 2.47 * std::sin(a), 0.0}, 1.2);
        }
        out.push_back(std::move(s));
    }
    {
        TiedSpheres s{"sulfur hexafluoride", {}, {}};
        tied_add(s, Vec3{0, 0, 0}, 1.8);
        for (int k = 0; k < 3; ++k)
            for (double sg : {1.0, -1.0}) {
                double v[3] = {0, 0, 0};
                v[k] = 1.56 * sg;
                tied_add(s, Vec3{v[0], v[1], v[2]}, 1.47);
            }
        out.push_back(std::move(s));
    }
    // Carbon at the centre or corners, hydrogens along the cube's
    // diagonals: methane, cubane, adamantane.
    const double ch = 1.09 / std::sqrt(3.0);
    {
        TiedSpheres s{"methane", {}, {}};
        tied_add(s, Vec3{0, 0, 0}, 1.7);
        for (const Vec3 v : {Vec3{1, 1, 1}, Vec3{1, -1, -1}, Vec3{-1, 1, -1}, Vec3{-1, -1, 1}})
            tied_add(s, ch * v, 1.2);
        out.push_back(std::move(s));
    }
    {
        TiedSpheres s{"cubane", {}, {}};
        for (int x = -1; x <= 1; x += 2)
            for (int y = -1; y <= 1; y += 2)
                for (int z = -1; z <= 1; z += 2) {
                    const Vec3 v{double(x), double(y), double(z)};
                    tied_add(s, 0.785 * v, 1.7);
                    tied_add(s, (0.785 + ch) * v, 1.2);
                }
        out.push_back(std::move(s));
    }
    {
        // CH at t(+-1, +-1, +-1) (an even count of minus signs), CH2 at
        // +-c on the axes, C-C 1.54.
        TiedSpheres s{"adamantane", {}, {}};
        const double c = 1.78;
        // (c - t)^2 + 2 t^2 = 1.54^2.
        const double t = (2.0 * c + std::sqrt(4.0 * c * c - 12.0 * (c * c - 1.54 * 1.54))) / 6.0;
        for (const Vec3 v : {Vec3{1, 1, 1}, Vec3{1, -1, -1}, Vec3{-1, 1, -1}, Vec3{-1, -1, 1}}) {
            tied_add(s, t * v, 1.7);
            tied_add(s, (t + ch) * v, 1.2);
        }
        for (int k = 0; k < 3; ++k)
            for (double sg : {1.0, -1.0}) {
                double v[3] = {0, 0, 0};
                v[k] = c * sg;
                tied_add(s, Vec3{v[0], v[1], v[2]}, 1.7);
                // The two hydrogens in the plane of the axis and the
                // bisector away from both CH neighbours, 109.5 degrees apart.
                const int a = (k + 1) % 3, b = (k + 2) % 3;
                const double half = 0.5 * 109.5 * PI / 180.0;
                for (double h : {1.0, -1.0}) {
                    double w[3] = {v[0], v[1], v[2]};
                    w[k] += sg * 1.09 * std::cos(half);
                    w[a] += h * 1.09 * std::sin(half) / std::sqrt(2.0);
                    w[b] -= h * sg * 1.09 * std::sin(half) / std::sqrt(2.0);
                    tied_add(s, Vec3{w[0], w[1], w[2]}, 1.2);
                }
            }
        out.push_back(std::move(s));
    }
    return out;
}

// The area of each sphere outside all others, from n points spread evenly
// (a Fibonacci spiral) over it: an estimate that knows nothing of faces.
std::vector<double> sampled_free_area(const std::vector<Vec3>& c, const std::vector<double>& r, int n)
{
    const std::size_t na = c.size();
    std::vector<double> out(na, 0.0);
    const double golden = PI * (3.0 - std::sqrt(5.0));
    std::vector<std::size_t> meets;
    for (std::size_t i = 0; i < na; ++i) {
        meets.clear();
        for (std::size_t j = 0; j < na; ++j)
            if (j != i && dot(c[j] - c[i], c[j] - c[i]) < (r[i] + r[j]) * (r[i] + r[j]))
                meets.push_back(j);
        int free = 0;
        for (int k = 0; k < n; ++k) {
            const double z = 1.0 - (2.0 * k + 1.0) / n;
            const double s = std::sqrt(1.0 - z * z);
            const Vec3 x = c[i] + r[i] * Vec3{s * std::cos(golden * k), s * std::sin(golden * k), z};
            bool in = false;
            for (std::size_t q = 0; q < meets.size() && !in; ++q)
                in = dot(x - c[meets[q]], x - c[meets[q]]) < r[meets[q]] * r[meets[q]];
            free += !in;
        }
        out[i] = 4.0 * PI * r[i] * r[i] * free / n;
    }
    return out;
}

// Each structure for the surfaces of the spheres (no probe), of the spheres
// grown by a probe of 0.5 and 1.4, and the contact surfaces of those
// probes: the areas of the spheres and of the grown ones against the point
// estimate; the contact surface's convex part (each sphere's part lies
// under the free part of its grown sphere, shrunk by r / (r + p)) too; and
// its whole area and volume against the same spheres each moved by a
// millionth of an Angstrom, which leaves no ties, the area changing by far
// less than the tolerance. (The moved structures' contact areas at probe
// 1.4 agree with tests/tools/ses_area_exact.cpp to 0.25 % or better.)
TEST_F(Surface, SpheresInTiedPlacesAgainstPointsAndSmallMoves)
{
    constexpr int points = 10000;
    for (const TiedSpheres& s : tied_structures()) {
        SCOPED_TRACE(s.name);
        const std::vector<double> bare = sampled_free_area(s.c, s.r, points);
        double bare_total = 0.0;
        for (double a : bare)
            bare_total += a;
        const SurfaceMeasure vdw = analytic_surface(s.c, s.r, 0.0);
        EXPECT_NEAR(vdw.area, bare_total, 2e-3 * bare_total);
        for (double p : {0.5, 1.4}) {
            SCOPED_TRACE(p);
            const std::vector<double> big = grown(s.r, p);
            const std::vector<double> free = sampled_free_area(s.c, big, points);
            double free_total = 0.0, convex = 0.0;
            for (std::size_t i = 0; i < s.c.size(); ++i) {
                free_total += free[i];
                convex += free[i] * s.r[i] * s.r[i] / (big[i] * big[i]);
            }
            const SurfaceMeasure sas = analytic_surface(s.c, big, 0.0);
            EXPECT_NEAR(sas.area, free_total, 2e-3 * free_total);
            const SurfaceMeasure ses = analytic_surface(s.c, s.r, p);
            EXPECT_TRUE(ses.message.empty()) << ses.message;
            EXPECT_NEAR(ses.convex_area, convex, 2e-3 * convex);
            for (std::size_t i = 0; i < s.c.size(); ++i)
                EXPECT_NEAR(ses.sphere_area[i], free[i] * s.r[i] * s.r[i] / (big[i] * big[i]), 0.02 * s.r[i] * s.r[i])
                    << i;
            std::vector<Vec3> moved(s.c);
            unsigned seed = 12345;
            auto next = [&seed]() {
                seed = seed * 1103515245u + 12345u;
                return static_cast<double>((seed >> 8) & 0xFFFF) / 32768.0 - 1.0;
            };
            for (Vec3& x : moved)
                x = x + 1e-6 * Vec3{next(), next(), next()};
            const SurfaceMeasure near = analytic_surface(moved, s.r, p);
            // Where probes overlap, the part taken off is counted in dots of
            // the probe sphere (955 of them), and the moved spheres may cut
            // the shared position into other triangles: two dots either way.
            const double dots = near.overlap_area > 0.0 ? 2.0 * 4.0 * PI * p * p / 955.0 : 0.0;
            EXPECT_NEAR(ses.area, near.area, 1e-4 * near.area + dots);
            EXPECT_NEAR(ses.volume, near.volume, 1e-4 * near.volume);
        }
    }
}

} // namespace

namespace {

// The Connolly command's spheres for a structure read as File > Open reads
// it: under MMFF94, whose table has no radii, every atom takes its element's
// van der Waals radius (the radii of the FreeSASA comparisons above), so the
// surface is never empty; under QFX the table's radii; lone pairs never
// count.
TEST_F(Surface, ConnollySpheresOfADrugUnderEveryLoadedTable)
{
    const vxtest::SavedValue keep_progdir(progdir);
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    ::testing::internal::CaptureStdout();
    show_status(load_ff_params(FF_MMFF94));
    empty_structure_tables();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", (std::string(VX_TEST_DATA) + "/analysis/ibuprofen.sdf").c_str());
    ASSERT_EQ(read_sdf(1, 0), 1);
    show_status(type_atoms());
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(natom, 33);

    // Element radii, built here from the element table.
    std::vector<Vec3> c;
    std::vector<double> r;
    for (int i = 1; i <= natom; ++i) {
        c.push_back({atoms[i].x, atoms[i].y, atoms[i].z});
        r.push_back(element_vdw_radius(atoms[i].atnum - 1));
    }
    const SurfaceMeasure vdw = analytic_surface(c, r, 0.0);
    const SurfaceMeasure sas = analytic_surface(c, grown(r, 1.4), 0.0);
    const SurfaceMeasure ses = analytic_surface(c, r, 1.4);
    const struct {
        int kind;
        const SurfaceMeasure* want;
    } kinds[] = {{SURF_VDW, &vdw}, {SURF_ACCESSIBLE, &sas}, {SURF_CONTACT, &ses}};
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        surfres.total = surfres.molvolume = -1.0f;
        const SurfaceMeasure m = compute_surface(k.kind, 1.4);
        EXPECT_GT(m.nconvex, 0);
        EXPECT_GT(m.area, 100.0);
        EXPECT_NEAR(m.area, k.want->area, 1e-9);
        EXPECT_NEAR(m.volume, k.want->volume, 1e-9);
        EXPECT_EQ(surfres.total, static_cast<float>(k.want->area));
        EXPECT_EQ(surfres.molvolume, static_cast<float>(k.want->volume));
    }
    std::printf("[ figures  ] ibuprofen, element radii: vdW area %.3f volume %.3f, SAS area %.3f, SES area %.3f "
                "volume %.3f\n",
                vdw.area, vdw.volume, sas.area, ses.area, ses.volume);

    // QFX's table: its own radii, and lone pairs added change nothing.
    ::testing::internal::CaptureStdout();
    show_status(load_ff_params(FF_QFX));
    show_status(type_atoms());
    ::testing::internal::GetCapturedStdout();
    for (int i = 1; i <= natom; ++i)
        r[static_cast<size_t>(i - 1)] = vdwprm[atoms[i].type].radius;
    const SurfaceMeasure qfx = analytic_surface(c, r, 1.4);
    EXPECT_GT(qfx.area, 150.0);
    EXPECT_NE(qfx.area, ses.area);   // QFX's own radii, not the elements'
    EXPECT_NEAR(compute_surface(SURF_CONTACT, 1.4).area, qfx.area, 1e-9);
    // A lone pair 1 A from atom 13: its sphere (1.2 A in QFX's table) would
    // stand out of that atom's.
    const int lp = ++natom;
    atoms[lp] = Atom{};
    atoms[lp].x = atoms[13].x + 1.0;
    atoms[lp].y = atoms[13].y;
    atoms[lp].z = atoms[13].z;
    atoms[lp].type = atoms[lp].type_qfx = LONE_PAIR;
    ASSERT_GT(vdwprm[LONE_PAIR].radius, 0.5f);
    EXPECT_NEAR(compute_surface(SURF_CONTACT, 1.4).area, qfx.area, 1e-9);
}

} // namespace
