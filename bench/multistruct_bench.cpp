// The structure browser and the analysis table over 1,000 conformers of
// 1-butanol in one SD file (tests/data/packed/conf1000.tar.xz, unpacked by
// the build): one browser step (the structure read, bonded, typed, coloured
// and fitted) going forward record by record and jumping about the file,
// and one whole table of two distances, an angle, a dihedral and the
// extents. Counter: the structures read per iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "files/dispatch.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "search/multistruct.h"
#include "search/querylist.h"

namespace {

bool open_conformers()
{
    static bool loaded = false;
    if (!loaded) {
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        loaded = true;
    }
    empty_structure_tables();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", (std::string(VX_TEST_BUILD_DATA) + "/conf1000.sdf").c_str());
    infmt = FMT_SDF;
    check_numfile(infmt);
    return get_nstruct() == 1000;
}

void BM_BrowserStepForward(benchmark::State& state)
{
    if (!open_conformers()) {
        state.SkipWithError("conf1000.sdf not found");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        n = n % 1000 + 1;
        if (read_structure_for(MT_BROWSER, n) != 1) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(natom);
    }
    state.counters["atoms"] = natom;
}
BENCHMARK(BM_BrowserStepForward)->Unit(benchmark::kMicrosecond);

void BM_BrowserStepJump(benchmark::State& state)
{
    if (!open_conformers()) {
        state.SkipWithError("conf1000.sdf not found");
        return;
    }
    unsigned k = 12345;
    for (auto _ : state) {
        k = k * 1103515245u + 12345u;
        const int n = static_cast<int>((k >> 8) % 1000) + 1;
        if (read_structure_for(MT_BROWSER, n) != 1) {
            state.SkipWithError("read failed");
            return;
        }
    }
}
BENCHMARK(BM_BrowserStepJump)->Unit(benchmark::kMicrosecond);

void BM_AnalysisTable1000(benchmark::State& state)
{
    if (!open_conformers()) {
        state.SkipWithError("conf1000.sdf not found");
        return;
    }
    KqfxQueries& q = querylist();
    q = KqfxQueries{};
    add_distance_query(q, 1, 2);
    add_distance_query(q, 1, 5);
    add_angle_query(q, 1, 2, 3);
    add_dihedral_query(q, 1, 2, 3, 4);
    qreport = QueryReport{};
    qreport.boxsize = 1;
    outdir[0] = '\0';
    std::snprintf(outname, sizeof outname, "%s/vx_table_bench_%d.out", P_tmpdir, 1);
    int read = 0;
    for (auto _ : state) {
        headless::clear();
        headless::script_answers({1});
        read = analyze_multi_structure().read;
    }
    std::remove(outname);
    state.counters["structures"] = read;
}
BENCHMARK(BM_AnalysisTable1000)->Unit(benchmark::kMillisecond);

} // namespace
