// The random-point surface area against the analytic area of one sphere and
// of two overlapping spheres, its classes by QFX type, and the dot surface:
// every dot on its atom's sphere and outside every other marked sphere.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/analysis.h"
#include "analysis/dotsurface.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "formats/qfx_types.h"
#include "model/colours.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "model/elements.h"
#include "platform/headless.h"
#include "support/process_state.h"

namespace {

constexpr double PI = 3.14159265358979323846;

class DotSurfaceTest : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        testqfx::load();
    }
    int marked(int qfx, double x, double y, double z)
    {
        int k = makeatom_fftype(qfx, FF_QFX, x, y, z, "");
        EXPECT_GT(k, 0);
        atoms[k].flags |= DF_DOTS;
        return k;
    }
};

// Exposed area of sphere 1 (radius a) overlapping sphere 2 (radius b) at
// distance d: the whole sphere less the cap inside the other.
double exposed_cap_area(double a, double b, double d)
{
    double h = a - (d * d + a * a - b * b) / (2.0 * d);
    return 4.0 * PI * a * a - 2.0 * PI * a * h;
}

TEST_F(DotSurfaceTest, OneSphereIsItsWholeArea)
{
    marked(1, 0.3, -0.2, 1.0);
    surface_area(0);
    const double r = element_vdw_radius(5);
    EXPECT_NEAR(surfres.total, 4.0 * PI * r * r, 1e-3 * 4.0 * PI * r * r);
    EXPECT_FLOAT_EQ(surfres.saturated, surfres.total);
    EXPECT_EQ(surfres.polar, 0.0f);
}

TEST_F(DotSurfaceTest, TwoOverlappingSpheresWithinOnePercent)
{
    struct Case {
        int t1, t2;
        double d;
    } cases[] = {{1, 1, 1.54}, {1, 1, 2.5}, {1, 5, 1.09}, {6, 1, 1.43}, {11, 5, 3.0}};
    for (const Case& c : cases) {
        empty_structure_tables();
        int a = marked(c.t1, 0, 0, 0);
        int b = marked(c.t2, c.d * 0.6, c.d * 0.8, 0.0);
        const double ra = element_vdw_radius(atoms[a].atnum - 1), rb = element_vdw_radius(atoms[b].atnum - 1);
        const double analytic = exposed_cap_area(ra, rb, c.d) + exposed_cap_area(rb, ra, c.d);
        surface_area(0);
        EXPECT_NEAR(surfres.total, analytic, 0.01 * analytic) << c.t1 << " " << c.t2 << " " << c.d;
    }
}

TEST_F(DotSurfaceTest, ClassesFollowTheQfxType)
{
    // Far apart, so each area is its whole sphere: hydrogen saturated,
    // sp3 carbon saturated, sp2 carbon unsaturated, oxygen polar.
    marked(5, 0, 0, 0);
    marked(1, 10, 0, 0);
    marked(2, 20, 0, 0);
    marked(6, 30, 0, 0);
    surface_area(0);
    auto whole = [](int atnum) { return 4.0 * PI * std::pow(element_vdw_radius(atnum - 1), 2); };
    EXPECT_NEAR(surfres.saturated, whole(1) + whole(6), 0.01);
    EXPECT_NEAR(surfres.unsaturated, whole(6), 0.01);
    EXPECT_NEAR(surfres.polar, whole(8), 0.01);
    EXPECT_NEAR(surfres.total, whole(1) + 2 * whole(6) + whole(8), 0.02);
    EXPECT_EQ(area_class(5), 1);
    EXPECT_EQ(area_class(36), 1);
    EXPECT_EQ(area_class(8), 3);
    EXPECT_EQ(area_class(301), 0);
}

TEST_F(DotSurfaceTest, SameAreaEveryTimeAndSettingsClamped)
{
    marked(1, 0, 0, 0);
    marked(6, 1.43, 0, 0);
    surface_area(0);
    const float first = surfres.total;
    surface_area(1);
    EXPECT_EQ(surfres.total, first);
    EXPECT_FALSE(areapoints.empty());
    struct Case {
        int points, passes, want_points, want_passes;
    } cases[] = {{0, 0, 500, 10}, {60000, 100, 500, 10}, {49999, 99, 49999, 99}};
    for (const Case& c : cases) {
        dotset.points = c.points;
        dotset.passes = c.passes;
        if (c.want_points == 49999) {
            // Clamping alone: no need to run the full estimate.
            empty_structure_tables();
        }
        surface_area(0);
        EXPECT_EQ(dotset.points, c.want_points);
        EXPECT_EQ(dotset.passes, c.want_passes);
    }
}

TEST_F(DotSurfaceTest, DotsLieOnTheExposedSurface)
{
    vdwprm[1].radius = 1.9f;
    vdwprm[6].radius = 1.75f;
    int a = marked(1, 0.2, 0.1, -0.3);
    int b = marked(6, 1.6, 0.4, 0.2);
    build_dot_surface();
    ASSERT_GT(dotsurf.ndots, 100);
    EXPECT_EQ(dotsurf.dotcap, 2 * 400);
    const double r[3] = {0, 1.9, 1.75};
    for (int k = 1; k <= dotsurf.ndots; ++k) {
        double d[3];
        for (int i : {a, b})
            d[i] = std::sqrt(std::pow(dotsurf.x[k] - atoms[i].x, 2) + std::pow(dotsurf.y[k] - atoms[i].y, 2) +
                             std::pow(dotsurf.z[k] - atoms[i].z, 2));
        const bool on_a = std::fabs(d[a] - r[a]) < 1e-3 && d[b] > r[b] - 1e-3;
        const bool on_b = std::fabs(d[b] - r[b]) < 1e-3 && d[a] > r[a] - 1e-3;
        ASSERT_TRUE(on_a || on_b) << "dot " << k << " at " << d[a] << " " << d[b];
        EXPECT_EQ(dotsurf.colour[k], on_a && !on_b ? element_colour(5) : element_colour(on_b ? 7 : 5));
    }
    free_dot_surface();
    EXPECT_EQ(dotsurf.ndots, 0);
}

TEST_F(DotSurfaceTest, PotentialColoursAndCapacity)
{
    EXPECT_EQ(dots_per_atom(0.1f), 1200);
    EXPECT_EQ(dots_per_atom(0.15f), 800);
    EXPECT_EQ(dots_per_atom(0.19f), 600);
    EXPECT_EQ(dots_per_atom(0.25f), 400);
    // Kind 2: an atom far from the only charged atom has grey dots; a
    // negative charge near the surface makes them red.
    dotset.kind = 2;
    marked(1, 0, 0, 0);
    int q = makeatom_fftype(1, FF_QFX, 200, 0, 0, "");
    atoms[q].charge = 1.0;
    build_dot_surface();
    ASSERT_GT(dotsurf.ndots, 0);
    for (int k = 1; k <= dotsurf.ndots; ++k)
        ASSERT_EQ(dotsurf.colour[k], COL_GREY);
    atoms[q].x = 3.0;
    atoms[q].charge = 0.5;   // V = -240 * 0.5 / d, well below -10 within 3 A
    build_dot_surface();
    int red = 0;
    for (int k = 1; k <= dotsurf.ndots; ++k)
        red += dotsurf.colour[k] == COL_RED;
    EXPECT_GT(red, 0);
    // Spacing 0.1: up to 1200 dots per atom, and a finer scan fills more of them.
    dotset.kind = 1;
    dotset.spacing = 0.1f;
    vdwprm[1].radius = 1.9f;
    build_dot_surface();
    EXPECT_EQ(dotsurf.dotcap, 2 * 1200);
}

} // namespace
