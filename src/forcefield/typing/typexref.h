// Type cross-reference lookups: a type of MM3, MMFF94, AMBER or OPLS-AA is
// turned into a QFX type, and a QFX type into the types of those force fields,
// when an atom is made from one known type. 0 means "no counterpart".
#pragma once

// QFX types 1..102 to the other force fields; 0 outside 1..102 (metals of
// 300 and above are not in the tables: callers copy them into every column).
int qfx_to_mm3_type(int qfx);
int qfx_to_mmff_type(int qfx);
int qfx_to_amber_type(int qfx);
int qfx_to_oplsaa_type(int qfx);

// The other force fields to QFX; 0 outside MM3 1..199 (0 above 160),
// MMFF94 1..99, AMBER 1..49 and OPLS-AA 1..80.
int mm3_to_qfx_type(int mm3);
int mmff_to_qfx_type(int mmff);
int amber_to_qfx_type(int amber);
int oplsaa_to_qfx_type(int oplsaa);
