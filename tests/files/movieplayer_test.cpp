// The movie player's frames: each structure of a multi-structure SD file
// read as RDKit reads that record (every interatomic distance within
// 2e-4 A: two 4-decimal coordinates), frames read out of order, the formats
// played, Step's next frame and the picture names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "base/filestate.h"
#include "base/superpose.h"
#include "calc/calc.h"
#include "forcefield/ffield.h"
#include "base/fmtcodes.h"
#include "files/dispatch.h"
#include "formats/format_test_util.h"
#include "files/movieplayer.h"
#include "formats/qmreaders.h"
#include "graphics/plots.h"
#include "platform/headless.h"
#include "shell/outwin.h"
#include "model/atoms.h"

using namespace fmttest;

namespace {

struct RefFrame {
    std::vector<double> xyz;
};

// tests/data/graphics/conformers.ref, made with the SD file by
// `/usr/bin/python3 tests/tools/make_movie_fixture.py tests/data/graphics`
// (RDKit 2022.09, SDMolSupplier removeHs=False).
std::vector<RefFrame> read_reference()
{
    std::ifstream in(std::string(VX_TEST_DATA) + "/graphics/conformers.ref");
    std::vector<RefFrame> frames;
    std::string word;
    int f = 0, n = 0;
    while (in >> word >> f >> n) {
        RefFrame r;
        r.xyz.resize(3 * static_cast<size_t>(n));
        for (double& v : r.xyz)
            in >> v;
        frames.push_back(r);
    }
    return frames;
}

class MoviePlayer : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        reset_all();
        set_input(std::string(VX_TEST_DATA) + "/graphics/conformers.sdf");
        infmt = FMT_SDF;
    }
};

TEST_F(MoviePlayer, EachFrameIsItsRecordAsRdkitReadsIt)
{
    const std::vector<RefFrame> ref = read_reference();
    ASSERT_EQ(ref.size(), 5u);
    check_numfile(infmt);
    ASSERT_EQ(get_nstruct(), 5);
    reset_movie(get_nstruct());
    // In order, then out of order: each frame replaces the last.
    for (int f : {1, 2, 3, 4, 5, 3, 1, 5}) {
        ASSERT_EQ(load_movie_frame(f), 1) << f;
        ASSERT_EQ(natom, 18) << f;
        // The view moves a structure it fits, so the frames are compared by
        // every interatomic distance.
        double worst = 0.0;
        for (int i = 1; i <= natom; ++i)
            for (int j = i + 1; j <= natom; ++j) {
                const double* ri = &ref[f - 1].xyz[3 * (i - 1)];
                const double* rj = &ref[f - 1].xyz[3 * (j - 1)];
                const double dref = std::sqrt((ri[0] - rj[0]) * (ri[0] - rj[0]) + (ri[1] - rj[1]) * (ri[1] - rj[1]) +
                                              (ri[2] - rj[2]) * (ri[2] - rj[2]));
                const double d = std::sqrt((atoms[i].x - atoms[j].x) * (atoms[i].x - atoms[j].x) +
                                           (atoms[i].y - atoms[j].y) * (atoms[i].y - atoms[j].y) +
                                           (atoms[i].z - atoms[j].z) * (atoms[i].z - atoms[j].z));
                worst = std::max(worst, std::fabs(d - dref));
            }
        EXPECT_LE(worst, 2e-4) << "frame " << f;
        EXPECT_GT(bondlist.used, 0);
    }
    EXPECT_EQ(load_movie_frame(6), 0);
    EXPECT_EQ(load_movie_frame(0), 0);
}

TEST_F(MoviePlayer, FormatsPlayed)
{
    for (int fmt : std::initializer_list<int>{FMT_VRX, FMT_QFX, FMT_SDF, FMT_PDB, FMT_MOL2, FMT_CSD, FMT_TURBOMOLE, FMT_SMILES,
                                              FMT_LAMMPS, FMT_GAUSS_OUT, FMT_GAUSS_IRC, FMT_GAUSS_FCHK_IRC, FMT_GAMESS_OUT})
        EXPECT_EQ(movie_format_supported(fmt), 1) << fmt;
    // Single-structure formats have no frame readers.
    for (int fmt : std::initializer_list<int>{FMT_MM3, FMT_GAUSS_FCHK, 0})
        EXPECT_EQ(movie_format_supported(fmt), 0) << fmt;
    infmt = FMT_LAMMPS;
    reset_movie(5);
    EXPECT_EQ(load_movie_frame(1), 0);
}

// Positions of atoms 1..n.
std::vector<Vec3> positions(int n)
{
    std::vector<Vec3> p;
    for (int i = 1; i <= n; ++i)
        p.push_back(Vec3{atoms[i].x, atoms[i].y, atoms[i].z});
    return p;
}

// RMS distance of the first six atoms of two frames, each about its own
// centroid, not turned.
double centred_rms6(std::vector<Vec3> a, std::vector<Vec3> b)
{
    a.resize(6);
    b.resize(6);
    centre_points(a.data(), 6);
    centre_points(b.data(), 6);
    double s = 0.0;
    for (int k = 0; k < 6; ++k)
        s += dot(a[k] - b[k], a[k] - b[k]);
    return std::sqrt(s / 6.0);
}

// RMS distance (A) of atoms 1-6 of records f-1 and f after RDKit's best
// superposition, f = 2..5, by
// `/usr/bin/python3 tests/tools/movie_orient_rdkit.py tests/data/graphics/conformers.sdf`
// (RDKit 2022.09, rdMolAlign.AlignMol with the atom map 1-6).
constexpr double kRdkitFit6[4] = {0.633747, 0.646389, 0.678262, 0.675826};

TEST_F(MoviePlayer, OrientTurnsEachFrameOntoThePreviousOne)
{
    check_numfile(infmt);
    reset_movie(get_nstruct());
    set_movie_orient(1);
    EXPECT_EQ(fitatoms.count, 6);
    EXPECT_EQ(fitatoms.atom[0], 1);
    EXPECT_EQ(fitatoms.atom[5], 6);
    EXPECT_EQ(fitatoms.atom[6], 0);
    for (int orient : {0, 1}) {
        set_movie_orient(orient);
        ASSERT_EQ(load_movie_frame(1), 1);
        for (int f = 2; f <= 5; ++f) {
            const std::vector<Vec3> before = positions(natom);
            ASSERT_EQ(load_movie_frame(f), 1);
            const std::vector<Vec3> after = positions(natom);
            const double best = superposed_rmsd(std::vector<Vec3>(before.begin(), before.begin() + 6).data(),
                                                std::vector<Vec3>(after.begin(), after.begin() + 6).data(), 6);
            const double shown = centred_rms6(before, after);
            std::printf("frame %d, orient %d: fit atoms %.4f A apart, best %.4f A\n", f, orient, shown, best);
            // Oriented, the fit atoms lie as close to the last frame's as a
            // turn can bring them; not oriented, the file's own turn stays.
            if (orient) {
                EXPECT_NEAR(shown, best, 1e-9) << f;
                EXPECT_NEAR(shown, kRdkitFit6[f - 2], 2e-6) << f;
            }
            else
                EXPECT_GT(shown, best + 1e-3) << f;
        }
    }
    // Five atoms or fewer: nothing is turned.
    const std::vector<Vec3> now = positions(natom);
    std::vector<Vec3> five(now.begin(), now.begin() + 5);
    for (Vec3& p : five)
        p = Vec3{p.y, -p.x, p.z};
    orient_onto_previous(five);
    EXPECT_EQ(positions(natom)[3].x, now[3].x);
    set_movie_orient(0);
}

TEST_F(MoviePlayer, ReactionPathPlaysBackwards)
{
    set_input(std::string(VX_TEST_DATA) + "/formats/qm/irc_path.fchk");
    infmt = FMT_GAUSS_FCHK_IRC;
    check_numfile(infmt);
    ASSERT_EQ(get_nstruct(), 7);   // two branches of 4 and 3 points
    reset_movie(7);
    EXPECT_EQ(movie_is_irc(FMT_GAUSS_FCHK_IRC), 1);
    EXPECT_EQ(movie_is_irc(FMT_GAUSS_IRC), 1);
    EXPECT_EQ(movie_is_irc(FMT_SDF), 0);
    for (int reversed : {0, 1}) {
        movieset.reversed = reversed;
        for (int f : {1, 2, 7}) {
            ASSERT_EQ(load_movie_frame(f), 1);
            const int point = reversed ? 8 - f : f;
            EXPECT_EQ(movie_source_frame(f), point);
            EXPECT_EQ(std::string(title).rfind("IRC point " + std::to_string(point) + " of 7", 0), 0u) << title;
            // The view's energy inset holds the whole path and marks the point shown.
            ASSERT_EQ(ircinset.energy.size(), 7u);
            EXPECT_EQ(ircinset.shown, point - 1);
            EXPECT_EQ(ircinset.reversed, reversed);
            EXPECT_EQ(ircinset.energy[static_cast<size_t>(point - 1)], qmresults.energy);
        }
    }
    // Other files play forwards whatever the flag says, and show no inset.
    set_input(std::string(VX_TEST_DATA) + "/graphics/conformers.sdf");
    infmt = FMT_SDF;
    check_numfile(infmt);
    EXPECT_EQ(movie_source_frame(1), 1);
    ASSERT_EQ(load_movie_frame(1), 1);
    EXPECT_TRUE(ircinset.energy.empty());
    movieset.reversed = 0;
}

TEST_F(MoviePlayer, EachFrameHasTheOutputSummaryAndStatusBarAfresh)
{
    // The summary (molecular weight, XLogP) is computed at paint time; a
    // frame must ask for that paint, or the window keeps the figures it
    // painted while the table was empty between two frames (MW 0.00). The
    // status bar's atom count is the frame's too.
    check_numfile(infmt);
    reset_movie(get_nstruct());
    for (int f : {1, 2}) {
        headless::clear();
        ASSERT_EQ(load_movie_frame(f), 1);
        bool repainted = false;
        std::string status;
        for (const headless::Shown& s : headless::shown()) {
            repainted |= s.kind == "repaint";
            if (s.kind == "status")
                status = s.text;
        }
        EXPECT_TRUE(repainted) << f;
        EXPECT_NE(status.find("Natom: " + std::to_string(natom) + " "), std::string::npos) << status;
        char line[128];
        ASSERT_TRUE(format_output_line(6, line, sizeof line));
        double mw = 0.0;
        ASSERT_EQ(std::sscanf(line, "MW = %lf", &mw), 1) << line;
        EXPECT_NEAR(mw, 88.15, 0.005) << line;   // C5H12O, every conformer
    }
}

// A structure picked from a multi-structure file (a movie frame, the
// structure browser) shows none of the energies or the heat of formation of
// the structure shown before it; a record that cannot be read leaves them.
TEST_F(MoviePlayer, APickedStructureShowsNoFiguresOfThePreviousOne)
{
    check_numfile(infmt);
    reset_movie(get_nstruct());
    ASSERT_EQ(load_movie_frame(1), 1);
    energies.total = 12.5;
    energies.str = 1.25;
    molprops.heatform = -40.0;
    molprops.strain = 7.5;
    shown_calc = ShownCalc{FF_QFX, 1};
    ASSERT_EQ(read_structure_record(2), 1);
    char line[128];
    format_output_line(1, line, sizeof line);
    EXPECT_STREQ(line, "");
    format_output_line(2, line, sizeof line);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(energies.str, 0.0);
    EXPECT_EQ(molprops.strain, 0.0);

    energies.total = 12.5;
    shown_calc = ShownCalc{FF_QFX, 1};
    EXPECT_EQ(read_structure_record(get_nstruct() + 5), 0);
    EXPECT_EQ(energies.total, 12.5);
    EXPECT_EQ(shown_calc.ff, FF_QFX);
}

TEST(MovieSteps, StepContinuesAfterALoopAndWraps)
{
    const struct {
        int steppos, playpos, n, next;
    } cases[] = {
        {0, 1, 5, 1},   // first press
        {2, 1, 5, 3},
        {5, 1, 5, 1},   // past the last: the first again
        {0, 3, 5, 4},   // a Play stopped at frame 3
        {0, 6, 5, 1},   // a Play that ran to its end
        {1, 1, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(next_step_frame(c.steppos, c.playpos, c.n), c.next) << c.steppos << " " << c.playpos;
}

TEST(MovieSteps, PictureNames)
{
    EXPECT_EQ(movie_frame_name("pic.jpg", 1, ".jpg"), "pic001.jpg");
    EXPECT_EQ(movie_frame_name("pic.jpg", 99, ".jpg"), "pic099.jpg");
    EXPECT_EQ(movie_frame_name("pic", 100, ".pov"), "pic100.pov");
    EXPECT_EQ(movie_frame_name("a.b.c", 7, ".jpg"), "a007.jpg");
    EXPECT_EQ(movie_frame_name(std::string(250, 'x').c_str(), 1, ".jpg"), "");
}

} // namespace
