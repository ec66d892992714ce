// AVI movies: the RIFF layout read back (stream settings, frames, index),
// the Microsoft Video 1 frames decoded back to the picture, ffmpeg's
// decoding of the same file when it is installed, the size guard, and
// failures that leave no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "graphics/avi.h"
#include "support/riff_reader.h"
#include "support/scratch_dir.h"

namespace {

std::vector<unsigned char> frame(int w, int h, int bpp, int k)
{
    std::vector<unsigned char> f(static_cast<size_t>(w) * h * bpp);
    for (size_t i = 0; i < f.size(); ++i)
        f[i] = static_cast<unsigned char>((i * 7 + static_cast<size_t>(k) * 31) & 0xFF);
    return f;
}

// A picture as the view draws one: a black background and shaded balls
// (soft edges, a highlight) that move with k. BGR(A), rows bottom first.
std::vector<unsigned char> picture(int w, int h, int bpp, int k)
{
    std::vector<unsigned char> f(static_cast<size_t>(w) * h * bpp, 0);
    const double balls[3][6] = {{0.3, 0.4, 0.18, 200, 40, 40}, {0.6, 0.55, 0.22, 60, 60, 220}, {0.45, 0.7, 0.1, 230, 230, 230}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &f[(static_cast<size_t>(y) * w + x) * bpp];
            for (const auto& b : balls) {
                const double cx = (b[0] + 0.01 * k) * w, cy = b[1] * h, r = b[2] * h;
                const double d = std::hypot(x - cx, y - cy) / r;
                if (d >= 1.0)
                    continue;
                const double shade = 0.35 + 0.65 * std::sqrt(1.0 - d * d);
                for (int c = 0; c < 3; ++c)
                    p[2 - c] = static_cast<unsigned char>(std::min(255.0, b[3 + c] * shade));
            }
            if (bpp == 4)
                p[3] = 255;
        }
    return f;
}

// Decodes a Microsoft Video 1 frame of 16-bit colour into 8-bit RGB per
// pixel (rows bottom first), as the format is documented: 4 x 4 blocks
// from the bottom left, a word per block giving a skip count (0x84xx to
// 0x87xx), one colour (top bit set), or a pixel mask followed by two or
// (first colour's top bit set) eight colours.
std::vector<std::array<int, 3>> decode_video1(const std::string& data, int w, int h)
{
    std::vector<std::array<int, 3>> out(static_cast<size_t>(w) * h, {-1, -1, -1});
    size_t p = 0;
    auto word = [&]() -> int {
        if (p + 2 > data.size())
            throw std::runtime_error("frame ends inside a block");
        const int v = static_cast<unsigned char>(data[p]) | static_cast<unsigned char>(data[p + 1]) << 8;
        p += 2;
        return v;
    };
    auto rgb = [](int c) {
        return std::array<int, 3>{((c >> 10) & 31) * 255 / 31, ((c >> 5) & 31) * 255 / 31, (c & 31) * 255 / 31};
    };
    int skip = 0;
    for (int by = 0; by < h / 4; ++by)
        for (int bx = 0; bx < w / 4; ++bx) {
            if (skip > 0) {
                --skip;
                continue;
            }
            const int a = word();
            int colour[16];
            if (((a >> 8) & 0xFC) == 0x84) {
                skip = (((a >> 8) - 0x84) << 8) + (a & 0xFF) - 1;
                continue;
            }
            if ((a & 0x8000) == 0) {
                int c[8];
                c[0] = word();
                c[1] = word();
                const bool eight = (c[0] & 0x8000) != 0;
                if (eight)
                    for (int i = 2; i < 8; ++i)
                        c[i] = word();
                for (int k = 0; k < 16; ++k) {
                    const int y = k / 4, x = k % 4, bit = (a >> k) & 1;
                    colour[k] = eight ? c[((y & 2) << 1) + (x & 2) + (bit ^ 1)] : c[bit ^ 1];
                }
            } else {
                for (int& c : colour)
                    c = a;
            }
            for (int k = 0; k < 16; ++k)
                out[static_cast<size_t>(by * 4 + k / 4) * w + bx * 4 + k % 4] = rgb(colour[k]);
        }
    if (p != data.size())
        throw std::runtime_error("bytes left after the last block");
    return out;
}

// Mean and largest channel difference of a decoded frame against the
// picture's rows below coded_h.
std::pair<double, int> frame_error(const std::vector<std::array<int, 3>>& got, const std::vector<unsigned char>& pic, int w,
                                   int coded_h, int bpp)
{
    double sum = 0;
    int worst = 0;
    for (int y = 0; y < coded_h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int want = pic[(static_cast<size_t>(y) * w + x) * bpp + 2 - c];
                const int d = std::abs(got[static_cast<size_t>(y) * w + x][c] - want);
                sum += d;
                worst = std::max(worst, d);
            }
    return {sum / (3.0 * w * coded_h), worst};
}

TEST(Avi, MovieReadsBackWithItsSettingsFramesAndIndex)
{
    vxtest::ScratchDir dir("avi");
    for (int bits : {24, 32}) {
        const std::string path = dir.file("turn" + std::to_string(bits) + ".avi");
        // 30 rows: the movie keeps the 28 below the last multiple of 4.
        const int w = 120, h = 90, n = 5;
        {
            AviWriter avi(path, w, h, bits);
            ASSERT_EQ(avi.error(), "");
            EXPECT_EQ(avi.coded_height(), 88);
            for (int k = 0; k < n; ++k)
                ASSERT_TRUE(avi.write_frame(picture(w, h, bits / 8, k).data()));
            EXPECT_FALSE(std::filesystem::exists(path)) << "visible before it is complete";
            ASSERT_TRUE(avi.close());
        }
        const vxtest::AviInfo a = vxtest::read_avi(path);
        ASSERT_EQ(a.error, "");
        EXPECT_EQ(a.total_frames, 5u);
        EXPECT_EQ(a.length, 5u);
        EXPECT_EQ(a.width, 120u);
        EXPECT_EQ(a.height, 88u);
        EXPECT_EQ(a.streams, 1u);
        EXPECT_EQ(a.stream_type, "vids");
        EXPECT_EQ(a.scale, 4u);
        EXPECT_EQ(a.rate, 100u);   // 25 frames per second
        EXPECT_EQ(a.us_per_frame, 40000u);
        EXPECT_EQ(a.bit_count, 16);
        EXPECT_EQ(a.compression, 0x4D415243u);   // "CRAM": Microsoft Video 1
        ASSERT_EQ(a.frames.size(), 5u);
        for (int k = 0; k < n; ++k) {
            const std::vector<unsigned char> pic = picture(w, h, bits / 8, k);
            const auto [mean, worst] = frame_error(decode_video1(a.frames[k], w, 88), pic, w, 88, bits / 8);
            // 5-bit channels: 4 apart at most where a block is one colour;
            // the balls' edges take two or eight colours a block.
            EXPECT_LT(mean, 2.5) << k;
            EXPECT_LT(worst, 120) << k;
            // Far smaller than the 16-bit picture it codes.
            EXPECT_LT(a.frames[k].size(), static_cast<size_t>(w) * 88 * 2 / 4) << k;
        }
        EXPECT_TRUE(a.index_matches);
        EXPECT_EQ(a.index_flags, std::vector<std::uint32_t>(5, 0x10));
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    }
}

// Blocks of every kind decode to what was coded: one colour (the colours
// whose word would read as a skip count included), two colours, eight.
TEST(Avi, Video1BlocksDecodeToTheirColours)
{
    const int w = 16, h = 4, bpp = 3;
    std::vector<unsigned char> f(static_cast<size_t>(w) * h * bpp, 0);
    auto set = [&](int x, int y, int r, int g, int b) {
        unsigned char* p = &f[(static_cast<size_t>(y) * w + x) * bpp];
        p[0] = static_cast<unsigned char>(b);
        p[1] = static_cast<unsigned char>(g);
        p[2] = static_cast<unsigned char>(r);
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            set(x, y, 8, 200, 8);                                    // one colour, red 1 of 31: 0x84xx
            set(4 + x, y, 100, 100, 100);                            // one colour
            set(8 + x, y, x + y < 3 ? 255 : 0, 0, x + y < 3 ? 0 : 255);   // two colours, pixel 15 the second
            set(12 + x, y, x < 2 ? (y < 2 ? 255 : 0) : 0, x < 2 ? 0 : (y < 2 ? 255 : 0), (x + y) % 2 ? 255 : 0);   // eight
        }
    const std::vector<unsigned char> coded = video1_frame(f.data(), w, h, 24);
    const std::string data(coded.begin(), coded.end());
    const auto got = decode_video1(data, w, h);
    const auto [mean, worst] = frame_error(got, f, w, h, bpp);
    EXPECT_LE(worst, 4);
    EXPECT_LT(mean, 1.0);
    // 6 (the skip-looking colour as two equal colours) + 2 + 6 + 18 bytes.
    EXPECT_EQ(coded.size(), 32u);
}

// ffmpeg (package ffmpeg) as the outside decoder, where it is installed:
// the movie is read as Microsoft Video 1 at 25 frames a second, and its
// decoded frames are the pictures recorded.
TEST(Avi, FfmpegDecodesTheMovie)
{
    if (std::system("ffprobe -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffprobe is not installed";
    vxtest::ScratchDir dir("avi_probe");
    const std::string path = dir.file("m.avi");
    const int w = 64, h = 48;
    AviWriter avi(path, w, h, 24);
    for (int k = 0; k < 72; ++k)
        ASSERT_TRUE(avi.write_frame(picture(w, h, 3, k).data()));
    ASSERT_TRUE(avi.close());
    const std::string out = dir.file("probe.txt");
    const std::string cmd = "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                            "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of csv=p=0 '" +
                            path + "' > '" + out + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::FILE* f = std::fopen(out.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[200] = "";
    ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
    std::fclose(f);
    EXPECT_EQ(std::string(line), "msvideo1,64,48,25/1,72\n");
    // Frame 10 decoded by ffmpeg to RGB, rows top first.
    const std::string raw = dir.file("f10.rgb");
    const std::string dec = "ffmpeg -v error -i '" + path + "' -vf 'select=eq(n\\,10)' -frames:v 1 -f rawvideo -pix_fmt rgb24 '" +
                            raw + "'";
    ASSERT_EQ(std::system(dec.c_str()), 0);
    std::FILE* r = std::fopen(raw.c_str(), "rb");
    ASSERT_NE(r, nullptr);
    std::vector<unsigned char> rgb(static_cast<size_t>(w) * h * 3);
    ASSERT_EQ(std::fread(rgb.data(), 1, rgb.size(), r), rgb.size());
    std::fclose(r);
    std::vector<std::array<int, 3>> got(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                got[static_cast<size_t>(h - 1 - y) * w + x][c] = rgb[(static_cast<size_t>(y) * w + x) * 3 + c];
    const auto [mean, worst] = frame_error(got, picture(w, h, 3, 10), w, h, 3);
    EXPECT_LT(mean, 2.5);
    EXPECT_LT(worst, 120);
}

TEST(Avi, RefusedSizesAndFailuresLeaveNoFile)
{
    vxtest::ScratchDir dir("avi_fail");
    // A frame width not a multiple of 4, an empty frame, a 16-bit frame.
    for (auto [w, h, bits] : {std::tuple{42, 30, 24}, std::tuple{0, 30, 24}, std::tuple{40, 30, 16}}) {
        AviWriter avi(dir.file("bad.avi"), w, h, bits);
        EXPECT_NE(avi.error(), "");
        EXPECT_FALSE(avi.write_frame(frame(40, 30, 3, 0).data()));
        EXPECT_FALSE(avi.close());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.avi")));
    // A folder that does not exist.
    AviWriter lost(dir.file("none/m.avi"), 40, 30, 24);
    EXPECT_NE(lost.error(), "");
    // The size guard (1 GB in the program; 100 kB here): frames of noise,
    // each coded in the same number of bytes, until the next would pass it.
    {
        AviWriter big(dir.file("big.avi"), 40, 32, 32, AVI_SCALE, AVI_RATE, 100000);
        ASSERT_EQ(big.error(), "");
        const std::vector<unsigned char> f = frame(40, 32, 4, 0);
        const long long chunk = 8 + static_cast<long long>(video1_frame(f.data(), 40, 32, 32).size());
        int written = 0;
        while (big.write_frame(f.data()))
            ++written;
        const long long header = 12 + 12 + 64 + 12 + 64 + 48 + 12;
        EXPECT_LE(header + written * chunk + 8 + 16LL * written, 100000);
        EXPECT_GT(header + (written + 1) * chunk + 8 + 16LL * (written + 1), 100000);
        EXPECT_GT(written, 10);
        EXPECT_NE(big.error(), "");
        EXPECT_FALSE(big.close());
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("big.avi")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("big.avi.part")));
    // A movie never closed is not left behind.
    {
        AviWriter open(dir.file("open.avi"), 40, 30, 24);
        ASSERT_TRUE(open.write_frame(frame(40, 30, 3, 0).data()));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("open.avi")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("open.avi.part")));
}

} // namespace
