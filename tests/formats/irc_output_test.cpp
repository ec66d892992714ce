// The reaction path of a Gaussian IRC output read from its SUMMARY table.
// The two files (tests/data/formats/qm/irc_zmat.log, irc_cart.log) are
// hand-made to the layout the reader documents, not outputs of a run; their
// numbers come from tests/tools/make_irc_output_fixture.py, whose formulas
// are repeated here and compared to the five decimals the table prints.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "files/dispatch.h"
#include "files/movieplayer.h"
#include "formats/format_test_util.h"
#include "formats/ircpath.h"
#include "formats/qmreaders.h"
#include "formats/record.h"
#include "graphics/plots.h"
#include "model/atoms.h"
#include "platform/headless.h"

using namespace fmttest;

namespace {

constexpr double PRINTED = 5.1e-6;   // half a unit of the table's fifth decimal
constexpr double PI = 3.14159265358979323846;

std::string qm_path(const std::string& name) { return data_path("qm/" + name); }

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::string replace(std::string s, const std::string& from, const std::string& to)
{
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

// The text up to (without) the line that holds mark, or from that line on.
std::string before_line(const std::string& s, const std::string& mark)
{
    const size_t at = s.find(mark);
    EXPECT_NE(at, std::string::npos) << mark;
    return s.substr(0, s.rfind('\n', at) + 1);
}

struct Vec {
    double x, y, z;
};
Vec pos(int i) { return {atoms[i].x, atoms[i].y, atoms[i].z}; }
Vec sub(Vec a, Vec b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dist(int i, int j) { return std::sqrt(dot(sub(pos(i), pos(j)), sub(pos(i), pos(j)))); }
double angle(int i, int j, int k)
{
    const Vec a = sub(pos(i), pos(j)), b = sub(pos(k), pos(j));
    return std::acos(dot(a, b) / std::sqrt(dot(a, a) * dot(b, b))) * 180.0 / PI;
}
double dihedral(int i, int j, int k, int l)
{
    const Vec b1 = sub(pos(j), pos(i)), b2 = sub(pos(k), pos(j)), b3 = sub(pos(l), pos(k));
    const Vec n1 = cross(b1, b2), n2 = cross(b2, b3);
    const double y = dot(cross(n1, n2), b2) / std::sqrt(dot(b2, b2));
    return std::atan2(y, dot(n1, n2)) * 180.0 / PI;
}

// The made-up path of both files: points 0..6.
double rx_of(int p) { return -0.6 + 0.2 * p; }
double energy_of(int p) { return -114.4 + 0.01 * (0.36 - rx_of(p) * rx_of(p)); }
// The Z-matrix file's nine values: R1..R4, A1..A3, D1, D2.
std::vector<double> zvalues_of(int p)
{
    const double t = p / 6.0;
    return {1.21 + 0.10 * t, 1.10, 1.10 + 0.01 * t, 1.60 - 0.63 * t, 121.5, 121.5 - 6.0 * t, 95.0 + 15.0 * t,
            180.0, 90.0 - 80.0 * t};
}
// The Cartesian file's twelve values: C, N, the moving H, a far He.
std::vector<double> xyz_of(int p)
{
    const double t = p / 6.0;
    return {0, 0, 0, 1.16, 0, 0, -1.06 + 2.22 * t, 1.20 * std::sin(PI * t), 0, 0.5, 0, 3.5};
}

int read_path(const std::string& path, int n)
{
    set_input(path);
    return read_gaussian_irc(n, 0);
}

class IrcOutput : public FormatTest {};

} // namespace

// A Z-matrix run: seven rows (points 0..6 of the stated six), nine values
// each from three blocks (values 0-2, 3-7, then 8 alone), the references of
// the symbolic Z-matrix, and every point's atoms placed so that their bond
// lengths, angles and dihedrals are the table's.
TEST_F(IrcOutput, ZmatrixPathEveryField)
{
    const std::string file = qm_path("irc_zmat.log");
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        empty_structure_tables();
        ASSERT_EQ(read_path(file, n), 1) << headless::last("error").text;
        ASSERT_EQ(ircdata.npts, 7);
        ASSERT_EQ(ircdata.natom, 5);
        EXPECT_EQ(ircdata.zmatform, 1);
        EXPECT_EQ(ircdata.nvar, 9);
        EXPECT_EQ(ircdata.atnum, (std::vector<int>{6, 8, 1, 1, 1}));
        EXPECT_EQ(ircdata.bondref, (std::vector<int>{0, 1, 1, 1, 2}));
        EXPECT_EQ(ircdata.angleref, (std::vector<int>{0, 0, 2, 2, 1}));
        EXPECT_EQ(ircdata.dihedref, (std::vector<int>{0, 0, 0, 3, 3}));
        EXPECT_EQ(ircdata.curpt, n);
        for (int p = 0; p <= 6; ++p) {
            EXPECT_NEAR(ircdata.energy[p], energy_of(p), PRINTED) << p;
            EXPECT_NEAR(ircdata.rxcoord[p], rx_of(p), PRINTED) << p;
            const std::vector<double> want = zvalues_of(p);
            ASSERT_EQ(ircdata.values[p].size(), 9u);
            for (int v = 0; v < 9; ++v)
                EXPECT_NEAR(ircdata.values[p][v], want[v], PRINTED) << "point " << p << " value " << v;
        }
        const int p = n - 1;
        const std::vector<double>& v = ircdata.values[p];
        ASSERT_EQ(natom, 5);
        const int z[] = {6, 8, 1, 1, 1};
        for (int i = 1; i <= 5; ++i)
            EXPECT_EQ(atoms[i].atnum, z[i - 1]);
        EXPECT_NEAR(dist(1, 2), v[0], 1e-6);
        EXPECT_NEAR(dist(1, 3), v[1], 1e-6);
        EXPECT_NEAR(dist(1, 4), v[2], 1e-6);
        EXPECT_NEAR(dist(2, 5), v[3], 1e-6);
        EXPECT_NEAR(angle(2, 1, 3), v[4], 1e-4);
        EXPECT_NEAR(angle(2, 1, 4), v[5], 1e-4);
        EXPECT_NEAR(angle(1, 2, 5), v[6], 1e-4);
        EXPECT_NEAR(std::fabs(dihedral(4, 1, 2, 3)), v[7], 1e-4);
        EXPECT_NEAR(std::fabs(dihedral(5, 2, 1, 3)), v[8], 1e-4);
        if (p == 0) {
            // Point 0 is the geometry of the standard orientation, which the
            // fixture script placed by its own conversion and cclib 1.6 reads
            // back unchanged (make_irc_output_fixture.py --check): every
            // interatomic distance agrees.
            const double orient[5][3] = {{0.0, 0.0, 0.0},
                                         {1.21, 0.0, 0.0},
                                         {-0.574748, 0.937904, 0.0},
                                         {-0.574748, -0.937904, 0.0},
                                         {1.349449, 0.0, 1.593912}};
            for (int i = 0; i < 5; ++i)
                for (int j = i + 1; j < 5; ++j) {
                    const double dx = orient[i][0] - orient[j][0], dy = orient[i][1] - orient[j][1],
                                 dz = orient[i][2] - orient[j][2];
                    EXPECT_NEAR(dist(i + 1, j + 1), std::sqrt(dx * dx + dy * dy + dz * dz), 2e-6) << i << "-" << j;
                }
        }
        EXPECT_NEAR(qmresults.energy, energy_of(p), PRINTED);
        EXPECT_EQ(std::string(title).rfind("IRC point " + std::to_string(p) + " of points 0 to 6", 0), 0u) << title;
    }
}

// A Cartesian run (no symbolic Z-matrix): twelve values per point, the last
// block holding four of its five fields; the atoms are the table's rows.
TEST_F(IrcOutput, CartesianPathEveryField)
{
    for (int n : {1, 4, 7}) {
        SCOPED_TRACE(n);
        empty_structure_tables();
        ASSERT_EQ(read_path(qm_path("irc_cart.log"), n), 1) << headless::last("error").text;
        ASSERT_EQ(ircdata.npts, 7);
        ASSERT_EQ(ircdata.natom, 4);
        EXPECT_EQ(ircdata.zmatform, 0);
        EXPECT_EQ(ircdata.nvar, 12);
        EXPECT_EQ(ircdata.atnum, (std::vector<int>{6, 7, 1, 2}));
        for (int p = 0; p <= 6; ++p) {
            EXPECT_NEAR(ircdata.energy[p], energy_of(p) + 21.3, PRINTED) << p;
            EXPECT_NEAR(ircdata.rxcoord[p], rx_of(p), PRINTED) << p;
            const std::vector<double> want = xyz_of(p);
            ASSERT_EQ(ircdata.geom[p].size(), 12u);
            for (int v = 0; v < 12; ++v)
                EXPECT_NEAR(ircdata.geom[p][v], want[v], PRINTED) << "point " << p << " value " << v;
        }
        ASSERT_EQ(natom, 4);
        const std::vector<double> want = xyz_of(n - 1);
        for (int i = 1; i <= 4; ++i) {
            EXPECT_NEAR(atoms[i].x, want[3 * i - 3], PRINTED);
            EXPECT_NEAR(atoms[i].y, want[3 * i - 2], PRINTED);
            EXPECT_NEAR(atoms[i].z, want[3 * i - 1], PRINTED);
        }
    }
}

// The same path under the headings and forms the reader also takes.
TEST_F(IrcOutput, OtherHeadingsAndForms)
{
    const std::string zmat = slurp(qm_path("irc_zmat.log"));
    const std::string symbolic = " Symbolic Z-matrix:\n Charge =  0 Multiplicity = 1\n";
    // A three-line Z-matrix: three values, all in the first block; the rows
    // of the one further block hold none.
    const std::string water =
        " Gaussian (hand-made test text)\n Symbolic Z-matrix:\n Charge =  0 Multiplicity = 1\n O\n H 1 R1\n"
        " H 1 R2 2 A1\n       Variables:\n R1 0.96\n\n                         Standard orientation:\n"
        " ----\n head\n head\n ----\n      1          8           0        0.0 0.0 0.0\n"
        "      2          1           0        0.96 0.0 0.0\n      3          1           0        -0.2 0.9 0.0\n"
        " ----\n TOTAL number of points:   1\n SUMMARY\n ----\n head\n ----\n"
        "       0              -76.01000  -0.10000   0.96000   0.97000 104.00000\n"
        "       1              -76.02000   0.10000   0.95000   0.98000 105.00000\n ----\n"
        "       0\n       1\n ----\n";
    // Cartesian lines in the symbolic section.
    const std::string cart_symbolic =
        replace(slurp(qm_path("irc_cart.log")), "                         Standard",
                " Symbolic Z-matrix:\n Charge =  0 Multiplicity = 1\n C 0.0 0.0 0.0\n N 1.16 0.0 0.0\n"
                " H -1.06 0.0 0.0\n He 0.5 0.0 3.5\n\n                         Standard");
    // A dummy line: its position is worked out and left out of the atoms.
    const std::string dummy =
        " Gaussian (hand-made test text)\n Symbolic Z-matrix:\n Charge =  0 Multiplicity = 1\n O\n X 1 R0\n"
        " H 1 R1 2 A1\n H 1 R2 2 A2 3 D1 0\n       Variables:\n R1 0.96\n\n"
        "                         Standard orientation:\n ----\n head\n head\n ----\n"
        "      1          8           0        0.0 0.0 0.0\n      2          1           0        0.96 0.0 0.0\n"
        "      3          1           0        -0.2 0.9 0.0\n ----\n TOTAL number of points:   1\n SUMMARY\n ----\n"
        " head\n ----\n"
        "       0              -76.01000  -0.10000   1.00000   0.96000   0.97000\n"
        "       1              -76.02000   0.10000   1.00000   0.95000   0.98000\n ----\n"
        "       0               52.00000  52.00000 180.00000\n"
        "       1               52.50000  52.50000 180.00000\n ----\n";
    struct Case {
        const char* what;
        std::string text;
        int zmatform, nvar, natom, npts;
    };
    const Case cases[] = {
        {"Z-Matrix taken heading", replace(zmat, symbolic, " Z-Matrix taken from the checkpoint file.\n"
                                                           " (a line)\n Charge =  0 Multiplicity = 1\n"),
         1, 9, 5, 7},
        {"three-line Z-matrix", water, 1, 3, 3, 2},
        {"Cartesian lines in the symbolic section", cart_symbolic, 0, 12, 4, 7},
        {"a dummy line", dummy, 1, 6, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headless::clear();
        empty_structure_tables();
        TempFile f("irc");
        f.write(c.text);
        set_input(f.path);
        ASSERT_EQ(read_gaussian_irc(1, 0), 1) << headless::last("error").text;
        EXPECT_EQ(ircdata.zmatform, c.zmatform);
        EXPECT_EQ(ircdata.nvar, c.nvar);
        EXPECT_EQ(ircdata.natom, c.natom);
        EXPECT_EQ(natom, c.natom);
        EXPECT_EQ(ircdata.npts, c.npts);
    }
    // The dummy's water: O-H 0.96 and 0.97, each hydrogen 52 degrees from the
    // dummy's axis on opposite sides (dihedral 180), so H-O-H is 104.
    EXPECT_NEAR(dist(1, 2), 0.96, 1e-6);
    EXPECT_NEAR(dist(1, 3), 0.97, 1e-6);
    EXPECT_NEAR(angle(2, 1, 3), 104.0, 1e-4);
    EXPECT_EQ(ircdata.geom[1].size(), 9u);
}

// A damaged or incomplete path is refused with a message; the structure and
// the path read before stay as they were.
TEST_F(IrcOutput, DamagedPathsAreRefused)
{
    const std::string zmat = slurp(qm_path("irc_zmat.log"));
    const std::string cart = slurp(qm_path("irc_cart.log"));
    struct Case {
        const char* what;
        std::string text;
        int n;
        std::string message;   // the start of the box's text
    };
    const Case cases[] = {
        {"no point count", replace(zmat, " TOTAL number of points:   6\n", ""), 1,
         "Could not find number of points in IRC file"},
        {"point count unreadable", replace(zmat, "points:   6", "points:   six"), 1,
         "Could not find number of points in IRC file"},
        {"Z-matrix without its lines",
         replace(zmat, " C\n O                    1    R1\n H                    1    R2       2    A1\n", ""), 1,
         "A line of the Z-matrix does not give"},
        {"empty Z-matrix", before_line(zmat, " C\n") + "       Variables:\n" + zmat.substr(zmat.find("  R1  ")), 1,
         "Could not find number of variables in IRC file"},
        {"table cut inside a block", zmat.substr(0, zmat.find("       3                1.28500")), 1,
         "The SUMMARY table is cut short"},
        {"table cut before its last block", before_line(zmat, "       0               90.00000"), 1,
         "The SUMMARY table is cut short"},
        {"no standard orientation (Z-matrix run)",
         replace(zmat, "                         Standard orientation:", " Other orientation:"), 1,
         "The file holds no standard orientation"},
        // Without a Z-matrix or an orientation the file gives no geometry values.
        {"no standard orientation (Cartesian run)",
         replace(cart, "                         Standard orientation:", " Other orientation:"), 1,
         "Could not find number of variables in IRC file"},
        {"an atom missing from the orientation",
         replace(zmat, "      5          1           0        1.349449    0.000000    1.593912\n", ""), 1,
         "The Z-matrix has 5 atoms but the standard orientation 4"},
        {"a geometry column missing", replace(zmat, "       4               36.66667", "       4"), 1,
         "A value of the SUMMARY table could not be read"},
        {"a spoilt value", replace(zmat, "1.49500", "1.4x500"), 1, "A value of the SUMMARY table could not be read"},
        {"more points stated than rows", replace(zmat, "points:   6", "points:   7"), 1,
         "The SUMMARY table is cut short"},
        {"more points stated than rows, table not at the end",
         replace(replace(zmat, "points:   6", "points:   7"), " Normal termination", " a\n b\n c\n Normal termination"),
         1, "A value of the SUMMARY table could not be read"},
        {"fewer points stated than rows", replace(zmat, "points:   6", "points:   5"), 1,
         "The SUMMARY table holds more rows than the stated number of points"},
        {"fewer points stated, Cartesian", replace(cart, "points:   6", "points:   4"), 1,
         "The SUMMARY table holds more rows than the stated number of points"},
        {"no SUMMARY table", replace(zmat, " SUMMARY table", " Summary table"), 1,
         "The file holds no SUMMARY table"},
        {"reference by label", replace(zmat, " H                    1    R2", " H                    C    R2"), 1,
         "The Z-matrix names a reference atom by label"},
        {"reference to a later line", replace(zmat, " H                    1    R2       2    A1",
                                              " H                    1    R2       4    A1"),
         1, "The Z-matrix refers to a line that is not before it"},
        // A row lost inside the orientation refuses the file: the table ends
        // only at its dashed line.
        {"a blank row in the orientation",
         replace(cart, "      3          1           0       -1.060000    0.000000    0.000000\n", "\n"), 1,
         "A row of the standard orientation is blank or broken"},
        {"a row split in two in the orientation",
         replace(cart, "      3          1           0       -1.060000    0.000000", "      3          1           0       -1.060000\n    0.000000"), 1,
         "A row of the standard orientation is blank or broken"},
        {"unknown element in the orientation",
         replace(cart, "      4          2           0", "      4        200           0"), 1,
         "A row of the standard orientation names no element"},
        {"a bond length of zero", replace(zmat, "       0             -114.40000  -0.60000   1.21000",
                                          "       0             -114.40000  -0.60000   0.00000"),
         1, "A bond length of the path is not positive"},
        {"a point beyond the path", zmat, 8, "The path holds 7 points, not 8"},
    };
    // A path read before: it stays.
    ASSERT_EQ(read_path(qm_path("irc_cart.log"), 2), 1);
    headless::clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_read_refused(read_gaussian_irc, "irc", c.text, c.n, c.what);
        const headless::Shown box = headless::last("error");
        EXPECT_EQ(box.text.rfind(c.message, 0), 0u) << box.text;
        // The two missing counts: the box says that and nothing more.
        if (c.message.rfind("Could not find", 0) == 0) {
            EXPECT_EQ(box.text, c.message);
        }
        EXPECT_EQ(box.caption, "Gaussian Setup");
        EXPECT_EQ(ircdata.natom, 4);
        EXPECT_EQ(ircdata.curpt, 2);
        headless::clear();
    }
}

// The fixed fields of the table: only the characters of the field count.
TEST_F(IrcOutput, FixedColumnFields)
{
    const std::string line25 = std::string(21, ' ') + "1.25";   // 25 characters
    struct Case {
        std::string line;
        int start, len;
        double want;   // NaN: no number
    };
    const double none = std::nan("");
    const Case cases[] = {
        {line25, 21, 10, 1.25},
        {line25 + "999", 21, 4, 1.25},
        {std::string(21, ' ') + "-114.40000-0.60000", 21, 10, -114.4},
        {std::string(21, ' ') + "-114.40000-0.60000", 31, 10, -0.6},
        {std::string(21, ' ') + "  1.5D+01 ", 21, 10, 15.0},
        {line25, 31, 10, none},
        {std::string(21, ' ') + "  1.2x    ", 21, 10, none},
        {std::string(21, ' ') + "  1.2 3.4 ", 21, 10, none},
        {std::string(40, ' '), 21, 10, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + "|" + std::to_string(c.start));
        const double got = parse_float_cols(c.start, c.len, c.line.c_str());
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(got)) << got;
        else
            EXPECT_DOUBLE_EQ(got, c.want);
    }
}

// The path is a multi-structure file: counted and titled for the structure
// list, stepped by the movie player with the energy inset following the
// point shown; a Gaussian output chosen for these commands is taken as a
// path when it holds one.
TEST_F(IrcOutput, PathIsAMultiStructureFile)
{
    infmt = FMT_GAUSS_IRC;
    set_input(qm_path("irc_zmat.log"));
    std::vector<std::string> titles;
    list_struct_titles(titles);
    ASSERT_EQ(titles.size(), 7u);
    EXPECT_EQ(titles[0], "Point 0  RC -0.6000  E -114.400000");
    EXPECT_EQ(titles[3], "Point 3  RC 0.0000  E -114.396400");
    check_numfile(FMT_GAUSS_IRC);
    ASSERT_EQ(get_nstruct(), 7);
    reset_movie(get_nstruct());
    for (int f = 1; f <= 7; ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(load_movie_frame(f), 1);
        ASSERT_EQ(natom, 5);
        EXPECT_NEAR(dist(2, 5), zvalues_of(f - 1)[3], 1e-6);
        ASSERT_EQ(ircinset.energy.size(), 7u);
        EXPECT_EQ(ircinset.shown, f - 1);
        EXPECT_NEAR(ircinset.energy[f - 1], energy_of(f - 1), PRINTED);
    }
    EXPECT_EQ(load_movie_frame(8), 0);
    // Chosen as a Gaussian output.
    int fmt = FMT_GAUSS_OUT;
    ASSERT_EQ(take_gaussian_irc_input(&fmt), 1);
    EXPECT_EQ(fmt, FMT_GAUSS_IRC);
    set_input(qm_path("h2o_opt.log"));
    fmt = FMT_GAUSS_OUT;
    ASSERT_EQ(take_gaussian_irc_input(&fmt), 1);
    EXPECT_EQ(fmt, FMT_GAUSS_OUT);
    fmt = FMT_SDF;
    ASSERT_EQ(take_gaussian_irc_input(&fmt), 1);
    EXPECT_EQ(fmt, FMT_SDF);
    EXPECT_EQ(headless::count("error"), 0);
    // A damaged path is refused before anything is counted.
    TempFile bad("irc");
    bad.write(replace(slurp(qm_path("irc_zmat.log")), " TOTAL number of points:   6\n", ""));
    set_input(bad.path);
    fmt = FMT_GAUSS_OUT;
    EXPECT_EQ(take_gaussian_irc_input(&fmt), 0);
    EXPECT_EQ(headless::last("error").text.rfind("Could not find number of points in IRC file", 0), 0u);
    infmt = FMT_GAUSS_IRC;
    check_numfile(FMT_GAUSS_IRC);
    EXPECT_EQ(get_nstruct(), 0);
}
