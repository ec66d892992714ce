// AVI movies: the RIFF layout read back (stream settings, frames, index),
// ffprobe's reading of the same file when it is installed, the size guard,
// and failures that leave no file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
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

TEST(Avi, MovieReadsBackWithItsSettingsFramesAndIndex)
{
    vxtest::ScratchDir dir("avi");
    for (int bits : {24, 32}) {
        const std::string path = dir.file("turn" + std::to_string(bits) + ".avi");
        const int w = 40, h = 30, n = 5;
        {
            AviWriter avi(path, w, h, bits);
            ASSERT_EQ(avi.error(), "");
            for (int k = 0; k < n; ++k)
                ASSERT_TRUE(avi.write_frame(frame(w, h, bits / 8, k).data()));
            EXPECT_FALSE(std::filesystem::exists(path)) << "visible before it is complete";
            ASSERT_TRUE(avi.close());
        }
        const vxtest::AviInfo a = vxtest::read_avi(path);
        ASSERT_EQ(a.error, "");
        EXPECT_EQ(a.total_frames, 5u);
        EXPECT_EQ(a.length, 5u);
        EXPECT_EQ(a.width, 40u);
        EXPECT_EQ(a.height, 30u);
        EXPECT_EQ(a.streams, 1u);
        EXPECT_EQ(a.stream_type, "vids");
        EXPECT_EQ(a.scale, 4u);
        EXPECT_EQ(a.rate, 100u);   // 25 frames per second
        EXPECT_EQ(a.us_per_frame, 40000u);
        EXPECT_EQ(a.bit_count, bits);
        EXPECT_EQ(a.compression, 0u);
        ASSERT_EQ(a.frames.size(), 5u);
        for (int k = 0; k < n; ++k) {
            const std::vector<unsigned char> f = frame(w, h, bits / 8, k);
            EXPECT_EQ(a.frames[k], std::string(f.begin(), f.end())) << k;
        }
        EXPECT_TRUE(a.index_matches);
        EXPECT_EQ(a.index_flags, std::vector<std::uint32_t>(5, 0x10));
        EXPECT_FALSE(std::filesystem::exists(path + ".part"));
    }
}

// ffprobe (package ffmpeg) as the outside reader, where it is installed.
TEST(Avi, FfprobeReadsTheMovie)
{
    if (std::system("ffprobe -version > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "ffprobe is not installed";
    vxtest::ScratchDir dir("avi_probe");
    const std::string path = dir.file("m.avi");
    AviWriter avi(path, 64, 48, 24);
    for (int k = 0; k < 72; ++k)
        ASSERT_TRUE(avi.write_frame(frame(64, 48, 3, k).data()));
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
    EXPECT_EQ(std::string(line), "rawvideo,64,48,25/1,72\n");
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
    // The size guard (1 GB in the program; 100 kB here): 40 x 30 x 4 bytes a
    // frame, so the 21st frame would pass it.
    {
        AviWriter big(dir.file("big.avi"), 40, 30, 32, AVI_SCALE, AVI_RATE, 100000);
        ASSERT_EQ(big.error(), "");
        const std::vector<unsigned char> f(static_cast<size_t>(big.frame_bytes()), 0);
        int written = 0;
        while (big.write_frame(f.data()))
            ++written;
        EXPECT_EQ(written, 20);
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
