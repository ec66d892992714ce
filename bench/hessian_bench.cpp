// One assembly of the sparse Hessian (assemble_hessian) of a structure read
// from the PDB file named by VX_HESS_PDB (tests/tools/alkane_chain.py writes
// n-alkanes of any length), after the program's own set-up:
//   0  MM3 (its hydrogen-bond pairs and bond dipoles on)
//   1  MMFF94 with GB/SA (Still radii)
//   2  QFX (bond dipoles, hydrogen bonds)
//   3  MMFF94 with GB/SA, every other term switched off after the set-up
//      (the GB/SA rows alone)
//   4  MM3, bond stretching alone (on a polyether, tests/tools/peg_chain.py,
//      the rows of the C-O bonds shifted by their dihedrals)
//   5  MMFF94 without solvation (its buffered charges reach 100 A)
//   6  AMBER (its charges reach 100 A)
// BM_StructureGradient times one energy + gradient under kinds 5 and 6.
// VX_THREADS (when set) gives the threads the pair sums may use.
// The counters give the element count, the trace of the diagonal and a
// digest of every stored element, so two builds can be seen to assemble the
// same matrix.
// The element cut-off is the truncated Newton stage's for a gradient RMS
// below 1: min(0.001 N, 0.1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/filestate.h"
#include "base/log.h"
#include "base/parallel.h"
#include "calc/calc.h"
#include "calc/setup.h"
#include "calc/sparsehess.h"
#include "calc/terms.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/pdb.h"
#include "model/atoms.h"

namespace {

bool set_up(int kind)
{
    const char* path = std::getenv("VX_HESS_PDB");
    if (path == nullptr)
        return false;
    if (const char* t = std::getenv("VX_THREADS"))
        set_pair_threads(std::max(1, std::atoi(t)));
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    show_status(load_ff_params(FF_QFX));
    copy_qfx_types();
    empty_structure_tables();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", path);
    if (read_pdb(1, 0) != 1 || natom == 0)
        return false;
    show_status(type_atoms());
    const int ff[] = {FF_MM3, FF_MMFF94, FF_QFX, FF_MMFF94, FF_MM3, FF_MMFF94, FF_AMBER};
    const bool solv = kind == 1 || kind == 3;
    ffchoice.ffsel = ff[kind];
    ffterms.use_gbsa = solv ? 1 : 0;
    gbsa.method = solv ? GB_STILL : GB_NONE;
    if (!setup_calculation().ok())
        return false;
    if (kind == 3) {
        for (int t = 0; t < nenergy_terms; ++t)
            ffterms.*energy_terms[t].use = 0;
        ffterms.use_gbsa = 1;
    }
    if (kind == 4) {
        for (int t = 0; t < nenergy_terms; ++t)
            ffterms.*energy_terms[t].use = 0;
        ffterms.use_bond = 1;
    }
    terms_gradient();   // the state a minimizer's Hessian call finds
    return true;
}

void BM_HessianAssembly(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    if (!set_up(kind)) {
        state.SkipWithError("VX_HESS_PDB not set or the structure did not set up");
        return;
    }
    const double cut = std::min(0.001 * natom, 0.1);
    SparseHessian h;
    for (auto _ : state) {
        const bool fits = assemble_hessian(h, cut);
        benchmark::DoNotOptimize(fits);
    }
    state.counters["atoms"] = natom;
    state.counters["elements"] = static_cast<double>(h.count());
    double trace = 0.0;
    for (double d : h.hdiag)
        trace += d;
    state.counters["trace"] = trace;
    // Digest of the elements: each value's bits and column, mixed in order.
    std::uint64_t digest = 1469598103934665603ull;
    auto mix = [&](std::uint64_t v) { digest = (digest ^ v) * 1099511628211ull; };
    for (double d : h.hdiag)
        mix(std::bit_cast<std::uint64_t>(d));
    for (std::size_t k = 0; k < h.hval.size(); ++k) {
        mix(std::bit_cast<std::uint64_t>(h.hval[k]));
        mix(static_cast<std::uint64_t>(h.hindex[k]));
    }
    state.counters["digest"] = static_cast<double>(digest >> 12);
    end_calculation();
}
// One energy + gradient of the same structure (the work of one step of a
// minimizer), after the same set-up.
void BM_StructureGradient(benchmark::State& state)
{
    if (!set_up(static_cast<int>(state.range(0)))) {
        state.SkipWithError("VX_HESS_PDB not set or the structure did not set up");
        return;
    }
    double e = 0.0;
    for (auto _ : state) {
        e = terms_gradient();
        benchmark::DoNotOptimize(e);
    }
    state.counters["atoms"] = natom;
    state.counters["energy"] = e;
    end_calculation();
}
BENCHMARK(BM_StructureGradient)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_HessianAssembly)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Arg(5)->Arg(6)->Unit(benchmark::kMillisecond);

} // namespace
