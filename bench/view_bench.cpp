// The per-frame work of the view that does not draw, at 5,000 and 19,000
// atoms: applying a drag's rotation to the atoms, refitting the view, and
// finding the hydrogen-bond lines. Each must grow linearly with the atoms.
#include <benchmark/benchmark.h>

#include <random>
#include <utility>
#include <vector>

#include "ui/redraw.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "graphics/clientsize.h"
#include "graphics/mouse.h"

namespace {

// Water-like units: an oxygen with one hydrogen-bond hydrogen and one lone pair.
void build(int n)
{
    empty_structure_tables();
    std::mt19937 g(11);
    const double side = std::cbrt(n / 3 * 30.0);   // about 30 A^3 per water
    std::uniform_real_distribution<double> d(0.0, side);
    while (natom + 3 <= n) {
        const double x = d(g), y = d(g), z = d(g);
        const int o = ++natom;
        atoms[o] = Atom{};
        atoms[o].x = x, atoms[o].y = y, atoms[o].z = z;
        atoms[o].type_qfx = 6;
        atoms[o].atnum = 8;
        const int h = ++natom;
        atoms[h] = Atom{};
        atoms[h].x = x + 0.96, atoms[h].y = y, atoms[h].z = z;
        atoms[h].type_qfx = 21;
        atoms[h].atnum = 1;
        const int lp = ++natom;
        atoms[lp] = Atom{};
        atoms[lp].x = x - 0.3, atoms[lp].y = y + 0.3, atoms[lp].z = z;
        atoms[lp].type_qfx = 20;
        atoms[o].iat[0] = h;
        atoms[o].iat[1] = lp;
        atoms[o].bo[0] = atoms[o].bo[1] = 1;
        atoms[h].iat[0] = o;
        atoms[h].bo[0] = 1;
        atoms[lp].iat[0] = o;
        atoms[lp].bo[0] = 1;
    }
    client_w = 960;
    client_h = 911;
    derive_client_sizes();
    set_drawing_area(0);
    reset_dials();
}

void BM_DragRotation(benchmark::State& state)
{
    build(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        drag_dials(KEY_RBUTTON, 3, 2);
        settle_view_motions();
    }
    state.SetItemsProcessed(state.iterations() * natom);
}
BENCHMARK(BM_DragRotation)->Arg(5000)->Arg(19000);

void BM_FitView(benchmark::State& state)
{
    build(static_cast<int>(state.range(0)));
    for (auto _ : state)
        fit_view();
    state.SetItemsProcessed(state.iterations() * natom);
}
BENCHMARK(BM_FitView)->Arg(5000)->Arg(19000);

void BM_HydrogenBondLines(benchmark::State& state)
{
    build(static_cast<int>(state.range(0)));
    std::vector<std::pair<int, int>> pairs;
    for (auto _ : state) {
        find_hbond_pairs(pairs);
        benchmark::DoNotOptimize(pairs.data());
    }
    state.counters["pairs"] = static_cast<double>(pairs.size());
    state.SetItemsProcessed(state.iterations() * natom);
}
BENCHMARK(BM_HydrogenBondLines)->Arg(5000)->Arg(19000);

} // namespace
