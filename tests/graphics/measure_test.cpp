// Measurements of the view's queries against independent double-precision
// computations: distances, angles and dihedrals between atoms and centroid
// points, the Karplus couplings with their two sentinels, the POAV analysis,
// and the texts a placed query writes at its label.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "model/restraints.h"
#include "forcefield/graph_support.h"
#include "graphics/measure.h"
#include "graphics/queries.h"
#include "model/atoms.h"
#include "support/process_state.h"

namespace {

using graphtest::link;

constexpr double PI = 3.14159265358979323846;
// Degrees in one radian: multiplying by DEG turns radians into degrees, and dividing turns degrees
// into radians, as sub() does with its Newman angle.
constexpr double DEG = 180.0 / PI;

struct V {
    double x, y, z;
};
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(V a) { return std::sqrt(dot(a, a)); }

// Reference geometry: IUPAC dihedral through atan2, angle through atan2 of
// the cross and dot products.
double ref_dihedral(V p1, V p2, V p3, V p4)
{
    // dot(n1, n2) carries the cosine and |b2| * dot(b1, n2) the sine, both scaled by |n1||n2|, so
    // atan2 needs no clamping and keeps the sign. With points (0,1,0), (0,0,0), (1,0,0), (1,0,1),
    // n1 is (0,0,1) and n2 is (0,-1,0); the sine term is 1 and the cosine term 0, which gives +90
    // degrees.
    const V b1 = p2 - p1, b2 = p3 - p2, b3 = p4 - p3;
    const V n1 = cross(b1, b2), n2 = cross(b2, b3);
    return std::atan2(norm(b2) * dot(b1, n2), dot(n1, n2)) * DEG;
}
double ref_angle(V a, V b, V c)
{
    const V u = a - b, w = c - b;
    return std::atan2(norm(cross(u, w)), dot(u, w)) * DEG;
}
// Resolves a query point number to its present position: a positive number is an index into atoms,
// a negative one a centroid group, so -1 reads slot 0 and -2 slot 1. Zero stands for no point and
// must not be passed, since it would index slot -1.
V at(int p)
{
    if (p > 0)
        return {atoms[p].x, atoms[p].y, atoms[p].z};
    return {centroids.x[-p - 1], centroids.y[-p - 1], centroids.z[-p - 1]};
}

// Appends through graphtest::put and returns the index that link(), at() and the queries take. The
// element defaults to carbon, so hydrogens must pass 1 as well as their QFX type 5.
int put(int qfx, V p, int atnum = 6) { return graphtest::put(atnum, qfx, p.x, p.y, p.z); }

// The overloads differ in the number of values printed. Expected label texts are built with these
// so that a comparison covers the exact format, widths and spaces included, while the numbers come
// from the reference geometry.
std::string fmt(const char* f, double a)
{
    char b[128];
    std::snprintf(b, sizeof b, f, a);
    return b;
}
std::string fmt(const char* f, double a, double b2)
{
    char b[128];
    std::snprintf(b, sizeof b, f, a, b2);
    return b;
}
std::string fmt(const char* f, double a, double b2, double c)
{
    char b[128];
    std::snprintf(b, sizeof b, f, a, b2, c);
    return b;
}

class Measure : public vxtest::StateTest {
protected:

    // Two centres along x with substituents placed by their Newman angle
    // (degrees, y = cos, z = sin) at tetrahedral angles.
    int c2 = 0, c3 = 0;
    // Must run before sub(), which compares its centre with c2, and again after each
    // graphtest::reset() that is followed by a new fragment, because c2 and c3 keep the old
    // indices until they are set here.
    void centres(int t2, int t3)
    {
        c2 = put(t2, {0, 0, 0});
        c3 = put(t3, {1.54, 0, 0});
        link(c2, c3);
    }
    int sub(int centre, double newman, int qfx, int atnum = 6, double len = 1.1)
    {
        // The root of 8/9 is the sine of the tetrahedral angle, whose cosine is -1/3. A length of
        // 1.1 is thus split into 0.367 along x, away from the other centre, and 1.037 across it,
        // and the angle to the central bond is 109.47 degrees whatever types the centres have.
        const double s = std::sqrt(8.0 / 9.0), r = newman / DEG;
        // Every centre other than c2 is treated as c3. Both sides measure the Newman angle in the
        // same y-z frame, so substituents at 0 on c2 and at n on c3 have the dihedral n.
        const double x0 = centre == c2 ? -len / 3.0 : 1.54 + len / 3.0;
        const int a = put(qfx, {x0, len * s * std::cos(r), len * s * std::sin(r)}, atnum);
        link(a, centre);
        return a;
    }
};

// ---------------------------------------------------------------- queries

TEST_F(Measure, DistanceAngleDihedralOverPointsAndCentroids)
{
    const int a = put(1, {0.3, 1.1, -0.2});
    const int b = put(1, {0.0, 0.0, 0.0});
    const int c = put(1, {1.5, 0.1, 0.0});
    const int d = put(1, {1.9, 0.7, 1.2});
    const int e = put(1, {2.2, -1.0, -0.9});
    centroids.count = 2;
    centroids.x[0] = -0.7, centroids.y[0] = 0.4, centroids.z[0] = 0.9;
    centroids.x[1] = 2.6, centroids.y[1] = 0.3, centroids.z[1] = -1.1;

    struct Case {
        int p[4];
    };
    // The second row reverses the first and must give the same dihedral. The others change the
    // side of the last atom or put a centroid at the start, in the third place or at the end.
    const Case cases[] = {
        {{a, b, c, d}}, {{d, c, b, a}}, {{a, b, c, e}}, {{-1, b, c, d}},
        {{a, b, c, -2}}, {{-1, b, -2, e}}, {{e, c, b, -1}},
    };
    for (const Case& k : cases) {
        const V p1 = at(k.p[0]), p2 = at(k.p[1]), p3 = at(k.p[2]), p4 = at(k.p[3]);
        SCOPED_TRACE(testing::Message() << k.p[0] << " " << k.p[1] << " " << k.p[2] << " " << k.p[3]);
        EXPECT_NEAR(query_distance(k.p[0], k.p[1]), norm(p1 - p2), 1e-5);
        float ang = -1.0f;
        // The function hands back the pointer it was given, so the returned address is checked as
        // well as the value written through it.
        EXPECT_EQ(query_angle(k.p[0], k.p[1], k.p[2], &ang), &ang);
        EXPECT_NEAR(ang, ref_angle(p1, p2, p3), 2e-3);
        const float dih = query_dihedral(k.p[0], k.p[1], k.p[2], k.p[3]);
        EXPECT_NEAR(dih, ref_dihedral(p1, p2, p3, p4), 2e-3);
        EXPECT_GE(dih, -180.0f);
        EXPECT_LE(dih, 180.0f);
    }
    // Both signs occur among the cases above.
    EXPECT_LT(query_dihedral(a, b, c, d) * query_dihedral(a, b, c, e), 0.0f);
}

TEST_F(Measure, DihedralSignAndEnds)
{
    centres(1, 1);
    const int h1 = sub(c2, 0, 5, 1);
    // 179 and -179 lie on either side of the wrap at 180, where a wrong sign would show as an
    // error of about 358 degrees. The hydrogens of earlier rounds stay on c3; each query names its
    // four points itself.
    for (double n : {60.0, -60.0, 120.0, -120.0, 179.0, -179.0, 30.0}) {
        const int h2 = sub(c3, n, 5, 1);
        const double want = ref_dihedral(at(h1), at(c2), at(c3), at(h2));
        // Checks the reference against the angle the fragment was built with, so the sign
        // convention rests on the construction and not on two formulas agreeing with each other.
        EXPECT_NEAR(want, n, 1e-9);
        EXPECT_NEAR(query_dihedral(h1, c2, c3, h2), want, 2e-3) << n;
        EXPECT_NEAR(query_dihedral(h2, c3, c2, h1), want, 2e-3) << n;
    }
}

TEST_F(Measure, PointsThatNameNothingMeasureZero)
{
    const int a = put(1, {0, 1, 0}), b = put(1, {0, 0, 0}), c = put(1, {1, 0, 0}), d = put(1, {1, 1, 1});
    centroids.count = 1;
    // Group 1 is in use and lies at x = 5, away from atom a at x = 0. The nonzero distance to -1
    // is the control for the zeros expected from the missing points after it.
    centroids.x[0] = 5.0;
    EXPECT_NE(query_distance(a, -1), 0.0f);
    EXPECT_EQ(query_distance(a, natom + 1), 0.0f);
    EXPECT_EQ(query_distance(a, -2), 0.0f);    // group 2 not in use
    EXPECT_EQ(query_distance(a, -11), 0.0f);   // beyond the ten groups
    // Starting at 7 tells a zero that was written from an output that was left untouched.
    float ang = 7.0f;
    query_angle(a, b, natom + 5, &ang);
    EXPECT_EQ(ang, 0.0f);
    EXPECT_EQ(query_dihedral(a, b, c, 0), 0.0f);
    EXPECT_EQ(query_dihedral(a, b, c, -3), 0.0f);
    EXPECT_NE(query_dihedral(a, b, c, d), 0.0f);
}

TEST_F(Measure, CoincidentPointsGiveFiniteValues)
{
    // a and b share one position, so the angle at b has an arm of zero length and no defined
    // cosine; both angle functions must then report 0 and not a NaN.
    const int a = put(1, {1, 1, 1}), b = put(1, {1, 1, 1}), c = put(1, {2, 1, 1}), d = put(1, {3, 1, 1});
    float ang = 7.0f;
    query_angle(a, b, c, &ang);
    EXPECT_EQ(ang, 0.0f);
    float bang = 7.0f;
    EXPECT_EQ(bond_angle(a, b, c, &bang), 0.0f);
    EXPECT_EQ(query_distance(a, b), 0.0f);
    // Points on one line span no plane: a right angle, as dihedral_angle gives.
    const float dih = query_dihedral(b, c, d, put(1, {3, 2, 1}));
    EXPECT_TRUE(std::isfinite(dih));
    // The sign means nothing when the first three points lie on one line, so just the size of the
    // angle is held to 90.
    EXPECT_NEAR(std::fabs(dih), 90.0f, 1e-4);
}

TEST_F(Measure, BondAngleAndVectorHelpers)
{
    const int a = put(1, {1.2, 0.3, 0}), b = put(1, {0, 0, 0}), c = put(1, {-0.4, 1.1, 0.5});
    float out = 0.0f;
    const float r = bond_angle(a, b, c, &out);
    EXPECT_EQ(r, out);
    EXPECT_NEAR(out, ref_angle(at(a), at(b), at(c)), 2e-3);
    // A missing atom must also overwrite the output, which still holds the angle from the call
    // before.
    EXPECT_EQ(bond_angle(a, b, natom + 1, &out), 0.0f);
    EXPECT_EQ(out, 0.0f);

    // A cosine just beyond 1 from rounding is taken as 1.
    EXPECT_EQ(vector_angle(1, 0, 0, 1, 0, 0, 0.999f, 1.0f), 0.0f);
    // The last two arguments are the lengths of the two vectors. Passing 0.999 for a unit vector
    // makes the cosine -1/0.999, about -1.001, which has to be cut to -1 before the arccosine. The
    // result is in radians, unlike the degrees of bond_angle.
    EXPECT_NEAR(vector_angle(1, 0, 0, -1, 0, 0, 0.999f, 1.0f), PI, 1e-6);
    EXPECT_NEAR(vector_angle(1, 0, 0, 0, 2, 0, 1.0f, 2.0f), PI / 2, 1e-6);

    EXPECT_EQ(copy_sign(3.0, -1.0), -3.0);
    EXPECT_EQ(copy_sign(-3.0, 2.0), 3.0);
    // The size comes from the first argument and the sign from the second, with a second argument
    // of zero counting as positive.
    EXPECT_EQ(copy_sign(-3.0, 0.0), 3.0);

    // The difference is (0, 3, 4) with length 5, so the unit vector from the first point to the
    // second is (0, 0.6, 0.8).
    const double p0[3] = {1, 1, 1}, p1[3] = {1, 4, 5};
    double u[3], len = 0;
    vec_unit(p0, p1, u, &len);
    EXPECT_DOUBLE_EQ(len, 5.0);
    EXPECT_DOUBLE_EQ(u[1], 0.6);
    EXPECT_DOUBLE_EQ(u[2], 0.8);
    const double o[3] = {0, 0, 0}, q1[3] = {0, 0, 1e-11};
    vec_unit(o, q1, u, &len);   // too short to scale: left as the difference
    EXPECT_EQ(u[2], 1e-11);
    EXPECT_EQ(len, 1e-11);
    EXPECT_EQ(u[0], 0.0);

    const double x[3] = {1, 0, 0}, y[3] = {0, 1, 0};
    double z[3];
    vec_cross(x, y, z);
    EXPECT_EQ(z[0], 0.0);
    EXPECT_EQ(z[1], 0.0);
    EXPECT_EQ(z[2], 1.0);
    double cs = 0, deg = 0;
    vec_angle(x, x, &cs, &deg);
    // vec_angle cuts the cosine at 0.999999 on both sides, so identical vectors come out at about
    // 0.081 degrees and not at 0.
    EXPECT_EQ(cs, 0.999999);
    EXPECT_NEAR(deg, std::acos(0.999999) * DEG, 1e-9);
    const double mx[3] = {-1, 0, 0};
    vec_angle(x, mx, &cs, &deg);
    EXPECT_EQ(cs, -0.999999);
    vec_angle(x, y, &cs, &deg);
    EXPECT_NEAR(deg, 90.0, 1e-9);
}

// ---------------------------------------------------------------- Karplus

TEST_F(Measure, KarplusSp3Sp2ByAngle)
{
    struct Case {
        int t2, t3;
        double newman;
    };
    // Either end may be the sp2 one (type 2), so the pair is given in both orders, and types 56
    // and 57 have to be accepted beside it just as type 1 is.
    const Case cases[] = {
        {1, 2, 0.0}, {1, 2, 90.0}, {1, 2, 180.0}, {2, 1, 60.0}, {2, 1, -150.0}, {56, 2, 120.0}, {57, 2, 30.0},
    };
    for (const Case& k : cases) {
        graphtest::reset();
        centres(k.t2, k.t3);
        const int h1 = sub(c2, 0, 5, 1);
        sub(c2, 120, 5, 1);
        const int h2 = sub(c3, k.newman, 5, 1);
        sub(c3, k.newman + 180, 1);
        const double phi = ref_dihedral(at(h1), at(c2), at(c3), at(h2));
        // The cosine term has one amplitude up to 90 degrees and another beyond it. At 60 degrees
        // the coupling is 6.6 * 0.25 + 2.6 * 0.75 = 3.6, at -150 it is 11.6 * 0.75 + 2.6 * 0.25 =
        // 9.35. At 90 the cosine is zero, so the switch makes no jump.
        const double a = std::fabs(phi) <= 90.0 ? 6.6 : 11.6;
        const double want = a * std::pow(std::cos(phi / DEG), 2) + 2.6 * std::pow(std::sin(phi / DEG), 2);
        EXPECT_NEAR(karplus_coupling(h1, c2, c3, h2), want, 2e-4) << k.t2 << " " << k.t3 << " " << k.newman;
    }
    // The three points the relation is known by.
    graphtest::reset();
    centres(1, 2);
    const int h1 = sub(c2, 0, 5, 1);
    sub(c2, 120, 1);
    sub(c2, 240, 5, 1);
    const int eclipsed = sub(c3, 0, 5, 1), right = sub(c3, 90, 5, 1), anti = sub(c3, 180, 5, 1);
    EXPECT_NEAR(karplus_coupling(h1, c2, c3, eclipsed), 6.6, 1e-4);
    EXPECT_NEAR(karplus_coupling(h1, c2, c3, right), 2.6, 1e-4);
    EXPECT_NEAR(karplus_coupling(h1, c2, c3, anti), 11.6, 1e-4);
}

// The generalised relation written out for a staggered fragment whose
// substituent electronegativity differences are worked out by hand.
struct Sub {
    double newman;
    int qfx;
    double dchi;   // effective chi - chi(H), beta corrections included
};
double generalised(int n, double phi_deg, const Sub subs[4], const double xi[4])
{
    // The row is the number of heavy substituents on the two centres. Entries 0 to 2 weight the
    // cosine terms, 3 and 4 the substituent terms, and 5 is a phase in degrees per unit of
    // electronegativity difference. A substituent with dchi 0, such as hydrogen, adds nothing.
    const auto& p = karplus_params[n];
    const double phi = phi_deg / DEG;
    double j = p[0] * std::cos(phi) * std::cos(phi) + p[1] * std::cos(phi) + p[2];
    for (int i = 0; i < 4; ++i) {
        const double c = std::cos(xi[i] * phi + p[5] * std::fabs(subs[i].dchi) / DEG);
        j += subs[i].dchi * (p[3] + p[4] * c * c);
    }
    return j;
}

TEST_F(Measure, KarplusGeneralisedRelation)
{
    const double chih = 2.2;
    struct Case {
        const char* name;
        int n;
        double h2newman;
        Sub s2[2], s3[2];      // substituents on c2 and c3 besides the hydrogens measured
        int beta_on;           // 1: an oxygen (type 6) hangs on the first c2 substituent
    };
    // Entry 6 scales what a beta atom takes off its substituent, and it is read from the row of
    // the case's own n. A carbon carrying an oxygen gets 0.4 - p7 * 1.3 in place of 0.4; the
    // oxygen itself does not raise n.
    const double p7_2 = karplus_params[2][6], p7_4 = karplus_params[4][6];
    // Positions keep 120 degrees between the three substituents of a centre: with h1 at 0 the
    // others on c2 sit at 120 and 240, and with h2 at 60 those on c3 sit at 180 and 300. The value
    // n must equal the number of entries in s2 and s3 whose type is not 5.
    const Case cases[] = {
        {"two carbons, beta oxygen, gauche", 2, 60,
         {{120, 1, 2.6 - chih - p7_2 * (3.5 - chih)}, {240, 5, 0}}, {{180, 1, 2.6 - chih}, {300, 5, 0}}, 1},
        {"two carbons, anti", 2, 180,
         {{120, 1, 2.6 - chih}, {240, 5, 0}}, {{60, 1, 2.6 - chih}, {300, 5, 0}}, 0},
        {"carbon, oxygen, chlorine", 3, -60,
         {{120, 1, 2.6 - chih}, {240, 6, 3.5 - chih}}, {{60, 12, 3.15 - chih}, {180, 5, 0}}, 0},
        {"four heavy, beta oxygen", 4, 60,
         {{120, 1, 2.6 - chih - p7_4 * (3.5 - chih)}, {240, 6, 3.5 - chih}},
         {{180, 1, 2.6 - chih}, {300, 12, 3.15 - chih}}, 1},
        {"four heavy, eclipsed-ish", 4, 10,
         {{120, 8, 3.05 - chih}, {240, 1, 2.6 - chih}}, {{130, 1, 2.6 - chih}, {250, 1, 2.6 - chih}}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        graphtest::reset();
        centres(1, 1);
        const int h1 = sub(c2, 0, 5, 1);
        int on2[2], on3[2];
        // The element passed is hydrogen or carbon even for types 6, 8 and 12, so the
        // electronegativities expected here can be met only by looking them up by QFX type.
        for (int i = 0; i < 2; ++i)
            on2[i] = sub(c2, k.s2[i].newman, k.s2[i].qfx, k.s2[i].qfx == 5 ? 1 : 6);
        const int h2 = sub(c3, k.h2newman, 5, 1);
        for (int i = 0; i < 2; ++i)
            on3[i] = sub(c3, k.s3[i].newman, k.s3[i].qfx, k.s3[i].qfx == 5 ? 1 : 6);
        if (k.beta_on) {
            const int o = put(6, {at(on2[0]).x - 1.0, at(on2[0]).y, at(on2[0]).z}, 8);
            link(on2[0], o);
            // A hydrogen on the beta atom changes nothing: its chi is that of H.
            const int hb = put(5, {at(on2[0]).x - 0.5, at(on2[0]).y + 0.9, at(on2[0]).z}, 1);
            link(on2[0], hb);
        }
        const Sub subs[4] = {k.s2[0], k.s2[1], k.s3[0], k.s3[1]};
        const int subatoms[4] = {on2[0], on2[1], on3[0], on3[1]};
        double xi[4];
        // The sign tells on which side of the measured hydrogen a substituent lies, seen from its
        // own centre towards the other. In the first case the carbon at 120 on c2 gives +120 and
        // so +1. On c3 the axis runs the other way, so the carbon at 180, 120 past h2, gives -120
        // and so -1.
        for (int i = 0; i < 4; ++i) {
            const bool side0 = i < 2;
            const double d = side0 ? ref_dihedral(at(h1), at(c2), at(c3), at(subatoms[i]))
                                   : ref_dihedral(at(h2), at(c3), at(c2), at(subatoms[i]));
            xi[i] = d < 0 ? -1.0 : 1.0;
        }
        const double phi = ref_dihedral(at(h1), at(c2), at(c3), at(h2));
        const double want = generalised(k.n, phi, subs, xi);
        EXPECT_NEAR(karplus_coupling(h1, c2, c3, h2), want, 2e-3);
        // The same coupling seen from the other end.
        EXPECT_NEAR(karplus_coupling(h2, c3, c2, h1), want, 2e-3);
    }
}

TEST_F(Measure, KarplusOneHeavySubstituentIsSevenHertz)
{
    // With one heavy substituent the result is a fixed 7, so three different dihedrals must give
    // exactly the same number. It cannot come from the parameter table, whose row 1 holds zeros.
    for (double n : {60.0, 180.0, -75.0}) {
        graphtest::reset();
        centres(1, 1);
        const int h1 = sub(c2, 0, 5, 1);
        sub(c2, 120, 5, 1);
        sub(c2, 240, 1);   // the one methyl
        const int h2 = sub(c3, n, 5, 1);
        sub(c3, n + 120, 5, 1);
        sub(c3, n + 240, 36, 1);   // deuterium is no heavy atom either
        EXPECT_DOUBLE_EQ(karplus_coupling(h1, c2, c3, h2), 7.0) << n;
    }
}

TEST_F(Measure, KarplusSentinels)
{
    // The constant is a float widened to double, which differs from the double literal -999.9.
    // Code that tests for it has to compare with the constant itself.
    EXPECT_EQ(KARPLUS_NOT_APPLICABLE, static_cast<double>(-999.9f));
    EXPECT_NE(KARPLUS_NOT_APPLICABLE, -999.9);
    EXPECT_EQ(KARPLUS_NO_HEAVY, -999.99);

    struct Case {
        const char* name;
        int t2, t3;
        int c2subs[2];   // QFX types besides the measured hydrogen; 0 = leave the slot out
        int c3subs[2];
        double want;
    };
    const Case cases[] = {
        {"all hydrogens", 1, 1, {5, 5}, {5, 5}, KARPLUS_NO_HEAVY},
        {"oxygen centre", 6, 1, {1, 0}, {5, 5}, KARPLUS_NOT_APPLICABLE},
        {"both centres sp2", 2, 2, {1, 0}, {1, 0}, KARPLUS_NOT_APPLICABLE},
        {"sp2 centre beside a non-sp3 partner", 2, 3, {1, 0}, {5, 0}, KARPLUS_NOT_APPLICABLE},
        {"too few substituents", 1, 1, {5, 0}, {5, 5}, KARPLUS_NOT_APPLICABLE},
        {"substituent without electronegativity", 1, 1, {43, 5}, {5, 5}, KARPLUS_NOT_APPLICABLE},
        {"lone pair substituent", 22, 1, {20, 5}, {1, 5}, KARPLUS_NOT_APPLICABLE},
    };
    // With h1 at 0 and h2 at 60 the optional slots fall at 120 and 240 on c2 and at 180 and 300 on
    // c3. The sentinels are compared exactly, as they are returned unchanged and not computed.
    for (const Case& k : cases) {
        graphtest::reset();
        centres(k.t2, k.t3);
        const int h1 = sub(c2, 0, 5, 1);
        for (int i = 0; i < 2; ++i)
            if (k.c2subs[i] != 0)
                sub(c2, 120 + 120 * i, k.c2subs[i], k.c2subs[i] == 5 ? 1 : 6);
        const int h2 = sub(c3, 60, 5, 1);
        for (int i = 0; i < 2; ++i)
            if (k.c3subs[i] != 0)
                sub(c3, 180 + 120 * i, k.c3subs[i], k.c3subs[i] == 5 ? 1 : 6);
        EXPECT_EQ(karplus_coupling(h1, c2, c3, h2), k.want) << k.name;
    }
}

TEST_F(Measure, KarplusOutsideTheTables)
{
    // Heavy end atoms beside heavy substituents: more heavy substituents than
    // the parameter table has rows for.
    centres(1, 1);
    // The measured atoms are carbons here. Together with the carbons at 120, 240 and 180 they make
    // five heavy atoms on the two centres, one more than the four reached by the largest fragment
    // of the generalised relation.
    const int x2 = sub(c2, 0, 1);
    sub(c2, 120, 1);
    sub(c2, 240, 1);
    const int x3 = sub(c3, 60, 1);
    sub(c3, 180, 1);
    sub(c3, 300, 5, 1);
    EXPECT_EQ(karplus_coupling(x2, c2, c3, x3), KARPLUS_NOT_APPLICABLE);
    // Atom numbers outside the table.
    EXPECT_EQ(karplus_coupling(x2, c2, c3, natom + 1), KARPLUS_NOT_APPLICABLE);
    EXPECT_EQ(karplus_coupling(0, c2, c3, x3), KARPLUS_NOT_APPLICABLE);
    // Negative numbers name centroid groups in the queries, but a coupling needs real atoms, so
    // they are refused like 0 and natom + 1.
    EXPECT_EQ(karplus_coupling(x2, -4, c3, x3), KARPLUS_NOT_APPLICABLE);

    // A type beyond the electronegativity table counts as no value.
    graphtest::reset();
    centres(1, 1);
    const int h1 = sub(c2, 0, 5, 1);
    sub(c2, 120, 1);
    sub(c2, 240, 5, 1);
    const int h2 = sub(c3, 60, 5, 1);
    const int y3 = sub(c3, 180, 1);
    sub(c3, 300, 5, 1);
    EXPECT_GT(karplus_coupling(h1, c2, c3, h2), 0.0);
    // Nothing but this type changes between the two calls, so the positive coupling before it
    // shows that the sentinel comes from the type alone.
    atoms[y3].type_qfx = 300;
    EXPECT_EQ(karplus_coupling(h1, c2, c3, h2), KARPLUS_NOT_APPLICABLE);
}

TEST_F(Measure, KarplusTables)
{
    // The hydrogen reference and the types without a value.
    EXPECT_FLOAT_EQ(karplus_chi[5], 2.2f);
    for (int t : {0, 20, 43, 45, 49, 50, 51, 52, 53, 54, 55, 58, 59, 60})
        EXPECT_EQ(karplus_chi[t], 0.0f) << t;
    // Counting the nonzero entries catches a value lost at a type the list above does not name: 61
    // less the 14 listed types leaves 47.
    int nonzero = 0;
    for (float v : karplus_chi)
        nonzero += v != 0.0f;
    EXPECT_EQ(nonzero, 61 - 14);
    for (float v : karplus_params[1])
        EXPECT_EQ(v, 0.0f);
}

// ---------------------------------------------------------------- POAV

TEST_F(Measure, PoavOfTrigonalCentres)
{
    // Three bonds at angle alpha from the -z axis, 120 degrees apart around it.
    for (double alpha : {90.0, 100.0, 109.4712206, 80.0, 70.5287794}) {
        graphtest::reset();
        const int c = put(2, {0.2, -0.1, 0.3});
        for (int i = 0; i < 3; ++i) {
            // The bond lengths run 1.3, 1.4, 1.5 and the centre is off the origin, so a result
            // that depended on length or position would miss the expected angles.
            const double a = alpha / DEG, ph = (40.0 + 120.0 * i) / DEG, len = 1.3 + 0.1 * i;
            const int n = put(1, {0.2 + len * std::sin(a) * std::cos(ph), -0.1 + len * std::sin(a) * std::sin(ph),
                                  0.3 - len * std::cos(a)});
            link(c, n);
        }
        // The axis points away from the bonds: 180 - alpha from each.
        const double cb = std::sin(alpha / DEG) * std::sin(alpha / DEG) * std::cos(120.0 / DEG) +
                          std::cos(alpha / DEG) * std::cos(alpha / DEG);
        // cb is the cosine between two bonds. At 109.47 degrees it is -1/3, so term is (1/3) /
        // (4/3) = 1/4 and the expected value is 1/0.75 - 1 = 1/3. For a flat centre cb is -1/2,
        // term is 1/3 and the value is 0.
        const double term = std::fabs(cb) / (1.0 + std::fabs(cb));
        const double want_schar = std::fabs(1.0 / (3.0 * term) - 1.0);
        // The axis is turned away from the bonds, so the angle is never below 90.
        const double want_poav = 90.0 + std::fabs(alpha - 90.0);
        double poav = -1, schar = -1;
        poav_angle(c, &poav, &schar);
        EXPECT_NEAR(poav, want_poav, 1e-6) << alpha;
        EXPECT_NEAR(schar, want_schar, 1e-6) << alpha;
    }
}

TEST_F(Measure, PoavPlanarAndTetrahedralValues)
{
    const int c = put(2, {0, 0, 0});
    for (int i = 0; i < 3; ++i)
        link(c, put(1, {std::cos(2 * PI * i / 3), std::sin(2 * PI * i / 3), 0}));
    double poav = 0, schar = 0;
    poav_angle(c, &poav, &schar);
    EXPECT_NEAR(poav, 90.0, 1e-9);
    EXPECT_NEAR(schar, 0.0, 1e-9);

    graphtest::reset();
    // The first three bonds add up to (1, 1, -1), so the axis turned away from them is the
    // direction of the fourth, at acos(-1/3) = 109.47 degrees from each. The order of the links
    // matters, as the first three are the ones used.
    const int t = put(1, {0, 0, 0});
    link(t, put(1, {1, 1, 1}));
    link(t, put(1, {1, -1, -1}));
    link(t, put(1, {-1, 1, -1}));
    link(t, put(1, {-1, -1, 1}));   // a fourth bond is not looked at
    poav_angle(t, &poav, &schar);
    EXPECT_NEAR(poav, std::acos(-1.0 / 3.0) * DEG, 1e-6);
    EXPECT_NEAR(schar, 1.0 / 3.0, 1e-6);
}

TEST_F(Measure, PoavSkipsCoordinatedBondsAndNeedsThreeBonds)
{
    const int c = put(2, {0, 0, 0});
    const int metal = put(300, {0, 0, 2}, 26);
    // Bond type 9 marks the coordinated bond. It is linked first, so counting bonds before
    // skipping it would find three and report an angle here.
    link(c, metal, 9);
    link(c, put(1, {1, 0, 0}));
    link(c, put(1, {-0.5, 0.866, 0}));
    double poav = -1, schar = -1;
    poav_angle(c, &poav, &schar);
    EXPECT_EQ(poav, 0.0);   // two ordinary bonds only
    EXPECT_EQ(schar, 0.0);
    link(c, put(1, {-0.5, -0.866, 0}));
    poav_angle(c, &poav, &schar);
    // The looser tolerance allows for 0.866 being a rounded half root of 3, which leaves the bonds
    // not quite 120 degrees apart.
    EXPECT_NEAR(poav, 90.0, 1e-3);
    EXPECT_NEAR(schar, 0.0, 1e-4);
    poav_angle(natom + 1, &poav, &schar);
    EXPECT_EQ(poav, 0.0);

    // Three bonds at right angles to each other: finite values.
    graphtest::reset();
    // The cosine between the bonds is 0 here, so term in the expression used for the trigonal
    // centres would be 0 and its reciprocal infinite. The axis lies along (-1, -1, -1), about
    // 125.26 degrees from each bond.
    const int r = put(2, {0, 0, 0});
    link(r, put(1, {1, 0, 0}));
    link(r, put(1, {0, 1, 0}));
    link(r, put(1, {0, 0, 1}));
    poav_angle(r, &poav, &schar);
    EXPECT_TRUE(std::isfinite(poav));
    EXPECT_TRUE(std::isfinite(schar));
    EXPECT_NEAR(poav, std::acos(-1.0 / std::sqrt(3.0)) * DEG, 1e-6);
}

// ---------------------------------------------------------------- label texts

class QueryTexts : public Measure {
protected:
    // Fills one query slot; points left at 0 are unused, and the number of points in use sets the
    // kind of query. The count grows to cover e and never shrinks. The label at (1, 2, 0) makes
    // the entry count as placed.
    void entry(int e, int p1, int p2 = 0, int p3 = 0, int p4 = 0)
    {
        viewqueries.count = std::max(viewqueries.count, e + 1);
        const int p[4] = {p1, p2, p3, p4};
        for (int k = 0; k < 4; ++k)
            viewqueries.pts[e][k] = p[k];
        viewqueries.labx[e] = 1.0f;
        viewqueries.laby[e] = 2.0f;
        viewqueries.labz[e] = 0.0f;
    }
    // Returns the main label line and passes on the kind and the second line when the caller asks
    // for them.
    std::string text(int e, int* kind = nullptr, std::string* second = nullptr)
    {
        char t[128], t2[64];
        const int k = query_texts(e, t, sizeof t, t2, sizeof t2);
        if (kind)
            *kind = k;
        if (second)
            *second = t2;
        return t;
    }
};

TEST_F(QueryTexts, DistanceOfVicinalHydrogensShowsTheCoupling)
{
    centres(1, 1);
    const int h1 = sub(c2, 0, 5, 1);
    const int hgem = sub(c2, 120, 5, 1);
    sub(c2, 240, 1);
    const int h2 = sub(c3, 60, 5, 1);
    sub(c3, 180, 1);
    sub(c3, 300, 5, 1);
    // Just the two hydrogens are entered; the carbons between them have to be found through the
    // bonds. The pair on neighbouring carbons gets a coupling, the pair on one carbon does not.
    entry(0, h1, h2);
    entry(1, h1, hgem);
    int kind = 0;
    const double d = norm(at(h1) - at(h2));
    const double phi = ref_dihedral(at(h1), at(c2), at(c3), at(h2));
    const double j = karplus_coupling(h1, c2, c3, h2);
    ASSERT_GT(j, 0.0);
    EXPECT_EQ(text(0, &kind), fmt("%5.3f A %5.2fHz (%5.1f Deg)", d, j, phi));
    EXPECT_EQ(kind, QUERY_DISTANCE);
    // Two hydrogens on one carbon: the distance alone.
    EXPECT_EQ(text(1), fmt("%5.3f A", norm(at(h1) - at(hgem))));
    // The label's reference point depends on the kind: the second point of a distance, the third
    // of an angle and the first of a dihedral.
    EXPECT_EQ(query_reference_point(0), h2);
}

TEST_F(QueryTexts, AllHydrogenFragmentShowsItsSentinel)
{
    centres(1, 1);
    const int h1 = sub(c2, 0, 5, 1);
    sub(c2, 120, 5, 1);
    sub(c2, 240, 5, 1);
    const int h2 = sub(c3, 180, 5, 1);
    sub(c3, 60, 5, 1);
    sub(c3, 300, 5, 1);
    entry(0, h1, h2);
    EXPECT_EQ(text(0), fmt("%5.3f A %5.2fHz (%5.1f Deg)", norm(at(h1) - at(h2)), -999.99,
                           ref_dihedral(at(h1), at(c2), at(c3), at(h2))));
    // KARPLUS_NO_HEAVY is printed like any coupling, whereas KARPLUS_NOT_APPLICABLE makes a
    // dihedral text leave out the Hz part.
    EXPECT_NE(text(0).find("-999.99Hz"), std::string::npos);
}

TEST_F(QueryTexts, DihedralTextsWithAndWithoutCoupling)
{
    // H-C=C-H: both centres sp2, no coupling.
    centres(2, 2);
    const int h1 = sub(c2, 0, 5, 1);
    sub(c2, 180, 1);
    const int h2 = sub(c3, 150, 5, 1);
    sub(c3, -30, 1);
    entry(0, h1, c2, c3, h2);
    const double phi = ref_dihedral(at(h1), at(c2), at(c3), at(h2));
    // Out-of-plane angle of the bond c2-h2 against the plane h1, c2, c3.
    const V n = cross(at(h1) - at(c2), at(c3) - at(c2));
    const V b = at(h2) - at(c2);
    // The normal's component along the bond is the sine of the bond's angle to the plane. Here
    // c2-h2 has z = 0.519 and length 2.17, which gives about 13.8 degrees; the sign follows the
    // direction of the normal, and the label shows the size without it.
    const double oop = std::asin(dot(n, b) / (norm(n) * norm(b))) * DEG;
    int kind = 0;
    EXPECT_EQ(text(0, &kind), fmt("%5.1f Deg %5.2f oop", phi, std::fabs(oop)));
    EXPECT_EQ(kind, QUERY_DIHEDRAL);
    EXPECT_EQ(query_reference_point(0), h1);

    // An sp3 pair: the coupling first.
    graphtest::reset();
    centres(1, 1);
    const int g1 = sub(c2, 0, 5, 1);
    sub(c2, 120, 1);
    sub(c2, 240, 5, 1);
    const int g2 = sub(c3, -65, 5, 1);
    sub(c3, 55, 6, 8);
    sub(c3, 175, 5, 1);
    entry(1, g1, c2, c3, g2);
    const double phi2 = ref_dihedral(at(g1), at(c2), at(c3), at(g2));
    const V n2 = cross(at(g1) - at(c2), at(c3) - at(c2));
    const V b2 = at(g2) - at(c2);
    const double oop2 = std::asin(dot(n2, b2) / (norm(n2) * norm(b2))) * DEG;
    const double j = karplus_coupling(g1, c2, c3, g2);
    ASSERT_NE(j, KARPLUS_NOT_APPLICABLE);
    EXPECT_EQ(text(1), fmt("%5.2f Hz (%5.1f Deg) %5.2f oop", j, phi2, std::fabs(oop2)));

    // Through a centroid point: the angle alone.
    centroids.count = 1;
    centroids.x[0] = 2.5, centroids.y[0] = 0.8, centroids.z[0] = -0.6;
    entry(2, g1, c2, c3, -1);
    EXPECT_EQ(text(2), fmt("%5.1f Deg", ref_dihedral(at(g1), at(c2), at(c3), at(-1))));
}

TEST_F(QueryTexts, AngleDistanceAndAtomTexts)
{
    const int a = put(1, {1.3, 0.2, 0.0});
    const int b = put(2, {0, 0, 0});
    const int c = put(1, {-0.6, 1.2, 0});
    const int d = put(1, {-0.7, -1.1, 0});
    link(b, a);
    link(b, c);
    link(b, d);
    atoms[b].charge = -0.125;
    centroids.count = 1;
    centroids.x[0] = 0.4, centroids.y[0] = 0.5, centroids.z[0] = 1.5;

    entry(0, a, b, c);
    // A centroid may also be the vertex of an angle. Negative points count as used; 0 is the mark
    // for an empty place.
    entry(1, a, -1, c);
    entry(2, a, -1);
    entry(3, b);
    entry(4, a);
    entry(5, -1);
    entry(6, 0, a, b);   // no leading point: nothing
    int kind = 0;
    EXPECT_EQ(text(0, &kind), fmt("%5.1f Deg", ref_angle(at(a), at(b), at(c))));
    EXPECT_EQ(kind, QUERY_ANGLE);
    EXPECT_EQ(query_reference_point(0), c);
    EXPECT_EQ(text(1), fmt("%5.1f Deg", ref_angle(at(a), at(-1), at(c))));
    EXPECT_EQ(text(2, &kind), fmt("%5.3f A", norm(at(a) - at(-1))));
    EXPECT_EQ(kind, QUERY_DISTANCE);

    std::string second;
    char want[128];
    // -0.125 lies halfway between two values at two decimals, so the expected text is printed with
    // the same conversion and not written out with one rounding assumed.
    std::snprintf(want, sizeof want, "xyz:%4.2f  %4.2f  %4.2f  Q:%4.2f", 0.0, 0.0, 0.0, -0.125);
    EXPECT_EQ(text(3, &kind, &second), want);
    EXPECT_EQ(kind, QUERY_ATOM);
    double poav = 0, schar = 0;
    poav_angle(b, &poav, &schar);
    EXPECT_EQ(second, fmt("POAV:%4.2f SChar:%4.2f", poav, schar));
    // Finding the text at position 0 is a test for how the line begins; the hybridisation figure
    // after it was compared in full just before.
    EXPECT_EQ(second.rfind("POAV:90.00 SChar:", 0), 0u);   // a flat centre
    // A type-1 atom has no POAV line.
    EXPECT_EQ(text(4, &kind, &second).rfind("xyz:1.30  0.20  0.00  Q:0.00", 0), 0u);
    EXPECT_TRUE(second.empty());
    // A lone centroid point and an entry without a first point show nothing.
    EXPECT_EQ(text(5, &kind), "");
    EXPECT_EQ(kind, QUERY_NONE);
    EXPECT_EQ(text(6, &kind), "");
    EXPECT_EQ(kind, QUERY_NONE);
}

TEST_F(QueryTexts, EntriesNamingMissingPoints)
{
    const int a = put(1, {0, 0, 0}), b = put(1, {1, 0, 0});
    entry(0, a, b);
    EXPECT_TRUE(query_points_valid(0));
    entry(1, a, natom + 1);
    EXPECT_FALSE(query_points_valid(1));
    EXPECT_EQ(text(1), "");
    entry(2, a, -1);   // no centroid groups in use
    EXPECT_FALSE(query_points_valid(2));
    entry(3, a, b, 0, natom + 3);   // a trailing point is checked too
    EXPECT_FALSE(query_points_valid(3));
    // An index outside the table, below it or at MAXQUERY, must be refused before any slot is
    // read.
    EXPECT_FALSE(query_points_valid(-1));
    EXPECT_FALSE(query_points_valid(MAXQUERY));
    EXPECT_EQ(query_kind(MAXQUERY), QUERY_NONE);

    // Placed means labx and laby not both 0.
    viewqueries.labx[0] = 0.0f;
    // laby is still 2 here, so one zero coordinate does not make the label unplaced.
    EXPECT_TRUE(query_label_placed(0));
    viewqueries.laby[0] = 0.0f;
    EXPECT_FALSE(query_label_placed(0));
}

} // namespace
