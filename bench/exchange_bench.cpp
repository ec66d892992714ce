// Writing and reading a protein of up to 19,000 atoms in each exchange
// format of the second set: the time per atom should not grow with the atom
// count. The structure is the test protein fragment tiled on a lattice.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <array>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "formats/cml.h"
#include "formats/coordfiles.h"
#include "formats/mol2.h"
#include "formats/pdb.h"
#include "formats/qfx_types.h"
#include "formats/tinker.h"
#include "forcefield/typing/makeatom.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/elements.h"
#include "platform/headless.h"

namespace {

// Times the writer and the reader of each format in a table on the same tiled structure at several
// sizes. Static initialisation registers a write and a read benchmark per table entry; each run
// then builds its structure in the global atom tables, sets the global file names and calls the
// entry's function. A reading run first writes its own scratch file, so it depends on the writer
// of that format. Atoms, title and file names are shared globals, so runs must follow one another.
struct Piece {
    std::vector<std::array<double, 3>> xyz;
    std::vector<std::string> symbol;
    std::vector<std::array<int, 3>> bonds;
};

// Reads the fragment once and keeps it in a static for later builds. The first call overwrites the
// global tables and inname, so a caller must fetch the piece before setting up either.
const Piece& protein_piece()
{
    static Piece p;
    if (!p.xyz.empty())
        return p;
    testqfx::load();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", (std::string(VX_TEST_DATA) + "/formats/protein.pdb").c_str());
    empty_structure_tables();
    read_pdb(1, 0);
    for (int i = 1; i <= natom; ++i) {
        p.xyz.push_back({atoms[i].x, atoms[i].y, atoms[i].z});
        p.symbol.push_back(element_symbol(atoms[i].atnum - 1));
        // A bond sits in the slots of both its atoms; taking only the higher-numbered partner
        // records it once and also skips empty slots, which hold 0.
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[i].iat[k] > i)
                p.bonds.push_back({i, atoms[i].iat[k], atoms[i].bo[k]});
    }
    headless::clear();
    return p;
}

// Copies of the fragment 60 A apart until n atoms are made.
void build(int n)
{
    const Piece& p = protein_piece();
    empty_structure_tables();
    for (int copy = 0; natom < n; ++copy) {
        const int base = natom;
        // The lattice fills x, then y, then z, six copies to a row: copy 8 lands at (120, 60, 0)
        // and copy 36 at (0, 0, 60).
        const double dx = 60.0 * (copy % 6), dy = 60.0 * ((copy / 6) % 6), dz = 60.0 * (copy / 36);
        for (size_t k = 0; k < p.xyz.size() && natom < n; ++k)
            makeatom(0, p.xyz[k][0] + dx, p.xyz[k][1] + dy, p.xyz[k][2] + dz, p.symbol[k].c_str());
        // The last copy may stop short at n atoms. b[1] is the larger number of the pair, so
        // testing it alone keeps out bonds to atoms that were not made.
        for (const auto& b : p.bonds)
            if (base + b[1] <= natom)
                make_bond(base + b[0], base + b[1], b[2]);
    }
    std::snprintf(title, sizeof title, "%s", "tiled protein");
}

struct Fmt {
    const char* name;
    int most;   // atoms the format holds
    std::function<int()> write;
    std::function<int()> read;
};

int write_xyz_text()
{
    FILE* f = std::fopen(outname, "w");
    std::fprintf(f, "%d\n%s\n", natom, title);
    for (int i = 1; i <= natom; ++i)
        std::fprintf(f, "%s %.5f %.5f %.5f\n", element_symbol(atoms[i].atnum - 1), atoms[i].x, atoms[i].y, atoms[i].z);
    std::fclose(f);
    return 1;
}

// Must stand before the registration below, because static objects of one file are initialised in
// order of definition.
const Fmt fmts[] = {
    {"mol2", 20000, write_mol2, [] { return read_mol2(1, 0); }},
    {"sybyl", 9999, write_sybyl, [] { int s; return read_sybyl(0, &s); }},
    {"alchemy", 20000, write_alchemy, [] { int s; return read_alchemy(0, &s); }},
    {"tinker", 20000, write_tinker, [] { return read_tinker(1, 0); }},
    {"chem3d", 9999, write_chem3d, [] { return read_chem3d(1, 0); }},
    {"turbomole", 20000, write_turbomole, [] { return read_turbomole(1, 0); }},
    {"schakal", 20000, write_schakal, [] { return read_schakal(1, 0); }},
    {"cml", 20000, write_cml, [] { return read_cml(1, 0); }},
    {"xyz", 20000, write_xyz_text, [] { return read_xyz(0); }},
};

// The process id keeps runs that overlap in time from sharing a file.
std::string scratch(const char* name) { return "/tmp/vx_exbench_" + std::string(name) + "_" + std::to_string(::getpid()); }

void BM_Write(benchmark::State& state, const Fmt& f)
{
    build(static_cast<int>(state.range(0)));
    const std::string path = scratch(f.name);
    outdir[0] = '\0';
    std::snprintf(outname, sizeof outname, "%s", path.c_str());
    set_append_flag(0);
    for (auto _ : state)
        benchmark::DoNotOptimize(f.write());
    state.counters["atoms"] = natom;
    // The inverted rate is seconds per pass divided by natom * 1e-6, which is microseconds per
    // atom: 19,000 atoms in 38 ms give 0.038 / 0.019 = 2.
    state.counters["us_per_atom"] = benchmark::Counter(static_cast<double>(natom) * 1e-6,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    std::remove(path.c_str());
    headless::clear();
}

void BM_Read(benchmark::State& state, const Fmt& f)
{
    build(static_cast<int>(state.range(0)));
    const int n = natom;
    const std::string path = scratch(f.name);
    outdir[0] = '\0';
    std::snprintf(outname, sizeof outname, "%s", path.c_str());
    set_append_flag(0);
    f.write();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", path.c_str());
    for (auto _ : state) {
        // Readers add to the table, so it is emptied before each pass; the pause keeps that work
        // out of the time.
        state.PauseTiming();
        empty_structure_tables();
        state.ResumeTiming();
        benchmark::DoNotOptimize(f.read());
    }
    if (natom != n) {
        static std::string why;
        why = "the read did not give the atoms written: " +
              (headless::shown().empty() ? std::string() : headless::shown().back().text);
        state.SkipWithError(why.c_str());
    }
    state.counters["atoms"] = n;
    state.counters["us_per_atom"] = benchmark::Counter(static_cast<double>(n) * 1e-6,
                                                       benchmark::Counter::kIsIterationInvariantRate |
                                                           benchmark::Counter::kInvert);
    std::remove(path.c_str());
    headless::clear();
}

const int registered = [] {
    for (const Fmt& f : fmts) {
        auto* w = benchmark::RegisterBenchmark((std::string("BM_ExchangeWrite/") + f.name).c_str(), BM_Write, f);
        auto* r = benchmark::RegisterBenchmark((std::string("BM_ExchangeRead/") + f.name).c_str(), BM_Read, f);
        // The sizes double, so a format of linear cost shows a steady us_per_atom. Those that hold
        // 9,999 atoms stop at 9,500.
        for (int n : {2375, 4750, 9500, 19000})
            if (n <= f.most) {
                w->Arg(n)->Unit(benchmark::kMillisecond);
                r->Arg(n)->Unit(benchmark::kMillisecond);
            }
    }
    return 0;
}();

} // namespace
