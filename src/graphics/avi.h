// AVI movies written by the program itself: one Microsoft Video 1 stream
// (16-bit colour, 4 x 4 blocks, every frame a key frame) in a RIFF file with
// an index, played by the Video 1 decoder every Windows system has. Frames
// go to a temporary beside the target, which takes its place only when the
// movie is closed complete.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/imagefile.h"

// Stream settings of a recording: rate / scale frames per second.
constexpr int AVI_SCALE = 4;
constexpr int AVI_RATE = 100;   // 25 frames per second
// AVI 1.0 files stop short of 1 GB; a movie that would grow past it is refused.
constexpr long long AVI_MAX_BYTES = 1000LL * 1000 * 1000;

// The Video 1 coding of one frame of width x height pixels of bits 24 or 32
// (rows bottom first, each row padded to 4 bytes, BGR or BGRA): the blocks
// of the rows below height rounded down to a multiple of 4.
std::vector<unsigned char> video1_frame(const unsigned char* pixels, int width, int height, int bits);

class AviWriter {
public:
    // A movie of width x height frames of bits 24 or 32 per pixel; width a
    // multiple of 4. The movie's frames are height rounded down to a
    // multiple of 4 rows high (the top rows are left out). Check error()
    // after making one.
    // max_bytes: the largest file allowed (AVI_MAX_BYTES; smaller in tests).
    AviWriter(const std::string& path, int width, int height, int bits, int scale = AVI_SCALE, int rate = AVI_RATE,
              long long max_bytes = AVI_MAX_BYTES);
    ~AviWriter();   // an unclosed movie is removed
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Bytes of one frame given to write_frame: bits / 8 x width x height.
    long long frame_bytes() const { return frame_bytes_; }
    // Appends a key frame of frame_bytes() bytes. False (with error() set)
    // when it could not be written.
    bool write_frame(const unsigned char* pixels);
    // Writes the index and the counts and puts the file in place.
    bool close();
    int frames() const { return frames_; }
    // Rows of the movie's frames: height rounded down to a multiple of 4.
    int coded_height() const { return coded_height_; }
    // Empty while all is well, else why the movie could not be written.
    const std::string& error() const { return error_; }
    // Ends the movie with this reason (nothing is left behind).
    void fail_with(const std::string& why) { fail(why); }

private:
    void fail(const std::string& why);
    std::string path_, error_;
    std::unique_ptr<ImageFile> file_;
    int width_, height_, bits_, scale_, rate_;
    long long frame_bytes_;
    long long max_bytes_;
    int coded_height_ = 0;
    int frames_ = 0;
    long movi_start_ = 0;   // file offset of the "movi" list type
    long long movi_bytes_ = 0;                       // frame chunks written so far
    std::vector<std::uint32_t> offsets_, sizes_;     // of each frame chunk, for the index
    bool closed_ = false;
};
