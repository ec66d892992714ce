// AVI movie files: the RIFF layout of an uncompressed video stream, its
// headers, frames and index, written by hand.
#include "graphics/avi.h"

#include <cstdint>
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
    const std::uint32_t frame = static_cast<std::uint32_t>(frame_bytes_);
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
    put32(h, static_cast<std::uint32_t>(height));
    for (int i = 0; i < 4; ++i)
        put32(h, 0);
    fourcc(h, "LIST");
    put32(h, 4 + 64 + 48);
    fourcc(h, "strl");
    fourcc(h, "strh");
    put32(h, 56);
    fourcc(h, "vids");
    put32(h, 0);   // handler: uncompressed bitmaps
    put32(h, 0);
    put16(h, 0);
    put16(h, 0);
    put32(h, 0);
    put32(h, static_cast<std::uint32_t>(scale));
    put32(h, static_cast<std::uint32_t>(rate));
    put32(h, 0);
    put32(h, 0);   // length in frames, patched
    put32(h, frame);
    put32(h, 0xFFFFFFFFu);   // default quality
    put32(h, 0);
    put16(h, 0);
    put16(h, 0);
    put16(h, static_cast<std::uint16_t>(width));
    put16(h, static_cast<std::uint16_t>(height));
    fourcc(h, "strf");
    put32(h, 40);
    put32(h, 40);   // BITMAPINFOHEADER
    put32(h, static_cast<std::uint32_t>(width));
    put32(h, static_cast<std::uint32_t>(height));
    put16(h, 1);
    put16(h, static_cast<std::uint16_t>(bits));
    put32(h, 0);   // BI_RGB
    put32(h, static_cast<std::uint32_t>((((bits * width + 31) & ~31) / 8) * height));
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
    const long long after = HEADER_BYTES + (frames_ + 1LL) * (8 + frame_bytes_) + 8 + 16LL * (frames_ + 1);
    if (after > max_bytes_) {
        fail("The movie would be larger than an AVI file can be (1 GB); make the window smaller.");
        return false;
    }
    std::vector<unsigned char> h;
    fourcc(h, "00db");
    put32(h, static_cast<std::uint32_t>(frame_bytes_));
    if (!write_all(file_->stream(), h) || !write_all(file_->stream(), pixels, static_cast<size_t>(frame_bytes_))) {
        fail("Cannot write " + path_);
        return false;
    }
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
        fourcc(idx, "00db");
        put32(idx, 0x10);   // AVIIF_KEYFRAME
        put32(idx, static_cast<std::uint32_t>(4 + k * (8 + frame_bytes_)));
        put32(idx, static_cast<std::uint32_t>(frame_bytes_));
    }
    const long long movi_bytes = 4 + frames_ * (8 + frame_bytes_);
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
