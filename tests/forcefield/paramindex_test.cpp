// The key index over the parameter tables: for every key of every shipped
// parameter file it gives the row a scan from row 0 gives (repeated keys
// included, absent keys -1), and it follows the tables through an
// added-constants load, rows appended later and a clear.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <type_traits>

#include "forcefield/ffsupport.h"
#include "forcefield/params/paramindex.h"

namespace {

using fftest::data_path;

std::string shipped_dir() { return std::string(VX_TEST_DATA) + "/../../data"; }

// The scan the index must agree with: first row of the key, else -1.
template <typename Row, int Cap>
int scan_row(const ParamTable<Row, Cap>& t, const Row& probe)
{
    for (int i = 0; i < t.count; ++i) {
        if constexpr (std::is_array_v<decltype(probe.key)>) {
            if (std::strcmp(t.row[i].key, probe.key) == 0)
                return i;
        } else if (t.row[i].key == probe.key) {
            return i;
        }
    }
    return -1;
}

template <typename Row>
auto key_arg(const Row& r)
{
    if constexpr (std::is_array_v<decltype(r.key)>)
        return static_cast<const char*>(r.key);
    else
        return r.key;
}

// Keys found in no shipped table: a type field above any type in use, and
// an int no t1 * 100 + t2 or class pair gives.
template <typename Row>
Row absent_key()
{
    Row r{};
    if constexpr (std::is_array_v<decltype(r.key)>) {
        std::memset(r.key, 0, sizeof r.key);
        for (std::size_t c = 0; c + 1 < sizeof r.key; ++c)
            r.key[c] = '9';
    } else {
        r.key = 987654321;
    }
    return r;
}

struct Tally {
    int keys = 0;        // rows whose key was looked up
    int repeats = 0;     // rows whose key an earlier row of the table already has
    int mismatches = 0;
};

template <typename Row, int Cap>
void check_table(const ParamTable<Row, Cap>& t, Tally& tally, const std::string& file)
{
    for (int i = 0; i < t.count; ++i) {
        const int want = scan_row(t, t.row[i]);
        const int got = lookup_key_row(t, key_arg(t.row[i]));
        ++tally.keys;
        tally.repeats += want != i;
        if (got != want) {
            ++tally.mismatches;
            ADD_FAILURE() << file << ": row " << i << " index " << got << " scan " << want;
        }
    }
    const Row probe = absent_key<Row>();
    EXPECT_EQ(lookup_key_row(t, key_arg(probe)), scan_row(t, probe)) << file;
    EXPECT_EQ(scan_row(t, probe), -1) << file << ": the probe key is in a table";
}

class ParamIndex : public ::testing::Test {
protected:
    void SetUp() override { fftest::reset_ff_state(); }
    void TearDown() override
    {
        fftest::reset_ff_state();
        addconst_dir[0] = addconst_name[0] = '\0';
    }
    static void quiet_read(const std::string& path)
    {
        ::testing::internal::CaptureStdout();
        read_parameter(path.c_str());
        ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(ParamIndex, EveryKeyOfEveryShippedFileGivesTheScanRow)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(shipped_dir())) {
        if (entry.path().extension() != ".prm")
            continue;
        ++files;
        fftest::reset_ff_state();
        quiet_read(entry.path().string());
        // Built by the load itself, before any lookup.
        for_each_keyed_table([&](const auto& t) { EXPECT_EQ(key_index_of(&t).built, t.count) << entry.path(); });
        Tally tally;
        for_each_keyed_table([&](const auto& t) { check_table(t, tally, entry.path().filename().string()); });
        EXPECT_GT(tally.keys, 0) << entry.path();
        EXPECT_EQ(tally.mismatches, 0) << entry.path();
        std::printf("[ index ] %-14s %6d keys, %5d repeated, %d mismatches\n",
                    entry.path().filename().string().c_str(), tally.keys, tally.repeats, tally.mismatches);
    }
    EXPECT_GE(files, 7);
}

TEST_F(ParamIndex, RepeatedKeysGiveTheFirstRowAndWrittenOrderCounts)
{
    fftest::ScratchDir dir;
    quiet_read(dir.write("dup.prm", "bond 1 2 4.00 1.50\n"
                                    "bond 1 5 4.70 1.10\n"
                                    "bond 1 2 9.00 9.00\n"
                                    "bond 5 1 1.00 1.00\n"
                                    "bndchrg 1 5 0.10\n"
                                    "bndchrg 1 5 0.20\n"));
    ASSERT_EQ(bondprm.count, 4);
    char key[KEY2];
    const int ab[2] = {1, 2}, ba[2] = {5, 1}, ac[2] = {1, 5}, none[2] = {2, 7};
    make_type_key(key, ab, 2);
    EXPECT_EQ(lookup_key_row(bondprm, key), 0);
    make_type_key(key, ba, 2);
    EXPECT_EQ(lookup_key_row(bondprm, key), 3);   // stored as written, larger type first
    make_type_key(key, ac, 2);
    EXPECT_EQ(lookup_key_row(bondprm, key), 1);
    make_type_key(key, none, 2);
    EXPECT_EQ(lookup_key_row(bondprm, key), -1);
    // A longer key that starts with a stored one is another key.
    EXPECT_EQ(lookup_key_row(bondprm, "  1  2  0"), -1);
    EXPECT_EQ(lookup_key_row(bondprm, "  1  2  0  0  0  0  0"), -1);
    ASSERT_EQ(bndchrgprm.count, 2);
    EXPECT_EQ(lookup_key_row(bndchrgprm, 105), 0);
    EXPECT_EQ(lookup_key_row(bndchrgprm, 501), -1);
}

TEST_F(ParamIndex, FollowsAddedConstantsAppendsAndClears)
{
    fftest::ScratchDir dir;
    quiet_read(dir.write("base.prm", "bond 1 2 4.00 1.50\n"));
    char key15[KEY2];
    const int t15[2] = {1, 5};
    make_type_key(key15, t15, 2);
    ASSERT_EQ(lookup_key_row(bondprm, key15), -1);

    // The added-constants load appends "  1  5" and overwrites nothing else.
    dir.write("add.prm", "bond 1 5 5.00 1.200\n");
    std::snprintf(addconst_dir, sizeof addconst_dir, "%s", dir.str().c_str());
    std::snprintf(addconst_name, sizeof addconst_name, "add.prm");
    fftest::LogCapture log;
    read_added_constants();
    ASSERT_EQ(bondprm.count, 2);
    EXPECT_EQ(key_index_of(&bondprm).built, 2);   // rebuilt by the load
    EXPECT_EQ(lookup_key_row(bondprm, key15), 1);

    // A row appended directly after the load is found, and an earlier row
    // of the same key still wins.
    BondPrm& r = bondprm.row[bondprm.count++];
    std::snprintf(r.key, sizeof r.key, "%s", key15);
    EXPECT_EQ(lookup_key_row(bondprm, key15), 1);
    BondPrm& r2 = bondprm.row[bondprm.count++];
    std::snprintf(r2.key, sizeof r2.key, "%s", "  7  8");
    EXPECT_EQ(lookup_key_row(bondprm, "  7  8"), 3);

    // After a clear the old rows are gone from the index too, even when the
    // table is refilled to the same size with other keys.
    clear_parameters();
    EXPECT_EQ(key_index_of(&bondprm).built, 0);
    EXPECT_TRUE(key_index_of(&bondprm).first.empty());
    for (const char* k : {"  2  3", "  3  4", "  4  5", "  7  8"}) {
        BondPrm& n = bondprm.row[bondprm.count++];
        std::snprintf(n.key, sizeof n.key, "%s", k);
    }
    EXPECT_EQ(lookup_key_row(bondprm, key15), -1);
    EXPECT_EQ(lookup_key_row(bondprm, "  4  5"), 2);
}

} // namespace
