// Reading structures whose ring search or bond grid used to cost the most:
// an 89-atom PDB file with dense CONECT records, a 9,800-atom graphene sheet
// (bonds by distance, every atom in three six-rings) and ten copies of a
// protein spread along 774 Angstrom. Each read makes the atoms, the bonds
// and the types, as File > Open does. The files are written to the temporary
// folder on first use; tests/tools/rdkit_speed.py times RDKit on the same
// files (VX_BENCH_KEEP=1 keeps them). The suite's SD file read record by
// record measures the read path itself: open, count, list, read, after-read steps.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "files/dispatch.h"
#include "formats/pdb.h"
#include "formats/qfx_types.h"
#include "model/atoms.h"
#include "platform/headless.h"

namespace {

std::string temp_file(const char* name) { return (std::filesystem::temp_directory_path() / name).string(); }

void set_input(const std::string& path)
{
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", path.c_str());
}

std::string hetatm(int serial, const char* el, double x, double y, double z)
{
    char buf[100];
    std::snprintf(buf, sizeof buf, "HETATM%5d %-4s LIG A   1    %8.3f%8.3f%8.3f  1.00  0.00          %2s\n",
                  serial % 100000, el, x, y, z, el);
    return buf;
}

// A graphene sheet of 70 x 70 two-atom cells (9,800 carbons, C-C 1.42 A).
std::string graphene_file()
{
    const std::string path = temp_file("vx_bench_graphene.pdb");
    if (std::filesystem::exists(path))
        return path;
    std::ofstream f(path);
    const double a = 1.42, s3 = std::sqrt(3.0);
    int serial = 0;
    for (int i = 0; i < 70; ++i)
        for (int j = 0; j < 70; ++j) {
            const double x = a * s3 * (i + 0.5 * j), y = 1.5 * a * j;
            f << hetatm(++serial, "C", x, y, 0.0);
            f << hetatm(++serial, "C", x, y + a, 0.0);
        }
    f << "END\n";
    return path;
}

// Ten copies of the project's protein (581 atoms) 77.4 A apart along x.
std::string spread_proteins_file()
{
    const std::string path = temp_file("vx_bench_ten_proteins.pdb");
    if (std::filesystem::exists(path))
        return path;
    std::ifstream in(std::string(VX_TEST_DATA) + "/formats/protein.pdb");
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        if (l.rfind("ATOM", 0) == 0 || l.rfind("HETATM", 0) == 0)
            lines.push_back(l);
    std::ofstream f(path);
    int serial = 0;
    for (int copy = 0; copy < 10; ++copy) {
        for (const std::string& l : lines) {
            std::string out = l;
            char num[12];
            std::snprintf(num, sizeof num, "%5d", ++serial % 100000);
            out.replace(6, 5, num);
            char x[12];
            std::snprintf(x, sizeof x, "%8.3f", std::stod(l.substr(30, 8)) + 77.4 * copy);
            out.replace(30, 8, x);
            f << out << "\n";
        }
        f << "TER\n";
    }
    f << "END\n";
    return path;
}

void read_file(benchmark::State& state, const std::string& path)
{
    testqfx::load();
    set_input(path);
    for (auto _ : state) {
        state.PauseTiming();
        empty_structure_tables();
        state.ResumeTiming();
        read_pdb(1, 0);
        benchmark::DoNotOptimize(natom);
    }
    state.counters["atoms"] = natom;
    headless::clear();
    empty_structure_tables();
}

void BM_ReadDenseConectPdb(benchmark::State& state)
{
    read_file(state, std::string(VX_TEST_DATA) + "/formats/pdb_fuzz_slow_unit.pdb");
}
BENCHMARK(BM_ReadDenseConectPdb)->Unit(benchmark::kMillisecond);

void BM_ReadGrapheneSheet(benchmark::State& state) { read_file(state, graphene_file()); }
BENCHMARK(BM_ReadGrapheneSheet)->Unit(benchmark::kMillisecond);

void BM_ReadTenSpreadProteins(benchmark::State& state) { read_file(state, spread_proteins_file()); }
BENCHMARK(BM_ReadTenSpreadProteins)->Unit(benchmark::kMillisecond);

} // namespace

// Every record of the 761-record file of Halgren's MMFF94 suite read in
// turn through the program's read path, as a user picks each one from the
// Structure List (VORANEX_MMFF94_SUITE names the suite's folder).
void BM_ReadSuiteRecordByRecord(benchmark::State& state)
{
    const char* suite = std::getenv("VORANEX_MMFF94_SUITE");
    if (suite == nullptr) {
        state.SkipWithError("VORANEX_MMFF94_SUITE is not set");
        return;
    }
    testqfx::load();
    set_input(std::string(suite) + "/MMFF94_hypervalent.sdf");
    infmt = FMT_SDF;
    int read = 0;
    for (auto _ : state) {
        for (int k = 0; k < 761; ++k) {
            headless::clear();
            empty_structure_tables();
            headless::script_answers({k});
            read += read_structure_file(0);
        }
    }
    state.counters["records"] = read;
    headless::clear();
    empty_structure_tables();
}
BENCHMARK(BM_ReadSuiteRecordByRecord)->Unit(benchmark::kMillisecond)->Iterations(1);
