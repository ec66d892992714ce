// The dot map over 100 conformers: each marker where RDKit's AlignMol puts
// the dot atom of that conformer fitted on the first by the comparison
// atoms (tests/tools/dotmap_refs.py); the typed lists, the refusals and a
// run stopped by Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "files/dispatch.h"
#include "model/atoms.h"
#include "platform/headless_runprogress.h"
#include "search/dotmap.h"
#include "search/multistruct.h"
#include "support/process_state.h"

namespace {

struct DotRef {
    std::vector<int> compare;
    int dot = 0;
    std::vector<std::array<double, 3>> base;    // atoms of conformer 1
    std::vector<std::array<double, 3>> place;   // conformers 2..100
};

// How far a marker's distances to the atoms of the structure in view are
// from the reference place's distances to the first conformer's atoms (the
// comparison holds whatever rigid motion the view gave the structure).
double distance_gap(const Atom& m, const std::array<double, 3>& want, const std::vector<std::array<double, 3>>& base)
{
    double worst = 0.0;
    for (size_t j = 0; j < base.size(); ++j) {
        const Atom& a = atoms[j + 1];
        const double got = std::hypot(m.x - a.x, m.y - a.y, m.z - a.z);
        const double ref = std::hypot(want[0] - base[j][0], want[1] - base[j][1], want[2] - base[j][2]);
        worst = std::max(worst, std::fabs(got - ref));
    }
    return worst;
}

DotRef read_ref()
{
    DotRef r;
    std::ifstream f(std::string(VX_TEST_DATA) + "/analysis/dotmap.ref");
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string tag;
        in >> tag;
        if (tag == "compare") {
            int a;
            while (in >> a)
                r.compare.push_back(a);
        } else if (tag == "dot") {
            in >> r.dot;
        } else if (tag == "atom") {
            int i;
            std::array<double, 3> p{};
            in >> i >> p[0] >> p[1] >> p[2];
            r.base.push_back(p);
        } else {
            std::array<double, 3> p{};
            in >> p[0] >> p[1] >> p[2];
            r.place.push_back(p);
        }
    }
    return r;
}

class DotMap : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(indir, sizeof indir, "%s", (std::string(VX_TEST_DATA) + "/analysis").c_str());
        std::snprintf(inname, sizeof inname, "%s", "conformers100.sdf");
        infmt = FMT_SDF;
        check_numfile(infmt);
        ASSERT_EQ(read_nth_structure(1), 1);
        ASSERT_EQ(natom, 29);
    }
};

TEST_F(DotMap, MarkersWhereRdkitAlignsTheDotAtom)
{
    const DotRef ref = read_ref();
    ASSERT_EQ(ref.place.size(), 99u);
    ASSERT_EQ(ref.base.size(), 29u);
    const DotMapResult res = run_dot_map(ref.compare, ref.dot);
    EXPECT_TRUE(res.message.empty()) << res.message;
    ASSERT_EQ(res.markers, 99);
    ASSERT_EQ(natom, 29 + 99);
    double worst = 0.0;
    for (int k = 0; k < 99; ++k) {
        const Atom& m = atoms[30 + k];
        const auto& p = ref.place[static_cast<size_t>(k)];
        worst = std::max(worst, distance_gap(m, p, ref.base));
        EXPECT_EQ(m.atnum, 6) << k;
        EXPECT_EQ(m.iat[0], 0) << k;
    }
    EXPECT_LT(worst, 1e-4);
    std::printf("[ figures  ] dot map: worst gap in marker-atom distances against RDKit AlignMol, 99 markers x 29 "
                "atoms: %.2e A\n",
                worst);
}

TEST_F(DotMap, TypedListsRefusalsAndCancel)
{
    EXPECT_EQ(parse_dot_atoms("1,2 3"), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(parse_dot_atoms(" 1, 2, 3 "), (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(parse_dot_atoms(" ,, ").empty());
    const struct {
        std::vector<int> compare;
        int dot;
        const char* message;
    } refused[] = {
        {{6, 7}, 1, "At least three comparison atoms are needed"},
        {{6, 7, 30}, 1, "Comparison atom 30 is not an atom of the structure"},
        {{6, 7, 8}, 0, "The dot atom is not an atom of the structure"},
    };
    for (const auto& c : refused) {
        const DotMapResult res = run_dot_map(c.compare, c.dot);
        EXPECT_EQ(res.message, c.message);
        EXPECT_EQ(res.markers, 0);
        EXPECT_EQ(natom, 29);
    }
    infmt = FMT_PDB;
    EXPECT_EQ(run_dot_map({6, 7, 8}, 1).message, "This file type is not supported");
    infmt = FMT_SDF;
    // Cancel while structure 5 is in hand: markers for structures 2 to 5.
    headless::script_run_cancel_at(4);
    const DotMapResult res = run_dot_map({6, 7, 8, 9}, 1);
    EXPECT_EQ(res.stopped, 1);
    EXPECT_EQ(res.markers, 4);
    EXPECT_EQ(natom, 33);
}

} // namespace
