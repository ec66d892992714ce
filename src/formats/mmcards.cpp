// MM2 and MM3 card files. The MM3 atom card puts the element symbol in
// columns 32-33 and the type in 34-36, so three-digit types read back as
// written; pi flags continue on further cards of 80 for atoms past 140.
// A file is parsed whole before any atom is made.
#include "formats/mmcards.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "formats/cardlines.h"
#include "base/cleantitle.h"
#include "base/linereader.h"
#include "formats/qfxcard.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/typexref.h"
#include "forcefield/typing/typing.h"
#include "formats/convent.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "model/elements.h"
#include "model/qfxtypes.h"
#include "ui/msgbox.h"
#include "model/toolstate.h"

namespace {

// Converts between the atom tables and fixed-column card files. Each writer first runs its check
// of coordinates and types, so a refusal comes before the output file is opened; the stream writer
// then puts out header, pi flags, control card, bond lists and atom cards in that order. Reading
// takes the cards in the same order: Mm3Parser fills an Mm3File, and only then does
// read_mm3_stream make atoms and bonds, undoing the new atoms when one cannot be made. In the MM3
// writer the vector number maps table index to file number, with 0 for an atom left out.
constexpr const char* MM2_CAPTION = "MM2 Setup";
constexpr const char* MM3_CAPTION = "MM3 Setup";
constexpr const char* READ_CAPTION = "File Read Error";
constexpr int PI_FIRST_CARD = 60;
constexpr int CARD_WIDTH = 80;
constexpr int TITLE_COLS = 60;
constexpr int MAX_CARD_COUNT = 9999;   // the MM3 control card has 4 columns for the card count
constexpr int MM3_LONE_PAIR = 20;      // the MM3 program's lone-pair type

// The limits are where "%10.5f" still gives ten characters after rounding: 9999.999994 prints as
// 9999.99999, while 9999.999995 could round up to 10000.00000 and push the later columns along.
// Infinities and NaN are refused too.
bool fits_f10_5(double v) { return std::isfinite(v) && v >= -999.999994 && v <= 9999.999994; }

// An empty number means that the file holds every atom under its own index; otherwise atoms
// numbered 0 are skipped, since their coordinates are not written.
bool coords_fit(const std::vector<int>& number, const char* caption)
{
    for (int i = 1; i <= natom; ++i) {
        if (!number.empty() && number[i] == 0)
            continue;
        if (!fits_f10_5(atoms[i].x) || !fits_f10_5(atoms[i].y) || !fits_f10_5(atoms[i].z)) {
            char msg[128];
            std::snprintf(msg, sizeof msg, "The coordinates of atom %d do not fit the card columns.", i);
            show_error(msg, caption);
            return false;
        }
    }
    return true;
}

// Header: the title cut to its 60 columns, so that the pi flag and the atom
// count stay in columns 61 and 62-65 whatever the title.
void put_header(FILE* f, bool pi, int count)
{
    std::fprintf(f, "%-60.60s%d%4d %d  %d %d  %d%-5.0f\n", title, pi ? 1 : 0, count, 3, 0, 0, 0, 999.0);
}

void put_lists(FILE* f, const CardLists& lists)
{
    for (const auto& card : lists.cards) {
        for (int a : card)
            std::fprintf(f, "%5d", a);
        std::fputc('\n', f);
    }
    // Pairs go CARD_PAIRS to a line. The second test ends a part-filled last line without adding a
    // blank one when the last line is full, and no pairs give no line.
    for (size_t p = 0; p < lists.pairs.size(); ++p) {
        std::fprintf(f, "%5d%5d", lists.pairs[p].first, lists.pairs[p].second);
        if (p % CARD_PAIRS == CARD_PAIRS - 1 || p + 1 == lists.pairs.size())
            std::fputc('\n', f);
    }
}

// Pi flags of the atoms written, by file number (1-based).
std::vector<char> pi_marks(const std::vector<int>& number, int count)
{
    std::vector<char> m(static_cast<size_t>(count) + 1, 0);
    for (int i = 1; i <= natom; ++i) {
        int k = number.empty() ? i : number[i];
        if (k > 0 && (atoms[i].flags & AF_PI))
            m[k] = 1;
    }
    return m;
}

// Positions past the last atom are written as F, so the card keeps its width and whatever follows
// stays in its columns: 12 atoms on the first card give 12 flags and 48 fillers.
void put_flags(FILE* f, const std::vector<char>& m, int first, int n)
{
    for (int k = 0; k < n; ++k) {
        int i = first + k;
        std::fputc(i < static_cast<int>(m.size()) && m[i] ? 'T' : 'F', f);
    }
}

bool any_pi(const std::vector<char>& m, int from)
{
    for (size_t i = static_cast<size_t>(from); i < m.size(); ++i)
        if (m[i])
            return true;
    return false;
}

} // namespace

// Copies up to eight characters into a zero-filled buffer, so that digits of the next field are
// not taken along and a short card just ends the number early. A pos beyond the card leaves the
// buffer empty and gives 0.
float parse_float8(const char* card, int pos)
{
    char buf[9] = {};
    size_t len = std::strlen(card);
    for (int k = 0; k < 8 && static_cast<size_t>(pos + k) < len; ++k)
        buf[k] = card[pos + k];
    return static_cast<float>(std::strtod(buf, nullptr));
}

int parse_int4(const char* card, int pos)
{
    char buf[5] = {};
    size_t len = std::strlen(card);
    for (int k = 0; k < 4 && static_cast<size_t>(pos + k) < len; ++k)
        buf[k] = card[pos + k];
    return static_cast<int>(std::strtol(buf, nullptr, 10));
}

// ---------------------------------------------------------------------------
// MM2

bool mm2_writable()
{
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].type_qfx >= METAL_TYPE) {
            show_error("MM2 file does not support metal atoms", MM2_CAPTION);
            return false;
        }
    // MM2 files number the atoms as the tables do, so the empty vector has every atom checked.
    return coords_fit({}, MM2_CAPTION);
}

void write_mm2_stream(FILE* f)
{
    std::vector<char> pi = pi_marks({}, natom);
    const bool anypi = any_pi(pi, 1);
    CardLists lists;
    generate_lists(lists);
    put_header(f, anypi, natom);
    if (anypi) {
        // MM2 takes pi flags for atoms 1-140 only.
        put_flags(f, pi, 1, PI_FIRST_CARD);
        std::fprintf(f, "%2d\n", 1);
        // The second card covers atoms 61 to 140 and is written as soon as there is a 61st atom,
        // even when it holds no pi atom.
        if (natom > PI_FIRST_CARD) {
            put_flags(f, pi, PI_FIRST_CARD + 1, CARD_WIDTH);
            std::fputc('\n', f);
        }
    }
    std::fprintf(f, "%5d%20s%5d%5d%5d%5d%5d%5d%5d%5d%10d%5d\n", static_cast<int>(lists.cards.size()), "",
                 static_cast<int>(lists.pairs.size()), 0, 0, 0, 0, 0, 0, 0, 1, 0);
    put_lists(f, lists);
    for (int i = 1; i <= natom; i += 2) {
        const Atom& a = atoms[i];
        std::fprintf(f, "%10.5f%10.5f%10.5f%5d", a.x, a.y, a.z, a.type_qfx);
        if (i + 1 <= natom) {
            const Atom& b = atoms[i + 1];
            std::fprintf(f, "     %10.5f%10.5f%10.5f%5d", b.x, b.y, b.z, b.type_qfx);
        }
        std::fputc('\n', f);
    }
}

int write_mm2()
{
    if (!mm2_writable())
        return 0;
    SaveFile f = open_output_file(MM2_CAPTION);
    if (!f)
        return 0;
    write_mm2_stream(f.get());
    return f.commit() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// MM3

bool mm3_writable()
{
    std::vector<int> number;
    writer_atom_numbers(number);
    if (!coords_fit(number, MM3_CAPTION))
        return false;
    for (int i = 1; i <= natom; ++i)
        if (number[i] > 0 && atoms[i].atnum < 1 && atoms[i].type_qfx != LONE_PAIR && atoms[i].type_qfx != 0) {
            // Neither an element nor a lone pair: nothing the reader could make.
            char msg[160];
            std::snprintf(msg, sizeof msg, "Atom %d has no element (QFX type %d); an MM3 file cannot hold it.", i,
                          atoms[i].type_qfx);
            show_error(msg, MM3_CAPTION);
            return false;
        }
    // The type is written with "%3d" in columns 34-36; a fourth digit would lengthen the card.
    for (int i = 1; i <= natom; ++i)
        if (number[i] > 0 && (atoms[i].type_mm3 < 0 || atoms[i].type_mm3 > 999)) {
            char msg[128];
            std::snprintf(msg, sizeof msg, "The MM3 type of atom %d does not fit the card columns.", i);
            show_error(msg, MM3_CAPTION);
            return false;
        }
    // The lists are built here only to count the cards; write_mm3_stream builds them again.
    CardLists lists;
    generate_lists(lists, number);
    if (static_cast<int>(lists.cards.size()) > MAX_CARD_COUNT) {
        show_error("The structure needs more connected-atom cards than an MM3 file holds.", MM3_CAPTION);
        return false;
    }
    return true;
}

void write_mm3_stream(FILE* f)
{
    std::vector<int> number;
    const int count = writer_atom_numbers(number);
    std::vector<char> pi = pi_marks(number, count);
    const bool anypi = any_pi(pi, 1);
    const bool more = any_pi(pi, PI_FIRST_CARD + 1);
    CardLists lists;
    generate_lists(lists, number);
    put_header(f, anypi, count);
    if (anypi) {
        put_flags(f, pi, 1, PI_FIRST_CARD);
        // After the 60 flags come eight fields of two columns and four of one, 20 in all, which
        // puts the continuation flag in column 80, where Mm3Parser looks for it.
        std::fprintf(f, "%2d%2d%2d%2d%2d%2d%2d%2d%1d%1d%1d%1d\n", 1, 0, 0, 0, 5, 8, 0, 0, 0, 0, 0, more ? 1 : 0);
        if (more)
            for (int first = PI_FIRST_CARD + 1; first <= count; first += CARD_WIDTH) {
                put_flags(f, pi, first, CARD_WIDTH);
                std::fputc('\n', f);
            }
    }
    // The reader depends on these widths: the card count is in columns 2-5, and 5 blanks, the 7
    // characters of 0.00008 and 8 more blanks bring the pair count to columns 26-30.
    std::fprintf(f, "%1d%4d%5s%4.5f%8s%5d%5d%5d%5d%5d%5d%5d%5d%10d%5d\n", 0, static_cast<int>(lists.cards.size()), "",
                 0.00008, "", static_cast<int>(lists.pairs.size()), 0, 0, 0, 0, 0, 0, 0, 1, 0);
    put_lists(f, lists);
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        const Atom& a = atoms[i];
        if (a.atnum < 1 && a.type_mm3 == 0 && (a.type_qfx == LONE_PAIR || a.type_qfx == 0)) {
            // A lone pair (the MM3 column has no type for one: 0) as the MM3
            // program numbers lone pairs; read back as the QFX lone pair.
            std::fprintf(f, "%10.5f%10.5f%10.5f %-2.2s%3d\n", a.x, a.y, a.z, "Lp", MM3_LONE_PAIR);
            continue;
        }
        const char* sym = a.atnum >= 1 ? element_symbol(a.atnum - 1) : "Du";
        std::fprintf(f, "%10.5f%10.5f%10.5f %-2.2s%3d\n", a.x, a.y, a.z, sym, a.type_mm3);
    }
}

int MOD2MM3()
{
    if (!mm3_writable())
        return 0;
    SaveFile f = open_output_file(MM3_CAPTION);
    if (!f)
        return 0;
    write_mm3_stream(f.get());
    return f.commit() ? 1 : 0;
}

namespace {

struct Mm3Atom {
    double x, y, z;
    char symbol[3];
    int type;
};

// Holds a complete file before the tables are touched. pi and at have count + 1 entries, with
// entry 0 unused.
struct Mm3File {
    std::string title;
    int count = 0;
    std::vector<char> pi;
    std::vector<CardBond> bonds;   // file numbers
    std::vector<Mm3Atom> at;       // 1-based
};

class Mm3Parser : public CardLines {
public:
    Mm3Parser(FILE* f, Mm3File& m) : CardLines(f, "MM3"), m_(m) {}
    bool parse();
    // Set when the header gives no usable atom count, so that the caller asks for the file type to
    // be checked instead of showing msg.
    bool count_error = false;

private:
    Mm3File& m_;
    void take_pi(int first, int n)
    {
        // Stops at the end of a short line or at the last atom, whichever comes first; flags not
        // reached keep the 0 from parse.
        for (int k = 0; k < n && first + k <= m_.count && line_[k]; ++k)
            m_.pi[first + k] = (line_[k] == 'T' || line_[k] == 't');
    }
};

// Takes the cards strictly in file order, since the counts and flags read decide how many cards
// follow. Returns false at the first bad card, with count_error set or the reason left for the
// caller.
bool Mm3Parser::parse()
{
    if (!next("the file is empty"))
        return false;
    char t[TITLE_COLS + 1];
    size_t len = std::strlen(line_);
    copy_field(static_cast<int>(std::min<size_t>(TITLE_COLS, len)), line_, t);
    clean_title(t);
    m_.title = t;
    int piflag = 0;
    // The count is written "%4d" after the pi flag: four columns, more for a
    // count that does not fit them.
    bool counted = false;
    if (len > 61) {
        char* end = nullptr;
        long v = std::strtol(line_ + 61, &end, 10);
        // The number must be followed by a blank or the line's end, so "12x" is refused; the range
        // check comes before the cast to int.
        counted = end != line_ + 61 && (*end == '\0' || *end == ' ') && v >= -99999999 && v <= 99999999;
        m_.count = counted ? static_cast<int>(v) : 0;
    }
    if (!card_int(line_, 61, 1, &piflag) || !counted || m_.count < 1 || m_.count >= MAXATOM) {
        count_error = true;
        return false;
    }
    const int cnt = m_.count;
    m_.pi.assign(static_cast<size_t>(cnt) + 1, 0);
    if (piflag == 1) {
        if (!next("the file ends in the pi cards"))
            return false;
        take_pi(1, PI_FIRST_CARD);
        int more = 0;
        if (!card_int(line_, 80, 1, &more))
            return fail("bad pi card");
        // A set flag promises at least one more card, so one is read even when the count is 60 or
        // less.
        if (more == 1)
            for (int first = PI_FIRST_CARD + 1; first <= cnt || first == PI_FIRST_CARD + 1; first += CARD_WIDTH) {
                if (!next("the file ends in the pi cards"))
                    return false;
                take_pi(first, CARD_WIDTH);
            }
    }
    if (!next("the file ends before the control card"))
        return false;
    int ncards = 0, npairs = 0;
    // Limits the counts against the atom count before the cards are read: 10 atoms allow at most
    // 21 cards and 10 pairs.
    if (!card_int(line_, 2, 4, &ncards) || !card_int(line_, 26, 5, &npairs) || ncards < 0 || npairs < 0 ||
        ncards > 2 * cnt + 1 || npairs > cnt)
        return fail("bad control card");
    if (!read_bond_cards(ncards, npairs, cnt, m_.bonds))
        return false;
    m_.at.assign(static_cast<size_t>(cnt) + 1, Mm3Atom{});
    for (int i = 1; i <= cnt; ++i) {
        if (!next("the file ends in the atom cards"))
            return false;
        Mm3Atom& a = m_.at[i];
        if (!card_real(line_, 1, 10, &a.x) || !card_real(line_, 11, 10, &a.y) || !card_real(line_, 21, 10, &a.z) ||
            !card_int(line_, 34, 3, &a.type) || std::strlen(line_) < 34)
            return fail("bad atom card");
        if (std::fabs(a.x) > 1e6 || std::fabs(a.y) > 1e6 || std::fabs(a.z) > 1e6 || a.type < 0)
            return fail("bad atom card");
        // Columns 32 and 33. A blank first column means no symbol; a blank second one leaves a
        // one-letter symbol.
        char s0 = line_[31], s1 = std::strlen(line_) > 32 ? line_[32] : ' ';
        a.symbol[0] = (s0 == ' ') ? '\0' : s0;
        a.symbol[1] = (s0 == ' ' || s1 == ' ') ? '\0' : s1;
        a.symbol[2] = '\0';
        if (a.symbol[0] != '\0' && !std::isalpha(static_cast<unsigned char>(a.symbol[0])))
            return fail("bad element symbol");
        if (a.symbol[1] != '\0' && !std::isalpha(static_cast<unsigned char>(a.symbol[1])))
            return fail("bad element symbol");
    }
    return true;
}

} // namespace

int read_mm3_stream(FILE* f, int merge)
{
    if (f == nullptr)
        return 0;
    merge = merge ? 1 : 0;
    auto file = std::make_unique<Mm3File>();
    Mm3Parser ps(f, *file);
    if (!ps.parse()) {
        if (ps.count_error)
            show_error("Error reading number of atoms. File will not be read. Please check file type", READ_CAPTION);
        else
            show_error(ps.msg, READ_CAPTION);
        return 0;
    }
    const Mm3File& m = *file;
    // New atoms go after the existing ones; old is both the offset of the file numbers and the
    // point to return to on failure.
    const int old = natom;
    const Substructures substr_before = substr;   // makeatom marks slot 0 in use
    if (!check_atom_room(m.count, READ_CAPTION))
        return 0;
    const uint32_t mask = read_substr_mask(merge);
    for (int i = 1; i <= m.count; ++i) {
        const Mm3Atom& a = m.at[i];
        // Types from METAL_TYPE up keep their number as QFX types; the others go through the
        // table, and a result of 0 or less leaves the symbol to decide.
        int q = a.type >= METAL_TYPE ? a.type : mm3_to_qfx_type(a.type);
        int k = -1;
        Status why;
        if (q > 0)
            k = makeatom_fftype(q, FF_QFX, a.x, a.y, a.z, "", why);
        else if (a.symbol[0] != '\0')
            k = makeatom(0, a.x, a.y, a.z, a.symbol, why);
        // An atom of neither a known type nor a known element is refused
        // rather than kept as an empty record.
        if (k == old + i && q <= 0 && atoms[k].atnum == 0 && atoms[k].type_qfx == 0)
            k = -1;
        // File atom i must land at old + i, because the bonds below are shifted by old alone: with
        // 10 atoms present, file atom 3 has to become 13.
        if (k != old + i) {
            show_status(why);
            discard_atoms_after(old, substr_before);
            char msg[160];
            std::snprintf(msg, sizeof msg, "Error reading MM3 file - atom %d (MM3 type %d) could not be made", i,
                          a.type);
            show_error(msg, READ_CAPTION);
            return 0;
        }
        // The loaded MM3 types have no lone pair: its column holds 0, as
        // for a lone pair typed in the program.
        store_fftypes(k, q, q == LONE_PAIR && a.type == MM3_LONE_PAIR ? 0 : a.type, 0, 0, 0);
        atoms[k].substr = mask;
        if (m.pi[i])
            atoms[k].flags |= AF_PI;
        if (atoms[k].type_qfx == 200)
            std::snprintf(atoms[k].name, sizeof atoms[k].name, "%s", "Du");
    }
    std::vector<CardBond> bonds;
    for (const CardBond& c : m.bonds)
        add_card_bond(bonds, c.a + old, c.b + old, c.order);
    if (!make_card_bonds(bonds)) {
        discard_atoms_after(old, substr_before);
        show_error("Error reading MM3 file - bonds that cannot be made (too many neighbours)", READ_CAPTION);
        return 0;
    }
    // The cards give the bonds but not their orders: the multiple bonds are
    // perceived from the bond lengths, as for any file without orders.
    assign_multiple_bonds(old + 1, natom);
    // Only a read into emptied tables takes over the title; a merged structure gives its first 20
    // characters to the current substructure as a name.
    if (merge == 0)
        std::snprintf(title, sizeof title, "%s", m.title.c_str());
    else if (substr.cur >= 0 && substr.cur < MAXSUBSTR)
        std::snprintf(substr.name[substr.cur], sizeof substr.name[substr.cur], "%.20s",
                      m.title.empty() ? "Substruct" : m.title.c_str());
    // Looks at the new atoms only and does not clear the flag, so a setting from the structure
    // already present is kept.
    for (int i = old + 1; i <= natom; ++i)
        if (atoms[i].type_qfx == 5 || atoms[i].type_qfx == LONE_PAIR || atoms[i].type_qfx == 36)
            toolstate.hydrogens = 1;
    // A status from the typing is shown, but the atoms stay and the read still counts as done.
    show_status(FField(FF_QFX));
    return 1;
}

int mm3_read(int merge)
{
    FilePtr f = open_input_file(READ_CAPTION);
    if (!f)
        return 0;
    return read_mm3_stream(f.get(), merge);
}
