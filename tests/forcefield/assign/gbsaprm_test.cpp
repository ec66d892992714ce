// GB/SA parameters and Born radii: the solvation radius table, the single-
// atom cases, the missing-radius refusal, and the Still and HCT Born radii
// of ions and two small molecules against an OpenMM CustomGBForce written
// out from the same formulas (tests/tools/gbsa_openmm_refs.py).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/ffield.h"
#include "forcefield/assign/gbsaprm.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/process_state.h"
#include "support/calc_setup.h"

namespace {

class Gbsa : public vxtest::StateTest {
protected:
    void TearDown() override
    {
        free_calc_arrays();
        clear_bond_params();
        ffbonds.nffbond = 0;
        angles.nangle = 0;
        empty_structure_tables();
        vxtest::StateTest::TearDown();
    }
};

struct RefAtom {
    int z;
    double x, y, z_;
};

// Atoms by atomic number and position, bonds from the list with their
// reference lengths, angles with their reference angles; work arrays made
// for the method.
void build(const std::vector<RefAtom>& at, const std::vector<std::pair<std::pair<int, int>, double>>& bonds,
           const std::vector<std::pair<std::array<int, 3>, double>>& angs, int method)
{
    empty_structure_tables();
    natom = static_cast<int>(at.size());
    for (int i = 1; i <= natom; ++i) {
        const RefAtom& a = at[static_cast<std::size_t>(i - 1)];
        atoms[i].atnum = a.z;
        atoms[i].type = atoms[i].type_qfx = a.z == 1 ? 5 : 1;
        atoms[i].x = a.x;
        atoms[i].y = a.y;
        atoms[i].z = a.z_;
        atoms[i].active = 1;
    }
    for (const auto& b : bonds)
        for (int s = 0; s < 2; ++s) {
            const int from = s == 0 ? b.first.first : b.first.second, to = s == 0 ? b.first.second : b.first.first;
            int slot = 0;
            while (atoms[from].iat[slot] != 0)
                ++slot;
            atoms[from].iat[slot] = to;
            atoms[from].bo[slot] = 1;
        }
    gbsa.method = method;
    ffterms.use_gbsa = 1;
    ASSERT_EQ(run_shown(build_ff_bonds), 1);
    size_bond_params();
    for (const auto& b : bonds)
        bond_r0[static_cast<std::size_t>(find_ff_bond(b.first.first, b.first.second))] = b.second;
    angles.nangle = 0;
    angle_theta0.assign(angs.size(), 0.0f);
    for (const auto& a : angs) {
        angles.a[angles.nangle] = {a.first[0], a.first[1], a.first[2], 0};
        angle_theta0[static_cast<std::size_t>(angles.nangle++)] = static_cast<float>(a.second);
    }
    alloc_calc_arrays_sized(0);
    build_13_14_lists();
}

struct RefMol {
    std::string name;
    std::vector<RefAtom> atoms;
    std::vector<std::pair<std::pair<int, int>, double>> bonds;
    std::vector<std::pair<std::array<int, 3>, double>> angles;
    std::vector<double> still, hct;
};

std::vector<RefMol> read_refs()
{
    std::vector<RefMol> mols;
    std::ifstream f(std::string(VX_TEST_DATA) + "/forcefield/vdw/gbsa_born.ref");
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "MOL") {
            mols.emplace_back();
            in >> mols.back().name;
        } else if (tag == "ATOM") {
            RefAtom a{};
            in >> a.z >> a.x >> a.y >> a.z_;
            mols.back().atoms.push_back(a);
        } else if (tag == "BOND") {
            int i, j;
            double r0;
            in >> i >> j >> r0;
            mols.back().bonds.push_back({{i, j}, r0});
        } else if (tag == "ANGLE") {
            int a, b, c;
            double t;
            in >> a >> b >> c >> t;
            mols.back().angles.push_back({{a, b, c}, t});
        } else if (tag == "BORN") {
            int i;
            double s, h;
            in >> i >> s >> h;
            mols.back().still.push_back(s);
            mols.back().hct.push_back(h);
        }
    }
    return mols;
}

} // namespace

TEST_F(Gbsa, BornRadiiEqualOpenMmCustomGbForce)
{
    const std::vector<RefMol> mols = read_refs();
    ASSERT_EQ(mols.size(), 5u);
    double worst = 0.0;
    int compared = 0;
    for (const RefMol& m : mols) {
        for (int method : {GB_STILL, GB_HCT}) {
            SCOPED_TRACE(m.name + (method == GB_STILL ? " Still" : " HCT"));
            build(m.atoms, m.bonds, m.angles, method);
            ASSERT_EQ(run_shown(kgbsa), 1);
            born_radii();
            const std::vector<double>& ref = method == GB_STILL ? m.still : m.hct;
            ASSERT_EQ(static_cast<int>(ref.size()), natom);
            for (int i = 1; i <= natom; ++i) {
                EXPECT_NEAR(gbsawork.rborn[static_cast<std::size_t>(i)], ref[static_cast<std::size_t>(i - 1)], 1e-8)
                    << i;
                worst = std::max(worst, std::fabs(gbsawork.rborn[static_cast<std::size_t>(i)] -
                                                  ref[static_cast<std::size_t>(i - 1)]));
                ++compared;
            }
            free_calc_arrays();
        }
    }
    std::printf("Born radii vs OpenMM: %d radii, largest difference %.3g A\n", compared, worst);
}

// Single atoms: Still gives rsolv + offset + P1 (chlorine 1.718, the self
// term alone), HCT gives rsolv + offset.
TEST_F(Gbsa, SingleAtoms)
{
    build({{17, 0, 0, 0}}, {}, {}, GB_STILL);
    ASSERT_EQ(run_shown(kgbsa), 1);
    EXPECT_DOUBLE_EQ(gbsawork.gpol[1], -0.5 * 332.05382372751603 / 1.718);
    born_radii();
    EXPECT_NEAR(gbsawork.rborn[1], 1.718, 1e-12);
    EXPECT_DOUBLE_EQ(gbsawork.asolv[1], 0.0049);
    free_calc_arrays();
    build({{8, 0, 0, 0}}, {}, {}, GB_HCT);
    ASSERT_EQ(run_shown(kgbsa), 1);
    born_radii();
    EXPECT_NEAR(gbsawork.rborn[1], 1.535 - 0.09, 1e-12);
    EXPECT_DOUBLE_EQ(gbsawork.shct[1], 0.85);
    EXPECT_DOUBLE_EQ(gbsawork.asolv[1], 0.0054);
}

// Solvation radii by element and neighbours: a hydrogen by the element of
// its first neighbour, carbon, nitrogen and oxygen by their neighbour count
// among the first four slots.
TEST_F(Gbsa, SolvationRadiusTable)
{
    struct Case {
        int z;
        int neighbours;
        int first_z;   // element of the first neighbour
        double r;
    };
    const Case cases[] = {
        {1, 1, 7, 1.15}, {1, 1, 8, 1.05}, {1, 1, 6, 1.25}, {1, 0, 0, 1.25},
        {6, 4, 6, 1.9},  {6, 3, 6, 1.875}, {6, 2, 6, 1.825}, {6, 1, 6, 1.9},
        {7, 4, 6, 1.625}, {7, 3, 6, 1.7063}, {7, 1, 6, 1.6}, {8, 1, 6, 1.48},
        {8, 2, 6, 1.535}, {17, 0, 0, 1.735}, {55, 0, 0, 2.507}, {26, 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        std::vector<RefAtom> at = {{c.z, 0, 0, 0}};
        std::vector<std::pair<std::pair<int, int>, double>> bonds;
        for (int k = 0; k < c.neighbours; ++k) {
            at.push_back({c.first_z, 1.0 + k, 0, 0});
            bonds.push_back({{1, 2 + k}, 1.0});
        }
        build(at, bonds, {}, GB_HCT);
        EXPECT_DOUBLE_EQ(gbsa_solvation_radius(1), c.r) << c.z << " with " << c.neighbours;
        free_calc_arrays();
    }
    // A lone pair.
    build({{8, 0, 0, 0}, {0, 0.6, 0, 0}}, {{{1, 2}, 0.6}}, {}, GB_HCT);
    atoms[2].type_qfx = 20;
    EXPECT_DOUBLE_EQ(gbsa_solvation_radius(2), 0.8);
}

// An iron atom has no radius: the message, GB/SA off, and the set-up
// returns before any volume or Born radius is formed.
TEST_F(Gbsa, AtomWithoutRadiusSwitchesGbsaOff)
{
    for (int method : {GB_STILL, GB_HCT}) {
        headless::clear();
        build({{8, 0, 0, 0}, {26, 2.0, 0, 0}, {8, 4.0, 0, 0}}, {}, {}, method);
        EXPECT_EQ(run_shown(kgbsa), 0);
        EXPECT_EQ(ffterms.use_gbsa, 0);
        ASSERT_EQ(headless::shown().size(), 1u);
        EXPECT_EQ(headless::shown()[0].text, "Error - Atom not available for GB/SA");
        EXPECT_EQ(headless::shown()[0].caption, "Error");
        for (int i = 1; i <= natom; ++i)
            EXPECT_TRUE(std::isfinite(gbsawork.rsolv[static_cast<std::size_t>(i)]));
        free_calc_arrays();
    }
}

// Still: two unbonded atoms at the distance where r^2 / (ri + rk)^2 is
// exactly 1 / P5 get the full pair term, as just beyond it.
TEST_F(Gbsa, StillCloseContactFactorIsContinuous)
{
    const double rsum = 1.735 + 1.735;
    const double d = rsum / std::sqrt(1.254);
    for (double dist : {d, d * (1 + 1e-9)}) {
        build({{17, 0, 0, 0}, {17, dist, 0, 0}}, {}, {}, GB_STILL);
        ASSERT_EQ(run_shown(kgbsa), 1);
        born_radii();
        const double v = gbsawork.vsolv[2];
        const double g = -0.5 * 332.05382372751603 / 1.718 + 15.236 * v / std::pow(dist, 4);
        EXPECT_NEAR(gbsawork.rborn[1], -0.5 * 332.05382372751603 / g, 1e-9);
        free_calc_arrays();
    }
}

// The cost of one Born-radius pass over 5,000 atoms (all pairs), printed
// for the record; the radii must come out finite.
TEST_F(Gbsa, BornRadiiTimeFor5000Atoms)
{
    std::vector<RefAtom> at;
    for (int k = 0; k < 5000; ++k)
        at.push_back({k % 3 == 0 ? 8 : 1, 3.1 * (k % 17), 3.1 * (k / 17 % 17), 3.1 * (k / 289)});
    for (int method : {GB_STILL, GB_HCT}) {
        build(at, {}, {}, method);
        ASSERT_EQ(run_shown(kgbsa), 1);
        const auto t0 = std::chrono::steady_clock::now();
        born_radii();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        std::printf("born_radii %s, 5000 atoms: %.1f ms\n", method == GB_STILL ? "Still" : "HCT", ms);
        for (int i = 1; i <= natom; ++i)
            ASSERT_TRUE(std::isfinite(gbsawork.rborn[static_cast<std::size_t>(i)]) &&
                        gbsawork.rborn[static_cast<std::size_t>(i)] > 0.0)
                << i;
        free_calc_arrays();
    }
}

namespace {

// A hydrogen inside a cage of 20 unbonded carbons (the corners of a
// dodecahedron) of the given radius.
std::vector<RefAtom> caged_hydrogen(double radius)
{
    const double p = (1.0 + std::sqrt(5.0)) / 2.0, q = 1.0 / p, s = radius / std::sqrt(3.0);
    std::vector<RefAtom> at = {{1, 0, 0, 0}};
    for (int a : {-1, 1})
        for (int b : {-1, 1}) {
            for (int c : {-1, 1})
                at.push_back({6, s * a, s * b, s * c});
            at.push_back({6, 0, s * a * q, s * b * p});
            at.push_back({6, s * a * q, s * b * p, 0});
            at.push_back({6, s * a * p, 0, s * b * q});
        }
    return at;
}

} // namespace

// An atom buried deeper than the pair sums describe (Still: descreened past
// its own self term; HCT: the integral sum passing zero) keeps a finite,
// positive radius: the radius grows without a jump as the cage closes in
// and stays at the largest radius after that.
TEST_F(Gbsa, BuriedAtomKeepsTheLargestRadius)
{
    for (int method : {GB_STILL, GB_HCT}) {
        SCOPED_TRACE(method == GB_STILL ? "Still" : "HCT");
        double last = 0.0;
        bool capped = false;
        for (double radius = 4.0; radius >= 1.2; radius -= 0.02) {
            build(caged_hydrogen(radius), {}, {}, method);
            ASSERT_EQ(run_shown(kgbsa), 1);
            born_radii();
            const double b = gbsawork.rborn[1];
            ASSERT_TRUE(std::isfinite(b)) << radius;
            ASSERT_GT(b, 0.0) << radius;
            ASSERT_LE(b, GB_BORN_MAX) << radius;
            if (capped)
                EXPECT_EQ(b, GB_BORN_MAX) << radius;
            else
                EXPECT_GE(b, last) << radius;
            capped = capped || b == GB_BORN_MAX;
            last = b;
            for (int i = 2; i <= natom; ++i)
                EXPECT_TRUE(std::isfinite(gbsawork.rborn[static_cast<std::size_t>(i)]) &&
                            gbsawork.rborn[static_cast<std::size_t>(i)] > 0.0);
            free_calc_arrays();
            if (method == GB_STILL && radius < 2.5)
                break;   // Still's close-contact factor falls off again below
        }
        EXPECT_TRUE(capped);
    }
}

// Two atoms on the same point (Still): the pair adds nothing instead of 0/0.
TEST_F(Gbsa, StillCoincidentAtomsGiveFiniteRadii)
{
    build({{17, 0, 0, 0}, {17, 0, 0, 0}}, {}, {}, GB_STILL);
    ASSERT_EQ(run_shown(kgbsa), 1);
    born_radii();
    EXPECT_NEAR(gbsawork.rborn[1], 1.718, 1e-12);
    EXPECT_NEAR(gbsawork.rborn[2], 1.718, 1e-12);
}
