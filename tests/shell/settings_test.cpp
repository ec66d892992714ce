// Persisted settings: keys created with the start values on first use, read
// back whole, and values that are corrupt or out of range left at their
// start values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "base/filestate.h"
#include "formats/qm/qmset.h"
#include "graphics/pluto.h"
#include "graphics/view.h"
#include "platform/headless_settings.h"
#include "shell/defaults.h"
#include "graphics/display.h"
#include "ui/dlgitems.h"
#include "files/recentfiles.h"
#include "shell/settings.h"

namespace {

// Settings are moved between the program's global variables and a headless key store, and the
// tests look at both sides. Loading creates missing keys from the current globals and otherwise
// copies stored values in, saving writes the globals out, and apply_settings_fixups then adjusts
// the display style as a separate step. Colours have a loader of their own, so a full load takes
// two calls. Floats are stored as 32-bit words, and this helper gives the word to compare with:
// 1.0f is 0x3F800000.
uint32_t float_bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The fixture resets the store and the globals both before and after a test, because either one
// would carry values into the next test.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless::settings_clear();
        start_values();
    }
    void TearDown() override
    {
        headless::settings_clear();
        start_values();
    }
    // Also called in the middle of a test, to wipe the globals between saving and loading. A new
    // group of settings needs its reset here, or its old values would survive and a load that does
    // nothing would pass.
    static void start_values()
    {
        bgcolor = RGB255{0, 0, 0};
        reset_display();
        reset_vdw_settings();
        reset_pluto();
        reset_qm_settings();
        reset_recent_files();
        reset_exe_paths();
        reset_file_formats();
    }
};

TEST_F(SettingsTest, FirstStartCreatesEveryKeyWithTheStartValues)
{
    load_color_settings();
    load_settings();
    for (const char* key : {"color", "draw", "exe", "pluto", "vdw", "gaussian", "mopac", "games", "files"})
        EXPECT_TRUE(headless::settings_has_key(key)) << key;
    uint32_t v = 0;
    ASSERT_TRUE(headless::settings_dword("draw", "stick", &v));
    EXPECT_EQ(v, 1u);
    ASSERT_TRUE(headless::settings_dword("draw", "label", &v));
    // 103 is the stored form of LBL_BONDSONLY, the label mode in force at the start.
    EXPECT_EQ(v, 103u);
    ASSERT_TRUE(headless::settings_dword("vdw", "radfac", &v));
    EXPECT_EQ(v, float_bits(1.0f));
    ASSERT_TRUE(headless::settings_dword("pluto", "xrot", &v));
    EXPECT_EQ(v, float_bits(105.0f));
    ASSERT_TRUE(headless::settings_dword("mopac", "Vectors", &v));
    EXPECT_EQ(v, 1u);
    ASSERT_TRUE(headless::settings_dword("files", "openfile", &v));
    EXPECT_EQ(v, 7u);
    std::string s;
    ASSERT_TRUE(headless::settings_string("files", "path4", &s));
    // An unused place in the recent file list is stored as three dots, whereas an executable path
    // that is not set is stored as an empty string.
    EXPECT_EQ(s, "...");
    ASSERT_TRUE(headless::settings_string("exe", "mopac", &s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(headless::settings_dword("games", "TS", &v));   // 23 values, no TS
}

TEST_F(SettingsTest, SavedValuesComeBackWhole)
{
    // Creates the full set of keys first, so the save below replaces existing values.
    load_color_settings();
    load_settings();
    bgcolor = RGB255{10, 20, 30};
    dispset.tubes = 1;
    labelmode = LBL_NUMBER;
    vdwset.radfac = 1.5f;
    plutoset.yrot = -12.5f;
    gauset.choice[0] = 4;
    gauset.choice[8] = 1;   // "dipole": written, not read back
    mopset.mozyme = 1;
    // A path of more than 200 characters shows that long strings are neither cut when saved nor
    // when loaded.
    const std::string longpath = "C:\\Programs\\" + std::string(200, 'p') + "\\mopac.exe";
    std::snprintf(exepaths.mopac, sizeof exepaths.mopac, "%s", longpath.c_str());
    std::snprintf(mrufiles[2].name, sizeof mrufiles[2].name, "%s", "b.pdb");
    std::snprintf(mrufiles[2].dir, sizeof mrufiles[2].dir, "%s", "C:\\data");
    mrufiles[2].format = 11;
    outfmt = 13;
    save_settings();
    uint32_t v = 0;
    ASSERT_TRUE(headless::settings_dword("vdw", "radfac", &v));
    EXPECT_EQ(v, float_bits(1.5f));

    // Without this the changed globals would still be in place and the checks below would pass
    // even if nothing were read.
    start_values();
    load_color_settings();
    load_settings();
    EXPECT_EQ(bgcolor.b, 30);
    EXPECT_EQ(dispset.tubes, 1);
    EXPECT_EQ(labelmode, LBL_NUMBER);
    EXPECT_FLOAT_EQ(vdwset.radfac, 1.5f);
    EXPECT_FLOAT_EQ(plutoset.yrot, -12.5f);
    EXPECT_EQ(gauset.choice[0], 4);
    EXPECT_EQ(gauset.choice[8], 0);
    EXPECT_EQ(mopset.mozyme, 1);
    EXPECT_EQ(std::string(exepaths.mopac), longpath);   // the whole 221 characters
    EXPECT_STREQ(mrufiles[2].name, "b.pdb");
    EXPECT_EQ(mrufiles[2].format, 11);
    EXPECT_EQ(outfmt, 13);
}

TEST_F(SettingsTest, CorruptValuesFallBackToTheStartValues)
{
    // Fills the store with good values, so that just the entries overwritten below are bad.
    load_color_settings();
    load_settings();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    headless::settings_put_dword("vdw", "radfac", float_bits(-2.0f));
    // Comparisons with a NaN are false, so a test for "below the minimum or above the maximum"
    // alone would let it through.
    headless::settings_put_dword("pluto", "taper", float_bits(nan));
    headless::settings_put_dword("pluto", "zrot", float_bits(std::numeric_limits<float>::infinity()));
    headless::settings_put_dword("pluto", "blines", 2000000000u);
    headless::settings_put_dword("vdw", "ivdw", 0xffffffffu);   // -1
    headless::settings_put_dword("draw", "label", 'z');
    headless::settings_put_dword("draw", "stick", 7);
    headless::settings_put_dword("color", "BackR", 300);
    // Eight bytes where a 32-bit number is expected: here the size is wrong, not the value.
    headless::settings_put_bytes("color", "BackG", 8);
    headless::settings_put_dword("gaussian", "Basis_Set", 123456789u);
    headless::settings_put_dword("files", "openfile", 999);
    headless::settings_put_dword("files", "file1_type", 30);   // no such format
    // A path that is too long is dropped as a whole; the check below expects an empty path and not
    // its first part.
    headless::settings_put_string("exe", "gaussian", std::string(300, 'g'));
    headless::settings_put_dword("exe", "gamess", 5);          // a number where a string belongs
    headless::settings_put_dword("draw", "tubes", 1);          // a good value among the bad

    load_color_settings();
    load_settings();
    EXPECT_FLOAT_EQ(vdwset.radfac, 1.0f);
    EXPECT_FLOAT_EQ(plutoset.taper, 0.375f);
    EXPECT_FLOAT_EQ(plutoset.zrot, 0.75f);
    EXPECT_EQ(plutoset.blines, 15);
    EXPECT_EQ(vdwset.ivdw, 1);
    EXPECT_EQ(labelmode, LBL_BONDSONLY);
    EXPECT_EQ(dispset.stick, 1);
    EXPECT_EQ(bgcolor.r, 0);
    EXPECT_EQ(bgcolor.g, 0);
    EXPECT_EQ(gauset.choice[0], 0);
    // The stored openfile number ends up in infmt, and the impossible 999 leaves the start format
    // in place.
    EXPECT_EQ(infmt, FMT_VRX);
    EXPECT_EQ(mrufiles[1].format, 0);
    EXPECT_STREQ(exepaths.gaussian, "");
    EXPECT_STREQ(exepaths.gamess, "");
    // Values are judged one by one: the bad label and stick under the same key do not cost the
    // good tubes value.
    EXPECT_EQ(dispset.tubes, 1);

    // Saving writes the sound values over the corrupt ones.
    save_settings();
    uint32_t v = 0;
    ASSERT_TRUE(headless::settings_dword("vdw", "radfac", &v));
    EXPECT_EQ(v, float_bits(1.0f));
    // The entry held eight raw bytes before; that it can be read as a number again shows that
    // saving replaced its form as well as its value.
    ASSERT_TRUE(headless::settings_dword("color", "BackG", &v));
    EXPECT_EQ(v, 0u);
}

TEST_F(SettingsTest, StoredCpkStyleStartsAsStick)
{
    // These three values are stored before any load, so load_settings has to keep them while it
    // creates the missing ones.
    headless::settings_put_dword("draw", "stick", 0);
    headless::settings_put_dword("draw", "vdw", 1);
    headless::settings_put_dword("draw", "tubes", 1);
    load_settings();
    EXPECT_EQ(dispset.vdw, 1);
    // Loading brings the stored style back unchanged; the switch to stick happens only in this
    // separate call, which therefore has to follow the load. It turns tubes off as well.
    apply_settings_fixups();
    EXPECT_EQ(dispset.vdw, 0);
    EXPECT_EQ(dispset.tubes, 0);
    EXPECT_EQ(dispset.stick, 1);
}

TEST_F(SettingsTest, StoredDotsStartOffWithStickWhenNothingElseIsOn)
{
    // With stick off, dots are the style under test; once the fixup turns them off, stick has to
    // come on or no style would be left.
    headless::settings_put_dword("draw", "stick", 0);
    headless::settings_put_dword("draw", "dots", 1);
    load_settings();
    EXPECT_EQ(dispset.dots, 1);
    apply_settings_fixups();
    EXPECT_EQ(dispset.dots, 0);
    EXPECT_EQ(dispset.stick, 1);
}

} // namespace
