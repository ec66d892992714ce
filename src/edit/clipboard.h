// The program's own atom clipboard (Copy Selected Atoms and Paste), and the
// inside test of the box selection. The clipboard is not the system one: it
// holds atoms of this program and survives new_structure.
#pragma once

constexpr int CLIP_PARTNERS = 16;   // partner row entries per clipboard atom (0..15, 15 used)

struct Clipboard {
    int count;        // atoms held, 0 = empty
    // Per clipboard atom 0..count-1 (the arrays run 0..count):
    int* from;        // atom number it was copied from
    int* qfxtype;     // its QFX type
    double* x;        // coordinates, Angstrom
    double* y;
    double* z;
    int** partner;    // [i][0..15]: clipboard index of a bonded atom that was copied too
    int** order;      // [i][0..15]: the bond order in the same entry; 0 = empty entry
};
extern Clipboard clipboard;

// Copies the selected atoms, their QFX types, coordinates and the bonds
// among them; bonds to unselected atoms are dropped.
void copy_selection();

// Makes the clipboard atoms again as a new substructure, 0.5 Angstrom along
// x from where they were copied, placed beside the structure and selected.
// Nothing happens when the clipboard is empty. Stopped by the atom capacity,
// it keeps the atoms made, the bonds among them only, and selects just them.
void paste_selection();

// Empties the clipboard and frees its arrays.
void clear_clipboard();

// Writes the atoms strictly inside the rectangle of corners (x1, y1) and
// (x2, y2), in either order, into selected entries 1, 2, ... in atom order;
// an atom on an edge is outside. Later entries are left as they were.
// Returns the number of atoms written.
int select_atoms_in_box(double x1, double y1, double x2, double y2);
