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

#include "base/filestate.h"
#include "base/log.h"
#include "files/structcompare.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"

namespace {

struct Refs {
    std::vector<std::array<int, 4>> dihedrals;
    std::map<std::string, std::map<std::pair<int, int>, double>> value;
};

Refs read_refs()
{
    Refs r;
    std::ifstream f(std::string(VX_TEST_DATA) + "/analysis/conformers100.ref");
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "dihedrals") {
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
        StateTest::SetUp();
        std::snprintf(indir, sizeof indir, "%s", (std::string(VX_TEST_DATA) + "/analysis").c_str());
        std::snprintf(inname, sizeof inname, "%s", "conformers100.sdf");
    }
};

TEST_F(StructCompare, RmsOfEveryPairEqualsNumpyKabsch)
{
    const Refs refs = read_refs();
    ASSERT_EQ(refs.value.at("all").size(), 4950u);
    for (const auto& [mode, tag] : {std::pair{CMP_ALL, "all"}, std::pair{CMP_HEAVY, "heavy"}}) {
        const std::vector<StructurePair> pairs = compare_file_rms(100, mode, {}, 0.25f);
        ASSERT_EQ(pairs.size(), 4950u) << tag;
        double worst = 0.0;
        for (const StructurePair& p : pairs)
            worst = std::max(worst, std::fabs(p.value - refs.value.at(tag).at({p.i, p.j})));
        EXPECT_LT(worst, 1e-4) << tag;
        std::printf("[ figures  ] %s atoms: worst |RMS - numpy| over 4950 pairs %.2e A\n", tag, worst);
    }
    // Selected atoms: the 14 heavy atoms named by number give the heavy result.
    std::vector<int> heavy;
    for (int a = 1; a <= 14; ++a)
        heavy.push_back(a);
    const std::vector<StructurePair> sel = compare_file_rms(5, CMP_SELECTED, heavy, 0.25f);
    ASSERT_EQ(sel.size(), 10u);
    EXPECT_NEAR(sel[0].value, refs.value.at("heavy").at({1, 2}), 1e-4);
    std::vector<std::string> why;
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
    EXPECT_NEAR(dihedral_distance({179.0}, {-179.0}), std::sqrt(2.0), 1e-12);
}

} // namespace
