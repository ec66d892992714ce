// Docking runs of K+ into 18-crown-6 (tests/data/search/crown18_6_k.vrx,
// 43 atoms, MMFF94) with the DOCK dialog's defaults, the ion started 4.6 A
// off its site: one whole Dynamic Dock (annealing until it stops, about
// 5,000 rigid moves, each a full energy) and one whole Auto Dock (passes of
// moves, each minimized, until the stop rules end it). Counters: moves,
// minimizations, and the ion's distance from its site at the end.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "base/log.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "formats/vrx.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "search/dock.h"

namespace {

struct Site {
    int ion = 0;
    double x = 0, y = 0, z = 0;
};

// Loads the complex and moves the ion off its site; the site's position
// relative to the first ring oxygen (atom 1) is returned.
bool load_complex(Site& site)
{
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    show_status(load_ff_params(FF_QFX));
    copy_qfx_types();
    empty_structure_tables();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", (std::string(VX_TEST_DATA) + "/search/crown18_6_k.vrx").c_str());
    if (VRXFIN(1, 0) != 1)
        return false;
    rebuild_bond_list();
    ffchoice.ffsel = FF_MMFF94;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum == 19)
            site.ion = i;
    if (site.ion == 0)
        return false;
    atoms[site.ion].substr = 2;
    substr.used[1] = 1;
    site.x = atoms[site.ion].x - atoms[1].x;
    site.y = atoms[site.ion].y - atoms[1].y;
    site.z = atoms[site.ion].z - atoms[1].z;
    atoms[site.ion].z += 4.6;
    std::snprintf(outdir, sizeof outdir, "%s", std::string(P_tmpdir).c_str());
    std::snprintf(outname, sizeof outname, "dock_bench.vrx");
    outfmt = FMT_VRX;
    set_append_flag(0);
    reset_dock_settings();
    return true;
}

// The ion's distance from its site, measured from atom 1 (the host's frame
// moves only by the whole-structure fit at the end of a run, and for Auto
// Dock by the minimizations, which leave the crown close to where it was).
double offset(const Site& s)
{
    return std::hypot(atoms[s.ion].x - atoms[1].x - s.x, atoms[s.ion].y - atoms[1].y - s.y,
                      atoms[s.ion].z - atoms[1].z - s.z);
}

// One whole run per iteration, from the same start each time.
void time_runs(benchmark::State& state, DockOutcome (*run)())
{
    std::FILE* sink = std::tmpfile();
    outfile = sink;
    DockOutcome out;
    Site site;
    for (auto _ : state) {
        state.PauseTiming();
        if (!load_complex(site)) {
            state.SkipWithError("fixture not read");
            break;
        }
        state.ResumeTiming();
        out = run();
    }
    state.counters["moves"] = static_cast<double>(out.moves);
    state.counters["minimizations"] = out.minimized;
    state.counters["ion_offset_A"] = offset(site);
    state.counters["E_best"] = out.best_energy;
    outfile = nullptr;
    std::fclose(sink);
}

void BM_DynamicDockCrownK(benchmark::State& state) { time_runs(state, run_dynamic_dock); }
BENCHMARK(BM_DynamicDockCrownK)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AutoDockCrownK(benchmark::State& state) { time_runs(state, run_auto_dock); }
BENCHMARK(BM_AutoDockCrownK)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
