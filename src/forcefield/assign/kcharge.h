// Partial charges of the atoms for the loaded force field, and the bond
// dipoles of the bond-dipole electrostatics. kcharge chooses the charge model
// by ffparm (MMFF94 bond-charge increments, bond-dipole charges for QFX and
// MM3, OPLS-AA environment patterns, Gasteiger-Marsili, per-type charges),
// leaves the result in atoms.charge and copies it into atoms.qpi.
// Tables read: atoms, ffbonds, bond_r0, bond_deloc, dipoleprm, pibondprm,
// chargeprm, bndchrgprm, bndchrgdelprm, oplschrgprm, atomprm.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/status.h"

// Charges of every atom for the loaded force field (one calculation set-up,
// after the bond step: it reads bond_r0 and bond_deloc). What the user is to
// be told of the AMBER residue charges goes to st.
void kcharge(Status& st);

// True when kcharge gives the loaded force field the charges of its bond
// dipoles (each dipole split into two opposite charges on its atoms): QFX
// and MM3 under the charge electrostatics.
bool charges_from_bond_dipoles();

// True when kcharge gives the atoms only the charges of ions (formal charges
// by type, the halide ions, the per-type rows): QFX and MM3 under the
// bond-dipole electrostatics, whose dipoles stand for the rest.
bool charges_of_ions_only();

// MMFF94 formal charges of atoms 1..natom (index 0 unused), made by
// mmff_charges; atoms.fcharge keeps the charges the structure was drawn with.
extern std::vector<float> mmff_formal;

// MMFF94 formal charges: every atom's from its type, shared over the
// equivalent atoms of anionic and cationic groups (a group drawn with formal
// charges, as S2+ with O-, shares the charge drawn).
void mmff_charges();

// MMFF94 charge assembly after mmff_charges: bond charge increments (a pair
// missing from the table searched takes pbci(higher) - pbci(lower)), the P/S
// formal-charge resets and the formal-charge terms. Expects atoms.charge 0.
void mmff_bci_charges();

// Gasteiger-Marsili charges from the QFX types and the connectivity, times
// 1.65 under OPLS-UA; atoms of QFX type 300 or more keep their charge.
void gasteiger_charges();

// AMBER charges of the residues that match the AMBER library
// (forcefield/typing/ambertyping.h): per atom 1 when it was charged. Blocks
// that lack a place the library needs are refused with a warning in st, as
// are atoms that match no residue.
std::vector<char> amber_residue_charges(Status& st);

// The amberchrg blocks of the loaded file that lack a place of their
// residue, one message each (empty when every block is whole).
std::vector<std::string> check_amber_charge_blocks();

// OPLS-AA charges from environment patterns (oplschrgprm); every atom's
// flag word is the same afterwards as before. The status carries the
// small-ring tables' messages.
Status opls_charges();

// Where the OPLS-AA charges of a connected region do not add up to its
// formal charge (drawn, or implied by valence when the structure has none
// drawn), that region takes formal charges plus bond charge increments
// fitted to OPLS-AA's charges; every other atom keeps its charge, as do the
// atoms a residue template charged (`residue_atoms`, per atom 1..natom). Atoms
// other than H, B, C, N, O, F, Si, P, S, Cl, Br and I keep their charge, or
// take their drawn formal charge when they have none (a metal ion).
void opls_keep_formal_charge(const std::vector<char>& residue_atoms);

// Where each atom's OPLS-AA charge came from in the last opls_charges, per
// atom 1..natom: 0 no row, 1 a published row, 2 a row the file marks
// estimated (OPLS_ROW_KIND of the value); plus OPLS_ROW_GENERAL when the row
// was found by what the atom is in general (its type's first row, or a
// saturated carbon's row by its hydrogens) rather than by the group it is in.
extern std::vector<char> opls_charge_source;
constexpr char OPLS_ROW_KIND = 3;
constexpr char OPLS_ROW_GENERAL = 4;

// Sets atoms.charge of `atom` from the first oplschrgprm row of `type` whose
// pattern equals `pattern` ("ALL": the type's first row, whatever its
// pattern); 1 on a hit, 0 (charge unchanged) on a miss.
int find_opls_charge(int atom, int type, const std::string& pattern);

// Per-bond dipoles, parallel to ffbonds (entry e belongs to ffbonds.b[e]).
extern std::vector<double> bond_dipole;                   // debye; 0 for a bond without a dipole
extern std::vector<std::array<int, 2>> bond_dipole_ends;  // first end, second end; (-1, -1) without

// Bond dipole moment and ends of every ffbonds entry (bond-dipole
// electrostatics of QFX and MM3).
void kdipole();
