// The added-constants file: overwriting rows of the same key, appending new
// ones, the per-type tables, the log echo, refused types and a second pass.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "forcefield/ffsupport.h"
#include "base/status.h"

namespace {

using fftest::data_path;

// Checks how a file of added constants is merged into parameter tables that are already loaded.
// Before each test the fixture resets the force-field state, loads all_keywords.prm as the base
// set and points addconst_dir and addconst_name at added.prm. A test may redirect those two names
// to a file of its own, then calls read_added_constants and inspects the global tables, the
// captured log and the recorded message boxes. Row numbers and counts in the checks therefore
// depend on the base file as well as on the added one.
class AddedConstants : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The tables are globals shared by the whole test process; rows left by an earlier test
        // would shift the counts and row numbers checked here.
        fftest::reset_ff_state();
        ::testing::internal::CaptureStdout();
        // The base set has to be in place before the added constants are read, since overwriting
        // is only visible on rows that already exist.
        show_status(read_parameter(data_path("all_keywords.prm").c_str()));
        ::testing::internal::GetCapturedStdout();
        // Drops any box raised while the base file loaded, because the tests count boxes and index
        // them from 0.
        headless::clear();
        std::snprintf(addconst_dir, sizeof addconst_dir, "%s", (std::string(VX_TEST_DATA) + "/forcefield").c_str());
        std::snprintf(addconst_name, sizeof addconst_name, "added.prm");
    }
    void TearDown() override
    {
        fftest::reset_ff_state();
        // Ends both strings at their first character, so no later test in the process inherits a
        // path set here.
        addconst_dir[0] = addconst_name[0] = '\0';
    }
};

TEST_F(AddedConstants, OverwritesOrAppends)
{
    // The capture is set up ahead of the read, so that the echo and the skip notes are in the text
    // examined further down.
    fftest::LogCapture log;
    show_status(read_added_constants());

    // Each condition is evaluated as the array is initialised, so the table must stay below the
    // read. The float literals need their f suffix: a float holding 1.2 equals 1.2f but not the
    // double 1.2. Text keys hold each type right-aligned in three columns, so types 1 and 5 give "
    // 1  5".
    struct Case {
        const char* what;
        bool holds;
    } cases[] = {
        {"bond of an existing key is replaced",
         bondprm.row[0].k == 5.0f && bondprm.row[0].len == 1.2f && std::strcmp(bondprm.row[0].key, "  1  5") == 0},
        // The standard file has "  5  1" as its third row: that order finds it.
        {"bond of the other order's existing key", bondprm.row[2].k == 6.0f && bondprm.row[2].len == 1.3f},
        {"bond in an order not yet in the table is appended",
         bondprm.count == 4 && std::strcmp(bondprm.row[3].key, "  2  1") == 0 && bondprm.row[3].k == 3.0f},
        {"bond4 with only types changes nothing", bond4prm.count == 1},
        {"angle overwritten, missing angles 0",
         angleprm.count == 2 && angleprm.row[1].k == 0.6f && angleprm.row[1].ang[0] == 108.0f &&
             angleprm.row[1].ang[1] == 0.0f},
        {"angle3 new key appended",
         angle3prm.count == 2 && std::strcmp(angle3prm.row[1].key, " 22 22  1") == 0 &&
             angle3prm.row[1].ang[2] == 63.0f},
        {"torsion overwrite: amplitudes as written, signs kept",
         torsionprm.count == 3 && torsionprm.row[0].v[0] == 0.3f && torsionprm.row[0].v[1] == 0.1f &&
             torsionprm.row[0].v[2] == 0.0f && torsionprm.row[0].phase[0] == 1 && torsionprm.row[0].phase[2] == 1},
        {"torsion append: sorted by periodicity",
         std::strcmp(torsionprm.row[2].key, "  5  1  1  5") == 0 && torsionprm.row[2].v[0] == 0.1f &&
             torsionprm.row[2].v[1] == 0.3f && torsionprm.row[2].phase[0] == 1 && torsionprm.row[2].phase[1] == 1 &&
             torsionprm.row[2].phase[2] == 1 && torsionprm.row[2].phase[3] == 0},
        {"torsion4 overwrite", torsion4prm.count == 1 && torsion4prm.row[0].v[1] == 0.8f},
        {"vdw entry replaced, nothing counted",
         vdwprm[22].radius == 1.99f && vdwprm[22].epsilon == 0.055f && vdwprm[22].hbclass == 3 &&
             vdwprm[22].hbdonor2 == 7 && vdwprm[22].hbdonor == 8 && nvdw == 3},
        {"vdwmmff entry", vdwprm[5].alpha == 0.3f && vdwprm[5].da == 'A' && vdwprm[5].radius == 1.62f},
        {"vdwpr overwrite", vdwprprm.count == 1 && vdwprprm.row[0].radius == 2.0f && vdwprprm.row[0].epsilon == 0.6f},
        {"opbend appended", opbendprm.count == 2 && opbendprm.row[1].k == 0.07f},
        {"strbnd overwrite keeps its class",
         strbndprm.count == 2 && strbndprm.row[0].k[2] == 0.4f && strbndprm.row[0].sbclass == 2},
        {"charge overwrite and append",
         chargeprm.count == 3 && chargeprm.row[1].charge == 0.07f && chargeprm.row[2].type == 9},
        {"mmffchrg entry", chargeprm.row[7].charge == -0.5f && chargeprm.row[7].mmff_fcharge == 0.6f},
        {"bndchrg overwrite", bndchrgprm.count == 1 && bndchrgprm.row[0].incr == 0.02f},
        {"bndchrgdel appended", bndchrgdelprm.count == 2 && bndchrgdelprm.row[1].key == 202},
        {"dipole overwrite and append",
         dipoleprm.count == 2 && dipoleprm.row[0].bmom == 0.5f && dipoleprm.row[1].bmom == 0.9f},
        {"bonddel, angdel, torsiondel ignored",
         bonddelprm.row[0].k == 7.5f && angdelprm.count == 1 && torsiondelprm.count == 1},
    };
    // EXPECT carries on after a failure, so one run names every rule that broke; the label does
    // not tell which operand of a joined condition was false.
    for (const Case& c : cases)
        EXPECT_TRUE(c.holds) << c.what;

    std::string text = log.text();
    struct Echo {
        const char* line;
    } echoes[] = {
        {"\nThe Following Added Parameters were read:\n\n"},
        {"Bond: AtomTypes 1 5   Bk   5.000000    Blen 1.200000 \n"},
        {"Bond4: AtomTypes 1 1   Bk   0.000000    Blen 0.000000 \n"},
        {"Angle: AtomTypes 1 1 5  Anat   108.000000    Acon 0.600000 \n"},
        {"Angle3: AtomTypes 22 22 1  Anat   61.000000    Acon 0.650000 \n"},
        {"Torsion: AtomTypes 1 1 1 1  V1   0.300000    V2 0.100000    V3 0.000000\n"},
        {"Torsion4: AtomTypes 1 1 1 1  V1   0.700000    V2 0.800000    V3 0.900000\n"},
        {"VDW: AtomTypes 22   Rad   1.990000    Eps 0.055000 \n"},
        {"VDWMMFF: AtomTypes 5   Alpha   0.300000    Atmp 0.900000 Ntmp 4.000000  Gtmp 1.300000 Symbol A\n"},
        {"VDWPR: AtomTypes 5 7  Rad   2.000000    Eps 0.600000 \n"},
        {"OPBEND: AtomTypes 2 2 2 6  Const  0.070000 \n"},
        {"STRBEND: AtomTypes 1 1 Const  0.200000 0.300000 0.400000\n"},
        {"Charge  5  0.070000\n"},
        {"Mmffchrg 7 -0.500000 0.100000 0.600000\n "},
        {"Bndchrg 1 5  0.020000\n"},
        {"Bndchrgdel 2 2  0.030000\n"},
        {"DIPOLE: AtomTypes 1 6  Bond Moment  0.500000 \n"},
        {"Bond: AtomTypes 1 1000   Bk   1.000000    Blen 1.000000 \n"},   // echoed before the test
    };
    // Each echo is searched for on its own, so the order of the lines is not tested, but their
    // spacing and six decimals must match exactly.
    for (const Echo& e : echoes)
        EXPECT_NE(text.find(e.line), std::string::npos) << e.line;
    EXPECT_EQ(text.find("9.9"), std::string::npos);   // bonddel, angdel, torsiondel not echoed

    // Compared by position with the boxes shown, so this list must follow the order in which the
    // refused lines stand in added.prm.
    const char* boxes[] = {
        "Error reading bond atom types in added constants file",     // bond4 with types only
        "Error reading bond atom types in added constants file",     // bond 1 1000
        "Error reading Angle atom types in added constants file",
        "Error reading Torsion atom types in added constants file",
        "Error reading VDWPR atom types in added constants file",
        "Error reading Opbend atom types in added constants file",
        "Error reading Strbend atom types in added constants file",
        "Error reading Dipole atom types in added constants file",
    };
    int i = 0;
    for (const headless::Shown& s : headless::shown()) {
        // Keeps the index inside the eight expected texts; the ninth box has a different form and
        // is checked after the loop.
        if (i < 8) {
            EXPECT_EQ(s.text, boxes[i]) << i;
            EXPECT_EQ(s.caption, "Error");
        }
        // Runs for every box, including those past the eighth, so that i ends as the total.
        ++i;
    }
    // Then one box for the lines refused otherwise (vdw 1000, mmffchrg -1, bndchrg 1 abc).
    ASSERT_EQ(i, 9);
    // Only the 13 characters up to the blank after "of" are compared, as the path that follows
    // depends on where the test data lies. The assertion on i above makes index 8 valid.
    EXPECT_EQ(headless::shown()[8].text.substr(0, 13), "3 line(s) of ");
    // The number is the line's position in added.prm, so inserting or removing a line above it
    // there changes these three texts.
    EXPECT_NE(text.find("added.prm line 32 (vdw) skipped: type number outside 0..999\n"), std::string::npos);
    EXPECT_NE(text.find("added.prm line 33 (mmffchrg) skipped: type number outside 0..999\n"), std::string::npos);
    EXPECT_NE(text.find("added.prm line 34 (bndchrg) skipped: missing or malformed field\n"), std::string::npos);
}

TEST_F(AddedConstants, SecondPassAddsNoRows)
{
    show_status(read_added_constants());
    // Taken after the first pass, when the new rows are already appended; the second pass must
    // then find every one of them by key. Both arrays must list the tables in the same order, as
    // they are compared by index.
    int counts[] = {bondprm.count, angleprm.count, angle3prm.count, torsionprm.count, opbendprm.count,
                    chargeprm.count, bndchrgdelprm.count, dipoleprm.count, vdwprprm.count, strbndprm.count};
    show_status(read_added_constants());
    int again[] = {bondprm.count, angleprm.count, angle3prm.count, torsionprm.count, opbendprm.count,
                   chargeprm.count, bndchrgdelprm.count, dipoleprm.count, vdwprprm.count, strbndprm.count};
    for (size_t k = 0; k < sizeof counts / sizeof counts[0]; ++k)
        EXPECT_EQ(again[k], counts[k]) << k;
    // The appended torsion row is found and overwritten the second time:
    // amplitudes as written now, the sorted signs of the first pass kept.
    EXPECT_EQ(torsionprm.row[2].v[0], 0.3f);
    // The first pass left 0.1 and 0.3 in v[0] and v[1], sorted by periodicity; the overwrite
    // stores them in file order, giving 0.3 and 0.1.
    EXPECT_EQ(torsionprm.row[2].v[1], 0.1f);
    EXPECT_EQ(torsionprm.row[2].phase[1], 1);
}

TEST_F(AddedConstants, FullTableRefusesTheAppend)
{
    fftest::ScratchDir dir;
    std::string text;
    // A hundred different keys, 0-500 to 99-500, meet a table that already holds one row. The
    // first 99 fill it to 100 and the last is refused, hence one line in the message.
    for (int i = 0; i < 100; ++i)
        text += "bond3 " + std::to_string(i) + " 500 1.0 1.5\n";
    text += "bond3 22 22 9.0 1.9\n";   // still overwrites its row
    dir.write("full.prm", text);
    std::snprintf(addconst_dir, sizeof addconst_dir, "%s", dir.str().c_str());
    std::snprintf(addconst_name, sizeof addconst_name, "full.prm");
    show_status(read_added_constants());
    EXPECT_EQ(bond3prm.count, 100);
    // The overwriting line comes after the refused one, so this also shows that a full table still
    // accepts changes to existing rows and that reading goes on after a refusal.
    EXPECT_EQ(bond3prm.row[0].k, 9.0f);
    ASSERT_EQ(headless::count("error"), 1);
    EXPECT_EQ(headless::last("error").text.substr(0, 13), "1 line(s) of ");
    EXPECT_EQ(headless::last("error").caption, "Error");
}

TEST_F(AddedConstants, MissingFileIsReportedNotFatal)
{
    // Only the name is replaced; the directory set by the fixture still applies.
    std::snprintf(addconst_name, sizeof addconst_name, "no_such_added.prm");
    // Remembered so that the check shows the base rows survive a failed open.
    int before = bondprm.count;
    show_status(read_added_constants());
    EXPECT_EQ(bondprm.count, before);
    ASSERT_EQ(headless::count("error"), 1);
    EXPECT_NE(headless::last("error").text.find("no_such_added.prm"), std::string::npos);
    EXPECT_EQ(headless::last("error").caption, "Error");
}


TEST_F(AddedConstants, DamagedLinesAreSkippedAndNamed)
{
    fftest::ScratchDir dir;
    // The values at the start of the over-long line are well formed, so a reader that cut the line
    // short instead of dropping it would set the bond constant to 7.0. The line order here fixes
    // the numbers 1 to 7 expected in the log.
    std::string text = "bond 1 5 7.0 1.0" + std::string(1000, ' ') + "\n"   // over-long
                       "torsion 1 1 1 1 0.5\n"                               // amplitude without periodicity
                       "vdwmmff 5 1 1 1 1 AD\n"                              // mark of two characters
                       "charge 1000 0.1\n"                                   // type out of range
                       "bndchrg 2147483647 1 0.1\n"                          // would overflow the key
                       "dipole 1 6\n"                                        // no moment
                       "angle 1 1 1\n";                                      // no force constant
    dir.write("bad.prm", text);
    std::snprintf(addconst_dir, sizeof addconst_dir, "%s", dir.str().c_str());
    std::snprintf(addconst_name, sizeof addconst_name, "bad.prm");
    fftest::LogCapture log;
    show_status(read_added_constants());
    // From here on each value is the one the base file gave, showing that a refused line leaves
    // its row untouched and appends nothing.
    EXPECT_EQ(bondprm.row[0].k, 4.74f);
    EXPECT_EQ(torsionprm.row[0].v[0], 0.185f);
    // Taking just the first character of "AD" would have stored 'A' here.
    EXPECT_EQ(vdwprm[5].da, 'D');
    EXPECT_EQ(chargeprm.count, 2);
    EXPECT_EQ(bndchrgprm.count, 1);
    EXPECT_EQ(dipoleprm.row[0].bmom, 0.44f);
    EXPECT_EQ(angleprm.row[0].k, 0.67f);
    // The log names the file by its full path, so the path is put in front of each expected
    // ending.
    const std::string p = dir.file("bad.prm");
    const char* expected[] = {
        " line 1 (bond) skipped: line too long\n",
        " line 2 (torsion) skipped: missing or malformed field\n",
        " line 3 (vdwmmff) skipped: missing or malformed field\n",
        " line 4 (charge) skipped: type number outside 0..999\n",
        " line 5 (bndchrg) skipped: type number outside 0..999\n",
        " line 6 (dipole) skipped: missing or malformed field\n",
        " line 7 (angle) skipped: missing or malformed field\n",
    };
    std::string text_log = log.text();
    for (const char* e : expected)
        EXPECT_NE(text_log.find(p + e), std::string::npos) << e;
    // Seven refused lines share a single box, unlike the atom-type errors of the first test, which
    // raise one box each.
    ASSERT_EQ(headless::count("error"), 1);
    // The whole text can be compared here because the test knows the path of its own scratch file.
    EXPECT_EQ(headless::last("error").text,
              "7 line(s) of " + p + " could not be read and were skipped.\nSee voran.out for the list.");
}

} // namespace
