// Metal type numbering for atoms that readers and the drawing tool make from
// an element symbol.
#include "calc/metaltype.h"

#include "model/atoms.h"
#include "model/elements.h"
#include "model/qfxtypes.h"

namespace {

bool same_name(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        char ca = (*a >= 'a' && *a <= 'z') ? static_cast<char>(*a - 32) : *a;
        char cb = (*b >= 'a' && *b <= 'z') ? static_cast<char>(*b - 32) : *b;
        if (ca != cb)
            return false;
    }
    // At least one string has ended here, so the names match only if both have: "Fe" against "F"
    // compares 'e' with the terminator and fails.
    return *a == *b;
}
} // namespace

void find_metal_type(const char* symbol, int* type, float* radius, float* mass, int* atnum)
{
    int walked = 0;
    *type = 0;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].type < METAL_TYPE || atoms[i].name[0] == 'M')
            continue;
        if (same_name(atoms[i].name, symbol)) {
            *type = atoms[i].type;
            break;
        }
        // Counts atoms, not distinct names: after two Fe atoms of type 300, an unmatched Cu gets
        // 302.
        ++walked;
    }
    if (*type == 0)
        *type = METAL_TYPE + walked;
    // The caller must set *radius beforehand; a nonzero value leaves radius, mass and atnum as
    // they were, whichever type was found.
    if (*radius == 0.0f) {
        int an = 0, deftype = 0;
        double m = 0.0, r = 0.0;
        element_data(symbol, &an, &deftype, &m, &r);
        *radius = static_cast<float>(r);
        *mass = static_cast<float>(m);
        *atnum = an;
    }
}
