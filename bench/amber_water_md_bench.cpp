// AMBER dynamics of a 5,184-atom TIP3P water box: the box of
// dynamics_bench.cpp (the eight-water cluster of tests/data/calc/water8.sdf
// copied 6 x 6 x 6 times on a 6.2 A grid, 37.2 A cube) read as a PDB file
// of HOH residues, the box set on it, the AMBER set-up of a
// calculation (TIP3P types and charges, Ewald set-up kewald: alpha, grid,
// B-spline order; 9 A Ewald and 10 A van der Waals cut-offs), then 1 fs
// steps from 300 K with the O-H bonds held by RATTLE, as a run from the menu
// makes them.
//
//   BM_AmberWaterMd/<steps>      timed steps with the temperature coupling on
//   BM_AmberWaterNve/<steps>     coupling off after 200 coupled steps; the
//                                total energy drift (kcal/mol/ps, slope of a
//                                least-squares line through every step) and
//                                its spread are reported as counters
//
// VX_THREADS (when set) gives the number of threads the pair loops and the
// reciprocal sum may use. For a comparison at a peer's settings,
// VX_EWALD_CUT sets the real-space Ewald cut-off before the set-up (the
// coefficient follows from it) and VX_PME_ORDER the B-spline order after it;
// the program itself always takes 9 A and order 8. tests/tools/openmm_amber_water_md.py times OpenMM
// on the same box at the same alpha, grid and cut-off.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/log.h"
#include "base/parallel.h"
#include "calc/calc.h"
#include "calc/dynamics.h"
#include "calc/setup.h"
#include "forcefield/assign/ewald.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "formats/pdb.h"
#include "model/atoms.h"
#include "model/edit.h"

namespace {

constexpr int COPIES = 6;
constexpr double SPACING = 6.2;

// The eight waters of tests/data/calc/water8.sdf (oxygen, hydrogen,
// hydrogen) copied COPIES^3 times on a SPACING grid, as a PDB file of HOH
// residues.
bool write_pdb(const std::string& pdb)
{
    std::ifstream in(std::string(VX_TEST_DATA) + "/calc/water8.sdf");
    std::string line;
    std::vector<double> xyz;
    for (int k = 0; k < 4 && std::getline(in, line); ++k) {
    }
    for (int k = 0; k < 24 && std::getline(in, line); ++k) {
        std::istringstream ls(line);
        double x, y, z;
        ls >> x >> y >> z;
        xyz.insert(xyz.end(), {x, y, z});
    }
    std::FILE* out = std::fopen(pdb.c_str(), "w");
    if (xyz.size() != 72 || out == nullptr) {
        if (out != nullptr)
            std::fclose(out);
        return false;
    }
    static const char* const NAMES[3] = {"O  ", "H1 ", "H2 "};
    int n = 0;
    for (int c = 0; c < COPIES * COPIES * COPIES; ++c) {
        const double off[3] = {SPACING * (c % COPIES), SPACING * ((c / COPIES) % COPIES),
                               SPACING * (c / (COPIES * COPIES))};
        for (int a = 0; a < 24; ++a, ++n)
            std::fprintf(out, "ATOM  %5d  %s HOH  %4d    %8.3f%8.3f%8.3f  1.00  0.00           %c\n", n + 1,
                         NAMES[a % 3], (n / 3 + 1) % 10000, xyz[3 * a] + off[0], xyz[3 * a + 1] + off[1],
                         xyz[3 * a + 2] + off[2], a % 3 == 0 ? 'O' : 'H');
    }
    std::fprintf(out, "END\n");
    std::fclose(out);
    return true;
}

// VX_BOX_PDB names a solvated structure (PDB, HOH waters) to run instead of
// the water box, VX_BOX_EDGE its cubic edge in Angstrom.
const char* box_pdb() { return std::getenv("VX_BOX_PDB"); }

bool setup_box()
{
    std::string dir = "/tmp";
    std::string name = "vx_amber_water_bench.pdb";
    double edge = SPACING * COPIES;
    if (box_pdb() != nullptr) {
        const std::string path = box_pdb();
        const std::size_t slash = path.find_last_of('/');
        dir = slash == std::string::npos ? "." : path.substr(0, slash);
        name = slash == std::string::npos ? path : path.substr(slash + 1);
        const char* e = std::getenv("VX_BOX_EDGE");
        edge = e != nullptr ? std::atof(e) : 0.0;
    } else if (!write_pdb(dir + "/" + name)) {
        return false;
    }
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    show_status(load_ff_params(FF_QFX));
    copy_qfx_types();
    empty_structure_tables();
    std::snprintf(indir, sizeof indir, "%s", dir.c_str());
    std::snprintf(inname, sizeof inname, "%s", name.c_str());
    if (read_pdb(1, 0) != 1 || (box_pdb() == nullptr && natom != 5184) || !(edge > 0.0))
        return false;
    ffchoice.ffsel = FF_AMBER;
    // The water box counts its waters; a structure read from a file is one
    // molecule as far as wrapping goes (the sums take the nearest image).
    pbcbox.nmol = box_pdb() == nullptr ? natom / 3 : 1;
    pbcbox.a = pbcbox.b = pbcbox.c = edge;
    if (const char* c = std::getenv("VX_EWALD_CUT"))
        ewaldcut = std::atof(c);
    if (!setup_calculation().ok())
        return false;
    if (const char* o = std::getenv("VX_PME_ORDER")) {
        const int order = std::atoi(o);
        if (order < 3 || order > MAXBSORDER)
            return false;
        ewald.bsorder = order;
        bspline_moduli();
    }
    return true;
}

// The log into a scratch file, the threads, the box set up and the run's
// arrays and velocities made; false (benchmark skipped) when the set-up fails.
bool start_run(benchmark::State& state, std::FILE*& sink)
{
    sink = std::tmpfile();
    outfile = sink;
    const char* t = std::getenv("VX_THREADS");
    set_pair_threads(t != nullptr ? std::atoi(t) : 1);
    if (!setup_box()) {
        state.SkipWithError("set-up failed");
        return false;
    }
    alloc_dynamics_arrays();
    setup_rattle(0);
    init_velocities(300.0);
    return true;
}

void end_run(std::FILE* sink)
{
    free_dynamics_arrays();
    end_calculation();
    outfile = nullptr;
    std::fclose(sink);
}

void BM_AmberWaterMd(benchmark::State& state)
{
    std::FILE* sink = nullptr;
    if (!start_run(state, sink))
        return;
    const int steps = static_cast<int>(state.range(0));
    dynamics_loop(1, 10, 0.001, 300.0, 1.0, 0);   // warm-up
    int first = 11;
    const std::clock_t c0 = std::clock();
    const auto w0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        dynamics_loop(first, first + steps - 1, 0.001, 300.0, 1.0, 0);
        first += steps;
    }
    // Processor time of every thread of the process, and wall time, per step.
    state.counters["process_cpu_ms_per_step"] =
        1000.0 * static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC / (steps * state.iterations());
    state.counters["atoms"] = natom;
    state.counters["alpha"] = ewald.alpha;
    state.counters["grid"] = ewald.nfft1;
    state.counters["order"] = ewald.bsorder;
    state.counters["threads"] = pair_threads();
    state.counters["wall_ms_per_step"] =
        1000.0 * std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count() /
        (steps * state.iterations());
    end_run(sink);
}

void BM_AmberWaterNve(benchmark::State& state)
{
    std::FILE* sink = nullptr;
    if (!start_run(state, sink))
        return;
    dynamics_loop(1, 200, 0.001, 300.0, 1.0, 0);
    dynstate.coupling = 0;
    const int steps = static_cast<int>(state.range(0));
    double sx = 0, sy = 0, sxx = 0, sxy = 0, lo = 1e300, hi = -1e300;
    for (auto _ : state) {
        for (int s = 0; s < steps; ++s) {
            dynamics_loop(201 + s, 201 + s, 0.001, 300.0, 0.0, 0);
            const double t = 0.001 * (s + 1), e = dynlast.etot;
            sx += t;
            sy += e;
            sxx += t * t;
            sxy += t * e;
            lo = std::min(lo, e);
            hi = std::max(hi, e);
        }
    }
    const double n = steps;
    state.counters["drift_kcal_per_ps"] = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    state.counters["spread_kcal"] = hi - lo;
    state.counters["threads"] = pair_threads();
    dynstate.coupling = 1;
    end_run(sink);
}

} // namespace

// VX_MD_STEPS: timed steps (default 100); VX_NVE_STEPS: steps of the
// constant-energy run (default 1000, 1 ps).
BENCHMARK(BM_AmberWaterMd)
    ->Arg(std::getenv("VX_MD_STEPS") != nullptr ? std::atoi(std::getenv("VX_MD_STEPS")) : 100)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_AmberWaterNve)
    ->Arg(std::getenv("VX_NVE_STEPS") != nullptr ? std::atoi(std::getenv("VX_NVE_STEPS")) : 1000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
