// SMILES reader: a line is parsed whole into a SmilesMol (atoms, bonds,
// ring closures, chirality orders, bond directions), its aromatic systems are
// given Kekule bonds and its valences checked; only then are atoms made,
// stereo records filled and coordinates built fragment by fragment.
#include "formats/smiles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>

#include "base/fileio.h"
#include "base/linereader.h"
#include "build/embed3d.h"
#include "build/stereo.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/makeatom.h"
#include "forcefield/typing/qfxtyping.h"
#include "formats/convent.h"
#include "formats/matching.h"
#include "formats/pdb.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/elements.h"
#include "ui/abort.h"
#include "ui/msgbox.h"

namespace {

constexpr const char* CAPTION = "Error";
// Type numbers passed to makeatom_fftype with FF_QFX for a nitrogen of charge exactly +1 and an
// oxygen of charge exactly -1. Other atoms, charged or not, are made from their symbol alone.
constexpr int QFX_N_PLUS = 41, QFX_O_MINUS = 42;

// Thrown by Parser::fail and caught in parse_smiles_line, which turns it into an error string and
// a false return. Callers of that function therefore never meet this type.
struct Fault {
    std::string text;
};

// Largest bond-order sum (hydrogens included) an atom may carry; -1 = no
// limit beyond the neighbour slots (metals and the rarer elements).
int max_valence(int z, int q)
{
    // Second-row atoms behave like the isoelectronic neutral atom.
    if (z >= 5 && z <= 9) {
        // Indexed by z - q, the number of electrons on the bare atom. N+ gives 7 - 1 = 6 and may
        // carry 4 bonds like carbon, O- gives 9 and carries 1 like fluorine, B- gives 6 and
        // carries 4. Neutral nitrogen gives 7 and carries 3, so a five-valent nitrogen passes only
        // after separate_nitro_charges has rewritten it.
        static const int by_zeff[] = {0, 1, 0, 1, 2, 3, 4, 3, 2, 1, 0};
        const int zeff = z - q;
        return zeff >= 0 && zeff <= 10 ? by_zeff[zeff] : 0;
    }
    switch (z) {
    case 1: return q == 0 ? 1 : 0;
    case 14: return 6;
    case 15: case 33: return 7;
    case 16: case 34: case 52: return 6;
    case 17: case 35: case 53: return 7;
    // With -1, check_valences skips the bond-order test and only the number of neighbours, at most
    // MAXIAT, still limits the atom.
    default: return -1;
    }
}

// Valences the organic subset fills with implicit hydrogens.
const std::vector<int>& default_valences(int z)
{
    // Each list must stay in ascending order, because fill_hydrogens takes the first entry not
    // below the bond-order sum. Sulfur with a sum of 3 goes to 4 and gets one hydrogen; with a sum
    // of 4 it gets none.
    static const std::vector<int> none, b{3}, c{4}, n{3, 5}, o{2}, p{3, 5}, s{2, 4, 6}, hal{1};
    switch (z) {
    case 5: return b;
    case 6: return c;
    case 7: return n;
    case 8: return o;
    case 15: return p;
    case 16: return s;
    case 9: case 17: case 35: case 53: return hal;
    default: return none;
    }
}

// The valence a bracket aromatic atom reaches with one double bond.
int aromatic_target(int z, int q)
{
    // kekulize compares this with the sigma bonds plus bracket hydrogens. [nH] in a ring has 2 + 1
    // = 3 against 3 and takes no double bond; [n+] with three neighbours has 3 against 4 and takes
    // one. Elements in the default case yield 0 and so never ask for one.
    switch (z) {
    case 5: return 3 - q;
    case 6: case 14: return 4 - (q < 0 ? -q : q);
    case 7: case 15: case 33: return 3 + q;
    case 8: case 16: case 34: case 52: return 2 + q;
    default: return 0;
    }
}

// Parser for one line. It keeps only a pointer to the text and a reference to the caller's
// SmilesMol, so both must outlive it. Errors leave through fail as an exception, which means that
// no method has to return a status.
class Parser {
public:
    Parser(const char* line, SmilesMol& mol) : s_(line), mol_(mol) {}

    // One pass over the characters, steered by three pieces of state: prev, the atom the next one
    // bonds to (0 for none); bond, the symbol read but not yet used; and branches, the atoms to
    // return to at ")". The passes after the loop need the complete graph and depend on their
    // order.
    void run()
    {
        mol_ = SmilesMol{};
        // Entry 0 is a dummy, so atoms count from 1 and 0 can stand for "no atom" in prev, in
        // RingSlot::atom and in the neighbour orders.
        mol_.atoms.resize(1);
        len_ = static_cast<int>(std::strlen(s_));
        while (len_ > 0 && (s_[len_ - 1] == '\n' || s_[len_ - 1] == '\r'))
            --len_;
        if (len_ > SMILES_MAXLINE)
            fail(SMILES_MAXLINE + 1, "Line longer than 1000 characters");
        // One slot for each number that can be written, 0 to 99. "%05" and "5" reach the same
        // slot, whereas "12" without a percent sign is ring 1 followed by ring 2.
        std::array<RingSlot, 100> rings{};
        int prev = 0;
        Pending bond;
        std::vector<int> branches;
        int fragment = 0;
        int i = 0;
        for (; i < len_; ) {
            const char c = s_[i];
            if (c == ' ' || c == '\t')
                break;
            const int pos = i + 1;
            if (c == '.') {
                if (bond.set)
                    fail(pos, "Bond symbol before \".\"");
                if (!branches.empty())
                    fail(pos, "\".\" inside a branch");
                // prev is 0 at the start of the line and just after a dot, so this refuses a
                // leading dot as well as two dots in a row.
                if (prev == 0)
                    fail(pos, "\".\" without an atom before it");
                // Clearing prev makes the next atom start without a bond. Open ring numbers are
                // kept, so "C1.C1" still joins its two atoms through the ring bond, although they
                // carry different fragment numbers.
                prev = 0;
                ++fragment;
                if (fragment >= SMILES_MAXFRAGMENTS)
                    fail(pos, "Too many separate structures, skipping structure");
                ++i;
            } else if (c == '(') {
                if (prev == 0)
                    fail(pos, "Branch without an atom before it");
                if (bond.set)
                    fail(pos, "Bond symbol before \"(\"");
                if (static_cast<int>(branches.size()) >= SMILES_MAXBRANCH)
                    fail(pos, "Too many branches in Smiles. Ending Routine");
                // prev is left as it is, so the first atom of the branch bonds to the same atom.
                // In "CC(O)N" atom 2 is pushed, O bonds to 2, ")" restores 2 and N bonds to 2 as
                // well.
                branches.push_back(prev);
                ++i;
            } else if (c == ')') {
                if (branches.empty())
                    fail(pos, "Error parsing branches. Abort!!");
                if (bond.set)
                    fail(pos, "Bond symbol before \")\"");
                // An open branch means there was a "(" earlier, so i is at least 1 here and
                // looking one character back stays inside the line.
                if (s_[i - 1] == '(')
                    fail(pos, "Empty branch");
                prev = branches.back();
                branches.pop_back();
                ++i;
            } else if (c == '-' || c == '=' || c == '#' || c == ':' || c == '/' || c == '\\' || c == '$') {
                if (bond.set)
                    fail(pos, "Two bond symbols in a row");
                if (c == '$')
                    fail(pos, "Quadruple bonds are not supported");
                if (prev == 0)
                    fail(pos, "Bond symbol without an atom before it");
                // The symbol waits here until the next atom or ring number uses it up. The set
                // flag keeps a written "-" apart from no symbol at all, which matters between
                // aromatic atoms (see add_bond).
                bond.set = true;
                bond.pos = pos;
                bond.order = c == '=' ? 2 : c == '#' ? 3 : 1;
                bond.aromatic = c == ':';
                bond.direction = (c == '/' || c == '\\') ? c : 0;
                ++i;
            } else if (std::isdigit(static_cast<unsigned char>(c)) || c == '%') {
                int number = 0;
                if (c == '%') {
                    if (i + 2 >= len_ || !std::isdigit(static_cast<unsigned char>(s_[i + 1])) ||
                        !std::isdigit(static_cast<unsigned char>(s_[i + 2])))
                        fail(pos, "\"%\" not followed by two digits");
                    number = (s_[i + 1] - '0') * 10 + (s_[i + 2] - '0');
                    i += 3;
                } else {
                    number = c - '0';
                    ++i;
                }
                if (prev == 0)
                    fail(pos, "Ring number without an atom before it");
                // The pending bond goes to the ring number, not to the next atom: in "C=1CC1" the
                // double bond belongs to ring 1. prev stays, so the chain continues from the same
                // atom.
                ring_bond(rings[static_cast<size_t>(number)], number, prev, bond, pos);
                bond = Pending{};
            } else if (c == '[') {
                const int close = find_close(i);
                int a = bracket_atom(i + 1, close, pos);
                attach(a, prev, bond, fragment);
                bond = Pending{};
                prev = a;
                i = close + 1;
            } else if (std::isalpha(static_cast<unsigned char>(c))) {
                // organic_atom moves i past the one or two letters it used, so no step is made
                // here.
                int a = organic_atom(i, pos);
                attach(a, prev, bond, fragment);
                bond = Pending{};
                prev = a;
            } else {
                char msg[64];
                std::snprintf(msg, sizeof msg, "Unexpected character \"%c\"", std::isprint(static_cast<unsigned char>(c)) ? c : '?');
                fail(pos, msg);
            }
        }
        if (bond.set)
            fail(bond.pos, "Bond symbol at the end of the string");
        if (!branches.empty())
            fail(i + 1, "Branch not closed");
        // Checked once the whole structure is read. Of several open rings the lowest number is
        // reported, at the place where it was opened.
        for (int k = 0; k < 100; ++k)
            if (rings[static_cast<size_t>(k)].atom != 0) {
                char msg[64];
                std::snprintf(msg, sizeof msg, "Ring %d not closed", k);
                fail(rings[static_cast<size_t>(k)].pos, msg);
            }
        // i is the zero-based index just past the dot, which equals the dot's position counted
        // from 1. A line without atoms passes here with nfragments 0; read_smiles refuses it.
        if (mol_.atoms.size() > 1 && prev == 0)
            fail(i, "\".\" at the end of the string");
        // The title: what follows the blank, up to the line end.
        while (i < len_ && (s_[i] == ' ' || s_[i] == '\t'))
            ++i;
        mol_.title.assign(s_ + i, s_ + len_);
        mol_.nfragments = mol_.atoms.size() > 1 ? fragment + 1 : 0;
        // The order of these passes matters. The nitro step reads bond orders that kekulize sets,
        // and it must come before fill_hydrogens, or the new O- would be given a hydrogen, and
        // before check_valences, which would refuse a neutral nitrogen with five bonds. Hydrogens
        // need the final bond orders too.
        finish_chirality();
        kekulize();
        separate_nitro_charges();
        fill_hydrogens();
        check_valences();
    }

    // Positions count from 1. The exception leaves mol_ partly filled, so its content means
    // nothing after a failure.
    [[noreturn]] void fail(int pos, const char* what)
    {
        char msg[200];
        std::snprintf(msg, sizeof msg, "%s (position %d)", what, pos);
        throw Fault{msg};
    }

private:
    // A bond symbol read ahead of its atom or ring number. The default value stands for no symbol:
    // order 1, with add_bond free to make it aromatic. direction holds the slash character itself,
    // or 0.
    struct Pending {
        bool set = false;
        int pos = 0;
        int order = 1;
        bool aromatic = false;
        int direction = 0;
    };
    struct RingSlot {
        int atom = 0;      // opening atom, 0 = closed
        int pos = 0;
        Pending bond;
        int order_index = 0;   // entry of the opening atom's neighbour order kept for the partner
    };

    const char* s_;
    SmilesMol& mol_;
    int len_ = 0;

    // Gives up at a second "[" or a blank, so an unclosed bracket is reported at its own opening
    // instead of swallowing later atoms or the title.
    int find_close(int open)
    {
        for (int k = open + 1; k < len_; ++k) {
            if (s_[k] == ']')
                return k;
            if (s_[k] == '[' || s_[k] == ' ' || s_[k] == '\t')
                break;
        }
        fail(open + 1, "Bracket not closed");
    }

    // The size counts the dummy entry 0, so the test lets exactly MAXATOM_READ atoms in. Growing
    // the vector can move its entries: references to atoms taken before this call must not be used
    // after it, which is why an index is returned.
    int new_atom(int pos)
    {
        if (static_cast<int>(mol_.atoms.size()) > MAXATOM_READ)
            fail(pos, "Too many atoms");
        mol_.atoms.emplace_back();
        mol_.atoms.back().position = pos;
        return static_cast<int>(mol_.atoms.size()) - 1;
    }

    // Reads an atom written without brackets and moves i past it. Its hydrogens are not known yet,
    // since they depend on the bonds still to come and on the Kekule orders.
    int organic_atom(int& i, int pos)
    {
        const char c = s_[i];
        const char d = i + 1 < len_ ? s_[i + 1] : '\0';
        char sym[4] = {c, '\0', '\0', '\0'};
        bool aromatic = false;
        if ((c == 'C' && d == 'l') || (c == 'B' && d == 'r')) {
            // Cl and Br are tested ahead of the single letters; otherwise "Cl" would be taken as a
            // carbon followed by a stray "l".
            sym[1] = d;
            i += 2;
        } else if (std::strchr("BCNOPSFI", c) != nullptr) {
            // A two-letter element that needs brackets ("Si", "Na") is named.
            if (std::islower(static_cast<unsigned char>(d)) && std::strchr("bcnops", d) == nullptr) {
                char two[3] = {c, d, '\0'};
                if (element_number(two) > 0) {
                    char msg[80];
                    std::snprintf(msg, sizeof msg, "Element %s must be written in brackets", two);
                    fail(pos, msg);
                }
            }
            // A lower-case letter from "bcnops" after the symbol is left for the next atom:
            // "Cc1ccccc1" is a carbon bonded to an aromatic one, and "Sc" and "Co" outside
            // brackets are likewise two atoms each.
            ++i;
        } else if (std::strchr("bcnops", c) != nullptr) {
            sym[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            aromatic = true;
            ++i;
        } else {
            char two[3] = {c, std::islower(static_cast<unsigned char>(d)) ? d : '\0', '\0'};
            char msg[80];
            if (std::isupper(static_cast<unsigned char>(c)) && element_number(two) > 0)
                std::snprintf(msg, sizeof msg, "Element %s must be written in brackets", two);
            else
                std::snprintf(msg, sizeof msg, "Unknown element \"%c\"", c);
            fail(pos, msg);
        }
        int a = new_atom(pos);
        SmilesAtom& at = mol_.atoms[static_cast<size_t>(a)];
        std::snprintf(at.symbol, sizeof at.symbol, "%s", sym);
        at.atnum = element_number(sym);
        at.aromatic = aromatic;
        // The -1 marks the count as open for fill_hydrogens. Bracket atoms have a count from 0 up
        // and are skipped there.
        at.hcount = -1;   // implied, filled after the kekulization
        return a;
    }

    // The content of a bracket, characters first..close-1.
    int bracket_atom(int first, int close, int pos)
    {
        // k walks through the fields in their fixed order: isotope, symbol, chirality, hydrogens,
        // charge, atom class. All but the symbol may be absent. A field out of order is left
        // unread and is refused by the test k != close at the end.
        int k = first;
        int isotope = 0;
        while (k < close && std::isdigit(static_cast<unsigned char>(s_[k]))) {
            isotope = isotope * 10 + (s_[k] - '0');
            // Tested after each digit, so a long run of digits is refused before the number can
            // overflow. An isotope of 0 counts as none given.
            if (isotope > 999)
                fail(k + 1, "Isotope number too large");
            ++k;
        }
        if (k >= close || !std::isalpha(static_cast<unsigned char>(s_[k])))
            fail(k + 1, "Bracket without an element symbol");
        char sym[4] = {};
        bool aromatic = false;
        const char c = s_[k];
        const char d = k + 1 < close ? s_[k + 1] : '\0';
        if (std::islower(static_cast<unsigned char>(c))) {
            // Aromatic symbols: b c n o p s, se, as, te.
            if ((c == 's' && d == 'e') || (c == 'a' && d == 's') || (c == 't' && d == 'e')) {
                // The two-letter symbols come ahead of the single ones, or "[se]" would be read as
                // sulfur and fail on the "e" left over.
                sym[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                sym[1] = d;
                k += 2;
            } else if (std::strchr("bcnops", c) != nullptr) {
                sym[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                ++k;
            } else {
                fail(k + 1, "Unknown aromatic element");
            }
            aromatic = true;
        } else {
            char two[3] = {c, d, '\0'};
            // A second lower-case letter is used only if both together name an element. In "[CH3]"
            // the second letter is upper case, so the symbol is C and the H is left for the
            // hydrogen field.
            if (std::islower(static_cast<unsigned char>(d)) && element_number(two) > 0) {
                sym[0] = c;
                sym[1] = d;
                k += 2;
            } else {
                sym[0] = c;
                ++k;
            }
        }
        const int z = element_number(sym);
        if (z <= 0) {
            char msg[80];
            std::snprintf(msg, sizeof msg, "Unknown element \"%s\"", sym);
            fail(pos + 1, msg);
        }
        int chir = 0;
        if (k < close && s_[k] == '@') {
            ++k;
            // A single "@" gives -1 and "@@" gives +1; "@TH1" and "@TH2" are the longer spellings
            // of the same two. finish_chirality later sets the mark back to 0 on atoms without
            // four places.
            chir = -1;
            if (k < close && s_[k] == '@') {
                chir = 1;
                ++k;
            } else if (k + 2 < close && s_[k] == 'T' && s_[k + 1] == 'H' && (s_[k + 2] == '1' || s_[k + 2] == '2')) {
                chir = s_[k + 2] == '1' ? -1 : 1;
                k += 3;
            } else if (k + 1 < close && std::isupper(static_cast<unsigned char>(s_[k])) &&
                       std::isupper(static_cast<unsigned char>(s_[k + 1]))) {
                // Allene, square-planar, bipyramidal and octahedral classes: not kept.
                chir = 0;
                k += 2;
                while (k < close && std::isdigit(static_cast<unsigned char>(s_[k])))
                    ++k;
            }
        }
        // "H" alone means one hydrogen and a single digit may follow. In "[CH12]" the 2 stays
        // unread and the atom is refused. An organic-subset atom gets hydrogens implied, but a
        // bracket without H means none: "[C]" has zero.
        int h = 0;
        if (k < close && s_[k] == 'H') {
            ++k;
            h = 1;
            if (k < close && std::isdigit(static_cast<unsigned char>(s_[k])))
                h = s_[k++] - '0';
        }
        // Both spellings give the same value: "+2" and "++" are 2, "---" is -3. The digit form is
        // tested inside its loop, so the number cannot overflow.
        int q = 0;
        if (k < close && (s_[k] == '+' || s_[k] == '-')) {
            const char sign = s_[k++];
            int mag = 1;
            if (k < close && std::isdigit(static_cast<unsigned char>(s_[k]))) {
                mag = 0;
                while (k < close && std::isdigit(static_cast<unsigned char>(s_[k]))) {
                    mag = mag * 10 + (s_[k++] - '0');
                    if (mag > 15)
                        fail(k, "Charge too large");
                }
            } else {
                while (k < close && s_[k] == sign) {
                    ++mag;
                    ++k;
                }
                if (mag > 15)
                    fail(k, "Charge too large");
            }
            q = sign == '+' ? mag : -mag;
        }
        // The class number is checked for form and then dropped; nothing of it reaches the
        // SmilesAtom.
        if (k < close && s_[k] == ':') {
            ++k;
            if (k >= close || !std::isdigit(static_cast<unsigned char>(s_[k])))
                fail(k + 1, "Atom class without a number");
            while (k < close && std::isdigit(static_cast<unsigned char>(s_[k])))
                ++k;
        }
        if (k != close)
            fail(k + 1, "Bad bracket atom");
        // "[H]" is a hydrogen atom of its own, with the H taken as the symbol. "[HH]" is refused
        // here; molecular hydrogen has to be written "[H][H]".
        if (z == 1 && h > 0)
            fail(pos, "Hydrogen with hydrogens");
        int a = new_atom(pos);
        SmilesAtom& at = mol_.atoms[static_cast<size_t>(a)];
        std::snprintf(at.symbol, sizeof at.symbol, "%s", sym);
        at.atnum = z;
        at.aromatic = aromatic;
        at.bracket = true;
        at.isotope = isotope;
        at.hcount = h;
        at.charge = q;
        at.chirality = chir;
        return a;
    }

    // Atom a is where the bond was written from and b where it leads; side_of reads the direction
    // in that sense, so callers must not swap them. Refused here are "C11", a bond to itself, and
    // "C1C1", whose ring bond repeats the chain bond.
    void add_bond(int a, int b, const Pending& p, int pos)
    {
        if (a == b)
            fail(pos, "Atom bonded to itself");
        for (const SmilesBond& e : mol_.bonds)
            if ((e.a == a && e.b == b) || (e.a == b && e.b == a))
                fail(pos, "Two bonds between the same atoms");
        SmilesBond e;
        e.a = a;
        e.b = b;
        const bool both_aromatic = mol_.atoms[static_cast<size_t>(a)].aromatic && mol_.atoms[static_cast<size_t>(b)].aromatic;
        // A bond without a symbol between two lower-case atoms is aromatic, while a written "-"
        // keeps it single: the link in "c1ccccc1-c1ccccc1" never takes part in the Kekule
        // assignment. Order 1 is provisional for an aromatic bond, since kekulize sets it again.
        e.order = p.set ? p.order : 1;
        // ":" between atoms written upper case stands for a single bond.
        e.aromatic = both_aromatic && (p.aromatic || !p.set);
        e.direction = p.direction;
        mol_.bonds.push_back(e);
    }

    // Bonds a new atom to prev and starts its neighbour order, which the chirality mark refers to:
    // the preceding atom, then the bracket hydrogens, then ring partners and later atoms as they
    // are written. In "N[C@@H](C)O" atom 2 ends up with 1, hydrogen, 3, 4. It must run straight
    // after the atom is made, before ring numbers add to the order.
    void attach(int a, int prev, const Pending& p, int fragment)
    {
        SmilesAtom& at = mol_.atoms[static_cast<size_t>(a)];
        at.fragment = fragment;
        if (prev != 0) {
            add_bond(prev, a, p, at.position);
            at.has_from = true;
            at.order.push_back(prev);
            mol_.atoms[static_cast<size_t>(prev)].order.push_back(a);
        } else if (p.set) {
            fail(p.pos, "Bond symbol without an atom before it");
        }
        for (int k = 0; k < at.hcount && at.bracket; ++k)
            at.order.push_back(SMILES_HYDROGEN);
    }

    // The first use of a number opens the ring, the second closes it and makes the bond. Closing
    // resets the slot, so the number can be used again: "C1CC1C1CC1" holds two separate rings.
    void ring_bond(RingSlot& slot, int number, int atom, const Pending& p, int pos)
    {
        if (slot.atom == 0) {
            slot.atom = atom;
            slot.pos = pos;
            slot.bond = p;
            auto& ord = mol_.atoms[static_cast<size_t>(atom)].order;
            // The partner's place in the order is that of the ring digit, so it is reserved now.
            // The index stays valid because until the ring closes the order only grows at its end;
            // finish_chirality, which inserts in the middle, runs after all rings are closed.
            slot.order_index = static_cast<int>(ord.size());
            ord.push_back(0);   // the partner, known at the closing
            return;
        }
        const int open = slot.atom;
        // make_smiles_atoms copies these records into ringclosures.rec without testing for room
        // again, so the limit has to hold here.
        if (static_cast<int>(mol_.ringclosures.size()) >= MAXRINGCLOSURE)
            fail(pos, "Too many ring closures");
        Pending b = slot.bond;
        // The order may be written at either end or at both. Two plain symbols must agree, so
        // "C=1CC-1" is refused; when a slash is involved the comparison is skipped.
        if (p.set && b.set) {
            const bool same_order = p.order == b.order && p.aromatic == b.aromatic;
            if (!same_order && p.direction == 0 && b.direction == 0)
                fail(pos, "Ring bond written with two different orders");
        }
        // The opening symbol wins if there is one. The closing symbol is used when it is the only
        // one, or when it alone carries a direction; the bond then runs from the closing atom,
        // because a slash is read from the atom it is written at.
        Pending use = b.set ? b : p;
        int from = open, to = atom;
        if (!b.set && p.set) {
            // Written at the closing atom: its direction runs from there.
            from = atom;
            to = open;
        } else if (b.set && p.set && b.direction == 0 && p.direction != 0) {
            use = p;
            from = atom;
            to = open;
        }
        add_bond(from, to, use, pos);
        mol_.atoms[static_cast<size_t>(open)].order[static_cast<size_t>(slot.order_index)] = atom;
        mol_.atoms[static_cast<size_t>(atom)].order.push_back(open);
        mol_.ringclosures.push_back({open, atom, number});
        slot = RingSlot{};
    }

    // A centre with three neighbours and no hydrogen keeps its lone pair
    // where a hydrogen would stand: after the atom it is bonded from.
    void finish_chirality()
    {
        // Makes each marked centre have exactly four places, which make_smiles_atoms relies on
        // when it copies four entries. For "C[S@](=O)N" the order 1, 3, 4 becomes 1, 0, 3, 4,
        // where 0 stands for the lone pair. A neutral carbon with three neighbours loses its mark.
        for (SmilesAtom& at : mol_.atoms) {
            if (at.chirality == 0)
                continue;
            // Only an atom that can keep a lone pair is a centre with three neighbours.
            const bool lone = at.atnum == 7 || at.atnum == 15 || at.atnum == 16 || at.atnum == 33 ||
                              at.atnum == 34 || (at.atnum == 6 && at.charge < 0);
            if (at.order.size() == 3 && lone)
                at.order.insert(at.order.begin() + (at.has_from ? 1 : 0), 0);
            if (at.order.size() != 4)
                at.chirality = 0;   // no tetrahedral centre: the mark means nothing
        }
    }

    // Double bonds over the aromatic bonds so that every aromatic atom that
    // needs one gets exactly one.
    void kekulize()
    {
        const size_t n = mol_.atoms.size();
        // adj holds, per atom, the aromatic neighbours with their bond index. sum counts an
        // aromatic bond as 1, so it is the valence used before any double bond is placed. exo
        // marks atoms that already have a double or triple bond outside the aromatic system and
        // need no other.
        std::vector<std::vector<std::pair<int, int>>> adj(n);
        std::vector<int> sum(n, 0);
        std::vector<bool> exo(n, false);
        for (size_t k = 0; k < mol_.bonds.size(); ++k) {
            const SmilesBond& e = mol_.bonds[k];
            if (e.aromatic) {
                adj[static_cast<size_t>(e.a)].emplace_back(e.b, static_cast<int>(k));
                adj[static_cast<size_t>(e.b)].emplace_back(e.a, static_cast<int>(k));
                sum[static_cast<size_t>(e.a)] += 1;
                sum[static_cast<size_t>(e.b)] += 1;
            } else {
                sum[static_cast<size_t>(e.a)] += e.order;
                sum[static_cast<size_t>(e.b)] += e.order;
                if (e.order >= 2) {
                    exo[static_cast<size_t>(e.a)] = true;
                    exo[static_cast<size_t>(e.b)] = true;
                }
            }
        }
        std::vector<bool> need(n, false);
        std::vector<int> todo;
        for (size_t a = 1; a < n; ++a) {
            const SmilesAtom& at = mol_.atoms[a];
            if (!at.aromatic || adj[a].empty() || exo[a])
                continue;
            const int s = sum[a] + (at.bracket ? at.hcount : 0);
            bool must = false;
            // Without brackets the choice goes by element and sum. A benzene carbon (2) and a
            // fusion carbon (3) need a double bond; nitrogen needs one with 2 bonds, as in
            // pyridine, but not with 3, as in N-methylpyrrole. Oxygen and sulfur never do.
            if (!at.bracket) {
                switch (at.atnum) {
                case 6: must = s <= 3; break;
                case 5: must = s <= 2; break;
                case 7: case 15: must = s == 2; break;
                default: must = false;
                }
            } else {
                must = s < aromatic_target(at.atnum, at.charge);
            }
            need[a] = must;
            if (must)
                todo.push_back(static_cast<int>(a));
        }
        // A perfect matching of the atoms that need a double bond over the
        // aromatic bonds between them (polynomial however many rings are
        // fused); atoms with fewest choices first.
        std::stable_sort(todo.begin(), todo.end(), [&](int x, int y) {
            // Counts the aromatic neighbours that need a double bond too, the possible partners of
            // v. The stable sort keeps ties in input order, so the same line gives the same Kekule
            // structure each time.
            auto choices = [&](int v) {
                int c = 0;
                for (auto [w, e] : adj[static_cast<size_t>(v)])
                    c += need[static_cast<size_t>(w)] ? 1 : 0;
                return c;
            };
            return choices(x) < choices(y);
        });
        std::vector<int> index(n, -1);
        for (size_t k = 0; k < todo.size(); ++k)
            index[static_cast<size_t>(todo[k])] = static_cast<int>(k);
        std::vector<std::vector<int>> graph(todo.size());
        for (size_t k = 0; k < todo.size(); ++k)
            for (auto [w, e] : adj[static_cast<size_t>(todo[k])])
                if (index[static_cast<size_t>(w)] >= 0)
                    graph[k].push_back(index[static_cast<size_t>(w)]);
        std::vector<int> matched(todo.size(), -1);
        // "n1cccc1" fails here: all five ring atoms ask for a double bond and an odd number cannot
        // be paired. Written "[nH]1cccc1", only the four carbons ask, and they pair up. The search
        // for start relies on a nonzero result meaning that some entry of matched is still
        // negative.
        if (maximum_matching(graph, matched) != 0) {
            // Named by the first atom of the aromatic system that holds an
            // atom left without a double bond.
            size_t start = 0;
            while (matched[start] >= 0)
                ++start;
            std::vector<char> seen(todo.size(), 0);
            std::vector<size_t> queue{start};
            seen[start] = 1;
            int pos = mol_.atoms[static_cast<size_t>(todo[start])].position;
            // Walks outward from the unmatched atom and keeps the smallest position seen. The loop
            // goes by index because queue grows while it is being read.
            for (size_t q = 0; q < queue.size(); ++q)
                for (int w : graph[queue[q]])
                    if (seen[static_cast<size_t>(w)] == 0) {
                        seen[static_cast<size_t>(w)] = 1;
                        queue.push_back(static_cast<size_t>(w));
                        pos = std::min(pos, mol_.atoms[static_cast<size_t>(todo[static_cast<size_t>(w)])].position);
                    }
            fail(pos, "Cannot place the double bonds of the aromatic atoms");
        }
        // 0 means no partner. No bond has atom 0 as an end, so the comparison below gives order 2
        // exactly to the matched pairs and order 1 to the other aromatic bonds.
        std::vector<int> mate(n, 0);
        for (size_t k = 0; k < todo.size(); ++k)
            if (matched[k] >= 0)
                mate[static_cast<size_t>(todo[k])] = todo[static_cast<size_t>(matched[k])];
        for (SmilesBond& e : mol_.bonds)
            if (e.aromatic)
                e.order = mate[static_cast<size_t>(e.a)] == e.b ? 2 : 1;
    }

    // A nitro group written with a five-valent nitrogen, N(=O)=O (older
    // files; other programs accept it), is the charge-separated group
    // [N+](=O)[O-]: the first terminal oxygen's double bond becomes single.
    void separate_nitro_charges()
    {
        const size_t n = mol_.atoms.size();
        std::vector<int> sum(n, 0), degree(n, 0);
        for (const SmilesBond& e : mol_.bonds) {
            sum[static_cast<size_t>(e.a)] += e.order;
            sum[static_cast<size_t>(e.b)] += e.order;
            ++degree[static_cast<size_t>(e.a)];
            ++degree[static_cast<size_t>(e.b)];
        }
        // In "CN(=O)=O" the nitrogen has sum 1 + 2 + 2 = 5 and two bare oxygens. Afterwards it is
        // N+ with sum 4, which max_valence allows, beside an O- with sum 1. An implied count of -1
        // is taken as 0 for this test.
        for (size_t a = 1; a < n; ++a) {
            SmilesAtom& at = mol_.atoms[a];
            const int h = at.hcount > 0 ? at.hcount : 0;
            if (at.atnum != 7 || at.charge != 0 || sum[a] + h != 5)
                continue;
            SmilesBond* first = nullptr;
            int oxo = 0;
            for (SmilesBond& e : mol_.bonds) {
                if (e.order != 2 || (static_cast<size_t>(e.a) != a && static_cast<size_t>(e.b) != a))
                    continue;
                const int o = static_cast<size_t>(e.a) == a ? e.b : e.a;
                const SmilesAtom& ox = mol_.atoms[static_cast<size_t>(o)];
                // Only an uncharged oxygen without hydrogens and with no other neighbour counts.
                // Two of them are required, so a nitrogen with five bonds but one such oxygen is
                // left unchanged.
                if (ox.atnum != 8 || ox.charge != 0 || degree[static_cast<size_t>(o)] != 1 || ox.hcount > 0)
                    continue;
                ++oxo;
                if (first == nullptr)
                    first = &e;
            }
            if (oxo < 2)
                continue;
            // The nitrogen keeps the hydrogens it had (none on R-NO2); the
            // oxygen made single carries the charge and no hydrogen.
            if (at.hcount < 0)
                at.hcount = 0;
            // Setting the count to 0 above keeps fill_hydrogens away from this nitrogen. That
            // function ignores charge: at sum 4 it would go on to the valence 5 and add a
            // hydrogen.
            at.charge = 1;
            first->order = 1;
            SmilesAtom& ominus = mol_.atoms[static_cast<size_t>(first->a == static_cast<int>(a) ? first->b : first->a)];
            ominus.charge = -1;
            ominus.hcount = 0;
            sum[a] -= 1;
        }
    }

    void fill_hydrogens()
    {
        // Summed afresh, since kekulize and the nitro step have changed bond orders. A benzene
        // carbon now has 1 + 2 = 3 and gets one hydrogen; a thiophene sulfur has 2 and gets none.
        std::vector<int> sum(mol_.atoms.size(), 0);
        for (const SmilesBond& e : mol_.bonds) {
            sum[static_cast<size_t>(e.a)] += e.order;
            sum[static_cast<size_t>(e.b)] += e.order;
        }
        for (size_t a = 1; a < mol_.atoms.size(); ++a) {
            SmilesAtom& at = mol_.atoms[a];
            if (at.hcount >= 0)
                continue;
            // Stays 0 if the sum exceeds every default valence, or if the element has none.
            at.hcount = 0;
            for (int v : default_valences(at.atnum))
                if (v >= sum[a]) {
                    at.hcount = v - sum[a];
                    break;
                }
        }
    }

    void check_valences()
    {
        std::vector<int> sum(mol_.atoms.size(), 0), degree(mol_.atoms.size(), 0);
        for (const SmilesBond& e : mol_.bonds) {
            sum[static_cast<size_t>(e.a)] += e.order;
            sum[static_cast<size_t>(e.b)] += e.order;
            ++degree[static_cast<size_t>(e.a)];
            ++degree[static_cast<size_t>(e.b)];
        }
        for (size_t a = 1; a < mol_.atoms.size(); ++a) {
            const SmilesAtom& at = mol_.atoms[a];
            // Implied hydrogens are left out here; only those written in brackets count. "[NH4+]"
            // has 0 + 4 against a limit of 4 and passes, while a carbon with five single bonds is
            // refused.
            const int bracket_h = at.bracket ? at.hcount : 0;
            const int limit = max_valence(at.atnum, at.charge);
            if (degree[a] + bracket_h > MAXIAT || (limit >= 0 && sum[a] + bracket_h > limit) ||
                (at.atnum == 1 && sum[a] + bracket_h > 1)) {
                char msg[80];
                std::snprintf(msg, sizeof msg, "Valence of %s over the limit", at.symbol);
                fail(at.position, msg);
            }
        }
    }
};

// Up and down of each neighbour of a double-bond atom from the bond
// directions: +1 when the neighbour lies "up" ("/" written from the atom to
// it), -1 "down", 0 when its bond carries no direction.
int side_of(const SmilesMol& mol, int atom, int neighbour)
{
    // The stored direction runs from e.a to e.b, so the sign turns over when asked from the other
    // end. In "F/C=C/F" the first F is down (-1) seen from its carbon and the second is up (+1)
    // seen from its own.
    for (const SmilesBond& e : mol.bonds) {
        if (e.direction == 0)
            continue;
        const int up = e.direction == '/' ? 1 : -1;
        if (e.a == atom && e.b == neighbour)
            return up;
        if (e.b == atom && e.a == neighbour)
            return -up;
    }
    return 0;
}

} // namespace

// False means that error holds a message with the position and that mol is not usable. True with
// only the dummy entry in mol.atoms means that the line held no atoms, which the caller has to
// test.
bool parse_smiles_line(const char* line, SmilesMol& mol, std::string& error)
{
    error.clear();
    try {
        Parser p(line, mol);
        p.run();
    } catch (const Fault& f) {
        error = f.text;
        return false;
    }
    return true;
}

namespace {

// The cis/trans marks the bond directions give: for each double bond, the
// first directed neighbour of each end.
void record_cistrans(const SmilesMol& mol, int offset)
{
    std::vector<std::vector<int>> nbrs(mol.atoms.size());
    for (const SmilesBond& e : mol.bonds) {
        nbrs[static_cast<size_t>(e.a)].push_back(e.b);
        nbrs[static_cast<size_t>(e.b)].push_back(e.a);
    }
    for (const SmilesBond& e : mol.bonds) {
        // Aromatic bonds are passed over even where kekulize gave them order 2, since such a
        // double bond is only one way to write the ring.
        if (e.order != 2 || e.aromatic)
            continue;
        // A double bond is recorded only if both ends have a directed neighbour. For "F/C=C/F" the
        // sides are -1 and +1, which differ, so the two fluorines are TRANS; "F/C=C\F" gives -1
        // and -1, CIS. The search at each end stops at the first directed neighbour.
        int ra = 0, sa = 0, rb = 0, sb = 0;
        for (int x : nbrs[static_cast<size_t>(e.a)])
            if (x != e.b && sa == 0 && (sa = side_of(mol, e.a, x)) != 0)
                ra = x;
        for (int x : nbrs[static_cast<size_t>(e.b)])
            if (x != e.a && sb == 0 && (sb = side_of(mol, e.b, x)) != 0)
                rb = x;
        if (ra != 0 && rb != 0)
            add_cistrans(e.a + offset, e.b + offset, ra + offset, rb + offset, sa == sb ? CIS : TRANS);
    }
}

// Atoms first..natom split into the bonded pieces, in order of their lowest atom.
std::vector<std::vector<int>> pieces(int first)
{
    // Works on the atom table, not on the SMILES text, so "C1.C1" gives one piece because the ring
    // bond joins it. Every atom from first on lands in exactly one piece, hydrogens included.
    std::vector<int> seen(static_cast<size_t>(natom) + 1, 0);
    std::vector<std::vector<int>> out;
    for (int a = first; a <= natom; ++a) {
        if (seen[static_cast<size_t>(a)])
            continue;
        std::vector<int> piece{a};
        seen[static_cast<size_t>(a)] = 1;
        for (size_t k = 0; k < piece.size(); ++k)
            for (int s = 0; s < MAXIAT; ++s) {
                // The bound b >= first passes over empty slots, which hold 0, and keeps the walk
                // out of atoms that were there before a merge.
                int b = atoms[piece[k]].iat[s];
                if (b >= first && !seen[static_cast<size_t>(b)]) {
                    seen[static_cast<size_t>(b)] = 1;
                    piece.push_back(b);
                }
            }
        std::sort(piece.begin(), piece.end());
        out.push_back(piece);
    }
    return out;
}

} // namespace

// Adds the parsed structure to the atom table and returns the number of its first atom. All atoms
// are made at the origin, so coordinates are left to the caller. The numbering is fixed: atom a of
// mol becomes a + offset, with all hydrogens after the last of these, and the bonds, ring records
// and stereo records depend on it.
int make_smiles_atoms(const SmilesMol& mol, int merge, bool implied_hydrogens)
{
    const int first = natom + 1;
    const int offset = natom;
    const uint32_t mask = read_substr_mask(merge);
    const int nheavy = static_cast<int>(mol.atoms.size()) - 1;
    for (int a = 1; a <= nheavy; ++a) {
        const SmilesAtom& at = mol.atoms[static_cast<size_t>(a)];
        int id;
        Status why;
        if (at.atnum == 7 && at.charge == 1)
            id = makeatom_fftype(QFX_N_PLUS, FF_QFX, 0.0, 0.0, 0.0, at.symbol, why);
        else if (at.atnum == 8 && at.charge == -1)
            id = makeatom_fftype(QFX_O_MINUS, FF_QFX, 0.0, 0.0, 0.0, at.symbol, why);
        else
            id = makeatom(0, 0.0, 0.0, 0.0, at.symbol, why);
        if (id < 0) {
            show_status(why);   // room was checked; only an element without a type gets here
            return first;
        }
        atoms[id].substr = mask;
        atoms[id].fcharge = static_cast<float>(at.charge);
        atoms[id].charge = at.charge;
        atoms[id].active = 0;
        if (at.aromatic)
            atoms[id].flags |= AF_PI;
        if (at.isotope > 0)
            atoms[id].mass = at.isotope;
    }
    for (const SmilesBond& e : mol.bonds)
        make_bond(e.a + offset, e.b + offset, e.order);
    // Hydrogens, atom by atom: those written in brackets and, when asked
    // for, those the organic subset implies.
    std::vector<std::vector<int>> hyd(mol.atoms.size());
    for (int a = 1; a <= nheavy; ++a) {
        const SmilesAtom& at = mol.atoms[static_cast<size_t>(a)];
        if (!at.bracket && !implied_hydrogens)
            continue;
        // The new numbers are kept in hyd because the chirality records below must name the actual
        // hydrogen atoms.
        for (int k = 0; k < at.hcount; ++k) {
            Status why;
            int h = makeatom(0, 0.0, 0.0, 0.0, "H", why);
            if (h < 0) {
                show_status(why);
                break;
            }
            atoms[h].substr = mask;
            atoms[h].active = 0;
            make_bond(a + offset, h, 1);
            hyd[static_cast<size_t>(a)].push_back(h);
        }
    }
    // The records are cleared before this structure's own rings, centres and cis/trans marks are
    // entered, so it has to come ahead of all three.
    reset_stereo_records();
    for (const auto& r : mol.ringclosures) {
        ringclosures.rec[static_cast<size_t>(ringclosures.count++)] = {r[0] + offset, r[1] + offset, r[2]};
    }
    for (int a = 1; a <= nheavy; ++a) {
        const SmilesAtom& at = mol.atoms[static_cast<size_t>(a)];
        // Centres past MAXCHIRAL are left out without a message; their atoms and bonds are made
        // all the same.
        if (at.chirality == 0 || chiral.ncentres >= MAXCHIRAL)
            continue;
        const size_t k = static_cast<size_t>(chiral.ncentres++);
        chiral.centre[k] = a + offset;
        chiral.sign[k] = at.chirality;
        size_t nh = 0;
        // Turns the written order into atom numbers. With "N[C@@H](C)O" read after 10 atoms, and
        // implied hydrogens on, the heavy atoms are 11 to 14, the nitrogen's hydrogens 15 and 16,
        // and the centre's hydrogen 17; the order 1, hydrogen, 3, 4 becomes 11, 17, 13, 14. A lone
        // pair stays 0.
        for (size_t j = 0; j < 4; ++j) {
            const int v = at.order[j];
            if (v == SMILES_HYDROGEN)
                chiral.neighbours[k][j] = nh < hyd[static_cast<size_t>(a)].size() ? hyd[static_cast<size_t>(a)][nh++] : 0;
            else
                chiral.neighbours[k][j] = v > 0 ? v + offset : 0;
        }
        chiral.swap[k] = {0, 0};
    }
    chiral.collecting = 0;
    chiral.nrecorded = 0;
    record_cistrans(mol, offset);
    return first;
}

namespace {

// The next line of f without its line end, whole (up to one character past
// the longest line read, which the parser then refuses); *nul tells whether
// the line held a NUL character. False at the end of the file.
bool next_smiles_line(FILE* f, std::string& line, bool* nul)
{
    // Accepts LF, CR LF and a lone CR as line ends, so the character after a CR is looked at and
    // put back unless it is LF. A last line without an end is still returned. Characters beyond
    // the kept length are read and dropped, so the next call starts at the next line.
    line.clear();
    *nul = false;
    int c = std::fgetc(f);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = std::fgetc(f)) {
        if (c == '\r') {
            const int next = std::fgetc(f);
            if (next != '\n' && next != EOF)
                std::ungetc(next, f);
            break;
        }
        if (c == '\0')
            *nul = true;
        if (line.size() <= static_cast<std::size_t>(SMILES_MAXLINE))
            line += static_cast<char>(c);
    }
    return true;
}

} // namespace

// All that can be tested ahead, namely the syntax, an atom type for each element and room in the
// table, is tested before the first atom is made. A refusal up to that point leaves the structure
// untouched.
int read_smiles(int n, int merge)
{
    FilePtr f = open_input_file(CAPTION);
    if (!f)
        return 0;
    // Structure n is the n-th line of two or more characters, as the
    // structure list counts them: a blank or one-character line is no record.
    std::string line;
    bool found = false, nul = false;
    // k counts only the lines long enough to be records, and the loop stops before the found line
    // is overwritten. With n below 1 nothing matches, and the message about a missing structure
    // follows.
    for (int k = 0; !found && next_smiles_line(f.get(), line, &nul);)
        found = std::strlen(line.c_str()) >= 2 && ++k == n;
    if (!found) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "The file holds no structure %d", n);
        show_error(msg, CAPTION);
        return 0;
    }
    // The parser works on a C string and would stop at the NUL, so a line holding one is refused
    // instead of being read in part.
    if (nul) {
        show_error("The line holds a NUL character; the structure was not read.", CAPTION);
        return 0;
    }
    SmilesMol mol;
    std::string error;
    if (!parse_smiles_line(line.c_str(), mol, error)) {
        show_error(error.c_str(), CAPTION);
        return 0;
    }
    if (mol.atoms.size() <= 1) {
        show_error("The line holds no atoms; the structure was not read.", CAPTION);
        return 0;
    }
    int total = 0;
    for (size_t a = 1; a < mol.atoms.size(); ++a) {
        const SmilesAtom& at = mol.atoms[a];
        // After parsing, hcount is settled for each atom, so this is the number make_smiles_atoms
        // will add with implied hydrogens on. "CCO" gives 3 atoms plus 3 + 2 + 1 hydrogens, 9 in
        // all.
        total += 1 + std::max(at.hcount, 0);
        if (set_type_from_name(at.symbol) <= 0) {
            char msg[120];
            std::snprintf(msg, sizeof msg, "No atom type for the element %s in the parameter file (position %d)",
                          at.symbol, at.position);
            show_error(msg, CAPTION);
            return 0;
        }
    }
    if (!check_atom_room(total, CAPTION))
        return 0;
    // What the table held, for a read that Escape stops.
    const std::vector<Atom> kept(atoms.begin(), atoms.begin() + natom + 1);
    const int kept_natom = natom;
    const std::string kept_title = title;
    const int first = make_smiles_atoms(mol, merge, true);
    set_title_from(mol.title.c_str());
    show_status(type_qfx_atoms());
    // Each fragment embedded, far from the others. A fragment whose
    // embedding missed its bounds or its stereo is cleaned up under the
    // chosen force field (atoms read before a merge, and the fragments that
    // came out clean, stay where they are); the others have their bonds at
    // the standard lengths of their kinds and their angles at the loaded
    // parameters' reference values already and need no minimization. Then
    // the fragments side by side along x, 2 Angstrom apart. Escape stops
    // the embedding of a long line: the read is then undone.
    const std::vector<std::vector<int>> frags = pieces(first);
    std::vector<int> rough;
    bool stopped = false;
    {
        // Inside a running job (a batch run) an Escape is the job's too: it
        // is neither forgotten before nor cleared after.
        const bool own_job = !job_running();
        const JobScope job;
        if (own_job) {
            char key = 0;
            poll_abort(&key);   // an Escape pressed before the read (closing a dialog) is not for it
            set_abort_flag(0);
        }
        for (size_t k = 0; !stopped && k < frags.size(); ++k) {
            // A single atom has nothing to embed and is only moved. A fragment that did not come
            // out well is collected in rough and handled after the loop, when all the fragments
            // have been set apart.
            if (frags[k].size() > 1 && !embed_atoms(frags[k]))
                rough.insert(rough.end(), frags[k].begin(), frags[k].end());
            stopped = embed_report.stopped;
            for (int a : frags[k])
                atoms[a].x += 1000.0 * static_cast<double>(k + 1);
        }
        if (!stopped && rough.size() > 1) {
            clean_up_embedding(rough);
            stopped = embed_report.stopped;
        }
        if (own_job)
            set_abort_flag(0);
    }
    if (stopped) {
        // The new atoms are cleared while natom still covers them; only then is it set back and
        // the old entries restored. The bond list is rebuilt last, from the restored table.
        for (int i = kept_natom + 1; i <= natom; ++i)
            clear_atom_record(i);
        natom = kept_natom;
        std::copy(kept.begin(), kept.end(), atoms.begin());
        std::snprintf(title, sizeof title, "%s", kept_title.c_str());
        rebuild_bond_list();
        show_error("Reading stopped (Escape); the structure was not read.", CAPTION);
        return 0;
    }
    double xmax = 0.0;
    bool placed = false;
    for (const std::vector<int>& piece : frags) {
        double xmin = atoms[piece.front()].x;
        for (int a : piece)
            xmin = std::min(xmin, atoms[a].x);
        // The first piece just loses the 1000 it was moved by. A later one is moved so that its
        // lowest x is xmax + 2: with xmax 1.5 and a piece starting at 1999, the shift is 1.5 -
        // 1999 + 2 = -1995.5 and it starts at 3.5. Only x changes, by one amount per piece, so the
        // geometry within it is kept.
        const double shift = placed ? xmax - xmin + 2.0 : -1000.0;
        double pmax = atoms[piece.front()].x + shift;
        for (int a : piece) {
            atoms[a].x += shift;
            pmax = std::max(pmax, atoms[a].x);
        }
        xmax = placed ? std::max(xmax, pmax) : pmax;
        placed = true;
    }
    rebuild_bond_list();
    fill_bondcistrans();
    return 1;
}
