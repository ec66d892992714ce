// MMFF94 van der Waals (with its 1-4 row) and buffered charges, energy plus
// gradient, on a structure of 5,000 atoms: copies of the suite sample's
// molecules (tests/data/forcefield/terms/mmff94_energies.sdf, in file order,
// again and again) on a cubic grid of 9 A, with RDKit's MMFF94 types,
// charges and pair parameters (nonbonded/mmff_nonbonded.ref). Every pair is
// visited (no pair list); tests/tools/rdkit_nonbonded_speed.py builds the same
// structure for RDKit's MMFF94 VdW and Ele terms.
#include <benchmark/benchmark.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calc/calc.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/emmff.h"
#include "model/atoms.h"

namespace {

constexpr int TARGET = 5000;
constexpr double SPACING = 12.0;
constexpr int GRID = 7;   // copies per grid row and layer

struct Mol {
    std::vector<std::array<double, 3>> x;
    std::vector<std::array<int, 2>> bonds;
    std::vector<int> type;
    std::vector<double> q;
};

std::vector<Mol> read_sample()
{
    const std::string dir = std::string(VX_TEST_DATA) + "/forcefield/";
    std::vector<Mol> mols;
    std::ifstream sdf(dir + "terms/mmff94_energies.sdf");
    std::vector<std::string> rec;
    for (std::string line; std::getline(sdf, line);) {
        if (line.rfind("$$$$", 0) != 0) {
            rec.push_back(line);
            continue;
        }
        Mol m;
        const int na = std::stoi(rec[3].substr(0, 3)), nb = std::stoi(rec[3].substr(3, 3));
        for (int i = 1; i <= na; ++i)
            m.x.push_back({std::stod(rec[3 + i].substr(0, 10)), std::stod(rec[3 + i].substr(10, 10)),
                           std::stod(rec[3 + i].substr(20, 10))});
        for (int k = 0; k < nb; ++k)
            m.bonds.push_back({std::stoi(rec[4 + na + k].substr(0, 3)), std::stoi(rec[4 + na + k].substr(3, 3))});
        mols.push_back(m);
        rec.clear();
    }
    std::ifstream ref(dir + "nonbonded/mmff_nonbonded.ref");
    int k = -1;
    for (std::string line; std::getline(ref, line);) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "mol")
            ++k;
        else if (key == "atom") {
            int i, t;
            double q;
            in >> i >> t >> q;
            mols[k].type.push_back(t);
            mols[k].q.push_back(q);
        }
    }
    return mols;
}

void build()
{
    static const std::vector<Mol> mols = read_sample();
    empty_structure_tables();
    natom = 0;
    for (int c = 0; natom < TARGET; ++c) {
        const Mol& m = mols[c % mols.size()];
        if (natom + static_cast<int>(m.x.size()) > TARGET)
            break;
        const double off[3] = {SPACING * (c % GRID), SPACING * ((c / GRID) % GRID), SPACING * (c / (GRID * GRID))};
        const int base = natom;
        for (std::size_t i = 0; i < m.x.size(); ++i) {
            Atom& a = atoms[++natom];
            a.x = m.x[i][0] + off[0];
            a.y = m.x[i][1] + off[1];
            a.z = m.x[i][2] + off[2];
            a.type = a.tclass = m.type[i];
            a.charge = m.q[i];
            a.active = 1;
        }
        for (const auto& b : m.bonds)
            for (int s = 0; s < 2; ++s) {
                const int from = base + b[s], to = base + b[1 - s];
                int slot = 0;
                while (atoms[from].iat[slot] != 0)
                    ++slot;
                atoms[from].iat[slot] = to;
                atoms[from].bo[slot] = 1;
            }
    }
    alloc_calc_arrays_sized(0);
    build_13_14_lists();
    // RDKit's R* and eps of every two types of the sample (copies of
    // different molecules meet), from the "xpair" lines.
    const std::string path = std::string(VX_TEST_DATA) + "/forcefield/nonbonded/mmff_nonbonded.ref";
    std::ifstream ref(path);
    for (std::string line; std::getline(ref, line);) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key != "xpair")
            continue;
        int a, b;
        double r, e;
        in >> a >> b >> r >> e;
        vdwpair.rad[a][b] = static_cast<float>(r);
        vdwpair.eps[a][b] = static_cast<float>(e);
    }
    ffchoice.ffparm = FF_MMFF94;
    ffchoice.dielectric = 1.0;
    ffunits.vdw14scale = 1.0;
    ffunits.chg14scale = 0.75;
    ffunits.chg13scale = 1.0;
}

void BM_MmffNonbondedEnergyAndGradient5k(benchmark::State& state)
{
    build();
    double e = 0.0;
    for (auto _ : state) {
        double vir[3] = {0.0, 0.0, 0.0};
        e = evdw_mmff() + evdw14_mmff() + eqq_mmff();
        e += evdw_mmff_grad(vir) + evdw14_mmff_grad(vir) + eqq_mmff_grad(vir);
        benchmark::DoNotOptimize(e);
    }
    state.counters["atoms"] = natom;
    state.counters["energy"] = e / 2.0;
    state.counters["vdw"] = evdw_mmff() + evdw14_mmff();
    state.counters["qq"] = eqq_mmff();
    free_calc_arrays();
}
BENCHMARK(BM_MmffNonbondedEnergyAndGradient5k)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
