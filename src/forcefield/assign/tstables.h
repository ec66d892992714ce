// Built-in parameters of the QFX transition-state atom types (43 B#, 45 H*,
// 49 C*, 50 C#, 51 C$, 52 C%, 53 O#, 54 I%, 55 N#): angle constants and
// torsion amplitudes as functions of the transition-state bond orders
// (tsbonds) instead of parameter-file rows.
#pragma once

// What the tables read besides their keys: the fifteen bond orders, the
// number of them that are set (> 0), and the neighbour type nbt (the type
// 29, 30, 42, 50 or 53 first bonded, over an ordinary bond, to the
// lowest-numbered atom of type 49 that has such a neighbour; 0 when none or
// when no order is set).
struct TsState {
    double b[15] = {};
    int nset = 0;
    int nbt = 0;
    int nbt_bond = 0;   // the same over any bond, coordinated ones too (bond rules)
};

// The state of the current structure: tsbonds and the atom table.
TsState ts_state();

// Angle outside a four-membered ring. Keys as kangle builds them (9
// characters): K the full key (smaller end first), L1 (t1 t2 0), R3 (0 t2 t3),
// C0 (0 t2 0). Returns 1 and writes k and theta0 (degrees) on a match; writes
// nothing otherwise.
int special_angles(const TsState& s, const char* K, const char* L1, const char* R3, const char* C0, float& k,
                   float& theta0);

// Angle in a four-membered ring; same keys and result.
int special_angles2(const TsState& s, const char* K, const char* L1, const char* R3, const char* C0, float& k,
                    float& theta0);

// Torsion whose centre has a transition-state type (or is 29-29). key[1]..key[7]
// are ktorsion's keys 1 to 7 (12 characters; key[0] is not read). Sets
// v[0..2] to V1..V3 (0 unless a row gives them) and returns 1 when a row
// gives the torsion's parameters. The caller stores them with signs +1, -1, +1.
int special_torsions(const TsState& s, const char* const key[8], float v[3]);

// Bond between transition-state types (type key, e.g. " 29 49"). Returns 1
// and writes k and r0 when the rules give a non-zero length.
int special_bonds(const TsState& s, const char* key, float& k, float& r0);
