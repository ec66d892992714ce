// MMFF94's rules for interactions its tables have no row for: bond lengths
// by the modified Schomaker-Stevenson rule with force constants by Badger's
// rule, angle force constants from element constants with reference angles
// from the default rows or the centre's coordination, and default torsion
// constants from the hybridisation of the central atoms.
#pragma once

// 1 when the single bond a-b is one of MMFF94's delocalised single bonds
// (bond type 1): both atoms can take part in multiple bonds (or are
// aromatic), and the bond is not one of an aromatic ring.
int mmff_delocalised_single(int a, int b);

// Bond a-b: reference length and force constant. 0 when an element has no
// constants or the pair no reference for Badger's rule.
int mmff_bond_rule(int a, int b, double& kb, double& r0);

// Angle a1-a2-a3 of MMFF angle type atype whose two bonds have the
// reference lengths r12 and r23. Gives the force constant ka (MMFF units)
// and the reference angle in degrees; linear is set for a linear centre
// (its term is ka (1 + cos theta)). 0 when an element has no constants.
int mmff_angle_rule(int a1, int a2, int a3, int atype, double r12, double r23, float& ka, float& theta0,
                    bool& linear);

// Torsion about a2-a3: V1, V2, V3 (MMFF units). 0 when a central type has
// no properties.
int mmff_torsion_rule(int a2, int a3, float v[3]);

// Linear-centre force constant of the MMFF angle rule in the units of the
// Fourier angle table (143.9325 ka / angleunit).
float mmff_linear_fourier_k(float ka);
