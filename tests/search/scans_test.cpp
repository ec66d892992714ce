// Torsion scans under MMFF94 through the headless seam: the relaxed butane
// scan against RDKit's constrained minimization, rigid scans against RDKit
// single points on the same turned coordinates (scan_refs.h, made by
// tests/tools/scan_rdkit_oracle.py), the grids of a two-torsion driver on a
// dipeptide with its map read back, the refused steps that would never end
// a scan, and the query tables over a scan against numpy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "build/rotbond.h"
#include "calc/calc.h"
#include "calc/minimize.h"
#include "files/newstructure.h"
#include "formats/sdf.h"
#include "formats/vrx.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "model/anglemap.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/restraints.h"
#include "platform/headless.h"
#include "search/kqfx.h"
#include "search/querylist.h"
#include "search/scans.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"
#include "ui/abort.h"

#include "scan_refs.h"

namespace {

using vxtest::ScratchDir;

// Fixture for the scan tests. SetUp loads the parameters and sends the output to scan.vrx in a
// scratch folder; a test then calls load or load_kqfx, fills the driver with drive, runs a scan
// and checks the global anglemap and the written text.
class Scans : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        // progdir is a global array, so its whole content is kept here and put back by TearDown.
        // It is pointed at the data folder before load_ff_params is called.
        std::memcpy(saved_progdir_, progdir, sizeof progdir);
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        load_ff_params(FF_QFX);
        copy_qfx_types();
        std::snprintf(outdir, sizeof outdir, "%s", dir_.str().c_str());
        std::snprintf(outname, sizeof outname, "scan.vrx");
        outfmt = FMT_VRX;
        // With the append flag at 0 and a new scratch folder, the titles counted in scan.vrx come
        // from the test's own run.
        set_append_flag(0);
    }
    void TearDown() override
    {
        // The abort flag is process-wide; clearing it keeps a stopped scan from ending the next
        // test's scan as well.
        set_abort_flag(0);
        std::memcpy(progdir, saved_progdir_, sizeof progdir);
        StateTest::TearDown();
    }

    // indir is emptied because inname carries the full path. The function is void because
    // ASSERT_EQ needs that, and a failed read leaves just this function: the calling test goes on,
    // without the typing, the bond list and the MMFF94 choice below.
    static void load(const std::string& path)
    {
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", path.c_str());
        new_structure();
        ASSERT_EQ(read_sdf(1, 0), 1);
        type_atoms();
        rebuild_bond_list();
        ffchoice.ffsel = FF_MMFF94;
    }
    static void load_kqfx(const char* name) { load(std::string(VX_TEST_DATA) + "/kqfx/" + name + ".sdf"); }

    // Fills torsion e of the driver: atoms a-b-c-d, turned from start to end by step, in degrees.
    // The count becomes e + 1, so torsions are set in the order 0, 1, and a later drive(0, ...)
    // takes the driver back to a single torsion.
    static void drive(int e, int a, int b, int c, int d, int start, int end, int step)
    {
        fixtor.a[e] = a;
        fixtor.b[e] = b;
        fixtor.c[e] = c;
        fixtor.d[e] = d;
        fixtor.start[e] = start;
        fixtor.end[e] = end;
        fixtor.step[e] = step;
        fixtor.count = e + 1;
    }

    // Atoms count from 1, so the loop runs from 1 to natom inclusive. The result is a flat x, y, z
    // list whose copies can be compared with ==, which the tests use to show that a scan gives the
    // start back bit for bit.
    static std::vector<double> coordinates()
    {
        std::vector<double> v;
        for (int i = 1; i <= natom; ++i)
            v.insert(v.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
        return v;
    }

    // Reads a scratch file in text mode, so Windows line ends arrive as plain newlines. A file
    // that cannot be opened gives an empty string, which then fails the caller's checks on its
    // content.
    std::string text_of(const std::string& name) const
    {
        std::ifstream f(dir_.file(name));
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }

    ScratchDir dir_{"scans"};
    char saved_progdir_[sizeof progdir] = {};
};

// The count is the whole steps that fit plus the start itself: -180 to 180 by 30 gives 360 / 30 +
// 1 = 13. A final angle off the grid is not added, so 0 to 100 by 30 takes 0, 30, 60, 90. Equal
// start and end give one point, and -1 marks a grid that never ends.
TEST(ScanGrid, ValuesTakenFromStartToFinal)
{
    struct Case {
        int start, end, step, count;
    } cases[] = {
        {-180, 180, 30, 13}, {0, 100, 30, 4}, {180, -180, -60, 7}, {0, 50, 30, 2}, {40, 40, 10, 1},
        {0, 60, 0, -1},      // a step of 0 never ends
        {0, 180, -30, -1},   // away from the final angle: never ends
        {180, 0, 30, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scan_count(c.start, c.end, c.step), c.count) << c.start << " " << c.end << " " << c.step;
}

TEST_F(Scans, DriveSetupRefusesGridsThatNeverEndOrOverflowTheMap)
{
    load_kqfx("butane");
    EXPECT_NE(check_drive_setup(), "");   // no torsion
    drive(0, 1, 2, 3, 4, 0, 60, 0);
    EXPECT_NE(check_drive_setup().find("never reaches"), std::string::npos);
    drive(0, 1, 2, 3, 4, 0, 60, -30);
    EXPECT_NE(check_drive_setup().find("never reaches"), std::string::npos);
    drive(0, 1, 2, 3, 4, 0, 60, 30);
    EXPECT_EQ(check_drive_setup(), "");
    // Atom 99 does not exist in butane, which has 14 atoms, so the torsion is refused although its
    // grid is a good one.
    drive(0, 1, 2, 3, 99, 0, 60, 30);
    EXPECT_NE(check_drive_setup(), "");
    // 360 x 360 points would be written past the 6400 of the map.
    drive(0, 1, 2, 3, 4, 0, 359, 1);
    drive(1, 5, 1, 2, 3, 0, 359, 1);
    EXPECT_NE(check_drive_setup().find("at most 6400"), std::string::npos);
    // A refused run records nothing and minimizes nothing.
    anglemap.nmap = 5;
    // nmap was set to 5 just before, so the 0 checked below shows that the refused run itself
    // empties the map instead of leaving old points to be taken for its result.
    const ScanResult r = drive_torsions(false, "");
    EXPECT_EQ(r.points, 0);
    EXPECT_EQ(anglemap.nmap, 0);
    EXPECT_FALSE(r.message.empty());
}

TEST_F(Scans, RelaxedButaneScanEqualsRdkitConstrainedMinima)
{
    load_kqfx("butane");
    drive(0, 1, 2, 3, 4, -180, 180, 30);
    minmethod = MIN_BFGS_TNCG;
    const std::vector<double> start = coordinates();
    // The first argument asks for the starting structure back after the run; the empty second one
    // names no query table file.
    const ScanResult r = drive_torsions(true, "");
    EXPECT_EQ(r.message, "");
    ASSERT_EQ(r.points, 13);
    ASSERT_EQ(anglemap.nmap, 13);
    double worst = 0.0;
    for (int k = 0; k < 13; ++k) {
        EXPECT_EQ(anglemap.mapangle1[k], scanref::kButaneRelaxed[k].angle);
        // Both sides are end points of separate minimizations, which may stop a little apart. The
        // bound of 0.05 is therefore far wider than the 1e-4 used for butane at fixed coordinates.
        const double d = std::fabs(anglemap.mapenergy[k] - scanref::kButaneRelaxed[k].energy);
        worst = std::max(worst, d);
        EXPECT_LT(d, 0.05) << "angle " << anglemap.mapangle1[k] << " E " << anglemap.mapenergy[k];
    }
    std::printf("relaxed butane: worst |E - RDKit| %.4f kcal/mol\n", worst);
    EXPECT_EQ(fixtor.target[0], 210);       // the first angle past the final one
    EXPECT_EQ(minmethod, MIN_BFGS_TNCG);    // the user's method is back
    EXPECT_EQ(coordinates(), start);        // "Original Structure" gives the start back
    // Thirteen structures with their "#dihd" titles in the output file.
    const std::string text = text_of("scan.vrx");
    int titles = 0;
    // Moving p one character past a hit lets the next search find the following title; without it
    // the loop would find the same one forever.
    for (std::size_t p = 0; (p = text.find("{VRX #dihd", p)) != std::string::npos; ++p)
        ++titles;
    EXPECT_EQ(titles, 13);
}

// Turns the part of the molecule about bond b-c without relaxing it. The number of points must
// equal the length of the reference table, so step, total and table change together: butane's 400
// by 10 needs 41 entries.
TEST_F(Scans, RigidScansEqualRdkitSinglePointsOnTheTurnedCoordinates)
{
    struct Case {
        const char* name;
        int b, c, step, total;
        const scanref::AngleEnergy* ref;
        int n;
        double tol;
    } cases[] = {
        {"butane", 2, 3, 10, 400, scanref::kButaneRigid, static_cast<int>(std::size(scanref::kButaneRigid)), 1e-4},
        // The two force fields themselves differ on these two molecules at
        // fixed coordinates (already at the unturned start: 9e-5 and 4.6e-3
        // kcal/mol, and up to 1.5e-4 and 4.7e-3 over the turns), which the
        // bounds allow; the turned coordinates are those of RDKit (the
        // query values below equal numpy's on them).
        {"lidocaine", 3, 4, 30, 360, scanref::kLidocaineRigid, static_cast<int>(std::size(scanref::kLidocaineRigid)),
         3e-4},
        {"propranolol", 5, 6, 15, 360, scanref::kPropranololRigid,
         static_cast<int>(std::size(scanref::kPropranololRigid)), 6e-3},
    };
    for (const Case& c : cases) {
        load_kqfx(c.name);
        const std::vector<double> start = coordinates();
        int tors[4] = {};
        const ScanResult r = scan_rot_e(c.b, c.c, c.step, c.total, "", tors);
        EXPECT_EQ(r.message, "") << c.name;
        ASSERT_EQ(r.points, c.n) << c.name;
        ASSERT_EQ(anglemap.nmap, c.n);
        // An empty reference table would skip the loop below and pass without comparing anything.
        ASSERT_GT(c.n, 0);
        double worst = 0.0;
        for (int k = 0; k < c.n; ++k) {
            // The scan starts at the molecule's own torsion, not at 0, so angles are compared
            // relative to the first point. They are not wrapped: butane's last point lies 400
            // above its first.
            EXPECT_EQ(anglemap.mapangle1[k] - anglemap.mapangle1[0], k * c.step);
            const double d = std::fabs(anglemap.mapenergy[k] - c.ref[k].energy);
            worst = std::max(worst, d);
            // mapenergy is a float: its rounding comes on top.
            EXPECT_LT(d, c.tol + 1.2e-7 * std::fabs(c.ref[k].energy)) << c.name << " step " << k;
        }
        std::printf("rigid %s: worst |E - RDKit| %.2e kcal/mol over %d steps\n", c.name, worst, c.n);
        // Butane ends 400 degrees on, 40 past a full turn, so the start has to be put back. The
        // comparison has no tolerance, which turning back through an angle could fail by rounding.
        EXPECT_EQ(coordinates(), start) << c.name;   // given back exactly
    }
}

// Each refusal must name its reason and leave no points. A total of 7000 by 1 would need 7001
// points, over the 6400 of the map; atoms 1 and 3 are not bonded to each other.
TEST_F(Scans, RotationalScanRefusesStepsThatNeverEndAndOpenBonds)
{
    load_kqfx("butane");
    int tors[4] = {};
    struct Case {
        int b, c, step, total;
        const char* message_part;
    } cases[] = {
        {2, 3, 0, 400, "above 0"},
        {2, 3, -10, 400, "above 0"},
        {2, 3, 10, -1, "not be negative"},
        {2, 3, 1, 7000, "At most 6400"},
        {1, 3, 10, 400, "must be bonded"},
        {1, 5, 10, 400, "another neighbour"},   // H5 ends the bond: no fourth atom
    };
    for (const Case& c : cases) {
        // A leftover count is planted before each call so that the 0 expected afterwards must come
        // from the refusal.
        anglemap.nmap = 3;
        const ScanResult r = scan_rot_e(c.b, c.c, c.step, c.total, "", tors);
        EXPECT_NE(r.message.find(c.message_part), std::string::npos) << r.message;
        EXPECT_EQ(r.points, 0);
        EXPECT_EQ(anglemap.nmap, 0);
    }
    // The default step and total give 41 steps.
    const ScanResult r = scan_rot_e(2, 3, 10, 400, "", tors);
    EXPECT_EQ(r.points, 41);
    EXPECT_EQ(anglemap.mapangle1[40] - anglemap.mapangle1[0], 400);
    // The total need not be a multiple of the step: 100 by 30 stops at 90, giving 0, 30, 60 and 90
    // past the start.
    EXPECT_EQ(scan_rot_e(2, 3, 30, 100, "", tors).points, 4);
}

// Ending at 60 gives 3 x 3 = 9 points and 3 x (3 + 1) = 12 table rows; ending at 50 stops at 30
// and gives 2 x 2 = 4 points and 2 x (2 + 1) = 6 rows. Points and rows are thus different numbers
// and are checked apart.
TEST_F(Scans, TwoTorsionDriverOnADipeptideGivesTheGridAndItsMapReadsBack)
{
    // Ace-Ala-NMe: phi C2-N4-CA5-C7, psi N4-CA5-C7-N9.
    load(std::string(VX_TEST_DATA) + "/scans/ala_dipeptide.sdf");
    KqfxQueries& q = querylist();
    q = KqfxQueries{};
    add_distance_query(q, 3, 9);
    struct Case {
        int end, count1, count2, rows;
    } cases[] = {{60, 3, 3, 12}, {50, 2, 2, 6}};
    for (const Case& c : cases) {
        // Both cases write the same file name. Removing the file and clearing the append flag keep
        // the first case's nine points out of the map read back in the second.
        std::remove(dir_.file("scan.vrx").c_str());
        set_append_flag(0);
        drive(0, 2, 4, 5, 7, 0, c.end, 30);
        drive(1, 4, 5, 7, 9, 0, c.end, 30);
        const ScanResult r = drive_torsions(false, dir_.file("scan.tab"));
        EXPECT_EQ(r.message, "");
        ASSERT_EQ(r.points, c.count1 * c.count2);
        EXPECT_EQ(r.rows, c.rows);   // one extra minimization per angle 1
        // The second torsion runs fastest, so point k is i * count2 + j: with three angles each, i
        // = 1 and j = 2 is point 5, at 30 and 60.
        for (int i = 0, k = 0; i < c.count1; ++i)
            for (int j = 0; j < c.count2; ++j, ++k) {
                EXPECT_EQ(anglemap.mapangle1[k], 30 * i);
                EXPECT_EQ(anglemap.mapangle2[k], 30 * j);
            }
        // The table: heading, atoms, one row per minimization, empty line.
        const std::string tab = text_of("scan.tab");
        // The heading is indented by 13 because the row label with two angles, such as "Ang    0
        // 0", is 13 characters wide.
        EXPECT_EQ(tab.substr(0, 13 + 8), std::string(13, ' ') + "   Dist ");
        EXPECT_NE(tab.find(std::string(13, ' ') + "   3  9 \n"), std::string::npos);
        int rows = 0;
        for (std::size_t p = 0; (p = tab.find("Ang ", p)) != std::string::npos; ++p)
            ++rows;
        EXPECT_EQ(rows, c.rows);
        // The structure file read back gives the same map.
        std::vector<float> e(anglemap.mapenergy, anglemap.mapenergy + r.points);
        std::vector<int> a1(anglemap.mapangle1, anglemap.mapangle1 + r.points);
        std::vector<int> a2(anglemap.mapangle2, anglemap.mapangle2 + r.points);
        // The read fills the same global arrays, so the driver's values are copied first and the
        // map is then cleared; a match can come only from the file.
        clear_anglemap();
        EXPECT_EQ(read_dihedral_map_text(text_of("scan.vrx")), r.points);
        for (int k = 0; k < r.points; ++k) {
            EXPECT_EQ(anglemap.mapangle1[k], a1[static_cast<std::size_t>(k)]);
            EXPECT_EQ(anglemap.mapangle2[k], a2[static_cast<std::size_t>(k)]);
            // An energy printed with three decimals can be off by 0.0005, and the bound leaves a
            // little room for float rounding.
            EXPECT_NEAR(anglemap.mapenergy[k], e[static_cast<std::size_t>(k)], 6e-4);
        }
    }
}

// Point numbers run from 0 to 6399, so 7000 and -4 must be dropped without a write outside the
// arrays, and the last line has no point at all. Points 0 and 1 remain. This test has no fixture,
// hence its own clear_anglemap.
TEST(DihedralMapText, PointNumbersOutsideTheMapAreSkipped)
{
    clear_anglemap();
    const std::string text = "{VRX #dihd   0   -1.500   0   0\n"
                             "{VRX #dihd 7000   -2.000  30   0\n"
                             "{VRX #dihd  -4   -3.000  60   0\n"
                             "{VRX #dihd   1   -2.500  30  60\n"
                             "{VRX something else\n";
    EXPECT_EQ(read_dihedral_map_text(text), 2);
    EXPECT_EQ(anglemap.mapangle1[1], 30);
    EXPECT_EQ(anglemap.mapangle2[1], 60);
    EXPECT_FLOAT_EQ(anglemap.mapenergy[0], -1.5f);
    EXPECT_EQ(read_dihedral_map_text("no points\n"), 0);
}

TEST_F(Scans, QueryValuesOverARigidScanEqualNumpy)
{
    load_kqfx("butane");
    KqfxQueries& q = querylist();
    q = KqfxQueries{};
    add_distance_query(q, 1, 4);
    add_distance_query(q, 5, 12);
    add_angle_query(q, 1, 2, 3);
    add_angle_query(q, 5, 1, 2);
    add_dihedral_query(q, 1, 2, 3, 4);
    add_dihedral_query(q, 5, 1, 2, 3);
    int tors[4] = {};
    const ScanResult r = scan_rot_e(2, 3, 30, 360, dir_.file("rote.tab"), tors);
    ASSERT_EQ(r.points, 13);
    EXPECT_EQ(r.rows, 13);
    // The table's sections, distances then dihedrals then angles, each with
    // one row per step, against numpy to the printed two decimals.
    std::istringstream in(text_of("rote.tab"));
    std::string line;
    std::vector<std::vector<double>> sections;
    while (std::getline(in, line)) {
        // Only data rows start with "Ang " in the first column; the headings, including "Angl",
        // are indented. The one-angle label is 9 characters wide, which is what substr(9) cuts
        // off.
        if (line.rfind("Ang ", 0) != 0)
            continue;
        std::istringstream ls(line.substr(9));
        std::vector<double> v;
        for (double x; ls >> x;)
            v.push_back(x);
        sections.push_back(v);
    }
    ASSERT_EQ(sections.size(), 3u * 13u);
    // The table prints dihedrals before angles while the reference columns hold angles first, so
    // section 1 reads columns 4 and 5. Rows were collected in file order: section 2, step 5 is row
    // 13 * 2 + 5 = 31.
    const int col[3][2] = {{0, 1}, {4, 5}, {2, 3}};   // distances, dihedrals, angles
    for (int s = 0; s < 3; ++s)
        for (int k = 0; k < 13; ++k) {
            const auto& row = sections[static_cast<std::size_t>(13 * s + k)];
            ASSERT_EQ(row.size(), 2u);
            for (int j = 0; j < 2; ++j) {
                double want = scanref::kButaneQueries[k][col[s][j]];
                double got = row[static_cast<std::size_t>(j)];
                // Near a half turn the sign depends on rounding: -180.00 and 179.998 are the same
                // dihedral. Signs are dropped just there, so a wrong sign elsewhere still fails.
                if (s == 1 && std::fabs(std::fabs(want) - 180.0) < 0.01)
                    got = std::fabs(got), want = std::fabs(want);
                // Two printed decimals can be off by 0.005; the bound adds a little for the
                // comparison itself.
                EXPECT_NEAR(got, want, 0.0051) << "section " << s << " step " << k;
            }
        }
    // measure_queries at full precision along the same turns.
    const double phi0 = scanref::kButaneQueries[0][4];
    for (int k = 0; k < 13; ++k) {
        // rotbond is given the torsion to reach, not a further turn, so each step adds 30 * k to
        // the starting angle phi0. The four atoms are those scan_rot_e stored in tors.
        rotbond(tors[0], tors[1], tors[2], tors[3], phi0 + 30.0 * k);
        const QueryValues v = measure_queries(q);
        const double* want = scanref::kButaneQueries[k];
        EXPECT_NEAR(v.dist[0], want[0], 1e-5);
        EXPECT_NEAR(v.dist[1], want[1], 1e-5);
        EXPECT_NEAR(v.ang[0], want[2], 1e-4);
        EXPECT_NEAR(v.ang[1], want[3], 1e-4);
        // remainder folds the difference into -180 to 180, so 179.99999 against -179.99999 counts
        // as 0.00002 apart instead of nearly 360.
        EXPECT_NEAR(std::remainder(v.dihed[0] - want[4], 360.0), 0.0, 1e-4);
        EXPECT_NEAR(std::remainder(v.dihed[1] - want[5], 360.0), 0.0, 1e-4);
    }
}

TEST_F(Scans, QueryValuesOverAMultiStructureFileEqualNumpy)
{
    KqfxQueries& q = querylist();
    q = KqfxQueries{};
    add_distance_query(q, 3, 9);
    add_angle_query(q, 2, 4, 5);
    add_dihedral_query(q, 2, 4, 5, 7);
    add_dihedral_query(q, 4, 5, 7, 9);
    std::snprintf(indir, sizeof indir, "%s/scans", VX_TEST_DATA);
    std::snprintf(inname, sizeof inname, "dipeptide_drive.vrx");
    // Structures in the file are numbered from 1 and reference rows from 0, hence n - 1. The
    // length of the reference table decides how many structures are read.
    for (int n = 1; n <= static_cast<int>(std::size(scanref::kDipeptideFileQueries)); ++n) {
        // The molecule is emptied before each read, so the values measured belong to structure n
        // alone.
        new_structure();
        ASSERT_EQ(VRXFIN(n, 0), 1) << n;
        const QueryValues v = measure_queries(q);
        const double* want = scanref::kDipeptideFileQueries[n - 1];
        EXPECT_NEAR(v.dist[0], want[0], 2e-6) << n;
        EXPECT_NEAR(v.ang[0], want[1], 1e-5) << n;
        EXPECT_NEAR(std::remainder(v.dihed[0] - want[2], 360.0), 0.0, 1e-5) << n;
        EXPECT_NEAR(std::remainder(v.dihed[1] - want[3], 360.0), 0.0, 1e-5) << n;
    }
}

} // namespace
