// The distance-geometry search under MMFF94 through the headless seam: the
// bounds of bonds, 1-4 pairs (free, cis and trans) and far pairs; the
// stereocentre records; embeddings that keep the centres and the trans
// double bond; whole searches that find the KQFX search's low-energy set,
// keep every centre and double bond in every conformer, and end by the
// progress window's buttons as the KQFX search does; sizes past the old
// fixed tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/vec3.h"
#include "build/stereo.h"
#include "calc/setup.h"
#include "model/atoms.h"
#include "model/geometry.h"
#include "platform/headless_search.h"
#include "search/distgeom.h"
#include "search/kqfx.h"
#include "support/search_fixture.h"

namespace {

using vxtest::Conformer;
using vxtest::dihedral_of;

class DgSearch : public vxtest::KqfxSearch {
protected:
    // The dialog's settings: moments comparison, results <job>_1/_2.vrx.
    void as_dialog_leaves_it()
    {
        kqfxset.Comp = 6;
        set_field(kqfxset.result1, std::string(kqfxset.jobname) + "_1.vrx");
        set_field(kqfxset.result2, std::string(kqfxset.jobname) + "_2.vrx");
    }
    // Bounds of the loaded structure under MMFF94's parameters.
    void bounds()
    {
        ASSERT_TRUE(setup_calculation().ok());
        setup_distance_bounds();
        end_calculation();
    }
    static double dist(int a, int b)
    {
        return std::sqrt((atoms[a].x - atoms[b].x) * (atoms[a].x - atoms[b].x) +
                         (atoms[a].y - atoms[b].y) * (atoms[a].y - atoms[b].y) +
                         (atoms[a].z - atoms[b].z) * (atoms[a].z - atoms[b].z));
    }
};

// Energies of a result, rounded as its titles carry them.
std::vector<double> energies(const std::vector<Conformer>& confs)
{
    std::vector<double> e;
    for (const Conformer& c : confs)
        e.push_back(c.energy);
    return e;
}

// Sign of the volume of a centre's first three neighbours about it.
int chirality(const Conformer& c, int centre, const int (&nb)[3])
{
    auto at = [&](int i) {
        const auto k = static_cast<std::size_t>(3 * (i - 1));
        return Vec3{c.xyz.at(k), c.xyz.at(k + 1), c.xyz.at(k + 2)};
    };
    const Vec3 o = at(centre), a = at(nb[0]) - o, b = at(nb[1]) - o, d = at(nb[2]) - o;
    const double v = a.x * (b.y * d.z - b.z * d.y) - a.y * (b.x * d.z - b.z * d.x) + a.z * (b.x * d.y - b.y * d.x);
    return v > 0 ? 1 : -1;
}

// hexenol is (2R,4E)-hex-4-en-2-ol in RDKit's order C/C=C/C[C@@H](C)O:
// C1 C2=C3 C4 C5 (the centre) C6 O7, then hydrogens. RDKit labels the start
// atom 5 R and bond 2=3 E
// (/usr/bin/python3 tests/tools/dg_stereo_rdkit.py --start tests/data/kqfx/hexenol.sdf).
TEST_F(DgSearch, BoundsOfBondsOneFourPairsAndFarPairs)
{
    ASSERT_NO_FATAL_FAILURE(load("pentane"));
    ASSERT_NO_FATAL_FAILURE(bounds());
    DgModel& m = dgmodel;
    ASSERT_EQ(m.n, natom);
    EXPECT_TRUE(m.centres.empty()) << "no carbon of pentane has three heavy neighbours";
    for (int mark : m.marks)
        EXPECT_EQ(mark, 0);
    // A C-C bond is held at MMFF94's reference length.
    EXPECT_EQ(m.upper(1, 2), m.lower(1, 2));
    EXPECT_NEAR(m.upper(1, 2), 1.508, 0.01);
    // C1-C4: from the cis (about 2.5 A) to the trans (about 3.8 A) distance,
    // and the start's own distance lies between.
    EXPECT_NEAR(m.lower(1, 4), 2.55, 0.1);
    EXPECT_NEAR(m.upper(1, 4), 3.85, 0.1);
    EXPECT_GE(dist(1, 4), m.lower(1, 4) - 0.02);
    EXPECT_LE(dist(1, 4), m.upper(1, 4) + 0.02);
    // C1-C5 is beyond the 1-4 range: 2.5 A up to 1.5 x natom.
    EXPECT_DOUBLE_EQ(m.lower(1, 5), 2.5);
    EXPECT_DOUBLE_EQ(m.upper(1, 5), 1.5 * natom);

    ASSERT_NO_FATAL_FAILURE(load("hexenol"));
    ASSERT_NO_FATAL_FAILURE(bounds());
    const int idx = find_bond_index(2, 3);
    ASSERT_GE(idx, 0);
    EXPECT_EQ(find_bond_index(3, 2), idx);
    EXPECT_EQ(find_bond_index(1, 7), -1);
    EXPECT_EQ(m.marks.at(static_cast<std::size_t>(idx)), TRANS);
    // C1..C4 across the trans double bond: held within 0.1 A of the trans distance.
    EXPECT_NEAR(m.upper(1, 4) - m.lower(1, 4), 0.2, 1e-9);
    EXPECT_NEAR(dist(1, 4), 0.5 * (m.upper(1, 4) + m.lower(1, 4)), 0.12);
    ASSERT_EQ(m.centres.size(), 1u);
    EXPECT_EQ(m.centres[0].centre, 5);
    EXPECT_TRUE(dg_centres_kept());
}

TEST_F(DgSearch, EmbeddingsKeepTheCentreAndTheTransBond)
{
    ASSERT_NO_FATAL_FAILURE(load("hexenol"));
    ASSERT_NO_FATAL_FAILURE(bounds());
    kqfx_srand(71227u);
    int kept = 0, trans = 0;
    for (int k = 0; k < 20; ++k) {
        embed_structure();
        kept += dg_centres_kept() ? 1 : 0;
        trans += std::fabs(dihedral_angle(1, 2, 3, 4)) > 90.0 ? 1 : 0;
        for (int a = 1; a <= natom; ++a)
            for (int s = 0; s < MAXIAT; ++s)
                if (atoms[a].iat[s] != 0) {
                    EXPECT_NEAR(dist(a, atoms[a].iat[s]), dgmodel.upper(a, atoms[a].iat[s]), 0.35) << a;
                }
    }
    EXPECT_EQ(kept, 20);
    EXPECT_EQ(trans, 20);
}

// The lowest energies of the KQFX search (default comparison) are found by
// the distance-geometry search too: every KQFX conformer within 1 kcal/mol
// of the lowest has a distance-geometry one within 0.01 kcal/mol. (Drug-like
// molecules are compared by tests/tools/dg_compare.py on the release build.)
TEST_F(DgSearch, FindsTheLowEnergySetOfTheKqfxSearch)
{
    struct Case {
        const char* name;
        std::size_t kqfx_levels;   // distinct energies within 1 kcal/mol of the KQFX run
    };
    const Case cases[] = {{"butane", 2}, {"pentane", 2}, {"cyclohexane", 1}, {"hexenol", 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(load(c.name));
        ASSERT_EQ(run_kqfx_search().status, KST_RUNNING);
        const std::vector<double> ek = energies(result((std::string(c.name) + "2.vrx").c_str()));
        ASSERT_NO_FATAL_FAILURE(load(c.name));
        as_dialog_leaves_it();
        const KqfxOutcome out = run_distgeom_search();
        EXPECT_EQ(out.status, KST_RUNNING);
        EXPECT_NE(out.message.find("is finished"), std::string::npos) << out.message;
        const std::vector<double> ed = energies(result((std::string(c.name) + "_2.vrx").c_str()));
        ASSERT_FALSE(ek.empty());
        ASSERT_FALSE(ed.empty());
        EXPECT_NEAR(ed[0], ek[0], 0.002);
        std::vector<double> levels;
        for (double e : ek)
            if (e < ek[0] + 1.0 && (levels.empty() || e - levels.back() > 0.005))
                levels.push_back(e);
        EXPECT_EQ(levels.size(), c.kqfx_levels);
        for (double e : levels) {
            bool found = false;
            for (double d : ed)
                found |= std::fabs(d - e) < 0.01;
            EXPECT_TRUE(found) << "KQFX conformer at " << e << " kcal/mol";
        }
        EXPECT_FALSE(exists("vxjob.tmp"));
    }
}

// With the moments comparison the two gauche butanes, mirror images with
// equal moments, are one conformer; the RMSD comparison keeps both.
TEST_F(DgSearch, ComparisonDecidesWhetherMirrorImagesAreTwoConformers)
{
    const int comps[] = {6, 1};
    const std::size_t expected[] = {2, 3};
    for (int k = 0; k < 2; ++k) {
        ASSERT_NO_FATAL_FAILURE(load("butane"));
        as_dialog_leaves_it();
        kqfxset.Comp = comps[k];
        run_distgeom_search();
        const auto confs = result("butane_2.vrx");
        ASSERT_EQ(confs.size(), expected[k]) << "Comp " << comps[k];
        EXPECT_GT(std::fabs(dihedral_of(confs[0], 1, 2, 3, 4)), 175.0);
        for (std::size_t i = 1; i < confs.size(); ++i)
            EXPECT_NEAR(std::fabs(dihedral_of(confs[i], 1, 2, 3, 4)), 65.0, 10.0);
    }
}

TEST_F(DgSearch, EveryConformerKeepsTheCentresAndDoubleBonds)
{
    ASSERT_NO_FATAL_FAILURE(load("hexenol"));
    const int centre_nb[3] = {atoms[5].iat[0], atoms[5].iat[1], atoms[5].iat[2]};
    Conformer start{};
    for (int i = 1; i <= natom; ++i)
        start.xyz.insert(start.xyz.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
    const int want = chirality(start, 5, centre_nb);
    as_dialog_leaves_it();
    run_distgeom_search();
    const auto confs = result("hexenol_2.vrx");
    ASSERT_GE(confs.size(), 4u);
    for (std::size_t k = 0; k < confs.size(); ++k) {
        EXPECT_EQ(chirality(confs[k], 5, centre_nb), want) << "conformer " << k + 1;
        EXPECT_GT(std::fabs(dihedral_of(confs[k], 1, 2, 3, 4)), 150.0) << "conformer " << k + 1;
    }
}

// Stop_Quit shows the first cycle's result, Stop_Process goes on to the
// second cycle (whose lowest conformer is minimized again), Pause writes
// the restart file.
TEST_F(DgSearch, ProgressButtonsEndTheSearch)
{
    struct Case {
        int status;
        bool first, second, restart, reminimize;
    };
    const Case cases[] = {
        {KST_STOP, true, false, false, true},
        {KST_FINISH, true, true, false, true},
        {KST_RESTART, false, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        ASSERT_NO_FATAL_FAILURE(load("pentane"));
        set_field(kqfxset.jobname, "pb" + std::to_string(c.status));
        as_dialog_leaves_it();
        headless::script_search_button(3, c.status);
        const KqfxOutcome out = run_distgeom_search();
        headless::script_search_button(0, 0);
        EXPECT_EQ(out.status, c.status);
        EXPECT_EQ(out.minimized, 4);
        const std::string job = kqfxset.jobname;
        EXPECT_EQ(exists(job + "_1.vrx"), c.first);
        EXPECT_EQ(exists(job + "_2.vrx"), c.second);
        EXPECT_EQ(exists(job + ".rst"), c.restart);
        EXPECT_EQ(out.reminimize, c.reminimize);
        if (c.status == KST_STOP) {
            EXPECT_NE(out.message.find("is finished"), std::string::npos);
        }
        if (c.status == KST_RESTART) {
            EXPECT_EQ(out.message, "Restart file " + job + ".rst writen");
        }
        // The end of a search or its pause is work done, shown without the warning icon.
        if (c.status == KST_STOP || c.status == KST_RESTART)
            EXPECT_TRUE(out.done);
    }
}

// Structures past the 249 atoms of a fixed table get their bounds; past
// the search's limit they are refused with a message and nothing is written.
TEST_F(DgSearch, LargeStructuresGrowTheBoundsOrAreRefused)
{
    ASSERT_NO_FATAL_FAILURE(load("alkane260"));
    ASSERT_EQ(natom, 260);
    ASSERT_NO_FATAL_FAILURE(bounds());
    EXPECT_EQ(dgmodel.n, 260);
    EXPECT_DOUBLE_EQ(dgmodel.lower(1, 260), 2.5);
    EXPECT_DOUBLE_EQ(dgmodel.upper(1, 260), 390.0);
    EXPECT_NEAR(dgmodel.upper(259, 260), dgmodel.lower(259, 260), 1e-12);
    kqfx_srand(71227u);
    embed_structure();
    for (int a = 1; a <= natom; ++a)
        ASSERT_TRUE(std::isfinite(atoms[a].x) && std::isfinite(atoms[a].y) && std::isfinite(atoms[a].z));

    natom = DG_MAXATOM + 1;
    as_dialog_leaves_it();
    const KqfxOutcome out = run_distgeom_search();
    EXPECT_EQ(out.message, "Distance geometry search handles at most 1000 atoms; this structure has 1001");
    EXPECT_FALSE(exists(std::string(kqfxset.jobname) + "_1.vrx"));
    natom = 260;
}

} // namespace
