// Comparisons over a 100-structure SD file (RDKit conformers): every pair's
// RMS deviation after superposition, over all atoms and over heavy atoms,
// and the dihedral distance, against numpy on the same coordinates
// (tests/tools/conformer_compare_refs.py); the log's lists and sorting.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/log.h"
#include "files/structcompare.h"
#include "model/atoms.h"
#include "model/colours.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"

namespace {

// Reference figures parsed from conformers100.ref: the atom quadruples that define the dihedrals,
// and one table of pair values per tag.
struct Refs {
    std::vector<std::array<int, 4>> dihedrals;
    // Keyed by tag ("all", "heavy" or "dihed" in these tests), then by the 1-based pair with the
    // lower record first. The tests look values up with at(), so a missing tag or pair throws
    // instead of passing as 0.
    std::map<std::string, std::map<std::pair<int, int>, double>> value;
};

Refs read_refs()
{
    // If the file cannot be opened the loop never runs and the result stays empty, which the
    // callers' size checks or at() lookups then turn into a failure.
    Refs r;
    std::ifstream f(std::string(VX_TEST_DATA) + "/analysis/conformers100.ref");
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "dihedrals") {
            // One dihedrals line holds any number of quadruples. Extraction fails at the end of
            // the line, which ends the inner loop, and continue keeps the line out of the pair
            // parsing below.
            std::array<int, 4> d;
            while (in >> d[0] >> d[1] >> d[2] >> d[3])
                r.dihedrals.push_back(d);
            continue;
        }
        int i, j;
        double v;
        in >> i >> j >> v;
        r.value[tag][{i, j}] = v;
    }
    return r;
}

class StructCompare : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, so nothing it does to the input globals can undo the names
        // set here.
        StateTest::SetUp();
        // The one-file comparisons take no file argument: they find their input through indir,
        // inname and infmt, so these must be set before each call.
        std::snprintf(indir, sizeof indir, "%s", (std::string(VX_TEST_DATA) + "/analysis").c_str());
        std::snprintf(inname, sizeof inname, "%s", "conformers100.sdf");
        infmt = FMT_SDF;
    }
};

TEST_F(StructCompare, RmsOfEveryPairEqualsNumpyKabsch)
{
    const Refs refs = read_refs();
    // Each unordered pair appears once: 100 * 99 / 2 = 4950.
    ASSERT_EQ(refs.value.at("all").size(), 4950u);
    for (const auto& [mode, tag] : {std::pair{CMP_ALL, "all"}, std::pair{CMP_HEAVY, "heavy"}}) {
        const std::vector<StructurePair> pairs = compare_file_rms(100, mode, {}, 0.25f);
        ASSERT_EQ(pairs.size(), 4950u) << tag;
        double worst = 0.0;
        // The lookup also checks the numbering: a pair returned with the higher record first, or
        // counted from 0, would not be found and at() would throw.
        for (const StructurePair& p : pairs)
            worst = std::max(worst, std::fabs(p.value - refs.value.at(tag).at({p.i, p.j})));
        EXPECT_LT(worst, 1e-4) << tag;
        std::printf("[ figures  ] %s atoms: worst |RMS - numpy| over 4950 pairs %.2e A\n", tag, worst);
    }
    // Selected atoms: the 14 heavy atoms named by number give the heavy result.
    std::vector<int> heavy;
    for (int a = 1; a <= 14; ++a)
        heavy.push_back(a);
    // Five structures give 5 * 4 / 2 = 10 pairs, the first of them records 1 and 2.
    const std::vector<StructurePair> sel = compare_file_rms(5, CMP_SELECTED, heavy, 0.25f);
    ASSERT_EQ(sel.size(), 10u);
    EXPECT_NEAR(sel[0].value, refs.value.at("heavy").at({1, 2}), 1e-4);
    std::vector<std::string> why;
    // An empty atom list in selected mode yields no pairs, and why receives as many entries as the
    // structure count passed, here 3.
    EXPECT_TRUE(compare_file_rms(3, CMP_SELECTED, {}, 0.25f, &why).empty());
    EXPECT_EQ(why.size(), 3u);
}

TEST_F(StructCompare, DihedralDistancesEqualNumpyAndTheLogIsSorted)
{
    const Refs refs = read_refs();
    ASSERT_EQ(refs.dihedrals.size(), 3u);
    vxtest::ScratchDir dir("structcompare");
    FILE* saved = outfile;
    outfile = std::fopen(dir.file("voran.out").c_str(), "w");
    ASSERT_NE(outfile, nullptr);
    const std::vector<StructurePair> pairs = compare_file_dihedrals(100, refs.dihedrals);
    // Closing flushes the buffered lines so that they can be read back below. The global log is
    // put back before the next ASSERT, which would leave the test at once on failure.
    std::fclose(outfile);
    outfile = saved;
    ASSERT_EQ(pairs.size(), 4950u);
    double worst = 0.0;
    for (const StructurePair& p : pairs)
        worst = std::max(worst, std::fabs(p.value - refs.value.at("dihed").at({p.i, p.j})));
    EXPECT_LT(worst, 1e-3);
    std::printf("[ figures  ] dihedral distance: worst |d - numpy| over 4950 pairs %.2e\n", worst);

    std::ifstream f(dir.file("voran.out"));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(f, line))
        lines.push_back(line);
    ASSERT_EQ(lines.size(), 4950u * 2 + 2);
    EXPECT_EQ(lines[0].rfind("Dist: 1 2 ", 0), 0u);
    EXPECT_EQ(lines[4950], "");
    EXPECT_EQ(lines[4951], "Sorted Distances");
    // Lower than any distance, since a distance is a square root, so the first sorted line passes.
    // Equal neighbours are allowed because printed values can tie.
    float last = -1.0f;
    for (std::size_t k = 4952; k < lines.size(); ++k) {
        int i, j;
        float v;
        ASSERT_EQ(std::sscanf(lines[k].c_str(), "Dist: %d %d %f", &i, &j, &v), 3);
        EXPECT_GE(v, last);
        last = v;
    }
    // The folding: 4 and 5 degrees apart give 3; 179 against -179 counts 2.
    EXPECT_DOUBLE_EQ(dihedral_distance({10.0, 20.0}, {14.0, 15.0}), 3.0);
    // The distance is the root of the summed differences, not of their squares: sqrt(4 + 5) = 3
    // above. Here the raw difference of 358 folds to 360 - 358 = 2, giving sqrt(2).
    EXPECT_NEAR(dihedral_distance({179.0}, {-179.0}), std::sqrt(2.0), 1e-12);
}

// The log written while f runs, as lines.
template <class F>
std::vector<std::string> logged(const vxtest::ScratchDir& dir, F f)
{
    FILE* saved = outfile;
    // Mode "w" empties the file, so a second call with the same folder returns only its own lines.
    outfile = std::fopen(dir.file("voran.out").c_str(), "w");
    f();
    std::fclose(outfile);
    outfile = saved;
    std::ifstream in(dir.file("voran.out"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// numpy's value of a pair in either order; a record against itself is 0.
double ref_of(const Refs& r, const char* tag, int i, int j)
{
    // The reference has no entry for a record against itself, but a comparison of two files with
    // the same records does produce such pairs.
    if (i == j)
        return 0.0;
    return r.value.at(tag).at({std::min(i, j), std::max(i, j)});
}

TEST_F(StructCompare, TwoFilesGiveTheWholeMatrixFromEachFilesOwnFolder)
{
    const Refs refs = read_refs();
    vxtest::ScratchDir dir("structcompare2");
    // The second file lies in another folder than the first.
    std::ifstream src(std::string(VX_TEST_DATA) + "/analysis/conformers100.sdf");
    std::stringstream text;
    text << src.rdbuf();
    // The copy holds the same records, so the one-file references also serve for record i of one
    // file against record j of the other.
    dir.write("second.sdf", text.str());
    const CompareFile first{std::string(VX_TEST_DATA) + "/analysis", "conformers100.sdf", FMT_SDF, 12};
    // The last field is the number of records to compare: 12 from the first file and 4 from this
    // one make 48 pairs.
    const CompareFile second{dir.str(), "second.sdf", FMT_SDF, 4};
    std::vector<std::vector<float>> m;
    const std::vector<std::string> log =
        logged(dir, [&] { m = compare_files_rms(first, second, CMP_HEAVY, {}, 0.25f); });
    // Rows of the returned matrix are the first file's records and columns the second's, both
    // shifted to start at 0.
    ASSERT_EQ(m.size(), 12u);
    double worst = 0.0;
    for (int i = 1; i <= 12; ++i) {
        ASSERT_EQ(m[static_cast<size_t>(i - 1)].size(), 4u);
        for (int j = 1; j <= 4; ++j)
            worst = std::max(worst, std::fabs(m[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)] -
                                              ref_of(refs, "heavy", i, j)));
    }
    EXPECT_LT(worst, 1e-4);
    std::printf("[ figures  ] two files, heavy atoms: worst |RMS - numpy| over 48 pairs %.2e A\n", worst);
    // The input file names the second file afterwards, and its last record
    // stays in view drawable: its bond list made (29 atoms, one ring) and
    // its atoms coloured by element.
    EXPECT_STREQ(inname, "second.sdf");
    EXPECT_EQ(infmt, FMT_SDF);
    EXPECT_EQ(natom, 29);
    // A connected molecule of 29 atoms without rings would have 28 bonds; the ring adds the 29th.
    EXPECT_EQ(nbond, 29);
    for (int i = 1; i <= natom; ++i)
        ASSERT_EQ(atoms[i].color, element_colour(atoms[i].atnum - 1)) << i;

    // One line per pair ("found" for a record against itself), then the
    // matrix: a block of ten columns and a last block of the other two.
    ASSERT_EQ(log.size(), 48u + 2 + (1 + 4 + 2) * 2);
    EXPECT_EQ(log[0], "Ave dev = 0.000    RMS dev = 0.000    found, Structure 1 = 1");
    EXPECT_EQ(log[1].rfind("Structures: 1   2    Ave dev = ", 0), 0u) << log[1];
    EXPECT_EQ(log[48], "");
    EXPECT_EQ(log[49], "Distance Matrix");
    EXPECT_EQ(log[50], "    1        2        3        4        5        6        7        8        9        10");
    int j = 0;
    float v[10];
    ASSERT_EQ(std::sscanf(log[52].c_str(), "%d %f %f %f %f %f %f %f %f %f %f", &j, &v[0], &v[1], &v[2], &v[3], &v[4],
                          &v[5], &v[6], &v[7], &v[8], &v[9]),
              11);
    EXPECT_EQ(j, 2);
    EXPECT_NEAR(v[4], ref_of(refs, "heavy", 5, 2), 1e-5);
    EXPECT_EQ(log[55], "");
    EXPECT_EQ(log[56], "");
    EXPECT_EQ(log[57], "    11        12");
    // The last row of the second block: its two columns are records 11 and 12, so v[1] belongs to
    // record 12.
    ASSERT_EQ(std::sscanf(log[61].c_str(), "%d %f %f", &j, &v[0], &v[1]), 3);
    EXPECT_EQ(j, 4);
    EXPECT_NEAR(v[1], ref_of(refs, "heavy", 12, 4), 1e-5);
}

TEST_F(StructCompare, TwoFilesByDihedralDistance)
{
    const Refs refs = read_refs();
    vxtest::ScratchDir dir("structcompare3");
    const CompareFile data{std::string(VX_TEST_DATA) + "/analysis", "conformers100.sdf", FMT_SDF, 0};
    // Both sides read the same file and differ only in how many records they take.
    CompareFile first = data, second = data;
    first.count = 3;
    second.count = 20;
    std::vector<std::vector<float>> m;
    const std::vector<std::string> log = logged(dir, [&] { m = compare_files_dihedrals(first, second, refs.dihedrals); });
    ASSERT_EQ(m.size(), 3u);
    double worst = 0.0;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 20; ++j)
            worst = std::max(worst, std::fabs(m[static_cast<size_t>(i - 1)][static_cast<size_t>(j - 1)] -
                                              ref_of(refs, "dihed", i, j)));
    EXPECT_LT(worst, 1e-3);
    std::printf("[ figures  ] two files, dihedral distance: worst |d - numpy| over 60 pairs %.2e\n", worst);
    // 60 pair lines, a separator and the title, one heading, 20 rows and two closing lines: three
    // columns fit in a single block.
    ASSERT_EQ(log.size(), 60u + 2 + 1 + 20 + 2);
    int i = 0, j = 0;
    float d = 0.0f;
    // The second file's record runs fastest, so the second line is the pair 1, 2.
    ASSERT_EQ(std::sscanf(log[1].c_str(), "Str %d %d  %f", &i, &j, &d), 3);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(j, 2);
    EXPECT_EQ(log[61], "Dihedral Distance Matrix");
    EXPECT_EQ(log[62], "    1        2        3");
}

TEST_F(StructCompare, FormatsTheComparisonsRead)
{
    const struct {
        int fmt;
        bool rms, dihedral;
    } cases[] = {
        {FMT_VRX, true, true},         {FMT_QFX, true, true},        {FMT_GAUSS_OUT, true, true},
        {FMT_GAMESS_OUT, true, true},  {FMT_MOPAC_ARC, true, true},  {FMT_CSD, true, true},
        {FMT_SDF, true, true},         {FMT_SMILES, false, true},    {FMT_PDB, false, false},
        {FMT_MACROMODEL, false, false},
    };
    for (const auto& c : cases) {
        // The flag picks the kind of comparison: false asks about RMS, true about dihedral
        // distance. SMILES is the case where the two answers differ.
        EXPECT_EQ(compare_reads(c.fmt, false), c.rms) << c.fmt;
        EXPECT_EQ(compare_reads(c.fmt, true), c.dihedral) << c.fmt;
    }
    // A file of a format they do not read gives no pairs and says why.
    infmt = FMT_PDB;
    // Only infmt has changed and inname still names the SD file, so the refusal follows from the
    // format set, not from a missing file.
    std::vector<std::string> why;
    EXPECT_TRUE(compare_file_rms(3, CMP_ALL, {}, 0.25f, &why).empty());
    EXPECT_EQ(why.size(), 3u);
}

} // namespace
