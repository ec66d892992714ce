// Time of the bonded parameter steps over MMFF94 suite molecules: the 30
// copied into tests/data/assign always, and the whole suite (both sets)
// when VORANEX_MMFF94_SUITE names its folder. Reading, typing and the
// interaction lists are made outside the timed part.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "base/filestate.h"
#include "forcefield/assign/assign.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"

namespace {

// Times only the bonded parameter assignment, molecule by molecule, over SD files. run loads the
// MMFF94 tables once and calls assign_all in each iteration; that reads every record again, types
// it, builds its lists in the shared tables and adds up the seconds spent in assign_bonded_params.
// The sum goes to the framework as manual time, so file reading and set-up stay out of the result.
int count_records(const std::string& path)
{
    std::ifstream f(path);
    std::string line;
    int n = 0;
    // rfind with position 0 matches only at the start of a line, so "$$$$" further along does not
    // count. A file that cannot be opened gives 0, and assign_all then passes over it.
    while (std::getline(f, line))
        if (line.rfind("$$$$", 0) == 0)
            ++n;
    return n;
}

// Seconds spent in the parameter steps for every record of the files.
double assign_all(const std::vector<std::string>& files, long& interactions)
{
    double seconds = 0;
    // Reset on each call because run passes the same variable every iteration; the counter
    // therefore describes one pass over the files.
    interactions = 0;
    for (const std::string& file : files) {
        const int n = count_records(file);
        for (int r = 1; r <= n; ++r) {
            empty_structure_tables();
            // inname receives the whole path, so no folder may be left in indir from earlier
            // reading.
            indir[0] = '\0';
            std::snprintf(inname, sizeof inname, "%s", file.c_str());
            if (read_sdf(r, 0) != 1)
                continue;
            show_status(type_atoms());
            set_ffterms();
            Status lists;
            // Leaving here is balanced, since the work arrays are allocated only below; past that
            // point each record must reach free_calc_arrays.
            if (build_ff_bonds(lists) == 0 || get_angles(lists) == 0)
                continue;
            alloc_calc_arrays();
            torsion_setup(lists);
            ring_setup(lists);
            const auto t0 = std::chrono::steady_clock::now();
            assign_bonded_params(nullptr, lists);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            interactions += ffbonds.nffbond + angles.nangle + ntors;
            free_calc_arrays();
        }
    }
    return seconds;
}

void run(benchmark::State& state, const std::vector<std::string>& files)
{
    // The ring set-up prints its counts; keep the benchmark's output clean.
    std::fflush(stdout);
    // The redirection spans the whole timed loop, and descriptor 1 has to be restored before the
    // framework prints its results.
    const int saved = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    headless::clear();
    std::snprintf(progdir, sizeof progdir, "%s", VX_TEST_DATA "/../../data");
    show_status(load_ff_params(FF_QFX));
    copy_qfx_types();
    show_status(load_ff_params(FF_MMFF94));
    long interactions = 0;
    for (auto _ : state)
        state.SetIterationTime(assign_all(files, interactions));
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
    state.counters["interactions"] = static_cast<double>(interactions);
    clear_parameters();
    empty_structure_tables();
}

void BM_AssignMmff94Fixtures(benchmark::State& state) { run(state, {VX_TEST_DATA "/assign/mmff94_params.sdf"}); }
BENCHMARK(BM_AssignMmff94Fixtures)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AssignMmff94Suite(benchmark::State& state)
{
    const char* suite = std::getenv("VORANEX_MMFF94_SUITE");
    if (suite == nullptr) {
        state.SkipWithError("VORANEX_MMFF94_SUITE is not set");
        return;
    }
    run(state, {std::string(suite) + "/MMFF94_dative.sdf", std::string(suite) + "/MMFF94_hypervalent.sdf"});
}
// The count is fixed because with manual time the framework would otherwise choose it from the
// assignment seconds alone, ignoring the longer untimed work around them.
BENCHMARK(BM_AssignMmff94Suite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
