// The table of energy terms and the drivers that walk it. Every driver --
// energy, gradient, Hessian row -- takes its terms from this one table, so
// they cannot disagree on which terms run: a term is in force exactly when
// its switch in ffterms is on.
#pragma once

#include "calc/calc.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/workarrays.h"

struct EnergyTerm {
    const char* name;                       // for listings and tests
    int FFTerms::*use;                      // the term's switch
    double Energies::*slot;                 // its energy total
    WorkMatrix<double> Gradients::*grad;    // its gradient rows
    double (*energy)();                     // returns the term's total, adds to atoms.energy
    double (*gradient)(double vir[3]);      // fills its gradient rows, adds the virial, returns the total
    void (*hessian)(int i);                 // adds its second derivatives to row atom i's rows
};

extern const EnergyTerm energy_terms[];
extern const int nenergy_terms;

// Zeroes every energy total and atoms.energy of atoms 1..natom, runs the
// energy routine of every switched-on term into its slot, and returns the
// total, which also goes to energies.total.
double terms_energy();

// Zeroes every energy total, the total gradient g (rows 0..natom) and the
// virial, runs the
// gradient routine of every switched-on term into its slot, adds each
// term's rows 1..natom into g and returns the total energy.
double terms_gradient();

// Zeroes hessrowx/y/z for every atom and runs the Hessian-row routine of
// every switched-on term for row atom i.
void terms_hessian_row(int i);
