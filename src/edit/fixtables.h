// What the Fix Distances, Fix Angles and Fix Torsions dialogs do to the
// restraint tables (model/restraints.h): the entry the selection adds when
// a dialog opens, the list lines, Edit, Change and Delete. The dialog
// procedures (edit/fixtables_dlg.cpp) only forward here and show the lines.
#pragma once

#include <string>
#include <vector>

#include "ui/dlgitems.h"

enum FixKind { FIX_DISTANCE, FIX_ANGLE, FIX_TORSION };

// Control ids shared by the three dialogs.
enum {
    FIX_LIST = 100,
    FIX_DELETE = 102,
    FIX_EDIT = 106,
    FIX_VALUE = 110,
    FIX_FORCE = 111,
    FIX_CHANGE = 112,
};

// Opening a dialog: refuses with a box (and 0) when the table is full or
// the selection names no restraint and the table is empty; otherwise adds
// the selected restraint unless the table already has it, and returns 1.
// Distances and angles take atoms in selection order (`selected`), lower end
// first; a torsion comes from four selected atoms or from the first three
// picked bonds (bond_marks), lower end first.
int fix_dialog_open(FixKind kind);

// The torsion that the first three picked bonds (p0,q0), (p1,q1), (p2,q2)
// make (the Fix Torsions dialog and the dihedral driver).
void torsion_from_bonds(int out[4]);

// The header line and the list lines of a table, one per entry in order,
// with the current distance, angle or dihedral.
const char* fix_header(FixKind kind);
std::vector<std::string> fix_rows(FixKind kind);
int fix_count(FixKind kind);

// The list state of an open dialog: the row the list box has selected
// (pending) and the row Edit or Delete took (edited); -1 = none.
struct FixDialogState {
    int pending = -1;
    int edited = -1;
};

// A button of a dialog. Edit shows the pending row's values in 110 (and
// 111); Change reads, checks ("... Setup" box on a refusal) and stores them
// into the edited row and redraws the view; Delete removes the pending row,
// moving the later entries down. Returns 1 when the table changed (the list
// must be rebuilt), 0 otherwise.
int fix_command(FixKind kind, FixDialogState& state, DlgHandle dlg, int id);

// The close box of Fix Torsions: the torsion table is emptied.
void fix_torsion_close();
