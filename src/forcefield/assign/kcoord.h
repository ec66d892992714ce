// Parameters of the metal coordination term (per coordinated bond) and of
// the hydrogen-bond term (per donor-hydrogen/acceptor type pair).
#pragma once

#include "base/status.h"

#include <array>

#include "forcefield/setup/lists.h"

// Parallel to coordbonds: distance, depth and attraction coefficient of each
// coordinated bond, and for a pi ligand the two ligand neighbours other than
// the metal that fix the ligand plane (0 when missing).
extern std::array<double, MAXCOORDBOND> coord_rad;
extern std::array<double, MAXCOORDBOND> coord_eps;
extern std::array<int, MAXCOORDBOND> coord_attr;
extern std::array<int, MAXCOORDBOND> coord_nbr1;
extern std::array<int, MAXCOORDBOND> coord_nbr2;

constexpr int MAXHBPARAMS = 50;

// Hydrogen-bond parameters by key min(h, a) * 1000 + max(h, a) of the donor
// hydrogen's QFX type h and the acceptor host's QFX type a.
struct HBParams {
    int n;
    std::array<int, MAXHBPARAMS> key;
    std::array<int, MAXHBPARAMS> acc;   // acceptor strength
    std::array<int, MAXHBPARAMS> don;   // donor strength
    std::array<float, MAXHBPARAMS> rad;
    std::array<float, MAXHBPARAMS> eps;
};
extern HBParams hbparams;

// Metal state class of a metal atom from its option bits: 1 low spin,
// 2 more than 18 electrons, 3 square planar, 0 otherwise.
int metal_state_class(int atom);

// Fills the coord_* arrays for every entry of coordbonds.
void kcoord();

// Rebuilds hbparams from the structure's donor hydrogens and lone pairs. A
// 51st distinct key is refused with a warning in st; the 50 entries stay.
void hbond_setup(Status& st);
