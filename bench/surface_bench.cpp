// The analytical molecular surface of a 4,937-atom protein (RDKit's 6c83.pdb,
// heavy atoms and hydrogens, radii by element, probe 1.4 A): the accessible
// surface (kind 2) and the contact-reentrant surface (kind 3), and beside
// them, in the same run, FreeSASA's accessible area of the same spheres
// (command-line program, Lee-Richards, 20 slices per atom; skipped when it
// is not installed).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/surface.h"

namespace {

const char* PROTEIN = "/usr/share/RDKit/Contrib/CalcLigRMSD/data/6c83.pdb";

struct Spheres {
    std::vector<Vec3> c;
    std::vector<double> r;
};

double radius_of(const std::string& el)
{
    static const struct {
        const char* el;
        double r;
    } table[] = {{"H", 1.10}, {"C", 1.70}, {"N", 1.55}, {"O", 1.52}, {"S", 1.80}, {"P", 1.80}};
    for (const auto& t : table)
        if (el == t.el)
            return t.r;
    return 0.0;
}

const Spheres& protein()
{
    static Spheres s = [] {
        Spheres out;
        std::ifstream f(PROTEIN);
        std::string line;
        while (std::getline(f, line)) {
            if (line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0)
                continue;
            std::string el = line.size() >= 78 ? line.substr(76, 2) : "";
            el.erase(0, el.find_first_not_of(' '));
            const double r = radius_of(el);
            if (r <= 0.0)
                continue;
            out.c.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))});
            out.r.push_back(r);
        }
        return out;
    }();
    return s;
}

void BM_AnalyticSurfaceAccessible(benchmark::State& state)
{
    const Spheres& s = protein();
    if (s.c.empty()) {
        state.SkipWithError("protein file missing");
        return;
    }
    std::vector<double> grown(s.r);
    for (double& r : grown)
        r += 1.4;
    double area = 0.0;
    for (auto _ : state)
        area = analytic_surface(s.c, grown, 0.0).area;
    state.counters["atoms"] = static_cast<double>(s.c.size());
    state.counters["area"] = area;
}
BENCHMARK(BM_AnalyticSurfaceAccessible)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AnalyticSurfaceContact(benchmark::State& state)
{
    const Spheres& s = protein();
    if (s.c.empty()) {
        state.SkipWithError("protein file missing");
        return;
    }
    SurfaceMeasure m;
    for (auto _ : state)
        m = analytic_surface(s.c, s.r, 1.4);
    state.counters["area"] = m.area;
    state.counters["volume"] = m.volume;
}
BENCHMARK(BM_AnalyticSurfaceContact)->Unit(benchmark::kMillisecond)->Iterations(3);

// FreeSASA on the same spheres: the radii go in the occupancy column.
void BM_FreesasaAccessible(benchmark::State& state)
{
    if (std::system("command -v freesasa > /dev/null 2>&1") != 0) {
        state.SkipWithError("freesasa not installed");
        return;
    }
    const Spheres& s = protein();
    const std::string pdb = "/tmp/vx_surface_bench.pdb";
    {
        std::FILE* f = std::fopen(pdb.c_str(), "w");
        for (std::size_t k = 0; k < s.c.size(); ++k)
            std::fprintf(f, "HETATM%5zu  C   MOL A   1    %8.3f%8.3f%8.3f%6.2f  0.00           C\n", k % 100000,
                         s.c[k].x, s.c[k].y, s.c[k].z, s.r[k]);
        std::fprintf(f, "END\n");
        std::fclose(f);
    }
    const std::string cmd = "freesasa --lee-richards --radius-from-occupancy --hetatm --hydrogen --probe-radius=1.4 "
                            "--format=json " + pdb + " > /tmp/vx_surface_bench.json";
    // The child's own processor time, beside the wall time the benchmark
    // measures (which includes starting the program and reading the file).
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    for (auto _ : state)
        if (std::system(cmd.c_str()) != 0)
            state.SkipWithError("freesasa failed");
    getrusage(RUSAGE_CHILDREN, &after);
    const double cpu = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                       (after.ru_utime.tv_usec - before.ru_utime.tv_usec) * 1e-6 +
                       (after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                       (after.ru_stime.tv_usec - before.ru_stime.tv_usec) * 1e-6;
    state.counters["child_cpu_ms"] = 1000.0 * cpu / static_cast<double>(state.iterations());
    std::ifstream in("/tmp/vx_surface_bench.json");
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    const std::size_t at = text.find("\"total\":");
    if (at != std::string::npos)
        state.counters["area"] = std::stod(text.substr(at + 8));
    std::remove(pdb.c_str());
}
BENCHMARK(BM_FreesasaAccessible)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
