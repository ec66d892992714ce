// The energy-term table and its three walking drivers. A new term is one
// more row here; its switch, slot and routines go together.
#include "calc/terms.h"

#include <cassert>

#include "forcefield/terms/estr.h"
#include "model/atoms.h"

const EnergyTerm energy_terms[] = {
    {"bond stretching", &FFTerms::use_bond, &Energies::str, &Gradients::gstr, estr, estr_grad, estr_hess},
};
const int nenergy_terms = static_cast<int>(sizeof energy_terms / sizeof energy_terms[0]);

namespace {

// Every total, not only those of the table's terms, so no total of an
// earlier calculation survives; the virial is the gradient driver's.
void zero_totals()
{
    Energies cleared{};
    for (int c = 0; c < 3; ++c)
        cleared.vir[c] = energies.vir[c];
    energies = cleared;
}

double sum_totals()
{
    double total = 0.0;
    for (const EnergyTerm& t : energy_terms)
        total += energies.*t.slot;
    return total;
}

} // namespace

double terms_energy()
{
    zero_totals();
    for (int i = 1; i <= natom; ++i)
        atoms[i].energy = 0.0f;
    for (const EnergyTerm& t : energy_terms)
        if (ffterms.*t.use != 0)
            energies.*t.slot = t.energy();
    energies.total = sum_totals();
    return energies.total;
}

double terms_gradient()
{
    WorkMatrix<double>& g = gradients.g;
    assert(!g.empty() && g.rows() > natom);
    zero_totals();
    for (int c = 0; c < 3; ++c)
        energies.vir[c] = 0.0;
    for (int i = 0; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            g[i][c] = 0.0;
    for (const EnergyTerm& t : energy_terms) {
        if (ffterms.*t.use == 0)
            continue;
        energies.*t.slot = t.gradient(energies.vir);
        WorkMatrix<double>& rows = gradients.*t.grad;
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c)
                g[i][c] += rows[i][c];
    }
    energies.total = sum_totals();
    return energies.total;
}

void terms_hessian_row(int i)
{
    assert(i >= 1 && i <= natom);
    for (WorkMatrix<float>* h : {&hessrowx, &hessrowy, &hessrowz}) {
        assert(!h->empty() && h->rows() > natom);
        for (int j = 0; j < h->rows(); ++j)
            for (int c = 0; c < 3; ++c)
                (*h)[j][c] = 0.0f;
    }
    for (const EnergyTerm& t : energy_terms)
        if (ffterms.*t.use != 0)
            t.hessian(i);
}
