// Time of the template and nucleic-acid builders on chains a chemist builds:
// a 100-residue peptide joined residue by residue from the amino-acid
// library as an alpha helix, and a 50-base-pair B-DNA double strand built and
// paired by the Nucleosides palette's Build Double.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "base/filestate.h"
#include "edit/nucleic.h"
#include "edit/templates.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"

namespace {

void load_qfx()
{
    static bool loaded = false;
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    if (loaded)
        return;
    clear_parameters();
    show_status(load_parameter_file("qfxconst.prm"));
    copy_qfx_types();
    ffchoice.ffparm = FF_QFX;
    loaded = true;
}

void BM_Peptide100(benchmark::State& state)
{
    load_qfx();
    // Twenty residue kinds in turn, five times.
    const int codes[20] = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
    for (auto _ : state) {
        empty_structure_tables();
        for (int k = 0; k < 100; ++k)
            read_aa_template(codes[k % 20], 1, 0);
        benchmark::DoNotOptimize(natom);
    }
    state.counters["atoms"] = natom;
}
BENCHMARK(BM_Peptide100)->Unit(benchmark::kMillisecond);

void BM_DoubleStrand50(benchmark::State& state)
{
    load_qfx();
    std::string seq;
    for (int k = 0; k < 50; ++k)
        seq += "GATC"[k % 4];
    for (auto _ : state) {
        empty_structure_tables();
        build_double_strand(seq.c_str(), 0, HELIX_B);
        benchmark::DoNotOptimize(natom);
    }
    state.counters["atoms"] = natom;
}
BENCHMARK(BM_DoubleStrand50)->Unit(benchmark::kMillisecond);

} // namespace
