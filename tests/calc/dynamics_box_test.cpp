// Dynamics in a periodic box: the eight-water cluster placed across a box
// face, so that molecules sit on both sides of it and cross it during the
// run. A periodic system's energy does not change when every atom moves
// by the same vector; the run keeps every molecule's centre in the box,
// never tears a molecule apart at the face, and conserves energy across
// the wraps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/dynamics.h"
#include "calc/setup.h"
#include "calc/terms.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/calc_setup.h"

namespace {

constexpr double EDGE = 9.0;

class BoxDynamics : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        ASSERT_EQ(read_sdf_under_mmff94("calc/water8.sdf"), 1);
        type_atoms();
        ffchoice.ffsel = FF_MMFF94;
        headless::clear();
        ASSERT_EQ(natom, 24);
        for (int i = 1; i <= natom; ++i)
            atoms[i].molnum = (i - 1) / 3;   // O H H per water
        pbcbox.nmol = 8;
        pbcbox.a = pbcbox.b = pbcbox.c = EDGE;
    }
    void TearDown() override
    {
        free_dynamics_arrays();
        end_calculation();
        reset_pbcbox();
        StateTest::TearDown();
    }
    static void shift_all(double dx, double dy, double dz)
    {
        for (int i = 1; i <= natom; ++i) {
            atoms[i].x += dx;
            atoms[i].y += dy;
            atoms[i].z += dz;
        }
    }
    static double energy_now()
    {
        end_calculation();
        EXPECT_EQ(run_setup(), 1);
        return terms_energy();
    }
    static double centre(int m, int axis)
    {
        double s = 0.0, w = 0.0;
        for (int i = 3 * m + 1; i <= 3 * m + 3; ++i) {
            const double v = axis == 0 ? atoms[i].x : axis == 1 ? atoms[i].y : atoms[i].z;
            s += atoms[i].mass * v;
            w += atoms[i].mass;
        }
        return s / w;
    }
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    fftest::LogCapture log_;
};

TEST_F(BoxDynamics, EnergyIsTheSameWhereverTheBoxCuts)
{
    const double e0 = energy_now();
    EXPECT_EQ(ffterms.use_pbc, 1);
    // Across the +x face, then across three faces at once: the set-up wraps
    // the molecules beyond the faces to the far side.
    const double shifts[][3] = {{3.8, 0.0, 0.0}, {2.9, -4.1, 3.3}, {EDGE, 0.0, -2.0 * EDGE}};
    for (const auto& s : shifts) {
        SCOPED_TRACE(s[0]);
        shift_all(s[0], s[1], s[2]);
        const double e = energy_now();
        // The Ewald mesh is not exactly invariant under a shift (its
        // interpolation error is about 1e-5 kcal/mol here); a pair counted
        // with the wrong image would change the energy by far more.
        std::printf("[ figure ] box energy after a shift: %.9f, unshifted %.9f\n", e, e0);
        EXPECT_NEAR(e, e0, 5e-5);
        for (int m = 0; m < 8; ++m)
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_LE(std::fabs(centre(m, axis)), 0.5 * EDGE + 1e-9);
    }
}

TEST_F(BoxDynamics, RunAcrossTheFaceKeepsMoleculesWholeAndConservesEnergy)
{
    shift_all(3.8, 0.0, 0.0);
    ASSERT_EQ(run_setup(), 1);
    ASSERT_EQ(ffterms.use_pbc, 1);
    alloc_dynamics_arrays();
    setup_rattle(0);
    ASSERT_EQ(dynstate.cons.size(), 16u);
    dynstate.coupling = 0;
    init_velocities(300.0);
    const double dt = 0.001;
    const int nstep = 2000;
    std::vector<double> e;
    std::vector<double> before(8 * 3);
    int wraps = 0;
    double worst_oh = 0.0;
    for (int s = 1; s <= nstep; ++s) {
        for (int m = 0; m < 8; ++m)
            for (int axis = 0; axis < 3; ++axis)
                before[static_cast<size_t>(3 * m + axis)] = centre(m, axis);
        ASSERT_EQ(dynamics_loop(s, s, dt, 300.0, 1.0, 0), s);
        e.push_back(dynlast.etot);
        for (int m = 0; m < 8; ++m)
            for (int axis = 0; axis < 3; ++axis) {
                const double c = centre(m, axis);
                ASSERT_LE(std::fabs(c), 0.5 * EDGE + 1e-9) << "step " << s;
                if (std::fabs(c - before[static_cast<size_t>(3 * m + axis)]) > 0.5 * EDGE)
                    ++wraps;
            }
        // Each water stays whole: its O-H bonds never span the box.
        for (int m = 0; m < 8; ++m)
            for (int h = 2; h <= 3; ++h) {
                const int o = 3 * m + 1, i = 3 * m + h;
                const double d = std::sqrt(std::pow(atoms[o].x - atoms[i].x, 2) + std::pow(atoms[o].y - atoms[i].y, 2) +
                                           std::pow(atoms[o].z - atoms[i].z, 2));
                worst_oh = std::max(worst_oh, d);
            }
    }
    // Drift: slope of a least-squares line through the total energy.
    double st = 0, se = 0, stt = 0, ste = 0;
    double biggest_jump = 0.0;
    for (size_t i = 0; i < e.size(); ++i) {
        const double t = dt * static_cast<double>(i + 1);
        st += t;
        se += e[i];
        stt += t * t;
        ste += t * e[i];
        if (i > 0)
            biggest_jump = std::max(biggest_jump, std::fabs(e[i] - e[i - 1]));
    }
    const double n = static_cast<double>(e.size());
    const double slope = (n * ste - st * se) / (n * stt - st * st);
    std::printf("[ figure ] water8 MMFF94 in a %.0f A box, NVE 1 fs x %d: drift %.3g kcal/mol/ps (%.3g per atom), "
                "largest step-to-step change %.3g kcal/mol, %d face crossings, longest O-H %.4f A\n",
                EDGE, nstep, slope, std::fabs(slope) / natom, biggest_jump, wraps, worst_oh);
    EXPECT_GT(wraps, 0) << "no molecule crossed a face: the test proves nothing";
    EXPECT_LT(worst_oh, 1.1);
    EXPECT_LT(std::fabs(slope) / natom, 1e-3);
    EXPECT_LT(biggest_jump, 0.05);
}

} // namespace
