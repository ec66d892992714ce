// Comparisons over the records of an SD file: each record is read once and
// its coordinates kept, then every pair is superimposed (or its dihedrals
// compared) from the kept coordinates.
// Reads indir/inname through read_sdf; writes the log.
#include "files/structcompare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/log.h"
#include "base/superpose.h"
#include "files/newstructure.h"
#include "formats/sdf.h"
#include "model/atoms.h"

namespace {

struct Record {
    std::vector<Vec3> xyz;       // atoms 1..n at index 0..n-1
    std::vector<char> heavy;
};

bool is_heavy(int i)
{
    switch (atoms[i].type_qfx) {
    case 5: case 20: case 21: case 23: case 24: case 28: return false;
    default: return atoms[i].atnum != 1;
    }
}

std::vector<Record> read_records(int n)
{
    std::vector<Record> out(n + 1);
    SdfReadSession session;
    for (int k = 1; k <= n; ++k) {
        new_structure();
        if (!read_sdf(k, 0))
            continue;
        Record& r = out[k];
        for (int i = 1; i <= natom; ++i) {
            r.xyz.push_back({atoms[i].x, atoms[i].y, atoms[i].z});
            r.heavy.push_back(is_heavy(i));
        }
    }
    return out;
}

} // namespace

void write_sorted_distances(std::vector<StructurePair>& pairs)
{
    for (const StructurePair& p : pairs)
        log_line("Dist: %d %d %f\n", p.i, p.j, p.value);
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const StructurePair& a, const StructurePair& b) { return a.value < b.value; });
    log_line("\nSorted Distances\n");
    for (const StructurePair& p : pairs)
        log_line("Dist: %d %d %f\n", p.i, p.j, p.value);
}

std::vector<StructurePair> compare_file_rms(int n, int compare_by, const std::vector<int>& sel, float rmscut,
                                            std::vector<std::string>* why)
{
    const std::vector<Record> rec = read_records(n);
    std::vector<StructurePair> pairs;
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            const Record& a = rec[i];
            const Record& b = rec[j];
            std::vector<Vec3> fa, fb;
            if (compare_by == CMP_SELECTED) {
                for (int s : sel)
                    if (s >= 1 && s <= static_cast<int>(a.xyz.size()) && s <= static_cast<int>(b.xyz.size())) {
                        fa.push_back(a.xyz[s - 1]);
                        fb.push_back(b.xyz[s - 1]);
                    }
            } else {
                // The k-th chosen atom of one record with the k-th of the other.
                std::vector<Vec3> sa, sb;
                for (std::size_t k = 0; k < a.xyz.size(); ++k)
                    if (compare_by == CMP_ALL || a.heavy[k])
                        sa.push_back(a.xyz[k]);
                for (std::size_t k = 0; k < b.xyz.size(); ++k)
                    if (compare_by == CMP_ALL || b.heavy[k])
                        sb.push_back(b.xyz[k]);
                const std::size_t m = std::min(sa.size(), sb.size());
                fa.assign(sa.begin(), sa.begin() + m);
                fb.assign(sb.begin(), sb.begin() + m);
            }
            const int np = static_cast<int>(fa.size());
            if (np == 0) {
                if (why)
                    why->push_back("No atoms selected for comparison");
                continue;
            }
            centre_points(fa.data(), np);
            centre_points(fb.data(), np);
            double r[3][3];
            best_rotation(fa.data(), fb.data(), nullptr, np, r);
            float sum2 = 0.0f, sum = 0.0f;
            for (int k = 0; k < np; ++k) {
                const Vec3 t = rotate(r, fb[k]);
                const float dx = static_cast<float>(fa[k].x - t.x), dy = static_cast<float>(fa[k].y - t.y),
                            dz = static_cast<float>(fa[k].z - t.z);
                const float d2 = dx * dx + dy * dy + dz * dz;
                sum2 += d2;
                sum += std::sqrt(d2);
            }
            const float rms = std::sqrt(sum2 / static_cast<float>(np));
            const float ave = sum / static_cast<float>(np);
            char line[160];
            if (rms < rmscut)
                std::snprintf(line, sizeof line, "Ave dev = %-8.3f RMS dev = %-8.3f found, Structure %d = %d", ave, rms,
                              i, j);
            else
                std::snprintf(line, sizeof line, "Structures: %-3d %-3d  Ave dev = %-8.3f RMS dev = %-8.3f", i, j, ave,
                              rms);
            log_line("%s\n", line);
            pairs.push_back({i, j, rms});
        }
    std::vector<StructurePair> sorted = pairs;
    write_sorted_distances(sorted);
    return pairs;
}

double dihedral_distance(const std::vector<double>& first, const std::vector<double>& second)
{
    double sum = 0.0;
    for (std::size_t k = 0; k < first.size() && k < second.size(); ++k) {
        double d = std::fabs(second[k] - first[k]);
        if (d > 180.0)
            d = 360.0 - d;
        sum += d;
    }
    return std::sqrt(sum);
}

std::vector<StructurePair> compare_file_dihedrals(int n, const std::vector<std::array<int, 4>>& dihedrals)
{
    std::vector<std::vector<double>> phi(n + 1);
    {
        SdfReadSession session;
        for (int k = 1; k <= n; ++k) {
            new_structure();
            if (!read_sdf(k, 0))
                continue;
            // In double precision: single-precision angles near 0 and 180
            // degrees carry hundredths of a degree, which the square root of
            // a small sum magnifies.
            for (const std::array<int, 4>& d : dihedrals) {
                const auto at = [](int i) {
                    return i >= 1 && i <= natom ? Vec3{atoms[i].x, atoms[i].y, atoms[i].z} : Vec3{0, 0, 0};
                };
                phi[k].push_back(dihedral_rad(at(d[0]), at(d[1]), at(d[2]), at(d[3])) * (180.0 / 3.141592653589793));
            }
        }
    }
    std::vector<StructurePair> pairs;
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j)
            pairs.push_back({i, j, static_cast<float>(dihedral_distance(phi[i], phi[j]))});
    std::vector<StructurePair> sorted = pairs;
    write_sorted_distances(sorted);
    return pairs;
}
