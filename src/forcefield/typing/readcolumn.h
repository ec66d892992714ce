// The type column a structure file's types go into, for the loaded
// parameter file: the readers and the atom maker choose it here.
#pragma once

struct Atom;

// The column of force field f that a type read from a file fills, or nullptr
// for a code without one here (OPLS-UA types are not read from files;
// MM2-Test reads the QFX column).
int* read_type_column(Atom& at, int f);
bool has_read_type_column(int f);

// The active type of an atom as read: the loaded parameter file decides the
// column; a force field without a readable column (OPLS-UA, CHARMM, other)
// keeps the QFX one active, so an atom never ends up with an empty active
// type merely because of the file.
int active_read_type(Atom& at);
