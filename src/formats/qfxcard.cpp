// Reading and writing the QFX card format. A block is parsed and checked
// whole before any atom is made, so a damaged file leaves every table as it
// was; the writer checks that the structure fits the card columns before it
// opens the file, so an existing file is never emptied by a refused save.
#include "formats/qfxcard.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "calc/calc.h"
#include "model/restraints.h"
#include "base/cleantitle.h"
#include "base/fileio.h"
#include "formats/cardlines.h"
#include "base/filestate.h"
#include "base/fileformats.h"
#include "base/linereader.h"
#include "forcefield/ffield.h"
#include "formats/convent.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "model/qfxtypes.h"
#include "ui/msgbox.h"
#include "base/log.h"
#include "model/toolstate.h"

// A read without merge sets this from column 75 of the header card, and a merge leaves it alone.
// The writer does not consult it: write_qfx_stream works out its own flag from the QFX types of
// the atoms.
int tsflag = 0;

void clear_tsflag() { tsflag = 0; }

namespace {

constexpr const char* CAPTION = "QFX File Setup";
constexpr double DEFAULT_DIELECTRIC = 1.5;
constexpr int PI_FIRST_CARD = 60;      // pi flags on the first pi card
constexpr int CARD_WIDTH = 80;
// The largest code for partner 999 is 99900 plus 30 for the metal and 7 for the order, 99937,
// which fills the five columns. Partner 1000 would need six digits and push every later field of
// the card to the right.
constexpr int MAX_PARTNER = 999;       // partner*100 + code must fit 5 columns
constexpr int DRIVERS_ON_CARD = 2;

// Atoms that carry a card of coordinated bonds in the metal section.
bool section_metal_type(int t) { return t >= METAL_TYPE || (t >= 80 && t <= 82); }
// The limits are where %10.5f still rounds to ten characters: 9999.999994 prints as 9999.99999,
// while 9999.999996 would print as 10000.00000, eleven characters, and shift the columns after it.
// NaN and infinity are refused too.
bool fits_f10_5(double v) { return std::isfinite(v) && v >= -999.999994 && v <= 9999.999994; }

// Metal code of a coordinate card from the AF_METAL bits.
int metal_code(uint32_t f)
{
    // The order of the tests matters. Bits 1, 2 and 4 without 3 fail the first two tests and give
    // 30, while 1, 2 and 3 together give 20 whether or not bit 4 is set.
    if ((f & AF_METAL2) && !(f & AF_METAL1))
        return 10;
    if ((f & AF_METAL1) && (f & AF_METAL2) && (f & AF_METAL3))
        return 20;
    if ((f & AF_METAL4) && !(f & AF_METAL3))
        return 30;
    return 0;
}
// Turns the tens digit of a coordinate card's code back into flag bits, so it must stay in step
// with metal_code: 10, 20 and 30 there are 1, 2 and 3 here. Parser::parse refuses a tens digit
// above 3, so the default case stands for 3 alone.
uint32_t metal_bits(int tens)
{
    switch (tens) {
    case 0: return AF_METAL1;
    case 1: return AF_METAL2;
    case 2: return AF_METAL1 | AF_METAL2 | AF_METAL3;
    default: return AF_METAL1 | AF_METAL2 | AF_METAL4;
    }
}

// The bond partner of each atom: the first bond of order 2 to 8 to an atom
// that has no partner yet, written on the lower atom's card.
std::vector<int> partners()
{
    std::vector<int> partner(static_cast<size_t>(natom) + 1, 0);
    std::vector<char> taken(static_cast<size_t>(natom) + 1, 0);
    // Atoms are taken in rising order and both ends of a pair are marked as taken, so an atom is
    // in at most one pair. That is what a card has room for: one partner code per atom.
    for (int i = 1; i <= natom; ++i) {
        if (taken[i])
            continue;
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k], o = atoms[i].bo[k];
            // Order 9, a coordinated bond, is shut out here because the metal section carries it.
            // The range test on j also keeps empty neighbour slots from indexing the taken table.
            if (j <= 0 || j > natom || o < 2 || o > 8 || taken[j])
                continue;
            partner[i] = j;
            taken[i] = taken[j] = 1;
            break;
        }
    }
    return partner;
}

// The partner code is on the lower atom's card; a partner below the atom
// (possible when the lower atom was taken first) is written on its card.
struct PartnerCode {
    std::vector<int> code;   // per atom: partner*100 + order-1, 0 = none
};
// A double bond between atoms 3 and 7 gives code[3] = 7*100 + 1 = 701. The tens digit stays 0 so
// that write_qfx_stream can add a metal code to it; with 20 added the card shows 721.
PartnerCode partner_codes()
{
    PartnerCode pc;
    pc.code.assign(static_cast<size_t>(natom) + 1, 0);
    std::vector<int> p = partners();
    for (int i = 1; i <= natom; ++i) {
        int j = p[i];
        if (j == 0)
            continue;
        int order = 1;
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[i].iat[k] == j)
                order = atoms[i].bo[k];
        // The reader refuses a partner number that is not above the atom's own, so the code must
        // go to the lower atom whichever end the pair was found from.
        int lo = std::min(i, j), hi = std::max(i, j);
        pc.code[lo] = hi * 100 + order - 1;
    }
    return pc;
}

// Writes exactly count characters, with F for positions beyond the last atom. The pi card depends
// on this padding: its settings start at column 61 even when the structure has only ten atoms.
void put_flags(FILE* f, const std::vector<char>& marks, int first, int count)
{
    for (int k = 0; k < count; ++k) {
        int i = first + k;
        std::fputc(i < static_cast<int>(marks.size()) && marks[i] ? 'T' : 'F', f);
    }
}

// Cards of 80 "T"/"F" characters for atoms 1..natom (at least one card).
void put_flag_cards(FILE* f, const std::vector<char>& marks)
{
    // Rounds up: 80 atoms take one card and 81 take two. The minimum of one matches
    // Parser::flag_cards, which reads at least one card when it is called with first_width 0.
    int cards = std::max(1, (natom + CARD_WIDTH - 1) / CARD_WIDTH);
    for (int c = 0; c < cards; ++c) {
        put_flags(f, marks, 1 + c * CARD_WIDTH, CARD_WIDTH);
        std::fputc('\n', f);
    }
}

std::vector<char> flag_marks(uint32_t bit)
{
    std::vector<char> m(static_cast<size_t>(natom) + 1, 0);
    for (int i = 1; i <= natom; ++i)
        m[i] = (atoms[i].flags & bit) ? 1 : 0;
    return m;
}

bool any_flag(uint32_t bit)
{
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].flags & bit)
            return true;
    return false;
}

void refuse(const char* msg) { show_error(msg, CAPTION); }

} // namespace

// ---------------------------------------------------------------------------
// Shared card helpers

void copy_field(int len, const char* src, char* dst)
{
    // This is a plain copy of len bytes that does not stop at a terminator. The caller must make
    // sure that src holds len bytes and that dst has room for len + 1.
    std::memcpy(dst, src, static_cast<size_t>(len));
    dst[len] = '\0';
}

void blank_fill(int len, char* buf) { std::memset(buf, ' ', static_cast<size_t>(len)); }

namespace {

// Columns col..col+width-1 of line (1-based), cut at the line's end.
std::string columns(const char* line, int col, int width)
{
    // A line that ends before the field gives an empty string, which card_int and card_real take
    // as a blank field worth 0. Short cards with trailing fields left off are therefore readable.
    size_t len = std::strlen(line);
    size_t start = static_cast<size_t>(col - 1);
    if (start >= len)
        return std::string();
    return std::string(line + start, std::min(static_cast<size_t>(width), len - start));
}

bool blank(const std::string& s)
{
    for (char c : s)
        if (c != ' ' && c != '\t')
            return false;
    return true;
}

} // namespace

// Reads an integer from fixed columns. A blank or absent field is 0 and counts as success, so a
// caller that cannot accept 0 must test for it. False means that the field holds something other
// than one number in range.
bool card_int(const char* line, int col, int width, int* value)
{
    std::string s = columns(line, col, width);
    *value = 0;
    if (blank(s))
        return true;
    const char* p = s.c_str();
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p)
        return false;
    // Only blanks may follow the number. A field such as "12 3" or "1.5" is refused instead of
    // being read as 12 or 1, which catches cards whose columns have slipped.
    for (; *end; ++end)
        if (*end != ' ' && *end != '\t')
            return false;
    // This range test must come before the cast, since long can be wider than int and strtol
    // returns its extreme value on overflow.
    if (v < -9999999 || v > 99999999)
        return false;
    *value = static_cast<int>(v);
    return true;
}

bool card_real(const char* line, int col, int width, double* value)
{
    std::string s = columns(line, col, width);
    *value = 0.0;
    if (blank(s))
        return true;
    const char* p = s.c_str();
    char* end = nullptr;
    double v = std::strtod(p, &end);
    // strtod accepts words such as "nan" and "inf" as numbers, so the finite test is needed to
    // keep them out of coordinates and radii.
    if (end == p || !std::isfinite(v))
        return false;
    for (; *end; ++end)
        if (*end != ' ' && *end != '\t')
            return false;
    *value = v;
    return true;
}

// Undoes a partly made read: clears the records above last_kept, then puts back the atom count and
// the substructure table. It does not touch the atoms that are kept, which suffices for
// read_qfx_stream because the bonds it makes join only atoms of the new block.
void discard_atoms_after(int last_kept, const Substructures& before)
{
    for (int i = last_kept + 1; i <= natom && i < MAXATOM; ++i)
        clear_atom_record(i);
    natom = last_kept;
    substr = before;
}

void add_card_bond(std::vector<CardBond>& bonds, int a, int b, int order)
{
    // Storing the lower atom first makes 7-3 and 3-7 the same entry, so that make_card_bonds finds
    // duplicates side by side after its sort.
    bonds.push_back({std::min(a, b), std::max(a, b), order});
}

// Stops at the first bond that make_bond refuses and leaves those already made in place. The
// caller must then remove the new atoms, as read_qfx_stream does with discard_atoms_after.
bool make_card_bonds(const std::vector<CardBond>& in)
{
    std::vector<CardBond> bonds = in;
    std::sort(bonds.begin(), bonds.end(), [](const CardBond& x, const CardBond& y) {
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    });
    for (size_t k = 0; k < bonds.size();) {
        // A bond named twice (a chain and a partner code, say) is made once,
        // with the highest order it was given.
        size_t e = k;
        int order = bonds[k].order;
        // Relies on the sort by both atoms. If a chain gives 3-7 with order 1 and a partner code
        // gives 3-7 with order 2, the two entries are neighbours here and one bond of order 2 is
        // made.
        while (e + 1 < bonds.size() && bonds[e + 1].a == bonds[k].a && bonds[e + 1].b == bonds[k].b) {
            ++e;
            order = std::max(order, bonds[e].order);
        }
        if (make_bond(bonds[k].a, bonds[k].b, order) != BOND_MADE)
            return false;
        k = e + 1;
    }
    return true;
}

// Splits the ordinary bonds into chains of atoms and attached pairs. An empty number table means
// that all atoms are written under their own numbers; otherwise number[i] is the number in the
// file and an atom with 0 is left out along with its bonds.
void generate_lists(CardLists& out, const std::vector<int>& number)
{
    out.cards.clear();
    out.pairs.clear();
    auto num = [&](int i) { return number.empty() ? i : number[i]; };
    auto kept = [&](int i) { return number.empty() || number[i] > 0; };

    // Ordinary (not coordinated) neighbours of each atom written.
    std::vector<int> degree(static_cast<size_t>(natom) + 1, 0);
    // The degrees must be complete before any bond is sorted into chains or pairs, because that
    // choice looks at both ends. Coordinated bonds do not count, so a metal with no other kind of
    // bond has degree 0.
    for (int k = 1; k <= natom; ++k) {
        if (!kept(k))
            continue;
        for (int s = 0; s < MAXIAT; ++s) {
            int j = atoms[k].iat[s];
            if (j > 0 && j <= natom && atoms[k].bo[s] != 9 && kept(j))
                ++degree[k];
        }
    }
    // Bonds between two atoms with other neighbours go on the cards; a bond
    // to an atom with no other neighbour is an attached pair.
    struct B {
        int lo, hi;
        bool free;
    };
    std::vector<B> bonds;
    for (int k = 1; k <= natom; ++k) {
        if (!kept(k))
            continue;
        for (int s = 0; s < MAXIAT; ++s) {
            int j = atoms[k].iat[s];
            // Taking a bond only from its lower atom lists it once. It also leaves the list sorted
            // by lower atom, which the chain search below relies on.
            if (j < k || j > natom || atoms[k].bo[s] == 9 || !kept(j))
                continue;
            // In ethane the six hydrogens have degree 1, so only the carbon-carbon bond passes
            // this test and the C-H bonds become six attached pairs.
            if (degree[k] <= 1 || degree[j] <= 1)
                continue;
            bonds.push_back({num(k), num(j), true});
        }
    }
    // File numbers keep the atoms' order, so lower stays lower.
    for (size_t first = 0; first < bonds.size(); ++first) {
        // The free flag puts each listed bond into a chain exactly once. A bond already used by an
        // earlier chain cannot start another.
        if (!bonds[first].free)
            continue;
        std::vector<int> card = {bonds[first].lo, bonds[first].hi};
        bonds[first].free = false;
        int end = bonds[first].hi;
        auto append = [&](int atom) {
            // A full card is closed and the next one starts with the atom the chain had reached,
            // so the bond from that atom to the new one is not lost. This needs end to hold the
            // old value still, which is why callers move end only after append.
            if (static_cast<int>(card.size()) == CARD_CHAIN_ATOMS) {
                out.cards.push_back(card);
                card = {end};
            }
            card.push_back(atom);
        };
        // One forward sweep is enough. The bonds are sorted by lower atom and each step moves end
        // to a higher one, so any continuation lies further down the list. Bonds 1-2, 2-3 and 3-4
        // become the chain 1 2 3 4.
        for (size_t b = 0; b < bonds.size(); ++b)
            if (bonds[b].free && bonds[b].lo == end) {
                append(bonds[b].hi);
                bonds[b].free = false;
                end = bonds[b].hi;
            }
        // Adds at most one step back to a lower atom, which closes rings. In a six-membered ring
        // the sweep gives 1 2 3 4 5 6, then the free bond 1-6 appends 1 again. The chain ends
        // there because end is not moved.
        for (size_t b = 0; b < bonds.size(); ++b)
            if (bonds[b].free && bonds[b].hi == end) {
                append(bonds[b].lo);
                bonds[b].free = false;
                break;
            }
        out.cards.push_back(card);
    }
    for (int k = 1; k <= natom; ++k) {
        if (!kept(k) || degree[k] > 1)
            continue;
        int j = 0;
        for (int s = 0; s < MAXIAT && j == 0; ++s)
            if (atoms[k].iat[s] > 0 && atoms[k].bo[s] != 9 && kept(atoms[k].iat[s]))
                j = atoms[k].iat[s];
        // Two atoms bonded only to each other: one pair, from the higher atom.
        if (j != 0 && degree[j] <= 1 && j > k)
            continue;
        // An atom without ordinary neighbours is listed with 0 as its partner: a lone atom 7 gives
        // the pair 0 7. Each atom adds at most one pair, so the count stays within the limit that
        // Parser::parse sets.
        out.pairs.push_back({j == 0 ? 0 : num(j), num(k)});
    }
}

// ---------------------------------------------------------------------------
// Writing

bool qfx_writable()
{
    // These checks only read the structure, and the first failure is shown to the user and ends
    // the test. Anything that would overflow a field must be caught here, because write_qfx_stream
    // prints without checking widths.
    int metals = 0;
    for (int i = 1; i <= natom; ++i)
        if (is_metal(i))
            ++metals;
    if (metals > QFX_MAX_METALS) {
        refuse("QFX format can only handle up to 9 metal atoms\nPlease use VRX format for this file.");
        return false;
    }
    for (int i = 1; i <= natom; ++i)
        if (!fits_f10_5(atoms[i].x) || !fits_f10_5(atoms[i].y) || !fits_f10_5(atoms[i].z) ||
            atoms[i].type_qfx < 1 || atoms[i].type_qfx > 999) {
            char msg[160];
            std::snprintf(msg, sizeof msg,
                          "Atom %d (no QFX type, or coordinates too large) does not fit the QFX coordinate card.\n"
                          "Please use VRX format for this file.",
                          i);
            refuse(msg);
            return false;
        }
    // Coordinated bonds are written on the cards of their metals.
    for (int i = 1; i <= natom; ++i)
        for (int s = 0; s < MAXIAT; ++s) {
            // One end of a section metal type is enough, since that atom's flag cards name the
            // partner. Without such an end the bond would have no card to go on.
            const int j = atoms[i].iat[s];
            if (j > i && j <= natom && atoms[i].bo[s] == 9 && !section_metal_type(atoms[i].type_qfx) &&
                !section_metal_type(atoms[j].type_qfx)) {
                char msg[160];
                std::snprintf(msg, sizeof msg,
                              "QFX format holds coordinated bonds of metal atoms only (atoms %d and %d).\n"
                              "Please use VRX format for this file.",
                              i, j);
                refuse(msg);
                return false;
            }
        }
    PartnerCode pc = partner_codes();
    for (int i = 1; i <= natom; ++i)
        if (pc.code[i] / 100 > MAX_PARTNER) {
            char msg[200];
            std::snprintf(msg, sizeof msg,
                          "QFX format cannot hold the multiple bond of atom %d to atom %d (above 999).\n"
                          "Please use VRX format for this file.",
                          i, pc.code[i] / 100);
            refuse(msg);
            return false;
        }
    return true;
}

// Prints the cards in the fixed order in which Parser::parse reads them, so a card added or moved
// here needs the same change there. The structure should have passed qfx_writable first, as
// MOD2MMP2 arranges.
void write_qfx_stream(FILE* f, int driver)
{
    PartnerCode pc = partner_codes();
    std::vector<int> code = pc.code;
    bool metals = false, ts = false;
    for (int i = 1; i <= natom; ++i) {
        if (section_metal_type(atoms[i].type_qfx))
            metals = true;
        int t = atoms[i].type_qfx;
        if (t == 45 || (t >= 49 && t <= 55))
            ts = true;
        // Adds the metal setting to the tens digit, which partner_codes leaves at 0, so partner,
        // metal and order can be taken apart again when the card is read.
        if (is_metal(i))
            code[i] += metal_code(atoms[i].flags);
    }
    CardLists lists;
    generate_lists(lists);
    const bool hb = any_flag(AF_HBH);
    // Driver entries of this structure's atoms (a stale entry naming atoms
    // that are gone would make a card the reader refuses).
    int drv[DRIVERS_ON_CARD] = {};
    int ndrv = 0;
    for (int d = 0; d < std::clamp(fixtor.count, 0, MAXFIXTOR) && ndrv < DRIVERS_ON_CARD; ++d) {
        // An entry is kept only if its four atoms exist and its start, end and step fit five
        // columns, where -9999 and 99999 are the extremes. Entries that fail are skipped and the
        // next ones move up, so drv holds indexes into fixtor.
        const int at[4] = {fixtor.a[d], fixtor.b[d], fixtor.c[d], fixtor.d[d]};
        bool ok = true;
        for (int k = 0; k < 4; ++k)
            ok = ok && at[k] >= 1 && at[k] <= natom;
        const int v[3] = {fixtor.start[d], fixtor.end[d], fixtor.step[d]};
        for (int k = 0; k < 3; ++k)
            ok = ok && v[k] >= -9999 && v[k] <= 99999;
        if (ok)
            drv[ndrv++] = d;
    }

    // The widths put the atom count in columns 61 to 65, the transition-state flag in 75 and the
    // point of "10." in 80. Parser::header recognises a header by that point when it looks for a
    // later structure, so the card must remain exactly 80 characters up to there.
    std::fprintf(f, "QFX %-56.56s%5d%2d%3d%2d %1d%1d%5s \n", title, natom, 0, 0, 0, 0, ts ? 1 : 0, "10.");
    std::vector<char> pi = flag_marks(AF_PI);
    // The first 60 flags share their card with the settings in columns 61 to 75. Further atoms go
    // on cards of 80, so 60 atoms need no extra card and 61 need one.
    put_flags(f, pi, 1, PI_FIRST_CARD);
    std::fprintf(f, "%2d          %1d%1d%1d\n", 1, hb ? 1 : 0, metals ? 1 : 0, 0);
    for (int first = PI_FIRST_CARD + 1; first <= natom; first += CARD_WIDTH) {
        put_flags(f, pi, first, CARD_WIDTH);
        std::fputc('\n', f);
    }
    // The reader picks up the chain count from column 1, the dielectric constant from 8, the pair
    // count from 26, the electrostatics mode from 51 and the driver count from 76. The other
    // fields are constants that it passes over.
    std::fprintf(f, "%5d%2d%8.1f%5d%5d%5d%5d%5d%5d%5d%5d%5d%5d     %5d%5d\n", static_cast<int>(lists.cards.size()), 0,
                 DEFAULT_DIELECTRIC, 0, 1, static_cast<int>(lists.pairs.size()), 0, 0, 0, 0, ELEC_QQ, 0, 1, 1, ndrv);
    for (const auto& card : lists.cards) {
        for (int a : card)
            std::fprintf(f, "%5d", a);
        std::fputc('\n', f);
    }
    // The line ends after a full card and after the last pair. An empty list prints nothing, not
    // even a blank card.
    for (size_t p = 0; p < lists.pairs.size(); ++p) {
        std::fprintf(f, "%5d%5d", lists.pairs[p].first, lists.pairs[p].second);
        if (p % CARD_PAIRS == CARD_PAIRS - 1 || p + 1 == lists.pairs.size())
            std::fputc('\n', f);
    }
    // Each atom takes 40 columns: three coordinates of ten, then type and code of five. With an
    // odd number of atoms the last card holds only its first half.
    for (int i = 1; i <= natom; i += 2) {
        const Atom& a = atoms[i];
        std::fprintf(f, "%10.5f%10.5f%10.5f%5d%5d", a.x, a.y, a.z, a.type_qfx, code[i]);
        if (i + 1 <= natom) {
            const Atom& b = atoms[i + 1];
            std::fprintf(f, "%10.5f%10.5f%10.5f%5d%5d", b.x, b.y, b.z, b.type_qfx, code[i + 1]);
        }
        std::fputc('\n', f);
    }
    if (hb)
        put_flag_cards(f, flag_marks(AF_HBH));
    if (metals) {
        // Names and radii of types 80, 81 and 82 (the last atom of each), then
        // one set of cards per metal atom marking its coordinated partners.
        for (int t = 80; t <= 82; ++t) {
            const char* name = " ";
            double radius = 0.0;
            for (int i = 1; i <= natom; ++i)
                if (atoms[i].type_qfx == t) {
                    name = atoms[i].name;
                    radius = atoms[i].radius;
                }
            // Written as a negated range so that a NaN radius also becomes 0. The upper limit
            // keeps the number within its eight columns and within what the reader accepts.
            if (!(radius >= 0.0 && radius < 99.0))
                radius = 0.0;
            std::fprintf(f, "%-2.2s%8.5f", name, radius);
        }
        std::fputc('\n', f);
        // The cards do not say which metal they belong to. The reader assigns them by going
        // through the atoms in the same order with the same type test, so the two loops must
        // agree.
        for (int m = 1; m <= natom; ++m) {
            if (!section_metal_type(atoms[m].type_qfx))
                continue;
            std::vector<char> marks(static_cast<size_t>(natom) + 1, 0);
            for (int s = 0; s < MAXIAT; ++s)
                if (atoms[m].iat[s] > 0 && atoms[m].iat[s] <= natom && atoms[m].bo[s] == 9)
                    marks[atoms[m].iat[s]] = 1;
            put_flag_cards(f, marks);
        }
    }
    if (driver != 0 && ndrv > 0) {
        int e[DRIVERS_ON_CARD][7] = {};
        for (int k = 0; k < ndrv; ++k) {
            const int d = drv[k];
            int v[7] = {fixtor.a[d], fixtor.b[d], fixtor.c[d], fixtor.d[d], fixtor.start[d], fixtor.end[d], fixtor.step[d]};
            std::memcpy(e[k], v, sizeof v);
        }
        std::fprintf(f, "%5d%5d%5d%5d     %5d%5d%5d%5d%5d%5d%5d     %5d%5d%5d \n", e[0][0], e[0][1], e[0][2], e[0][3],
                     e[0][4], e[0][5], e[0][6], e[1][0], e[1][1], e[1][2], e[1][3], e[1][4], e[1][5], e[1][6]);
    }
    if (ts) {
        // The blank between the values matters, because the reader takes these twelve numbers one
        // after another with strtod and not by column.
        for (int k = 0; k < 12; ++k)
            std::fprintf(f, k == 0 ? "%5.3f" : " %5.3f", static_cast<double>(tsbonds[k]));
        std::fputc('\n', f);
    }
}

int MOD2MMP2(int driver)
{
    if (!qfx_writable())
        return 0;
    SaveFile f = open_output_file(CAPTION);
    if (!f)
        return 0;
    write_qfx_stream(f.get(), driver);
    return f.commit() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// One coordinate entry as read. In code, the hundreds and above are the bond partner, the tens are
// the metal setting and the units are the bond order less one.
struct QfxAtom {
    double x, y, z;
    int type, code;
};

// Holds one parsed structure apart from the program's own tables. Atom numbers in it run from 1 to
// count as in the file; read_qfx_stream adds the number of atoms already present when it transfers
// them.
struct QfxBlock {
    char head[LINE_MAX_CHARS + 1];
    int count = 0;
    int ts = 0;
    std::vector<char> pi, hbh;
    int planar = 0, hbflag = 0, metalflag = 0, scf = 0;
    int ncards = 0, npairs = 0, elec = 0, ndrv = 0;
    double dielec = DEFAULT_DIELECTRIC;
    std::vector<CardBond> bonds;       // file numbers
    std::vector<QfxAtom> at;           // 1-based (slot 0 unused)
    char mname[3][3] = {};
    double mradius[3] = {};
    std::vector<std::pair<int, int>> coord;   // (metal, partner), file numbers
    int drv[DRIVERS_ON_CARD][7] = {};
    float ts_orders[12] = {};
};

// Reads the cards strictly forward. Each call of next replaces line_, so everything needed from a
// card must be taken before the following one is fetched.
class Parser : public CardLines {
public:
    Parser(FILE* f, QfxBlock& b) : CardLines(f, "QFX"), b_(b) {}
    bool parse(int n);

private:
    QfxBlock& b_;
    bool atom_no(int v, bool zero_ok) const { return (zero_ok && v == 0) || (v >= 1 && v <= b_.count); }
    bool flag_cards(std::vector<char>& marks, int first_width, const char* what);
    bool header(int n);
    void old_metal_types();
};

bool Parser::flag_cards(std::vector<char>& marks, int first_width, const char* what)
{
    // first_width > 0: the first card carries that many flags (the pi card,
    // already read); the rest are cards of 80.
    int done = 0;
    if (first_width > 0) {
        // A card may be shorter than its flags: reading stops at the end of the line and the
        // remaining marks keep the value they had, so callers pass a table filled with 0. The test
        // against count keeps flags beyond the last atom out of it.
        for (int k = 0; k < first_width && k < b_.count && line_[k]; ++k)
            marks[k + 1] = (line_[k] == 'T' || line_[k] == 't');
        done = first_width;
    }
    // With 100 atoms and first_width 60, one more card is read and done becomes 140. The second
    // condition fetches one card even if no flags are due, as the writer puts out at least one.
    while (done < b_.count || (first_width == 0 && done == 0)) {
        if (!next(what))
            return false;
        for (int k = 0; k < CARD_WIDTH && done + k < b_.count && line_[k]; ++k)
            marks[done + k + 1] = (line_[k] == 'T' || line_[k] == 't');
        done += CARD_WIDTH;
    }
    return true;
}

// Older files numbered the three named metals 44, 56 and 57, where they are
// 80, 81 and 82 now; 44, 56 and 57 are aluminium and the cyclobutane and
// cyclobutene carbons. An atom of an old number is taken for the named
// metal only when the metal card names that metal and no atom of the block
// has the new number, which files written now never leave.
void Parser::old_metal_types()
{
    static constexpr int old_type[3] = {44, 56, 57};
    for (int t = 0; t < 3; ++t) {
        if (b_.mname[t][0] == '\0')
            continue;
        bool has_new = false;
        for (int i = 1; i <= b_.count; ++i)
            has_new = has_new || b_.at[i].type == 80 + t;
        if (has_new)
            continue;
        for (int i = 1; i <= b_.count; ++i)
            if (b_.at[i].type == old_type[t])
                b_.at[i].type = 80 + t;
    }
}

bool Parser::header(int n)
{
    int found = 0;
    while (found < n) {
        int cut = 0;
        if (!read_line_checked(f_, line_, &cut)) {
            std::snprintf(msg, sizeof msg, "Error reading QFX file - structure %d not found", n);
            return false;
        }
        ++lineno_;
        size_t len = std::strlen(line_);
        // For the first structure any line is taken as the header, so a file without a mark still
        // opens. Later structures are found by their mark: "QFX ", a leading # or a point in
        // column 80.
        if (n == 1 || std::strncmp(line_, "QFX ", 4) == 0 || line_[0] == '#' || (len >= 80 && line_[79] == '.'))
            ++found;
        // An overlong line matters only if it is the wanted header; those passed over on the way
        // are ignored.
        if (found == n && cut)
            return fail("line too long");
    }
    // The header is kept because later cards overwrite line_, while the title is needed only after
    // the whole block has been accepted.
    std::snprintf(b_.head, sizeof b_.head, "%s", line_);
    if (!card_int(line_, 61, 5, &b_.count))
        return fail("bad atom count");
    if (b_.count < 1) {
        std::snprintf(msg, sizeof msg, "Error reading QFX file - zero atoms");
        return false;
    }
    if (b_.count > MAXATOM_READ) {
        atom_limit_text(b_.count, msg, sizeof msg);
        return false;
    }
    if (!card_int(line_, 75, 1, &b_.ts) || b_.ts < 0 || b_.ts > 1)
        return fail("bad transition-state flag");
    return true;
}

bool Parser::parse(int n)
{
    if (!header(n))
        return false;
    const int cnt = b_.count;
    b_.pi.assign(static_cast<size_t>(cnt) + 1, 0);
    b_.hbh.assign(static_cast<size_t>(cnt) + 1, 0);
    if (!next("the file ends before the pi card"))
        return false;
    // The settings must be read before flag_cards is called, which may fetch more cards and so
    // lose this one.
    if (!card_int(line_, 61, 2, &b_.planar) || !card_int(line_, 73, 1, &b_.hbflag) ||
        !card_int(line_, 74, 1, &b_.metalflag) || !card_int(line_, 75, 1, &b_.scf))
        return fail("bad pi card");
    if (!flag_cards(b_.pi, PI_FIRST_CARD, "the file ends in the pi cards"))
        return false;

    if (!next("the file ends before the control card"))
        return false;
    if (!card_int(line_, 1, 5, &b_.ncards) || !card_real(line_, 8, 8, &b_.dielec) ||
        !card_int(line_, 26, 5, &b_.npairs) || !card_int(line_, 51, 5, &b_.elec) || !card_int(line_, 76, 5, &b_.ndrv))
        return fail("bad control card");
    // Bounds the counts by the number of atoms before they are used to read cards, so a damaged
    // number cannot make the reader run on through the file.
    if (b_.ncards < 0 || b_.ncards > 2 * cnt + 1 || b_.npairs < 0 || b_.npairs > cnt)
        return fail("bad card counts");
    // A blank field reads as 0 and is therefore refused here too.
    if (b_.dielec <= 0.0)
        return fail("bad dielectric constant");
    if (b_.ndrv < 0 || b_.ndrv > MAXFIXTOR)
        return fail("bad dihedral-driver count");

    if (!read_bond_cards(b_.ncards, b_.npairs, cnt, b_.bonds))
        return false;

    b_.at.assign(static_cast<size_t>(cnt) + 1, QfxAtom{});
    for (int i = 1; i <= cnt; i += 2) {
        if (!next("the file ends in the coordinate cards"))
            return false;
        for (int half = 0; half < 2 && i + half <= cnt; ++half) {
            QfxAtom& a = b_.at[i + half];
            int c0 = 1 + 40 * half;
            // The card must reach at least the first column of the type field. Otherwise missing
            // coordinates would pass as blank fields and put the atom at 0.
            if (static_cast<int>(std::strlen(line_)) < c0 + 30)
                return fail("short coordinate card");
            if (!card_real(line_, c0, 10, &a.x) || !card_real(line_, c0 + 10, 10, &a.y) ||
                !card_real(line_, c0 + 20, 10, &a.z) || !card_int(line_, c0 + 30, 5, &a.type) ||
                !card_int(line_, c0 + 35, 5, &a.code))
                return fail("bad coordinate card");
            if (a.type < 1 || a.type >= 1000 || a.code < 0)
                return fail("bad atom type or code");
            if (std::fabs(a.x) > 1e6 || std::fabs(a.y) > 1e6 || std::fabs(a.z) > 1e6)
                return fail("coordinate out of range");
            if (a.code > 99) {
                // Code 721 gives partner 7 and order 2; the middle digit 2 is the metal setting.
                // Codes up to 99 name no partner.
                int partner = a.code / 100, order = a.code % 10 + 1;
                // The partner has to be above the atom that carries the code, which also rules out
                // a bond of an atom to itself.
                if (partner <= i + half || partner > cnt || order > 4)
                    return fail("bad bond partner code");
                add_card_bond(b_.bonds, i + half, partner, order);
            }
            if ((a.code / 10) % 10 > 3)
                return fail("bad metal code");
        }
    }
    if (b_.hbflag == 1 && !flag_cards(b_.hbh, 0, "the file ends in the hydrogen-bond cards"))
        return false;
    if (b_.metalflag == 1) {
        if (!next("the file ends before the metal card"))
            return false;
        for (int t = 0; t < 3; ++t) {
            std::string nm = columns(line_, 1 + 10 * t, 2);
            while (!nm.empty() && nm.back() == ' ')
                nm.pop_back();
            while (!nm.empty() && nm.front() == ' ')
                nm.erase(nm.begin());
            for (char& c : nm)
                if (!std::isprint(static_cast<unsigned char>(c)))
                    c = ' ';
            // An empty name means that the card leaves this slot unnamed. Both old_metal_types and
            // read_qfx_stream test the first character for that, which is why blanks are stripped
            // beforehand.
            std::snprintf(b_.mname[t], sizeof b_.mname[t], "%s", nm.c_str());
            if (!card_real(line_, 3 + 10 * t, 8, &b_.mradius[t]) || b_.mradius[t] < 0.0 || b_.mradius[t] > 99.0)
                return fail("bad metal card");
        }
        // Must run after the names are read and before the loop below. An atom changed to type 80,
        // 81 or 82 here has its own flag cards, and missing it would assign the cards after it to
        // the wrong metals.
        old_metal_types();
        for (int m = 1; m <= cnt; ++m) {
            if (!section_metal_type(b_.at[m].type))
                continue;
            std::vector<char> marks(static_cast<size_t>(cnt) + 1, 0);
            if (!flag_cards(marks, 0, "the file ends in the metal cards"))
                return false;
            for (int k = 1; k <= cnt; ++k)
                if (marks[k] && k != m)
                    b_.coord.push_back({m, k});
        }
    }
    if (b_.ndrv > 0) {
        if (!next("the file ends before the dihedral-driver card"))
            return false;
        // First columns of the four atoms and of start, end and step. Columns 21 to 25 are left
        // empty, and the second entry repeats the layout 40 columns on. Atom number 0 is allowed
        // because an unused entry is all zeros.
        static constexpr int cols[7] = {1, 6, 11, 16, 26, 31, 36};
        for (int d = 0; d < DRIVERS_ON_CARD; ++d)
            for (int k = 0; k < 7; ++k) {
                int v = 0;
                if (!card_int(line_, cols[k] + 40 * d, 5, &v) || (k < 4 && !atom_no(v, true)))
                    return fail("bad dihedral-driver card");
                b_.drv[d][k] = v;
            }
    }
    if (b_.ts == 1) {
        if (!next("the file ends before the transition-state card"))
            return false;
        const char* p = line_;
        for (int k = 0; k < 12; ++k) {
            char* end = nullptr;
            double v = std::strtod(p, &end);
            // end stays at p when no number is left, so a card with fewer than twelve values is
            // refused.
            if (end == p || !std::isfinite(v) || std::fabs(v) > 1e6)
                return fail("bad transition-state card");
            b_.ts_orders[k] = static_cast<float>(v);
            p = end;
        }
    }
    return true;
}

} // namespace

// Works in two stages: the block is parsed in full, then atoms, bonds and settings are
// transferred. A refusal in the first stage has nothing to undo; later failures go through
// discard_atoms_after. Settings come last, so a block whose bonds cannot be made does not change
// the title or the drivers.
int read_qfx_stream(FILE* f, int n, int merge)
{
    if (f == nullptr || n < 1)
        return 0;
    merge = merge ? 1 : 0;
    auto block = std::make_unique<QfxBlock>();
    Parser ps(f, *block);
    if (!ps.parse(n)) {
        refuse(ps.msg);
        return 0;
    }
    const QfxBlock& b = *block;
    const int old = natom;
    // The copy must be taken before read_substr_mask and the first atom are called for, so that a
    // failed read can restore the table as it stood.
    const Substructures substr_before = substr;   // makeatom marks slot 0 in use
    if (!atoms_fit(b.count)) {
        char limit[200];
        atom_limit_text(b.count, limit, sizeof limit);
        refuse(limit);
        log_line(" max atoms exceeded%d %d %d \n", old, b.count, MAXATOM);
        return 0;
    }
    const uint32_t mask = read_substr_mask(merge);
    for (int i = 1; i <= b.count; ++i) {
        const QfxAtom& a = b.at[i];
        Status why;
        int k = makeatom_fftype(a.type, FF_QFX, a.x, a.y, a.z, "", why);
        // The new atoms must be numbered without gaps from old + 1, since the bonds below add old
        // to the file's numbers: with 10 atoms present, file atom 3 has to be atom 13.
        if (k != old + i) {
            show_status(why);
            discard_atoms_after(old, substr_before);
            refuse("Error reading QFX file - an atom could not be made");
            return 0;
        }
        Atom& at = atoms[k];
        at.substr = mask;
        if (b.pi[i])
            at.flags |= AF_PI;
        if (b.hbh[i])
            at.flags |= AF_HBH;
        // Metal settings belong to metals; a partner code on any other atom
        // is only its double bond.
        if (a.code != 0 && a.type >= METAL_TYPE)
            at.flags |= metal_bits((a.code / 10) % 10);
        if (b.metalflag == 1 && a.type >= 80 && a.type <= 82) {
            if (b.mname[a.type - 80][0] != '\0')
                std::snprintf(at.name, sizeof at.name, "%s", b.mname[a.type - 80]);
            at.radius = static_cast<float>(b.mradius[a.type - 80]);
        }
        if (a.type == 5 || a.type == LONE_PAIR || a.type == 36)
            toolstate.hydrogens = 1;
    }
    std::vector<CardBond> bonds;
    for (const CardBond& c : b.bonds)
        add_card_bond(bonds, c.a + old, c.b + old, c.order);
    bool ok = make_card_bonds(bonds);
    // Coordinated bonds are made only after all ordinary ones have succeeded, and both ends are
    // flagged. A failure in either group leads to the same removal of the new atoms.
    for (size_t k = 0; ok && k < b.coord.size(); ++k) {
        int m = b.coord[k].first + old, j = b.coord[k].second + old;
        ok = make_bond(m, j, 9) == BOND_MADE;
        if (ok) {
            atoms[m].flags |= AF_COORD;
            atoms[j].flags |= AF_COORD;
        }
    }
    if (!ok) {
        discard_atoms_after(old, substr_before);
        refuse("Error reading QFX file - bonds that cannot be made (too many neighbours or conflicting orders)");
        return 0;
    }

    // Title, transition-state data, pi settings and drivers describe the whole structure, so only
    // a read that is not a merge replaces them. Driver atoms can be copied without an offset for
    // that reason.
    if (merge == 0) {
        char t[57];
        size_t len = std::strlen(b.head);
        // The title is in columns 5 to 60. The length is cut to what the header holds, because
        // copy_field would read past the end of a short line.
        copy_field(static_cast<int>(len > 4 ? std::min<size_t>(56, len - 4) : 0), len > 4 ? b.head + 4 : "", t);
        clean_title(t);
        std::snprintf(title, sizeof title, "%s", t);
        tsflag = b.ts;
        if (b.ts == 1)
            for (int k = 0; k < 12; ++k)
                tsbonds[k] = b.ts_orders[k];
        pistuf.planar = b.planar;
        // Other values leave the present setting alone, among them the 0 that write_qfx_stream
        // prints.
        if (b.scf == 1 || b.scf == 2)
            pistuf.scf = b.scf;
        // The count may be as high as MAXFIXTOR, but one card holds two entries, so no more than
        // two are taken over.
        int nd = std::min(b.ndrv, DRIVERS_ON_CARD);
        fixtor.count = nd;
        for (int d = 0; d < nd; ++d) {
            fixtor.a[d] = b.drv[d][0];
            fixtor.b[d] = b.drv[d][1];
            fixtor.c[d] = b.drv[d][2];
            fixtor.d[d] = b.drv[d][3];
            fixtor.start[d] = fixtor.target[d] = b.drv[d][4];
            fixtor.end[d] = b.drv[d][5];
            fixtor.step[d] = b.drv[d][6];
        }
    } else if (substr.cur >= 0 && substr.cur < MAXSUBSTR) {
        char nm[21];
        size_t len = std::strlen(b.head);
        copy_field(static_cast<int>(len > 4 ? std::min<size_t>(20, len - 4) : 0), len > 4 ? b.head + 4 : "", nm);
        clean_title(nm);
        std::snprintf(substr.name[substr.cur], sizeof substr.name[substr.cur], "%s", nm[0] ? nm : "Substruct");
    }
    // Applies to merged reads as well. Only a value that differs from the default 1.5, which the
    // writer prints, changes the current setting.
    if (std::fabs(b.dielec - DEFAULT_DIELECTRIC) > 1e-6)
        ffchoice.dielectric = b.dielec;
    if (b.elec == ELEC_QQ || b.elec == ELEC_DPDP)
        ffchoice.elecmode = b.elec;
    return 1;
}

int MMP22MOD(int n, int merge)
{
    FilePtr f = open_input_file(CAPTION);
    if (!f)
        return 0;
    return read_qfx_stream(f.get(), n, merge);
}

int read_qfx_card_file(const char* path, int n, int merge, int field)
{
    FilePtr f(std::fopen(path, "rb"));
    if (!f) {
        char msg[600];
        std::snprintf(msg, sizeof msg, "Cannot open file %s", path);
        show_error(msg, CAPTION);
        return 0;
    }
    // The mark has to be gone before the header is read, as its bytes would shift every column of
    // the first card.
    skip_byte_order_mark(f.get());
    // Must be a named object: it then lives until read_qfx_stream has returned, whereas an unnamed
    // temporary would be destroyed before the read began.
    const FieldForRead as(field);
    return read_qfx_stream(f.get(), n, merge);
}
