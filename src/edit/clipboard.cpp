// Copy and Paste of selected atoms through the program's own clipboard, and
// the rectangle test of the Ctrl + middle-button box selection.
#include "edit/clipboard.h"

#include <cassert>

#include "build/placement.h"
#include "forcefield/ffield.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "graphics/mouse.h"
#include "base/numarray.h"

Clipboard clipboard{};

namespace {

// A selection entry that names an atom of the table (stale entries beyond
// natom, left by deletions, are not atoms).
bool selected_atom(int entry) { return entry >= 1 && entry <= natom; }

void allocate_clipboard(int count)
{
    clipboard.from = alloc_ivec(0, count);
    clipboard.qfxtype = alloc_ivec(0, count);
    clipboard.x = alloc_dvec(0, count);
    clipboard.y = alloc_dvec(0, count);
    clipboard.z = alloc_dvec(0, count);
    clipboard.partner = alloc_imat(0, count, 0, CLIP_PARTNERS - 1);
    clipboard.order = alloc_imat(0, count, 0, CLIP_PARTNERS - 1);
    for (int i = 0; i <= count; ++i)
        for (int k = 0; k < CLIP_PARTNERS; ++k) {
            clipboard.partner[i][k] = 0;
            clipboard.order[i][k] = 0;
        }
}

// Appends a bond to clipboard atom j's partner rows; 15 entries are used.
void add_partner(int j, int m, int order)
{
    for (int k = 0; k < CLIP_PARTNERS - 1; ++k)
        if (clipboard.order[j][k] == 0) {
            clipboard.partner[j][k] = m;
            clipboard.order[j][k] = order;
            return;
        }
}

// The substructure slot a paste goes into: the first free one, marked used;
// substructure 0 when all 32 are taken.
int take_substructure_slot()
{
    for (int s = 0; s < MAXSUBSTR; ++s)
        if (substr.used[s] == 0) {
            substr.used[s] = 1;
            return s;
        }
    return 0;
}

} // namespace

void clear_clipboard()
{
    if (clipboard.from != nullptr) {
        const int n = clipboard.count;
        free_ivec(clipboard.from, 0, n);
        free_ivec(clipboard.qfxtype, 0, n);
        free_dvec(clipboard.x, 0, n);
        free_dvec(clipboard.y, 0, n);
        free_dvec(clipboard.z, 0, n);
        free_imat(clipboard.partner, 0, n, 0, CLIP_PARTNERS - 1);
        free_imat(clipboard.order, 0, n, 0, CLIP_PARTNERS - 1);
    }
    clipboard = Clipboard{};
}

void copy_selection()
{
    clear_clipboard();
    int count = 0;
    for (int i = 1; i <= natom; ++i)
        if (selected_atom(selected[i]))
            ++count;
    allocate_clipboard(count);
    clipboard.count = count;

    int j = 0;
    for (int i = 1; i <= natom; ++i) {
        const int a = selected[i];
        if (!selected_atom(a))
            continue;
        clipboard.from[j] = a;
        clipboard.qfxtype[j] = atoms[a].type_qfx;
        clipboard.x[j] = atoms[a].x;
        clipboard.y[j] = atoms[a].y;
        clipboard.z[j] = atoms[a].z;
        ++j;
    }
    // Only bonds whose both ends were copied are kept.
    for (j = 0; j < count; ++j) {
        const Atom& at = atoms[clipboard.from[j]];
        for (int s = 0; s < MAXIAT; ++s) {
            const int n = at.iat[s];
            if (n < 1 || n > natom)
                continue;
            for (int m = 0; m < count; ++m)
                if (clipboard.from[m] == n)
                    add_partner(j, m, at.bo[s]);
        }
    }
}

void paste_selection()
{
    if (clipboard.count == 0)
        return;
    clear_selection();
    const int base = natom;
    const int sub = take_substructure_slot();
    const uint32_t bit = 1u << sub;

    // Every atom first, so that each bond below joins two atoms that exist;
    // a paste stopped by the capacity then bonds only what it made.
    int made = 0;
    for (int j = 0; j < clipboard.count; ++j) {
        Status why;
        const int n = makeatom_fftype(clipboard.qfxtype[j], FF_QFX, clipboard.x[j] + 0.5, clipboard.y[j],
                                      clipboard.z[j], "", why);
        if (n < 0) {
            show_status(why);
            break;
        }
        assert(n == base + j + 1);
        atoms[n].substr = bit;
        ++made;
    }
    for (int j = 0; j < made; ++j)
        for (int k = 0; k < CLIP_PARTNERS; ++k) {
            const int m = clipboard.partner[j][k], order = clipboard.order[j][k];
            // Each bond stands in both atoms' rows; it is made once, from the lower index.
            if (order != 0 && j < m && m < made)
                make_bond(base + j + 1, base + m + 1, order);
        }

    // The selection is exactly the atoms made; nothing stale stays behind it.
    for (int j = 1; j < MAXATOM; ++j)
        selected[j] = j <= made ? base + j : 0;
    if (made == 0) {
        // Nothing was made: the slot taken for it is given back.
        if (sub != 0)
            substr.used[sub] = 0;
        rebuild_bond_list();
        return;
    }
    substr.cur = sub;
    rebuild_bond_list();
    place_merged_substructure();
}

int select_atoms_in_box(double x1, double y1, double x2, double y2)
{
    const double xlo = x1 < x2 ? x1 : x2, xhi = x1 < x2 ? x2 : x1;
    const double ylo = y1 < y2 ? y1 : y2, yhi = y1 < y2 ? y2 : y1;
    int slot = 0;
    for (int i = 1; i <= natom; ++i) {
        const double x = atoms[i].x, y = atoms[i].y;
        if (x > xlo && x < xhi && y > ylo && y < yhi)
            selected[++slot] = i;
    }
    return slot;
}
