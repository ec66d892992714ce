// Benchmarks of the exchange-format readers and of bond perception: reading
// every record of an SD file, reading a protein, and perceiving the bonds of
// a structure of 19,000 atoms by the cell grid and by the plain pair loop.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "build/perceive.h"
#include "base/filestate.h"
#include "base/linereader.h"
#include "formats/pdb.h"
#include "formats/qfx_types.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "forcefield/typing/makeatom.h"
#include "model/edit.h"
#include "model/elements.h"
#include "platform/headless.h"

namespace {

// The SD file to read: VX_BENCH_SDF when set (the whole MMFF94 suite, say),
// else the project's own fixture.
std::string bench_sdf()
{
    const char* env = std::getenv("VX_BENCH_SDF");
    return env != nullptr ? env : std::string(VX_TEST_DATA) + "/formats/mmff_subset.sdf";
}

std::string bench_pdb()
{
    const char* env = std::getenv("VX_BENCH_PDB");
    return env != nullptr ? env : std::string(VX_TEST_DATA) + "/formats/protein.pdb";
}

int count_records(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr)
        return 0;
    static char line[LINE_MAX_CHARS + 1];
    int n = 0;
    while (read_line(f, line))
        n += std::strncmp(line, "$$$$", 4) == 0;
    std::fclose(f);
    return n;
}

void set_input(const std::string& path)
{
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", path.c_str());
}

// Every record of the file, each read by its number as the multi-structure
// tools read them.
void BM_ReadSdfAllRecords(benchmark::State& state)
{
    testqfx::load();
    std::string path = bench_sdf();
    int n = count_records(path);
    set_input(path);
    for (auto _ : state) {
        for (int r = 1; r <= n; ++r) {
            // Only the records in use are cleared between reads.
            for (int i = 1; i <= natom; ++i)
                clear_atom_record(i);
            natom = 0;
            read_sdf(r, 0);
        }
        benchmark::DoNotOptimize(natom);
    }
    state.counters["records"] = n;
    headless::clear();
}
BENCHMARK(BM_ReadSdfAllRecords)->Unit(benchmark::kMillisecond);

void BM_ReadPdb(benchmark::State& state)
{
    testqfx::load();
    set_input(bench_pdb());
    for (auto _ : state) {
        empty_structure_tables();
        read_pdb(1, 0);
        benchmark::DoNotOptimize(natom);
    }
    state.counters["atoms"] = natom;
    headless::clear();
}
BENCHMARK(BM_ReadPdb)->Unit(benchmark::kMillisecond);

// Copies of the first records of the SD file on a lattice, 15 Angstrom
// apart, up to about 19,000 atoms, with their bonds removed.
struct Coord {
    double x, y, z;
    int atnum;
    std::string symbol;
};

std::vector<Coord> big_structure()
{
    testqfx::load();
    std::vector<Coord> mol;
    std::string path = bench_sdf();
    set_input(path);
    int n = count_records(path);
    std::vector<std::vector<Coord>> records;
    for (int r = 1; r <= n && r <= 40; ++r) {
        empty_structure_tables();
        read_sdf(r, 0);
        std::vector<Coord> rec;
        for (int i = 1; i <= natom; ++i)
            rec.push_back({atoms[i].x, atoms[i].y, atoms[i].z, atoms[i].atnum, element_symbol(atoms[i].atnum - 1)});
        records.push_back(rec);
    }
    std::vector<Coord> all;
    for (int cell = 0; all.size() < 19000 && !records.empty(); ++cell) {
        const auto& rec = records[cell % records.size()];
        double ox = 15.0 * (cell % 20), oy = 15.0 * ((cell / 20) % 20), oz = 15.0 * (cell / 400);
        // Centre each copy on its lattice point.
        double cx = 0, cy = 0, cz = 0;
        for (const Coord& c : rec) {
            cx += c.x;
            cy += c.y;
            cz += c.z;
        }
        cx /= rec.size();
        cy /= rec.size();
        cz /= rec.size();
        for (const Coord& c : rec)
            if (all.size() < 19000)
                all.push_back({c.x - cx + ox, c.y - cy + oy, c.z - cz + oz, c.atnum, c.symbol});
    }
    headless::clear();
    return all;
}

void make_atoms(const std::vector<Coord>& all)
{
    empty_structure_tables();
    for (const Coord& c : all)
        makeatom(0, c.x, c.y, c.z, c.symbol.c_str());
}

void BM_PerceiveGrid(benchmark::State& state)
{
    std::vector<Coord> all = big_structure();
    for (auto _ : state) {
        state.PauseTiming();
        make_atoms(all);
        state.ResumeTiming();
        perceive_bonds(1, natom);
    }
    state.counters["atoms"] = natom;
}
BENCHMARK(BM_PerceiveGrid)->Unit(benchmark::kMillisecond);

void BM_ConnectivityPairLoop(benchmark::State& state)
{
    std::vector<Coord> all = big_structure();
    for (auto _ : state) {
        state.PauseTiming();
        make_atoms(all);
        state.ResumeTiming();
        perceive_connectivity_pairs(1, natom);
    }
    state.counters["atoms"] = natom;
}
BENCHMARK(BM_ConnectivityPairLoop)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
