// The program's excluded-surface figures split by face kind, for a record of
// a surface reference file, to set beside tests/tools/ses_area_exact.cpp
// (same arguments for the record and the optional cut).
// Build and run (from the source tree):
//   g++ -O2 -std=c++20 -Isrc -o /tmp/surface_components tests/tools/surface_components.cpp \
//       src/analysis/surface_build.cpp src/analysis/surface_measure.cpp
//   /tmp/surface_components tests/data/analysis/surface_proteins.ref aurka_protein_2c6e [R x y z]
// Prints: convex, saddle less lens, concave less overlap, total area (A^2),
// and the volume (A^3).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/surface.h"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REF NAME|all [R x y z]\n", argv[0]);
        return 2;
    }
    const double cut = argc > 6 ? std::atof(argv[3]) : 0;
    const Vec3 off = argc > 6 ? Vec3{std::atof(argv[4]), std::atof(argv[5]), std::atof(argv[6])} : Vec3{0, 0, 0};
    std::ifstream in(argv[1]);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        std::string tag, name;
        int n = 0;
        s >> tag >> name >> n;
        if (tag != "mol")
            continue;
        std::vector<Vec3> a;
        std::vector<double> r;
        for (int k = 0; k < n && std::getline(in, line); ++k) {
            std::istringstream row(line);
            Vec3 v;
            double rr;
            row >> v.x >> v.y >> v.z >> rr;
            a.push_back(v);
            r.push_back(rr);
        }
        if (std::string(argv[2]) != "all" && name != argv[2])
            continue;
        if (cut > 0) {
            Vec3 c{0, 0, 0};
            for (const Vec3& v : a)
                c = c + v;
            c = (1.0 / a.size()) * c + off;
            std::vector<Vec3> a2;
            std::vector<double> r2;
            for (size_t k = 0; k < a.size(); ++k)
                if (norm(a[k] - c) < cut) {
                    a2.push_back(a[k]);
                    r2.push_back(r[k]);
                }
            a.swap(a2);
            r.swap(r2);
        }
        const SurfaceMeasure m = analytic_surface(a, r, 1.4);
        std::printf("%s atoms %zu convex %.4f saddle %.4f concave %.4f total %.4f  (lens %.4f overlap %.4f "
                    "concave faces %d) volume %.4f%s\n",
                    name.c_str(), a.size(), m.convex_area, m.saddle_area - m.lens_area,
                    m.concave_area - m.overlap_area, m.area, m.lens_area, m.overlap_area, m.nconcave, m.volume,
                    m.message.c_str());
    }
    return 0;
}
