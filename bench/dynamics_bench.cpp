// Molecular dynamics steps on a periodic box of 5,184 atoms: the eight-water
// cluster of the tests (tests/data/calc/water8.sdf) copied 6 x 6 x 6 times on
// a 6.2 A grid (1,728 waters, 37.2 A cube, about 1.0 g/cm^3), MMFF94, O-H
// bonds constrained, 1 fs steps from 300 K with the temperature coupling on,
// as a run from the menu makes them. tests/tools/openmm_md_speed.py times
// OpenMM on the same coordinates.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "base/filestate.h"
#include "base/log.h"
#include "base/parallel.h"
#include "calc/calc.h"
#include "calc/dynamics.h"
#include "calc/setup.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "support/grid_copies.h"

namespace {

constexpr int COPIES = 6;
constexpr double SPACING = 6.2;

bool build_box()
{
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    show_status(load_ff_params(FF_QFX));
    copy_qfx_types();
    show_status(load_ff_params(FF_MMFF94));
    empty_structure_tables();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", (std::string(VX_TEST_DATA) + "/calc/water8.sdf").c_str());
    if (read_sdf(1, 0) != 1 || natom != 24)
        return false;
    vxtest::copy_on_grid(COPIES, SPACING);
    for (int i = 1; i <= natom; ++i)
        atoms[i].molnum = (i - 1) / 3;
    show_status(type_atoms());
    ffchoice.ffsel = FF_MMFF94;
    pbcbox.nmol = natom / 3;
    pbcbox.a = pbcbox.b = pbcbox.c = SPACING * COPIES;
    return true;
}

void BM_DynamicsWaterBox5k(benchmark::State& state)
{
    std::FILE* sink = std::tmpfile();
    outfile = sink;
    const char* threads = std::getenv("VX_THREADS");
    set_pair_threads(threads != nullptr ? std::atoi(threads) : 1);
    if (!build_box() || !setup_calculation().ok()) {
        state.SkipWithError("set-up failed");
        return;
    }
    alloc_dynamics_arrays();
    setup_rattle(0);
    init_velocities(300.0);
    const int steps = static_cast<int>(state.range(0));
    int first = 1;
    const std::clock_t c0 = std::clock();
    for (auto _ : state) {
        dynamics_loop(first, first + steps - 1, 0.001, 300.0, 1.0, 0);
        first += steps;
    }
    // Processor time of every thread of the process per step.
    state.counters["process_cpu_ms_per_step"] =
        1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC / (steps * state.iterations());
    state.counters["threads"] = pair_threads();
    state.counters["atoms"] = natom;
    state.counters["ms_per_step"] = benchmark::Counter(
        static_cast<double>(steps) / 1000.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    free_dynamics_arrays();
    end_calculation();
    outfile = nullptr;
    std::fclose(sink);
}

} // namespace

// VX_MD_STEPS: steps per timed run (default 1000).
BENCHMARK(BM_DynamicsWaterBox5k)
    ->Arg(std::getenv("VX_MD_STEPS") != nullptr ? std::atoi(std::getenv("VX_MD_STEPS")) : 1000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
