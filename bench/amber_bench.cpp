// AMBER parameter assignment for a 19,000-atom protein: the capped
// tripeptide fixture (tests/data/gromacs/tripeptide.pdb, 62 atoms) copied 306
// times side by side. Timed separately: the residue typing (template match of
// every residue), the bonded parameters, and the residue charges; the
// interaction lists are made outside the timed part.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "base/filestate.h"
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

constexpr int COPIES = 306;

// The fixture read, typed for AMBER and copied COPIES times, 12 A apart.
bool build_protein()
{
    headless::clear();
    std::snprintf(progdir, sizeof progdir, "%s", VX_TEST_DATA "/../../data");
    load_ff_params(FF_QFX);
    copy_qfx_types();
    load_ff_params(FF_AMBER);
    empty_structure_tables();
    std::snprintf(indir, sizeof indir, "%s", VX_TEST_DATA "/gromacs");
    std::snprintf(inname, sizeof inname, "%s", "tripeptide.pdb");
    if (read_pdb(1, 0) != 1)
        return false;
    type_atoms();
    const int n = natom;
    for (int c = 1; c < COPIES; ++c) {
        for (int i = 1; i <= n; ++i) {
            Atom& a = atoms[c * n + i];
            a = atoms[i];
            a.x += 12.0 * (c % 18);
            a.y += 12.0 * (c / 18);
            for (int s = 0; s < MAXIAT; ++s)
                if (a.iat[s] != 0)
                    a.iat[s] += c * n;
        }
    }
    natom = COPIES * n;
    rebuild_bond_list();
    FField(FF_AMBER);
    return true;
}

// Runs f with the program's standard output sent to /dev/null.
template <class F>
void quietly(F f)
{
    std::fflush(stdout);
    const int saved = dup(1), null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    f();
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
    quietly([&] {
        set_ffterms();
        build_ff_bonds();
        get_angles();
        alloc_calc_arrays();
        torsion_setup();
        ring_setup();
    });
    for (auto _ : state) {
        assign_bonded_params(nullptr);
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
        std::vector<char> charged = amber_residue_charges();
        benchmark::DoNotOptimize(charged.data());
    }
    state.counters["atoms"] = natom;
    empty_structure_tables();
}
BENCHMARK(BM_AmberResidueCharges19k)->Unit(benchmark::kMillisecond);

} // namespace
