// Energy plus gradient of the bonded kernels (angles, torsions, stretch-bend,
// out-of-plane) on a 19,000-atom structure with protein-like term counts:
// about 2 angles, 3 torsions, 1 stretch-bend and 0.3 out-of-plane terms per
// atom, on a jittered chain so that no term is degenerate.
#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "forcefield/terms/ebend.h"
#include "forcefield/terms/eoop.h"
#include "forcefield/terms/estb.h"
#include "forcefield/terms/etor.h"

namespace {

// Runs the bonded kernels directly on arrays made in memory, with no force field files or shared
// program tables. Structure generates the coordinates, term lists and constants; the benchmark
// wraps them in the kernels' pointer views and calls the energy and the gradient kernel of each
// term in turn. The views own nothing, so the Structure must outlive them and its vectors must not
// grow once they are made.
constexpr int NATOM = 19000;

// Atoms are numbered from 1, so per-atom arrays have NATOM + 1 entries and atom i's coordinates
// start at x[3 * i]; entry 0 is unused.
struct Structure {
    std::vector<double> x, g;
    std::vector<int> active;
    std::vector<float> ae;
    std::vector<std::array<int, 4>> angles;
    std::vector<int> kind, inplane, oopflag;
    std::vector<float> k, theta0;
    std::vector<int> tors;
    std::vector<float> v[6];
    std::vector<int> s[6];
    std::vector<int> sb_angle, b1, b2;
    std::vector<float> k1, k2;
    std::vector<double> r0;

    Structure()
    {
        // The fixed seed gives the same geometry on every run, which keeps timings comparable.
        std::mt19937 rng(5);
        std::uniform_real_distribution<double> j(-0.2, 0.2);
        x.assign(3 * (NATOM + 1), 0.0);
        for (int i = 1; i <= NATOM; ++i) {
            x[3 * i] = 1.25 * i + j(rng);
            x[3 * i + 1] = (i % 2 == 0 ? 0.8 : -0.8) + j(rng);
            x[3 * i + 2] = (i % 3 == 0 ? 0.5 : -0.3) + j(rng);
        }
        g.assign(x.size(), 0.0);
        active.assign(NATOM + 1, 1);
        ae.assign(NATOM + 1, 0.0f);
        // Each window of four consecutive atoms adds two angles and three torsions. The last
        // window starts at 18,997, giving 37,994 angles and 56,991 torsions.
        for (int i = 1; i + 3 <= NATOM; ++i) {
            angles.push_back({i, i + 1, i + 2, i + 3});
            angles.push_back({i, i + 1, i + 3, i + 2});
            for (int t = 0; t < 3; ++t) {
                // All three torsions turn about the bond between i + 1 and i + 2; they differ in
                // the end atoms or in the direction.
                const int q[3][4] = {{i, i + 1, i + 2, i + 3}, {i + 3, i + 1, i + 2, i}, {i, i + 2, i + 1, i + 3}};
                tors.insert(tors.end(), q[t], q[t] + 4);
            }
        }
        // The counts are taken after the lists are complete, because every parameter array below
        // must match them in length.
        const std::size_t na = angles.size(), nt = tors.size() / 4;
        kind.assign(na, 1);
        inplane.assign(na, 0);
        oopflag.assign(na, 0);
        // Every sixth angle gets the flag: indices 0, 6, up to 37,992, or 6,333 terms, about a
        // third per atom.
        for (std::size_t a = 0; a < na; a += 6)
            oopflag[a] = 1;
        k.assign(na, 0.6f);
        theta0.assign(na, 109.5f);
        for (int n = 0; n < 6; ++n) {
            v[n].assign(nt, n < 3 ? 0.5f : 0.0f);
            s[n].assign(nt, n % 2 == 0 ? 1 : -1);
        }
        // The step of 2 picks the first angle of each window, so there are 18,997 stretch-bend
        // terms. All of them use entries 0 and 1 of r0, the only two bond lengths stored.
        for (std::size_t a = 0; a < na; a += 2) {
            sb_angle.push_back(static_cast<int>(a));
            b1.push_back(0);
            b2.push_back(1);
        }
        k1.assign(sb_angle.size(), 0.3f);
        k2.assign(sb_angle.size(), 0.3f);
        r0 = {1.5, 1.5};
    }
};

void BM_BondedEnergyAndGradient(benchmark::State& state)
{
    Structure s;
    const AngleUnits u{0.0002191418, -0.014, 5.6e-5, -7.0e-7, 9.0e-10};
    const BendAngles ang{s.angles.data(), static_cast<int>(s.angles.size()), s.inplane.data(), s.kind.data(),
                         s.k.data(), s.theta0.data(), nullptr, nullptr};
    const TorsionList tl{s.tors.data(), 4, static_cast<int>(s.tors.size() / 4),
                         {s.v[0].data(), s.v[1].data(), s.v[2].data(), s.v[3].data(), s.v[4].data(), s.v[5].data()},
                         {s.s[0].data(), s.s[1].data(), s.s[2].data(), s.s[3].data(), s.s[4].data(), s.s[5].data()}};
    const StbTerms st{s.sb_angle.data(), s.b1.data(), s.b2.data(), s.k1.data(), s.k2.data(),
                      static_cast<int>(s.sb_angle.size()), s.angles.data(), s.theta0.data(), s.r0.data()};
    const OopTerms ot{s.angles.data(), static_cast<int>(s.angles.size()), s.oopflag.data(), s.k.data()};
    const Xyz xyz{s.x.data(), 3};
    const GradRows g{s.g.data(), 3};
    for (auto _ : state) {
        double vir[3] = {0.0, 0.0, 0.0};
        // Both kernels of a term return an energy and both are added, so e counts each term twice.
        // It serves to keep the calls from being optimized away, not as the structure's energy.
        double e = ebend_energy_kernel(xyz, ang, u, s.active.data(), s.ae.data(), nullptr, nullptr, nullptr);
        e += ebend_grad_kernel(xyz, ang, u, s.active.data(), g, vir);
        e += etor_energy_kernel(xyz, tl, 1.0, s.active.data(), s.ae.data(), nullptr, nullptr, nullptr);
        e += etor_grad_kernel(xyz, tl, 1.0, s.active.data(), g, vir);
        e += estb_energy_kernel(xyz, st, 2.51118, s.active.data(), s.ae.data(), nullptr, nullptr, nullptr);
        e += estb_grad_kernel(xyz, st, 2.51118, s.active.data(), g, vir);
        e += eoop_energy_kernel(xyz, ot, u, s.active.data(), s.ae.data(), nullptr, nullptr, nullptr);
        e += eoop_grad_kernel(xyz, ot, u, s.active.data(), g, vir);
        benchmark::DoNotOptimize(e);
    }
    state.counters["angles"] = static_cast<double>(s.angles.size());
    // tors holds four atom numbers per torsion in one flat array, hence the division by 4.
    state.counters["torsions"] = static_cast<double>(s.tors.size() / 4);
}
BENCHMARK(BM_BondedEnergyAndGradient)->Unit(benchmark::kMillisecond);

} // namespace
