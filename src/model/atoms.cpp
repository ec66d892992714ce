// Definitions of the structure tables and their empty state.
#include "model/atoms.h"
#include "model/atomclear.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "model/residues.h"
#include "ui/msgbox.h"

namespace {
constexpr int kColGrey = 7;
constexpr const char* kTitleStart = "Untitled";
constexpr int kNatomStart = 0;
constexpr int kNbondStart = -1;   // no bond list built
constexpr int kNoSubstr = -1;     // no current substructure
} // namespace

std::array<Atom, MAXATOM> atoms{};
int natom = kNatomStart;
char title[101] = "Untitled";     // reset_title() pads the rest with blanks
BondList bondlist{};
int nbond = kNbondStart;
std::array<int, MAXATOM> selected{};
Substructures substr{{}, {}, kNoSubstr};
ResidueList reslist{};

void reset_title()
{
    std::memset(title, ' ', sizeof title - 1);
    title[sizeof title - 1] = '\0';
    std::snprintf(title, sizeof title, "%s", kTitleStart);
}

namespace {

// Highest atom record made through clear_atom_record since the last clear.
int used_top = 0;
// Records from here on have not been written since start-up: they hold the
// zero bytes of static storage, which differ from an empty record only in
// qcolor (0, not grey). Nobody reads a record before making it, and every
// structure is made through clear_atom_record (or written wholesale, see
// note_atom_records_used), so empty_structure_tables_in_use leaves them
// alone instead of faulting in the whole table for the first structure.
int pristine_from = 0;

int clear_extent()
{
    int top = used_top;
    if (natom + 1 > top)
        top = natom + 1;
    return top < MAXATOM - 1 ? top : MAXATOM - 1;
}

// Debug builds check what empty_structure_tables_in_use relies on: nothing
// above the extent was written behind clear_atom_record's back, and no
// bond-list entry from bondlist.used on is filled.
void check_empty_above(int top)
{
#ifndef NDEBUG
    Atom empty{};
    empty.qcolor = kColGrey;
    const Atom zero{};
    for (int i = top + 1; i < MAXATOM; ++i) {
        assert(std::memcmp(&atoms[i], i < pristine_from ? &empty : &zero, sizeof empty) == 0);
        assert(selected[i] == 0);
    }
    assert(bondlist.used >= 0 && bondlist.used <= MAXBOND);
    for (int k = bondlist.used; k < MAXBOND; ++k)
        assert(bondlist.ia[k] == 0 && bondlist.ib[k] == 0 && bondlist.bo[k] == 0);
#else
    (void)top;
#endif
}

// Bond-list entries 0..n-1 back to 0; no entry in use.
void clear_bond_entries(int n)
{
    std::fill_n(bondlist.ia.begin(), n, 0);
    std::fill_n(bondlist.ib.begin(), n, 0);
    std::fill_n(bondlist.bo.begin(), n, 0);
    bondlist.used = 0;
}

// Clears records and selection slots 0..top; used_top back to 0.
void clear_records_to(int top)
{
    Atom empty{};
    empty.qcolor = kColGrey;
    for (int i = 0; i <= top; ++i) {
        atoms[i] = empty;
        selected[i] = 0;
    }
    used_top = 0;
    pristine_from = std::max(pristine_from, top + 1);
    clear_pdb_labels(0, MAXATOM - 1);
}

} // namespace

void clear_atom_record(int i)
{
    assert(i >= 0 && i < MAXATOM);
    atoms[i] = Atom{};
    atoms[i].qcolor = kColGrey;
    clear_pdb_labels(i, i);
    if (i > used_top)
        used_top = i;
    pristine_from = std::max(pristine_from, i + 1);
}

int atom_records_extent() { return clear_extent(); }

void note_atom_records_used_to(int top)
{
    assert(top >= 0 && top < MAXATOM);
    used_top = std::max(used_top, top);
    pristine_from = std::max(pristine_from, top + 1);
}

void note_atom_records_used()
{
    used_top = MAXATOM - 1;
    pristine_from = MAXATOM;
}

void empty_structure_tables()
{
    clear_records_to(MAXATOM - 1);
    natom = kNatomStart;
    std::memset(&substr, 0, sizeof substr);
    substr.cur = kNoSubstr;
    clear_bond_entries(MAXBOND);
    nbond = kNbondStart;
    std::memset(&reslist, 0, sizeof reslist);
}

void empty_structure_tables_in_use()
{
    const int top = clear_extent();
    check_empty_above(top);
    clear_records_to(top);
    natom = kNatomStart;
    std::memset(&substr, 0, sizeof substr);
    substr.cur = kNoSubstr;
    clear_bond_entries(bondlist.used);
    nbond = kNbondStart;
    std::memset(&reslist, 0, sizeof reslist);
}

void clear_structure_counts()
{
    natom = kNatomStart;
    nbond = kNbondStart;
}

void clear_residues()
{
    reslist.count = 0;
}

void clear_atoms()
{
    // Every type column is cleared, the AMBER and OPLS ones included: a reader
    // that fills one column must not find the old structure's types in another.
    clear_records_to(MAXATOM - 1);
    for (int& u : substr.used)
        u = 0;
    // The names go with the slots: a structure drawn next would otherwise
    // be saved under the last one's name.
    std::memset(substr.name, 0, sizeof substr.name);
    substr.cur = kNoSubstr;
}

void clear_substructure_choice()
{
    substr.cur = kNoSubstr;
}

void reset_substructures()
{
    for (int i = 1; i <= natom; ++i)
        atoms[i].substr = 1;
    for (int& u : substr.used)
        u = 0;
    substr.cur = kNoSubstr;
    if (natom > 0)
        substr.used[0] = 1;
}

void clear_display_marks()
{
    for (int i = 1; i <= natom; ++i)
        atoms[i].flags &= ~DF_MARK;
}

void clear_hbond_marks()
{
    for (int i = 1; i <= natom; ++i)
        atoms[i].flags &= ~AF_HBH;
}

int order_sum(int atom)
{
    assert(atom >= 0 && atom < MAXATOM);
    int s = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[atom].iat[k] != 0 && atoms[atom].bo[k] != 9)
            s += atoms[atom].bo[k];
    return s;
}

int slot_order(int a, int b)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b)
            return atoms[a].bo[k];
    return 0;
}

bool atoms_fit(int adding)
{
    return adding >= 0 && adding <= MAXATOM_READ && natom >= 0 && natom <= MAXATOM_READ - adding;
}

void atom_limit_text(int adding, char* out, int size)
{
    if (natom > 0)
        std::snprintf(out, static_cast<size_t>(size),
                      "The file holds %d atoms; with the %d already present that is more than the %d a "
                      "structure can hold. The file was not read.",
                      adding, natom, MAXATOM_READ);
    else
        std::snprintf(out, static_cast<size_t>(size),
                      "The file holds %d atoms, more than the %d a structure can hold. The file was not read.",
                      adding, MAXATOM_READ);
}

bool check_atom_room(int adding, const char* caption)
{
    if (atoms_fit(adding))
        return true;
    char msg[200];
    atom_limit_text(adding, msg, sizeof msg);
    show_error(msg, caption);
    return false;
}
