// The energy-term table and its three walking drivers. A new term is one
// more row here; its switch, slot and routines go together.
#include "calc/terms.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "forcefield/ffield.h"
#include "forcefield/terms/ebend.h"
#include "forcefield/terms/ebuck.h"
#include "forcefield/terms/ecoord.h"
#include "forcefield/terms/ecross.h"
#include "forcefield/terms/edd.h"
#include "forcefield/terms/ehbond.h"
#include "forcefield/terms/elj.h"
#include "forcefield/terms/eljewald.h"
#include "forcefield/terms/emm3.h"
#include "forcefield/terms/emmff.h"
#include "forcefield/terms/eqqewald.h"
#include "forcefield/terms/esolv.h"
#include "forcefield/terms/eoop.h"
#include "forcefield/terms/estb.h"
#include "forcefield/terms/estr.h"
#include "forcefield/terms/etor.h"
#include "model/atoms.h"

namespace {
// Lennard-Jones with Ewald charges fills three totals in one pass; its row
// holds the charge total and the whole gradient.
double ljewald_energy()
{
    const LjEwaldTotals t = evdw_lj_ewald();
    energies.vdw += t.vdw;
    energies.vdw14 += t.vdw14;
    return t.qq;
}
double ljewald_gradient(double vir[3])
{
    const LjEwaldTotals t = evdw_lj_ewald_grad(vir);
    energies.vdw += t.vdw;
    energies.vdw14 += t.vdw14;
    return t.qq;
}
} // namespace

// In a periodic box the Ewald sum replaces both plain charge families;
// with Lennard-Jones it runs in one pass with the van der Waals pairs. Under
// bond-dipole electrostatics the charges are those of ions alone: the plain
// charge term (or the Ewald sum in a box) adds their Coulomb energy to the
// dipole terms, which run in a box and out of one alike.
// The fixed distances alone run only while bond stretching is off: estr
// already evaluates every restraint after the bonds, so with both switches
// on the restraints would count twice in str.
const EnergyTerm energy_terms[] = {
    {"bond stretching", &FFTerms::use_bond, nullptr, &Energies::str, &Gradients::gstr, estr, estr_grad, estr_hess},
    {"fixed distances", &FFTerms::use_fixdist, &FFTerms::use_bond, &Energies::str, &Gradients::gstr, efixdist,
     efixdist_grad, efixdist_hess},
    {"angle bending", &FFTerms::use_angle, nullptr, &Energies::bnd, &Gradients::gbnd, ebend, ebend_grad, ebend_hess},
    {"stretch-bend", &FFTerms::use_strbnd, nullptr, &Energies::strbnd, &Gradients::gstrbnd, estb, estb_grad,
     estb_hess},
    {"Urey-Bradley", &FFTerms::use_urey, nullptr, &Energies::urey, &Gradients::gurey, eurey, eurey_grad, eurey_hess},
    {"angle-angle", &FFTerms::use_angang, nullptr, &Energies::aa, &Gradients::gaa, eaa, eaa_grad, eaa_hess},
    {"out-of-plane bending", &FFTerms::use_oop, nullptr, &Energies::oop, &Gradients::goop, eoop, eoop_grad,
     eoop_hess},
    {"Wilson out-of-plane bending", &FFTerms::use_wilson, nullptr, &Energies::oop, &Gradients::goop, ewilson,
     ewilson_grad, ewilson_hess},
    {"harmonic impropers", &FFTerms::use_improper, nullptr, &Energies::improp, &Gradients::gimp, eimprop,
     eimprop_grad, eimprop_hess},
    {"improper torsions", &FFTerms::use_imptor, nullptr, &Energies::imptor, &Gradients::gimp, eimptor, eimptor_grad,
     eimptor_hess},
    {"torsions", &FFTerms::use_torsion, nullptr, &Energies::tor, &Gradients::gtor, etor, etor_grad, etor_hess},
    {"stretch-torsion", &FFTerms::use_strtor, nullptr, &Energies::strtor, &Gradients::gstrtor, estrtor,
     estrtor_grad, estrtor_hess},
    {"MMFF94 van der Waals", &FFTerms::use_mmffvdw, nullptr, &Energies::vdw, &Gradients::gvdw, evdw_mmff,
     evdw_mmff_grad, evdw_mmff_hess},
    {"MMFF94 1-4 van der Waals", &FFTerms::use_mmffvdw, nullptr, &Energies::vdw14, &Gradients::gvdw14, evdw14_mmff,
     evdw14_mmff_grad, evdw14_mmff_hess},
    {"MMFF94 charge-charge", &FFTerms::use_mmffqq, &FFTerms::use_ewald, &Energies::qq, &Gradients::gqq, eqq_mmff,
     eqq_mmff_grad, eqq_mmff_hess},
    {"Lennard-Jones van der Waals", &FFTerms::use_lj, &FFTerms::use_ewald, &Energies::vdw, &Gradients::gvdw, evdw_lj,
     evdw_lj_grad, evdw_lj_hess},
    {"Lennard-Jones 1-4 van der Waals", &FFTerms::use_lj, &FFTerms::use_ewald, &Energies::vdw14, &Gradients::gvdw14, evdw14_lj,
     evdw14_lj_grad, evdw14_lj_hess},
    {"Buckingham van der Waals", &FFTerms::use_buck, nullptr, &Energies::vdw, &Gradients::gvdw, evdw_buck,
     evdw_buck_grad, evdw_buck_hess},
    {"Buckingham 1-4 van der Waals", &FFTerms::use_buck, nullptr, &Energies::vdw14, &Gradients::gvdw14, evdw14_buck,
     evdw14_buck_grad, evdw14_buck_hess},
    {"charge-charge", &FFTerms::use_charge, &FFTerms::use_ewald, &Energies::qq, &Gradients::gqq, eqq, eqq_grad,
     eqq_hess},
    {"MM3 hydrogen-bond van der Waals", &FFTerms::use_buck, nullptr, &Energies::vdw, &Gradients::gvdw, evdw_mm3hb,
     evdw_mm3hb_grad, evdw_mm3hb_hess},
    {"coordinated bonds", &FFTerms::use_coord, nullptr, &Energies::vdw, &Gradients::gvdw, ecoord, ecoord_grad,
     ecoord_hess},
    {"high-coordination 1,3 repulsion", &FFTerms::use_hicoord, nullptr, &Energies::vdw, &Gradients::gvdw, ehicoord,
     ehicoord_grad, ehicoord_hess},
    {"hydrogen bonds", &FFTerms::use_hbond, nullptr, &Energies::hb, &Gradients::ghb, ehb, ehb_grad, ehb_hess},
    {"bond dipole-dipole", &FFTerms::use_dipole, nullptr, &Energies::qq, &Gradients::gqq, edd, edd_grad, edd_hess},
    {"charge to bond dipole", &FFTerms::use_dipole, nullptr, &Energies::qq, &Gradients::gqq, eqd, eqd_grad, eqd_hess},
    {"Ewald charge-charge", &FFTerms::use_ewald, &FFTerms::use_lj, &Energies::qq, &Gradients::gqq, eqq_ewald,
     eqq_ewald_grad, eqq_ewald_hess},
    {"Lennard-Jones with Ewald charges", &FFTerms::use_lj, nullptr, &Energies::qq, &Gradients::gqq, ljewald_energy,
     ljewald_gradient, evdw_lj_ewald_hess, &FFTerms::use_ewald, {&Energies::vdw, &Energies::vdw14}},
    {"GB/SA solvation", &FFTerms::use_gbsa, nullptr, &Energies::solv, &Gradients::gsolv, esolv, esolv_grad,
     esolv_hess},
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

// The term's slot and what else it fills, each once in v.
void add_slots(const EnergyTerm& t, std::vector<double Energies::*>& v)
{
    for (double Energies::*s : {t.slot, t.fills[0], t.fills[1]})
        if (s != nullptr && std::find(v.begin(), v.end(), s) == v.end())
            v.push_back(s);
}

// Each distinct slot once.
double sum_totals()
{
    // The table's totals, each once, in table order (several terms may add
    // to one total); the table is fixed, so the list is made once.
    static const std::vector<double Energies::*> slots = [] {
        std::vector<double Energies::*> v;
        for (int k = 0; k < nenergy_terms; ++k)
            add_slots(energy_terms[k], v);
        return v;
    }();
    double total = 0.0;
    for (double Energies::*slot : slots)
        total += energies.*slot;
    return total;
}

} // namespace

std::vector<double Energies::*> slots_in_force()
{
    std::vector<double Energies::*> v;
    for (int k = 0; k < nenergy_terms; ++k)
        if (term_in_force(energy_terms[k]))
            add_slots(energy_terms[k], v);
    return v;
}

bool term_in_force(const EnergyTerm& t)
{
    // Gasteiger charges take the place of a force field's own electrostatics:
    // its bond dipoles are off then, and the charges interact through the
    // plain charge term even where the force field has no charges of its own.
    // MMFF94 takes them into its own charge term.
    const bool charge_row = t.use == &FFTerms::use_charge;
    const bool gasteiger_qq = charge_row && gasteiger != 0 && ffterms.use_mmffqq == 0;
    // Under bond-dipole electrostatics the atoms carry the charges of ions
    // alone, which interact through the plain charge term as well.
    const bool ion_qq = charge_row && ffterms.use_dipole != 0;
    return (ffterms.*t.use != 0 || gasteiger_qq || ion_qq) && (t.unless == nullptr || ffterms.*t.unless == 0) &&
           (t.also == nullptr || ffterms.*t.also != 0);
}

double terms_energy()
{
    zero_totals();
    for (int i = 1; i <= natom; ++i)
        atoms[i].energy = 0.0f;
    for (const EnergyTerm& t : energy_terms)
        if (term_in_force(t))
            energies.*t.slot += t.energy();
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
        if (!term_in_force(t))
            continue;
        energies.*t.slot += t.gradient(energies.vir);
        WorkMatrix<double>& rows = gradients.*t.grad;
        for (int i = 1; i <= natom; ++i)
            _Pragma("GCC unroll 3") for (int c = 0; c < 3; ++c)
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
    terms_hessian_row_add(i);
}

void terms_hessian_row_add(int i)
{
    assert(i >= 1 && i <= natom);
    for (const EnergyTerm& t : energy_terms)
        if (term_in_force(t))
            t.hessian(i);
}
