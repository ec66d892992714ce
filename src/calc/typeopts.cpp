// The atom-type scheme and mark reset dialogs' effect on the settings and
// the structure.
#include "calc/typeopts.h"

#include "calc/elecopts.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/piatoms.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/restraints.h"
#include "ui/redraw.h"

namespace {

// These are the ids the handlers receive when the dialog is accepted or dismissed, kept apart from
// the control ids, which start at 101.
constexpr int ID_OK = 1;
constexpr int ID_CANCEL = 2;

// The fifth row writes and reads the AMBER type column, and is labelled so.
constexpr int ROW_CODES[ATYPE_ROWS] = {FF_QFX, FF_MM3, FF_MMFF94, FF_OPLSAA, FF_AMBER};

// Sets every row of one column, so the box of the previous code is cleared along with marking the
// new one. A code that matches no row leaves the whole column unmarked.
void show_column(DlgHandle dlg, int first, int code)
{
    for (int r = 0; r < ATYPE_ROWS; ++r)
        set_dlg_check(dlg, first + r, ROW_CODES[r] == code ? 1 : 0);
}

// The boxes in the order OK looks at them.
constexpr int RESET_ORDER[] = {RESET_ALL,    RESET_PI,     RESET_HBOND,  RESET_COORD,  RESET_FIXDIST, RESET_FIXANG,
                               RESET_FIXTOR, RESET_CHARGE, RESET_DRIVER, RESET_SUBSTR, RESET_FIXTYPE};
// Indexed directly by control id, so the entries below RESET_ALL stay unused. It outlives a single
// dialog call, which is why opening and closing both clear it.
int reset_marked[RESET_FIXTYPE + 1];   // by control id

void clear_reset_choices()
{
    for (int& m : reset_marked)
        m = 0;
}

void clear_charges()
{
    for (int i = 1; i <= natom; ++i)
        atoms[i].charge = 0.0;
}

// Carries out a single choice. RESET_ALL leaves the atomic charges alone; those are zeroed by
// RESET_CHARGE. Fixed torsions and dihedral drivers share one clearing routine, so either choice
// removes both.
void reset_one(int id)
{
    switch (id) {
    case RESET_ALL:
        clear_pi_marks();
        clear_hbond_marks();
        clear_coord_bonds();
        clear_fixed_distances();
        clear_fixed_angles();
        reset_substructures();
        clear_dihedral_drivers();
        clear_display_marks();
        break;
    case RESET_PI: clear_pi_marks(); break;
    case RESET_HBOND: clear_hbond_marks(); break;
    case RESET_COORD: clear_coord_bonds(); break;
    case RESET_FIXDIST: clear_fixed_distances(); break;
    case RESET_FIXANG: clear_fixed_angles(); break;
    case RESET_FIXTOR:
    case RESET_DRIVER: clear_dihedral_drivers(); break;
    case RESET_CHARGE: clear_charges(); break;
    case RESET_SUBSTR: reset_substructures(); break;
    case RESET_FIXTYPE: clear_display_marks(); break;
    default: break;
    }
}

} // namespace

// A row outside 0..4 yields 0 instead of reading past the table.
int atomtype_row_code(int row) { return row >= 0 && row < ATYPE_ROWS ? ROW_CODES[row] : 0; }

void atomtype_init(DlgHandle dlg)
{
    show_column(dlg, ATYPE_IN_FIRST, ffchoice.filetypes);
    show_column(dlg, ATYPE_OUT_FIRST, ffchoice.fftyped);
}

int atomtype_command(DlgHandle dlg, int id)
{
    // The id's offset from the first box is the row: id 107 is row 2, FF_MMFF94. The two columns
    // are tested separately because id 110 lies between them and belongs to neither.
    if (id >= ATYPE_IN_FIRST && id < ATYPE_IN_FIRST + ATYPE_ROWS) {
        ffchoice.filetypes = ROW_CODES[id - ATYPE_IN_FIRST];
        show_column(dlg, ATYPE_IN_FIRST, ffchoice.filetypes);
        return OPT_STAY;
    }
    if (id >= ATYPE_OUT_FIRST && id < ATYPE_OUT_FIRST + ATYPE_ROWS) {
        ffchoice.fftyped = ROW_CODES[id - ATYPE_OUT_FIRST];
        show_column(dlg, ATYPE_OUT_FIRST, ffchoice.fftyped);
        return OPT_STAY;
    }
    // Cancel is answered with OPT_STAY as well, since a click has already changed the setting and
    // there is nothing to undo.
    return id == ID_OK ? ID_OK : OPT_STAY;
}

void reset_init(DlgHandle dlg)
{
    clear_reset_choices();
    for (int id : RESET_ORDER)
        set_dlg_check(dlg, id, 0);
}

int reset_command(DlgHandle dlg, int id)
{
    if (id >= RESET_ALL && id <= RESET_FIXTYPE) {
        // Flips between 0 and 1, which relies on the array holding no other values.
        reset_marked[id] = 1 - reset_marked[id];
        set_dlg_check(dlg, id, reset_marked[id]);
        return OPT_STAY;
    }
    if (id == ID_OK) {
        // The order of RESET_ORDER decides, not the order of the clicks: with Pi Atoms and Atomic
        // Charge both marked, the loop runs RESET_PI and stops.
        for (int r : RESET_ORDER)
            if (reset_marked[r]) {
                reset_one(r);
                break;
            }
        clear_reset_choices();
        redraw_view();
        return ID_OK;
    }
    if (id == ID_CANCEL) {
        clear_reset_choices();
        return ID_CANCEL;
    }
    return OPT_STAY;
}
