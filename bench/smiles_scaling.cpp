// How the time of reading a SMILES line grows with its length: reads the
// unbranched alkanes C100, C200, ... (every hydrogen made, the whole
// molecule embedded in 3-D, as File > Open reads a line) one after the other,
// prints the processor time of each read and the growth exponent k of
// t = c n^k, the least-squares slope of log t against log n.
//
//   vx_smiles_scaling DATA_DIR [LARGEST [STEP [LIMIT_S]]]
//
// LARGEST (default 1000) and STEP (default 100) give the chain lengths;
// the series stops after a read that took longer than LIMIT_S seconds
// (default: no limit), so that a slow build can be measured as far as it
// gets. Reads that take less than half a second are repeated (the result
// is the same every time) and their mean taken.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "base/filestate.h"
#include "build/embed3d.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "formats/smiles.h"
#include "model/atoms.h"
#include "platform/headless.h"

namespace {

double cpu_now() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// Processor time of one read of the line in path, s; 0 atoms when refused.
double time_read(const std::string& path, int* atoms_read)
{
    empty_structure_tables();
    headless::clear();
    std::snprintf(indir, sizeof indir, "%s", "");
    std::snprintf(inname, sizeof inname, "%s", path.c_str());
    const double t0 = cpu_now();
    const int ok = read_smiles(1, 0);
    const double t = cpu_now() - t0;
    *atoms_read = ok == 1 ? natom : 0;
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATA_DIR [LARGEST [STEP [LIMIT_S]]]\n", argv[0]);
        return 2;
    }
    const int largest = argc > 2 ? std::atoi(argv[2]) : 1000;
    const int step = argc > 3 ? std::atoi(argv[3]) : 100;
    const double limit = argc > 4 ? std::atof(argv[4]) : 0.0;
    if (largest < 2 || step < 1)
        return 2;
    std::snprintf(progdir, sizeof progdir, "%s", argv[1]);
    ffchoice.ffparm = FF_QFX;
    show_status(load_ff_params(FF_QFX));
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/vx_smiles_scaling_" +
                             std::to_string(static_cast<long>(std::time(nullptr))) + ".smi";

    std::printf("%8s %8s %10s %7s %12s %10s\n", "carbons", "atoms", "cpu s", "reads", "worst bound", "clean-up");
    std::vector<std::pair<double, double>> points;   // log n, log t
    for (int n = step; n <= largest; n += step) {
        if (FILE* f = std::fopen(path.c_str(), "w")) {
            std::fprintf(f, "%s\n", std::string(static_cast<size_t>(n), 'C').c_str());
            std::fclose(f);
        } else {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        int atoms_read = 0;
        double t = time_read(path, &atoms_read);
        int reads = 1;
        if (atoms_read > 0 && t < 0.5) {
            const int more = std::min(9, static_cast<int>(0.5 / std::max(t, 1e-3)));
            double sum = t;
            for (int r = 0; r < more; ++r)
                sum += time_read(path, &atoms_read);
            reads += more;
            t = sum / reads;
        }
        std::printf("%8d %8d %10.3f %7d %12.3f %10s\n", n, atoms_read, t, reads, embed_report.worst_bound,
                    embed_report.minimized ? "yes" : "no");
        std::fflush(stdout);
        if (atoms_read == 0) {
            std::printf("C%d refused: %s\n", n, headless::last("error").text.c_str());
            break;
        }
        points.emplace_back(std::log(static_cast<double>(n)), std::log(std::max(t, 1e-6)));
        if (limit > 0.0 && t > limit) {
            std::printf("stopped after C%d: longer than %.0f s\n", n, limit);
            break;
        }
    }
    std::remove(path.c_str());
    if (points.size() < 2)
        return 1;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : points) {
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double m = static_cast<double>(points.size());
    const double k = (m * sxy - sx * sy) / (m * sxx - sx * sx);
    std::printf("growth exponent (least-squares slope of log t against log n, %zu lengths): %.2f\n", points.size(), k);
    return 0;
}
