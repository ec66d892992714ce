// Keeping the structure before a calculation and putting it back: the cost
// follows the structure's size (chains of N atoms), not the table's 20,000
// records.
#include <benchmark/benchmark.h>

#include <cstring>

#include "files/keepstructure.h"
#include "model/atomclear.h"
#include "model/atoms.h"
#include "model/edit.h"

namespace {

void chain(int n)
{
    empty_structure_tables();
    for (int i = 1; i <= n; ++i) {
        clear_atom_record(i);
        atoms[i].type = 1;
        atoms[i].atnum = 6;
        atoms[i].x = 1.5 * i;
        std::strcpy(atoms[i].name, "C");
    }
    natom = n;
    for (int i = 1; i < n; ++i)
        make_bond(i, i + 1, 1);
    rebuild_bond_list();
}

void BM_KeepAndRestore(benchmark::State& state)
{
    chain(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        KeptStructure kept;
        kept.restore();
        benchmark::ClobberMemory();
    }
    state.counters["atoms"] = natom;
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_KeepAndRestore)->RangeMultiplier(4)->Range(64, 16384)->Complexity();

} // namespace
