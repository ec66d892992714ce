// Time and memory of ring perception on a 19,000-atom protein-like
// structure: peptide chains with hydrogens whose side chains carry the
// protein ring kinds (phenyl, indole, imidazole, proline), cross-linked by
// disulphide bridges so that long ring-joining chains survive the pruning.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

#include "forcefield/setup/rings.h"
#include "heapcount.h"
#include "model/atoms.h"

// Heap in use, its peak and the operator new calls (heapcount.h), counted by
// the replaced operator new below.
std::atomic<long long> heap_now{0}, heap_peak{0}, heap_news{0};

namespace {

int put(int atnum)
{
    int i = ++natom;
    clear_atom_record(i);
    atoms[i].atnum = atnum;
    atoms[i].type = atoms[i].type_qfx = atnum == 1 ? 5 : 1;
    return i;
}

void link(int a, int b)
{
    auto add = [](int x, int y) {
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[x].iat[k] == 0) {
                atoms[x].iat[k] = y;
                atoms[x].bo[k] = 1;
                return;
            }
    };
    add(a, b);
    add(b, a);
}

void hydrogens(int a, int n)
{
    for (int k = 0; k < n; ++k)
        link(a, put(1));
}

// A ring of n new atoms fused to nothing; returns the first.
int ring(int n)
{
    int f = put(6);
    int prev = f;
    for (int k = 1; k < n; ++k) {
        int a = put(6);
        link(prev, a);
        prev = a;
    }
    link(prev, f);
    for (int k = 0; k < n; ++k)
        hydrogens(f + k, 1);
    return f;
}

// Side chain on CA by residue kind; returns the sulphur of a cysteine (0 otherwise).
int side_chain(int ca, int kind)
{
    int cb = put(6);
    link(ca, cb);
    hydrogens(cb, 2);
    switch (kind) {
    case 0: {   // phenylalanine
        link(cb, ring(6));
        return 0;
    }
    case 1: {   // tryptophan: 5-ring fused to a 6-ring
        int r6 = ring(6);
        int a = put(6), b = put(6), n = put(7);
        link(cb, a);
        link(a, b);
        link(b, n);
        link(n, r6);
        link(a, r6 + 1);
        hydrogens(b, 1);
        hydrogens(n, 1);
        return 0;
    }
    case 2: {   // histidine
        int r5 = ring(5);
        link(cb, r5);
        return 0;
    }
    case 3: {   // cysteine
        int s = put(16);
        link(cb, s);
        return s;
    }
    default: {  // leucine-like chain
        int cg = put(6), cd = put(6);
        link(cb, cg);
        link(cg, cd);
        hydrogens(cg, 2);
        hydrogens(cd, 3);
        return 0;
    }
    }
}

// Peptide chains up to about 19,000 atoms; every pair of cysteines bridged.
void build_protein(int target)
{
    empty_structure_tables();
    int kinds[] = {4, 0, 4, 3, 2, 4, 1, 4, 3, 4};
    int prev_c = 0, pending_s = 0, k = 0;
    while (natom < target) {
        int n = put(7), ca = put(6), c = put(6), o = put(8);
        link(n, ca);
        link(ca, c);
        link(c, o);
        hydrogens(n, 1);
        hydrogens(ca, 1);
        if (prev_c != 0)
            link(prev_c, n);
        prev_c = c;
        int s = side_chain(ca, kinds[k++ % 10]);
        if (s != 0) {
            if (pending_s != 0) {
                link(pending_s, s);
                pending_s = 0;
            } else {
                pending_s = s;
            }
        }
        if (k % 150 == 0)
            prev_c = 0;   // a new chain
    }
}

void BM_PerceiveRings19k(benchmark::State& state)
{
    build_protein(19000);
    long long extra = 0;
    for (auto _ : state) {
        long long base = heap_now.load();
        heap_peak = base;
        show_status(perceive_rings());
        extra = std::max(extra, heap_peak.load() - base);
        benchmark::DoNotOptimize(rings.nring);
    }
    state.counters["atoms"] = natom;
    state.counters["rings"] = rings.nring;
    state.counters["peak_heap_kB"] = static_cast<double>(extra) / 1024.0;
    empty_structure_tables();
}
BENCHMARK(BM_PerceiveRings19k)->Unit(benchmark::kMillisecond);

} // namespace

// Every allocation carries its size in front so that the counts stay exact.
void* operator new(std::size_t n)
{
    auto* p = static_cast<std::size_t*>(std::malloc(n + sizeof(std::max_align_t)));
    if (p == nullptr)
        throw std::bad_alloc();
    ++heap_news;
    *p = n;
    long long now = heap_now += static_cast<long long>(n);
    long long peak = heap_peak.load();
    while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
    }
    return reinterpret_cast<char*>(p) + sizeof(std::max_align_t);
}

void operator delete(void* q) noexcept
{
    if (q == nullptr)
        return;
    auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - sizeof(std::max_align_t));
    heap_now -= static_cast<long long>(*p);
    std::free(p);
}

void operator delete(void* q, std::size_t) noexcept { operator delete(q); }

// The no-throw forms (std::stable_sort's buffer) must carry the same header,
// or the delete above reads before a block that has none.
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    try {
        return operator new(n);
    } catch (...) {
        return nullptr;
    }
}

void operator delete(void* q, const std::nothrow_t&) noexcept { operator delete(q); }
