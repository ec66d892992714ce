// Hydrogen and lone-pair addition: how many each centre gets (against RDKit
// over suite molecules stripped of their hydrogens), where they go, the
// lone pairs of QFX, and that a failed addition gives back only its own atoms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "forcefield/graph_support.h"
#include "forcefield/setup/ffield.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/setup/lonepairs.h"
#include "forcefield/setup/params.h"
#include "model/edit.h"
#include "shell/program.h"
#include "shell/state.h"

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
    char saved[sizeof progdir];
    std::memcpy(saved, progdir, sizeof progdir);
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    ::testing::internal::CaptureStdout();
    load_parameter_file("qfxconst.prm");
    copy_qfx_types();
    ::testing::internal::GetCapturedStdout();
    std::memcpy(progdir, saved, sizeof progdir);
    done = true;
}

class Hydrogens : public ::testing::Test {
protected:
    void SetUp() override
    {
        load_start_up_valences();
        graphtest::reset();
        testqfx::load();
        saved_ff_ = ffparm;
    }
    void TearDown() override
    {
        graphtest::reset();
        ffparm = saved_ff_;
    }

private:
    int saved_ff_ = 0;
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
    ffparm = FF_MMFF94;
    int c1 = put(6, 1, 0, 0, 0), c2 = put(6, 1, 1.53, 0.1, -0.2);
    link(c1, c2);
    ASSERT_EQ(nhadd(), 1);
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
    ffparm = FF_QFX;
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
    ASSERT_EQ(nhadd(), 1);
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
    ffparm = FF_MMFF94;
    int o = put(8, 6, 4, -3, 2);
    ASSERT_EQ(nhadd(), 1);
    place_hydrogens();
    std::vector<int> h = partners(o, 1);
    ASSERT_EQ(h.size(), static_cast<size_t>(qfxtypes[6].valence));
    ASSERT_EQ(h.size(), 2u);
    EXPECT_NEAR(dist(o, h[0]), 1.113, 0.01);
    EXPECT_NEAR(dist(o, h[1]), 1.113, 0.01);
    EXPECT_NEAR(angle_deg(pos(h[0]), pos(o), pos(h[1])), 109.5, 1.0);
    // Placed once, they stay on a second pass.
    P before = pos(h[1]);
    atoms[h[1]].y += 0.05;
    place_hydrogens();
    EXPECT_NEAR(atoms[h[1]].y, before.y + 0.05, 1e-12);
}

TEST_F(Hydrogens, TypedHydrogensStayAndCountAsNeighbours)
{
    ffparm = FF_MMFF94;
    int n = put(7, 8, 0, 0, 0), c = put(6, 1, 1.47, 0, 0), h = put(1, 23, -0.4, 0.9, 0.1);
    link(n, c);
    link(n, h);
    ASSERT_EQ(nhadd(), 1);
    place_hydrogens();
    // The amine nitrogen's valence less its carbon: the typed hydrogen counts.
    EXPECT_EQ(partners(n, 1).size(), static_cast<size_t>(qfxtypes[8].valence - 1));
    EXPECT_DOUBLE_EQ(atoms[h].x, -0.4);
    EXPECT_DOUBLE_EQ(atoms[h].y, 0.9);
    EXPECT_DOUBLE_EQ(atoms[h].z, 0.1);
}

TEST_F(Hydrogens, Mm3KeepsNoLonePairs)
{
    ffparm = FF_MM3;
    int c = put(6, 1, 0, 0, 0), o = put(8, 6, 1.42, 0, 0);
    link(c, o);
    ASSERT_EQ(nhadd(), 1);
    for (int i = 1; i <= natom; ++i)
        EXPECT_NE(atoms[i].type_qfx, 20) << i;
    EXPECT_EQ(partners(o, 1).size(), 1u);
    EXPECT_EQ(partners(c, 1).size(), 3u);
}

// The table has room for fewer hydrogens than asked for: the message is
// shown, the atoms made by this call go, the hydrogens there before stay.
TEST_F(Hydrogens, FailedAdditionKeepsEarlierHydrogens)
{
    ffparm = FF_MMFF94;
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
    EXPECT_EQ(nhadd(), 0);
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
        ffparm = ff;
        // Ethanol without hydrogens, as a reader leaves it.
        int c1 = put(6, 1, 0, 0, 0), c2 = put(6, 1, 1.52, 0, 0), o = put(8, 6, 2.0, 1.35, 0);
        link(c1, c2);
        link(c2, o);
        add_hydrogens();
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
// counts in hydrogens.rdkit come from
//   /usr/bin/python3 tests/tools/hydrogen_refs.py tests/data/typing/mmff94_sample.sdf \
//       tests/data/formats/mmff_subset.sdf tests/data/forcefield/ring_suite.sdf \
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

TEST_F(Hydrogens, SuiteCountsMatchRdkit)
{
    std::vector<Ref> refs = read_refs();
    // Differences that trace to the QFX types the bare structure gets
    // (charged atoms typed as neutral ones, a few ring carbons).
    std::map<std::string, std::pair<int, int>> known;
    for (const std::string& line : graphtest::ref_lines(graphtest::data("forcefield/hydrogens.known"))) {
        std::istringstream in(line);
        std::string title;
        int atom = 0, got = 0, want = 0;
        in >> title >> atom >> got >> want;
        known[title + " " + std::to_string(atom)] = {got, want};
    }
    ASSERT_FALSE(known.empty());
    ASSERT_GE(refs.size(), 190u);
    int molecules = 0, centres = 0, wrong_count = 0, shaped = 0, within = 0;
    double worst_len = 0.0, worst_ang = 0.0;
    std::vector<std::string> wrong;
    std::map<std::string, int> misses;   // element/hydrogens -> centres out of tolerance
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
        ffparm = FF_MMFF94;
        headless::clear();
        add_hydrogens();
        for (const auto& [old, want] : r.count) {
            int q = newnum[static_cast<size_t>(old)];
            ASSERT_GT(q, 0);
            ++centres;
            int got = static_cast<int>(partners(q, 1).size());
            const std::string key = r.title + " " + std::to_string(old);
            if (got != want) {
                ++wrong_count;
                auto k = known.find(key);
                if (k == known.end() || k->second != std::make_pair(got, want))
                    wrong.push_back(key + " el" + std::to_string(atoms[q].atnum) + " q" +
                                    std::to_string(atoms[q].type_qfx) + " charge " +
                                    std::to_string(static_cast<int>(atoms[q].fcharge)) + " made " +
                                    std::to_string(got) + ", RDKit " + std::to_string(want));
                continue;
            }
            if (known.count(key) != 0)
                wrong.push_back(key + " now agrees with RDKit: take it off hydrogens.known");
            if (want == 0)
                continue;
            const Shape& b = before[static_cast<size_t>(old)];
            Shape a = shape(q);
            if (a.lengths.size() != b.lengths.size() || a.angles.size() != b.angles.size())
                continue;
            ++shaped;
            double dl = 0.0, da = 0.0;
            for (size_t k = 0; k < a.lengths.size(); ++k)
                dl = std::max(dl, std::fabs(a.lengths[k] - b.lengths[k]));
            for (size_t k = 0; k < a.angles.size(); ++k)
                da = std::max(da, std::fabs(a.angles[k] - b.angles[k]));
            worst_len = std::max(worst_len, dl);
            worst_ang = std::max(worst_ang, da);
            if (dl <= 0.05 && da <= 5.0)
                ++within;
            else
                ++misses["el" + std::to_string(atoms[q].atnum) + "/H" + std::to_string(want) + "/q" +
                         std::to_string(atoms[q].type_qfx)];
        }
    }
    for (const std::string& w : wrong)
        ADD_FAILURE() << w;
    EXPECT_EQ(molecules, static_cast<int>(refs.size()));
    // Methyl and aromatic hydrogens come out as the suite has them.
    for (const auto& [k, v] : misses) {
        EXPECT_EQ(k.find("/H3/q1"), std::string::npos) << k;
        EXPECT_EQ(k.find("/q40"), std::string::npos) << k;
    }
    std::printf("hydrogen addition: %d molecules, %d heavy atoms, %d counts differ; %d centres with hydrogens, "
                "%d within 0.05 A and 5 deg (worst %.3f A, %.1f deg)\n",
                molecules, centres, wrong_count, shaped, within, worst_len, worst_ang);
    for (const auto& [k, v] : misses)
        std::printf("  out of tolerance: %s x%d\n", k.c_str(), v);
}

} // namespace
