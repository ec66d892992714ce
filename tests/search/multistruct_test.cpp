// The multi-structure tools: browser entries by format, the typed structure
// set, the query test of extraction, the analysis table's layouts, and
// extraction and the table over a file of 1,000 conformers against RDKit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/filestate.h"
#include "files/dispatch.h"
#include "formats/format_test_util.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "platform/headless_runprogress.h"
#include "search/kqfx.h"
#include "search/multistruct.h"
#include "search/querylist.h"
#include "support/sdf_fixture.h"

using namespace fmttest;

namespace {

std::vector<std::string> entries_of(const std::string& text, int fmt)
{
    TempFile f("browse");
    f.write(text);
    FILE* file = std::fopen(f.path.c_str(), "rb");
    std::vector<std::string> out = browser_entries(file, fmt);
    std::fclose(file);
    return out;
}

TEST(MultiBrowser, EntriesByFormat)
{
    struct Case {
        int fmt;
        std::string text;
        std::vector<std::string> want;
    };
    const std::vector<Case> cases = {
        // Records of an SD file end at "$$$$"; the labels count from 0.
        {FMT_SDF, "a\n\n\n  0  0\nM  END\n$$$$\nb\n\n\n  0  0\nM  END\n$$$$\n", {"Struct: 0", "Struct: 1"}},
        {FMT_VRX, "{VRX  first title\n}\n{vrx second\n}\n", {"first title", "second"}},
        {FMT_QFX, "QFX  one\nx\nqfx  two\n", {"one", "two"}},
        {FMT_SMILES, "CCO\nc1ccccc1\nCC\n", {"Struct: 0", "Struct: 1", "Struct: 2"}},
        {FMT_MOPAC_ARC, " FINAL HEAT OF FORMATION\nx\n  final geometry\n", {"Struct: 0", "Struct: 1"}},
        {FMT_CSD, "#ABCDEF 1 2\nline\n#ABCDEFG\n#XYZ123 x\n", {"#ABCDEF", "#XYZ123"}},
        {FMT_MACROMODEL, "  2 water-ish\nO\nH\n  1 helium\nHe\n", {"water-ish", "helium"}},
        // The input orientations count only in a file without standard ones.
        {FMT_GAUSS_OUT, " Input orientation:\n Standard orientation:\n Input orientation:\n Standard orientation:\n",
         {"Struct: 0", "Struct: 1"}},
        {FMT_GAUSS_OUT, " Input orientation:\n x\n Z-Matrix orientation:\n", {"Struct: 0", "Struct: 1"}},
        {FMT_GAMESS_OUT, " 1NSERCH=   0\n 1NSERCH=   1\n", {"Struct: 0", "Struct: 1"}},
        {FMT_MOPAC_INP, "PM7\nTitle one\n\nC 0 0 0\n\nAM1\nSecond title that is long\n\nH 0 0 0\n\n",
         {"Title one", "Second title that is"}},
        // A format outside the browser's table gives an empty list.
        {FMT_PDB, "HEADER x\nATOM\n", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(entries_of(c.text, c.fmt), c.want) << "format " << c.fmt << ": " << c.text;
}

TEST(MultiExtractSet, ParsesNumbersInTheOrderTyped)
{
    struct Case {
        const char* text;
        int count;
        std::vector<int> want;
    };
    const std::vector<Case> cases = {
        {"2, 5", 8, {2, 5}},           // the empty token between comma and blank adds nothing
        {"9", 8, {}},                  // beyond the file
        {"0,4", 8, {4}},
        {"3-7", 8, {3}},               // no ranges: the leading number
        {"1 1 2", 8, {1, 1, 2}},       // repeats are written again
        {"  7,", 8, {7}},
        {"", 8, {}},
        {"123456789012345678901234567890, 2", 8, {2}},   // an over-long token is no structure
        {"x3, 4", 8, {4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parse_structure_set(c.text, c.count), c.want) << c.text;
}

TEST(MultiExtractQuery, TargetsToleranceAndFolding)
{
    KqfxQueries q;
    add_distance_query(q, 1, 2);
    add_dihedral_query(q, 1, 2, 3, 4);
    q.target[QROW_DIST][0] = 2.50f;
    q.tol[QROW_DIST][0] = 0.10f;
    q.target[QROW_DIHED][0] = 175.0f;
    q.tol[QROW_DIHED][0] = 10.0f;
    struct Case {
        double dist, dihed;
        bool pass;
        int lines;
    };
    const std::vector<Case> cases = {
        {2.60, 175.0, true, 2},    // a difference equal to the tolerance passes
        {2.61, 175.0, false, 1},   // the first entry fails: one line, nothing more measured
        {2.45, -178.0, true, 2},   // 353 degrees apart folds to 7
        {2.45, 160.0, false, 2},
    };
    for (const Case& c : cases) {
        QueryValues v;
        v.dist = {c.dist};
        v.dihed = {c.dihed};
        std::string log;
        EXPECT_EQ(query_values_pass(q, v, &log), c.pass) << c.dist << " " << c.dihed;
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), c.lines) << log;
    }
    QueryValues v;
    v.dist = {2.55};
    v.dihed = {-178.0};
    std::string log;
    query_values_pass(q, v, &log);
    EXPECT_EQ(log, "    1    2   2.50   0.10   2.55   0.05 \n    1    2    3    4 175.00  10.00 -178.00   7.00 \n");
    // No queries: every structure passes.
    EXPECT_TRUE(query_values_pass(KqfxQueries{}, QueryValues{}, nullptr));
}

TEST(MultiTable, WidthChoosesTheLayout)
{
    struct Case {
        int ndist, nang;
        bool surface, connolly;
        int width;
    };
    const std::vector<Case> cases = {
        {2, 1, false, false, 21},
        {11, 0, false, false, 66},
        {4, 0, true, false, 48},
        {4, 0, true, true, 72},
    };
    for (const Case& c : cases) {
        KqfxQueries q;
        for (int k = 0; k < c.ndist; ++k)
            add_distance_query(q, 1, 2);
        for (int k = 0; k < c.nang; ++k)
            add_angle_query(q, 1, 2, 3);
        QueryReport r;
        r.surface = c.surface;
        r.connolly = c.connolly;
        EXPECT_EQ(table_width(q, r), c.width);
    }
}

TEST(MultiTable, NarrowAndWideText)
{
    KqfxQueries q;
    add_distance_query(q, 1, 2);
    add_angle_query(q, 1, 2, 3);
    QueryReport r;
    r.xlogp = 1;
    std::vector<TableRow> rows(2);
    rows[0].q.dist = {1.5};
    rows[0].q.ang = {109.5};
    rows[0].xlogp = 1.25f;
    rows[1].q.dist = {2.25};
    rows[1].q.ang = {-0.125};
    rows[1].xlogp = -0.5f;
    EXPECT_EQ(format_analysis_table(q, r, rows),
              "       DIST     ANG       XLogP \n"
              "       1  2   1  2  3\n"
              "Str:1       1.50  109.500    1.250 \n"
              "Str:2       2.25   -0.125   -0.500 \n");

    // Wide: one dihedral, the surfaces and the extents (w = 84).
    KqfxQueries w;
    add_dihedral_query(w, 1, 2, 3, 4);
    QueryReport wr;
    wr.boxsize = 1;
    wr.surface = 1;
    wr.connolly = 1;
    ASSERT_EQ(table_width(w, wr), 84);
    std::vector<TableRow> ten(10);
    for (int s = 0; s < 10; ++s) {
        ten[static_cast<size_t>(s)].q.dihed = {10.0 * s};
        ten[static_cast<size_t>(s)].extent[0] = static_cast<float>(s);
    }
    const std::string text = format_analysis_table(w, wr, ten);
    // A group of eight structures, then the rest of two.
    EXPECT_NE(text.find("Dihed                               Structures\n"
                        "                    1        2        3        4        5        6        7        8\n"
                        "1   2   3   4        0.00    10.00    20.00    30.00    40.00    50.00    60.00    70.00\n\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Dihed                               Structures\n"
                        "                    9        10\n"
                        "1   2   3   4      80.00    90.00\n\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("            Xdim        Ydim       Zdim\nStr 1:      0.00      0.00       0.00 \n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("Str 10:      9.00"), std::string::npos);
}

TEST(MultiTable, EmptyStructureExtent)
{
    empty_structure_tables();
    float x = 0, y = 0, z = 0;
    molecule_extent(&x, &y, &z);
    EXPECT_FLOAT_EQ(x, -20000.0f);
    EXPECT_FLOAT_EQ(y, -20000.0f);
    EXPECT_FLOAT_EQ(z, -20000.0f);
}

// ---- 1,000 conformers against RDKit ----

// The conformer file is unpacked into the build folder when the build is
// configured; its values were measured by RDKit and numpy with
//   /usr/bin/python3 tests/tools/multi_table_oracle.py tests/data/search
// (RDKit 2022.09.3, SDMolSupplier removeHs=False; numpy 1.24 extents).
struct OracleRow {
    double d12, d15, a123, t1234, ex, ey, ez;
};

std::vector<OracleRow> read_oracle()
{
    std::ifstream in(std::string(VX_TEST_DATA) + "/search/conf1000.ref");
    std::vector<OracleRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        int n = 0;
        OracleRow r{};
        s >> n >> r.d12 >> r.d15 >> r.a123 >> r.t1234 >> r.ex >> r.ey >> r.ez;
        rows.push_back(r);
    }
    return rows;
}

// Atom numbers of the oracle's queries.
void set_oracle_queries(KqfxQueries& q)
{
    q = KqfxQueries{};
    add_distance_query(q, 1, 2);
    add_distance_query(q, 1, 5);
    add_angle_query(q, 1, 2, 3);
    add_dihedral_query(q, 1, 2, 3, 4);
}

class MultiConformers : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        reset_all();
        set_input(std::string(VX_TEST_BUILD_DATA) + "/conf1000.sdf");
        infmt = FMT_SDF;
        check_numfile(infmt);
    }
};

TEST_F(MultiConformers, TableValuesEqualRdkit)
{
    const std::vector<OracleRow> ref = read_oracle();
    ASSERT_EQ(ref.size(), 1000u);
    ASSERT_EQ(get_nstruct(), 1000);
    KqfxQueries& q = querylist();
    set_oracle_queries(q);
    qreport.boxsize = 1;
    ASSERT_LE(table_width(q, qreport), 60);
    TempFile out("table");
    set_output(out.path);
    headless::script_answers({1});
    const MultiRunResult res = analyze_multi_structure();
    EXPECT_EQ(res.read, 1000);
    EXPECT_EQ(res.stopped, 0);
    EXPECT_EQ(headless::last("error").text, "Analyze data written to " + out.path + " file");
    // The table's rows, printed to 2 and 3 decimals, against RDKit's values.
    std::istringstream table(out.read());
    std::string line;
    std::getline(table, line);
    std::getline(table, line);
    double worst[8] = {};
    int n = 0;
    while (std::getline(table, line)) {
        ASSERT_EQ(line.rfind("Str:", 0), 0u) << line;
        std::istringstream s(line.substr(4));
        int k = 0;
        double v[7];
        s >> k >> v[0] >> v[1] >> v[2] >> v[3] >> v[4] >> v[5] >> v[6];
        ASSERT_EQ(k, n + 1);
        const OracleRow& r = ref[static_cast<size_t>(n)];
        const double want[7] = {r.d12, r.d15, r.a123, r.t1234, r.ex, r.ey, r.ez};
        for (int c = 0; c < 7; ++c) {
            double d = std::fabs(v[c] - want[c]);
            if (c == 3)
                d = std::min(d, 360.0 - d);
            worst[c] = std::max(worst[c], d);
        }
        ++n;
    }
    EXPECT_EQ(n, 1000);
    // Printing rounds to half the last decimal; the coordinates were read
    // from the same 4-decimal file by both.
    EXPECT_LE(worst[0], 0.0051);
    EXPECT_LE(worst[1], 0.0051);
    EXPECT_LE(worst[2], 0.00051);
    EXPECT_LE(worst[3], 0.00051);
    for (int c = 4; c < 7; ++c)
        EXPECT_LE(worst[c], 0.0051) << c;
}

TEST_F(MultiConformers, UnroundedValuesEqualRdkit)
{
    const std::vector<OracleRow> ref = read_oracle();
    ASSERT_EQ(ref.size(), 1000u);
    KqfxQueries& q = querylist();
    set_oracle_queries(q);
    QueryReport r;
    r.boxsize = 1;
    double worst = 0.0, worst_angle = 0.0;
    for (int i = 1; i <= 1000; i += 37) {
        ASSERT_EQ(read_nth_structure(i), 1);
        const TableRow row = measure_table_row(q, r);
        const OracleRow& o = ref[static_cast<size_t>(i - 1)];
        worst = std::max({worst, std::fabs(row.q.dist[0] - o.d12), std::fabs(row.q.dist[1] - o.d15),
                          std::fabs(row.extent[0] - o.ex), std::fabs(row.extent[1] - o.ey),
                          std::fabs(row.extent[2] - o.ez)});
        double dt = std::fabs(row.q.dihed[0] - o.t1234);
        worst_angle = std::max({worst_angle, std::fabs(row.q.ang[0] - o.a123), std::min(dt, 360.0 - dt)});
    }
    // The program keeps coordinates in single precision.
    EXPECT_LE(worst, 2e-5);
    EXPECT_LE(worst_angle, 2e-3);
}

TEST_F(MultiConformers, ExtractionWritesExactlyThePassingRecords)
{
    const std::vector<OracleRow> ref = read_oracle();
    ASSERT_EQ(ref.size(), 1000u);
    // Targets from structure 1, the extraction's default tolerances widened
    // for the dihedral so that a good share passes.
    ASSERT_EQ(read_nth_structure(1), 1);
    KqfxQueries& q = querylist();
    set_oracle_queries(q);
    set_default_extract_tolerances(q);
    set_extract_targets(q);
    q.tol[QROW_DIHED][0] = 30.0f;
    // The set RDKit's values select, by the same rule (a margin keeps values
    // that lie on a bound out of the comparison).
    std::vector<int> want;
    int near_bound = 0;
    for (int i = 0; i < 1000; ++i) {
        const OracleRow& o = ref[static_cast<size_t>(i)];
        const double vals[4] = {o.d12, o.d15, o.a123, o.t1234};
        const int rows[4] = {QROW_DIST, QROW_DIST, QROW_ANGLE, QROW_DIHED};
        const int col[4] = {0, 1, 0, 0};
        bool pass = true;
        for (int k = 0; k < 4; ++k) {
            double d = std::fabs(vals[k] - q.target[static_cast<size_t>(rows[k])][static_cast<size_t>(col[k])]);
            if (k == 3 && d > 180.0)
                d = 360.0 - d;
            const double tol = q.tol[static_cast<size_t>(rows[k])][static_cast<size_t>(col[k])];
            if (std::fabs(d - tol) < 1e-4)
                ++near_bound;
            pass = pass && d <= tol;
        }
        if (pass)
            want.push_back(i + 1);
    }
    ASSERT_EQ(near_bound, 0);
    ASSERT_GT(want.size(), 5u);
    ASSERT_LT(want.size(), 995u);

    TempFile out("extract");
    set_output(out.path);
    outfmt = FMT_SDF;
    // A stale file at the output: the Replace answer (append flag 0) replaces it.
    out.write("stale\n");
    set_append_flag(0);
    const MultiRunResult res = extract_by_query();
    EXPECT_EQ(res.read, 1000);
    EXPECT_EQ(res.found, static_cast<int>(want.size()));
    EXPECT_EQ(res.written, static_cast<int>(want.size()));
    EXPECT_EQ(headless::count("run-step"), 1000);

    // The file holds those records, in order, with their coordinates.
    const std::vector<std::vector<double>> got = vxtest::read_sdf_coords(out.path);
    const std::vector<std::vector<double>> all = vxtest::read_sdf_coords(std::string(VX_TEST_BUILD_DATA) + "/conf1000.sdf");
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(out.read().rfind("stale", 0), std::string::npos);
    for (size_t k = 0; k < want.size(); ++k) {
        const std::vector<double>& a = got[k];
        const std::vector<double>& b = all[static_cast<size_t>(want[k] - 1)];
        ASSERT_EQ(a.size(), b.size());
        // Compared by a distance, since the view recentres what it reads.
        auto dist = [](const std::vector<double>& x, int i, int j) {
            return std::sqrt(std::pow(x[3 * i] - x[3 * j], 2) + std::pow(x[3 * i + 1] - x[3 * j + 1], 2) +
                             std::pow(x[3 * i + 2] - x[3 * j + 2], 2));
        };
        EXPECT_NEAR(dist(a, 1, 5), dist(b, 1, 5), 2e-4) << want[k];
        EXPECT_NEAR(dist(a, 2, 4), dist(b, 2, 4), 2e-4) << want[k];
    }
}

TEST_F(MultiConformers, CancelEndsAfterTheCurrentStructure)
{
    // Eleven distances make the wide layout, whose blocks then hold only
    // the structures measured.
    KqfxQueries& q = querylist();
    set_oracle_queries(q);
    for (int k = 0; k < 10; ++k)
        add_distance_query(q, 2, 3);
    qreport.boxsize = 1;
    ASSERT_GT(table_width(q, qreport), 60);
    TempFile out("stopped");
    set_output(out.path);
    headless::script_answers({1});
    headless::script_run_cancel_at(3);
    const MultiRunResult res = analyze_multi_structure();
    EXPECT_EQ(res.stopped, 1);
    EXPECT_EQ(res.read, 3);
    const std::string text = out.read();
    EXPECT_NE(text.find("Str 3:"), std::string::npos) << text;
    EXPECT_EQ(text.find("Str 4:"), std::string::npos) << text;
    EXPECT_EQ(headless::run_progress_open(), 0);
}

TEST_F(MultiConformers, SetWritesTheTypedRecordsInOrder)
{
    multistate.setlist = parse_structure_set("17, 3 999 3", get_nstruct());
    ASSERT_EQ(multistate.setlist, (std::vector<int>{17, 3, 999, 3}));
    TempFile out("set");
    set_output(out.path);
    outfmt = FMT_SDF;
    // An existing file and the Append answer: the set goes after it.
    out.write("");
    set_append_flag(1);
    const MultiRunResult res = write_structure_set();
    EXPECT_EQ(res.written, 4);
    const std::vector<std::vector<double>> got = vxtest::read_sdf_coords(out.path);
    const std::vector<std::vector<double>> all = vxtest::read_sdf_coords(std::string(VX_TEST_BUILD_DATA) + "/conf1000.sdf");
    ASSERT_EQ(got.size(), 4u);
    const int order[4] = {17, 3, 999, 3};
    for (int k = 0; k < 4; ++k) {
        const std::vector<double>& a = got[static_cast<size_t>(k)];
        const std::vector<double>& b = all[static_cast<size_t>(order[k] - 1)];
        const double da = std::hypot(a[3] - a[15], a[4] - a[16], a[5] - a[17]);
        const double db = std::hypot(b[3] - b[15], b[4] - b[16], b[5] - b[17]);
        EXPECT_NEAR(da, db, 2e-4) << order[k];
    }
}

// Every structure of a native file is read whole, so a file whose
// structures differ in their atoms gives each its own values.
TEST_F(MultiConformers, NativeStructuresOfDifferentSizes)
{
    set_input(std::string(VX_TEST_DATA) + "/files/several.vrx");
    infmt = FMT_VRX;
    check_numfile(infmt);
    ASSERT_EQ(get_nstruct(), 3);
    int counts[3] = {};
    for (int k = 1; k <= 3; ++k) {
        ASSERT_EQ(read_nth_structure(k), 1) << k;
        counts[k - 1] = natom;
    }
    EXPECT_EQ(counts[0], 3);   // water
    EXPECT_EQ(counts[1], 4);   // ammonia
    EXPECT_EQ(counts[2], 4);   // formaldehyde
    // A format the table does not read leaves the structure empty.
    infmt = FMT_MOL2;
    EXPECT_EQ(read_nth_structure(1), 0);
    EXPECT_EQ(natom, 0);
}

} // namespace

// The KQFX File switch over the conformer set of a dihedral drive (144
// native records): the population report over the query lists first, then
// the table of the switched-on properties alone, in one file; the search's
// own file names stay as they were.
TEST_F(MultiConformers, KqfxFileReportThenTheTable)
{
    set_input(std::string(VX_TEST_DATA) + "/scans/dipeptide_drive.vrx");
    infmt = FMT_VRX;
    check_numfile(infmt);
    ASSERT_EQ(get_nstruct(), 144);
    ASSERT_EQ(read_nth_structure(1), 1);
    const double d15 = std::hypot(atoms[1].x - atoms[5].x, atoms[1].y - atoms[5].y, atoms[1].z - atoms[5].z);
    KqfxQueries& q = querylist();
    q = KqfxQueries{};
    add_distance_query(q, 1, 5);
    kqfxset.BoltzTemp = 0.0f;
    std::snprintf(kqfxset.result2, sizeof kqfxset.result2, "%s", "job2.vrx");
    std::snprintf(kqfxrun.pkmfile, sizeof kqfxrun.pkmfile, "%s", "job.pkm");
    qreport.kqfxfile = 1;
    qreport.boxsize = 1;
    TempFile out("kqfxtable");
    set_output(out.path);
    headless::script_answers({1});
    const MultiRunResult res = analyze_multi_structure();
    EXPECT_TRUE(res.message.empty()) << res.message;
    EXPECT_EQ(res.read, 144);
    const std::string text = out.read();
    EXPECT_EQ(text.rfind(" KQFX Conformation Search Output Results\n", 0), 0u) << text.substr(0, 200);
    EXPECT_NE(text.find(" Temperature for Boltzmann Calculations: 300.00\n"), std::string::npos);
    size_t pops = 0, rows = 0, first_row = std::string::npos, last_pop = 0;
    std::istringstream in(text);
    std::string line;
    double reported = -1.0;
    for (size_t at = 0; std::getline(in, line); at += line.size() + 1) {
        if (line.rfind("Pop conf", 0) == 0) {
            ++pops;
            last_pop = at;
        }
        if (line.rfind("Str:", 0) == 0 && ++rows == 1)
            first_row = at;
        if (reported < 0.0 && line.rfind(" Distance (    1 -    5) = ", 0) == 0)
            reported = std::atof(line.c_str() + 27);
    }
    EXPECT_EQ(pops, 144u);
    EXPECT_EQ(rows, 144u);
    EXPECT_GT(first_row, last_pop);
    EXPECT_NEAR(reported, d15, 0.0051);
    // The table holds the extents alone: its header has no query columns.
    EXPECT_NE(text.find("     " "       Xdim     Ydim     Zdim\n"), std::string::npos);
    EXPECT_EQ(q.ndis, 0);
    EXPECT_FLOAT_EQ(kqfxset.BoltzTemp, 300.0f);
    EXPECT_STREQ(kqfxset.result2, "job2.vrx");
    EXPECT_STREQ(kqfxrun.pkmfile, "job.pkm");
    EXPECT_EQ(infmt, FMT_VRX);

    // A file that is no conformer set: the message, no table.
    set_input(std::string(VX_TEST_BUILD_DATA) + "/conf1000.sdf");
    infmt = FMT_SDF;
    check_numfile(infmt);
    TempFile none("kqfxnone");
    set_output(none.path);
    headless::script_answers({1});
    const std::string why = analyze_multi_structure().message;
    EXPECT_EQ(why.rfind("No conformers in ", 0), 0u) << why;
    EXPECT_NE(why.find("conf1000.sdf"), std::string::npos) << why;
    EXPECT_EQ(none.read(), "");
}
