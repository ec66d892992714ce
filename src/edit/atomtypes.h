// Working with force-field atom types directly: the lines of the atom-type
// list and what picking one does, and the Set Atom Type edit of the selected
// atoms' five type columns.
#pragma once

#include <string>
#include <vector>

// One line of the atom-type list: "%d %s" (type number, description).
struct AtomTypeLine {
    int type;
    std::string text;
};

// Loads the parameter file of the force field chosen in the menu (MM3,
// MMFF94, AMBER, OPLS-AA; with reload also QFX) and lists the types of the
// loaded tables.
std::vector<AtomTypeLine> atom_type_lines(int reload);
// A picked line: element mode with that type, when the list shows the QFX
// types the drawing tool places (other force fields' numbers mean other
// atoms). Returns 1 when the drawing type changed.
int pick_atom_type(int type);
// The list closes with OK: the QFX tables again when another file was loaded.
void close_atom_type_list();

// The five rows of Set Atom Type, in dialog order: QFX, MM3, MMFF94, AMBER, OPLS-AA.
constexpr int SETTYPE_ROWS = 5;
struct SetTypeRow {
    const char* label;   // row label shown in the dialog
    int ffcode;          // force field whose file names the type
    const char* field;   // that force field's name in messages
};
extern const SetTypeRow settype_rows[SETTYPE_ROWS];

// The type value of row r in atom a's columns.
int atom_type_column(int a, int r);

// Applies the new-type fields (empty or non-integer: no change for that row;
// equal to old[r]: ignored) to every selected atom. A number that is not a
// type of the row's force field is refused with a message naming it, and
// nothing changes. The QFX tables are loaded again at the end. Returns 1 when
// applied (also with nothing to change), 0 when refused.
int apply_atom_types(const int old[SETTYPE_ROWS], const char* const fields[SETTYPE_ROWS]);
