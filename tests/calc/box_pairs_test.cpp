// MMFF94 van der Waals in a periodic box whose edges exceed twice the
// cut-off: the pairs come from the neighbour list, and the energy, gradient
// and virial are those of every pair of atoms of different waters under the
// minimum image within 10 A, summed here one pair at a time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/setup.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/terms/emmff.h"
#include "forcefield/terms/pairloop.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/calc_setup.h"
#include "support/grid_copies.h"
#include "support/process_state.h"
#include "support/saved_value.h"

namespace {

constexpr int COPIES = 4;
constexpr double SPACING = 6.2;   // 24.8 A box

class MmffBoxPairs : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        ASSERT_EQ(read_sdf_under_mmff94("calc/water8.sdf"), 1);
        ASSERT_EQ(natom, 24);
        vxtest::copy_on_grid(COPIES, SPACING);
        for (int i = 1; i <= natom; ++i)
            atoms[i].molnum = (i - 1) / 3;
        type_atoms();
        ffchoice.ffsel = FF_MMFF94;
        pbcbox.nmol = natom / 3;
        pbcbox.a = pbcbox.b = pbcbox.c = SPACING * COPIES;
        headless::clear();
        ASSERT_EQ(run_setup(), 1);
        // A few steps' worth of disorder, so pairs sit near the cut-off and
        // across the faces at every distance.
        for (int i = 1; i <= natom; ++i) {
            atoms[i].x += 0.05 * std::sin(1.7 * i);
            atoms[i].y += 0.05 * std::cos(2.3 * i);
            atoms[i].z += 0.05 * std::sin(0.9 * i + 1.0);
        }
    }
    void TearDown() override
    {
        end_calculation();
        reset_pbcbox();
        StateTest::TearDown();
    }
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
};

TEST_F(MmffBoxPairs, ListedWalkEqualsEveryMinimumImagePair)
{
    ASSERT_EQ(natom, 1536);
    const double L = SPACING * COPIES;
    double e = 0.0, vir[3] = {0, 0, 0};
    std::vector<double> g(3 * static_cast<std::size_t>(natom + 1), 0.0);
    const int cols = vdwpair.rad.cols();
    const float* rad = vdwpair.rad[0].data();
    const float* eps = vdwpair.eps[0].data();
    for (int i = 1; i < natom; ++i)
        for (int j = i + 1; j <= natom; ++j) {
            if ((i - 1) / 3 == (j - 1) / 3)
                continue;   // 1-2 and 1-3 partners of one water
            double d[3] = {atoms[i].x - atoms[j].x, atoms[i].y - atoms[j].y, atoms[i].z - atoms[j].z};
            for (double& v : d)
                v -= L * std::nearbyint(v / L);
            const double r2 = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
            if (!(r2 < VDWCUT * VDWCUT))
                continue;
            const double r = std::sqrt(r2);
            const int at = atoms[i].type * cols + atoms[j].type;
            Radial p;
            mmff_vdw_radial(r, rad[at], eps[at], 1, p);
            e += p.e;
            for (int k = 0; k < 3; ++k) {
                const double gk = p.de / r * d[k];
                g[3 * i + k] += gk;
                g[3 * j + k] -= gk;
                vir[k] += d[k] * gk;
            }
        }
    double v[3] = {0, 0, 0};
    const double eg = evdw_mmff_grad(v);
    const double en = evdw_mmff();
    EXPECT_GT(pair_context().list.natom, 0);   // the list was walked
    EXPECT_NEAR(en, e, 1e-10 * std::fabs(e));
    EXPECT_NEAR(eg, e, 1e-10 * std::fabs(e));
    double gmax = 0.0, dmax = 0.0;
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < 3; ++k) {
            gmax = std::max(gmax, std::fabs(g[3 * i + k]));
            dmax = std::max(dmax, std::fabs(gradients.gvdw[i][k] + gradients.gvdw14[i][k] - g[3 * i + k]));
        }
    EXPECT_LT(dmax, 1e-10 * gmax);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(v[k], vir[k], 1e-10 * std::fabs(vir[k])) << k;
    std::printf("[ figure ] MMFF94 box of 1,536 atoms, listed van der Waals against every pair: energy %.9f vs "
                "%.9f, gradient %.1e of %.1e\n",
                eg, e, dmax, gmax);
}

} // namespace
