// The atom-additive XLogP estimate of the octanol/water partition
// coefficient of the current structure: each atom in at most one of the
// atom types by element, hybridisation, neighbours and pi character, the
// types' coefficients summed, plus the hydrophobic-carbon and halogen-pair
// corrections.
#pragma once

constexpr int XLOGP_NTYPES = 100;

// Coefficient of each XLogP atom type; 0 for types no rule assigns.
extern const float xlogp_coef[XLOGP_NTYPES];

// The estimate for atoms 1..natom (single precision); changes nothing.
// Reads the QFX type column, neighbour slots and bond orders; the pi atoms
// are perceived for the estimate by the QFX types whatever force field is
// loaded and whatever AF_PI marks the atoms carry (they are left as they were).
float compute_xlogp();

// The XLogP type of one atom, 0 when no rule gives it one.
int xlogp_atom_type(int atom);

// Whether the estimate means anything for the structure, and why not.
struct XlogpCheck {
    float value;        // compute_xlogp()
    int untyped;        // atoms other than lone pairs that got no type
    int first_untyped;  // the first of them, 0 when none
    int metals;         // atoms of a metal type or element
    int missing_h;      // C, N or O atoms whose bond orders fall short of their valence
    int no_qfx;         // atoms without a QFX type
};
XlogpCheck check_xlogp();

// The Output window's XLogP line: "XLogP = %-8.3f", or "XLogP = n/a: ..."
// naming the first reason the estimate cannot be given.
void format_xlogp_line(char* buf, int size);
