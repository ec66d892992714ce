// Images of parsed parameter files: writing, checking and loading them.
#include "forcefield/params/paramimage.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include <string_view>

#ifdef _WIN32
#include <process.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/fileio.h"
#include "forcefield/ffield.h"
#include "forcefield/params/estimated.h"
#include "forcefield/params/paramindex.h"
#include "forcefield/params/params.h"

// Keeps the parameter tables as a binary image, so that a later load can copy them back without
// parsing the text. save_param_image joins a header and the body from param_image_body into one
// file; load_param_image checks that header against the running program, the source file and the
// body before apply_param_image overwrites anything. The body has no field tags: writer and loader
// must go through the same global tables and settings in the same order. Saving relies on the
// effects of the last read, so it has to follow the read of the same file directly.
char param_image_dir[260] = "";
int param_image_loads = 0;

namespace {

constexpr char MAGIC[8] = {'V', 'X', 'P', 'R', 'M', 'I', 'M', '1'};
// Raise this when the order or meaning of the body's fields changes: the fingerprint otherwise
// sees only sizes and capacities, and two swapped fields of equal size would look the same.
constexpr std::uint32_t IMAGE_VERSION = 2;   // 2: the four-lane hash

// The tables of the estimated-row flags, with the table each flags.
int estimated_table_count(int t)
{
    switch (t) {
    case EST_BOND: return bondprm.count;
    case EST_BOND3: return bond3prm.count;
    case EST_BOND4: return bond4prm.count;
    case EST_ANGLE: return angleprm.count;
    case EST_ANGLE3: return angle3prm.count;
    case EST_ANGLE4: return angle4prm.count;
    case EST_TORSION: return torsionprm.count;
    case EST_OPLSCHRG: return oplschrgprm.count;
    // A table without a case counts as having no rows, so its marks would never reach the image; a
    // new estimated table needs its line here.
    default: return 0;
    }
}

class Writer {
public:
    template <typename T>
    void put(const T& v)
    {
        // Values go out as their bytes in memory, so a type that owns memory or has a non-trivial
        // copy must not compile here.
        static_assert(std::is_trivially_copyable_v<T>);
        s_.append(reinterpret_cast<const char*>(&v), sizeof v);
    }
    void put_bytes(const void* p, std::size_t n) { s_.append(static_cast<const char*>(p), n); }
    std::string& str() { return s_; }

private:
    std::string s_;
};

// Reads values back in the order Writer put them. It does not own the bytes, so the string behind
// the view must outlive it. A read that would pass the end returns false and leaves both the
// position and the destination as they were.
class Reader {
public:
    explicit Reader(std::string_view s) : p_(s.data()), end_(s.data() + s.size()) {}
    template <typename T>
    bool get(T& v)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        return get_bytes(&v, sizeof v);
    }
    bool get_bytes(void* dst, std::size_t n)
    {
        // Comparing n with the bytes left, rather than forming p_ + n, keeps a huge n from making
        // a pointer beyond the buffer.
        if (static_cast<std::size_t>(end_ - p_) < n)
            return false;
        std::memcpy(dst, p_, n);
        p_ += n;
        return true;
    }
    bool skip(std::size_t n)
    {
        if (static_cast<std::size_t>(end_ - p_) < n)
            return false;
        p_ += n;
        return true;
    }
    bool at_end() const { return p_ == end_; }

private:
    const char* p_;
    const char* end_;
};

// What the program's table layout is: a changed row or capacity makes the
// images of another build unusable.
std::uint64_t layout_fingerprint()
{
    // Hashes the version, then each table's row size and capacity, then the sizes of the larger
    // fixed blocks. Growing one table from 500 to 600 rows therefore changes the result, and
    // images written before are refused.
    Writer w;
    w.put(IMAGE_VERSION);
    for_each_param_table([&](auto& t) {
        w.put(static_cast<std::uint32_t>(sizeof t.row[0]));
        w.put(static_cast<std::uint32_t>(t.capacity));
    });
    for (std::uint32_t n : {sizeof(AtomPrm), sizeof(atomprm), sizeof(VdwPrm), sizeof(vdwprm), sizeof(ChargeTable),
                            sizeof(MmffRuleTables), sizeof(FFUnits), sizeof(pibond_present), sizeof(picorrect),
                            sizeof(ParamReadEffects), static_cast<std::size_t>(EST_TABLES)})
        w.put(n);
    return param_image_hash(w.str());
}

// A file's bytes for reading: mapped where the system maps files (a few
// page faults for the whole file), read into memory elsewhere.
class FileBytes {
public:
    // On each early return ok_ stays false, which is how callers learn that the file could not be
    // read.
    explicit FileBytes(const char* path)
    {
#ifndef _WIN32
        const int fd = open(path, O_RDONLY);
        if (fd < 0)
            return;
        struct stat st;
        // A mapping of length zero is an error, so on this branch an empty file counts as not
        // readable.
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            // Every page is read (the hash goes over all of it): mapped at
            // once rather than a fault at a time.
            int flags = MAP_PRIVATE;
#ifdef MAP_POPULATE
            flags |= MAP_POPULATE;
#endif
            void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, flags, fd, 0);
            if (p != MAP_FAILED) {
                map_ = p;
                data_ = static_cast<const char*>(p);
                size_ = static_cast<std::size_t>(st.st_size);
                ok_ = true;
            }
        }
        // The mapping stays valid after its descriptor is closed; only munmap in the destructor
        // ends it.
        close(fd);
#else
        FILE* f = std::fopen(path, "rb");
        if (f == nullptr)
            return;
        char buf[65536];
        std::size_t got;
        while ((got = std::fread(buf, 1, sizeof buf, f)) > 0)
            copy_.append(buf, got);
        // fread returns 0 both at the end and on an error, so ferror decides whether the copy is
        // complete.
        ok_ = std::ferror(f) == 0;
        std::fclose(f);
        data_ = copy_.data();
        size_ = copy_.size();
#endif
    }
    ~FileBytes()
    {
#ifndef _WIN32
        if (map_ != nullptr)
            munmap(map_, size_);
#endif
    }
    // A copy would unmap the same pages twice, or keep data_ pointing into another object's
    // string.
    FileBytes(const FileBytes&) = delete;
    FileBytes& operator=(const FileBytes&) = delete;
    bool ok() const { return ok_; }
    std::string_view view() const { return {data_, size_}; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
    bool ok_ = false;
#ifndef _WIN32
    void* map_ = nullptr;
#else
    std::string copy_;
#endif
};

// The image file of a parameter file: its name with ".image" in the folder.
bool image_path(const char* path, char* out, std::size_t size)
{
    // Only the part after the last slash or backslash is kept, so "a/x.prm" and "b/x.prm" share
    // the image "x.prm.image". The source size and hash in the header tell them apart, and the
    // later save replaces the earlier one.
    const char* base = path;
    for (const char* p = path; *p != '\0'; ++p)
        if (*p == '/' || *p == '\\')
            base = p + 1;
    const int len = std::snprintf(out, size, "%s%c%s.image", param_image_dir, PATH_SEP, base);
    // snprintf returns the length it needed, not what it wrote: with 600 bytes, 599 characters fit
    // and 600 are refused instead of giving a cut name.
    return len > 0 && static_cast<std::size_t>(len) < size;
}

// Written to disk as it stands in memory. Its 48 bytes have no padding: eight characters followed
// by five 8-byte numbers.
struct Header {
    char magic[8];
    std::uint64_t layout;
    std::uint64_t source_size;
    std::uint64_t source_hash;
    std::uint64_t body_size;
    std::uint64_t body_hash;
};

} // namespace

std::uint64_t param_image_hash(std::string_view bytes)
{
    // Four lanes of eight bytes a step through a multiply-and-fold mix (the
    // lanes' chains run side by side), folded together at the end with the
    // tail zero-padded.
    const std::uint64_t seed = 0x243F6A8885A308D3ull ^ (bytes.size() * 0x9E3779B97F4A7C15ull);
    // The lanes start from different values, so that the same words spread differently over the
    // lanes do not simply give the same four chains.
    std::uint64_t h[4] = {seed, seed ^ 0x13198A2E03707344ull, seed ^ 0xA4093822299F31D0ull,
                          seed ^ 0x082EFA98EC4E6C89ull};
    auto mix = [](std::uint64_t& x, std::uint64_t w) {
        x ^= w;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 31;
    };
    // For 77 bytes quads is 64 and whole is 72: two steps of four lanes, one single word at 64,
    // then a tail of 5 bytes.
    const std::size_t quads = bytes.size() / 32 * 32;
    for (std::size_t i = 0; i < quads; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, bytes.data() + i, 32);
        for (int k = 0; k < 4; ++k)
            mix(h[k], w[k]);
    }
    std::uint64_t r = h[0];
    for (int k = 1; k < 4; ++k)
        mix(r, h[k]);
    const std::size_t whole = bytes.size() / 8 * 8;
    for (std::size_t i = quads; i < whole; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        mix(r, w);
    }
    // The padding alone would make a string and the same string with a zero byte added look alike
    // here; the length in the seed keeps their hashes apart.
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + whole, bytes.size() - whole);
    mix(r, tail);
    r ^= r >> 29;
    r *= 0x94D049BB133111EBull;
    r ^= r >> 32;
    return r;
}

std::string param_image_body(const ParamReadEffects& effects)
{
    Writer w;
    w.put(effects);
    w.put(ffname), w.put(vdwtype), w.put(radiustype), w.put(radiussize), w.put(radiusrule), w.put(epsilonrule);
    w.put(ffunits), w.put(picorrect), w.put(pibond_present);
    w.put(ntypes), w.put(atomprm), w.put(nvdw), w.put(vdwprm), w.put(chargeprm), w.put(mmffrules);
    for_each_param_table([&](auto& t) {
        // Only the rows in use are written, after their count, so the body's length varies with
        // the file and the loader needs the count to find the next table.
        w.put(t.count);
        w.put_bytes(t.row.data(), sizeof t.row[0] * static_cast<std::size_t>(t.count));
    });
    for (int e = 0; e < EST_TABLES; ++e) {
        const int n = estimated_table_count(e);
        int marked = 0;
        for (int r = 0; r < n; ++r)
            marked += row_estimated(static_cast<EstimatedTable>(e), r) ? 1 : 0;
        // The marks are stored as a list: with rows 3 and 7 marked, the table gives the ints 2, 3,
        // 7.
        w.put(marked);
        for (int r = 0; r < n; ++r)
            if (row_estimated(static_cast<EstimatedTable>(e), r))
                w.put(r);
    }
    // str() returns a reference, so without the move the whole body would be copied; w is finished
    // with here.
    return std::move(w.str());
}

// Goes over the body twice. The first pass walks the lengths and ranges without storing into the
// tables, which is why the second can ignore the results of its reads. A change to the layout has
// to be made in both passes and in param_image_body.
bool apply_param_image(std::string_view body)
{
    // Checked in full before anything changes: a damaged body leaves the tables alone.
    {
        Reader r(body);
        ParamReadEffects fx;
        bool ok = r.get(fx);
        std::size_t fixed = sizeof ffname + sizeof vdwtype + sizeof radiustype + sizeof radiussize +
                            sizeof radiusrule + sizeof epsilonrule + sizeof ffunits + sizeof picorrect +
                            sizeof pibond_present + sizeof ntypes + sizeof atomprm + sizeof nvdw + sizeof vdwprm +
                            sizeof chargeprm + sizeof mmffrules;
        ok = ok && r.skip(fixed);
        for_each_param_table([&](auto& t) {
            int count = -1;
            // The loop over the tables cannot be left early, so after a failure ok turns the
            // remaining calls into no-ops. The bound on count keeps the copy below within t.row.
            if (!ok || !r.get(count) || count < 0 || count > t.capacity) {
                ok = false;
                return;
            }
            ok = r.skip(sizeof t.row[0] * static_cast<std::size_t>(count));
        });
        for (int e = 0; ok && e < EST_TABLES; ++e) {
            int marked = -1;
            ok = r.get(marked) && marked >= 0 && marked <= 48000;
            for (int k = 0; ok && k < marked; ++k) {
                int row = -1;
                ok = r.get(row) && row >= 0 && row < 48000;
            }
        }
        // Bytes left over mean that the body and the tables disagree on the layout, even if each
        // read succeeded.
        if (!ok || !r.at_end())
            return false;
    }
    clear_parameters();
    Reader r(body);
    ParamReadEffects fx;
    r.get(fx);
    // The words a file does not set stay as they were, as after a read.
    char* const words[] = {vdwtype, radiustype, radiussize, radiusrule, epsilonrule, ffname};
    const std::size_t sizes[] = {sizeof vdwtype, sizeof radiustype, sizeof radiussize, sizeof radiusrule,
                                 sizeof epsilonrule, sizeof ffname};
    char held[6][32];
    // ffname comes first in the body but has the highest bit, so it goes to the last slot of held.
    r.get(held[5]);
    for (int k = 0; k < 5; ++k)
        r.get_bytes(held[k], sizes[k]);
    // Bit k stands for words[k]: a vdw_words of 33 is 1 + 32 and restores vdwtype and ffname,
    // leaving the other four as they are.
    for (int k = 0; k < 6; ++k)
        if (fx.vdw_words & (1 << k))
            std::memcpy(words[k], held[k], sizes[k]);
    r.get(ffunits), r.get(picorrect), r.get(pibond_present);
    r.get(ntypes), r.get(atomprm), r.get(nvdw), r.get(vdwprm), r.get(chargeprm), r.get(mmffrules);
    for_each_param_table([&](auto& t) {
        int count = 0;
        r.get(count);
        r.get_bytes(t.row.data(), sizeof t.row[0] * static_cast<std::size_t>(count));
        t.count = count;
        if (t.made < count)
            t.made = count;
    });
    for (int e = 0; e < EST_TABLES; ++e) {
        int marked = 0;
        r.get(marked);
        for (int k = 0; k < marked; ++k) {
            int row = 0;
            r.get(row);
            mark_row_estimated(static_cast<EstimatedTable>(e), row);
        }
    }
    // The shared settings the file's lines set, as the reader sets them.
    if (fx.forcefield)
        ffchoice.ffparm = fx.forcefield;
    // A dielectric chosen by the user wins over the file's value.
    if (fx.dielectric && ffchoice.dielc_user == 0)
        ffchoice.dielectric = fx.dielectric_value;
    // The file can only switch these terms on; a zero effect leaves the present setting alone.
    if (fx.use_lj)
        ffterms.use_lj = 1;
    if (fx.use_buck)
        ffterms.use_buck = 1;
    if (fx.use_mmffvdw)
        ffterms.use_mmffvdw = 1;
    if (fx.use_bgauss)
        ffterms.use_bgauss = 1;
    // The key indexes were dropped with the old rows; each table's is made
    // at its first look-up, so tables a run never searches cost nothing.
    return true;
}

// Returns false with the tables untouched unless every check holds, so the caller can go on to
// parse the text.
bool load_param_image(const char* path)
{
    if (param_image_dir[0] == '\0')
        return false;
    char ipath[600];
    if (!image_path(path, ipath, sizeof ipath))
        return false;
    const FileBytes image(ipath);
    if (!image.ok())
        return false;
    const FileBytes source(path);
    if (!source.ok())
        return false;
    Header h;
    const std::string_view bytes = image.view();
    if (bytes.size() < sizeof h)
        return false;
    std::memcpy(&h, bytes.data(), sizeof h);
    // The cheap comparisons come first, and hashing the whole source is left until they have
    // passed.
    if (std::memcmp(h.magic, MAGIC, sizeof MAGIC) != 0 || h.layout != layout_fingerprint() ||
        h.source_size != source.view().size() || h.body_size != bytes.size() - sizeof h ||
        h.source_hash != param_image_hash(source.view()))
        return false;
    const std::string_view body = bytes.substr(sizeof h);
    if (h.body_hash != param_image_hash(body) || !apply_param_image(body))
        return false;
    ++param_image_loads;
    print_param_summary();
    return true;
}

void save_param_image(const char* path)
{
    const ParamReadEffects& fx = last_param_read_effects();
    // After a read that skipped lines the tables lack part of the file, and an image would hide
    // that from later loads.
    if (param_image_dir[0] == '\0' || !fx.clean)
        return;
    char ipath[600], tpath[640];
    if (!image_path(path, ipath, sizeof ipath))
        return;
    const FileBytes source(path);
    if (!source.ok())
        return;
    const std::string body = param_image_body(fx);
    Header h{};
    std::memcpy(h.magic, MAGIC, sizeof MAGIC);
    h.layout = layout_fingerprint();
    h.source_size = source.view().size();
    h.source_hash = param_image_hash(source.view());
    h.body_size = body.size();
    h.body_hash = param_image_hash(body);
    // Written under a name of this process's own, then renamed over the
    // old image: a reader never sees half an image.
    std::snprintf(tpath, sizeof tpath, "%s.%ld.tmp", ipath, static_cast<long>(getpid()));
    FILE* f = std::fopen(tpath, "wb");
    if (f == nullptr)
        return;
    bool ok = std::fwrite(&h, sizeof h, 1, f) == 1 && std::fwrite(body.data(), 1, body.size(), f) == body.size();
    // fclose stands first so that it runs even after a failed write, and its result counts because
    // buffered bytes may reach the disk only then.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::remove(tpath);
        return;
    }
    if (std::rename(tpath, ipath) != 0) {
        std::remove(ipath);   // a rename that does not replace (Windows)
        if (std::rename(tpath, ipath) != 0)
            std::remove(tpath);
    }
}
