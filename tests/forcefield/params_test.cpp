// The parameter tables: their reset, type keys, type names, the first-row
// lookup and loading a force field's file by its code.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "forcefield/ffsupport.h"
#include "support/saved_value.h"
#include "base/status.h"

namespace {

class Params : public ::testing::Test {
protected:
    void SetUp() override { fftest::reset_ff_state(); }
    void TearDown() override { fftest::reset_ff_state(); }
};

TEST_F(Params, ClearResetsCountsAndUnitsButNotTheDielectric)
{
    fftest::ScratchDir dir;
    dir.write("x.prm",
              "forcefield MM3-1996\nbondunit 71.94\nangleunit 0.02\nang-angunit 0.5\nvdw-14-scale 1.25\n"
              "bond-cubic -2.55\nangle-sextic 0.1\na-expterm 1.0\nchg-13-scale 0.5\ndielectric 3.5\n"
              "bond 1 2 1.0 1.5\nvdw 7 1.9 0.05 1 2 3\nmmffchrg 9 1 2 3\npibond 2 2 1 2 3 4 5 6\n"
              "picorrect 1 2 3 4\noplschrg 80 -0.1 C(H)\n"
              "atom 5 H \"HYDROGEN\"             1 1.008 1 0 5 5 46\n");
    ::testing::internal::CaptureStdout();
    show_status(read_parameter(dir.file("x.prm").c_str()));
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(bondprm.count, 1);
    ASSERT_EQ(ffchoice.dielectric, 3.5);

    clear_parameters();
    EXPECT_EQ(bondprm.count, 0);
    EXPECT_EQ(ntypes, 0);
    EXPECT_EQ(nvdw, 0);
    EXPECT_EQ(ffunits.bondunit, 1.0);
    EXPECT_EQ(ffunits.angleunit, 0.0003046174197867333);
    EXPECT_EQ(ffunits.angangunit, 0.0003046174197867333);
    EXPECT_EQ(ffunits.vdw14scale, 1.0);
    EXPECT_EQ(ffunits.chg13scale, 1.0);
    EXPECT_EQ(ffunits.bond_cubic, 0.0);
    EXPECT_EQ(ffunits.angle_sextic, 0.0);
    EXPECT_EQ(ffunits.aexpterm, 0.0);
    EXPECT_EQ(ffchoice.dielectric, 3.5);
    // Rows once written are blank again; per-type entries are cleared over
    // their whole room, not just the count.
    EXPECT_STREQ(bondprm.row[0].key, "      ");
    EXPECT_EQ(bondprm.row[0].k, 0.0f);
    EXPECT_GE(bondprm.made, 1);
    EXPECT_EQ(vdwprm[7].radius, 0.0f);
    EXPECT_EQ(vdwprm[7].da, ' ');
    EXPECT_EQ(chargeprm.row[9].mmff_fcharge, 0.0f);
    EXPECT_EQ(pibond_present[0], 0);
    EXPECT_EQ(picorrect[0], 0.0f);
    EXPECT_STREQ(oplschrgprm.row[0].pattern, "    ");
    EXPECT_EQ(atomprm[5].type, 0);
    EXPECT_STREQ(atomprm[5].symbol, "    ");
    EXPECT_EQ(std::string(atomprm[5].description), std::string(20, ' '));
    // A table the file did not use hands out a blank row all the same.
    ASSERT_EQ(hfprm.bond.count, 0);
    EXPECT_STREQ(new_param_row(hfprm.bond)->name, "                    ");
    // The descriptors are the next file's to set.
    EXPECT_STREQ(ffname, "MM3-1996");
    EXPECT_EQ(ffchoice.ffparm, FF_MM3);
}

// Every keyed table as bytes: the count, the rows in use, and a mark for a
// row past the count that is neither blank (written once, cleared since) nor
// never written (zero bytes from its high-water mark on): a stale row.
std::string table_dump()
{
    std::string out;
    for_each_param_table([&out](auto& t) {
        using Row = std::decay_t<decltype(t.row[0])>;
        out += "|" + std::to_string(t.count) + ":";
        out.append(reinterpret_cast<const char*>(t.row.data()), sizeof(Row) * static_cast<std::size_t>(t.count));
        Row blank;
        blank_param_row(blank);
        const Row zero{};
        for (int i = t.count; i < t.capacity; ++i) {
            const Row& want = i < t.made ? blank : zero;
            if (std::memcmp(&t.row[static_cast<std::size_t>(i)], &want, sizeof(Row)) != 0)
                out += "stale row " + std::to_string(i);
        }
    });
    auto bytes = [&out](const auto& v) { out.append(reinterpret_cast<const char*>(&v), sizeof v); };
    bytes(atomprm), bytes(vdwprm), bytes(chargeprm), bytes(ffunits), bytes(picorrect), bytes(pibond_present);
    bytes(ntypes), bytes(nvdw);
    return out;
}

// A file loaded after another leaves no row, entry or unit of the first:
// QFX, then MMFF94, then QFX again equals QFX loaded once (and the other way
// round), though the clears go only over the rows each file has used.
TEST_F(Params, ALoadLeavesNothingOfTheFileBefore)
{
    const vxtest::SavedValue keep_progdir(progdir);
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    ::testing::internal::CaptureStdout();
    struct Case {
        int first, second;
    } cases[] = {{FF_QFX, FF_MMFF94}, {FF_MMFF94, FF_QFX}, {FF_MMFF94, FF_OPLSAA}, {FF_AMBER, FF_MM3}};
    for (const Case& c : cases) {
        show_status(load_ff_params(c.first));
        ASSERT_EQ(ffchoice.ffparm, c.first);
        const std::string once = table_dump();
        show_status(load_ff_params(c.second));
        ASSERT_EQ(ffchoice.ffparm, c.second);
        EXPECT_NE(table_dump(), once);
        show_status(load_ff_params(c.first));
        const std::string again = table_dump();
        EXPECT_EQ(again.size(), once.size()) << c.first << " after " << c.second;
        EXPECT_TRUE(again == once) << c.first << " after " << c.second;
        EXPECT_EQ(again.find("stale row"), std::string::npos) << c.first << " after " << c.second;
    }
    ::testing::internal::GetCapturedStdout();
}

// A row handed out past the high-water mark is blank like a cleared one,
// whatever the table's row holds.
TEST_F(Params, NewRowsAreBlank)
{
    const int start = opbendprm.count;
    for (int i = 0; i < 3; ++i) {
        OpBendPrm* r = new_param_row(opbendprm);
        ASSERT_NE(r, nullptr);
        EXPECT_STREQ(r->key, "            ");
        EXPECT_EQ(r->k, 0.0f);
        std::snprintf(r->key, sizeof r->key, "  1  2  3  4");
        r->k = 1.5f;
    }
    EXPECT_EQ(opbendprm.count, start + 3);
    EXPECT_GE(opbendprm.made, start + 3);
    clear_parameters();
    for (int i = 0; i < start + 3; ++i)
        EXPECT_STREQ(opbendprm.row[static_cast<std::size_t>(i)].key, "            ") << i;
    OplsChrgPrm* o = new_param_row(oplschrgprm);
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->pattern, "    ");
    EvhfPrm* e = new_param_row(hfprm.strct);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->key, "            ");
    EXPECT_STREQ(e->name, "                    ");
    // A full table hands out nothing.
    ParamTable<AngAngPrm, 2>* small = new ParamTable<AngAngPrm, 2>{};
    EXPECT_NE(new_param_row(*small), nullptr);
    EXPECT_NE(new_param_row(*small), nullptr);
    EXPECT_EQ(new_param_row(*small), nullptr);
    EXPECT_EQ(small->count, 2);
    delete small;
}

TEST_F(Params, TypeKeys)
{
    struct Case {
        int n;
        int t[4];
        const char* key;
        int ok;
    } cases[] = {
        {2, {2, 3}, "  2  3", 1},          {2, {0, 999}, "  0999", 1},
        {3, {1, 22, 300}, "  1 22300", 1}, {4, {5, 1, 1, 5}, "  5  1  1  5", 1},
        {2, {-7, 3}, "  7  3", 1},         {2, {1000, 3}, "      ", 0},
        {2, {INT_MIN, 3}, "      ", 0},
    };
    for (const Case& c : cases) {
        char key[KEY4];
        int ok = make_type_key(key, c.t, c.n);
        EXPECT_EQ(ok, c.ok) << c.key;
        if (ok) {
            EXPECT_STREQ(key, c.key);
        }
    }
}

TEST_F(Params, LookupTakesTheFirstEqualKey)
{
    fftest::ScratchDir dir;
    ::testing::internal::CaptureStdout();
    show_status(read_parameter(dir.write("d.prm", "bond 1 2 1.0 1.1\nbond 2 1 2.0 1.2\nbond 1 2 3.0 1.3\n").c_str()));
    ::testing::internal::GetCapturedStdout();
    ASSERT_EQ(bondprm.count, 3);
    EXPECT_EQ(find_key_row(bondprm, "  1  2"), 0);
    EXPECT_EQ(find_key_row(bondprm, "  2  1"), 1);
    EXPECT_EQ(find_key_row(bondprm, "  1  3"), -1);
}

TEST_F(Params, TypeName)
{
    fftest::ScratchDir dir;
    ::testing::internal::CaptureStdout();
    show_status(read_parameter(dir.write("t.prm", "atom 22 C22 \"CYCLOPROPANE\"         6 12.0 4 0 22 1 13\n").c_str()));
    ::testing::internal::GetCapturedStdout();
    char name[5] = "zzzz";
    type_name(22, name);
    EXPECT_STREQ(name, "C22");
    type_name(23, name);
    EXPECT_STREQ(name, "");
    type_name(5000, name);
    EXPECT_STREQ(name, "");
}

TEST_F(Params, LoadByCode)
{
    fftest::ScratchDir dir;
    dir.write("amber.prm", "forcefield AMBER95\nbond 1 2 1.0 1.5\n");
    dir.write("oplsua.prm", "forcefield OPLSUA\n");
    const vxtest::SavedValue keep_progdir(progdir);
    std::snprintf(progdir, sizeof progdir, "%s", dir.str().c_str());

    ::testing::internal::CaptureStdout();
    show_status(load_ff_params(FF_AMBER));
    EXPECT_EQ(ffchoice.ffparm, FF_AMBER);
    EXPECT_EQ(bondprm.count, 1);
    // Codes without a file of their own leave the tables as they are.
    const int codes[] = {FF_OPLSUA, FF_MM2TEST, FF_CHARMM22, FF_OTHER, 0};
    for (int code : codes) {
        show_status(load_ff_params(code));
        EXPECT_EQ(ffchoice.ffparm, FF_AMBER) << code;
        EXPECT_EQ(bondprm.count, 1) << code;
    }
    // A code whose file is missing or holds nothing readable reports the
    // file and keeps the tables that were loaded.
    show_status(load_ff_params(FF_MM3));
    EXPECT_EQ(bondprm.count, 1);
    EXPECT_EQ(ffchoice.ffparm, FF_AMBER);
    EXPECT_NE(headless::last("error").text.find("mm3.prm"), std::string::npos);
    dir.write("mmff94.prm", "");
    show_status(load_ff_params(FF_MMFF94));
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(bondprm.count, 1);
    EXPECT_NE(headless::last("error").text.find("mmff94.prm"), std::string::npos);
}

TEST_F(Params, QfxTypesCopy)
{
    fftest::ScratchDir dir;
    ::testing::internal::CaptureStdout();
    show_status(read_parameter(dir.write("q.prm", "atom 20 Lp \"LONE PAIR\"            0 0.0 1 3 20 20 20\n").c_str()));
    ::testing::internal::GetCapturedStdout();
    copy_qfx_types();
    clear_parameters();
    EXPECT_EQ(qfxtypes[20].type, 20);
    EXPECT_EQ(qfxtypes[20].aux, 3);
    EXPECT_EQ(qfxtypes[20].valence, 1);
    EXPECT_STREQ(qfxtypes[20].symbol, "Lp");
    EXPECT_EQ(atomprm[20].type, 0);
}

} // namespace
