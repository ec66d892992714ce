// Integrals over two Slater-type 2p orbitals (principal quantum number 2) on
// centres a distance R apart, for the pi-electron calculation: overlap
// (pi and sigma type), the six auxiliary Coulomb integrals of the two 2p
// charge distributions, and the per-pair combination into the effective
// overlap, the repulsion integral and the two penetration integrals.
// Distances in bohr, exponents in 1/bohr; the auxiliary integrals in hartree.
#pragma once

// Below this |tau| = |zp - zq| / (zp + zq) the equal-exponent forms are used.
constexpr double PI_TAU_EQUAL = 0.04;

struct SlaterOverlap {
    double spi;      // pi-type overlap <2p_y|2p_y>
    double ssigma;   // sigma-type overlap <2p_x|2p_x>, x along the bond (sign as the formula gives)
};
// Overlap of two Slater 2p orbitals with exponents zp, zq at distance r (> 0).
SlaterOverlap slater_2p_overlap(double r, double zp, double zq);

// The six auxiliary Coulomb integrals Ka..Kf (hartree).
struct Coulomb2p {
    double ka, kb, kc, kd, ke, kf;
};
Coulomb2p coulomb_2p_aux(double r, double zp, double zq);

// Everything one pair contributes to the SCF. da and db are the unit
// p-orbital directions in the pair frame (x along the bond, from p to q).
struct PairIntegrals {
    double s;        // effective overlap S_pq
    double spi;      // |Spi|
    double gamma;    // repulsion integral, eV
    double penpq;    // penetration integral: electron of p in the field of neutral q, eV
    double penqp;
    Coulomb2p k;
};
PairIntegrals pair_integrals(double r, const float (&da)[3], const float (&db)[3], double zp, double zq,
                             int nvalp, int nvalq);
