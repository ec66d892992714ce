// QFX atom types that the whole program tests by number: the lone pair and
// the metals. Metal types (300 and above) are the same number in every force
// field's type column, so they can be told from any column.
#pragma once

#include "model/atoms.h"

constexpr int LONE_PAIR = 20;     // QFX type of a lone pair
constexpr int METAL_TYPE = 300;   // QFX types from here on are metals

// True for a QFX type of a metal.
constexpr bool is_metal_type(int t) { return t >= METAL_TYPE; }

// True when atom i (1..natom) is a metal.
inline bool is_metal(int i) { return atoms[i].type_qfx >= METAL_TYPE; }
// True when atom i is a lone pair.
inline bool is_lone_pair(int i) { return atoms[i].type_qfx == LONE_PAIR; }
