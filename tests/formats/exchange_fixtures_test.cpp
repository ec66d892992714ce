// The readers of the second set of exchange formats on Open Babel's files of
// the same molecules, and our writers read back by our readers. Reference:
// each source record as the SD reader reads it (checked against RDKit in
// sdf_test). Fixtures: tests/data/formats/obabel/, written by
// `/usr/bin/python3 tests/tools/exchange_refs.py fixtures` (Open Babel 3.1.1).
#include <gtest/gtest.h>

#include <cmath>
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

Snap snap()
{
    Snap s;
    s.valence.assign(static_cast<size_t>(natom), 0);
    for (int i = 1; i <= natom; ++i) {
        s.atnum.push_back(atoms[i].atnum);
        s.xyz.insert(s.xyz.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
        s.fcharge.push_back(static_cast<int>(std::lround(atoms[i].fcharge)));
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[i].iat[k] != 0)
                s.valence[static_cast<size_t>(i - 1)] += atoms[i].bo[k];
    }
    s.bonds = bonds_of(1, natom);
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

enum Carries { CONNECTIVITY = 0, ORDERS = 1, CHARGES = 2, KEKULE = 4 };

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
    int checked = 0;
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
            Snap got = snap();
            const std::string where = std::string(c.name) + " " + src.stem + " record " + std::to_string(r);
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
    EXPECT_EQ(headless::count("error"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ObabelFiles,
    ::testing::Values(ReaderCase{"mol2", "mol2", true, [](int n) { return read_mol2(n, 0); }, ORDERS | CHARGES, 1e-4},
                      ReaderCase{"cml", "cml", true, [](int n) { return read_cml(n, 0); }, ORDERS | CHARGES, 1e-5},
                      ReaderCase{"cml_arrays", "xa.cml", true, [](int n) { return read_cml(n, 0); }, ORDERS | CHARGES,
                                 1e-4},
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

} // namespace
