// Portable rules of the molecule drawing styles: which atoms are drawn, in
// which colour and with which label, sphere sizes and tessellation, bond line
// offsets, and the hydrogen-bond pairs. The GL drawing itself is window code.
#pragma once

#include <utility>
#include <vector>
#include "model/qfxtypes.h"

constexpr int MAXBONDMARKS = 50;
// Bonds picked with the drawing tool's bond pick; a pair whose first atom is 0 is empty.
struct BondMarks {
    int a[MAXBONDMARKS];
    int b[MAXBONDMARKS];
};
extern BondMarks bond_marks;

// Hover highlight of the main window.
struct Hilite {
    int atom;          // highlighted atom, 0 = none
    int bond_a;        // atoms of the highlighted bond, 0 = none
    int bond_b;
    int is_bond;       // 1 when the highlight is a bond
    int query_atom;    // query entry under the mouse, -1 = none
};
extern Hilite hilite;

// No highlighted atom, bond or query entry.
void clear_hilite();
// No marked bonds.
void clear_bond_marks();
// The highlight and the bond marks back to their start-up state.
void reset_styles_state();

// Skipped by every drawing loop: hidden hydrogens and hidden atoms.
bool atom_visible(int i);
// Colour of substructure membership (label mode 'm').
int substructure_colour(int i);
// The atom's drawing colour: substructure colour in mode 'm', else its colour.
int atom_draw_colour(int i);
// The colour of atom i's CPK sphere: its charge colour (atoms.qcolor) when
// the CPK options colour by charge, else its drawing colour.
int sphere_colour(int i);

// Label of atom i in mode: returns 0 when none, else 1 with text and colour.
int atom_label(int i, int mode, char* text, int size, int* colour);
// Height of a label above its atom along z.
float label_lift(int i);

// Slices and stacks of the CPK spheres and highlight spheres for natom atoms.
void vdw_tessellation(int n, int* slices, int* stacks);
// Slices and stacks of the ball-and-stick spheres for natom atoms.
void ball_tessellation(int n, int* slices, int* stacks);
// Radius of draw_atom_ball at an atom (0 = none), in model units.
double atom_ball_radius(int atom);
// Radius of the white hover sphere of the highlighted atom.
double highlight_radius();

// Display sphere radius of every atom (atoms.vdwrad), doubling the fit margin
// and refitting until the largest sphere is at most 200 pixels.
void set_sphere_radii(float scale);

// Offsets of the lines of a bond of the given order (as multiples of the
// perpendicular): returns the line count.
int bond_line_offsets(int order, double offsets[3]);

// Hydrogen-bond lines: pairs (hydrogen, acceptor carrier) closer than 2.25 A.
// Found through a grid of cells, so the work grows with the atom count, not its square.
void find_hbond_pairs(std::vector<std::pair<int, int>>& pairs);
// True when atom e is two bonds away from atom i.
bool bonded_13(int i, int e);
