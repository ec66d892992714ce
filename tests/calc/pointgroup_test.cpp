// Point groups, symmetry numbers, chirality and rotor shapes of a table of
// molecules built with their ideal symmetry and then turned and moved
// arbitrarily (the search must not depend on the frame handed in).
// Reference groups and sigma: the textbook / NIST CCCBDB values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "calc/calc.h"
#include "calc/pointgroup.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/process_state.h"

namespace {

constexpr double PI = 3.14159265358979323846;

struct A {
    const char* el;
    double x, y, z;
};

double mass_of(const std::string& el)
{
    static const std::pair<const char*, double> m[] = {{"H", 1.008},   {"C", 12.011},  {"N", 14.007},
                                                        {"O", 15.999},  {"F", 18.998},  {"S", 32.06},
                                                        {"Cl", 35.45},  {"Br", 79.904}, {"Fe", 55.845}};
    for (const auto& p : m)
        if (el == p.first)
            return p.second;
    return 0.0;
}

// Loads the atoms turned by a fixed general rotation and moved.
void load(const std::vector<A>& atoms_in, bool turn = true)
{
    empty_structure_tables();
    natom = static_cast<int>(atoms_in.size());
    const double a = 0.61, b = -1.07, c = 2.3;   // Euler angles
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
                 sc = std::sin(c);
    const double r[3][3] = {{ca * cc - sa * cb * sc, -ca * sc - sa * cb * cc, sa * sb},
                            {sa * cc + ca * cb * sc, -sa * sc + ca * cb * cc, -ca * sb},
                            {sb * sc, sb * cc, cb}};
    for (int i = 1; i <= natom; ++i) {
        const A& p = atoms_in[i - 1];
        const double v[3] = {p.x, p.y, p.z};
        double w[3];
        for (int k = 0; k < 3; ++k)
            w[k] = turn ? r[k][0] * v[0] + r[k][1] * v[1] + r[k][2] * v[2] + 0.3 * (k + 1) : v[k];
        atoms[i].x = w[0];
        atoms[i].y = w[1];
        atoms[i].z = w[2];
        atoms[i].mass = mass_of(p.el);
    }
}

// Ring of n atoms at radius r, height z, starting angle phi0.
void ring(std::vector<A>& v, const char* el, int n, double r, double z, double phi0)
{
    for (int k = 0; k < n; ++k) {
        const double p = phi0 + 2.0 * PI * k / n;
        v.push_back({el, r * std::cos(p), r * std::sin(p), z});
    }
}

std::vector<A> water() { return {{"O", 0, 0, 0.117}, {"H", 0, 0.757, -0.469}, {"H", 0, -0.757, -0.469}}; }
std::vector<A> ammonia()
{
    std::vector<A> v = {{"N", 0, 0, 0.113}};
    ring(v, "H", 3, 0.938, -0.264, 0.0);
    return v;
}
std::vector<A> methane()
{
    const double s = 0.629;
    return {{"C", 0, 0, 0}, {"H", s, s, s}, {"H", -s, -s, s}, {"H", -s, s, -s}, {"H", s, -s, -s}};
}
std::vector<A> ethylene()
{
    return {{"C", 0, 0, 0.667},     {"C", 0, 0, -0.667},     {"H", 0, 0.923, 1.238},
            {"H", 0, -0.923, 1.238}, {"H", 0, 0.923, -1.238}, {"H", 0, -0.923, -1.238}};
}
std::vector<A> benzene()
{
    std::vector<A> v;
    ring(v, "C", 6, 1.397, 0, 0);
    ring(v, "H", 6, 2.481, 0, 0);
    return v;
}
std::vector<A> allene()
{
    return {{"C", 0, 0, 0},        {"C", 0, 0, 1.308},      {"C", 0, 0, -1.308},    {"H", 0.928, 0, 1.87},
            {"H", -0.928, 0, 1.87}, {"H", 0, 0.928, -1.87}, {"H", 0, -0.928, -1.87}};
}
std::vector<A> ethane_staggered()
{
    std::vector<A> v = {{"C", 0, 0, 0.765}, {"C", 0, 0, -0.765}};
    ring(v, "H", 3, 1.02, 1.16, 0.0);
    ring(v, "H", 3, 1.02, -1.16, PI / 3.0);
    return v;
}
std::vector<A> ethane_eclipsed()
{
    std::vector<A> v = {{"C", 0, 0, 0.765}, {"C", 0, 0, -0.765}};
    ring(v, "H", 3, 1.02, 1.16, 0.0);
    ring(v, "H", 3, 1.02, -1.16, 0.0);
    return v;
}
std::vector<A> sf6()
{
    const double d = 1.56;
    return {{"S", 0, 0, 0}, {"F", d, 0, 0}, {"F", -d, 0, 0}, {"F", 0, d, 0},
            {"F", 0, -d, 0}, {"F", 0, 0, d}, {"F", 0, 0, -d}};
}
std::vector<A> chiral()   // CHFClBr
{
    return {{"C", 0, 0, 0}, {"H", 0.63, 0.63, 0.63}, {"F", -0.78, -0.78, 0.78}, {"Cl", -1.02, 1.02, -1.02},
            {"Br", 1.12, -1.12, -1.12}};
}
std::vector<A> cubane()
{
    std::vector<A> v;
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2)
            for (int sz = -1; sz <= 1; sz += 2) {
                v.push_back({"C", 0.78 * sx, 0.78 * sy, 0.78 * sz});
                v.push_back({"H", 1.41 * sx, 1.41 * sy, 1.41 * sz});
            }
    return v;
}
std::vector<A> ferrocene(bool staggered)
{
    std::vector<A> v = {{"Fe", 0, 0, 0}};
    ring(v, "C", 5, 1.22, 1.66, 0);
    ring(v, "H", 5, 2.29, 1.66, 0);
    const double off = staggered ? PI / 5.0 : 0.0;
    ring(v, "C", 5, 1.22, -1.66, off);
    ring(v, "H", 5, 2.29, -1.66, off);
    return v;
}
std::vector<A> co2() { return {{"O", 0, 0, -1.16}, {"C", 0, 0, 0}, {"O", 0, 0, 1.16}}; }
std::vector<A> hcn() { return {{"H", 0, 0, -1.066}, {"C", 0, 0, 0}, {"N", 0, 0, 1.153}}; }
std::vector<A> dichloroethylene_trans()
{
    return {{"C", 0.66, 0.1, 0},  {"C", -0.66, -0.1, 0},   {"Cl", 1.5, 1.62, 0},
            {"Cl", -1.5, -1.62, 0}, {"H", 1.25, -0.81, 0}, {"H", -1.25, 0.81, 0}};
}
std::vector<A> hydrogen_peroxide()
{
    return {{"O", 0.7, 0.1, 0}, {"O", -0.7, -0.1, 0}, {"H", 0.9, 0.3, 0.9}, {"H", -0.9, -0.3, 0.9}};
}
std::vector<A> formyl_fluoride()   // planar, no axis
{
    return {{"C", 0, 0.4, 0}, {"O", 1.18, 0.5, 0}, {"F", -0.7, 1.5, 0}, {"H", -0.5, -0.55, 0}};
}
std::vector<A> bf3_like()   // D3h: NH3 flattened
{
    std::vector<A> v = {{"N", 0, 0, 0}};
    ring(v, "F", 3, 1.31, 0, 0.3);
    return v;
}
std::vector<A> meso_ci()   // Ci: (CHFCl)2, anti
{
    std::vector<A> h = {{"C", 0.77, 0, 0}, {"H", 1.1, 0.6, 0.8}, {"F", 1.1, 0.7, -0.9}, {"Cl", 1.4, -1.6, 0.1}};
    std::vector<A> v = h;
    for (const A& a : h)
        v.push_back({a.el, -a.x, -a.y, -a.z});
    return v;
}

struct Case {
    const char* name;
    std::function<std::vector<A>()> build;
    const char* group;
    int sigma;
    int chiral;
    int top;
};

TEST(PointGroup, TableOfMolecules)
{
    vxtest::StateGuard guard;
    const std::vector<Case> cases = {
        {"water", water, "C2v", 2, 0, TOP_PLANAR},
        {"ammonia", ammonia, "C3v", 3, 0, TOP_OBLATE},
        {"methane", methane, "Td", 12, 0, TOP_SPHERICAL},
        {"ethylene", ethylene, "D2h", 4, 0, TOP_PLANAR},
        {"benzene", benzene, "D6h", 12, 0, TOP_PLANAR},
        {"allene", allene, "D2d", 4, 0, TOP_PROLATE},
        {"staggered ethane", ethane_staggered, "D3d", 6, 0, TOP_PROLATE},
        {"eclipsed ethane", ethane_eclipsed, "D3h", 6, 0, TOP_PROLATE},
        {"SF6", sf6, "Oh", 24, 0, TOP_SPHERICAL},
        {"CHFClBr", chiral, "C1", 1, 1, TOP_ASYMMETRIC},
        {"cubane", cubane, "Oh", 24, 0, TOP_SPHERICAL},
        {"staggered ferrocene", [] { return ferrocene(true); }, "D5d", 10, 0, TOP_PROLATE},
        {"eclipsed ferrocene", [] { return ferrocene(false); }, "D5h", 10, 0, TOP_PROLATE},
        {"CO2", co2, "D*h", 2, 0, TOP_LINEAR},
        {"HCN", hcn, "C*v", 1, 0, TOP_LINEAR},
        {"trans-ClCH=CHCl", dichloroethylene_trans, "C2h", 2, 0, TOP_PLANAR},
        {"H2O2", hydrogen_peroxide, "C2", 2, 1, TOP_ASYMMETRIC},
        {"HFCO", formyl_fluoride, "Cs", 1, 0, TOP_PLANAR},
        {"planar NF3", bf3_like, "D3h", 6, 0, TOP_PLANAR},
        {"anti (CHFCl)2", meso_ci, "Ci", 1, 0, TOP_ASYMMETRIC},
    };
    for (const Case& c : cases) {
        for (int turn = 0; turn < 2; ++turn) {
            SCOPED_TRACE(std::string(c.name) + (turn ? " turned" : " as built"));
            load(c.build(), turn == 1);
            double** t = alloc_sym_table();
            copy_atoms_to_table(t);
            char name[8] = "";
            find_point_group(2, name, t);
            free_sym_table(t);
            EXPECT_STREQ(name, c.group);
            EXPECT_EQ(symres.symnum, c.sigma);
            EXPECT_EQ(symres.chiral, c.chiral);
            EXPECT_EQ(symres.toptype, c.top);
            EXPECT_LE(symres.ia, symres.ib);
            EXPECT_LE(symres.ib, symres.ic);
            EXPECT_EQ(molprops.ix, symres.ia);
        }
    }
}

TEST(PointGroup, JitterLowersTheGroupOnlyAboveTheTolerances)
{
    vxtest::StateGuard guard;
    // 1e-4 A on one hydrogen of methane keeps Td; 0.01 A already breaks
    // the equality of the moments (tolerance 0.01 in 10^-39 g cm^2) and
    // leaves the plane of the moved H and one other.
    const double steps[2] = {1e-4, 0.01};
    const char* const groups[2] = {"Td", "Cs"};
    for (int k = 0; k < 2; ++k) {
        std::vector<A> m = methane();
        m[1].x += steps[k];
        m[1].y += steps[k];
        load(m);
        double** t = alloc_sym_table();
        copy_atoms_to_table(t);
        char name[8];
        find_point_group(1, name, t);
        free_sym_table(t);
        EXPECT_STREQ(name, groups[k]) << steps[k];
    }
}

TEST(PointGroup, AssignMessageShowsGroupAndMoments)
{
    vxtest::StateGuard guard;
    headless::clear();
    load(water());
    double** t = alloc_sym_table();
    copy_atoms_to_table(t);
    char name[8];
    find_point_group(0, name, t);
    free_sym_table(t);
    ASSERT_EQ(headless::count("error"), 1);
    const headless::Shown shown = headless::last("error");
    EXPECT_EQ(shown.text.rfind("Symmetry group: C2v\nMoments of Inertia\nIx: ", 0), 0u) << shown.text;
    EXPECT_EQ(shown.caption, "Symmetry Information");
}

} // namespace
