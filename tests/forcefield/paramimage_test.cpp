// Images of parsed parameter files: a load from an image leaves every table,
// switch and printed line as the parse of the same file does; an edited
// file, a damaged image or a file with refused lines is parsed again.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "forcefield/ffsupport.h"
#include "forcefield/params/estimated.h"
#include "forcefield/params/paramimage.h"
#include "support/saved_value.h"
#include "support/calc_setup.h"

namespace {

using fftest::ScratchDir;

// Reads the whole file in binary mode, so line ends and image bytes come back exactly as stored. A
// file that cannot be opened gives an empty string.
std::string slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Appends the object's raw memory, so two states compare equal only if each byte does: characters
// left behind a terminating zero count, and 0.0 differs from -0.0.
template <typename T>
void add_bytes(std::string& s, const T& v)
{
    s.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// Everything a parameter load can change, as bytes: whole tables to their
// capacity, the per-type tables, descriptors, units, switches and flags.
std::string state()
{
    std::string s;
    // The full row array goes in, not just the first count rows, so a row left over beyond the
    // count shows up as a difference too.
    for_each_param_table([&](auto& t) {
        add_bytes(s, t.count);
        add_bytes(s, t.row);
    });
    add_bytes(s, atomprm), add_bytes(s, ntypes), add_bytes(s, vdwprm), add_bytes(s, nvdw);
    add_bytes(s, chargeprm), add_bytes(s, mmffrules), add_bytes(s, ffunits), add_bytes(s, picorrect);
    add_bytes(s, pibond_present), add_bytes(s, ffname), add_bytes(s, vdwtype), add_bytes(s, radiustype);
    add_bytes(s, radiussize), add_bytes(s, radiusrule), add_bytes(s, epsilonrule);
    add_bytes(s, ffchoice.ffparm), add_bytes(s, ffchoice.dielectric);
    for (int f : {ffterms.use_lj, ffterms.use_buck, ffterms.use_mmffvdw, ffterms.use_bgauss})
        add_bytes(s, f);
    // The estimated marks are not members of the rows, so they are asked for one by one and added
    // as one character per row.
    for (int e = 0; e < EST_TABLES; ++e)
        for (int r = 0; r < 3000; ++r)
            s += row_estimated(static_cast<EstimatedTable>(e), r) ? '1' : '0';
    return s;
}

// Points the program directory and the image directory at two separate scratch directories, so a
// test can spoil or remove an image without touching the parameter file it was made from.
class ParamImage : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftest::reset_ff_state();
        std::snprintf(progdir, sizeof progdir, "%s", files.str().c_str());
        std::snprintf(param_image_dir, sizeof param_image_dir, "%s", images.str().c_str());
    }
    void TearDown() override { fftest::reset_ff_state(); }

    // A load as the set-up does it, from a fresh start; what it printed.
    std::string load(const char* name)
    {
        // Without this reset the second load could pass on values the first one left in the
        // tables.
        fftest::reset_ff_state();
        ::testing::internal::CaptureStdout();
        run_shown(replace_parameters, name);
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }

    ScratchDir files{"prm"};
    ScratchDir images{"images"};
    // Members are constructed before SetUp runs, so these two take the directories as they were
    // before SetUp overwrites them.
    vxtest::SavedValue<decltype(progdir)> keep_progdir{progdir};
    vxtest::SavedValue<decltype(param_image_dir)> keep_images{param_image_dir};
};

} // namespace

// Loads each file twice. The first load must parse and leave an image, the second must use that
// image, and both must give the same bytes and the same printed text.
TEST_F(ParamImage, EveryShippedFileLoadsFromItsImageAsParsed)
{
    for (const char* name :
         {"qfxconst.prm", "mmff94.prm", "mm3.prm", "amber.prm", "oplsaa.prm", "oplsua.prm", "mm2test.prm"}) {
        SCOPED_TRACE(name);
        files.write(name, slurp(std::string(VX_TEST_DATA) + "/../../data/" + name));
        // The counter runs on through all loads, so only its change from here is compared: 0 after
        // the first load, 1 after the second.
        const int before = param_image_loads;
        const std::string parsed_out = load(name);
        const std::string parsed = state();
        EXPECT_EQ(param_image_loads, before);
        ASSERT_TRUE(std::ifstream(images.file(std::string(name) + ".image")).good());
        const std::string imaged_out = load(name);
        EXPECT_EQ(param_image_loads, before + 1);
        // Compared inside EXPECT_TRUE, so a failure does not print two huge binary strings.
        EXPECT_TRUE(state() == parsed);
        EXPECT_EQ(imaged_out, parsed_out);
        EXPECT_TRUE(headless::shown().empty());
    }
}

// Each case makes an image from the same text, then changes the file or the image and loads again.
// The result is held against a parse done with images switched off.
TEST_F(ParamImage, ChangedFileOrDamagedImageIsParsed)
{
    // The first bond line carries the estimated mark, so the check of row 0 below also covers
    // marks restored from an image.
    const std::string text = "forcefield MMFF94\nvdwtype BUFFERED-14-7\ndielectric 2.5\n"
                             "bond 1 2 4.258 1.508 ! estimated\nangle 1 1 1 0.851 109.608\n";
    struct Case {
        const char* what;
        std::string file;                          // the file's text at the second load
        void (*spoil)(const std::string& image);   // done to the image before it
    };
    // The edited value turns 4.258 into 4.259, so the file keeps its length and a comparison of
    // sizes alone would not notice the change.
    const Case cases[] = {
        {"unchanged", text, nullptr},
        {"a value edited", "forcefield MMFF94\nvdwtype BUFFERED-14-7\ndielectric 2.5\n"
                           "bond 1 2 4.259 1.508 ! estimated\nangle 1 1 1 0.851 109.608\n", nullptr},
        {"a line added", text + "bond 1 3 4.0 1.4\n", nullptr},
        {"image cut short", text,
         [](const std::string& image) {
             std::string b = slurp(image);
             std::ofstream(image, std::ios::binary) << b.substr(0, b.size() - 7);
         }},
        {"image byte changed", text,
         [](const std::string& image) {
             // Flips a single bit 40 bytes before the end and leaves the length alone, so only a
             // check of the content can find it.
             std::string b = slurp(image);
             b[b.size() - 40] ^= 0x10;
             std::ofstream(image, std::ios::binary) << b;
         }},
        {"image not an image", text, [](const std::string& image) { std::ofstream(image) << "bond 1 1 1 1\n"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.write("ff.prm", text);
        // The image of the case before must go, or the first load would not be sure to write one
        // from this text.
        std::remove(images.file("ff.prm.image").c_str());
        load("ff.prm");
        files.write("ff.prm", c.file);
        if (c.spoil != nullptr)
            c.spoil(images.file("ff.prm.image"));
        // The reference: the same file parsed with no images at all.
        param_image_dir[0] = '\0';
        const std::string parsed_out = load("ff.prm");
        const std::string parsed = state();
        // Images are switched on again only now, so the reference load above has neither read nor
        // replaced the image under test.
        std::snprintf(param_image_dir, sizeof param_image_dir, "%s", images.str().c_str());
        const int before = param_image_loads;
        const std::string out = load("ff.prm");
        // Only the unchanged case may load from its image here; the other five must parse and
        // leave the counter as it was.
        EXPECT_EQ(param_image_loads, before + (c.file == text && c.spoil == nullptr ? 1 : 0));
        EXPECT_TRUE(state() == parsed);
        EXPECT_EQ(out, parsed_out);
        EXPECT_TRUE(row_estimated(EST_BOND, 0));
        // The image made anew serves the next load.
        load("ff.prm");
        // The unchanged case has now used its image twice. The others parsed once, wrote a new
        // image and used that, which makes one.
        EXPECT_EQ(param_image_loads, before + (c.file == text && c.spoil == nullptr ? 2 : 1));
        EXPECT_TRUE(state() == parsed);
    }
}

// The first bond line lacks its length and is refused, the second is stored. The one good row is
// not enough for an image to be kept.
TEST_F(ParamImage, FileWithRefusedLinesKeepsNoImage)
{
    files.write("bad.prm", "forcefield MMFF94\nbond 1 2 4.258\nbond 1 3 4.0 1.4\n");
    load("bad.prm");
    EXPECT_EQ(bondprm.count, 1);
    EXPECT_FALSE(std::ifstream(images.file("bad.prm.image")).good());
    headless::clear();
}

// The file has no vdwtype line, and its dielectric must give way to the user's. Both loads, parsed
// and from the image, have to leave these two settings alone while still setting the force field.
TEST_F(ParamImage, SettingsTheFileDoesNotMakeStayAsTheyWere)
{
    files.write("plain.prm", "forcefield OPLSUA\ndielectric 4.0\nbond 1 2 300.0 1.5\n");
    load("plain.prm");   // writes the image
    for (bool from_image : {false, true}) {
        SCOPED_TRACE(from_image);
        if (!from_image)
            param_image_dir[0] = '\0';
        fftest::reset_ff_state();
        // Set after the reset and after the image was written, so an image that restored its own
        // copy of the word would be caught.
        std::snprintf(vdwtype, sizeof vdwtype, "LENNARD-JONES");
        ffchoice.dielc_user = 1;
        ffchoice.dielectric = 7.0;
        const int before = param_image_loads;
        ::testing::internal::CaptureStdout();
        run_shown(replace_parameters, "plain.prm");
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(param_image_loads, before + (from_image ? 1 : 0));
        EXPECT_STREQ(vdwtype, "LENNARD-JONES");
        EXPECT_EQ(ffchoice.dielectric, 7.0);
        EXPECT_EQ(ffchoice.ffparm, FF_OPLSUA);
        // The first pass switched images off; this switches them on for the second pass.
        std::snprintf(param_image_dir, sizeof param_image_dir, "%s", images.str().c_str());
    }
}
