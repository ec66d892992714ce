// Bond stretching: the energy, gradient and Hessian row of every bond of the
// force-field bond list, a quartic polynomial of the stretch, with the MM3
// shift of the C-O reference length that follows the torsions around it.
//
// The kernels take everything as arguments and add into arrays the caller
// owns; estr, estr_grad and estr_hess are the frame routines that read the
// shared tables (atoms, ffbonds, bond_k/bond_r0, ffunits, the work arrays)
// and call them.
#pragma once

#include <array>
#include <vector>

#include "forcefield/terms/termviews.h"

// The unit constants of the polynomial (bondunit, bond_cubic, bond_quartic).
struct BondUnits {
    double unit;
    double cubic;
    double quartic;
};

// One dihedral of the MM3 C-O shift of bond `bond`. The shift of a bond is
// the sum over its dihedrals of
//   SHIFT_PHI:  0.005 (1 - cos 2 phi)                  phi = dihedral a-b-c-d
//   SHIFT_PSI:  0.005 - 1.3 * 0.005 (1 - cos 2 psi)    psi = dihedral a-b-c-d
enum ShiftKind { SHIFT_PHI = 0, SHIFT_PSI = 1 };
struct ShiftDihedral {
    int bond;          // entry of the bond list
    int a, b, c, d;    // atom numbers of the dihedral
    int kind;          // SHIFT_PHI or SHIFT_PSI
};

// The bonds a kernel works on: n pairs of atom numbers with their force
// constants and reference lengths, and the shift dihedrals of those bonds
// sorted by bond (none outside MM3).
struct StrBonds {
    const std::array<int, 2>* pair;
    int n;
    const double* k;
    const double* r0;
    const ShiftDihedral* shift;
    int nshift;
};

// What the energy kernel reports per bond for the listing.
struct StrTerm {
    double r;        // bond length
    double r0;       // reference length less the shift
    double e;        // energy of the bond
    int counted;     // 0 when both atoms were inactive (nothing added)
};

// Shift of the reference length of bond `bond` at the given coordinates.
double str_shift(Xyz xyz, const StrBonds& bonds, int bond);

// Adds the energy of every bond with an active atom to atom_energy of both
// atoms (the whole energy each) and returns their sum. active and
// atom_energy are indexed by atom number; terms (may be null) gets one
// record per bond.
double estr_energy_kernel(Xyz xyz, const StrBonds& bonds, const BondUnits& u, const int* active,
                          float* atom_energy, StrTerm* terms);

// Adds the gradient of every bond with an active atom into g, its virial
// into vir (x, y, z) and returns the energy of those bonds.
double estr_grad_kernel(Xyz xyz, const StrBonds& bonds, const BondUnits& u, const int* active,
                        GradRows g, double vir[3]);

// Adds the second derivatives of bonds entries[0..nentries-1] into the
// Hessian rows of atom i: each bond either contains atom i or has a shift
// dihedral through it. No activity test.
void estr_hess_kernel(Xyz xyz, int i, const StrBonds& bonds, const int* entries, int nentries,
                      const BondUnits& u, HessRowSet h);

// ---------------------------------------------------------------------------
// Frame routines over the shared tables

// Energy of ffbonds with bond_k/bond_r0 at the atoms' coordinates, added to
// atoms.energy; the listing goes to the log when printlevel is non-zero.
// Returns the family total (the caller puts it in its energy slot).
double estr();

// Zeroes and fills gradients.gstr (rows 0..natom), adds the virial into vir
// and returns the family total.
double estr_grad(double vir[3]);

// Adds the bond-stretching second derivatives of row atom i to hessrowx/y/z:
// the bonds of its neighbour slots (coordinated ones left out) and, under
// MM3, the shifted bonds whose dihedrals pass through it.
void estr_hess(int i);

// MM3 shift of the reference length of bond a-b whose atoms have types
// (or, when the classes made the match, classes) ta and tb; 0 when no
// dihedral applies.
double mm3_bond_shift(int a, int b, int ta, int tb);

// Appends the shift dihedrals of bond entry `bond` (atoms a and b, types or
// classes ta and tb, one of them 1 and the other 6) to out.
void mm3_shift_dihedrals(int bond, int a, int b, int ta, int tb, std::vector<ShiftDihedral>& out);
