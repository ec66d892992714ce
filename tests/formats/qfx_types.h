// A small QFX atom-type table for the format and perception tests: the types
// the readers make, with the element and mass a QFX parameter file gives them.
#pragma once

#include <cstddef>
#include <cstdio>

#include "forcefield/ffield.h"
#include "forcefield/params/params.h"

namespace testqfx {

struct TypeRow {
    int type;
    const char* symbol;
    int atnum;
    float mass;
};

// Type symbols are kept apart from element symbols where a type is not the
// element's plain default, so that a name lookup finds the element's type.
inline constexpr TypeRow rows[] = {
    {1, "C", 6, 12.011f},     {2, "C=", 6, 12.011f},    {3, "C=O", 6, 12.011f},  {4, "C#", 6, 12.011f},
    {5, "H", 1, 1.008f},      {6, "O", 8, 15.999f},     {7, "O=", 8, 15.999f},   {8, "N", 7, 14.007f},
    {9, "N-am", 7, 14.007f},  {10, "N#", 7, 14.007f},   {11, "F", 9, 18.998f},   {12, "Cl", 17, 35.453f},
    {13, "Br", 35, 79.904f},  {14, "I", 53, 126.904f},  {15, "S", 16, 32.06f},   {19, "Si", 14, 28.086f},
    {20, "Lp", 0, 0.0f},      {21, "H-O", 1, 1.008f},   {23, "H-N", 1, 1.008f},  {24, "H-N2", 1, 1.008f},
    {25, "P", 15, 30.974f},   {36, "D", 1, 2.014f},     {37, "N=", 7, 14.007f},  {40, "C.ar", 6, 12.011f},
    {41, "N+", 7, 14.007f},   {42, "O-", 8, 15.999f},   {60, "H-du", 1, 1.008f}, {66, "O-t", 8, 15.999f},
};

// Empties the parameter tables and enters a table of rows as the loaded QFX
// file (each type its own class).
template <size_t N>
inline void load(const TypeRow (&table)[N])
{
    clear_parameters();
    ffchoice.ffparm = FF_QFX;
    for (const TypeRow& r : table) {
        AtomPrm& a = atomprm[r.type];
        a.type = r.type;
        std::snprintf(a.symbol, sizeof a.symbol, "%s", r.symbol);
        a.atnum = r.atnum;
        a.mass = r.mass;
        a.tclass = r.type;
    }
}

// The rows above as the loaded QFX file.
inline void load() { load(rows); }

} // namespace testqfx
