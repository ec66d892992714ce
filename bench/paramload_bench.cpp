// Time to clear the parameter tables and load the largest parameter file, as
// every calculation of most force fields does. Uses data/mmff94.prm when it
// exists, otherwise a generated file of about the same size and line mix.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "forcefield/params/params.h"

namespace {

// MMFF94 in round numbers: ~100 types, ~500 bonds, ~2400 angles, ~500
// stretch-bends, ~1000 torsions, ~120 out-of-plane and ~500 bond-charge
// lines, plus comments; about 6,000 lines.
std::string generated_file()
{
    std::string s = "##  generated stand-in for the MMFF94 parameter file\nforcefield MMFF94\n";
    s += "vdwtype BUFFERED-14-7\nradiusrule CUBIC-MEAN\nepsilonrule HHG\nbondunit 71.96\n";
    for (int t = 1; t <= 99; ++t) {
        char line[160];
        std::snprintf(line, sizeof line, "atom %5d  C%-2d \"%-20s\"  6  12.011  4  0 %3d %3d %3d\n", t, t % 100,
                      "GENERATED TYPE", t, t, t);
        s += line;
        std::snprintf(line, sizeof line, "vdwmmff %d 1.050 2.490 3.890 1.282 -\n", t);
        s += line;
        std::snprintf(line, sizeof line, "mmffchrg %d 0.0 0.0 0.0\n", t);
        s += line;
    }
    for (int i = 0; i < 500; ++i)
        s += "bond " + std::to_string(1 + i % 99) + " " + std::to_string(1 + i / 5) + "  4.258  1.508\n";
    for (int i = 0; i < 2400; ++i)
        s += "angle " + std::to_string(i % 99) + " " + std::to_string(1 + i / 25) + " " + std::to_string(1 + i % 37) +
             "  0.777  108.290\n";
    for (int i = 0; i < 500; ++i)
        s += "strbnd " + std::to_string(i % 99) + " " + std::to_string(1 + i / 6) + " 1  0.206  0.136  0.0  0\n";
    for (int i = 0; i < 1000; ++i)
        s += "torsion " + std::to_string(i % 99) + " 1 " + std::to_string(1 + i / 11) + " " +
             std::to_string(1 + i % 13) + "  0.000 1  -0.060 2  0.300 3\n";
    for (int i = 0; i < 120; ++i)
        s += "opbend " + std::to_string(1 + i % 99) + " 2 1 1  0.020\n";
    for (int i = 0; i < 500; ++i)
        s += "bndchrg " + std::to_string(1 + i % 99) + " " + std::to_string(1 + i / 5) + "  -0.0610\n";
    for (int i = 0; i < 300; ++i)
        s += "# comment line " + std::to_string(i) + "\n";
    return s;
}

// The file to load, and whether it was generated here (and is to be removed).
std::string parameter_file_path(bool& generated)
{
    generated = false;
    // The benchmarks know the test data folder; the program's data sits two up.
    std::filesystem::path real = std::filesystem::path(VX_TEST_DATA) / ".." / ".." / "data" / "mmff94.prm";
    if (std::filesystem::exists(real))
        return real.string();
    generated = true;
    std::filesystem::path p =
        std::filesystem::temp_directory_path() / ("vx_paramload_" + std::to_string(::getpid()) + ".prm");
    std::ofstream(p, std::ios::binary) << generated_file();
    return p.string();
}

void BM_LoadLargestParameterFile(benchmark::State& state)
{
    bool generated = false;
    const std::string path = parameter_file_path(generated);
    state.SetLabel(path);
    // The reader's summary goes to the standard output; silence it while timing.
    std::fflush(stdout);
    int saved = ::dup(1);
    FILE* null = std::fopen("/dev/null", "w");
    ::dup2(::fileno(null), 1);
    for (auto _ : state) {
        clear_parameters();
        read_parameter(path.c_str());
        benchmark::DoNotOptimize(angleprm.count);
    }
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::fclose(null);
    state.counters["lines_angle"] = angleprm.count;
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    if (generated)
        std::filesystem::remove(path);
}
BENCHMARK(BM_LoadLargestParameterFile)->Unit(benchmark::kMillisecond);

void BM_ClearParameters(benchmark::State& state)
{
    for (auto _ : state)
        clear_parameters();
}
BENCHMARK(BM_ClearParameters)->Unit(benchmark::kMicrosecond);

} // namespace
