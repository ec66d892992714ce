// Making atoms: the only sanctioned way to create atoms in the atom table,
// from a type of the loaded parameter file and/or an element symbol, with
// every force field's type column filled.
#pragma once

#include "base/status.h"

// New atom from a type (0 = none) and/or a symbol (empty or starting with a
// blank = none); returns the atom number or -1, with the reason in why (a
// full table, or neither a symbol nor a type), for the caller to show.
// Coordinates are kept as given (doubles), so readers lose nothing of what a
// file holds.
int makeatom(int type, double x, double y, double z, const char* symbol, Status& why);
// The same without the reason: for callers that have no user to tell (tests,
// fragments known to fit) and only look at the -1.
int makeatom(int type, double x, double y, double z, const char* symbol);

// Whether makeatom can make an atom from this symbol: an element symbol, or
// the symbol of an atom type of the loaded parameters (a lone pair "Lp").
// Readers refuse a file whose atom names neither, rather than making an atom
// of no element.
bool makeatom_knows_symbol(const char* symbol);
// New atom from type t of force field f (an FF_* code); returns the atom number or -1
// with the reason in why. When the loaded tables give the type no element, the
// symbol (if any) does.
int makeatom_fftype(int type, int f, double x, double y, double z, const char* symbol, Status& why);
int makeatom_fftype(int type, int f, double x, double y, double z, const char* symbol);
void set_atom_types(int atom, int q, int m3, int mf, int am, int oa);
// A column given as 0 is left as it is; CLEAR_TYPE (MMFF94's column only)
// empties it: the field has no type for the atom.
constexpr int CLEAR_TYPE = -1;
void store_fftypes(int atom, int q, int m3, int mf, int ua, int oa);

// Fills every type column of an atom from a QFX type q (metals of 300 and
// above go into every column), or from a type t of force field f.
void fill_types_from_qfx(int atom, int q);
void fill_types_from_fftype(int atom, int t, int f);
