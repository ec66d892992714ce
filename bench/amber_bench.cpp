// AMBER parameter assignment for the 18,972-atom protein of amber_protein.h.
// Timed separately: the residue typing (template match of every residue),
// the bonded parameters, and the residue charges; the interaction lists are
// made outside the timed part.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "amber_protein.h"
#include "forcefield/assign/assign.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/ambertyping.h"
#include "forcefield/typing/typing.h"
#include "formats/pdb.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"

namespace {

// Each benchmark here builds the same protein in the shared tables (atoms, natom, ffbonds, angles,
// ntors), repeats a single stage of the AMBER set-up in its timed loop, and empties the tables
// afterwards. The bonded benchmark also needs interaction lists and work arrays, which it makes
// once before timing with the console silenced. A structure that cannot be read skips the
// benchmark instead of timing empty tables.
bool build_protein() { return amber_protein::build(); }

// Runs f with the program's standard output sent to /dev/null.
template <class F>
void quietly(F f)
{
    // Text already buffered must leave before descriptor 1 is redirected, or it would end up in
    // /dev/null with f's output.
    std::fflush(stdout);
    const int saved = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    f();
    // What f printed may still sit in the stdio buffer; without this flush it would appear on the
    // console once descriptor 1 is restored.
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    close(null);
}

void BM_AmberResidueTyping19k(benchmark::State& state)
{
    if (!build_protein()) {
        state.SkipWithError("cannot read tests/data/gromacs/tripeptide.pdb");
        return;
    }
    for (auto _ : state) {
        type_amber_residues();
        benchmark::DoNotOptimize(atoms[1].type_amber);
    }
    state.counters["atoms"] = natom;
    empty_structure_tables();
}
BENCHMARK(BM_AmberResidueTyping19k)->Unit(benchmark::kMillisecond);

void BM_AmberBondedParams19k(benchmark::State& state)
{
    if (!build_protein()) {
        state.SkipWithError("cannot read tests/data/gromacs/tripeptide.pdb");
        return;
    }
    long interactions = 0;
    Status lists;
    quietly([&] {
        set_ffterms();
        build_ff_bonds(lists);
        get_angles(lists);
        alloc_calc_arrays();
        torsion_setup(lists);
        ring_setup(lists);
    });
    for (auto _ : state) {
        assign_bonded_params(nullptr, lists);
        // Assigned, not added, so the counter reports the interactions of one pass whatever the
        // iteration count.
        interactions = ffbonds.nffbond + angles.nangle + ntors;
    }
    free_calc_arrays();
    state.counters["atoms"] = natom;
    state.counters["interactions"] = static_cast<double>(interactions);
    empty_structure_tables();
}
BENCHMARK(BM_AmberBondedParams19k)->Unit(benchmark::kMillisecond);

void BM_AmberResidueCharges19k(benchmark::State& state)
{
    if (!build_protein()) {
        state.SkipWithError("cannot read tests/data/gromacs/tripeptide.pdb");
        return;
    }
    for (auto _ : state) {
        Status charges;
        // The vector lives inside the loop body, so making and freeing it belong to the measured
        // time.
        std::vector<char> charged = amber_residue_charges(charges);
        benchmark::DoNotOptimize(charged.data());
    }
    state.counters["atoms"] = natom;
    empty_structure_tables();
}
BENCHMARK(BM_AmberResidueCharges19k)->Unit(benchmark::kMillisecond);

} // namespace
