// Whole conformer searches under MMFF94 through the headless seam: n-butane
// gives anti and the two gauche conformers, cyclohexane's chair is lowest; a
// search is reproducible from its seed; Stop_Process, Pause and Stop_Quit
// and Escape end it keeping the conformers found so far, sorted; a paused
// search continued from its restart file ends as the uninterrupted one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/vec3.h"
#include "calc/calc.h"
#include "files/newstructure.h"
#include "formats/vrx.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/rings.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/geometry.h"
#include "platform/headless.h"
#include "platform/headless_search.h"
#include "search/distgeom.h"
#include "search/fastscan.h"
#include "search/kqfx.h"
#include "search/querylist.h"
#include "support/search_fixture.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"
#include "ui/abort.h"

namespace {

using vxtest::Conformer;
using vxtest::KqfxSearch;
using vxtest::dihedral_of;

TEST_F(KqfxSearch, ButaneGivesAntiAndTwoGauche)
{
    ASSERT_NO_FATAL_FAILURE(load("butane"));
    ASSERT_EQ(kqfxset.NumBonds, 1);
    const KqfxOutcome out = run_kqfx_search();
    EXPECT_EQ(out.status, KST_RUNNING);   // a stop rule ended it
    EXPECT_NE(out.message.find("is finished"), std::string::npos);
    const auto confs = result("butane2.vrx");
    ASSERT_EQ(confs.size(), 3u);
    // Carbons are atoms 1-4 of the SD file.
    const double anti = dihedral_of(confs[0], 1, 2, 3, 4);
    EXPECT_GT(std::fabs(anti), 175.0);
    const double g1 = dihedral_of(confs[1], 1, 2, 3, 4), g2 = dihedral_of(confs[2], 1, 2, 3, 4);
    EXPECT_NEAR(std::fabs(g1), 65.0, 10.0);
    EXPECT_NEAR(std::fabs(g2), 65.0, 10.0);
    EXPECT_LT(g1 * g2, 0.0);   // one of each hand
    // MMFF94: gauche 0.6-1.0 kcal/mol above anti; RDKit's lowest -5.0760.
    EXPECT_NEAR(confs[0].energy, -5.076, 0.005);
    EXPECT_NEAR(confs[1].energy - confs[0].energy, confs[2].energy - confs[0].energy, 0.005);
    EXPECT_GT(confs[1].energy - confs[0].energy, 0.4);
    EXPECT_FALSE(exists("butane.rms"));
    EXPECT_FALSE(exists("butane.tmp"));

    // The second cycle's population report: the closed form of the three
    // energies at 300 K (p_i = exp(-dE_i/RT) / sum), printed to 0.01 %.
    std::ifstream pkm(dir_.file("butane.pkm"));
    ASSERT_TRUE(pkm.good()) << "no population report";
    std::string line;
    std::vector<double> pops;
    bool entropy = false;
    while (std::getline(pkm, line)) {
        double pop = 0.0;
        int n = 0;
        if (std::sscanf(line.c_str(), "Pop conf %d = %lf", &n, &pop) == 2)
            pops.push_back(pop);
        entropy |= line.rfind("Entropy of mixing is:", 0) == 0;
    }
    ASSERT_EQ(pops.size(), 3u);
    EXPECT_TRUE(entropy);
    double z = 0.0;
    std::vector<double> w;
    for (const auto& c : confs) {
        // The titles carry the energies to 0.001 kcal/mol.
        const double e = std::round(c.energy * 1000.0) / 1000.0;
        w.push_back(std::exp(-(e - std::round(confs[0].energy * 1000.0) / 1000.0) / (0.001988 * 300.0)));
        z += w.back();
    }
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(pops[k], 100.0 * w[k] / z, 0.0051) << k;
}

// Seeds a butane search from its own conformers (1 anti, 2 and 3 gauche, as
// the first search sorted them) in a given order and stops it after a given
// number of progress polls. The lowest conformer is followed by its place
// in the work file (ilowest) and by its storage record (ilowrec); the
// re-minimized last seed, which starts the loop, is not counted again and
// does not replace the lowest energy.
TEST_F(KqfxSearch, IncludeFileSeedsTheSearchAndTheLowestIsFollowed)
{
    struct Case {
        std::vector<int> order;   // conformers of the first search, as seeds
        int polls;                // progress polls before Stop_Process
        int ilowest, ilowrec, nfound;
        float ewindow2 = 3.0f;    // seeds are kept within this of the lowest
    };
    const Case cases[] = {
        {{2, 3, 1}, 3, 3, 3, 3},    // anti seeded last
        {{1, 2, 3}, 3, 1, 1, 3},    // anti seeded first, a gauche seed starts the loop
        {{2, 3}, 40, 3, 3, 3},      // only gauche seeds: the loop finds anti
        // A window below the spread of the gauche pair: the second gauche is
        // stored (record 2) but not kept, so anti is conformer 2, record 3.
        {{2, 3, 1}, 3, 2, 3, 2, -0.01f},
    };
    ASSERT_NO_FATAL_FAILURE(load("butane"));
    ASSERT_EQ(run_kqfx_search().status, KST_RUNNING);
    const auto confs = result("butane2.vrx");
    ASSERT_EQ(confs.size(), 3u);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "seeds starting with conformer " << c.order[0] << ", "
                                        << c.order.size() << " seeds, window " << c.ewindow2);
        std::snprintf(indir, sizeof indir, "%s", outdir);
        std::snprintf(inname, sizeof inname, "%s", "butane2.vrx");
        new_structure();
        ASSERT_EQ(VRXFIN(1, 0), 1);
        for (std::size_t n = 0; n < c.order.size(); ++n) {
            const auto& conf = confs[static_cast<std::size_t>(c.order[n] - 1)];
            for (int i = 1; i <= natom; ++i) {
                atoms[i].x = conf.xyz[static_cast<std::size_t>(3 * (i - 1))];
                atoms[i].y = conf.xyz[static_cast<std::size_t>(3 * (i - 1) + 1)];
                atoms[i].z = conf.xyz[static_cast<std::size_t>(3 * (i - 1) + 2)];
            }
            std::snprintf(title, sizeof title, "%d", c.order[n]);
            std::snprintf(outname, sizeof outname, "%s", "seeds.vrx");
            set_append_flag(n == 0 ? 0 : 1);
            ASSERT_EQ(VRXFOUT(1), 1);
        }
        reset_kqfx();
        ASSERT_NO_FATAL_FAILURE(load("butane"));
        std::snprintf(outname, sizeof outname, "%s", "seeded.vrx");
        std::snprintf(kqfxset.jobname, sizeof kqfxset.jobname, "%s", "seeded");
        std::snprintf(indir, sizeof indir, "%s", outdir);   // where the include file is
        kqfxset.includeflag = 1;
        kqfxset.includefmt = FMT_VRX;
        std::snprintf(kqfxset.includefile, sizeof kqfxset.includefile, "%s", "seeds.vrx");
        kqfxset.min = 1000;
        kqfxset.dup = 1000;
        kqfxset.Ewindow2 = c.ewindow2;
        headless::script_search_button(c.polls, KST_FINISH);
        const KqfxOutcome out = run_kqfx_search();
        EXPECT_EQ(out.status, KST_FINISH);
        EXPECT_EQ(out.message, "Kqfx job seeded is finished. The lowest energy structure will be displayed");
        EXPECT_GT(kqfxrun.nminimized, static_cast<int>(c.order.size())) << "the seeds and the loop's start";
        EXPECT_EQ(kqfxrun.ilowest, c.ilowest);
        EXPECT_EQ(kqfxrun.ilowrec, c.ilowrec);
        EXPECT_EQ(kqfxrun.nfound, c.nfound);
        EXPECT_NEAR(kqfxrun.emin, confs[0].energy, 0.005);
        const auto seeded = result("seeded1.vrx");
        ASSERT_EQ(seeded.size(), static_cast<std::size_t>(c.nfound));
        EXPECT_NEAR(seeded[0].energy, confs[0].energy, 0.005);
        EXPECT_NEAR(std::fabs(dihedral_of(seeded[0], 1, 2, 3, 4)), 180.0, 5.0);
        headless::script_search_button(0, 0);
    }
}

// An include file of another molecule is not put on the structure's atoms:
// the search runs unseeded and says why.
TEST_F(KqfxSearch, IncludeFileOfOtherAtomsIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(load("cyclohexane"));
    std::snprintf(outname, sizeof outname, "%s", "other.vrx");
    set_append_flag(0);
    ASSERT_EQ(VRXFOUT(1), 1);
    ASSERT_NO_FATAL_FAILURE(load("butane"));
    std::snprintf(indir, sizeof indir, "%s", outdir);
    kqfxset.includeflag = 1;
    kqfxset.includefmt = FMT_VRX;
    std::snprintf(kqfxset.includefile, sizeof kqfxset.includefile, "%s", "other.vrx");
    const KqfxOutcome out = run_kqfx_search();
    EXPECT_EQ(out.message.rfind("The structures of the include file other.vrx do not have the atoms of the "
                                "structure searched; the search is not seeded\n",
                                0),
              0u)
        << out.message;
    const auto confs = result("butane2.vrx");
    ASSERT_EQ(confs.size(), 3u);
    EXPECT_NEAR(confs[0].energy, -5.076, 0.005);
}

TEST_F(KqfxSearch, CyclohexaneChairIsLowest)
{
    ASSERT_NO_FATAL_FAILURE(load("cyclohexane"));
    kqfxset.max = 300;
    run_kqfx_search();
    auto confs = result("cyclohexane2.vrx");
    if (confs.empty())
        confs = result("cyclohexane1.vrx");
    ASSERT_FALSE(confs.empty());
    // Chair: ring torsions alternate in sign near 55 degrees.
    const int ring[6] = {1, 2, 3, 4, 5, 6};
    double prev = 0.0;
    for (int k = 0; k < 6; ++k) {
        const double t = dihedral_of(confs[0], ring[k], ring[(k + 1) % 6], ring[(k + 2) % 6], ring[(k + 3) % 6]);
        EXPECT_NEAR(std::fabs(t), 55.0, 6.0);
        if (k > 0) {
            EXPECT_LT(t * prev, 0.0);
        }
        prev = t;
    }
    EXPECT_NEAR(confs[0].energy, -3.5609, 0.005);   // RDKit's lowest MMFF94 energy
}

TEST_F(KqfxSearch, ReproducibleFromItsSeed)
{
    std::vector<Conformer> runs[2];
    for (int r = 0; r < 2; ++r) {
        reset_kqfx();
        ASSERT_NO_FATAL_FAILURE(load("butane", 11));
        kqfxset.min = 6;
        run_kqfx_search();
        runs[r] = result("butane2.vrx");
        ASSERT_FALSE(runs[r].empty());
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    for (std::size_t k = 0; k < runs[0].size(); ++k) {
        EXPECT_EQ(runs[0][k].energy, runs[1][k].energy);
        EXPECT_EQ(runs[0][k].xyz, runs[1][k].xyz);
    }
}

TEST_F(KqfxSearch, StopProcessSortsWhatWasFoundAndShowsTheLowest)
{
    ASSERT_NO_FATAL_FAILURE(load("butane"));
    kqfxset.min = 1000;
    kqfxset.dup = 1000;
    headless::script_search_button(4, KST_FINISH);
    const KqfxOutcome out = run_kqfx_search();
    EXPECT_EQ(out.status, KST_FINISH);
    EXPECT_TRUE(out.reminimize);
    EXPECT_EQ(out.message, "Kqfx job butane is finished. The lowest energy structure will be displayed");
    EXPECT_TRUE(out.done) << "a finished search is reported as work done, not as a fault";
    EXPECT_EQ(kqfxrun.nminimized, 5);   // the start and four loop passes
    const auto confs = result("butane1.vrx");
    ASSERT_FALSE(confs.empty());
    for (std::size_t k = 1; k < confs.size(); ++k)
        EXPECT_LE(confs[k - 1].energy, confs[k].energy);
    EXPECT_FALSE(exists("butane2.vrx"));
    EXPECT_FALSE(exists("butane.tmp"));
    EXPECT_EQ(headless::search_window_open(), 0);
}

TEST_F(KqfxSearch, EscapeEndsTheSearchAsStopProcess)
{
    ASSERT_NO_FATAL_FAILURE(load("butane"));
    kqfxset.min = 1000;
    kqfxset.dup = 1000;
    kqfxset.max = 2000;
    headless::script_escape_at_poll(40);
    const KqfxOutcome out = run_kqfx_search();
    EXPECT_EQ(out.status, KST_FINISH);
    EXPECT_FALSE(result("butane1.vrx").empty());
    EXPECT_EQ(get_abort_flag(), 0);
}

TEST_F(KqfxSearch, StopQuitRunsTheSecondCycle)
{
    ASSERT_NO_FATAL_FAILURE(load("butane"));
    kqfxset.min = 1000;
    kqfxset.dup = 1000;
    headless::script_search_button(12, KST_STOP);
    const KqfxOutcome out = run_kqfx_search();
    EXPECT_EQ(out.status, KST_STOP);
    const auto first = result("butane1.vrx");
    const auto second = result("butane2.vrx");
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(second.size(), first.size());
    for (std::size_t k = 1; k < second.size(); ++k)
        EXPECT_LE(second[k - 1].energy, second[k].energy);
    // The second cycle's own settings are not left behind.
    EXPECT_EQ(kqfxset.min, 1000);
    EXPECT_EQ(kqfxset.dup, 1000);
    EXPECT_EQ(kqfxset.Ecut, 1);
}

// The result files hold QFX types and are read back while MMFF94's file is
// loaded. Pheniramine's pyridine nitrogen (QFX 37, MMFF94 38) once came back
// as a carbon: the second cycle then minimized a different molecule and
// reported 49.71 kcal/mol, 8 below RDKit's lowest MMFF94 energy 57.9768.
TEST_F(KqfxSearch, TheSecondCycleAndTheShownResultKeepAPyridineNitrogen)
{
    ASSERT_NO_FATAL_FAILURE(load("pheniramine"));
    ASSERT_EQ(atoms[18].atnum, 7);
    kqfxset.min = 1000;
    kqfxset.dup = 1000;
    headless::script_search_button(30, KST_STOP);
    const KqfxOutcome out = run_kqfx_search();
    EXPECT_EQ(out.status, KST_STOP) << out.message;
    // The shown structure is the second result's lowest, with its nitrogen.
    EXPECT_EQ(atoms[18].atnum, 7);
    EXPECT_EQ(atoms[18].type_mmff, 38);
    const auto first = result("pheniramine1.vrx");
    const auto second = result("pheniramine2.vrx");
    ASSERT_GE(first.size(), 2u);
    ASSERT_FALSE(second.empty());
    // Re-minimizing a first-cycle conformer cannot go far below it.
    EXPECT_GT(second[0].energy, first[0].energy - 0.5);
}

TEST_F(KqfxSearch, PausedSearchContinuesToTheUninterruptedResult)
{
    ASSERT_NO_FATAL_FAILURE(load("butane", 99));
    kqfxset.min = 30;
    const KqfxOutcome uninterrupted = run_kqfx_search();
    const auto whole = result("butane2.vrx");
    ASSERT_FALSE(whole.empty());
    std::filesystem::remove(dir_.file("butane2.vrx"));

    reset_kqfx();
    ASSERT_NO_FATAL_FAILURE(load("butane", 99));
    kqfxset.min = 30;
    headless::script_search_button(9, KST_RESTART);
    KqfxOutcome out = run_kqfx_search();
    ASSERT_EQ(out.status, KST_RESTART);
    EXPECT_EQ(out.message, "Restart file butane.rst writen");
    EXPECT_TRUE(out.done);
    EXPECT_TRUE(exists("butane.rst"));
    EXPECT_TRUE(exists("butane.rms"));
    EXPECT_TRUE(exists("butane.tmp"));
    EXPECT_FALSE(exists("butane2.vrx"));
    // A fresh program state: only the files carry the run on.
    headless::script_search_button(0, 0);
    reset_kqfx();
    empty_structure_tables();
    std::snprintf(indir, sizeof indir, "%s", outdir);
    std::snprintf(inname, sizeof inname, "butane.rst");
    out = restart_kqfx_search();
    const auto continued = result("butane2.vrx");
    EXPECT_EQ(out.minimized, uninterrupted.minimized);
    EXPECT_EQ(out.emin, uninterrupted.emin);
    ASSERT_EQ(continued.size(), whole.size());
    for (std::size_t k = 0; k < whole.size(); ++k)
        EXPECT_NEAR(continued[k].energy, whole[k].energy, 1e-6);
}

TEST_F(KqfxSearch, ASetUpThatFailsIsReportedAndWritesNothing)
{
    natom = 0;
    ffchoice.ffsel = FF_MMFF94;
    std::snprintf(outname, sizeof outname, "empty.vrx");
    set_kqfx_defaults();
    kqfxset.Method = 2;
    const KqfxOutcome out = run_kqfx_search();
    EXPECT_EQ(out.message, "Error setting up KQFX Job");
    EXPECT_EQ(out.caption, "Error");
    EXPECT_FALSE(exists("empty.tmp"));
    EXPECT_EQ(headless::search_window_open(), 0);
}

// Every search shows what the set-up had to say before it reports that the
// set-up failed: an atom MMFF94 cannot type (a helium on pentane) gives the
// typing message, then the search's own refusal, and no result file.
TEST_F(KqfxSearch, EverySearchShowsTheSetUpsMessages)
{
    struct Case {
        const char* name;
        KqfxOutcome (*run)();
    } cases[] = {
        {"random", [] { return run_kqfx_search(); }},
        {"distance geometry", [] { return run_distgeom_search(); }},
        {"systematic", [] { return run_systematic_search(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(load("pentane"));
        kqfxset.Comp = 6;
        querylist().ntor = 0;
        add_rotatable_dihedrals();
        ASSERT_GT(querylist().ntor, 0);
        set_field(kqfxset.result1, std::string(kqfxset.jobname) + "_1.vrx");
        set_field(kqfxset.result2, std::string(kqfxset.jobname) + "_2.vrx");
        atoms[natom].atnum = 2;   // helium
        atoms[natom].type_mmff = 0;
        headless::clear();
        const KqfxOutcome out = c.run();
        EXPECT_EQ(out.message, "Error setting up KQFX Job");
        std::string first_error;
        for (const headless::Shown& m : headless::shown())
            if (m.kind == "error" && first_error.empty())
                first_error = m.text;
        EXPECT_EQ(first_error.rfind("Error setting atom types in FField: ", 0), 0u) << first_error;
        EXPECT_FALSE(exists("pentane_1.vrx"));
        EXPECT_EQ(headless::search_window_open(), 0);
    }
}

} // namespace
