// The MM3 van der Waals table of the energy listing: one header, one line
// per pair inside the cut-off (ordinary, 1-4 and hydrogen-bond pairs in atom
// order, none filtered out by size), hydrogen-bond type pairs marked "HB",
// distances between the hydrogen sites, and the lines adding up to the van
// der Waals total. Structures: a water dimer (hydrogen-bond pairs) and
// acetone (1-4 pairs), both through the whole MM3 set-up.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/setup.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/terms/emm3.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "forcefield/ffsupport.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "support/calc_setup.h"

namespace {

const std::string MM3_DIR = std::string(VX_TEST_DATA) + "/mm3";
const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";

const char* const HEADER = "\nVDW Terms - MM3 Buckingham Potential\n"
                           "          At1        At2    Rik    Radius     Eps          Evdw\n";

struct Line {
    int i, j;
    double r, R, eps, e;
    bool hb;
};

class Mm3Listing : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        quietflag = 1;
    }
    void TearDown() override
    {
        end_calculation();
        StateTest::TearDown();
    }

    static void set_up(const char* file, int record)
    {
        load_ff_params(FF_QFX);
        copy_qfx_types();
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", MM3_DIR.c_str());
        std::snprintf(inname, sizeof inname, "%s", file);
        ASSERT_EQ(read_sdf(record, 0), 1);
        type_atoms();
        ffchoice.ffsel = FF_MM3;
        ASSERT_EQ(run_setup(), 1);
        set_all_active();
    }

    // The listing's van der Waals lines, each checked to be exactly the
    // line format of its numbers.
    static std::vector<Line> vdw_lines(const std::string& text)
    {
        std::vector<Line> out;
        std::istringstream s(text);
        std::string l;
        while (std::getline(s, l)) {
            if (l.rfind("VDW_MM3: ", 0) != 0)
                continue;
            Line x{};
            // names two characters wide, numbers left-justified in three:
            // "NN(iii) - NN(jjj) " then the four numbers
            if (l.size() < 9u + 18u) {
                ADD_FAILURE() << "short line: " << l;
                continue;
            }
            const char* p = l.c_str() + 9;
            x.i = std::atoi(p + 3);
            x.j = std::atoi(p + 13);
            EXPECT_EQ(std::sscanf(p + 17, "%lf %lf %lf = %lf", &x.r, &x.R, &x.eps, &x.e), 4) << l;
            x.hb = l.size() >= 5 && l.compare(l.size() - 5, 5, "   HB") == 0;
            char again[200];
            std::snprintf(again, sizeof again,
                          x.hb ? "VDW_MM3: %2s(%-3d) - %2s(%-3d) %-8.3f %-8.3f %-8.3f = %8.4f   HB"
                               : "VDW_MM3: %2s(%-3d) - %2s(%-3d) %-8.3f %-8.3f %-8.3f = %8.4f",
                          atoms[x.i].name, x.i, atoms[x.j].name, x.j, x.r, x.R, x.eps, x.e);
            EXPECT_EQ(l, again);
            out.push_back(x);
        }
        return out;
    }

    // Distance between the interaction sites: hydrogens at 0.923 of the bond
    // from their host.
    static double site_distance(int i, int j)
    {
        auto site = [](int a, double s[3]) {
            const double p[3] = {atoms[a].x, atoms[a].y, atoms[a].z};
            const int h = atoms[a].atnum == 1 ? atoms[a].iat[0] : 0;
            for (int c = 0; c < 3; ++c)
                s[c] = p[c];
            if (h != 0) {
                const double q[3] = {atoms[h].x, atoms[h].y, atoms[h].z};
                for (int c = 0; c < 3; ++c)
                    s[c] = q[c] + 0.923 * (p[c] - q[c]);
            }
        };
        double a[3], b[3];
        site(i, a);
        site(j, b);
        return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
    }

    // Pairs of atoms 1-2 or 1-3 apart, from the bonds of the atom table.
    static std::set<std::pair<int, int>> near_pairs()
    {
        std::set<std::pair<int, int>> out;
        auto add = [&](int a, int b) { out.insert({std::min(a, b), std::max(a, b)}); };
        for (int a = 1; a <= natom; ++a)
            for (int k = 0; k < MAXIAT; ++k) {
                const int b = atoms[a].iat[k];
                if (b == 0)
                    continue;
                add(a, b);
                for (int m = 0; m < MAXIAT; ++m) {
                    const int c = atoms[b].iat[m];
                    if (c != 0 && c != a)
                        add(a, c);
                }
            }
        return out;
    }

    static void check_table(const std::string& text)
    {
        ASSERT_EQ(text.find(HEADER), text.rfind(HEADER));
        const std::size_t at = text.find(HEADER);
        ASSERT_NE(at, std::string::npos) << text;
        EXPECT_EQ(text.find("\nVDW Terms - Buckingham Potential\n"), std::string::npos);
        EXPECT_EQ(text.find("\nVDW: "), std::string::npos);
        const std::vector<Line> lines = vdw_lines(text);
        // every pair not 1-2 or 1-3 apart, in atom order, once
        const std::set<std::pair<int, int>> near = near_pairs();
        std::vector<std::pair<int, int>> want;
        for (int i = 1; i < natom; ++i)
            for (int j = i + 1; j <= natom; ++j)
                if (near.count({i, j}) == 0)
                    want.push_back({i, j});
        ASSERT_EQ(lines.size(), want.size());
        double sum = 0.0;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const Line& l = lines[k];
            EXPECT_EQ(std::make_pair(l.i, l.j), want[k]);
            EXPECT_EQ(l.hb, is_mm3_hbond_types(l.i, l.j) != 0) << l.i << "-" << l.j;
            EXPECT_NEAR(l.r, site_distance(l.i, l.j), 0.0005) << l.i << "-" << l.j;
            sum += l.e;
        }
        EXPECT_NEAR(sum, energies.vdw + energies.vdw14, 5e-5 * static_cast<double>(lines.size()) + 1e-12);
    }

    vxtest::ScratchDir work_{"mm3list"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
    vxtest::SavedValue<int> keep_print_{printlevel};
};

TEST_F(Mm3Listing, WaterDimerListsEveryPairWithTheHydrogenBondsMarked)
{
    set_up("water_dimer.sdf", 1);
    fftest::LogCapture log;
    compute_energy_listing();
    const std::string text = log.text();
    check_table(text);
    // each water's hydrogens with the other oxygen are hydrogen-bond type pairs
    int hb = 0;
    for (const Line& l : vdw_lines(text))
        hb += l.hb ? 1 : 0;
    EXPECT_EQ(hb, 4) << text;
}

TEST_F(Mm3Listing, AcetoneListsThe14PairsInAtomOrder)
{
    set_up("mm3_cross.sdf", 2);
    ASSERT_EQ(std::string(title).substr(0, 7), "acetone");
    fftest::LogCapture log;
    compute_energy_listing();
    const std::string text = log.text();
    check_table(text);
    EXPECT_NE(energies.vdw14, 0.0);
    // printing nothing at print level 0
    fftest::LogCapture quiet;
    printlevel = 0;
    compute_energy();
    EXPECT_EQ(quiet.text().find("VDW_MM3"), std::string::npos);
}

} // namespace
