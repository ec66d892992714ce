// Energy plus gradient of every bonded term through the term table's drivers
// (frame routines gathering the shared tables each call) on a 19,000-atom
// structure: a jittered zig-zag chain of carbons, each with one hydrogen, so
// about 2.5 angles, 2.5 torsions and one stretch-bend per atom, all with
// parameters, MMFF94's switches and units.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>

#include "calc/calc.h"
#include "calc/terms.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/crossprm.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"

namespace {

// Builds a hydrogen-bearing carbon chain straight into the program's shared tables and times the
// term table's energy and gradient drivers on it. build writes atoms and bonds first, derives the
// interaction lists from them, and then fills the parameters by list index, so no parameter file
// is read. The drivers take no arguments and find everything in those tables, so build must finish
// before the first call.
constexpr int NHEAVY = 9500;   // 19,000 atoms with the hydrogens

// Records the bond in both atoms' neighbour lists, since each end must know the other. The search
// takes the first slot holding 0 and has no upper limit, so the caller must leave a free slot;
// here a carbon uses at most three, for its hydrogen and two chain neighbours.
void link(int a, int b)
{
    for (int s = 0; s < 2; ++s) {
        const int from = s == 0 ? a : b, to = s == 0 ? b : a;
        int slot = 0;
        while (atoms[from].iat[slot] != 0)
            ++slot;
        atoms[from].iat[slot] = to;
        atoms[from].bo[slot] = 1;
    }
}

void build()
{
    // link relies on this clearing, because a leftover neighbour number would look like an
    // occupied slot.
    empty_structure_tables();
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> j(-0.1, 0.1);
    natom = 2 * NHEAVY;
    for (int c = 1; c <= NHEAVY; ++c) {
        // Hydrogens follow all the carbons: carbon 1 has hydrogen 9501 and carbon 9500 has
        // hydrogen 19000.
        const int h = NHEAVY + c;
        atoms[c].x = 1.26 * c + j(rng);
        atoms[c].y = (c % 2 == 0 ? 0.45 : -0.45) + j(rng);
        atoms[c].z = j(rng);
        atoms[h].x = atoms[c].x + j(rng);
        atoms[h].y = atoms[c].y + (c % 2 == 0 ? 1.0 : -1.0);
        atoms[h].z = 0.4 + j(rng);
        atoms[c].type = atoms[c].tclass = 1;
        atoms[h].type = atoms[h].tclass = 5;
        atoms[c].active = atoms[h].active = 1;
        std::snprintf(atoms[c].name, sizeof atoms[c].name, "C");
        std::snprintf(atoms[h].name, sizeof atoms[h].name, "H");
        link(c, h);
        // Carbon 1 has no predecessor, so the chain has 9,499 C-C bonds beside 9,500 C-H bonds.
        if (c > 1)
            link(c - 1, c);
    }
    ffchoice.ffparm = FF_MMFF94;
    Status lists;
    build_ff_bonds(lists);
    get_angles(lists);
    alloc_calc_arrays();
    torsion_setup(lists);
    size_bond_params();
    size_angle_params();
    size_torsion_params();
    for (int e = 0; e < ffbonds.nffbond; ++e) {
        bond_k[e] = 4.5;
        // Type 5 marks the hydrogens set above, so a bond with one as its second atom gets the C-H
        // length.
        bond_r0[e] = atoms[ffbonds.b[e][1]].type == 5 ? 1.09 : 1.5;
    }
    clear_cross_params();
    for (int e = 0; e < angles.nangle; ++e) {
        angle_k[static_cast<std::size_t>(e)] = 0.6f;
        angle_theta0[static_cast<std::size_t>(e)] = 110.0f;
        // The middle entry of the angle is its central atom, so the two lookups find the bonds
        // forming its sides.
        add_strbnd(e, find_ff_bond(angles.a[e][0], angles.a[e][1]), find_ff_bond(angles.a[e][1], angles.a[e][2]),
                   0.3f, 0.2f);
    }
    for (int t = 0; t < ntors; ++t)
        for (std::size_t n = 0; n < 3; ++n) {
            torsion_v[n][static_cast<std::size_t>(t)] = 0.3f;
            // Only the second of the three torsion terms has a negative sign.
            torsion_sign[n][static_cast<std::size_t>(t)] = n == 1 ? -1 : 1;
        }
    ffunits.bondunit = 71.96625;
    ffunits.bond_cubic = -2.0;
    ffunits.bond_quartic = 2.3333333;
    ffunits.angleunit = 0.021922;
    ffunits.angle_cubic = -0.006981317;
    ffunits.strbndunit = 2.5121;
    ffunits.torsionunit = 0.5;
    set_ffterms();
}

void BM_BondedDriversEnergyAndGradient(benchmark::State& state)
{
    // Built once outside the timed loop; the work arrays it allocates stay in use until
    // free_calc_arrays after the counters are read.
    build();
    for (auto _ : state) {
        double e = terms_energy();
        e += terms_gradient();
        benchmark::DoNotOptimize(e);
    }
    state.counters["atoms"] = natom;
    state.counters["angles"] = angles.nangle;
    state.counters["torsions"] = ntors;
    state.counters["strbnd"] = nstrbnd;
    free_calc_arrays();
}
BENCHMARK(BM_BondedDriversEnergyAndGradient)->Unit(benchmark::kMillisecond);

} // namespace
