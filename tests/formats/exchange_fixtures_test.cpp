// The readers of the second set of exchange formats on Open Babel's files of
// the same molecules, and our writers read back by our readers. Reference:
// each source record as the SD reader reads it (checked against RDKit in
// sdf_test). Fixtures: tests/data/formats/obabel/, written by
// `/usr/bin/python3 tests/tools/exchange_refs.py fixtures` (Open Babel 3.1.1).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "formats/cml.h"
#include "formats/coordfiles.h"
#include "formats/format_test_util.h"
#include "formats/mol2.h"
#include "formats/sdf.h"
#include "formats/tinker.h"
#include "model/atoms.h"

using namespace fmttest;

namespace {

struct Snap {
    std::vector<int> atnum;
    std::vector<double> xyz;
    std::vector<int> fcharge;
    std::vector<std::tuple<int, int, int>> bonds;
    std::vector<int> valence;   // per atom, sum of bond orders (Kekule-independent)
};

double dist2(int i, int j)
{
    const double dx = atoms[i].x - atoms[j].x, dy = atoms[i].y - atoms[j].y, dz = atoms[i].z - atoms[j].z;
    return dx * dx + dy * dy + dz * dz;
}

// Atoms 1..upto (all by default) and the bonds among them.
Snap snap(int upto = -1)
{
    if (upto < 0)
        upto = natom;
    Snap s;
    s.valence.assign(static_cast<size_t>(upto), 0);
    for (int i = 1; i <= upto; ++i) {
        s.atnum.push_back(atoms[i].atnum);
        s.xyz.insert(s.xyz.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
        s.fcharge.push_back(static_cast<int>(std::lround(atoms[i].fcharge)));
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[i].iat[k] != 0 && atoms[i].iat[k] <= upto)
                s.valence[static_cast<size_t>(i - 1)] += atoms[i].bo[k];
    }
    s.bonds = bonds_of(1, upto);
    return s;
}

std::vector<std::pair<int, int>> pairs(const Snap& s)
{
    std::vector<std::pair<int, int>> p;
    for (auto& [a, b, o] : s.bonds)
        p.emplace_back(a, b);
    return p;
}

struct Source {
    const char* stem;
    int records;
};
const Source sources[] = {{"mmff_subset", 37}, {"ligands", 3}};

Snap source_record(const char* stem, int r)
{
    empty_structure_tables();
    set_input(data_path(std::string(stem) + ".sdf"));
    EXPECT_EQ(read_sdf(r, 0), 1);
    return snap();
}

// ADDS_H: the file gives hydrogen counts (CML hydrogenCount), so a source
// without hydrogens reads with its missing hydrogens added after its atoms.
enum Carries { CONNECTIVITY = 0, ORDERS = 1, CHARGES = 2, KEKULE = 4, ADDS_H = 8 };

struct ReaderCase {
    const char* name;
    const char* ext;
    bool multi;                      // one file of all records, read by number
    std::function<int(int)> read;    // structure n, no merge
    int carries;
    double tol;                      // coordinate tolerance, Angstrom
};

class ObabelFiles : public FormatTest, public ::testing::WithParamInterface<ReaderCase> {};

// Every record of Open Babel's file reads with the source's atoms and
// coordinates, its bonds (and, where the format holds them, bond orders up
// to the Kekule structure and formal charges).
TEST_P(ObabelFiles, ReadAsTheSource)
{
    const ReaderCase& c = GetParam();
    int checked = 0, added_h = 0;
    for (const Source& src : sources)
        for (int r = 1; r <= src.records; ++r) {
            Snap want = source_record(src.stem, r);
            empty_structure_tables();
            char name[64];
            if (c.multi)
                std::snprintf(name, sizeof name, "obabel/%s.%s", src.stem, c.ext);
            else
                std::snprintf(name, sizeof name, "obabel/%s_%02d.%s", src.stem, r, c.ext);
            set_input(data_path(name));
            ASSERT_EQ(c.read(c.multi ? r : 1), 1) << c.name << " " << src.stem << " " << r << " "
                                                  << (headless::shown().empty() ? "" : headless::shown().back().text);
            const std::string where = std::string(c.name) + " " + src.stem + " record " + std::to_string(r);
            const int given = static_cast<int>(want.atnum.size());
            if (c.carries & ADDS_H) {
                ASSERT_GE(natom, given) << where;
                for (int i = given + 1; i <= natom; ++i) {
                    ASSERT_EQ(atoms[i].atnum, 1) << where;
                    ASSERT_TRUE(atoms[i].iat[0] >= 1 && atoms[i].iat[0] <= given) << where;
                }
                added_h += natom - given;
            }
            Snap got = snap((c.carries & ADDS_H) ? given : natom);
            ASSERT_EQ(got.atnum, want.atnum) << where;
            for (size_t k = 0; k < want.xyz.size(); ++k)
                ASSERT_NEAR(got.xyz[k], want.xyz[k], c.tol) << where;
            EXPECT_EQ(pairs(got), pairs(want)) << where;
            if (c.carries & ORDERS) {
                EXPECT_EQ(got.valence, want.valence) << where;
            }
            if (c.carries & CHARGES) {
                EXPECT_EQ(got.fcharge, want.fcharge) << where;
            }
            ++checked;
        }
    EXPECT_EQ(checked, 40);
    // Only the three ligands (from PDB files, without hydrogens) have any to
    // add: Open Babel counts their implicit hydrogens.
    if (c.carries & ADDS_H) {
        EXPECT_GT(added_h, 30);
    }
    EXPECT_EQ(headless::count("error"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ObabelFiles,
    ::testing::Values(ReaderCase{"mol2", "mol2", true, [](int n) { return read_mol2(n, 0); }, ORDERS | CHARGES, 1e-4},
                      ReaderCase{"cml", "cml", true, [](int n) { return read_cml(n, 0); }, ORDERS | CHARGES | ADDS_H, 1e-5},
                      ReaderCase{"cml_arrays", "xa.cml", true, [](int n) { return read_cml(n, 0); }, ORDERS | CHARGES | ADDS_H,
                                 1e-4},
                      ReaderCase{"cml1", "x1.cml", true, [](int n) { return read_cml(n, 0); }, ORDERS | CHARGES | ADDS_H,
                                 1e-5},
                      ReaderCase{"cml1_arrays", "x1a.cml", true, [](int n) { return read_cml(n, 0); },
                                 ORDERS | CHARGES | ADDS_H, 1e-4},
                      ReaderCase{"xyz", "xyz", false, [](int) { return read_xyz(0); }, CONNECTIVITY, 1e-5},
                      ReaderCase{"tinker", "txyz", false, [](int n) { return read_tinker(n, 0); }, CONNECTIVITY, 1e-5},
                      ReaderCase{"chem3d", "cc1", false, [](int n) { return read_chem3d(n, 0); }, CONNECTIVITY, 1e-4},
                      ReaderCase{"alchemy", "alc", false, [](int) { int s; return read_alchemy(0, &s); }, ORDERS,
                                 1e-4},
                      ReaderCase{"turbomole", "tmol", false, [](int n) { return read_turbomole(n, 0); }, CONNECTIVITY,
                                 1e-4}),
    [](const auto& info) { return std::string(info.param.name); });

struct WriterCase {
    const char* name;
    std::function<int()> write;
    std::function<int()> read;
    int carries;
    double tol;
};

class WrittenFiles : public FormatTest, public ::testing::WithParamInterface<WriterCase> {};

// Each source record written by our writer reads back by our reader as it was.
TEST_P(WrittenFiles, ReadBackTheSame)
{
    const WriterCase& c = GetParam();
    TempFile out(std::string("written_") + c.name);
    for (const Source& src : sources)
        for (int r = 1; r <= src.records; ++r) {
            Snap want = source_record(src.stem, r);
            set_output(out.path);
            ASSERT_EQ(c.write(), 1);
            empty_structure_tables();
            set_input(out.path);
            ASSERT_EQ(c.read(), 1) << c.name << " " << r;
            Snap got = snap();
            const std::string where = std::string(c.name) + " " + src.stem + " record " + std::to_string(r);
            ASSERT_EQ(got.atnum, want.atnum) << where;
            for (size_t k = 0; k < want.xyz.size(); ++k)
                ASSERT_NEAR(got.xyz[k], want.xyz[k], c.tol) << where;
            EXPECT_EQ(pairs(got), pairs(want)) << where;
            if (c.carries & ORDERS) {
                EXPECT_EQ(got.bonds, want.bonds) << where;
            }
            if (c.carries & KEKULE) {
                EXPECT_EQ(got.valence, want.valence) << where;
            }
            if (c.carries & CHARGES) {
                EXPECT_EQ(got.fcharge, want.fcharge) << where;
            }
        }
    EXPECT_EQ(headless::count("error"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WrittenFiles,
    ::testing::Values(WriterCase{"mol2", write_mol2, [] { return read_mol2(1, 0); }, KEKULE | CHARGES, 1e-4},
                      WriterCase{"cml", write_cml, [] { return read_cml(1, 0); }, ORDERS | CHARGES, 1e-6},
                      WriterCase{"sybyl", write_sybyl, [] { int s; return read_sybyl(0, &s); }, ORDERS, 1e-4},
                      WriterCase{"alchemy", write_alchemy, [] { int s; return read_alchemy(0, &s); }, ORDERS, 1e-4},
                      WriterCase{"tinker", write_tinker, [] { return read_tinker(1, 0); }, CONNECTIVITY, 1e-3},
                      WriterCase{"chem3d", write_chem3d, [] { return read_chem3d(1, 0); }, CONNECTIVITY, 1e-6},
                      WriterCase{"turbomole", write_turbomole, [] { return read_turbomole(1, 0); }, CONNECTIVITY,
                                 1e-7},
                      WriterCase{"schakal", write_schakal, [] { return read_schakal(1, 0); }, CONNECTIVITY, 1e-7}),
    [](const auto& info) { return std::string(info.param.name); });

// Open Babel's CML without hydrogen atoms (obabel -d) gives each atom's count
// in hydrogenCount: the reader adds the missing hydrogens, so every record
// reads with the source's heavy atoms where they were, the source's
// hydrogens on each of them, bond orders and charges, and each new hydrogen
// within 0.1 A of the source's X-H length and clear of every other atom.
TEST_F(FormatTest, CmlHydrogenCountAddsTheHydrogens)
{
    int records = 0, added = 0;
    double worst_len = 0, closest = 1e9;
    // The MMFF94 suite records carry every hydrogen (the ligands, from PDB
    // files, none: ObabelFiles covers them).
    for (const Source& src : {sources[0]})
        for (int r = 1; r <= src.records; ++r) {
            Snap want = source_record(src.stem, r);
            std::vector<int> heavy_want, h_want, val_want, q_want;
            std::vector<double> xyz_want;
            std::vector<int> heavy_index(want.atnum.size(), 0);
            for (size_t i = 0; i < want.atnum.size(); ++i)
                if (want.atnum[i] != 1) {
                    heavy_index[i] = static_cast<int>(heavy_want.size());
                    heavy_want.push_back(want.atnum[i]);
                    val_want.push_back(0);
                    q_want.push_back(want.fcharge[i]);
                    xyz_want.insert(xyz_want.end(), want.xyz.begin() + 3 * static_cast<long>(i),
                                    want.xyz.begin() + 3 * static_cast<long>(i) + 3);
                }
            h_want.assign(heavy_want.size(), 0);
            std::vector<double> h_len(heavy_want.size(), 0.0);   // the source's X-H length at each atom
            auto src_dist = [&](size_t i, size_t j) {
                const double* p = &want.xyz[3 * i];
                const double* q = &want.xyz[3 * j];
                return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
            };
            for (auto& [a, b, o] : want.bonds) {
                const size_t i = static_cast<size_t>(a - 1), j = static_cast<size_t>(b - 1);
                if (want.atnum[i] == 1 && want.atnum[j] != 1) {
                    ++h_want[static_cast<size_t>(heavy_index[j])];
                    h_len[static_cast<size_t>(heavy_index[j])] = src_dist(i, j);
                } else if (want.atnum[j] == 1 && want.atnum[i] != 1) {
                    ++h_want[static_cast<size_t>(heavy_index[i])];
                    h_len[static_cast<size_t>(heavy_index[i])] = src_dist(i, j);
                }
            }
            for (size_t i = 0; i < want.atnum.size(); ++i)
                if (want.atnum[i] != 1)
                    val_want[static_cast<size_t>(heavy_index[i])] = want.valence[i];
            empty_structure_tables();
            set_input(data_path(std::string("obabel/") + src.stem + ".noh.cml"));
            const std::string where = std::string(src.stem) + " record " + std::to_string(r);
            ASSERT_EQ(read_cml(r, 0), 1) << where << (headless::shown().empty() ? "" : headless::shown().back().text);
            Snap got = snap();
            const size_t nh = heavy_want.size();
            ASSERT_EQ(got.atnum.size(), want.atnum.size()) << where;
            ASSERT_EQ(std::vector<int>(got.atnum.begin(), got.atnum.begin() + static_cast<long>(nh)), heavy_want) << where;
            for (size_t k = 0; k < 3 * nh; ++k)
                ASSERT_NEAR(got.xyz[k], xyz_want[k], 1e-4) << where;
            std::vector<int> h_got(nh, 0);
            for (int i = static_cast<int>(nh) + 1; i <= natom; ++i) {
                ASSERT_EQ(atoms[i].atnum, 1) << where;
                const int c = atoms[i].iat[0];
                ASSERT_TRUE(c >= 1 && c <= static_cast<int>(nh)) << where;
                ++h_got[static_cast<size_t>(c - 1)];
                const double d = std::sqrt(dist2(i, c)), ref = h_len[static_cast<size_t>(c - 1)];
                worst_len = std::max(worst_len, std::fabs(d - ref));
                EXPECT_NEAR(d, ref, 0.1) << where << " hydrogen " << i;
                for (int j = 1; j <= natom; ++j)
                    if (j != i && j != c)
                        closest = std::min(closest, std::sqrt(dist2(i, j)));
                ++added;
            }
            EXPECT_EQ(h_got, h_want) << where;
            // Bond orders: each heavy atom's valence, its hydrogens included, as the source's.
            for (size_t k = 0; k < nh; ++k) {
                EXPECT_EQ(got.valence[k], val_want[k]) << where << " atom " << k + 1;
                EXPECT_EQ(got.fcharge[k], q_want[k]) << where << " atom " << k + 1;
            }
            ++records;
        }
    EXPECT_EQ(records, 37);
    EXPECT_GT(added, 300);
    EXPECT_GT(closest, 1.3) << "a new hydrogen too close to an atom it is not bonded to";
    EXPECT_EQ(headless::count("error"), 0);
    std::printf("hydrogenCount: %d hydrogens added, worst |r - source X-H| %.3f A, closest non-bonded approach %.3f A\n", added,
                worst_len, closest);
}

} // namespace
