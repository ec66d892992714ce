// MDL molfile and SD-file reader and writer. A record is parsed and checked
// whole before any atom is made, so a damaged file leaves the structure as
// it was; flat drawings are lifted into three dimensions from wedge marks.
#include "formats/sdf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "build/perceive.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "base/linereader.h"
#include "forcefield/ffield.h"
#include "formats/convent.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "model/elements.h"
#include "ui/msgbox.h"

namespace {

const char* const CAPTION = "SDF Setup";
constexpr int MAX_COUNT = 999;          // a V2000 count field holds three digits
constexpr int QFX_N = 8, QFX_N_PLUS = 41, QFX_O = 6, QFX_O_MINUS = 42, QFX_O_TERMINAL = 66, QFX_C_RADICAL = 29;
constexpr int QFX_WEDGE_H = 60;
constexpr float WEDGE_LIFT = 0.7f;

struct SdfAtom {
    float x, y, z;
    char symbol[4];
    int charge;          // formal charge
    int radical;         // "M  RAD" value: 0 none, 1 singlet, 2 doublet, 3 triplet
};

struct SdfBond {
    int a, b;            // 1-based within the record
    int type;            // MDL bond type 1..9
    int stereo;          // 1 wedge, 6 hash
};

struct SdfRecord {
    std::string title;
    bool three_d = false;   // the program line's dimension code says "3D"
    std::vector<SdfAtom> atoms;
    std::vector<SdfBond> bonds;
};

bool starts_with(const char* s, const char* prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// A coordinate from columns col..col+width-1 (only those): finite and below
// a million Angstrom, as every reader takes them (the writers' files of a
// structure read here then read back).
bool field_float(const char* line, int col, int width, float* v)
{
    char buf[16];
    int n = 0;
    size_t len = std::strlen(line);
    for (int k = 0; k < width && static_cast<size_t>(col + k) < len; ++k)
        buf[n++] = line[col + k];
    buf[n] = '\0';
    double quick = 0.0;
    if (simple_decimal(buf, &quick)) {
        if (!(std::fabs(quick) < 1e6))
            return false;
        *v = static_cast<float>(quick);
        return true;
    }
    if (!plain_decimal(buf))
        return false;
    char* end = nullptr;
    double d = std::strtod(buf, &end);
    if (end == buf)
        return false;
    for (; *end != '\0'; ++end)
        if (*end != ' ')
            return false;
    if (!std::isfinite(d) || !(std::fabs(d) < 1e6))
        return false;
    *v = static_cast<float>(d);
    return true;
}

// MDL charge code to formal charge; false for a code that has no meaning.
bool charge_from_code(int code, int* charge)
{
    if (code < 0 || code > 7)
        return false;
    *charge = (code == 0 || code == 4) ? 0 : 4 - code;
    return true;
}

// One atom line: the fixed MDL columns, or, for a short hand-made line,
// blank-separated x, y, z, symbol, mass difference and charge code.
bool parse_atom_line(const char* line, SdfAtom* atom)
{
    int code = 0;
    char sym[8] = "";
    bool fixed = std::strlen(line) >= 34 && field_float(line, 0, 10, &atom->x) &&
                 field_float(line, 10, 10, &atom->y) && field_float(line, 20, 10, &atom->z);
    if (fixed) {
        int n = 0;
        for (int k = 31; k <= 33 && line[k] != '\0'; ++k)
            if (line[k] != ' ')
                sym[n++] = line[k];
        sym[n] = '\0';
        bool blank = true;
        int len = static_cast<int>(std::strlen(line));
        for (int k = 36; k <= 38 && k < len; ++k)
            blank = blank && line[k] == ' ';
        if (!blank && !parse_int_cols_checked(line, 36, 38, &code))
            return false;
    } else {
        float x, y, z;
        int massdiff = 0;
        char wx[32] = "", wy[32] = "", wz[32] = "";
        if (std::sscanf(line, "%31s %31s %31s", wx, wy, wz) < 3 || !plain_decimal(wx) || !plain_decimal(wy) ||
            !plain_decimal(wz))
            return false;
        int got = std::sscanf(line, "%f %f %f %7s %d %d", &x, &y, &z, sym, &massdiff, &code);
        if (got < 4 || !(std::fabs(x) < 1e6) || !(std::fabs(y) < 1e6) || !(std::fabs(z) < 1e6))
            return false;
        if (got < 6)
            code = 0;
        atom->x = x;
        atom->y = y;
        atom->z = z;
    }
    size_t sl = std::strlen(sym);
    if (sl == 0 || sl > 3 || !makeatom_knows_symbol(sym))
        return false;   // no symbol, or one that names no element

    std::memcpy(atom->symbol, sym, sl + 1);
    atom->radical = code == 4 ? 2 : 0;   // charge code 4: a doublet radical
    return charge_from_code(code, &atom->charge);
}

bool parse_bond_line(const char* line, int natoms, SdfBond* bond)
{
    if (!parse_int_cols_checked(line, 0, 2, &bond->a) || !parse_int_cols_checked(line, 3, 5, &bond->b) ||
        !parse_int_cols_checked(line, 6, 8, &bond->type))
        return false;
    bond->stereo = parse_int_cols(line, 9, 11);
    return bond->a >= 1 && bond->a <= natoms && bond->b >= 1 && bond->b <= natoms && bond->a != bond->b &&
           bond->type >= 1 && bond->type <= 9;
}

// "M  CHG" lines: up to eight atom and charge pairs.
bool parse_charge_line(const char* line, SdfRecord& rec, bool& first_charge_line)
{
    int count = 0;
    if (!parse_int_cols_checked(line, 6, 8, &count) || count < 1 || count > 8)
        return false;
    if (first_charge_line) {
        // Charges in the property block replace those of the atom block.
        for (SdfAtom& a : rec.atoms)
            a.charge = 0;
        first_charge_line = false;
    }
    for (int k = 0; k < count; ++k) {
        int atom = 0, charge = 0;
        if (!parse_int_cols_checked(line, 9 + 8 * k, 12 + 8 * k, &atom) ||
            !parse_int_cols_checked(line, 13 + 8 * k, 16 + 8 * k, &charge))
            return false;
        if (atom < 1 || atom > static_cast<int>(rec.atoms.size()) || charge < -15 || charge > 15)
            return false;
        rec.atoms[atom - 1].charge = charge;
    }
    return true;
}

// "M  RAD" lines: up to eight atom and radical-value pairs.
bool parse_radical_line(const char* line, SdfRecord& rec)
{
    int count = 0;
    if (!parse_int_cols_checked(line, 6, 8, &count) || count < 1 || count > 8)
        return false;
    for (int k = 0; k < count; ++k) {
        int atom = 0, value = 0;
        if (!parse_int_cols_checked(line, 9 + 8 * k, 12 + 8 * k, &atom) ||
            !parse_int_cols_checked(line, 13 + 8 * k, 16 + 8 * k, &value))
            return false;
        if (atom < 1 || atom > static_cast<int>(rec.atoms.size()) || value < 0 || value > 3)
            return false;
        rec.atoms[atom - 1].radical = value;
    }
    return true;
}

// Line numbers are counted only when the record is read from the start of the file.
constexpr int NO_LINE_NUMBERS = -1000000000;

void report(const char* what, int line)
{
    char msg[200];
    if (line > 0)
        std::snprintf(msg, sizeof msg, "%s (line %d). The file was not read.", what, line);
    else
        std::snprintf(msg, sizeof msg, "%s. The file was not read.", what);
    show_error(msg, CAPTION);
}

// The lines of a file read through a block of its own: each line as
// read_line gives it (LF, CR or CR LF ends; at most LINE_MAX_CHARS kept),
// found with memchr instead of a character at a time. The file stands at
// the end of the block; where() is the place of the next line.
class BlockLines {
public:
    // The block (of size bytes) is made at the first read.
    explicit BlockLines(std::size_t size) : size_(size) {}
    // Reads from f, from its current place.
    void attach(FILE* f)
    {
        f_ = f;
        forget();
    }
    // The block no longer stands for the file's contents (the file was read
    // or moved by others): the next line is read from the file's place.
    void forget()
    {
        filled_ = false;
        pos_ = end_ = 0;
    }
    long where() const { return filled_ ? base_ + static_cast<long>(pos_) : std::ftell(f_); }
    // Moves to offset off of the file; within the block without a seek.
    bool seek(long off)
    {
        if (filled_ && off >= base_ && off <= base_ + static_cast<long>(end_)) {
            pos_ = static_cast<std::size_t>(off - base_);
            return true;
        }
        forget();
        return std::fseek(f_, off, SEEK_SET) == 0;
    }
    // False at the end of the file, as read_line.
    bool next(char* buffer) { return next_block_line(*this, buffer); }

private:
    template <class B>
    friend bool ::next_block_line(B&, char*);
    const char* data() const { return block_.get(); }
    // The blocks are read at multiples of their size: the first after a
    // move starts at the multiple below the file's place.
    int peek()
    {
        if (pos_ == end_) {
            std::size_t skip = 0;
            if (filled_) {
                base_ += static_cast<long>(end_);
            } else {
                base_ = std::ftell(f_);
                const long below = base_ > 0 ? base_ - base_ % static_cast<long>(size_) : base_;
                if (below != base_ && std::fseek(f_, below, SEEK_SET) == 0) {
                    skip = static_cast<std::size_t>(base_ - below);
                    base_ = below;
                }
                filled_ = true;
            }
            if (!block_)
                block_.reset(new char[size_]);   // not cleared: only what fread wrote is read
            end_ = std::fread(block_.get(), 1, size_, f_);
            pos_ = std::min(skip, end_);
            if (pos_ == end_)
                return EOF;
            cr_in_block_ = std::memchr(block_.get(), '\r', end_) != nullptr;
        }
        return static_cast<unsigned char>(block_[pos_]);
    }
    FILE* f_ = nullptr;
    std::size_t size_;
    std::unique_ptr<char[]> block_;
    long base_ = 0;              // file offset of block_[0]
    std::size_t pos_ = 0, end_ = 0;
    bool filled_ = false;        // the block holds the file from base_ on
    bool cr_in_block_ = false;   // without a CR, lines end at the LFs alone
};

// Parses one record from the current place of the lines. Reports and
// returns false when the record is incomplete or damaged.
bool parse_record(BlockLines& lines, SdfRecord& rec, int& lineno)
{
    static char line[LINE_MAX_CHARS + 1];
    auto next = [&]() {
        if (!lines.next(line))
            return false;
        ++lineno;
        return true;
    };
    if (!next()) {
        report("The file ends before the record", lineno);
        return false;
    }
    if (std::strlen(line) > 1)
        rec.title = line;
    if (!next()) {
        report("The file ends inside the record header", lineno);
        return false;
    }
    // The program line: user initials (2), program (8), date and time (10),
    // then the dimension code "2D" or "3D".
    // The files this program writes hold the structure as it was in three
    // dimensions, a flat one (ethene in a plane) included.
    rec.three_d = (std::strlen(line) >= 22 && line[20] == '3' && (line[21] == 'D' || line[21] == 'd')) ||
                  starts_with(line, " VORANEX  v");
    if (!next() || !next()) {
        report("The file ends inside the record header", lineno);
        return false;
    }
    if (std::strstr(line, "V3000") != nullptr) {
        report("V3000 connection tables are not supported", lineno);
        return false;
    }
    int na = 0, nb = 0;
    if (!parse_int_cols_checked(line, 0, 2, &na) || !parse_int_cols_checked(line, 3, 5, &nb) || na < 0 ||
        nb < 0 || na > MAX_COUNT || nb > MAX_COUNT) {
        report("The counts line holds no atom and bond counts", lineno);
        return false;
    }
    rec.atoms.resize(na);
    for (int i = 0; i < na; ++i) {
        if (!next()) {
            report("The file ends inside the atom block", lineno);
            return false;
        }
        if (!parse_atom_line(line, &rec.atoms[i])) {
            report("An atom line could not be read", lineno);
            return false;
        }
    }
    rec.bonds.resize(nb);
    for (int i = 0; i < nb; ++i) {
        if (!next()) {
            report("The file ends inside the bond block", lineno);
            return false;
        }
        if (!parse_bond_line(line, na, &rec.bonds[i])) {
            report("A bond line names no atom of the record or an unknown bond type", lineno);
            return false;
        }
    }
    // Property block up to "M  END"; then the data items, of which the first
    // value names an untitled record.
    bool first_charge_line = true;
    bool in_data = false, want_value = false;
    while (next()) {
        if (starts_with(line, "$$$$"))
            break;
        if (!in_data) {
            if (starts_with(line, "M  END")) {
                in_data = true;
            } else if (starts_with(line, "M  RAD")) {
                if (!parse_radical_line(line, rec)) {
                    report("A radical line names no atom of the record", lineno);
                    return false;
                }
            } else if (starts_with(line, "M  CHG")) {
                if (!parse_charge_line(line, rec, first_charge_line)) {
                    report("A charge line names no atom of the record", lineno);
                    return false;
                }
            }
            continue;
        }
        if (want_value) {
            if (rec.title.empty() && std::strlen(line) > 0)
                rec.title = line;
            want_value = false;
        } else if (line[0] == '>') {
            want_value = true;
        }
    }
    return true;
}

// Lifts a flat drawing: terminal atoms follow the atom a wedge lifted, and
// every atom is moved off the plane by alternating small steps.
void lift_flat_drawing(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        if (std::fabs(atoms[i].z) <= 0.5)
            continue;
        for (int k = 0; k < 5; ++k) {
            int nb = atoms[i].iat[k];
            if (nb == 0)
                continue;
            int deg = 0;
            for (int s = 0; s < 5; ++s)
                deg += atoms[nb].iat[s] != 0;
            if (deg == 1)
                atoms[nb].z = atoms[i].z;
        }
    }
    for (int i = first; i <= last; ++i)
        atoms[i].z += ((i - first) % 2 == 0) ? -0.05 : 0.05;
}

// A four-connected atom whose neighbours all lie exactly in the plane z = 0
// gets its first two terminal neighbours moved above and below it.
void spread_planar_centres(int first, int last)
{
    for (int i = first; i <= last; ++i) {
        if (atoms[i].type == 0)
            continue;
        int nbs[6], deg = 0;
        for (int k = 0; k < 6; ++k)
            if (atoms[i].iat[k] != 0)
                nbs[deg++] = atoms[i].iat[k];
        if (deg != 4)
            continue;
        bool flat = true;
        for (int k = 0; k < 4; ++k)
            flat = flat && atoms[nbs[k]].z == 0.0;
        if (!flat)
            continue;
        int term[4], nt = 0;
        for (int k = 0; k < 4; ++k) {
            int d = 0;
            for (int s = 0; s < 4; ++s)
                d += atoms[nbs[k]].iat[s] != 0;
            if (d == 1)
                term[nt++] = nbs[k];
        }
        if (nt >= 2) {
            atoms[term[0]].z += 0.5;
            atoms[term[1]].z -= 0.5;
        }
    }
}

// Whether the record's atoms fit beside the structure and no atom gets more
// bonds than it has slots; tells the user when not. Nothing is made before.
bool record_fits(const SdfRecord& rec)
{
    if (!check_atom_room(static_cast<int>(rec.atoms.size()), CAPTION))
        return false;
    std::vector<int> degree(rec.atoms.size() + 1, 0);
    std::vector<std::pair<int, int>> seen;
    seen.reserve(rec.bonds.size());
    for (const SdfBond& b : rec.bonds)
        seen.emplace_back(std::min(b.a, b.b), std::max(b.a, b.b));
    std::sort(seen.begin(), seen.end());
    seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
    for (const auto& [a, b] : seen)
        for (int atom : {a, b})
            if (++degree[static_cast<size_t>(atom)] > MAXIAT) {
                char msg[160];
                std::snprintf(msg, sizeof msg, "Atom %d of the record would have more than %d bonds", atom, MAXIAT);
                report(msg, 0);
                return false;
            }
    return true;
}

void commit_record(const SdfRecord& rec, int merge)
{
    int offset = natom;
    uint32_t mask = read_substr_mask(merge);
    // Only a drawing is lifted: a record that says it is three-dimensional,
    // or has any atom off the plane z = 0, keeps its coordinates as written,
    // planar molecules (benzene, BF3) included.
    bool zset = rec.three_d;
    int made = 0;
    for (const SdfAtom& a : rec.atoms) {
        zset = zset || a.z != 0.0f;
        int id;
        Status why;
        if (std::strcmp(a.symbol, "N") == 0)
            id = makeatom_fftype(a.charge == 1 ? QFX_N_PLUS : QFX_N, FF_QFX, a.x, a.y, a.z, a.symbol, why);
        else if (std::strcmp(a.symbol, "O") == 0)
            id = makeatom_fftype(a.charge == -1 ? QFX_O_MINUS : QFX_O, FF_QFX, a.x, a.y, a.z, a.symbol, why);
        else if (std::strcmp(a.symbol, "C") == 0 && a.radical == 2 && a.charge == 0)
            id = makeatom_fftype(QFX_C_RADICAL, FF_QFX, a.x, a.y, a.z, a.symbol, why);   // a doublet carbon
        else
            id = makeatom(0, a.x, a.y, a.z, a.symbol, why);
        if (id < 0) {
            show_status(why);   // the table is full
            break;
        }
        atoms[id].substr = mask;
        atoms[id].fcharge = static_cast<float>(a.charge);
        ++made;
    }
    const bool flat = !zset;
    bool aromatic = false;
    for (const SdfBond& b : rec.bonds) {
        if (b.a > made || b.b > made)
            continue;   // an atom the full table refused
        int order = b.type;
        if (b.type >= 4 && b.type <= 8) {
            order = 1;
            aromatic = true;
        }
        int ia = b.a + offset, ib = b.b + offset;
        // The same pair named twice keeps its first bond (a second line
        // would add its order to the first, past a triple bond).
        if (is_bonded(ia, ib))
            continue;
        make_bond(ia, ib, order);
        if (flat && (b.stereo == 1 || b.stereo == 6)) {
            atoms[ib].z += b.stereo == 1 ? WEDGE_LIFT : -WEDGE_LIFT;
            if (atoms[ib].atnum == 1)
                atoms[ib].type = QFX_WEDGE_H;
        }
    }
    if (!rec.title.empty())
        set_title_from(rec.title.c_str());
    if (made == 0)
        return;
    if (flat)
        lift_flat_drawing(offset + 1, natom);
    // A square-planar centre of a structure that says it is three-dimensional
    // (XeF4, PtCl4) is what it is, not a tetrahedral atom drawn flat.
    if (!rec.three_d)
        spread_planar_centres(offset + 1, natom);
    if (aromatic)
        perceive_bonds(offset + 1, natom);
}

// Formal charge written for an atom: its own, or the one its QFX type implies.
int written_charge(int i)
{
    int fc = static_cast<int>(std::lround(atoms[i].fcharge));
    if (fc != 0)
        return fc;
    int q = atoms[i].type_qfx;
    if (q == QFX_N_PLUS)
        return 1;
    if (q == QFX_O_MINUS)
        return -1;
    if (q == QFX_O_TERMINAL && atoms[i].iat[0] != 0 && atoms[i].bo[0] == 1)
        return -1;
    return 0;
}

bool fits_field(double v) { return v > -9999.99995 && v < 99999.99995; }

// Byte offsets where the records of the last SD file read begin, so that the
// tools that read every record of a file by its number do not scan the file
// from its start each time. Known by path, size and modification time.
struct RecordIndex {
    std::string path;
    long long size = -1;
    long long mtime = -1;
    std::vector<long> start;   // start[k]: offset of record k + 1
};

RecordIndex record_index;

bool file_identity(const char* path, long long* size, long long* mtime)
{
    struct stat st;
    if (::stat(path, &st) != 0)
        return false;
    *size = static_cast<long long>(st.st_size);
    *mtime = static_cast<long long>(st.st_mtime);
    return true;
}

// Scans the file once for lines that begin with "$$$$"; a line ends at LF,
// CR or CR LF, as read_line has it.
void build_index(FILE* f, RecordIndex& idx)
{
    idx.start.assign(1, 0L);
    const std::size_t block = std::size_t{1} << 16;
    const std::unique_ptr<char[]> buf(new char[block]);   // not cleared: only what fread wrote is read
    long pos = 0;
    bool at_line_start = true;
    int dollars = 0;          // "$" characters seen at the start of this line
    bool in_separator = false;
    bool last_cr = false;
    size_t got;
    std::rewind(f);
    while ((got = std::fread(buf.get(), 1, block, f)) > 0) {
        // Without a CR in the block, the rest of a line that does not start
        // a separator is passed over to its LF in one step.
        const bool no_cr = std::memchr(buf.get(), '\r', got) == nullptr;
        for (size_t k = 0; k < got; ++k, ++pos) {
            if (no_cr && !at_line_start) {
                const void* lf = std::memchr(buf.get() + k, '\n', got - k);
                const size_t to = lf != nullptr ? static_cast<size_t>(static_cast<const char*>(lf) - buf.get()) : got;
                pos += static_cast<long>(to - k);
                k = to;
                if (k == got)
                    break;
            }
            char c = buf[k];
            if (c == '\n' && last_cr) {
                // The LF of a CR LF pair: the record starts after it.
                if (!idx.start.empty() && idx.start.back() == pos)
                    idx.start.back() = pos + 1;
                last_cr = false;
                continue;
            }
            last_cr = c == '\r';
            if (c == '\n' || c == '\r') {
                if (in_separator)
                    idx.start.push_back(pos + 1);
                at_line_start = true;
                dollars = 0;
                in_separator = false;
                continue;
            }
            if (at_line_start) {
                if (c == '$' && dollars < 4) {
                    if (++dollars == 4)
                        in_separator = true;
                    continue;
                }
                at_line_start = false;
            }
        }
    }
    if (in_separator)
        idx.start.push_back(pos);   // a last separator line without a line end
}

// Bytes of a block of BlockLines.
constexpr std::size_t LINE_BLOCK_BYTES = std::size_t{1} << 14;

// The input file a SdfReadSession keeps open.
struct HeldInput {
    BlockLines lines{LINE_BLOCK_BYTES};   // the records' lines, read through the stream
    int sessions = 0;
    std::string path;
    FilePtr file;
    long first = 0;        // where record 1 begins (after a byte-order mark)
    bool indexed = false;  // record_index was built from this file
};

HeldInput held;

} // namespace

SdfReadSession::SdfReadSession() { ++held.sessions; }

SdfReadSession::~SdfReadSession()
{
    if (--held.sessions == 0) {
        held.lines.attach(nullptr);
        held.file.reset();
        held.path.clear();
        held.indexed = false;
    }
}

int read_sdf(int n, int merge)
{
    char path[520];
    join_path(indir, inname, path, sizeof path);
    FilePtr own;
    FILE* f = nullptr;
    // The record's lines: the held file's, which stand where the last record
    // read ended, or those of a file opened for this record alone.
    BlockLines* lines = &held.lines;
    std::unique_ptr<BlockLines> own_lines;
    if (held.sessions > 0 && held.file && held.path == path) {
        f = held.file.get();
        if (n <= 1 && !held.lines.seek(held.first))
            f = nullptr;
    } else {
        if (held.sessions > 0) {
            held.lines.attach(nullptr);
            held.file.reset();
        }
        own = open_input_file(CAPTION);
        if (!own)
            return 0;
        f = own.get();
        if (held.sessions > 0) {
            held.first = std::ftell(f);
            held.path = path;
            held.indexed = false;
            held.file = std::move(own);
            held.lines.attach(f);
        } else {
            own_lines = std::make_unique<BlockLines>(LINE_BLOCK_BYTES);
            own_lines->attach(f);
            lines = own_lines.get();
        }
    }
    if (f == nullptr)
        return 0;
    if (n < 1)
        n = 1;
    int lineno = 0;
    if (n > 1) {
        const bool trusted = held.sessions > 0 && held.indexed && f == held.file.get();
        long long size = 0, mtime = 0;
        const bool known = !trusted && file_identity(path, &size, &mtime);
        if (!trusted &&
            (!known || record_index.path != path || record_index.size != size || record_index.mtime != mtime)) {
            lines->forget();   // the scan moves the file
            build_index(f, record_index);
            record_index.path = known ? path : "";
            record_index.size = known ? size : -1;
            record_index.mtime = known ? mtime : -1;
        }
        if (!trusted && held.sessions > 0 && f == held.file.get())
            held.indexed = true;
        // A record begins after the (n - 1)-th separator, and holds something.
        // A file kept open usually stands where the record begins already
        // (the last record was read through its "$$$$"): no seek then.
        if (static_cast<size_t>(n) > record_index.start.size() ||
            (lines->where() != record_index.start[n - 1] && !lines->seek(record_index.start[n - 1]))) {
            char msg[120];
            std::snprintf(msg, sizeof msg, "The file holds no record %d.", n);
            show_error(msg, CAPTION);
            return 0;
        }
        lineno = NO_LINE_NUMBERS;
    }
    SdfRecord rec;
    if (!parse_record(*lines, rec, lineno))
        return 0;
    own.reset();
    // A record of no atoms would leave nothing to show: refused, the
    // structure kept.
    if (rec.atoms.empty()) {
        show_error("The record holds no atoms.", CAPTION);
        return 0;
    }
    if (!record_fits(rec))
        return 0;
    commit_record(rec, merge);
    return 1;
}

int write_sdf()
{
    std::vector<int> number;
    int nwritten = writer_atom_numbers(number, false);
    if (nwritten > MAX_COUNT) {
        show_error("An SD file holds at most 999 atoms. The file was not written.", CAPTION);
        return 0;
    }
    int nbonds = 0;
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        if (!fits_field(atoms[i].x) || !fits_field(atoms[i].y) || !fits_field(atoms[i].z)) {
            show_error("A coordinate is too large for an SD file. The file was not written.", CAPTION);
            return 0;
        }
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (j > i && j <= natom && number[j] != 0)
                ++nbonds;
        }
    }
    if (nbonds > MAX_COUNT) {
        show_error("An SD file holds at most 999 bonds. The file was not written.", CAPTION);
        return 0;
    }
    char* lf = std::strchr(title, '\n');
    if (lf != nullptr)
        *lf = '\0';
    if (title[0] == '\0')
        std::snprintf(title, sizeof title, "%s", "SDF Unknow structure");

    SaveFile f = open_output_file(CAPTION);
    if (!f)
        return 0;
    FILE* out = f.get();
    std::fprintf(out, "%s\n", title);
    std::fprintf(out, " VORANEX  v%5.2f   1.00000     0.00000\n", VORANEX_FILE_VERSION);
    std::fprintf(out, "\n");
    std::fprintf(out, "%3d%3d  0  0  0  0              1 V2000\n", nwritten, nbonds);
    std::vector<std::pair<int, int>> charged;
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        int fc = written_charge(i);
        int code = (fc >= -3 && fc <= 3 && fc != 0) ? 4 - fc : 0;
        if (fc != 0)
            charged.emplace_back(number[i], fc);
        std::fprintf(out, "%10.4f%10.4f%10.4f %-3s 0  %d  0  0  0  0 \n", atoms[i].x, atoms[i].y, atoms[i].z,
                     element_symbol(atoms[i].atnum - 1), code);
    }
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (j > i && j <= natom && number[j] != 0)
                std::fprintf(out, "%3d%3d%3d  0\n", number[i], number[j], atoms[i].bo[k]);
        }
    }
    for (size_t k = 0; k < charged.size(); k += 8) {
        size_t m = std::min<size_t>(8, charged.size() - k);
        std::fprintf(out, "M  CHG%3d", static_cast<int>(m));
        for (size_t e = k; e < k + m; ++e)
            std::fprintf(out, " %3d %3d", charged[e].first, charged[e].second);
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "M  END\n");
    std::fprintf(out, ">  <name>\n");
    std::fprintf(out, "%s\n", title);
    std::fprintf(out, "\n");
    std::fprintf(out, "$$$$\n");
    return f.commit() ? 1 : 0;
}
