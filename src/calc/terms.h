// The table of energy terms and the drivers that walk it. Every driver --
// energy, gradient, Hessian row -- takes its terms from this one table, so
// they cannot disagree on which terms run: a term is in force exactly when
// its switch in ffterms is on.
#pragma once

#include <vector>

#include "calc/calc.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/workarrays.h"

struct EnergyTerm {
    const char* name;                       // for listings and tests
    int FFTerms::*use;                      // the term's switch
    int FFTerms::*unless;                   // null, or a switch that keeps the term off when on
    double Energies::*slot;                 // its energy total
    WorkMatrix<double> Gradients::*grad;    // its gradient rows
    double (*energy)();                     // returns the term's total, adds to atoms.energy
    double (*gradient)(double vir[3]);      // fills its gradient rows, adds the virial, returns the total
    void (*hessian)(int i);                 // adds its second derivatives to row atom i's rows
    int FFTerms::*also = nullptr;           // null, or a second switch the term needs on
    // Totals besides `slot` that the term's routines add to themselves
    // (a combined pass that fills several totals).
    double Energies::*fills[2] = {nullptr, nullptr};
};

extern const EnergyTerm energy_terms[];
extern const int nenergy_terms;

// Whether the drivers run term t under the current ffterms.
bool term_in_force(const EnergyTerm& t);

// Two rows may share an energy slot (the fixed distances alone with bond
// stretching: str; the projected and the Wilson out-of-plane terms: oop;
// the two improper forms: imptor/improp keep their own) and a gradient
// array (gimp, goop, gstr). The drivers add each row's total into its slot
// and its rows into g right after it ran, and the total is the sum of the
// distinct slots, so sharing never counts a term twice or loses one.

// The distinct totals the terms in force fill (their slots and what else
// they fill), in table order: what a report lists, and what adds up to the
// total.
std::vector<double Energies::*> slots_in_force();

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

// Runs the Hessian-row routine of every switched-on term for row atom i,
// adding into hessrowx/y/z as they stand (the caller has zeroed them).
void terms_hessian_row_add(int i);
