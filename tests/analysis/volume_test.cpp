// Monte Carlo volume: one sphere and two overlapping spheres against their
// analytic volumes within the binomial sampling error, the fixed sequence
// (repeatable, independent of position), metal radii, Escape, and the
// Volume command.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "../resources/resource.h"
#include "analysis/analysis.h"
#include "analysis/volume.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "platform/headless.h"
#include "shell/commands.h"
#include "support/process_state.h"
#include "ui/abort.h"

namespace {

constexpr double PI = 3.14159265358979323846;

class Volume : public vxtest::StateTest {
protected:
    int add(int atnum, double x, double y, double z, int type = 1)
    {
        const int i = ++natom;
        atoms[i] = Atom{};
        atoms[i].atnum = atnum;
        atoms[i].type = atoms[i].type_qfx = type;
        atoms[i].x = x;
        atoms[i].y = y;
        atoms[i].z = z;
        return i;
    }
    // The box compute_volume samples: extremes widened by 1.5 radii.
    static double box_volume()
    {
        double v = 1.0;
        for (int k = 0; k < 3; ++k) {
            double lo = 1e30, hi = -1e30;
            for (int i = 1; i <= natom; ++i) {
                const double c = k == 0 ? atoms[i].x : k == 1 ? atoms[i].y : atoms[i].z;
                const double r = element_vdw_radius(atoms[i].atnum - 1);
                lo = std::min(lo, c - 1.5 * r);
                hi = std::max(hi, c + 1.5 * r);
            }
            v *= hi - lo;
        }
        return v;
    }
    // Three binomial standard errors of the estimate of v in the box.
    static double three_sigma(double v)
    {
        const double vb = box_volume(), n = std::floor(100.0 * vb), p = v / vb;
        return 3.0 * vb * std::sqrt(p * (1.0 - p) / n);
    }
};

double lens_volume(double r1, double r2, double d)
{
    return PI * (r1 + r2 - d) * (r1 + r2 - d) * (d * d + 2 * d * r2 - 3 * r2 * r2 + 2 * d * r1 + 6 * r1 * r2 - 3 * r1 * r1) /
           (12.0 * d);
}

TEST_F(Volume, OneSphereWithinItsSamplingError)
{
    for (int z : {6, 8, 1}) {
        SCOPED_TRACE(z);
        empty_structure_tables();
        add(z, 0.4, -1.0, 2.0);
        compute_volume();
        const double r = element_vdw_radius(z - 1), v = 4.0 / 3.0 * PI * r * r * r;
        EXPECT_NEAR(surfres.molvolume, v, three_sigma(v));
        EXPECT_FLOAT_EQ(surfres.molarvolume, surfres.molvolume * 0.6022f);
        std::printf("[ figures  ] sphere Z=%d: %.3f A^3 vs %.3f (3 sigma %.3f)\n", z, surfres.molvolume, v,
                    three_sigma(v));
    }
}

TEST_F(Volume, TwoOverlappingSpheresWithinTheirSamplingError)
{
    struct Case {
        int z1, z2;
        double d;
    } cases[] = {{6, 8, 1.2}, {6, 6, 1.54}, {6, 1, 1.09}, {8, 8, 3.0}, {6, 6, 4.5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.d);
        empty_structure_tables();
        add(c.z1, 0, 0, 0);
        add(c.z2, c.d * 0.6, c.d * 0.8, 0);
        compute_volume();
        const double r1 = element_vdw_radius(c.z1 - 1), r2 = element_vdw_radius(c.z2 - 1);
        double v = 4.0 / 3.0 * PI * (r1 * r1 * r1 + r2 * r2 * r2);
        if (c.d < r1 + r2)
            v -= lens_volume(r1, r2, c.d);
        EXPECT_NEAR(surfres.molvolume, v, three_sigma(v));
        std::printf("[ figures  ] pair %d-%d at %.2f: %.3f A^3 vs %.3f (3 sigma %.3f)\n", c.z1, c.z2, c.d,
                    surfres.molvolume, v, three_sigma(v));
    }
}

TEST_F(Volume, SeparateSpheresAcrossManyCellsAddUp)
{
    // 27 carbons 4.5 A apart on a 3 x 3 x 3 lattice: no overlaps, each
    // point near a cell face must still find its atom in the next cell.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            for (int c = 0; c < 3; ++c)
                add(6, 4.5 * a, 4.5 * b + 0.3, 4.5 * c - 0.7);
    compute_volume();
    const double r = element_vdw_radius(5), v = 27 * 4.0 / 3.0 * PI * r * r * r;
    EXPECT_NEAR(surfres.molvolume, v, three_sigma(v));
    std::printf("[ figures  ] 27 separate carbons: %.2f A^3 vs %.2f (3 sigma %.2f)\n", surfres.molvolume, v,
                three_sigma(v));
}

TEST_F(Volume, RepeatableAndIndependentOfPositionAndEarlierEscape)
{
    add(6, 0, 0, 0);
    add(8, 1.2, 0.3, 0.1);
    add(1, -0.6, 0.9, 0.2);
    compute_volume();
    const float first = surfres.molvolume;
    // Another run in between draws from the runtime generator too: the
    // estimate seeds its own.
    set_abort_flag(1);   // an Escape left from an earlier job
    compute_volume();
    EXPECT_EQ(surfres.molvolume, first);
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x += 8.0;
        atoms[i].z -= 4.0;
    }
    compute_volume();
    // Same box, same sample offsets up to float rounding of the shift.
    EXPECT_NEAR(surfres.molvolume, first, 0.05);
}

TEST_F(Volume, EscapeLeavesTheLastResult)
{
    add(6, 0, 0, 0);
    add(6, 1.5, 0, 0);
    surfres.molvolume = 12.5f;
    surfres.molarvolume = 7.5f;
    headless::script_escape_at_poll(3);   // polls at points 0, 200 and 400
    compute_volume();
    EXPECT_EQ(headless::polls_seen(), 3);
    EXPECT_EQ(surfres.molvolume, 12.5f);
    EXPECT_EQ(surfres.molarvolume, 7.5f);
    headless::script_escape_at_poll(0);
    compute_volume();
    EXPECT_GT(surfres.molvolume, 20.0f);
}

TEST_F(Volume, MetalTypesUseTheirTypeRadiusAndZeroRadiiGiveZero)
{
    clear_parameters();
    vdwprm[301].radius = 0.5f;
    add(26, 0, 0, 0, 301);   // iron under a metal type: radius 0.5, not the element's
    add(26, 3.0, 0, 0, 301);
    EXPECT_FLOAT_EQ(volume_radius(1), 0.5f);
    compute_volume();
    // The box is set by the element-free radii of the metal type here.
    const double v = 2 * 4.0 / 3.0 * PI * 0.125;
    const double vb = (3.0 + 1.5) * 1.5 * 1.5, p = v / vb;
    EXPECT_NEAR(surfres.molvolume, v, 3.0 * vb * std::sqrt(p * (1 - p) / std::floor(100 * vb)));

    vdwprm[301].radius = 0.0f;
    compute_volume();
    EXPECT_EQ(surfres.molvolume, 0.0f);
    EXPECT_EQ(surfres.molarvolume, 0.0f);
}

TEST_F(Volume, TheCommandShowsTheVolumeForMoreThanOneAtom)
{
    add(6, 0, 0, 0);
    headless::clear();
    EXPECT_EQ(run_portable_command(CMD_VOLUME), 1);
    EXPECT_EQ(headless::count("error") + headless::count("info"), 0);   // one atom: nothing happens
    add(8, 1.2, 0, 0);
    run_portable_command(CMD_VOLUME);
    // A result, not a fault: the box carries the information icon.
    const headless::Shown s = headless::last("info");
    EXPECT_EQ(s.caption, "Volume Results");
    char expect[128];
    std::snprintf(expect, sizeof expect, "Molecular Vol: %7.2f Cubic Ang\nMolar Volume: %7.2f Cubic Cm",
                  static_cast<double>(surfres.molvolume), static_cast<double>(surfres.molarvolume));
    EXPECT_EQ(s.text, expect);
    EXPECT_GT(surfres.molvolume, 30.0f);
}

} // namespace
