// Comparisons over the records of structure files: each record is read once
// and its coordinates kept, then every pair is superimposed (or its
// dihedrals compared) from the kept coordinates.
// Reads through the format table; writes the log.
#include "files/structcompare.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

#include "base/filestate.h"
#include "base/log.h"
#include "base/superpose.h"
#include "files/newstructure.h"
#include "formats/format_table.h"
#include "formats/sdf.h"
#include "graphics/display.h"
#include "model/atoms.h"
#include "model/edit.h"

namespace {

// The two vectors run in parallel, one element per atom. A record that could not be read, or held
// no atoms, keeps read false and both vectors empty.
struct Record {
    bool read = false;
    std::vector<Vec3> xyz;       // atoms 1..n at index 0..n-1
    std::vector<char> heavy;
};

// The listed atom types count as not heavy whatever their atomic number; for the other types only
// atomic number 1 is left out.
bool is_heavy(int i)
{
    switch (atoms[i].type_qfx) {
    case 5: case 20: case 21: case 23: case 24: case 28: return false;
    default: return atoms[i].atnum != 1;
    }
}

// Names the file as the current input file while it lives; the file named
// before comes back at its end.
class InputFile {
public:
    // The old names are saved before anything is overwritten. An empty folder or name in f leaves
    // the current one standing, while the format is replaced in either case.
    explicit InputFile(const CompareFile& f)
    {
        std::snprintf(kept_dir_, sizeof kept_dir_, "%s", indir);
        std::snprintf(kept_name_, sizeof kept_name_, "%s", inname);
        kept_fmt_ = infmt;
        if (!f.dir.empty())
            std::snprintf(indir, sizeof indir, "%s", f.dir.c_str());
        if (!f.name.empty())
            std::snprintf(inname, sizeof inname, "%s", f.name.c_str());
        infmt = f.fmt;
    }
    ~InputFile()
    {
        std::snprintf(indir, sizeof indir, "%s", kept_dir_);
        std::snprintf(inname, sizeof inname, "%s", kept_name_);
        infmt = kept_fmt_;
    }
    // A copy would put the old names back a second time, at the end of its own life.
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

private:
    // Sized like the globals they save, so the names come back uncut.
    char kept_dir_[sizeof indir];
    char kept_name_[sizeof inname];
    int kept_fmt_;
};

// Records 1..f.count of the file; index 0 unused. Each read replaces the
// current structure, so the last stays, with its bond list and colours
// made as after any read (without them the view shows nothing of it).
std::vector<Record> read_records(const CompareFile& f, bool dihedral)
{
    // Slot k belongs to record k, hence the extra element; a negative count is taken as 0.
    std::vector<Record> out(static_cast<size_t>(std::max(f.count, 0)) + 1);
    // A format that cannot be compared returns here with all records marked unread and the current
    // structure untouched.
    if (!compare_reads(f.fmt, dihedral))
        return out;
    // The read call below gets only a format and a record number, so the file has to be named
    // through the globals for the whole loop.
    const InputFile named(f);
    // One session spans all the reads of an SD file. Declared after named, it is destroyed before
    // the old file names come back.
    std::unique_ptr<SdfReadSession> session;
    if (f.fmt == FMT_SDF)
        session = std::make_unique<SdfReadSession>();
    for (int k = 1; k <= f.count; ++k) {
        // Emptying first keeps the atoms of the record before from being taken for this one when a
        // read fails.
        new_structure();
        // A failed record leaves its slot unread instead of closing the gap, so later records keep
        // their numbers.
        if (!read_format_record(f.fmt, k, 0) || natom == 0)
            continue;
        Record& r = out[static_cast<size_t>(k)];
        r.read = true;
        for (int i = 1; i <= natom; ++i) {
            r.xyz.push_back({atoms[i].x, atoms[i].y, atoms[i].z});
            r.heavy.push_back(is_heavy(i));
        }
    }
    rebuild_bond_list();
    color_atoms();
    return out;
}

// The file becomes the current input file.
void name_input(const CompareFile& f)
{
    if (!f.dir.empty())
        std::snprintf(indir, sizeof indir, "%s", f.dir.c_str());
    if (!f.name.empty())
        std::snprintf(inname, sizeof inname, "%s", f.name.c_str());
    infmt = f.fmt;
}

// The globals are copied into strings here, so InputFile can later write to the same buffers
// without source and target overlapping.
CompareFile input_file(int n)
{
    return CompareFile{indir, inname, infmt, n};
}

// Pairs the atoms of two records by compare_by, centres both sets, turns the
// second onto the first; false when nothing pairs.
bool pair_deviation(const Record& a, const Record& b, int compare_by, const std::vector<int>& sel, float* ave,
                    float* rms)
{
    std::vector<Vec3> fa, fb;
    if (compare_by == CMP_SELECTED) {
        // A number outside either record is dropped from both sides, which keeps fa and fb
        // aligned. With sel {2, 5} and records of 6 and 4 atoms, only atom 2 is paired.
        for (int s : sel)
            if (s >= 1 && s <= static_cast<int>(a.xyz.size()) && s <= static_cast<int>(b.xyz.size())) {
                fa.push_back(a.xyz[static_cast<size_t>(s - 1)]);
                fb.push_back(b.xyz[static_cast<size_t>(s - 1)]);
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
        // The longer list is cut to the shorter: 10 chosen atoms against 8 give 8 pairs, and the
        // last two take no part.
        const std::size_t m = std::min(sa.size(), sb.size());
        fa.assign(sa.begin(), sa.begin() + static_cast<long>(m));
        fb.assign(sb.begin(), sb.begin() + static_cast<long>(m));
    }
    const int np = static_cast<int>(fa.size());
    // Leaves before the divisions by np below; ave and rms are then not written.
    if (np == 0)
        return false;
    // With both centroids at the origin, only a rotation is left to find, so this has to come
    // before best_rotation.
    centre_points(fa.data(), np);
    centre_points(fb.data(), np);
    double r[3][3];
    best_rotation(fa.data(), fb.data(), nullptr, np, r);
    float sum2 = 0.0f, sum = 0.0f;
    for (int k = 0; k < np; ++k) {
        const Vec3 t = rotate(r, fb[static_cast<size_t>(k)]);
        const float dx = static_cast<float>(fa[static_cast<size_t>(k)].x - t.x),
                    dy = static_cast<float>(fa[static_cast<size_t>(k)].y - t.y),
                    dz = static_cast<float>(fa[static_cast<size_t>(k)].z - t.z);
        const float d2 = dx * dx + dy * dy + dz * dz;
        // Two pairs 3 and 4 apart give sum2 = 25 and sum = 7, so the RMS is sqrt(12.5), about
        // 3.54, and the average 3.5.
        sum2 += d2;
        sum += std::sqrt(d2);
    }
    *rms = std::sqrt(sum2 / static_cast<float>(np));
    *ave = sum / static_cast<float>(np);
    return true;
}

void log_rms_pair(int i, int j, float ave, float rms, float rmscut)
{
    char line[160];
    // The test is strict: an RMS equal to rmscut is logged as an ordinary pair, not as found.
    if (rms < rmscut)
        std::snprintf(line, sizeof line, "Ave dev = %-8.3f RMS dev = %-8.3f found, Structure %d = %d", ave, rms, i, j);
    else
        std::snprintf(line, sizeof line, "Structures: %-3d %-3d  Ave dev = %-8.3f RMS dev = %-8.3f", i, j, ave, rms);
    log_line("%s\n", line);
}

// The RMS deviation of records i and j, with its log line; false, with
// the reason in why (unread when a record is missing), when there is none.
bool rms_of_pair(const Record& a, const Record& b, int i, int j, const std::string& unread, int compare_by,
                 const std::vector<int>& sel, float rmscut, std::vector<std::string>* why, float* rms)
{
    float ave = 0.0f;
    const char* fault = nullptr;
    // Tested first because an unread record has no coordinates and would otherwise be reported as
    // having no atoms selected.
    if (!a.read || !b.read)
        fault = unread.c_str();
    else if (!pair_deviation(a, b, compare_by, sel, &ave, rms))
        fault = "No atoms selected for comparison";
    // The reason is copied into why if the caller passed a list. On this path rms keeps the value
    // the caller gave it.
    if (fault != nullptr) {
        if (why)
            why->push_back(fault);
        return false;
    }
    log_rms_pair(i, j, ave, *rms, rmscut);
    return true;
}

// The dihedrals of every record, in degrees.
std::vector<std::vector<double>> record_dihedrals(const std::vector<Record>& rec,
                                                  const std::vector<std::array<int, 4>>& dihedrals)
{
    // Indexed like rec; an unread record keeps an empty list, so callers check read before using
    // its angles.
    std::vector<std::vector<double>> phi(rec.size());
    for (std::size_t k = 0; k < rec.size(); ++k) {
        if (!rec[k].read)
            continue;
        // An atom number outside the record gives the origin, so each quadruple still adds one
        // entry and the lists of two records stay comparable position by position.
        const auto at = [&](int i) {
            return i >= 1 && i <= static_cast<int>(rec[k].xyz.size()) ? rec[k].xyz[static_cast<size_t>(i - 1)]
                                                                      : Vec3{0, 0, 0};
        };
        // In double precision: single-precision angles near 0 and 180
        // degrees carry hundredths of a degree, which the square root of a
        // small sum magnifies.
        for (const std::array<int, 4>& d : dihedrals)
            phi[k].push_back(dihedral_rad(at(d[0]), at(d[1]), at(d[2]), at(d[3])) * (180.0 / 3.141592653589793));
    }
    return phi;
}

} // namespace

// Asked by read_records before it touches the current structure; SMILES passes only when dihedral
// is true.
bool compare_reads(int fmt, bool dihedral)
{
    switch (fmt) {
    case FMT_VRX: case FMT_QFX: case FMT_GAUSS_OUT: case FMT_GAMESS_OUT: case FMT_MOPAC_ARC: case FMT_CSD:
    case FMT_SDF:
        return true;
    case FMT_SMILES:
        return dihedral;
    default:
        return false;
    }
}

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

void write_distance_matrix(const char* heading, const std::vector<std::vector<float>>& m)
{
    log_line("%s", heading);
    const int nfirst = static_cast<int>(m.size());
    // The row length is taken from the first row, so m must be rectangular, as both two-file
    // comparisons build it.
    const int nsecond = nfirst > 0 ? static_cast<int>(m[0].size()) : 0;
    // With 23 first-file records the blocks cover 1-10, 11-20 and 21-23. The first index of m runs
    // across the page, the second down it.
    for (int b = 0; 10 * b < nfirst; ++b) {
        const int lo = 10 * b, hi = std::min(nfirst, lo + 10);
        std::string line = "    ";
        for (int c = lo; c < hi; ++c) {
            char num[24];
            std::snprintf(num, sizeof num, c == lo ? "%d" : "        %d", c + 1);
            line += num;
        }
        log_line("%s\n", line.c_str());
        for (int j = 0; j < nsecond; ++j) {
            char cell[48];
            std::snprintf(cell, sizeof cell, "%d", j + 1);
            line = cell;
            for (int c = lo; c < hi; ++c) {
                std::snprintf(cell, sizeof cell, " %f", m[static_cast<size_t>(c)][static_cast<size_t>(j)]);
                line += cell;
            }
            log_line("%s\n", line.c_str());
        }
        log_line("\n\n");
    }
}

std::vector<StructurePair> compare_file_rms(int n, int compare_by, const std::vector<int>& sel, float rmscut,
                                            std::vector<std::string>* why)
{
    const std::vector<Record> rec = read_records(input_file(n), false);
    std::vector<StructurePair> pairs;
    // For n = 4 this makes the 6 pairs 1-2, 1-3, 1-4, 2-3, 2-4, 3-4.
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j) {
            const Record& a = rec[static_cast<size_t>(i)];
            const Record& b = rec[static_cast<size_t>(j)];
            // Names the first unread record of the pair: i if that one failed, otherwise j. When
            // both were read the text goes unused.
            const std::string unread = "Structure " + std::to_string(a.read ? j : i) + " could not be read";
            float rms = 0.0f;
            if (rms_of_pair(a, b, i, j, unread, compare_by, sel, rmscut, why, &rms))
                pairs.push_back({i, j, rms});
        }
    // Sorting works in place, so it gets a copy and the caller receives the pairs in record order.
    std::vector<StructurePair> sorted = pairs;
    write_sorted_distances(sorted);
    return pairs;
}

std::vector<std::vector<float>> compare_files_rms(const CompareFile& first, const CompareFile& second, int compare_by,
                                                  const std::vector<int>& sel, float rmscut,
                                                  std::vector<std::string>* why)
{
    const std::vector<Record> ra = read_records(first, false);
    // The second file is read last because each read replaces the current structure, and its last
    // record is the one meant to stay.
    const std::vector<Record> rb = read_records(second, false);
    std::vector<std::vector<float>> m(static_cast<size_t>(std::max(first.count, 0)),
                                      std::vector<float>(static_cast<size_t>(std::max(second.count, 0)), -1.0f));
    for (int i = 1; i <= first.count; ++i)
        for (int j = 1; j <= second.count; ++j) {
            const Record& a = ra[static_cast<size_t>(i)];
            const Record& b = rb[static_cast<size_t>(j)];
            const std::string unread = a.read ? "Structure " + std::to_string(j) + " of " + second.name + " could not be read"
                                              : "Structure " + std::to_string(i) + " of " + first.name + " could not be read";
            float rms = 0.0f;
            // A pair that fails leaves the -1 the matrix was filled with, which is also what the
            // log prints for it.
            if (rms_of_pair(a, b, i, j, unread, compare_by, sel, rmscut, why, &rms))
                m[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)] = rms;
        }
    write_distance_matrix("\nDistance Matrix\n", m);
    // read_records put the earlier file names back when it ended, so the second file is named
    // again to match the structure now in memory.
    name_input(second);
    return m;
}

// The root is taken of summed absolute differences, not of squares: differences of 20 and 16
// degrees give sqrt(36) = 6. Entries beyond the shorter list are ignored.
double dihedral_distance(const std::vector<double>& first, const std::vector<double>& second)
{
    double sum = 0.0;
    for (std::size_t k = 0; k < first.size() && k < second.size(); ++k) {
        double d = std::fabs(second[k] - first[k]);
        // Angles wrap around: 170 and -170 differ by 340 on paper but by 20 on the circle.
        if (d > 180.0)
            d = 360.0 - d;
        sum += d;
    }
    return std::sqrt(sum);
}

std::vector<StructurePair> compare_file_dihedrals(int n, const std::vector<std::array<int, 4>>& dihedrals)
{
    const std::vector<Record> rec = read_records(input_file(n), true);
    const std::vector<std::vector<double>> phi = record_dihedrals(rec, dihedrals);
    std::vector<StructurePair> pairs;
    // Pairs with an unread record are left out without a message; there is no why list here as in
    // compare_file_rms.
    for (int i = 1; i < n; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (rec[static_cast<size_t>(i)].read && rec[static_cast<size_t>(j)].read)
                pairs.push_back(
                    {i, j, static_cast<float>(dihedral_distance(phi[static_cast<size_t>(i)], phi[static_cast<size_t>(j)]))});
    std::vector<StructurePair> sorted = pairs;
    write_sorted_distances(sorted);
    return pairs;
}

std::vector<std::vector<float>> compare_files_dihedrals(const CompareFile& first, const CompareFile& second,
                                                        const std::vector<std::array<int, 4>>& dihedrals)
{
    const std::vector<Record> ra = read_records(first, true);
    const std::vector<Record> rb = read_records(second, true);
    const std::vector<std::vector<double>> pa = record_dihedrals(ra, dihedrals);
    const std::vector<std::vector<double>> pb = record_dihedrals(rb, dihedrals);
    std::vector<std::vector<float>> m(static_cast<size_t>(std::max(first.count, 0)),
                                      std::vector<float>(static_cast<size_t>(std::max(second.count, 0)), -1.0f));
    for (int i = 1; i <= first.count; ++i)
        for (int j = 1; j <= second.count; ++j) {
            // Skipped pairs get no log line and keep -1, which no real distance can equal since a
            // square root is not negative.
            if (!ra[static_cast<size_t>(i)].read || !rb[static_cast<size_t>(j)].read)
                continue;
            const float d = static_cast<float>(dihedral_distance(pa[static_cast<size_t>(i)], pb[static_cast<size_t>(j)]));
            log_line("Str %d %d  %f\n", i, j, d);
            m[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)] = d;
        }
    write_distance_matrix("\nDihedral Distance Matrix\n", m);
    name_input(second);
    return m;
}
