// GB/SA solvation parameters: the method constants and per-atom solvation
// radii, surface coefficients, HCT scale factors and Still volumes and
// bonded polarisation sums (kgbsa), and the Born radii for the current
// coordinates (born_radii). The per-atom arrays are gbsawork (workarrays.h).
#pragma once

#include "base/status.h"

constexpr double GB_ELECTRIC = 332.05382372751603;   // kcal Angstrom / (mol e^2)

// Solvation radius of atom a by its element and neighbours; 0 when its
// element has no radius.
double gbsa_solvation_radius(int a);

// Sets the constants of gbsa and the per-atom parameters of the method in
// gbsa.method. Returns 1; returns 0 with the warning "Error - Atom not
// available for GB/SA" in st when an atom has no solvation radius: GB/SA is then
// switched off (use_gbsa 0) and nothing further is computed.
int kgbsa(Status& st);

// Largest Born radius, Angstrom: an atom whose Still sum is not negative
// enough (descreened past its own self term) or whose HCT sum falls to
// 1/GB_BORN_MAX or below is held here, so its radius stays finite and
// positive and the energy continuous; its radius then has no derivative.
constexpr double GB_BORN_MAX = 30.0;

// Born radius rborn of every atom that is not a lone pair, by the method in
// gbsa.method (Still or HCT), at most GB_BORN_MAX. All atom pairs are
// visited; a Still pair of coincident atoms adds nothing (its term vanishes
// as the atoms meet).
void born_radii();
