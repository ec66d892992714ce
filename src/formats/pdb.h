// Protein Data Bank files: the reader of one model (residue and atom-name
// recognition, CONECT and distance bonding) and the writer.
#pragma once

#include <array>
#include <vector>

#include "model/residues.h"

// Reads model n (from 1) of indir/inname; merge 1 adds it as a new
// substructure, its residues after those already listed. A damaged file, or
// one with no atom records, leaves the structure as it was and tells the
// user. Returns 1 when a model was read.
int read_pdb(int n, int merge);

// Writes the current structure to outdir/outname (appending after an Append
// answer). Returns 1 when written.
int write_pdb();

// Normalises a 4-character atom-name field in place: a leading digit or blank
// is dropped, then the name ends at its first blank.
void trim_pdb_name(char* name);

// Residue code and QFX type of an atom name in a residue (its name of up to 4
// characters as the file gives it: the forms other programs name, such as
// HIE, CYX, NALA or WAT, stand for their residue of the table). Returns 1 when
// recognised (type 0 for an unlisted atom of ACE), 0 otherwise. Atoms of
// residues outside the table get their type from the name's element; their
// metal types need the atom table and are left to the caller (type -1).
// The message of an unrecognised name gives the file's line when lineno > 0.
int match_pdb_atom_name(const char* name, const char* resname, int* rescode, int* type, int lineno = 0);

// Type from an element-like name: the loaded parameter file's type of that
// symbol, else a metal type (find_metal_type).
int set_type_from_name(const char* name);

// Appends one atom with its file serial and residue code; returns its number
// or -1 when the table is full. With qfx_element (the atom's element symbol)
// the type is a QFX type, which fills every type column whatever parameter
// file is loaded; otherwise it is a type of the loaded file (or a metal).
int make_pdbatom(int type, const char* qfx_element, float x, float y, float z, int serial, int restype);

// Adds one bond order (up to a triple bond) between the atoms that carry the
// two serials.
void read_pdb_conect(int s1, int s2);

// Bonds atoms first..last by distance, then runs the bond-order pass over
// the whole table. Atoms flagged in ions (by atom number) take no distance
// bond.
void bond_pdb_residues(int first, int last, const std::vector<char>* ions = nullptr);
