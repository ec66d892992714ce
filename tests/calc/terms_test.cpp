// The table of energy terms and its drivers: every row is complete, and the
// energy, gradient and Hessian-row drivers run exactly the terms whose
// switches are on, giving the term routines' own results.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <vector>
#include <string>

#include "calc/sparsehess.h"
#include "calc/terms.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/crossprm.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/assign/kcoord.h"
#include "forcefield/assign/ewald.h"
#include "forcefield/assign/improperprm.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffsupport.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/terms/eqqewald.h"
#include "model/restraints.h"
#include "forcefield/terms/estr.h"
#include "support/fdcheck.h"
#include "support/plainhess.h"
#include "support/termfixture.h"
#include "support/calc_setup.h"

namespace {

using fdcheck::Coords;

class Terms : public ::testing::Test {
protected:
    void SetUp() override
    {
        fftest::reset_ff_state();
        ffchoice.ffparm = FF_MMFF94;
        reset_printlevel();
        reset_calc_records();
        // Propene, off every reference value: trigonal centres 1 and 2.
        termfix::load({{"C", 2, 0.0, 0.0, 0.0},
                       {"C", 2, 1.38, 0.1, 0.05},
                       {"H", 5, -0.6, 0.95, 0.15},
                       {"H", 5, -0.55, -0.9, -0.2},
                       {"C", 1, 2.1, 1.3, 0.25},
                       {"H", 5, 1.9, -0.85, 0.3},
                       {"H", 5, 2.0, 1.9, -0.7},
                       {"H", 5, 3.1, 1.0, 0.45}},
                      {{1, 2, 2}, {1, 3, 1}, {1, 4, 1}, {2, 5, 1}, {2, 6, 1}, {5, 7, 1}, {5, 8, 1}});
        for (int e = 0; e < ffbonds.nffbond; ++e) {
            bond_k[e] = 4.5 + e;
            bond_r0[e] = atoms[ffbonds.b[e][1]].type == 5 ? 1.09 : 1.45;
        }
        ffunits = FFUnits{};
        ffunits.bondunit = 71.96625;
        ffunits.bond_cubic = -2.0;
        ffunits.bond_quartic = 2.3;
        ffunits.angleunit = 0.021922;
        ffunits.angle_cubic = -0.006981317;
        ffunits.strbndunit = 2.5121;
        ffunits.torsionunit = 0.5;
        ffunits.angangunit = 0.00030461742;
        ffunits.ureyunit = 1.0;
        ffunits.strtorunit = 1.0;
        // Angles with their parameters; the angles at the trigonal centres
        // carry out-of-plane terms.
        ASSERT_EQ(run_shown(get_angles), 1);
        free_calc_arrays();
        alloc_calc_arrays();
        ASSERT_EQ(run_shown(torsion_setup), 1);
        size_angle_params();
        size_torsion_params();
        for (int e = 0; e < angles.nangle; ++e) {
            const auto u = static_cast<std::size_t>(e);
            angle_k[u] = 0.5f + 0.1f * static_cast<float>(e);
            angle_theta0[u] = 115.0f + static_cast<float>(e);
            if (angles.a[e][3] != 0) {
                angles.angle_oop[u] = 1;
                angle_oop_k[u] = 0.05f + 0.01f * static_cast<float>(e);
            }
        }
        angle_kind[0] = ANGLE_FOURIER;   // one Fourier entry
        angle_fourier_k[0] = 40.0f;
        angle_fourier_c[0] = {1.0f, 1.0f, 0.3f, 0, 0, 0, 0};
        for (int t = 0; t < ntors; ++t) {
            const auto u = static_cast<std::size_t>(t);
            torsion_v[0][u] = 0.2f;
            torsion_v[1][u] = 1.5f + 0.1f * static_cast<float>(t);
            torsion_v[2][u] = 0.3f;
            torsion_sign[0][u] = 1;
            torsion_sign[1][u] = -1;
            torsion_sign[2][u] = 1;
        }
        clear_cross_params();
        for (int e = 0; e < angles.nangle; ++e) {
            const int b1 = find_ff_bond(angles.a[e][0], angles.a[e][1]);
            const int b2 = find_ff_bond(angles.a[e][1], angles.a[e][2]);
            add_strbnd(e, b1, b2, 0.3f, 0.2f + 0.01f * static_cast<float>(e));
            add_urey(angles.a[e][0], angles.a[e][1], angles.a[e][2], 20.0f, 2.2f);
        }
        add_angang(0, 1, 0.5f);
        add_angang(1, 2, -0.3f);
        for (int t = 0; t < ntors; ++t)
            add_strtor(t, find_ff_bond(torsions[t][1], torsions[t][2]), 1.2f);
        impropers.nimptor = 2;
        impropers.t[0] = {1, 2, 3, 4};
        impropers.t[1] = {2, 1, 5, 6};
        impropers.v[0] = {0.7f, 10.5f, 0.4f, 1.0f, -1.0f, 1.0f};
        impropers.v[1] = {0.0f, 10.5f, 0.0f, 0.0f, -1.0f, 0.0f};
        improper_k = {30.0f, 12.0f};
        improper_phi0 = {10.0f, 180.0f};
        fixdist.count = 1;
        fixdist.a[0] = 2;
        fixdist.b[0] = 7;
        fixdist.r0[0] = 3.0f;
        fixdist.k[0] = 2.0f;
        fixang.count = 1;
        fixang.a[0] = 3;
        fixang.b[0] = 1;
        fixang.c[0] = 4;
        fixang.theta0[0] = 100.0f;
        fixang.k[0] = 0.02f;
        // Non-bonded pairs: every type pair the same, alternating charges.
        build_13_14_lists();
        for (int a = 0; a < vdwpair.rad.rows(); ++a)
            for (int b = 0; b < vdwpair.rad.cols(); ++b) {
                vdwpair.rad[a][b] = vdwpair.rad14[a][b] = 3.2f;
                vdwpair.eps[a][b] = vdwpair.eps14[a][b] = 0.05f;
                vdwpair.disp[a][b] = 1;
            }
        for (int i = 1; i <= natom; ++i)
            atoms[i].charge = i % 2 == 0 ? 0.15 : -0.1;
        // A periodic box with its Ewald set-up for the Ewald row, and Born
        // radius inputs for the GB/SA row; each is read only under its switch.
        pbcbox.nmol = 1;
        pbcbox.a = pbcbox.b = pbcbox.c = 20.0;
        ewald.cut = ewaldcut;
        ewald_coeff(&ewald.alpha, ewald.cut, 1e-8);
        ewald.nfft1 = ewald.nfft2 = ewald.nfft3 = 30;
        ewald.bsorder = 8;
        bspline_moduli();
        gbsa.method = GB_HCT;
        gbsa.offset = -0.09;
        gbsa.internal_dielectric = 1.0;
        gbsa.solvent_dielectric = 78.3;
        for (std::vector<double>* v : {&gbsawork.asolv, &gbsawork.rsolv, &gbsawork.rborn, &gbsawork.shct})
            v->assign(static_cast<std::size_t>(natom) + 1, 0.0);
        dbrad.assign(static_cast<std::size_t>(natom) + 1, 0.0);
        for (int i = 1; i <= natom; ++i) {
            gbsawork.rsolv[i] = atoms[i].type == 5 ? 1.25 : 1.9;
            gbsawork.shct[i] = atoms[i].type == 5 ? 0.85 : 0.72;
            gbsawork.asolv[i] = 0.0054;
        }
        ffunits.aexpterm = 184000.0;
        ffunits.bexpterm = 12.0;
        ffunits.cexpterm = 2.25;
        ffunits.vdw14scale = 1.0;
        ffunits.chg14scale = 1.0;
        ffunits.chg13scale = 1.0;
        fixtor.count = 1;
        fixtor.a[0] = 3;
        fixtor.b[0] = 1;
        fixtor.c[0] = 2;
        fixtor.d[0] = 5;
        fixtor.target[0] = -400;
        // Bond dipoles on 1-3 and 5-7; atom 2 as a metal holding hydrogen 8
        // by a coordinated bond; a high-coordination triple (3, 1, 4);
        // hydrogen 3 polar and hydrogen 8 standing in for a lone pair.
        bond_dipole.assign(static_cast<std::size_t>(ffbonds.nffbond), 0.0);
        bond_dipole_ends.assign(static_cast<std::size_t>(ffbonds.nffbond), {-1, -1});
        for (int e = 0; e < ffbonds.nffbond; ++e) {
            const auto& b = ffbonds.b[e];
            if ((b[0] == 1 && b[1] == 3) || (b[0] == 5 && b[1] == 7)) {
                bond_dipole[static_cast<std::size_t>(e)] = b[0] == 1 ? 0.6 : -0.4;
                bond_dipole_ends[static_cast<std::size_t>(e)] = b;
            }
        }
        coordbonds.ncoordbond = 1;
        coordbonds.c[0] = {2, 8, 0};
        coord_rad[0] = 2.2;
        coord_eps[0] = 0.3;
        coord_attr[0] = 4;
        coord_nbr1[0] = coord_nbr2[0] = 0;
        angles.nhicoord = 1;
        angles.hicoord[0] = {3, 1, 4};
        for (int i = 1; i <= natom; ++i)
            atoms[i].type_qfx = atoms[i].type;
        atoms[3].type_qfx = 21;
        atoms[8].type_qfx = 20;
        hbparams.n = 1;
        hbparams.key[0] = 1021;
        hbparams.acc[0] = hbparams.don[0] = 1;
        hbparams.rad[0] = 1.9f;
        hbparams.eps[0] = 1.1f;
    }
    void TearDown() override
    {
        reset_pbcbox();
        ewald = EwaldSetup{};
        reset_eqq_ewald();
        gbsawork = GbsaArrays{};
        clear_angle_params();
        clear_torsion_params();
        clear_cross_params();
        bond_dipole.clear();
        bond_dipole_ends.clear();
        coordbonds.ncoordbond = 0;
        angles.nhicoord = 0;
        hbparams.n = 0;
        improper_k.clear();
        improper_phi0.clear();
        impropers.nimptor = 0;
        angles.nangle = 0;
        ntors = 0;
        fixdist.count = fixang.count = fixtor.count = 0;
        termfix::unload();
        fftest::reset_ff_state();
        reset_calc_records();
        ffunits = FFUnits{};
    }
    static void all_switches(int v)
    {
        for (int t = 0; t < nenergy_terms; ++t)
            ffterms.*energy_terms[t].use = v;
    }
};

// Every row is complete and owns its switch, but for the van der Waals
// families, whose 1-4 pairs are a row of their own under the same switch,
// the MM3 hydrogen-bond pairs under the Buckingham switch and the charges
// with the bond dipoles under the bond-dipole switch; energy slots and
// gradient arrays are shared only by rows that never run together, or that
// add to one total (the van der Waals total, the electrostatics).
TEST_F(Terms, EveryRowIsCompleteAndSharesOnlyWhatNeverRunsTogether)
{
    std::set<std::string> names;
    std::set<const void*> switches;
    std::map<const void*, std::vector<std::string>> slots, rows;
    for (int t = 0; t < nenergy_terms; ++t) {
        const EnergyTerm& e = energy_terms[t];
        ASSERT_NE(e.name, nullptr);
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        const bool first = switches.insert(&(ffterms.*e.use)).second;
        EXPECT_TRUE(first || std::string(e.name).find("1-4 van der Waals") != std::string::npos ||
                    std::string(e.name) == "MM3 hydrogen-bond van der Waals" ||
                    std::string(e.name) == "Lennard-Jones with Ewald charges" ||
                    std::string(e.name) == "charge to bond dipole")
            << e.name;
        slots[&(energies.*e.slot)].push_back(e.name);
        rows[&(gradients.*e.grad)].push_back(e.name);
        EXPECT_NE(e.energy, nullptr) << e.name;
        EXPECT_NE(e.gradient, nullptr) << e.name;
        EXPECT_NE(e.hessian, nullptr) << e.name;
    }
    const std::vector<std::string> vdw = {"MMFF94 van der Waals",
                                          "Lennard-Jones van der Waals",
                                          "Buckingham van der Waals",
                                          "MM3 hydrogen-bond van der Waals",
                                          "coordinated bonds",
                                          "high-coordination 1,3 repulsion"};
    const std::vector<std::string> vdw14 = {"MMFF94 1-4 van der Waals", "Lennard-Jones 1-4 van der Waals",
                                            "Buckingham 1-4 van der Waals"};
    const std::vector<std::string> qq = {"MMFF94 charge-charge", "charge-charge", "bond dipole-dipole",
                                         "charge to bond dipole", "Ewald charge-charge",
                                         "Lennard-Jones with Ewald charges"};
    const std::set<std::vector<std::string>> shared_slots = {
        {"bond stretching", "fixed distances"}, {"out-of-plane bending", "Wilson out-of-plane bending"}, vdw, vdw14,
        qq};
    const std::set<std::vector<std::string>> shared_rows = {
        {"bond stretching", "fixed distances"},
        {"out-of-plane bending", "Wilson out-of-plane bending"},
        {"harmonic impropers", "improper torsions"},
        vdw,
        vdw14,
        qq};
    for (const auto& [p, who] : slots)
        if (who.size() > 1) {
            EXPECT_TRUE(shared_slots.count(who)) << who[0] << " shares its slot";
        }
    for (const auto& [p, who] : rows)
        if (who.size() > 1) {
            EXPECT_TRUE(shared_rows.count(who)) << who[0] << " shares its gradient rows";
        }
    EXPECT_EQ(names.size(), 29u);
}

// With bond stretching on, the fixed distances alone stay off: estr already
// counts every restraint in str.
TEST_F(Terms, FixedDistancesAloneOnlyWithoutBondStretching)
{
    all_switches(0);
    ffterms.use_fixdist = 1;
    const double alone = terms_energy();
    EXPECT_GT(alone, 0.0);
    EXPECT_EQ(energies.str, alone);
    ffterms.use_bond = 1;
    const double both = terms_energy();
    ffterms.use_fixdist = 0;
    EXPECT_EQ(both, terms_energy());
    EXPECT_NEAR(both, estr(), 1e-12);
}

// Each term alone on, then all off: the three drivers agree on whether it ran.
TEST_F(Terms, AllThreeDriversRunTheSameTerms)
{
    const int row_atom = 2;
    for (int on = -1; on < nenergy_terms; ++on) {
        all_switches(0);
        if (on >= 0)
            ffterms.*energy_terms[on].use = 1;
        if (on >= 0 && energy_terms[on].also != nullptr)
            ffterms.*energy_terms[on].also = 1;
        SCOPED_TRACE(on >= 0 ? energy_terms[on].name : "all off");

        const double e = terms_energy();
        const double eg = terms_gradient();
        double hsum = 0.0, gsum = 0.0;
        // Atom 2 has no 1-4 partner; hydrogen 3 has, so both rows are asked.
        for (int row : {row_atom, 3}) {
            terms_hessian_row(row);
            for (int j = 1; j <= natom; ++j)
                for (int c = 0; c < 3; ++c)
                    hsum += std::fabs(hessrowx[j][c]) + std::fabs(hessrowy[j][c]) + std::fabs(hessrowz[j][c]);
        }
        for (int j = 1; j <= natom; ++j)
            for (int c = 0; c < 3; ++c)
                gsum += std::fabs(gradients.g[j][c]);
        EXPECT_EQ(e != 0.0, on >= 0);
        EXPECT_EQ(eg != 0.0, on >= 0);
        EXPECT_EQ(gsum != 0.0, on >= 0);
        EXPECT_EQ(hsum != 0.0, on >= 0);
        EXPECT_NEAR(e, eg, 1e-12 * std::max(1.0, std::fabs(e)));
        // The slots filled: those of the rows under the switch that is on.
        std::set<const double*> filled;
        for (int t = 0; on >= 0 && t < nenergy_terms; ++t)
            if (energy_terms[t].use == energy_terms[on].use ||
                (energy_terms[on].also != nullptr && energy_terms[t].use == energy_terms[on].also))
                filled.insert(&(energies.*energy_terms[t].slot));
        for (int t = 0; t < nenergy_terms; ++t) {
            if (filled.count(&(energies.*energy_terms[t].slot)) == 0) {
                EXPECT_EQ(energies.*energy_terms[t].slot, 0.0) << energy_terms[t].name;
            }
        }
        if (on >= 0) {
            EXPECT_NE(energies.*energy_terms[on].slot, 0.0);
        }
    }
}

// In a periodic box the Ewald sum is the one charge term: neither plain
// charge family runs beside it.
TEST_F(Terms, EwaldReplacesThePlainChargeFamilies)
{
    all_switches(0);
    ffterms.use_ewald = 1;
    const double ewald_alone = terms_energy();
    EXPECT_NE(ewald_alone, 0.0);
    for (int FFTerms::*sw : {&FFTerms::use_charge, &FFTerms::use_mmffqq}) {
        ffterms.*sw = 1;
        EXPECT_EQ(terms_energy(), ewald_alone);
        ffterms.*sw = 0;
    }
}

TEST_F(Terms, DriversGiveTheTermRoutinesResults)
{
    all_switches(0);
    ffterms.use_bond = 1;
    for (int i = 1; i <= natom; ++i)
        atoms[i].energy = 99.0f;   // stale shares from an earlier run
    energies.bnd = 7.0;            // a stale total of another term

    fixdist.count = 0;
    const double e = terms_energy();
    EXPECT_EQ(energies.bnd, 0.0);
    EXPECT_EQ(energies.total, e);
    EXPECT_EQ(energies.str, e);
    std::vector<float> share(natom + 1);
    for (int i = 1; i <= natom; ++i)
        share[i] = atoms[i].energy;
    for (int i = 1; i <= natom; ++i)
        atoms[i].energy = 0.0f;
    EXPECT_EQ(estr(), e);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].energy, share[i]) << i;

    // Gradient: g is the sum of the term rows, the virial is reset first.
    energies.vir[0] = energies.vir[1] = energies.vir[2] = 5.0;
    const double eg = terms_gradient();
    EXPECT_NEAR(eg, e, 1e-12);
    const Coords x = termfix::coords();
    Coords g(x.size(), 0.0);
    termfix::copy_rows(gradients.g, g);
    const std::array<double, 3> vir = fdcheck::virial_of_gradient(x, g);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(energies.vir[c], vir[c], 1e-12);
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(gradients.g[i][c], gradients.gstr[i][c]);

    // Hessian row: stale values are cleared before the row is built.
    hessrowy[7][1] = 123.0f;
    terms_hessian_row(1);
    EXPECT_EQ(hessrowy[7][1], 0.0f);   // atom 7 shares no bond with atom 1
}

TEST_F(Terms, DriverHessianRowsAreTheDerivativeOfTheDriverGradient)
{
    all_switches(1);
    ffterms.use_gbsa = 0;   // its Hessian row holds the Born radii fixed
    auto grad = [](const Coords& x, Coords& g) {
        termfix::put(x);
        const double e = terms_gradient();
        termfix::copy_rows(gradients.g, g);
        return e;
    };
    auto energy = [](const Coords& x) {
        termfix::put(x);
        return terms_energy();
    };
    auto hess = [](const Coords& x, int i, std::array<Coords, 3>& rows) {
        termfix::put(x);
        terms_hessian_row(i);
        termfix::copy_hess_rows(rows);
    };
    const Coords x = termfix::coords();
    const fdcheck::Mismatch g = fdcheck::gradient_vs_energy(x, energy, grad);
    const fdcheck::Mismatch h = fdcheck::hessian_vs_gradient(x, grad, hess);
    EXPECT_LT(g.max_rel, 1e-7) << g.where();
    EXPECT_LT(h.max_rel, 5e-7) << h.where();
    std::printf("[ fd    ] drivers (propene)        grad max abs %.2e  hess max abs %.2e (rel %.2e)\n", g.max_abs,
                h.max_abs, h.max_rel);
}

// The assembly walks each atom's own terms and pairs through indexes made
// once per assembly and clears only the columns a row wrote: its store must
// hold exactly the rows the plain per-row driver gives, element for element,
// with every family on -- outside a box and in one, with the hydrogen sites
// of QFX and MM3, and with atoms beyond the van der Waals cut-off.
TEST_F(Terms, AssembledHessianHoldsThePlainDriverRowsExactly)
{
    struct Case {
        const char* what;
        int ffparm;
        bool box;
        double shift;   // moves atoms 7 and 8 along x
        int inactive;   // an atom that does not move (0: none)
    };
    // An atom that does not move has no rows of its own, but its pairs with
    // the atoms that move count in their rows, in their place among the
    // partners (atom 3 lies between rows that walk past it, and the second
    // case moves 7 and 8 out of reach of part of the pairs).
    const Case cases[] = {
        {"MMFF94, no box", FF_MMFF94, false, 0.0, 0},
        {"QFX hydrogen sites", FF_QFX, false, 0.0, 0},
        {"MM3 hydrogen sites", FF_MM3, false, 0.0, 0},
        {"atoms beyond the cut-off", FF_MMFF94, false, 11.0, 0},
        {"MM3, beyond the cut-off", FF_MM3, false, 12.5, 0},
        {"Ewald box", FF_MMFF94, true, 0.0, 0},
        {"MMFF94, atom 3 held", FF_MMFF94, false, 0.0, 3},
        {"MMFF94, atom 3 held, 7 and 8 beyond the cut-off", FF_MMFF94, false, 11.0, 3},
        {"QFX, atom 3 held", FF_QFX, false, 0.0, 3},
    };
    const Coords start = termfix::coords();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        all_switches(1);
        ffterms.use_ewald = c.box ? 1 : 0;
        ffterms.use_minimage = c.box ? 1 : 0;
        ffchoice.ffparm = c.ffparm;
        Coords x = start;
        for (int a : {7, 8})
            x[3 * a] += c.shift;
        termfix::put(x);
        for (int a = 1; a <= natom; ++a)
            atoms[a].active = a == c.inactive ? 0 : 1;
        terms_gradient();   // the state a minimizer's Hessian call finds
        const int m = 3 * natom;
        const int moving = 3 * (natom - (c.inactive != 0 ? 1 : 0));
        auto held = [&](int coord) { return coord / 3 + 1 == c.inactive; };
        const std::vector<double> ref = vxtest::plain_hessian_rows();
        SparseHessian h;
        ASSERT_TRUE(assemble_hessian(h, 0.0));
        ASSERT_EQ(h.count(), static_cast<std::int64_t>(moving) * (moving - 1) / 2);
        int nonzero = 0;
        for (int r = 0; r < m; ++r) {
            if (held(r)) {
                EXPECT_EQ(h.hdiag[r], 0.0);
                EXPECT_EQ(h.hinit[r], h.hstop[r]);
                continue;
            }
            EXPECT_EQ(h.hdiag[r], ref[static_cast<std::size_t>(r) * m + r]) << "diagonal " << r;
            for (int e = h.hinit[r]; e < h.hstop[r]; ++e) {
                EXPECT_FALSE(held(h.hindex[e]));
                EXPECT_EQ(h.hval[e], ref[static_cast<std::size_t>(r) * m + h.hindex[e]])
                    << "row " << r << " column " << h.hindex[e];
                nonzero += h.hval[e] != 0.0;
            }
        }
        EXPECT_GT(nonzero, m) << "rows that say something";
        // A second assembly at other coordinates takes them up (nothing of the
        // first one's indexes or copies survives into it).
        Coords y = x;
        y[3 * 2 + 1] += 0.05;
        termfix::put(y);
        terms_hessian_row(2);
        const float moved = hessrowy[2][1];
        SparseHessian h2;
        ASSERT_TRUE(assemble_hessian(h2, 0.0));
        EXPECT_EQ(h2.hdiag[3 * 1 + 1], static_cast<double>(moved));
        EXPECT_NE(h2.hdiag[3 * 1 + 1], h.hdiag[3 * 1 + 1]);
        for (int a = 1; a <= natom; ++a)
            atoms[a].active = 1;
    }
    termfix::put(start);
}

} // namespace

namespace {

int count_of(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// The energy driver with every term on: each family's header once and one
// line per counted term at full print level; nothing at all at "min".
TEST_F(Terms, EveryFamilyListsItsTermsAtFullPrintLevelOnly)
{
    all_switches(1);
    {
        fftest::LogCapture log;
        printlevel = 0;
        terms_energy();
        EXPECT_EQ(log.text(), "");
    }
    fftest::LogCapture log;
    printlevel = 1;
    terms_energy();
    const std::string text = log.text();
    int noop = 0;
    for (int e = 0; e < angles.nangle; ++e)
        noop += angles.angle_oop[static_cast<std::size_t>(e)];
    const struct {
        const char* header;
        const char* line;
        int count;
    } families[] = {
        {"\nBond Terms \n", "Bond: ", ffbonds.nffbond},
        {"\nAngle Terms \n", "Angle 1-3: ", angles.nangle},
        {"\nStretch-Bend Terms\n", "StrBnd: ", nstrbnd},
        {"\nUreyBrad Terms \n", "Ureybrad: ", nurey},
        {"\nAngle-Angle Interactions\n", "AA: ", nangang},
        {"\nOut of Plane Bending Terms\n", "", 0},
        {"\nWilson Out of Plane Bending Terms\n", "Oop: ", 2 * noop},   // both forms are on
        {"\nImproper Torsion Terms\n", "ImpTor:  ", impropers.nimptor},
        {"\nTorsion Terms\n", "Tor:  ", ntors},
        {"\nStretch-Torsion Terms\n", "StrTor: ", nstrtor},
    };
    for (const auto& f : families) {
        EXPECT_EQ(count_of(text, f.header), 1) << f.header;
        if (f.line[0] != '\0') {
            EXPECT_EQ(count_of(text, std::string("\n") + f.line), f.count) << f.line;
        }
    }
    EXPECT_EQ(count_of(text, "\nFixed Dist: "), 1);
    EXPECT_EQ(count_of(text, "\nFxTor:  "), 1);
    EXPECT_EQ(count_of(text, "\nFixed Distance Terms"), 0);   // the restraints alone stay off
    EXPECT_GT(noop, 0);
}

} // namespace
