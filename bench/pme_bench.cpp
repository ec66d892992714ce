// PME charge-charge energy + gradient of a 5,184-atom TIP3P water box
// (tests/data/ewald/water1728.txt, made by OpenMM's Modeller.addSolvent
// through tests/data/ewald/make_water_ewald.py 1728), as the set-up runs it:
// kewald() picks the coefficient, grid and B-spline order from the box and
// the 9 A cut-off; each evaluation checks the neighbour list (cut-off +
// 0.5 A skin) and sums the real-space pairs over it, the self term and the
// PME reciprocal sum with gradient and virial. tests/tools/openmm_pme_speed.py
// times OpenMM's CPU platform on the same box at the same coefficient, grid
// and cut-off (figures in tests/data/ewald/openmm_pme_speed.txt).
//
// The neighbour-list benchmark builds the list of the same liquid at
// 1,296 / 2,592 / 5,184 / 10,368 atoms: the box cut to a quarter and a half
// along x and y, whole, and doubled along x. The cut boxes have 19.1 A edges,
// under three cells of the 9.5 A list cut-off: those axes are searched
// whole (every pair along them tested), so the time per atom is constant
// only from the whole box on. Figures: tests/data/ewald/pme_speed.txt.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "base/parallel.h"
#include "forcefield/assign/ewald.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/nblist.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/terms/ewaldsum.h"
#include "forcefield/terms/pme.h"
#include "model/atoms.h"

namespace {

constexpr double kSkin = 0.5;   // as the charge term's list

struct WaterBox {
    std::map<std::string, double> key;
    double box[3] = {0.0, 0.0, 0.0};
    std::vector<double> xyz{0.0, 0.0, 0.0};   // from atom 1
    std::vector<double> q{0.0};
    std::vector<double> gref{0.0, 0.0, 0.0};
    int n = 0;
};

bool read_box(const std::string& path, WaterBox& w)
{
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ls(line);
        if (std::isalpha(static_cast<unsigned char>(line[0]))) {
            std::string k;
            ls >> k;
            if (k == "box")
                ls >> w.box[0] >> w.box[1] >> w.box[2];
            else
                ls >> w.key[k];
            continue;
        }
        double v[7];
        for (double& t : v)
            ls >> t;
        if (!ls)
            return false;
        w.xyz.insert(w.xyz.end(), v, v + 3);
        w.q.push_back(v[3]);
        w.gref.insert(w.gref.end(), v + 4, v + 7);
        ++w.n;
    }
    return w.n > 0 && w.n % 3 == 0 && w.box[0] > 0.0;
}

const WaterBox* water1728()
{
    static WaterBox w;
    static const bool ok = read_box(std::string(VX_TEST_DATA) + "/ewald/water1728.txt", w);
    return ok ? &w : nullptr;
}

// The Ewald set-up of the program for this box: charges into the atom
// table, the box into pbcbox, kewald() at the start-up cut-off.
bool ewald_setup(const WaterBox& w)
{
    if (w.n >= MAXATOM_USABLE)
        return false;
    natom = w.n;
    for (int i = 1; i <= w.n; ++i) {
        atoms[i].charge = w.q[static_cast<std::size_t>(i)];
        atoms[i].x = w.xyz[3 * static_cast<std::size_t>(i)];
        atoms[i].y = w.xyz[3 * static_cast<std::size_t>(i) + 1];
        atoms[i].z = w.xyz[3 * static_cast<std::size_t>(i) + 2];
    }
    pbcbox.a = w.box[0];
    pbcbox.b = w.box[1];
    pbcbox.c = w.box[2];
    ewaldcut = 9.0;
    ffterms.use_ewald = 1;
    Status st;
    return kewald(st) == 1;
}

EwaldSystem system_of(const WaterBox& w)
{
    EwaldSystem s;
    s.n = w.n;
    s.xyz = w.xyz.data();
    s.q = w.q.data();
    for (int k = 0; k < 3; ++k)
        s.box[k] = w.box[k];
    s.alpha = ewald.alpha;
    s.cut = ewaldcut;
    // O-H, O-H and H-H of each water are excluded, as the set-up's 1-2 and
    // 1-3 partners make them.
    for (int o = 1; o + 2 <= w.n; o += 3)
        s.scaled.insert(s.scaled.end(), {{o, o + 1, 1.0}, {o, o + 2, 1.0}, {o + 1, o + 2, 1.0}});
    return s;
}

PmeGrid grid()
{
    PmeGrid g;
    g.order = ewald.bsorder;
    g.bsmod[0] = ewald.bsmod1.data();
    g.bsmod[1] = ewald.bsmod2.data();
    g.bsmod[2] = ewald.bsmod3.data();
    return g;
}

struct PmeCase {
    const WaterBox* w = nullptr;
    EwaldSystem s;
    NeighbourList list;
    PmePlan plan;
    std::vector<double> g;
};

// VX_THREADS (when set): the threads the sums may use.
bool prepare(PmeCase& c, benchmark::State& state)
{
    const char* t = std::getenv("VX_THREADS");
    set_pair_threads(t != nullptr ? std::atoi(t) : 1);
    state.counters["threads"] = pair_threads();
    c.w = water1728();
    if (c.w == nullptr || !ewald_setup(*c.w)) {
        state.SkipWithError("water box or Ewald set-up failed");
        return false;
    }
    c.s = system_of(*c.w);
    c.list.build(c.s.n, c.s.xyz, c.s.cut, kSkin, c.s.box, nullptr);
    if (!c.plan.setup(ewald.nfft1, ewald.nfft2, ewald.nfft3)) {
        state.SkipWithError("FFT plan failed");
        return false;
    }
    c.g.assign(c.w->xyz.size(), 0.0);
    state.counters["grid"] = ewald.nfft1;
    state.counters["order"] = ewald.bsorder;
    state.counters["alpha"] = ewald.alpha;
    return true;
}

// Largest gradient difference from OpenMM's Ewald gradient of the file,
// relative to the largest gradient component.
double grad_rel_diff(const PmeCase& c)
{
    double gm = 0.0, dm = 0.0;
    for (std::size_t k = 3; k < c.g.size(); ++k) {
        gm = std::max(gm, std::fabs(c.w->gref[k]));
        dm = std::max(dm, std::fabs(c.g[k] - c.w->gref[k]));
    }
    return dm / gm;
}

// Energy and gradient, every part.
void BM_PmeWater5k(benchmark::State& state)
{
    PmeCase c;
    if (!prepare(c, state))
        return;
    const PmeGrid pg = grid();
    double e = 0.0;
    for (auto _ : state) {
        std::fill(c.g.begin(), c.g.end(), 0.0);
        double vir[3] = {0.0, 0.0, 0.0};
        c.list.update(c.s.n, c.s.xyz, nullptr);
        e = ewald_real(c.s, c.list, c.g.data(), vir) + ewald_self(c.s) + pme_recip(c.s, pg, c.plan, c.g.data(), vir);
        benchmark::DoNotOptimize(e);
        benchmark::DoNotOptimize(vir);
    }
    // Against OpenMM's plain Ewald (Reference platform) in the file.
    state.counters["energy_rel_diff"] = std::fabs(e - c.w->key.at("total")) / std::fabs(c.w->key.at("total"));
    state.counters["grad_rel_diff"] = grad_rel_diff(c);
    state.counters["atoms"] = c.s.n;
}
BENCHMARK(BM_PmeWater5k)->Unit(benchmark::kMillisecond);

// The same with the neighbour list built at every evaluation (OpenMM's CPU
// platform builds its list at each one; the program only when an atom has
// moved more than half the skin).
void BM_PmeWater5kListEveryTime(benchmark::State& state)
{
    PmeCase c;
    if (!prepare(c, state))
        return;
    const PmeGrid pg = grid();
    for (auto _ : state) {
        std::fill(c.g.begin(), c.g.end(), 0.0);
        double vir[3] = {0.0, 0.0, 0.0};
        c.list.build(c.s.n, c.s.xyz, c.s.cut, kSkin, c.s.box, nullptr);
        benchmark::DoNotOptimize(ewald_real(c.s, c.list, c.g.data(), vir) + ewald_self(c.s) +
                                 pme_recip(c.s, pg, c.plan, c.g.data(), vir));
    }
}
BENCHMARK(BM_PmeWater5kListEveryTime)->Unit(benchmark::kMillisecond);

// The parts alone, to see where the time goes.
void BM_PmeWater5kReciprocal(benchmark::State& state)
{
    PmeCase c;
    if (!prepare(c, state))
        return;
    const PmeGrid pg = grid();
    for (auto _ : state) {
        double vir[3] = {0.0, 0.0, 0.0};
        benchmark::DoNotOptimize(pme_recip(c.s, pg, c.plan, c.g.data(), vir));
    }
}
BENCHMARK(BM_PmeWater5kReciprocal)->Unit(benchmark::kMillisecond);

void BM_PmeWater5kRealSpace(benchmark::State& state)
{
    PmeCase c;
    if (!prepare(c, state))
        return;
    for (auto _ : state) {
        double vir[3] = {0.0, 0.0, 0.0};
        benchmark::DoNotOptimize(ewald_real(c.s, c.list, c.g.data(), vir));
    }
    state.counters["pairs"] = c.list.npairs();
}
BENCHMARK(BM_PmeWater5kRealSpace)->Unit(benchmark::kMillisecond);

// The liquid of water1728 at another size: whole waters whose oxygen lies
// in the first fraction fx, fy of the x and y edges, in a box cut to match;
// copies > 1 repeats the box along x.
void scaled_box(const WaterBox& w, double fx, double fy, int copies, std::vector<double>& xyz, double box[3])
{
    xyz.assign(3, 0.0);
    box[0] = w.box[0] * fx * copies;
    box[1] = w.box[1] * fy;
    box[2] = w.box[2];
    for (int c = 0; c < copies; ++c)
        for (int o = 1; o + 2 <= w.n; o += 3) {
            double fo[2];
            for (int k = 0; k < 2; ++k) {
                double f = w.xyz[3 * static_cast<std::size_t>(o) + k] / w.box[k];
                fo[k] = f - std::floor(f);
            }
            if (fo[0] >= fx || fo[1] >= fy)
                continue;
            for (int a = o; a < o + 3; ++a) {
                const std::size_t b = 3 * static_cast<std::size_t>(a);
                xyz.push_back(w.xyz[b] + c * w.box[0]);
                xyz.push_back(w.xyz[b + 1]);
                xyz.push_back(w.xyz[b + 2]);
            }
        }
}

// Argument: 1 = quarter (x and y halved), 2 = half (x halved), 4 = whole,
// 8 = doubled along x.
void BM_NeighbourListBuild(benchmark::State& state)
{
    const WaterBox* w = water1728();
    if (w == nullptr) {
        state.SkipWithError("water box missing");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    const double fx = size >= 4 ? 1.0 : 0.5;
    const double fy = size == 1 ? 0.5 : 1.0;
    std::vector<double> xyz;
    double box[3];
    scaled_box(*w, fx, fy, size == 8 ? 2 : 1, xyz, box);
    const int n = static_cast<int>(xyz.size() / 3) - 1;
    NeighbourList list;
    for (auto _ : state) {
        list.build(n, xyz.data(), 9.0, kSkin, box, nullptr);
        benchmark::DoNotOptimize(list.pair.data());
    }
    state.counters["atoms"] = n;
    state.counters["pairs"] = list.npairs();
    state.counters["min_edge"] = std::min(box[0], std::min(box[1], box[2]));
    // Time per atom: constant when the build is O(N).
    state.counters["per_atom"] =
        benchmark::Counter(n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_NeighbourListBuild)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// One Hessian row of the reciprocal sum (an oxygen's: d2E/dr_1 dr_j for
// every atom j) on the liquid at 1,296 / 2,592 / 5,184 / 10,368 atoms, as
// above, at the set-up's coefficient. Second argument 0: every lattice
// vector at that coefficient (the work per row grows with atoms times box
// volume); 1: split at the balancing coefficient (a bounded number of
// lattice vectors and images per pair, so the row grows with the atoms).
void BM_EwaldHessRow(benchmark::State& state)
{
    const WaterBox* w = water1728();
    if (w == nullptr || !ewald_setup(*w)) {
        state.SkipWithError("water box or Ewald set-up failed");
        return;
    }
    const int size = static_cast<int>(state.range(0));
    const bool split = state.range(1) != 0;
    std::vector<double> xyz;
    double box[3];
    scaled_box(*w, size >= 4 ? 1.0 : 0.5, size == 1 ? 0.5 : 1.0, size == 8 ? 2 : 1, xyz, box);
    EwaldSystem s;
    s.n = static_cast<int>(xyz.size() / 3) - 1;
    std::vector<double> q(static_cast<std::size_t>(s.n) + 1, 0.0);
    for (int i = 1; i <= s.n; ++i)
        q[static_cast<std::size_t>(i)] = w->q[static_cast<std::size_t>((i - 1) % 3 + 1)];
    s.xyz = xyz.data();
    s.q = q.data();
    for (int k = 0; k < 3; ++k)
        s.box[k] = box[k];
    s.alpha = ewald.alpha;
    const double beta = split ? ewald_hess_split_coefficient(s) : s.alpha;
    std::vector<double> h;
    for (auto _ : state) {
        ewald_recip_hess_blocks(s, 1e-12, 1, beta, h);
        benchmark::DoNotOptimize(h.data());
    }
    state.counters["atoms"] = s.n;
    state.counters["beta"] = beta;
    state.counters["per_atom"] =
        benchmark::Counter(s.n, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EwaldHessRow)->ArgsProduct({{1, 2, 4, 8}, {0, 1}})->Unit(benchmark::kMillisecond);

} // namespace
