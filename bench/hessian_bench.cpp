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
// The element cut-off is the truncated Newton stage's for a gradient RMS
// below 1: min(0.001 N, 0.1).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/filestate.h"
#include "base/log.h"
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
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    show_status(load_ff_params(FF_QFX));
    copy_qfx_types();
    empty_structure_tables();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", path);
    if (read_pdb(1, 0) != 1 || natom == 0)
        return false;
    show_status(type_atoms());
    const int ff[] = {FF_MM3, FF_MMFF94, FF_QFX, FF_MMFF94, FF_MM3};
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
    end_calculation();
}
BENCHMARK(BM_HessianAssembly)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace
