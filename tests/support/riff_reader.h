// A small reader of AVI files for the tests: walks the RIFF chunks and gives
// the stream settings, the frame chunks and the index, checking that every
// chunk lies inside its list.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace vxtest {

// Filled step by step while the chunks are walked. Look at error first: a failure in the middle of
// the walk keeps whatever was read before it, so the other fields may be partly set.
struct AviInfo {
    std::string error;   // empty when the file is a well-formed AVI
    std::uint32_t us_per_frame = 0, total_frames = 0, width = 0, height = 0, streams = 0;
    std::string stream_type;
    std::uint32_t scale = 0, rate = 0, length = 0;
    std::uint16_t bit_count = 0;
    std::uint32_t compression = 0;
    std::vector<std::string> frames;        // the bytes of each 00db chunk, in order
    std::vector<std::uint32_t> index_flags;  // idx1 entries
    // Stays false when the file has no idx1 chunk.
    bool index_matches = false;              // every idx1 entry points at its frame chunk
};

// Reads four bytes with the lowest first, so 01 02 00 00 gives 513. The caller must make sure that
// at + 3 is inside the string.
inline std::uint32_t le32(const std::string& s, size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(s[at + i]);
    return v;
}

inline AviInfo read_avi(const std::string& path)
{
    AviInfo a;
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    // A file that could not be opened gives an empty string and ends here too. The length test
    // comes first because le32 below needs these bytes.
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "AVI ") != 0) {
        a.error = "not a RIFF AVI file";
        return a;
    }
    // The stored size leaves out the tag and the size field themselves: a 100-byte file holds 92.
    if (le32(s, 4) + 8 != s.size()) {
        a.error = "RIFF size differs from the file size";
        return a;
    }
    // Offset of the movi list's type tag; 0 means not met yet, which no list can have since the
    // walk starts at 12.
    size_t movi = 0;
    // Offset of each frame chunk's header, kept parallel to a.frames.
    std::vector<size_t> frame_at;
    // Walks the chunks of [from, to); lists are entered.
    struct Walker {
        AviInfo& a;
        const std::string& s;
        size_t& movi;
        std::vector<size_t>& frame_at;
        void walk(size_t from, size_t to)
        {
            size_t p = from;
            while (p + 8 <= to && a.error.empty()) {
                const std::string id = s.substr(p, 4);
                const std::uint32_t size = le32(s, p + 4);
                // A chunk may end exactly at the end of its list, but not beyond it.
                if (p + 8 + size > to) {
                    a.error = "chunk " + id + " runs past its list";
                    return;
                }
                if (id == "LIST") {
                    const std::string type = s.substr(p + 8, 4);
                    if (type == "movi")
                        movi = p + 8;
                    // The four-byte list type comes before the children, and the list's own end
                    // becomes their limit.
                    walk(p + 12, p + 8 + size);
                } else if (id == "avih") {
                    a.us_per_frame = le32(s, p + 8);
                    a.total_frames = le32(s, p + 8 + 16);
                    a.streams = le32(s, p + 8 + 24);
                    a.width = le32(s, p + 8 + 32);
                    a.height = le32(s, p + 8 + 36);
                } else if (id == "strh") {
                    // With several streams the last header wins, as each one overwrites these
                    // fields.
                    a.stream_type = s.substr(p + 8, 4);
                    a.scale = le32(s, p + 8 + 20);
                    a.rate = le32(s, p + 8 + 24);
                    a.length = le32(s, p + 8 + 32);
                } else if (id == "strf") {
                    a.bit_count = static_cast<std::uint16_t>(static_cast<unsigned char>(s[p + 8 + 14]) |
                                                             (static_cast<unsigned char>(s[p + 8 + 15]) << 8));
                    a.compression = le32(s, p + 8 + 16);
                } else if (id == "00db" || id == "00dc") {
                    a.frames.push_back(s.substr(p + 8, size));
                    frame_at.push_back(p);
                } else if (id == "idx1") {
                    // Entries are 16 bytes each. The comparison uses the frames collected so far,
                    // so idx1 has to come after the movi list.
                    a.index_matches = movi != 0 && size / 16 == frame_at.size();
                    for (std::uint32_t k = 0; k < size / 16; ++k) {
                        const size_t e = p + 8 + 16 * k;
                        a.index_flags.push_back(le32(s, e + 4));
                        // Index offsets count from the movi tag, so a frame right behind the tag
                        // has offset 4.
                        if (k < frame_at.size() && (movi + le32(s, e + 8) != frame_at[k] ||
                                                    le32(s, e + 12) != a.frames[k].size()))
                            a.index_matches = false;
                    }
                }
                // Chunks are padded to an even length that size does not count: size 5 advances 8
                // + 5 + 1 = 14 bytes.
                p += 8 + size + (size & 1);
            }
        }
    } w{a, s, movi, frame_at};
    w.walk(12, s.size());
    return a;
}

} // namespace vxtest
