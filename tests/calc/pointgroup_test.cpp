// Point groups, symmetry numbers, chirality and rotor shapes of a table of
// molecules built with their ideal symmetry and then turned and moved
// arbitrarily (the search must not depend on the frame handed in).
// Reference groups and sigma: the textbook / NIST CCCBDB values.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "calc/calc.h"
#include "calc/pointgroup.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/process_state.h"

namespace {

// Runs find_point_group on molecules whose symmetry is known from how their coordinates are built,
// and compares what it reports with the expected values. Builder functions return plain lists of
// A, each in a convenient frame of its own. load or load_turned writes such a list into the global
// atoms and natom; a test then allocates a symmetry table, copies the atoms into it, runs the
// search and frees the table. Results come back in the name buffer and in the globals symres and
// molprops, so they must be read before the next search. Each test holds a StateGuard while it
// changes this shared state.
constexpr double PI = 3.14159265358979323846;

// One atom as the builders write it: element symbol and position. The symbol is only used to look
// up a mass when the list is loaded.
struct A {
    const char* el;
    double x, y, z;
};

double mass_of(const std::string& el)
{
    // Every element used by a builder needs an entry here. A symbol that is not listed falls
    // through to 0.0, so its atom would add nothing to the centre of mass or the moments of
    // inertia.
    static const std::pair<const char*, double> m[] = {{"H", 1.008},   {"C", 12.011},  {"N", 14.007},
                                                        {"O", 15.999},  {"F", 18.998},  {"S", 32.06},
                                                        {"Cl", 35.45},  {"Br", 79.904}, {"Fe", 55.845},
                                                        {"P", 30.974}};
    for (const auto& p : m)
        if (el == p.first)
            return p.second;
    return 0.0;
}

// Loads the atoms turned by a fixed general rotation and moved.
void load(const std::vector<A>& atoms_in, bool turn = true)
{
    empty_structure_tables();
    // atoms is filled from index 1, so atoms_in[i - 1] goes to atoms[i] and natom is also the last
    // index used.
    natom = static_cast<int>(atoms_in.size());
    const double a = 0.61, b = -1.07, c = 2.3;   // Euler angles
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cc = std::cos(c),
                 sc = std::sin(c);
    // Product of three turns: by c about z, then b about x, then a about z. None of the angles is
    // a multiple of 90 degrees, so symmetry axes built along x, y or z end up off the coordinate
    // axes.
    const double r[3][3] = {{ca * cc - sa * cb * sc, -ca * sc - sa * cb * cc, sa * sb},
                            {sa * cc + ca * cb * sc, -sa * sc + ca * cb * cc, -ca * sb},
                            {sb * sc, sb * cc, cb}};
    for (int i = 1; i <= natom; ++i) {
        const A& p = atoms_in[i - 1];
        const double v[3] = {p.x, p.y, p.z};
        // With turn set, the rotated point is also shifted by (0.3, 0.6, 0.9), so the centre of
        // the molecule is no longer at the origin. Without it the built coordinates are stored
        // unchanged.
        double w[3];
        for (int k = 0; k < 3; ++k)
            w[k] = turn ? r[k][0] * v[0] + r[k][1] * v[1] + r[k][2] * v[2] + 0.3 * (k + 1) : v[k];
        atoms[i].x = w[0];
        atoms[i].y = w[1];
        atoms[i].z = w[2];
        // The mass is all that load passes on about the element, so atoms such as F and Cl differ
        // in the table only by this value.
        atoms[i].mass = mass_of(p.el);
    }
}

// Ring of n atoms at radius r, height z, starting angle phi0.
void ring(std::vector<A>& v, const char* el, int n, double r, double z, double phi0)
{
    for (int k = 0; k < n; ++k) {
        // Equal steps of 360/n degrees give the ring an n-fold axis along z. With n = 3 and phi0 =
        // 0 the atoms sit at 0, 120 and 240 degrees.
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
    // The hydrogens take the four cube corners whose coordinate signs multiply to plus, which form
    // a regular tetrahedron. The C-H distance is 0.629 * sqrt(3), about 1.09.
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
    // The two hydrogens at one end lie along x and those at the other end along y. This quarter
    // turn between the ends gives D2d; with both pairs along the same direction the molecule would
    // be planar.
    return {{"C", 0, 0, 0},        {"C", 0, 0, 1.308},      {"C", 0, 0, -1.308},    {"H", 0.928, 0, 1.87},
            {"H", -0.928, 0, 1.87}, {"H", 0, 0.928, -1.87}, {"H", 0, -0.928, -1.87}};
}
std::vector<A> ethane_staggered()
{
    std::vector<A> v = {{"C", 0, 0, 0.765}, {"C", 0, 0, -0.765}};
    ring(v, "H", 3, 1.02, 1.16, 0.0);
    // The lower ring starts at 60 degrees, half of the 120 degree step, so each lower hydrogen
    // falls between two upper ones. Starting it at 0 puts the hydrogens in line, as in
    // ethane_eclipsed.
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
    // Four different atoms in the four tetrahedral directions leave no symmetry operation but the
    // identity, hence C1 and chiral.
    return {{"C", 0, 0, 0}, {"H", 0.63, 0.63, 0.63}, {"F", -0.78, -0.78, 0.78}, {"Cl", -1.02, 1.02, -1.02},
            {"Br", 1.12, -1.12, -1.12}};
}
std::vector<A> cubane()
{
    std::vector<A> v;
    for (int sx = -1; sx <= 1; sx += 2)
        for (int sy = -1; sy <= 1; sy += 2)
            for (int sz = -1; sz <= 1; sz += 2) {
                // The C and H of a corner share one body diagonal, so the hydrogens form a larger
                // cube around the carbon cube and the full Oh symmetry is kept.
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
    // 36 degrees is half of the 72 degree step of a five-ring. The offset must be the same for the
    // carbon and the hydrogen ring, or the lower half would lose its mirror planes.
    const double off = staggered ? PI / 5.0 : 0.0;
    ring(v, "C", 5, 1.22, -1.66, off);
    ring(v, "H", 5, 2.29, -1.66, off);
    return v;
}
std::vector<A> co2() { return {{"O", 0, 0, -1.16}, {"C", 0, 0, 0}, {"O", 0, 0, 1.16}}; }
std::vector<A> hcn() { return {{"H", 0, 0, -1.066}, {"C", 0, 0, 0}, {"N", 0, 0, 1.153}}; }
std::vector<A> dichloroethylene_trans()
{
    // Each atom has a partner at (-x, -y, 0). In a flat molecule that pairing is both a half turn
    // about z and an inversion, which gives C2h.
    return {{"C", 0.66, 0.1, 0},  {"C", -0.66, -0.1, 0},   {"Cl", 1.5, 1.62, 0},
            {"Cl", -1.5, -1.62, 0}, {"H", 1.25, -0.81, 0}, {"H", -1.25, 0.81, 0}};
}
std::vector<A> hydrogen_peroxide()
{
    // The atoms pair up as (x, y, z) and (-x, -y, z), a half turn about z. The hydrogens stand out
    // of the plane and are twisted against the O-O line, so no mirror survives and the result is
    // C2, chiral.
    return {{"O", 0.7, 0.1, 0}, {"O", -0.7, -0.1, 0}, {"H", 0.9, 0.3, 0.9}, {"H", -0.9, -0.3, 0.9}};
}
std::vector<A> formyl_fluoride()   // planar, no axis
{
    return {{"C", 0, 0.4, 0}, {"O", 1.18, 0.5, 0}, {"F", -0.7, 1.5, 0}, {"H", -0.5, -0.55, 0}};
}
std::vector<A> bf3_like()   // D3h: NH3 flattened
{
    std::vector<A> v = {{"N", 0, 0, 0}};
    // Starting at 0.3 radians keeps the in-plane axes off x and y, so even the unturned molecule
    // is not lined up with the frame.
    ring(v, "F", 3, 1.31, 0, 0.3);
    return v;
}
std::vector<A> meso_ci()   // Ci: (CHFCl)2, anti
{
    std::vector<A> h = {{"C", 0.77, 0, 0}, {"H", 1.1, 0.6, 0.8}, {"F", 1.1, 0.7, -0.9}, {"Cl", 1.4, -1.6, 0.1}};
    std::vector<A> v = h;
    // The second half is the first one inverted through the origin. The loop reads h and appends
    // to v, so growing v cannot invalidate the iteration.
    for (const A& a : h)
        v.push_back({a.el, -a.x, -a.y, -a.z});
    return v;
}

// One molecule with its expected results. sigma counts the proper rotations only: Td has 24
// operations, 12 of them rotations, so methane expects 12. chiral is 1 where the group has no
// mirror, inversion or other improper operation, here C1 and C2. build is a std::function so that
// a lambda can bind arguments, as for ferrocene.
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
    // Flat molecules expect TOP_PLANAR whatever their moments: benzene and planar NF3 have two
    // equal moments and would otherwise count as oblate. In the linear groups D*h and C*v the star
    // takes the place of the infinity sign.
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
            // The table is filled from the global atoms, so load has to run first. It is freed
            // straight after the search, since the checks below read only name and the globals.
            double** t = alloc_sym_table();
            copy_atoms_to_table(t);
            char name[8] = "";
            find_point_group(2, name, t);
            free_sym_table(t);
            EXPECT_STREQ(name, c.group);
            EXPECT_EQ(symres.symnum, c.sigma);
            EXPECT_EQ(symres.chiral, c.chiral);
            EXPECT_EQ(symres.toptype, c.top);
            // The principal moments must come out in ascending order, and molprops.ix must hold
            // exactly the smallest one.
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
    // The larger step gives Cs and not C1 because x and y move by the same amount. The plane x = y
    // still holds the carbon, the moved hydrogen and the one at (-s, -s, s), and swaps the other
    // two.
    const char* const groups[2] = {"Td", "Cs"};
    for (int k = 0; k < 2; ++k) {
        std::vector<A> m = methane();
        // Index 0 is the carbon, so this moves the hydrogen at (s, s, s).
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
    // Forgets messages recorded earlier, so that the count of 1 below can only come from this
    // report.
    headless::clear();
    load(water());
    double** t = alloc_sym_table();
    copy_atoms_to_table(t);
    char name[8];
    Status report;
    find_point_group(0, name, t, &report);
    free_sym_table(t);
    show_status(report);
    // An ASSERT, so the test ends here when nothing was recorded and last is not asked for a
    // message.
    ASSERT_EQ(headless::count("error"), 1);
    const headless::Shown shown = headless::last("error");
    // rfind with start position 0 can match only at the beginning, which makes this a prefix test.
    // The text up to "Ix: " is fixed, while the numbers after it are not compared.
    EXPECT_EQ(shown.text.rfind("Symmetry group: C2v\nMoments of Inertia\nIx: ", 0), 0u) << shown.text;
    EXPECT_EQ(shown.caption, "Symmetry Information");
}

// Vertices of the regular dodecahedron (edge 2/phi) and of the truncated
// icosahedron (edge 2), centred at the origin.
std::vector<std::array<double, 3>> dodecahedron()
{
    // The golden ratio, about 1.618. The eight cube corners and the twelve other points all lie at
    // distance sqrt(3) from the origin, because 1/f^2 + f^2 = 0.382 + 2.618 = 3.
    const double f = (1.0 + std::sqrt(5.0)) / 2.0;
    std::vector<std::array<double, 3>> v;
    for (int a = -1; a <= 1; a += 2)
        for (int b = -1; b <= 1; b += 2) {
            for (int c = -1; c <= 1; c += 2)
                v.push_back({double(a), double(b), double(c)});
            v.push_back({0.0, a / f, b * f});
            v.push_back({a / f, b * f, 0.0});
            v.push_back({a * f, 0.0, b / f});
        }
    return v;
}
std::vector<std::array<double, 3>> truncated_icosahedron()
{
    const double f = (1.0 + std::sqrt(5.0)) / 2.0;
    const double base[3][3] = {{0.0, 1.0, 3.0 * f}, {1.0, 2.0 + f, 2.0 * f}, {f, 2.0, f * f * f}};
    std::vector<std::array<double, 3>> v;
    for (const auto& b : base)
        for (int s = 0; s < 8; ++s) {
            // The three low bits of s choose the signs: s = 5 negates the first and third
            // coordinates and leaves the second.
            const double p[3] = {s & 1 ? -b[0] : b[0], s & 2 ? -b[1] : b[1], s & 4 ? -b[2] : b[2]};
            // The first base point has a zero coordinate, so half of its sign choices would repeat
            // a vertex. It gives 4 * 3 = 12 points and the other two give 8 * 3 = 24 each, 60 in
            // all.
            if ((b[0] == 0.0 && (s & 1)))
                continue;   // +0 and -0 are one vertex
            for (int k = 0; k < 3; ++k)   // the even (cyclic) permutations
                v.push_back({p[k], p[(k + 1) % 3], p[(k + 2) % 3]});
        }
    return v;
}
std::vector<A> cage(const std::vector<std::array<double, 3>>& v, double scale, double hdist)
{
    std::vector<A> out;
    for (const auto& p : v)
        out.push_back({"C", scale * p[0], scale * p[1], scale * p[2]});
    if (hdist > 0.0)
        for (const auto& p : v) {
            const double r = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
            // Puts the hydrogen on the line from the centre through its carbon, hdist further out:
            // h * r = scale * r + hdist. A vertex at the origin would make r zero and must not be
            // passed in. With hdist 0 the cage stays bare.
            const double h = scale + hdist / r;
            out.push_back({"H", h * p[0], h * p[1], h * p[2]});
        }
    return out;
}
std::vector<A> p4()
{
    const double s = 0.78;
    return {{"P", s, s, s}, {"P", -s, -s, s}, {"P", -s, s, -s}, {"P", s, -s, -s}};
}

// Loads the atoms turned by rotation matrix r and moved.
void load_turned(const std::vector<A>& in, const double r[3][3])
{
    empty_structure_tables();
    natom = static_cast<int>(in.size());
    for (int i = 1; i <= natom; ++i) {
        const A& p = in[static_cast<std::size_t>(i - 1)];
        const double v[3] = {p.x, p.y, p.z};
        double w[3];
        // The same steps as load, but with the caller's matrix and a shift of (-0.7, -1.4, -2.1).
        // r must be a proper rotation, or the shape itself would change.
        for (int k = 0; k < 3; ++k)
            w[k] = r[k][0] * v[0] + r[k][1] * v[1] + r[k][2] * v[2] - 0.7 * (k + 1);
        atoms[i].x = w[0];
        atoms[i].y = w[1];
        atoms[i].z = w[2];
        atoms[i].mass = mass_of(p.el);
    }
}

// Tetrahedral, octahedral and icosahedral structures keep their group in
// any orientation: random rotations, uniform over the sphere (unit
// quaternions), from a fixed seed.
TEST(PointGroup, CubicGroupsInAnyOrientation)
{
    vxtest::StateGuard guard;
    // The dodecahedron scale is 1.55 * f / 2, about 1.254, which turns the edge 2/f into 1.55. For
    // C60 the scale 0.7 turns the edge 2 into 1.4, the same for all bonds.
    const std::vector<Case> cases = {
        {"methane", methane, "Td", 12, 0, TOP_SPHERICAL},
        {"P4", p4, "Td", 12, 0, TOP_SPHERICAL},
        {"SF6", sf6, "Oh", 24, 0, TOP_SPHERICAL},
        {"cubane", cubane, "Oh", 24, 0, TOP_SPHERICAL},
        {"C20 cage", [] { return cage(dodecahedron(), 1.55 * (1.0 + std::sqrt(5.0)) / 4.0, 0.0); }, "Ih", 60, 0,
         TOP_SPHERICAL},
        {"dodecahedrane", [] { return cage(dodecahedron(), 1.55 * (1.0 + std::sqrt(5.0)) / 4.0, 1.1); }, "Ih", 60,
         0, TOP_SPHERICAL},
        {"C60", [] { return cage(truncated_icosahedron(), 0.7, 0.0); }, "Ih", 60, 0, TOP_SPHERICAL},
    };
    // Checks the vertex counts first, since a missing or doubled vertex would break the
    // icosahedral symmetry and look like a failure of the search.
    ASSERT_EQ(dodecahedron().size(), 20u);
    ASSERT_EQ(truncated_icosahedron().size(), 60u);
    // One generator runs through all cases, so adding or reordering cases changes the orientations
    // of those that follow. std::normal_distribution may also give other values with another
    // standard library.
    std::mt19937 rng(20261214);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (const Case& c : cases) {
        int misses = 0;
        for (int turn = 0; turn < 40; ++turn) {
            double q[4];
            double n = 0.0;
            for (double& x : q) {
                x = gauss(rng);
                n += x * x;
            }
            // The matrix below is a rotation only for a quaternion of unit length, hence the
            // division by the norm.
            n = std::sqrt(n);
            for (double& x : q)
                x /= n;
            const double w = q[0], x = q[1], y = q[2], z = q[3];
            const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - w * z), 2 * (x * z + w * y)},
                                    {2 * (x * y + w * z), 1 - 2 * (x * x + z * z), 2 * (y * z - w * x)},
                                    {2 * (x * z - w * y), 2 * (y * z + w * x), 1 - 2 * (x * x + y * y)}};
            load_turned(c.build(), r);
            double** t = alloc_sym_table();
            copy_atoms_to_table(t);
            char name[8] = "";
            find_point_group(2, name, t);
            free_sym_table(t);
            if (std::strcmp(name, c.group) != 0 || symres.symnum != c.sigma || symres.chiral != c.chiral ||
                symres.toptype != c.top) {
                // A miss is reported with its turn number and the loop goes on, so one run shows
                // how many of the 40 orientations fail for each molecule.
                ++misses;
                ADD_FAILURE() << c.name << " turn " << turn << ": " << name << " sigma " << symres.symnum;
            }
        }
        EXPECT_EQ(misses, 0) << c.name;
    }
}

} // namespace
