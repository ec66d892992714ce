// Parameter keys of the assignment steps and their table searches: a type
// number as a 3-character right-justified field, the bond, angle and torsion
// keys, and the search "first row in file order whose key equals any of
// these keys" answered through the parameter index.
#pragma once

#include <cstring>
#include <initializer_list>

#include "forcefield/params/paramindex.h"
#include "forcefield/params/params.h"

// Writes the magnitude of value as a 3-character field ("  0", " 45", "300",
// "120" for -120) and a NUL into out. A magnitude of 1000 or more leaves out
// unchanged and returns 0 (no key can hold it); otherwise 1.
int format_int_field(int value, char* out);

// A key of up to four fields. An empty key (s[0] == 0) stands for a key that
// could not be built (a type outside 0..999) and matches nothing. Every byte
// after the key's NUL is 0, so the 16 bytes are the key as the parameter
// index holds it.
struct PKey {
    alignas(8) char s[16] = {};
    bool ok() const { return s[0] != '\0'; }
    IndexKey index_key() const
    {
        IndexKey k;
        std::memcpy(k.w, s, sizeof k.w);
        return k;
    }
};
static_assert(sizeof(PKey::s) >= KEY4 && sizeof(PKey::s) == sizeof(IndexKey::w));

// The fields of the numbers in the order given; empty when one is out of range.
PKey make_key(std::initializer_list<int> types);

// The three fields in the order given (make_key of three numbers).
PKey fields_key(int a, int b, int c);

// Bond key: the smaller number first.
PKey bond_key(int a, int b);

// Angle key: centre in the middle, the smaller end first.
PKey angle_key(int end1, int centre, int end3);

// Torsion key: the four fields in the order given (nothing is sorted).
PKey torsion_key(int t1, int t2, int t3, int t4);

// Index of the first row of t, in file order, whose key equals one of keys;
// -1 when none does. Empty keys are passed over.
template <typename Row, int Cap>
int first_row_of(const ParamTable<Row, Cap>& t, std::initializer_list<const PKey*> keys)
{
    int best = -1;
    for (const PKey* k : keys) {
        if (!k->ok())
            continue;
        int r = index_table(t).first.find(k->index_key());
        if (r >= 0 && (best < 0 || r < best))
            best = r;
    }
    return best;
}

// Reference length of the bond between atoms a and b from the general bond
// table by their type key; 1.53 when the table has no row for it.
double lookup_bond_length(int a, int b);

// Per-atom index of ffbonds: ff_bond_index(a, b) gives what find_ff_bond
// gives, in a handful of steps. Rebuilt by index_ff_bonds (each assignment
// step calls it, since the list may have changed since the last one).
void index_ff_bonds();
int ff_bond_index(int a, int b);
