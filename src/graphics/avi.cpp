// AVI movie files: the RIFF layout of an uncompressed video stream, its
// headers, frames and index, written by hand.
#include "graphics/avi.h"

#include <cstdint>
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

void put32(std::vector<unsigned char>& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put16(std::vector<unsigned char>& b, std::uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}
void fourcc(std::vector<unsigned char>& b, const char* c) { b.insert(b.end(), c, c + 4); }

// Microsoft Video 1 at 16 bits: the frame in 4 x 4 blocks, the bottom row
// of blocks first, each block's rows bottom first (the order of a DIB).
// A block is one colour (a word with the top bit set), two colours (a
// 16-bit pixel mask and two colours) or eight colours (a mask and two
// colours for each 2 x 2 quarter, the first colour with its top bit set).
// Colours are RGB 5-5-5. Every frame is a key frame.
using Rgb = std::array<int, 3>;

std::uint16_t rgb555(const Rgb& c)
{
    auto q = [](int v) { return static_cast<std::uint16_t>((v * 31 + 127) / 255); };
    return static_cast<std::uint16_t>((q(c[0]) << 10) | (q(c[1]) << 5) | q(c[2]));
}

int dist2(const Rgb& a, const Rgb& b)
{
    const int d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
    return d0 * d0 + d1 * d1 + d2 * d2;
}

// Two colours for a set of pixels: the pixels split about the mean along
// their widest channel, each group's mean its colour. mask bit k set: pixel
// k takes the first colour. The squared error of the fit is returned.
int two_colours(const Rgb* px, const int* which, int n, Rgb* first, Rgb* second, unsigned* mask)
{
    Rgb lo{255, 255, 255}, hi{0, 0, 0};
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c) {
            lo[c] = std::min(lo[c], px[which[k]][c]);
            hi[c] = std::max(hi[c], px[which[k]][c]);
        }
    int axis = 0;
    for (int c = 1; c < 3; ++c)
        if (hi[c] - lo[c] > hi[axis] - lo[axis])
            axis = c;
    const int cut = (lo[axis] + hi[axis] + 1) / 2;
    Rgb sum[2] = {{0, 0, 0}, {0, 0, 0}};
    int count[2] = {0, 0};
    *mask = 0;
    for (int k = 0; k < n; ++k) {
        const int g = px[which[k]][axis] >= cut ? 0 : 1;
        if (g == 0)
            *mask |= 1u << which[k];
        ++count[g];
        for (int c = 0; c < 3; ++c)
            sum[g][c] += px[which[k]][c];
    }
    for (int g = 0; g < 2; ++g)
        for (int c = 0; c < 3; ++c)
            (g == 0 ? *first : *second)[c] = count[g] > 0 ? (sum[g][c] + count[g] / 2) / count[g] : 0;
    if (count[0] == 0)
        *first = *second;
    if (count[1] == 0)
        *second = *first;
    int err = 0;
    for (int k = 0; k < n; ++k)
        err += dist2(px[which[k]], (*mask >> which[k]) & 1u ? *first : *second);
    return err;
}

void put_word(std::vector<unsigned char>& b, std::uint16_t v)
{
    b.push_back(static_cast<unsigned char>(v));
    b.push_back(static_cast<unsigned char>(v >> 8));
}

// A block error (summed squared channel differences over 16 pixels) below
// which two colours are taken for the block rather than eight.
constexpr int TWO_COLOUR_ERROR = 16 * 48;

void code_block(const Rgb (&px)[16], std::vector<unsigned char>& out)
{
    bool one = true;
    for (int k = 1; k < 16 && one; ++k)
        one = rgb555(px[k]) == rgb555(px[0]);
    if (one) {
        const std::uint16_t c = rgb555(px[0]);
        // A one-colour word whose high byte is 0x84..0x87 would read as a
        // count of blocks to skip: that colour goes as two equal colours.
        if (((c | 0x8000) >> 8 & 0xFC) != 0x84) {
            put_word(out, static_cast<std::uint16_t>(c | 0x8000));
            return;
        }
        put_word(out, 0);
        put_word(out, c);
        put_word(out, c);
        return;
    }
    static const int all[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    Rgb a, b;
    unsigned mask = 0;
    const int err = two_colours(px, all, 16, &a, &b, &mask);
    if (err <= TWO_COLOUR_ERROR) {
        // The mask word's top bit must stay clear: pixel 15 takes the second colour.
        if (mask & 0x8000u) {
            std::swap(a, b);
            mask = ~mask & 0xFFFFu;
        }
        put_word(out, static_cast<std::uint16_t>(mask));
        put_word(out, rgb555(a));
        put_word(out, rgb555(b));
        return;
    }
    // Eight colours: the quarters in the order bottom left, bottom right,
    // top left, top right; the first colour's top bit marks the kind.
    static const int quarter[4][4] = {{0, 1, 4, 5}, {2, 3, 6, 7}, {8, 9, 12, 13}, {10, 11, 14, 15}};
    unsigned full = 0;
    std::uint16_t colours[8];
    for (int q = 0; q < 4; ++q) {
        unsigned m = 0;
        Rgb qa, qb;
        two_colours(px, quarter[q], 4, &qa, &qb, &m);
        full |= m;
        colours[2 * q] = rgb555(qa);
        colours[2 * q + 1] = rgb555(qb);
    }
    // The mask word's top bit must stay clear here too (it would read as a
    // one-colour block): the top right quarter's pixel 15 takes its second colour.
    if (full & 0x8000u) {
        std::swap(colours[6], colours[7]);
        for (int k : quarter[3])
            full ^= 1u << k;
    }
    colours[0] |= 0x8000;
    put_word(out, static_cast<std::uint16_t>(full));
    for (std::uint16_t c : colours)
        put_word(out, c);
}

} // namespace

std::vector<unsigned char> video1_frame(const unsigned char* pixels, int width, int height, int bits)
{
    const int bpp = bits / 8;
    const size_t row = ((static_cast<size_t>(bits) * width + 31) & ~static_cast<size_t>(31)) / 8;
    std::vector<unsigned char> out;
    out.reserve(static_cast<size_t>(width / 4) * (height / 4) * 6);
    for (int by = 0; by + 4 <= height; by += 4)
        for (int bx = 0; bx + 4 <= width; bx += 4) {
            Rgb px[16];
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const unsigned char* p = pixels + (by + y) * row + static_cast<size_t>(bx + x) * bpp;
                    px[4 * y + x] = {p[2], p[1], p[0]};   // BGR(A) in the capture
                }
            code_block(px, out);
        }
    return out;
}

namespace {

bool write_all(FILE* f, const void* p, size_t n) { return n == 0 || std::fwrite(p, 1, n, f) == n; }
bool write_all(FILE* f, const std::vector<unsigned char>& b) { return write_all(f, b.data(), b.size()); }
bool write_u32_at(FILE* f, long at, std::uint32_t v)
{
    std::vector<unsigned char> b;
    put32(b, v);
    return std::fseek(f, at, SEEK_SET) == 0 && write_all(f, b);
}

// Header offsets patched when the movie is closed.
constexpr long RIFF_SIZE_AT = 4;
constexpr long AVIH_FRAMES_AT = 12 + 12 + 8 + 16;          // dwTotalFrames
constexpr long STRH_LENGTH_AT = 12 + 12 + 64 + 12 + 8 + 32;   // dwLength
constexpr long HEADER_BYTES = 12 + 12 + 64 + 12 + 64 + 48 + 12;   // up to and with "movi"

} // namespace

AviWriter::AviWriter(const std::string& path, int width, int height, int bits, int scale, int rate, long long max_bytes)
    : path_(path), width_(width), height_(height), bits_(bits), scale_(scale), rate_(rate),
      frame_bytes_(static_cast<long long>(width) * height * (bits / 8)), max_bytes_(max_bytes)
{
    if (width <= 0 || height <= 0 || width % 4 != 0 || (bits != 24 && bits != 32) || scale <= 0 || rate <= 0) {
        error_ = "The movie frame is empty or of a size that cannot be recorded.";
        return;
    }
    file_ = std::make_unique<ImageFile>(path);
    if (file_->stream() == nullptr) {
        fail("Cannot create " + path);
        return;
    }
    // Video 1 codes 4 x 4 blocks: the frame loses the rows above the last
    // multiple of 4 (at most 3), as the width was cut to a multiple of 4.
    coded_height_ = height & ~3;
    if (coded_height_ == 0) {
        fail("The movie frame is empty or of a size that cannot be recorded.");
        return;
    }
    const std::uint32_t frame = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(coded_height_) * 2;
    std::vector<unsigned char> h;
    fourcc(h, "RIFF");
    put32(h, 0);   // patched
    fourcc(h, "AVI ");
    fourcc(h, "LIST");
    put32(h, 4 + 64 + 12 + 64 + 48);
    fourcc(h, "hdrl");
    fourcc(h, "avih");
    put32(h, 56);
    put32(h, static_cast<std::uint32_t>(1000000LL * scale / rate));   // microseconds per frame
    put32(h, static_cast<std::uint32_t>(static_cast<long long>(frame) * rate / scale));
    put32(h, 0);
    put32(h, 0x10);   // AVIF_HASINDEX
    put32(h, 0);      // total frames, patched
    put32(h, 0);
    put32(h, 1);      // streams
    put32(h, frame);
    put32(h, static_cast<std::uint32_t>(width));
    put32(h, static_cast<std::uint32_t>(coded_height_));
    for (int i = 0; i < 4; ++i)
        put32(h, 0);
    fourcc(h, "LIST");
    put32(h, 4 + 64 + 48);
    fourcc(h, "strl");
    fourcc(h, "strh");
    put32(h, 56);
    fourcc(h, "vids");
    fourcc(h, "MSVC");   // handler: Microsoft Video 1
    put32(h, 0);
    put16(h, 0);
    put16(h, 0);
    put32(h, 0);
    put32(h, static_cast<std::uint32_t>(scale));
    put32(h, static_cast<std::uint32_t>(rate));
    put32(h, 0);
    put32(h, 0);   // length in frames, patched
    put32(h, frame);
    put32(h, 9000);   // quality (of 10000)
    put32(h, 0);
    put16(h, 0);
    put16(h, 0);
    put16(h, static_cast<std::uint16_t>(width));
    put16(h, static_cast<std::uint16_t>(coded_height_));
    fourcc(h, "strf");
    put32(h, 40);
    put32(h, 40);   // BITMAPINFOHEADER
    put32(h, static_cast<std::uint32_t>(width));
    put32(h, static_cast<std::uint32_t>(coded_height_));
    put16(h, 1);
    put16(h, 16);
    fourcc(h, "CRAM");   // Microsoft Video 1
    put32(h, frame);
    for (int i = 0; i < 4; ++i)
        put32(h, 0);
    fourcc(h, "LIST");
    put32(h, 0);   // patched
    fourcc(h, "movi");
    if (static_cast<long>(h.size()) != HEADER_BYTES || !write_all(file_->stream(), h)) {
        fail("Cannot write " + path);
        return;
    }
    movi_start_ = HEADER_BYTES - 4;
}

AviWriter::~AviWriter() = default;

void AviWriter::fail(const std::string& why)
{
    if (error_.empty())
        error_ = why;
    file_.reset();   // the temporary goes
}

bool AviWriter::write_frame(const unsigned char* pixels)
{
    if (!error_.empty() || closed_ || file_ == nullptr)
        return false;
    const std::vector<unsigned char> coded = video1_frame(pixels, width_, coded_height_, bits_);
    const long long chunk = 8 + static_cast<long long>(coded.size());
    const long long after = HEADER_BYTES + movi_bytes_ + chunk + 8 + 16LL * (frames_ + 1);
    if (after > max_bytes_) {
        fail("The movie would be larger than an AVI file can be (1 GB); make the window smaller.");
        return false;
    }
    std::vector<unsigned char> h;
    fourcc(h, "00dc");
    put32(h, static_cast<std::uint32_t>(coded.size()));
    if (!write_all(file_->stream(), h) || !write_all(file_->stream(), coded)) {
        fail("Cannot write " + path_);
        return false;
    }
    offsets_.push_back(static_cast<std::uint32_t>(4 + movi_bytes_));
    sizes_.push_back(static_cast<std::uint32_t>(coded.size()));
    movi_bytes_ += chunk;
    ++frames_;
    return true;
}

bool AviWriter::close()
{
    if (!error_.empty() || closed_ || file_ == nullptr)
        return false;
    FILE* f = file_->stream();
    std::vector<unsigned char> idx;
    fourcc(idx, "idx1");
    put32(idx, static_cast<std::uint32_t>(16 * frames_));
    for (int k = 0; k < frames_; ++k) {
        fourcc(idx, "00dc");
        put32(idx, 0x10);   // AVIIF_KEYFRAME
        put32(idx, offsets_[static_cast<size_t>(k)]);
        put32(idx, sizes_[static_cast<size_t>(k)]);
    }
    const long long movi_bytes = 4 + movi_bytes_;
    const long long end = movi_start_ + movi_bytes + static_cast<long long>(idx.size());
    bool ok = std::fseek(f, 0, SEEK_END) == 0 && write_all(f, idx);
    ok = ok && write_u32_at(f, RIFF_SIZE_AT, static_cast<std::uint32_t>(end - 8));
    ok = ok && write_u32_at(f, AVIH_FRAMES_AT, static_cast<std::uint32_t>(frames_));
    ok = ok && write_u32_at(f, STRH_LENGTH_AT, static_cast<std::uint32_t>(frames_));
    ok = ok && write_u32_at(f, movi_start_ - 4, static_cast<std::uint32_t>(movi_bytes));
    ok = ok && file_->commit();
    closed_ = true;
    if (!ok) {
        fail("Cannot write " + path_);
        return false;
    }
    file_.reset();
    return true;
}
