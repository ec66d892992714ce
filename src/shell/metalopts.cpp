// Metal coordination and transition-state bond orders.
#include "shell/metalopts.h"

#include <cstdio>

#include "calc/elecopts.h"
#include "files/newstructure.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/qfxtypes.h"
#include "model/restraints.h"
#include "ui/msgbox.h"

namespace {

// Holds the logic behind two dialogs and the edits they make to the atom table. For metals, a
// selected metal is found, the dialog keeps its number and the picked choice in file-level state,
// and a separate step turns that choice into flag bits and order 9 bonds. For transition states,
// bonds are recognised by the atom types at their ends, mapped to tsbonds entries and shown as up
// to three rows. Each init must run before its command function, which works on the state that
// init left.
constexpr int ID_OK = 1;
constexpr int ID_CANCEL = 2;
constexpr const char* METAL_CAPTION = "Metal Coordination Setup";
constexpr uint32_t METAL_BITS = AF_COORD | AF_METAL1 | AF_METAL2 | AF_METAL3 | AF_METAL4;

int metal_atom = 0;      // of the METAL dialog last opened
int chosen = METAL_NONE;

// Rows fill from the front, so the first ts_count entries are valid tsbonds indices and the rest
// stay -1.
int ts_entry[3] = {-1, -1, -1};   // tsbonds entry of each dialog row, -1 = unused
int ts_count = 0;

const char* const TS_LABELS[12] = {"C*1 - C*2", "C#1 - C#2", "C - H*",    "C* - H*", "C# - B#",   "C* - C$",
                                   "C# - O#",   "C* - C%",   "C% - I%",   "O# - C%", "C# - N#",   "B#1 - O#2"};

bool bonded(int a, int b)
{
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[a].iat[s] == b)
            return true;
    return false;
}

int bond_order_between(int a, int b)
{
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[a].iat[s] == b)
            return atoms[a].bo[s];
    return 0;
}

// The TS entry atom i gives through neighbour j, -1 for none.
int ts_pair_entry(int i, int j)
{
    // Each type pair is listed from one end only, so a scan over all atoms meets a bond once: 49
    // beside 45 gives 3, while 45 beside 49 gives -1. Equal types have no such direction, hence
    // the j > i test.
    const int ti = atoms[i].type, tj = atoms[j].type;
    switch (ti) {
    case 45: return tj == 1 ? 2 : -1;
    case 49:
        if (tj == 49 && j > i)
            return 0;
        return tj == 45 ? 3 : tj == 51 ? 5 : tj == 52 ? 7 : -1;
    case 50:
        if (tj == 50 && j > i)
            return 1;
        return tj == 43 ? 4 : tj == 53 ? 6 : tj == 55 ? 10 : -1;
    case 43: return tj == 53 ? 11 : -1;
    case 52: return tj == 54 ? 8 : tj == 53 ? 9 : -1;
    default: return -1;
    }
}

} // namespace

unsigned metal_choice_bits(int choice)
{
    // Saturated and high spin share one bit, so the choice cannot be read back from the flags.
    switch (choice) {
    case METAL_CHOICE_SATURATED:
    case METAL_CHOICE_HIGH_SPIN: return AF_METAL1;
    case METAL_CHOICE_OVER_18: return AF_METAL2;
    case METAL_CHOICE_LOW_SPIN: return AF_METAL1 | AF_METAL2 | AF_METAL3;
    case METAL_CHOICE_SQUARE_PLANAR: return AF_METAL1 | AF_METAL2 | AF_METAL4;
    default: return 0;
    }
}

int find_selected_metal()
{
    if (natom <= 0 || selected[1] == 0) {
        show_error("You must select at least one atom for metal coordination.", METAL_CAPTION);
        return 0;
    }
    for (int k = 1; k <= natom; ++k) {
        // Entries outside 1..natom are skipped rather than ending the search.
        const int a = selected[k];
        if (a >= 1 && a <= natom && is_metal(a))
            return a;
    }
    show_error("Could not find a metal atom in the atoms selected.", METAL_CAPTION);
    return 0;
}

void metal_init(DlgHandle dlg, int metal)
{
    metal_atom = metal;
    chosen = METAL_NONE;
    set_dlg_text(dlg, METAL_NAME, metal >= 1 && metal <= natom ? atoms[metal].name : "");
    set_dlg_text(dlg, METAL_CHARGE, "");
    for (int id = METAL_SATURATED; id <= METAL_OVER_18; ++id)
        set_dlg_check(dlg, id, 0);
}

int metal_command(DlgHandle dlg, int id)
{
    if (id >= METAL_SATURATED && id <= METAL_OVER_18) {
        // Relies on the control ids and the choices being in the same order: 107 - 105 + 1 = 3,
        // high spin.
        chosen = id - METAL_SATURATED + METAL_CHOICE_SATURATED;
        for (int b = METAL_SATURATED; b <= METAL_OVER_18; ++b)
            set_dlg_check(dlg, b, b == id ? 1 : 0);
        return OPT_STAY;
    }
    if (id == ID_OK) {
        char text[65];
        // An empty field leaves the atom's charge as it was.
        if (get_dlg_text(dlg, METAL_CHARGE, text, sizeof text) > 0 && metal_atom >= 1 && metal_atom <= natom)
            atoms[metal_atom].charge = dlg_text_to_double(text);
        return ID_OK;
    }
    if (id == ID_CANCEL)
        return ID_CANCEL;
    return OPT_STAY;
}

int metal_choice() { return chosen; }

void apply_metal_coordination(int metal, int choice)
{
    if (metal < 1 || metal > natom)
        return;
    // The old bits are cleared first, or those of an earlier choice would mix with the new ones.
    atoms[metal].flags = (atoms[metal].flags & ~METAL_BITS) | AF_COORD | metal_choice_bits(choice);
    for (int k = 1; k <= natom; ++k) {
        const int lig = selected[k];
        if (lig < 1 || lig > natom || lig == metal)
            continue;
        if (bonded(metal, lig)) {
            // Only the coordinated bond is undone; a real bond stays.
            if (bond_order_between(metal, lig) == 9)
                break_bond(metal, lig);
        } else if (make_bond(metal, lig, 9) == BOND_MADE) {
            atoms[lig].flags |= AF_COORD;
        }
    }
    rebuild_bond_list();
    forget_results();
}

const char* ts_entry_label(int entry) { return entry >= 0 && entry < 12 ? TS_LABELS[entry] : ""; }

bool has_ts_bonds()
{
    // Uses the same pair test as find_ts_rows, so true means at least one row there.
    for (int i = 1; i <= natom; ++i)
        for (int s = 0; s < MAXIAT; ++s) {
            const int j = atoms[i].iat[s];
            if (j >= 1 && j <= natom && ts_pair_entry(i, j) >= 0)
                return true;
        }
    return false;
}

int find_ts_rows(int entry[3])
{
    int n = 0;
    for (int k = 0; k < 3; ++k)
        entry[k] = -1;
    for (int i = 1; i <= natom; ++i) {
        const int t = atoms[i].type;
        const bool every = t == 52;   // C% gives a row for each I% and O# neighbour
        for (int s = 0; s < MAXIAT; ++s) {
            const int j = atoms[i].iat[s];
            if (j < 1 || j > natom)
                continue;
            const int e = ts_pair_entry(i, j);
            if (e < 0)
                continue;
            // Tested before storing, because entry has room for three; the rows already found
            // remain valid.
            if (n == 3) {
                show_error("Too many TS Bonds", e == 11 ? "" : "TS Setup");
                return n;
            }
            entry[n++] = e;
            // Other types give one row per atom, from the first matching neighbour in slot order.
            if (!every)
                break;
        }
    }
    return n;
}

void ts_bondorder_init(DlgHandle dlg)
{
    ts_count = find_ts_rows(ts_entry);
    for (int r = 0; r < 3; ++r) {
        const int e = ts_entry[r];
        char text[32] = "";
        // A stored order of 0 shows as an empty field.
        if (e >= 0 && tsbonds[e] > 0.0f)
            std::snprintf(text, sizeof text, "%f", tsbonds[e]);
        set_dlg_text(dlg, TS_LABEL1 + r, ts_entry_label(e));
        set_dlg_text(dlg, TS_EDIT1 + r, text);
    }
}

int ts_bondorder_command(DlgHandle dlg, int id)
{
    if (id == ID_OK) {
        for (int r = 0; r < ts_count; ++r) {
            char text[11];
            get_dlg_text(dlg, TS_EDIT1 + r, text, sizeof text);
            const double v = dlg_text_to_double(text);
            // Two rows can share an entry, and then the lower row's value stays. Typing 1.5 stores
            // 0.
            tsbonds[ts_entry[r]] = v < 0.0001 || v > 1.0 ? 0.0f : static_cast<float>(v);
        }
        return ID_OK;
    }
    if (id == ID_CANCEL)
        return ID_CANCEL;
    return OPT_STAY;
}
