// JPEG pictures: rows turned upright, the frame width cut to a multiple of 4,
// a picture decoded back within JPEG error at the qualities asked for, and
// files that cannot be written (nothing is left behind).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "graphics/jpeg.h"
#include "support/scratch_dir.h"

namespace {

// A smooth picture with a red block in its top-left corner.
std::vector<unsigned char> test_picture(int w, int h)
{
    std::vector<unsigned char> p(static_cast<size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* c = &p[3 * (static_cast<size_t>(y) * w + x)];
            const bool corner = x < w / 4 && y < h / 4;
            c[0] = corner ? 230 : static_cast<unsigned char>(40 + 150 * x / w);
            c[1] = corner ? 20 : static_cast<unsigned char>(60 + 120 * y / h);
            c[2] = corner ? 20 : 120;
        }
    return p;
}

double mean_error(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    double s = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        s += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
    return s / static_cast<double>(a.size());
}

TEST(Jpeg, FrameWidthDropsColumnsToAMultipleOfFour)
{
    EXPECT_EQ(frame_width(1001), 1000);
    EXPECT_EQ(frame_width(803), 800);
    EXPECT_EQ(frame_width(800), 800);
    EXPECT_EQ(frame_width(3), 0);
    EXPECT_EQ(frame_width(-5), 0);
}

TEST(Jpeg, RowsAreTurnedUpright)
{
    const unsigned char gl[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};   // three rows of one pixel, bottom first
    const std::vector<unsigned char> up = flip_rows(gl, 3, 3);
    EXPECT_EQ(up, (std::vector<unsigned char>{7, 8, 9, 4, 5, 6, 1, 2, 3}));
}

TEST(Jpeg, DecodesToThePictureWithinJpegError)
{
    vxtest::ScratchDir dir("jpeg");
    const int w = 160, h = 96;
    const std::vector<unsigned char> pic = test_picture(w, h);
    // Quality 100 is what Save Graphic and the movie pictures use.
    const struct {
        int quality;
        double max_mean;
    } cases[] = {{100, 1.5}, {75, 4.0}, {10, 15.0}};
    double previous = 0.0;
    for (const auto& c : cases) {
        const std::string path = dir.file("q" + std::to_string(c.quality) + ".jpg");
        ASSERT_EQ(write_jpeg_file(path, pic.data(), w, h, c.quality), "");
        const DecodedJpeg d = read_jpeg_file(path);
        ASSERT_EQ(d.error, "");
        EXPECT_EQ(d.width, w);
        EXPECT_EQ(d.height, h);
        const double err = mean_error(d.rgb, pic);
        EXPECT_LE(err, c.max_mean) << "quality " << c.quality;
        EXPECT_GE(err, previous) << "lower quality, no smaller error";
        previous = err;
        // Upright: the red block is in the top-left corner of the file.
        const unsigned char* tl = &d.rgb[3 * (5 * w + 5)];
        const unsigned char* bl = &d.rgb[3 * ((h - 5) * w + 5)];
        EXPECT_GT(tl[0], 180);
        EXPECT_LT(tl[1], 80);
        EXPECT_LT(bl[0], 120);
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    }
}

TEST(Jpeg, FailuresLeaveNoFile)
{
    vxtest::ScratchDir dir("jpeg_fail");
    const std::vector<unsigned char> pic = test_picture(8, 8);
    // An empty view (a minimised window) and a folder that does not exist.
    EXPECT_NE(write_jpeg_file(dir.file("empty.jpg"), pic.data(), 0, 8, 100), "");
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.jpg")));
    const std::string missing = dir.file("no_such_folder/pic.jpg");
    EXPECT_NE(write_jpeg_file(missing, pic.data(), 8, 8, 100), "");
    EXPECT_FALSE(std::filesystem::exists(missing));
    // A picture that exists is replaced only by a complete one.
    const std::string keep = dir.write("keep.jpg", "old");
    EXPECT_NE(write_jpeg_file(keep, pic.data(), 8, 0, 100), "");
    EXPECT_EQ(std::filesystem::file_size(keep), 3u);
    ASSERT_EQ(write_jpeg_file(keep, pic.data(), 8, 8, 100), "");
    EXPECT_EQ(read_jpeg_file(keep).width, 8);
    EXPECT_EQ(read_jpeg_file(dir.write("bad.jpg", "not a jpeg")).rgb.size(), 0u);
    EXPECT_NE(read_jpeg_file(dir.file("bad.jpg")).error, "");
}

} // namespace
