// Lennard-Jones van der Waals with Ewald charges in a periodic box, in one
// walk of the pair families' neighbour list: each listed pair gives its
// Lennard-Jones term (1-2 and 1-3 pairs left out, 1-4 pairs with the depth
// divided by "vdw-14-scale") and its screened real-space charge term; the
// corrections of the excluded and 1-4 charge pairs, the self term and the
// reciprocal sum are those of the Ewald charge term. The energies, gradient
// and virial are those of the Lennard-Jones rows and the Ewald row run one
// after the other, in one pass over the pairs.
//
// When a cut-off exceeds half an edge of the box (so pairs count at more
// than their nearest image) or there is no box, the three routines run the
// separate rows instead, which take every image.
#pragma once

// The three totals of the family, kcal/mol.
struct LjEwaldTotals {
    double vdw = 0.0;     // Lennard-Jones, pairs other than 1-4
    double vdw14 = 0.0;   // Lennard-Jones 1-4 pairs
    double qq = 0.0;      // Ewald charges
};

// Energies; the Lennard-Jones pairs also go to atoms.energy as in the
// Lennard-Jones rows.
LjEwaldTotals evdw_lj_ewald();
// The same with the whole gradient (van der Waals and charges) in
// gradients.gqq, rows 1..natom; gradients.gvdw and gradients.gvdw14 are
// zeroed. The virial of every part is added to vir.
LjEwaldTotals evdw_lj_ewald_grad(double vir[3]);
// Hessian row of atom a: the Lennard-Jones rows' and the Ewald row's.
void evdw_lj_ewald_hess(int a);
