// Hydrogen and lone-pair addition: how many each centre gets (against RDKit
// over suite molecules stripped of their hydrogens), where they go, the
// lone pairs of QFX, and that a failed addition gives back only its own atoms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "forcefield/graph_support.h"
#include "model/renumber.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/lonepairs.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/qfxtyping.h"
#include "model/edit.h"
#include "shell/ffchoice.h"
#include "shell/program.h"
#include "support/saved_value.h"
#include "support/calc_setup.h"
#include "base/status.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using graphtest::link;
using graphtest::put;

// The QFX valences as start-up keeps them, from the shipped file.
void load_start_up_valences()
{
    static bool done = false;
    if (done)
        return;
    const vxtest::SavedValue keep_progdir(progdir);
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    ::testing::internal::CaptureStdout();
    show_status(load_parameter_file("qfxconst.prm"));
    copy_qfx_types();
    ::testing::internal::GetCapturedStdout();
    done = true;
}

class Hydrogens : public ::testing::Test {
protected:
    void SetUp() override
    {
        load_start_up_valences();
        graphtest::reset();
        testqfx::load();
    }
    void TearDown() override { graphtest::reset(); }

private:
    vxtest::SavedValue<int> keep_ff_{ffchoice.ffparm};
};

double dist(int a, int b)
{
    double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

struct P {
    double x, y, z;
};
P pos(int a) { return {atoms[a].x, atoms[a].y, atoms[a].z}; }

double angle_deg(P a, P c, P b)
{
    double ux = a.x - c.x, uy = a.y - c.y, uz = a.z - c.z;
    double vx = b.x - c.x, vy = b.y - c.y, vz = b.z - c.z;
    double cosv = (ux * vx + uy * vy + uz * vz) /
                  (std::sqrt(ux * ux + uy * uy + uz * uz) * std::sqrt(vx * vx + vy * vy + vz * vz));
    return std::acos(std::clamp(cosv, -1.0, 1.0)) * 180.0 / kPi;
}

double dihedral_deg(P a, P b, P c, P d)
{
    double b1[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, b2[3] = {c.x - b.x, c.y - b.y, c.z - b.z},
           b3[3] = {d.x - c.x, d.y - c.y, d.z - c.z};
    auto cross = [](const double* u, const double* v, double* w) {
        w[0] = u[1] * v[2] - u[2] * v[1];
        w[1] = u[2] * v[0] - u[0] * v[2];
        w[2] = u[0] * v[1] - u[1] * v[0];
    };
    double n1[3], n2[3], m[3];
    cross(b1, b2, n1);
    cross(b2, b3, n2);
    cross(n1, b2, m);
    double nb = std::sqrt(b2[0] * b2[0] + b2[1] * b2[1] + b2[2] * b2[2]);
    double x = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
    double y = (m[0] * n2[0] + m[1] * n2[1] + m[2] * n2[2]) / nb;
    return std::atan2(y, x) * 180.0 / kPi;
}

std::vector<int> partners(int q, int atnum)
{
    std::vector<int> out;
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[q].iat[s] != 0 && atoms[atoms[q].iat[s]].atnum == atnum)
            out.push_back(atoms[q].iat[s]);
    return out;
}

TEST_F(Hydrogens, EthaneGetsStaggeredMethyls)
{
    ffchoice.ffparm = FF_MMFF94;
    int c1 = put(6, 1, 0, 0, 0), c2 = put(6, 1, 1.53, 0.1, -0.2);
    link(c1, c2);
    ASSERT_EQ(run_shown(nhadd), 1);
    place_hydrogens();
    ASSERT_EQ(natom, 2 + 2 * (qfxtypes[1].valence - 1));
    std::vector<int> h1 = partners(c1, 1), h2 = partners(c2, 1);
    ASSERT_EQ(h1.size(), 3u);
    ASSERT_EQ(h2.size(), 3u);
    for (int c : {c1, c2})
        for (int h : partners(c, 1)) {
            EXPECT_NEAR(dist(c, h), 1.11, 0.005);
            EXPECT_NEAR(angle_deg(pos(h), pos(c), pos(c == c1 ? c2 : c1)), 109.5, 2.0);
            EXPECT_EQ(atoms[h].type_qfx, 5);
            EXPECT_EQ(atoms[h].type_oplsua, 34);
            EXPECT_EQ(atoms[h].type_oplsaa, 29);
        }
    // Staggered: every H-C-C-H dihedral is near 60 or 180 degrees.
    for (int a : h1)
        for (int b : h2) {
            double d = std::fabs(dihedral_deg(pos(a), pos(c1), pos(c2), pos(b)));
            EXPECT_TRUE(std::fabs(d - 60.0) < 3.0 || std::fabs(d - 180.0) < 3.0) << d;
        }
    // The carbons stay where they were.
    EXPECT_DOUBLE_EQ(atoms[c2].x, 1.53);
    EXPECT_DOUBLE_EQ(atoms[c2].z, -0.2);
}

TEST_F(Hydrogens, LonePairCountsForQfx)
{
    ffchoice.ffparm = FF_QFX;
    struct Case {
        const char* what;
        int hydrogens, lone_pairs;
    };
    // Isolated water oxygen: its valence in hydrogens, 4 minus that in lone pairs.
    int ow = put(8, 6, 10, 10, 10);
    // Acetone-like carbonyl oxygen: two lone pairs.
    int cc = put(6, 3, 0, 0, 0), oc = put(8, 7, 0, 1.22, 0), ca = put(6, 1, -1.3, -0.75, 0),
        cb = put(6, 1, 1.3, -0.75, 0);
    link(cc, oc, 2);
    link(cc, ca);
    link(cc, cb);
    // Anisole-like ether oxygen on an aromatic carbon: one lone pair.
    int ar = put(6, 40, 5, 0, 0), oe = put(8, 6, 6.3, 0.5, 0), me = put(6, 1, 7.5, -0.2, 0);
    link(ar, oe);
    link(oe, me);
    // Fluoride: nothing.
    int f = put(9, 11, -5, 0, 0);
    ASSERT_EQ(run_shown(nhadd), 1);
    place_hydrogens();
    const std::vector<std::pair<int, Case>> cases = {
        {ow, {"water", qfxtypes[6].valence, 4 - qfxtypes[6].valence}},
        {oc, {"carbonyl O", 0, 2}},
        {oe, {"aryl ether O", 0, 1}},
        {f, {"fluoride", 0, 0}},
    };
    for (const auto& [a, c] : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(partners(a, 1).size(), static_cast<size_t>(c.hydrogens));
        EXPECT_EQ(partners(a, 0).size(), static_cast<size_t>(c.lone_pairs));
    }
    // Four on the water oxygen: fixed tetrahedral positions.
    std::vector<int> w = partners(ow, 1), wl = partners(ow, 0);
    w.insert(w.end(), wl.begin(), wl.end());
    ASSERT_EQ(w.size(), 4u);
    for (size_t i = 0; i < w.size(); ++i)
        for (size_t j = i + 1; j < w.size(); ++j)
            EXPECT_NEAR(angle_deg(pos(w[i]), pos(ow), pos(w[j])), 109.5, 1.0);
    // The carbonyl's lone pairs lie in the plane of the carbonyl group at 0.6.
    for (int lp : partners(oc, 0)) {
        EXPECT_NEAR(dist(oc, lp), 0.6, 0.001);
        EXPECT_NEAR(atoms[lp].z, 0.0, 1e-4);
        EXPECT_NEAR(angle_deg(pos(cc), pos(oc), pos(lp)), 120.0, 1.0);
    }
}

// Without lone pairs the hydrogens of an isolated oxygen are not left
// together at the origin.
TEST_F(Hydrogens, WaterWithoutLonePairsIsOpened)
{
    ffchoice.ffparm = FF_MMFF94;
    int o = put(8, 6, 4, -3, 2);
    ASSERT_EQ(run_shown(nhadd), 1);
    place_hydrogens();
    std::vector<int> h = partners(o, 1);
    ASSERT_EQ(h.size(), static_cast<size_t>(qfxtypes[6].valence));
    ASSERT_EQ(h.size(), 2u);
    // An O-H bond and the angle of water, not a carbon's 1.11 A.
    EXPECT_NEAR(dist(o, h[0]), 0.97, 0.005);
    EXPECT_NEAR(dist(o, h[1]), 0.97, 0.005);
    EXPECT_NEAR(angle_deg(pos(h[0]), pos(o), pos(h[1])), 104.5, 1.0);
    // Placed once, they stay on a second pass.
    P before = pos(h[1]);
    atoms[h[1]].y += 0.05;
    place_hydrogens();
    EXPECT_NEAR(atoms[h[1]].y, before.y + 0.05, 1e-12);
}

TEST_F(Hydrogens, TypedHydrogensStayAndCountAsNeighbours)
{
    ffchoice.ffparm = FF_MMFF94;
    int n = put(7, 8, 0, 0, 0), c = put(6, 1, 1.47, 0, 0), h = put(1, 23, -0.4, 0.9, 0.1);
    link(n, c);
    link(n, h);
    ASSERT_EQ(run_shown(nhadd), 1);
    place_hydrogens();
    // The amine nitrogen's valence less its carbon: the typed hydrogen counts.
    EXPECT_EQ(partners(n, 1).size(), static_cast<size_t>(qfxtypes[8].valence - 1));
    EXPECT_DOUBLE_EQ(atoms[h].x, -0.4);
    EXPECT_DOUBLE_EQ(atoms[h].y, 0.9);
    EXPECT_DOUBLE_EQ(atoms[h].z, 0.1);
}

TEST_F(Hydrogens, Mm3KeepsNoLonePairs)
{
    ffchoice.ffparm = FF_MM3;
    int c = put(6, 1, 0, 0, 0), o = put(8, 6, 1.42, 0, 0);
    link(c, o);
    ASSERT_EQ(run_shown(nhadd), 1);
    for (int i = 1; i <= natom; ++i)
        EXPECT_NE(atoms[i].type_qfx, 20) << i;
    EXPECT_EQ(partners(o, 1).size(), 1u);
    EXPECT_EQ(partners(c, 1).size(), 3u);
}

// Bond lengths and angles by element and hybridisation (MMFF94 loaded, so
// no lone pairs): each case builds heavy atoms only, adds and places the
// hydrogens and checks one centre. Reference values: O-H 0.97 A with
// C-O-H 107 (alcohols 105-109), N-H 1.01 A, an sp3 amine pyramidal (109.5),
// NH3+ tetrahedral at 1.03 A, a terminal alkyne C-H straight at 1.06 A,
// thiol S-H 1.34 A at 96.5, a cyclopropane CH2 opened to about 114 and
// its C-H pointing out of the ring (H-C-C about 118).
TEST_F(Hydrogens, PlacementGeometryByElementAndShape)
{
    struct Case {
        const char* what;
        int want_h;
        double length;      // every X-H bond
        double heavy_angle; // every H-X-heavy angle (0: not checked)
        double hxh;         // every H-X-H angle (0: not checked)
        double tol;         // degrees
    };
    struct Built {
        int centre;
        Case c;
    };
    ffchoice.ffparm = FF_MMFF94;
    std::vector<Built> cases;
    {   // methanol
        int c = put(6, 1, 0, 0, 0), o = put(8, 6, 1.43, 0, 0);
        link(c, o);
        cases.push_back({o, {"methanol O-H", 1, 0.97, 107.0, 0.0, 0.5}});
    }
    {   // methylamine
        int c = put(6, 1, 10, 0, 0), n = put(7, 8, 11.47, 0, 0);
        link(c, n);
        cases.push_back({n, {"methylamine NH2", 2, 1.01, 109.47, 107.0, 0.5}});
    }
    {   // methylammonium: charged nitrogen
        int c = put(6, 1, 20, 0, 0), n = put(7, 41, 21.49, 0, 0);
        link(c, n);
        cases.push_back({n, {"methylammonium NH3+", 3, 1.03, 109.47, 109.47, 0.5}});
    }
    {   // propyne's terminal carbon
        int c1 = put(6, 1, 30, 0, 0), c2 = put(6, 4, 31.46, 0, 0), c3 = put(6, 4, 32.67, 0, 0);
        link(c1, c2);
        link(c2, c3, 3);
        cases.push_back({c3, {"alkyne C-H", 1, 1.06, 180.0, 0.0, 0.5}});
    }
    {   // methanethiol
        int c = put(6, 1, 40, 0, 0), sx = put(16, 15, 41.82, 0, 0);
        link(c, sx);
        cases.push_back({sx, {"thiol S-H", 1, 1.34, 96.5, 0.0, 0.5}});
    }
    {   // secondary amine: pyramidal N-H
        int c1 = put(6, 1, 50, 0, 0), n = put(7, 8, 51.2, 0.85, 0), c2 = put(6, 1, 52.4, 0, 0);
        link(c1, n);
        link(n, c2);
        cases.push_back({n, {"dimethylamine N-H", 1, 1.01, 109.47, 0.0, 0.5}});
    }
    {   // cyclopropane
        int a = put(6, 22, 60, 0, 0), b = put(6, 22, 61.51, 0, 0), c = put(6, 22, 60.755, 1.3077, 0);
        link(a, b);
        link(b, c);
        link(c, a);
        cases.push_back({a, {"cyclopropane CH2", 2, 1.11, 118.0, 114.4, 1.0}});
    }
    ASSERT_EQ(run_shown(nhadd), 1);
    place_hydrogens();
    for (const Built& b : cases) {
        SCOPED_TRACE(b.c.what);
        std::vector<int> hs = partners(b.centre, 1);
        ASSERT_EQ(hs.size(), static_cast<size_t>(b.c.want_h));
        std::vector<int> heavy;
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[b.centre].iat[k] != 0 && atoms[atoms[b.centre].iat[k]].atnum != 1)
                heavy.push_back(atoms[b.centre].iat[k]);
        for (int h : hs) {
            EXPECT_NEAR(dist(b.centre, h), b.c.length, 0.002);
            if (b.c.heavy_angle > 0.0) {
                for (int x : heavy) {
                    EXPECT_NEAR(angle_deg(pos(h), pos(b.centre), pos(x)), b.c.heavy_angle, b.c.tol);
                }
            }
        }
        if (b.c.hxh > 0.0) {
            for (size_t i = 0; i < hs.size(); ++i) {
                for (size_t j = i + 1; j < hs.size(); ++j) {
                    EXPECT_NEAR(angle_deg(pos(hs[i]), pos(b.centre), pos(hs[j])), b.c.hxh, b.c.tol);
                }
            }
        }
    }
}

// A vinyl group's =CH2 lies in the plane of the double bond's other
// substituents even when the neighbour lists the centre in its first slot.
TEST_F(Hydrogens, MethyleneStaysInThePlaneOfItsDoubleBond)
{
    ffchoice.ffparm = FF_MMFF94;
    // Propene drawn in a tilted plane; C2 lists C1 (the CH2 carbon) first.
    int c2 = put(6, 2, 0, 0, 0), c1 = put(6, 2, 0.77, 0.77, 0.707), c3 = put(6, 1, -0.9, 0.9, -0.9);
    link(c2, c1, 2);
    link(c2, c3);
    ASSERT_EQ(run_shown(nhadd), 1);
    place_hydrogens();
    std::vector<int> hs = partners(c1, 1);
    ASSERT_EQ(hs.size(), 2u);
    // Normal of the C3-C2-C1 plane.
    P a = pos(c3), b = pos(c2), c = pos(c1);
    double u[3] = {a.x - b.x, a.y - b.y, a.z - b.z}, v[3] = {c.x - b.x, c.y - b.y, c.z - b.z};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    double nn = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (int h : hs) {
        double w[3] = {atoms[h].x - b.x, atoms[h].y - b.y, atoms[h].z - b.z};
        EXPECT_NEAR((w[0] * n[0] + w[1] * n[1] + w[2] * n[2]) / nn, 0.0, 1e-3);
        EXPECT_NEAR(dist(c1, h), 1.10, 0.002);
        EXPECT_NEAR(angle_deg(pos(h), pos(c1), pos(c2)), 120.0, 0.5);
    }
}

// Formal charges: the structure typer gives the charged types and the
// count follows the charge (or the element's valence when no type says it).
TEST_F(Hydrogens, FormalChargesSetTheCount)
{
    ffchoice.ffparm = FF_MMFF94;
    struct Case {
        const char* what;
        int centre;
        int hydrogens;
        int qfx;   // type the structure typer gives (0: not checked)
    };
    auto charged = [](int atom, int charge) {
        atoms[atom].fcharge = static_cast<float>(charge);
        return atom;
    };
    std::vector<Case> cases;
    {
        int c = put(6, 1, 0, 0, 0), n = charged(put(7, 8, 1.5, 0, 0), 1);
        link(c, n);
        cases.push_back({"methylammonium", n, 3, 41});
    }
    {
        int c1 = put(6, 1, 10, 0, 0), c2 = put(6, 2, 11.5, 0, 0), n = charged(put(7, 8, 12.3, 1.0, 0), 1);
        link(c1, c2);
        link(c2, n, 2);
        cases.push_back({"iminium =NH2+", n, 2, 41});
    }
    {
        int c = put(6, 1, 20, 0, 0), o = charged(put(8, 6, 21.4, 0, 0), -1);
        link(c, o);
        cases.push_back({"methoxide", o, 0, 42});
    }
    {
        int o = charged(put(8, 6, 30, 0, 0), 1);
        cases.push_back({"hydronium", o, 3, 46});
    }
    {
        int c = put(6, 1, 40, 0, 0), sx = charged(put(16, 15, 41.8, 0, 0), -1);
        link(c, sx);
        cases.push_back({"thiolate", sx, 0, 0});
    }
    {
        int c = put(6, 1, 50, 0, 0), n = charged(put(7, 8, 51.4, 0, 0), -1);
        link(c, n);
        cases.push_back({"amide anion", n, 1, 0});
    }
    {
        int c1 = put(6, 1, 60, 0, 0), n = charged(put(7, 8, 61.4, 0, 0), 1), c2 = charged(put(6, 1, 62.6, 0, 0), -1);
        link(c1, n);
        link(n, c2, 3);
        cases.push_back({"isocyanide carbon", c2, 0, 0});
        cases.push_back({"isocyanide nitrogen", n, 0, 41});
    }
    {
        int c = charged(put(6, 1, 70, 0, 0), 1), m = put(6, 1, 71.5, 0, 0);
        link(c, m);
        cases.push_back({"ethyl cation", c, 2, 30});
    }
    show_status(type_qfx_atoms());
    {   // a type from elsewhere (here after the typing) that would give the
        // carbon a fifth bond: the element's valence bounds the count
        int a = put(6, 1, 80, 0, 0), b = put(6, 2, 81.3, 0, 0);
        link(a, b, 2);
        cases.push_back({"sp3 type on a double-bonded carbon", a, 2, 1});
    }
    ASSERT_EQ(run_shown(nhadd), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(static_cast<int>(partners(c.centre, 1).size()), c.hydrogens);
        if (c.qfx != 0) {
            EXPECT_EQ(atoms[c.centre].type_qfx, c.qfx);
        }
    }
}

// The table has room for fewer hydrogens than asked for: the message is
// shown, the atoms made by this call go, the hydrogens there before stay.
TEST_F(Hydrogens, FailedAdditionKeepsEarlierHydrogens)
{
    ffchoice.ffparm = FF_MMFF94;
    // Methanes with their hydrogens, up to two records below the table's limit.
    while (natom + 5 < MAXATOM_USABLE - 2) {
        int c = put(6, 1, natom, 0, 0);
        for (int k = 0; k < 4; ++k)
            link(c, put(1, 5, natom, 1, k));
    }
    const int before = natom;
    const int c = put(6, 1, -3, 0, 0);
    ASSERT_LT(natom + 1, MAXATOM_USABLE);
    ASSERT_GT(natom + 4, MAXATOM_USABLE - 1);
    EXPECT_EQ(run_shown(nhadd), 0);
    EXPECT_EQ(headless::last("error").text, "Error in nhadd newatom = -1");
    EXPECT_EQ(natom, before + 1);
    EXPECT_EQ(atoms[c].iat[0], 0);
    int hydrogens = 0;
    for (int i = 1; i <= natom; ++i)
        hydrogens += atoms[i].atnum == 1 ? 1 : 0;
    EXPECT_EQ(hydrogens, before / 5 * 4);
    EXPECT_EQ(atoms[natom + 1].type, 0);
}

// The whole sequence: QFX keeps its lone pairs, MMFF94 ends without any;
// both end typed with every hydrogen placed near its centre.
TEST_F(Hydrogens, AddHydrogensPerForceField)
{
    for (int ff : {FF_QFX, FF_MMFF94}) {
        SCOPED_TRACE(ff);
        graphtest::reset();
        testqfx::load();
        ffchoice.ffparm = ff;
        // Ethanol without hydrogens, as a reader leaves it.
        int c1 = put(6, 1, 0, 0, 0), c2 = put(6, 1, 1.52, 0, 0), o = put(8, 6, 2.0, 1.35, 0);
        link(c1, c2);
        link(c2, o);
        show_status(add_hydrogens());
        int hs = 0, lps = 0;
        for (int i = 1; i <= natom; ++i) {
            hs += atoms[i].atnum == 1 ? 1 : 0;
            lps += atoms[i].type_qfx == 20 ? 1 : 0;
            if (atoms[i].atnum <= 1) {
                ASSERT_NE(atoms[i].iat[0], 0) << i;
                EXPECT_LT(dist(i, atoms[i].iat[0]), 1.2) << i;
                EXPECT_GT(dist(i, atoms[i].iat[0]), 0.5) << i;
            }
        }
        EXPECT_EQ(hs, 6);
        EXPECT_EQ(lps, ff == FF_QFX ? 2 : 0);
        EXPECT_EQ(nbond, natom - 1);
    }
}

// ---------------------------------------------------------------------------
// Suite molecules: hydrogens taken off and put back with MMFF94 loaded. The
// counts in hydrogens.rdkit come from (one command line)
//   /usr/bin/python3 tests/tools/hydrogen_refs.py tests/data/typing/mmff94_sample.sdf
//       tests/data/formats/mmff_subset.sdf tests/data/forcefield/ring_suite.sdf
//       > tests/data/forcefield/hydrogens.rdkit
// (RDKit 2022.09.3; for all 194 molecules RDKit's counts equal the hydrogens
// the files carry).

struct Ref {
    std::string file;
    int record;
    std::string title;
    std::map<int, int> count;   // heavy atom (file numbering) -> hydrogens
};

std::vector<Ref> read_refs()
{
    std::vector<Ref> out;
    for (const std::string& line : graphtest::ref_lines(graphtest::data("forcefield/hydrogens.rdkit"))) {
        std::istringstream in(line);
        Ref r;
        in >> r.file >> r.record >> r.title;
        std::string pair;
        while (in >> pair) {
            size_t colon = pair.find(':');
            if (colon != std::string::npos)
                r.count[std::stoi(pair.substr(0, colon))] = std::stoi(pair.substr(colon + 1));
        }
        out.push_back(r);
    }
    return out;
}

std::string fixture(const std::string& file)
{
    if (file == "mmff94_sample.sdf")
        return graphtest::data("typing/mmff94_sample.sdf");
    if (file == "mmff_subset.sdf")
        return graphtest::data("formats/mmff_subset.sdf");
    return graphtest::data("forcefield/" + file);
}

// Sorted bond lengths and angles at one centre that involve its hydrogens.
struct Shape {
    std::vector<double> lengths, angles;
};
Shape shape(int q)
{
    Shape s;
    std::vector<int> h = partners(q, 1), all;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[q].iat[k] != 0 && atoms[q].bo[k] != 9)
            all.push_back(atoms[q].iat[k]);
    for (int a : h)
        s.lengths.push_back(dist(q, a));
    for (size_t i = 0; i < all.size(); ++i)
        for (size_t j = i + 1; j < all.size(); ++j)
            if (atoms[all[i]].atnum == 1 || atoms[all[j]].atnum == 1)
                s.angles.push_back(angle_deg(pos(all[i]), pos(q), pos(all[j])));
    std::sort(s.lengths.begin(), s.lengths.end());
    std::sort(s.angles.begin(), s.angles.end());
    return s;
}

// Lists of known differences, one line each: FILE RECORD TITLE ATOM and
// then the fields of the list; keyed by "FILE RECORD ATOM" (titles repeat
// across the files).
std::map<std::string, std::vector<std::string>> read_known(const std::string& name)
{
    std::map<std::string, std::vector<std::string>> out;
    for (const std::string& line : graphtest::ref_lines(graphtest::data("forcefield/" + name))) {
        std::istringstream in(line);
        std::string file, record, title, atom, field;
        in >> file >> record >> title >> atom;
        std::vector<std::string> rest;
        while (in >> field)
            rest.push_back(field);
        out[file + " " + record + " " + atom] = rest;
    }
    return out;
}

std::string fmt(double v, int decimals)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// Every suite molecule is stripped of its hydrogens and completed again with
// MMFF94 loaded. Counts: each heavy atom gets RDKit's number of hydrogens,
// except the differences in hydrogens.known. Placement: at every centre that
// got the right number, the new hydrogens must match the file's within
// 0.05 A in each bond length and 5 degrees in each angle at the centre that
// involves a hydrogen (H-X-heavy and H-X-H); both sides are compared as
// sorted lists, so neither the numbering of the hydrogens nor the face of a
// pyramid matters. Torsions are not compared: the rotamer of a hydroxyl,
// amino or methyl group about its bond cannot be known from the heavy atoms
// (a lone O-H is judged by its length and its angle to the carbon alone).
// The centres that miss are listed with their reasons in hydrogens.misses.
TEST_F(Hydrogens, SuiteCountsMatchRdkit)
{
    constexpr double kLenTol = 0.05, kAngTol = 5.0;
    std::vector<Ref> refs = read_refs();
    const auto known = read_known("hydrogens.known");
    const auto known_misses = read_known("hydrogens.misses");
    ASSERT_FALSE(known.empty());
    ASSERT_FALSE(known_misses.empty());
    ASSERT_GE(refs.size(), 190u);
    int molecules = 0, centres = 0, wrong_count = 0, shaped = 0, within = 0;
    double worst_len = 0.0, worst_ang = 0.0;
    std::vector<std::string> wrong;
    for (const Ref& r : refs) {
        SCOPED_TRACE(r.title);
        ASSERT_TRUE(graphtest::read_record(fixture(r.file), r.record));
        ++molecules;
        // Keep each heavy atom's shape with its own hydrogens, then strip them.
        const int n0 = natom;
        std::vector<int> newnum(static_cast<size_t>(n0) + 1, 0);
        std::vector<Shape> before(static_cast<size_t>(n0) + 1);
        int next = 0;
        for (int i = 1; i <= n0; ++i)
            if (atoms[i].atnum != 1) {
                newnum[static_cast<size_t>(i)] = ++next;
                before[static_cast<size_t>(i)] = shape(i);
            }
        for (int i = 1; i <= n0; ++i)
            if (atoms[i].atnum == 1)
                delete_atom(i);
        compact_atoms();
        rebuild_bond_list();
        ASSERT_EQ(natom, next);
        ffchoice.ffparm = FF_MMFF94;
        headless::clear();
        show_status(add_hydrogens());
        for (const auto& [old, want] : r.count) {
            int q = newnum[static_cast<size_t>(old)];
            ASSERT_GT(q, 0);
            ++centres;
            int got = static_cast<int>(partners(q, 1).size());
            const std::string key = r.file + " " + std::to_string(r.record) + " " + std::to_string(old);
            const std::string where = r.file + " " + std::to_string(r.record) + " " + r.title + " " +
                                      std::to_string(old);
            auto k = known.find(key);
            if (got != want) {
                ++wrong_count;
                if (k == known.end() || k->second.size() < 2 || std::stoi(k->second[0]) != got ||
                    std::stoi(k->second[1]) != want)
                    wrong.push_back(where + " el" + std::to_string(atoms[q].atnum) + " q" +
                                    std::to_string(atoms[q].type_qfx) + " charge " +
                                    std::to_string(static_cast<int>(atoms[q].fcharge)) + " made " +
                                    std::to_string(got) + ", RDKit " + std::to_string(want));
                continue;
            }
            if (k != known.end())
                wrong.push_back(where + " now agrees with RDKit: take it off hydrogens.known");
            if (want == 0)
                continue;
            const Shape& b = before[static_cast<size_t>(old)];
            Shape a = shape(q);
            ASSERT_EQ(a.lengths.size(), b.lengths.size()) << where;
            ASSERT_EQ(a.angles.size(), b.angles.size()) << where;
            ++shaped;
            double dl = 0.0, da = 0.0;
            for (size_t j = 0; j < a.lengths.size(); ++j)
                dl = std::max(dl, std::fabs(a.lengths[j] - b.lengths[j]));
            for (size_t j = 0; j < a.angles.size(); ++j)
                da = std::max(da, std::fabs(a.angles[j] - b.angles[j]));
            worst_len = std::max(worst_len, dl);
            worst_ang = std::max(worst_ang, da);
            const bool close = dl <= kLenTol && da <= kAngTol;
            within += close ? 1 : 0;
            const bool listed = known_misses.count(key) != 0;
            if (close && listed)
                wrong.push_back(where + " is now placed within tolerance: take it off hydrogens.misses");
            if (!close && !listed) {
                std::string detail = where + " el" + std::to_string(atoms[q].atnum) + " H" + std::to_string(want) +
                                     " placed out of tolerance; angles file/placed:";
                for (size_t j = 0; j < a.angles.size(); ++j)
                    detail += " " + fmt(b.angles[j], 1) + "/" + fmt(a.angles[j], 1);
                detail += "; lengths:";
                for (size_t j = 0; j < a.lengths.size(); ++j)
                    detail += " " + fmt(b.lengths[j], 3) + "/" + fmt(a.lengths[j], 3);
                wrong.push_back(detail);
            }
        }
    }
    for (const std::string& w : wrong)
        ADD_FAILURE() << w;
    EXPECT_EQ(molecules, static_cast<int>(refs.size()));
    std::printf("hydrogen addition: %d molecules, %d heavy atoms, %d counts differ; %d centres with hydrogens, "
                "%d within %.2f A and %.0f deg (worst %.3f A, %.1f deg)\n",
                molecules, centres, wrong_count, shaped, within, kLenTol, kAngTol, worst_len, worst_ang);
}

} // namespace

namespace {

TEST_F(Hydrogens, ForceFieldMenuChoicesSetElectrostaticsAndRefillQfx)
{
    const vxtest::SavedValue keep_sel(ffchoice.ffsel);
    const vxtest::SavedValue keep_elec(ffchoice.elecmode);
    ffchoice.ffparm = FF_QFX;
    const int o = put(8, 6, 0, 0, 0);
    EXPECT_EQ(force_field_of_command(CMD_FF_MM3), FF_MM3);
    EXPECT_EQ(force_field_of_command(CMD_FF_OPLSUA), FF_OPLSUA);
    EXPECT_EQ(force_field_of_command(CMD_OPEN), 0);

    choose_force_field(FF_MM3);
    EXPECT_EQ(ffchoice.ffsel, FF_MM3);
    EXPECT_EQ(ffchoice.elecmode, ELEC_DPDP);
    EXPECT_EQ(natom, 1);   // only QFX touches the structure

    // QFX: charges again, and the oxygen gets its two hydrogens; lone pairs
    // it never had are not made up by a choice of field (they would change
    // the molecule and its energy).
    choose_force_field(FF_QFX);
    EXPECT_EQ(ffchoice.ffsel, FF_QFX);
    EXPECT_EQ(ffchoice.elecmode, ELEC_QQ);
    EXPECT_EQ(partners(o, 1).size(), 2u);
    EXPECT_EQ(partners(o, 0).size(), 0u);
    EXPECT_EQ(natom, 3);
    // Choosing it again adds nothing: the same count, no duplicates.
    choose_force_field(FF_QFX);
    EXPECT_EQ(natom, 3);

    // MMFF94 and the OPLS fields leave the electrostatics as they were.
    for (int ff : {FF_MMFF94, FF_OPLSAA, FF_OPLSUA}) {
        choose_force_field(ff);
        EXPECT_EQ(ffchoice.ffsel, ff);
        EXPECT_EQ(ffchoice.elecmode, ELEC_QQ);
    }
}

} // namespace
