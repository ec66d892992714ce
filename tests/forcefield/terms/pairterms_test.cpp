// The non-bonded pair terms. MMFF94 buffered 14-7 van der Waals and
// buffered charge-charge against RDKit's MMFF94 VdW and Ele terms on the
// molecules of the suite sample (RDKit's own types, charges and pair
// parameters fed in, so the terms are checked apart from the parameter
// steps); Lennard-Jones and Coulomb with AMBER-style 1-4 scaling against
// OpenMM's NonbondedForce; every row through the finite-difference checker
// (gradient, Hessian rows, virial, invariances); and the awkward cases:
// exclusion classes, special pairs, coincident atoms.
// tests/tools/mmff_nonbonded.py wrote mmff_nonbonded.ref and
// tests/tools/lj_coulomb_openmm.py wrote lj_coulomb.ref.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "calc/calc.h"
#include "calc/terms.h"
#include "forcefield/ffield.h"
#include "forcefield/terms/ebuck.h"
#include "forcefield/terms/elj.h"
#include "forcefield/terms/emmff.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/terms/pairloop.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"
#include "support/fdcheck.h"
#include "support/process_state.h"
#include "support/termfixture.h"

namespace {

using fdcheck::Coords;

struct RefMol {
    std::string name;
    int n = 0;
    std::vector<int> type;
    std::vector<double> charge;
    std::map<std::pair<int, int>, std::pair<double, double>> pair;
    double evdw = 0.0, eele = 0.0;
    double evdw_nocut = 0.0;   // every pair, no cut-off
    std::vector<double> gvdw, gele;
};

std::vector<RefMol> read_ref(const std::string& path)
{
    std::vector<RefMol> out;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "mol") {
            out.emplace_back();
            in >> out.back().name >> out.back().n;
            continue;
        }
        if (out.empty())
            continue;
        RefMol& m = out.back();
        if (key == "atom") {
            int i, t;
            double q;
            in >> i >> t >> q;
            m.type.push_back(t);
            m.charge.push_back(q);
        } else if (key == "pair") {
            int a, b;
            double r, e;
            in >> a >> b >> r >> e;
            m.pair[{a, b}] = {r, e};
        } else if (key == "vdw-nocut") {
            in >> m.evdw_nocut;
        } else if (key == "energy") {
            in >> m.evdw >> m.eele;
        } else if (key == "grad-vdw" || key == "grad-ele") {
            std::vector<double>& g = key == "grad-vdw" ? m.gvdw : m.gele;
            for (double v; in >> v;)
                g.push_back(v);
        }
    }
    return out;
}

struct SdfMol {
    std::vector<std::array<double, 3>> x;
    std::vector<termfix::TBond> bonds;
};

std::vector<SdfMol> read_sdf(const std::string& path)
{
    std::vector<SdfMol> out;
    std::ifstream f(path);
    std::string line;
    std::vector<std::string> rec;
    while (std::getline(f, line)) {
        if (line.rfind("$$$$", 0) != 0) {
            rec.push_back(line);
            continue;
        }
        SdfMol m;
        const int na = std::stoi(rec[3].substr(0, 3)), nb = std::stoi(rec[3].substr(3, 3));
        for (int i = 1; i <= na; ++i)
            m.x.push_back({std::stod(rec[3 + i].substr(0, 10)), std::stod(rec[3 + i].substr(10, 10)),
                           std::stod(rec[3 + i].substr(20, 10))});
        for (int k = 0; k < nb; ++k) {
            const std::string& b = rec[4 + na + k];
            m.bonds.push_back({std::stoi(b.substr(0, 3)), std::stoi(b.substr(3, 3)), std::stoi(b.substr(6, 3))});
        }
        out.push_back(m);
        rec.clear();
    }
    return out;
}

// Puts molecule m into the tables with RDKit's types, charges and pair
// parameters, MMFF94's scales and the two terms switched on alone.
void load_mmff(const RefMol& r, const SdfMol& s)
{
    std::vector<termfix::TAtom> at;
    for (int i = 0; i < r.n; ++i)
        at.push_back({"C", r.type[i], s.x[i][0], s.x[i][1], s.x[i][2]});
    std::vector<termfix::TBond> bonds = s.bonds;
    for (auto& b : bonds)
        b.order = b.order > 3 ? 1 : b.order;
    termfix::load(at, bonds);
    build_13_14_lists();
    for (int i = 1; i <= natom; ++i)
        atoms[i].charge = r.charge[i - 1];
    for (const auto& p : r.pair) {
        vdwpair.rad[p.first.first][p.first.second] = static_cast<float>(p.second.first);
        vdwpair.eps[p.first.first][p.first.second] = static_cast<float>(p.second.second);
    }
    ffchoice.ffparm = FF_MMFF94;
    ffchoice.dielectric = 1.0;
    ffunits.vdw14scale = 1.0;
    ffunits.chg14scale = 0.75;
    ffunits.chg13scale = 1.0;
    ffterms = FFTerms{};
    ffterms.use_mmffvdw = 1;
    ffterms.use_mmffqq = 1;
}

const std::string DATA = std::string(VX_TEST_DATA) + "/forcefield/";

class MmffNonbonded : public vxtest::StateTest {
protected:
    void TearDown() override
    {
        termfix::unload();
        StateTest::TearDown();
    }
};

TEST_F(MmffNonbonded, EqualsRdkitVdwAndEleOnTheSuiteSample)
{
    const std::vector<RefMol> refs = read_ref(DATA + "nonbonded/mmff_nonbonded.ref");
    const std::vector<SdfMol> mols = read_sdf(DATA + "terms/mmff94_energies.sdf");
    ASSERT_EQ(refs.size(), mols.size());
    ASSERT_GE(refs.size(), 20u);
    double worst_e = 0.0, worst_g = 0.0, cut_effect = 0.0;
    for (std::size_t k = 0; k < refs.size(); ++k) {
        const RefMol& r = refs[k];
        SCOPED_TRACE(r.name);
        ASSERT_EQ(static_cast<int>(mols[k].x.size()), r.n);
        cut_effect = std::max(cut_effect, std::fabs(r.evdw_nocut - r.evdw));
        load_mmff(r, mols[k]);
        const double ev = evdw_mmff() + evdw14_mmff();
        const double ee = eqq_mmff();
        // vdwpair holds floats: R* and eps are rounded to 6e-8 relative,
        // which moves a pair's energy by up to ~5e-7 of its size.
        const double tv = 2e-6 * std::max(1.0, std::fabs(r.evdw)), te = 1e-9 * std::max(1.0, std::fabs(r.eele));
        EXPECT_NEAR(ev, r.evdw, tv);
        EXPECT_NEAR(ee, r.eele, te);
        worst_e = std::max({worst_e, std::fabs(ev - r.evdw), std::fabs(ee - r.eele)});
        // The driver runs the same rows, and its gradient is RDKit's.
        EXPECT_NEAR(terms_energy(), ev + ee, 1e-9);
        EXPECT_NEAR(terms_gradient(), ev + ee, 1e-9);
        double gmax = 0.0, gd = 0.0;
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c) {
                const double want = r.gvdw[3 * (i - 1) + c] + r.gele[3 * (i - 1) + c];
                gmax = std::max(gmax, std::fabs(want));
                gd = std::max(gd, std::fabs(gradients.g[i][c] - want));
            }
        EXPECT_LE(gd, 2e-6 * std::max(1.0, gmax));
        worst_g = std::max(worst_g, gd / std::max(1.0, gmax));
        termfix::unload();
    }
    std::printf("[ mmff-nb ] %zu molecules: largest |E - rdkit| %.1e kcal/mol, gradient %.1e of its largest "
                "component; the 10 A van der Waals cut-off moves E by up to %.1e kcal/mol\n",
                refs.size(), worst_e, worst_g, cut_effect);
}

// One term as three fdcheck functions on the current structure.
struct TermFns {
    double (*energy)();
    double (*grad)(double vir[3]);
    void (*hess)(int);
    WorkMatrix<double> Gradients::*rows;
};

const TermFns TERMS[] = {
    {evdw_mmff, evdw_mmff_grad, evdw_mmff_hess, &Gradients::gvdw},
    {evdw14_mmff, evdw14_mmff_grad, evdw14_mmff_hess, &Gradients::gvdw14},
    {eqq_mmff, eqq_mmff_grad, eqq_mmff_hess, &Gradients::gqq},
};
const char* const TERM_NAMES[] = {"vdw", "vdw14", "qq"};

// In a periodic box the virial is the derivative by a scaling of the
// coordinates and the box together, and rotations are not symmetries.
void check_fd(const TermFns& t, const char* what, bool box = false)
{
    SCOPED_TRACE(what);
    const Coords x0 = termfix::coords();
    auto energy = [&](const Coords& x) {
        termfix::put(x);
        return t.energy();
    };
    double vir[3] = {0.0, 0.0, 0.0};
    auto grad = [&](const Coords& x, Coords& g) {
        termfix::put(x);
        vir[0] = vir[1] = vir[2] = 0.0;
        const double e = t.grad(vir);
        g.assign(x.size(), 0.0);
        termfix::copy_rows(gradients.*t.rows, g);
        return e;
    };
    auto hess = [&](const Coords& x, int i, std::array<Coords, 3>& rows) {
        termfix::put(x);
        termfix::zero_hess_rows();
        t.hess(i);
        for (auto& r : rows)
            r.assign(x.size(), 0.0);
        termfix::copy_hess_rows(rows);
    };
    const fdcheck::Mismatch mg = fdcheck::gradient_vs_energy(x0, energy, grad);
    EXPECT_LE(mg.max_rel, 1e-6) << mg.where();
    const fdcheck::Mismatch mh = fdcheck::hessian_vs_gradient(x0, grad, hess);
    EXPECT_LE(mh.max_rel, 1e-5) << mh.where();
    Coords g;
    const double eg = grad(x0, g);
    EXPECT_NEAR(eg, energy(x0), 1e-10 * std::max(1.0, std::fabs(eg)));
    const double gm = std::max(1.0, fdcheck::max_component(g));
    EXPECT_LE(fdcheck::net_force(g), 1e-10 * gm);
    if (box) {
        double* edge[3] = {&pbcbox.a, &pbcbox.b, &pbcbox.c};
        for (int c = 0; c < 3; ++c) {
            const double L = *edge[c], h = 1e-6;
            double e2[2];
            for (int s = 0; s < 2; ++s) {
                const double f = s == 0 ? 1.0 + h : 1.0 / (1.0 + h);
                Coords xs = x0;
                for (std::size_t i = 3 + c; i < xs.size(); i += 3)
                    xs[i] *= f;
                *edge[c] = L * f;
                e2[s] = energy(xs);
            }
            *edge[c] = L;
            grad(x0, g);
            const double want = (e2[0] - e2[1]) / (2.0 * std::log(1.0 + h));
            EXPECT_NEAR(vir[c], want, 1e-6 * std::max(1.0, std::fabs(want))) << "virial axis " << c;
        }
        termfix::put(x0);
        return;
    }
    EXPECT_LE(fdcheck::net_torque(x0, g), 1e-9 * gm);
    grad(x0, g);
    const std::array<double, 3> vs = fdcheck::virial_by_scaling(x0, energy);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(vir[c], vs[c], 1e-6 * std::max(1.0, std::fabs(vs[c]))) << "virial axis " << c;
    // Rotated and moved, the energy stays.
    const double e0 = energy(x0);
    EXPECT_NEAR(energy(fdcheck::translated(fdcheck::rotated(x0, {0.3, -0.5, 0.8}, 1.1), {2.0, -1.0, 0.5})), e0,
                1e-9 * std::max(1.0, std::fabs(e0)));
    termfix::put(x0);
}

TEST_F(MmffNonbonded, EveryRowPassesTheFiniteDifferenceChecks)
{
    const std::vector<RefMol> refs = read_ref(DATA + "nonbonded/mmff_nonbonded.ref");
    const std::vector<SdfMol> mols = read_sdf(DATA + "terms/mmff94_energies.sdf");
    ASSERT_GE(refs.size(), 3u);
    for (std::size_t k : {std::size_t{0}, std::size_t{1}, refs.size() - 1}) {
        SCOPED_TRACE(refs[k].name);
        load_mmff(refs[k], mols[k]);
        // Squeeze the molecule so some pairs sit well inside R*.
        Coords x = termfix::coords();
        for (double& v : x)
            v *= 0.8;
        termfix::put(x);
        for (int t = 0; t < 3; ++t)
            check_fd(TERMS[t], TERM_NAMES[t]);
        termfix::unload();
    }
}

TEST(MmffRadial, HandValuesAndDerivatives)
{
    Radial p;
    // At r = R* the pair energy is -eps.
    mmff_vdw_radial(3.7, 3.7, 0.25, 2, p);
    EXPECT_NEAR(p.e, -0.25, 1e-15);
    // Finite at r = 0: eps (1.07/0.07)^7 (1.12/0.12 - 2).
    mmff_vdw_radial(0.0, 3.0, 0.1, 0, p);
    EXPECT_NEAR(p.e, 0.1 * std::pow(1.07 / 0.07, 7) * (1.12 / 0.12 - 2.0), 1e-6 * p.e);
    for (double r : {0.5, 2.0, 3.3, 4.0, 7.5}) {
        Radial a, lo, hi;
        const double h = 1e-5;
        mmff_vdw_radial(r, 3.4, 0.2, 2, a);
        mmff_vdw_radial(r - h, 3.4, 0.2, 2, lo);
        mmff_vdw_radial(r + h, 3.4, 0.2, 2, hi);
        EXPECT_NEAR(a.de, (hi.e - lo.e) / (2 * h), 1e-6 * std::max(1.0, std::fabs(a.de))) << r;
        EXPECT_NEAR(a.d2e, (hi.de - lo.de) / (2 * h), 1e-6 * std::max(1.0, std::fabs(a.d2e))) << r;
    }
    mmff_qq_radial(0.0, 332.0716, 2, p);
    EXPECT_DOUBLE_EQ(p.e, 332.0716 / 0.05);
}

// Atoms 1-2-3-4-5 a chain; 6 coordinated (order 9) to 1; 7 polar H (QFX 21)
// on 5, 8 a lone pair (QFX 20) on 1 and 9 one on 5; 10 a metal (QFX 301)
// with ligands 11 and 12 bonded to it (its active type stays 1, inside
// the pair tables), 13 far and unbonded.
class PairMarksTest : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::vector<termfix::TAtom> at;
        for (int i = 1; i <= 13; ++i)
            at.push_back({"C", 1, 1.5 * i, 0.3 * (i % 2), 0.0});
        termfix::load(at, {{1, 2, 1}, {2, 3, 1}, {3, 4, 1}, {4, 5, 1}, {1, 6, 9}, {5, 7, 1}, {1, 8, 1}, {5, 9, 1},
                           {10, 11, 1}, {10, 12, 1}});
        build_13_14_lists();
        angles.nhicoord = 0;
        atoms[7].type_qfx = 21;
        atoms[8].type_qfx = atoms[9].type_qfx = 20;
        atoms[10].type_qfx = 301;
        angles.nmetalangle = 1;
        angles.metal[0] = {11, 10, 12};
    }
    void TearDown() override
    {
        angles.nmetalangle = angles.nhicoord = 0;
        termfix::unload();
        StateTest::TearDown();
    }
};

TEST_F(PairMarksTest, ClassesOfEachStyle)
{
    struct Case {
        MarkStyle style;
        int i, j;
        PairKind want;
    };
    const Case cases[] = {
        {MARK_PLAIN, 1, 2, PAIR_EXCLUDED},    // 1-2
        {MARK_PLAIN, 1, 3, PAIR_EXCLUDED},    // 1-3
        {MARK_PLAIN, 1, 4, PAIR_14},          // 1-4
        {MARK_PLAIN, 1, 5, PAIR_NORMAL},      // 1-5
        {MARK_PLAIN, 1, 6, PAIR_NORMAL},      // coordinated bonds do not exclude
        {MARK_PLAIN, 7, 8, PAIR_NORMAL},      // no special pairs in the plain style
        {MARK_SPECIAL, 7, 8, PAIR_EXCLUDED},  // polar H with a foreign lone pair
        {MARK_SPECIAL, 8, 7, PAIR_EXCLUDED},  // the same from the lone pair's side
        {MARK_SPECIAL, 7, 9, PAIR_EXCLUDED},  // lone pair of its own partner: 1-3 anyway
        {MARK_SPECIAL, 3, 7, PAIR_14},        // 1-4 stays 1-4
        {MARK_METALANG, 11, 12, PAIR_METAL13},// ends of an angle at a metal
        {MARK_PLAIN, 11, 12, PAIR_EXCLUDED},  // which otherwise are 1-3
        {MARK_METALANG, 11, 13, PAIR_NORMAL},
    };
    for (const Case& c : cases) {
        PairMarks m;
        m.begin(c.style);
        m.mark(c.i);
        EXPECT_EQ(c.want, m.kind(c.i, c.j)) << "style " << c.style << " pair " << c.i << "-" << c.j;
    }
    EXPECT_EQ(1, is_hbond_lp_pair(7, 8));
    EXPECT_EQ(0, is_hbond_lp_pair(7, 9));
    EXPECT_EQ(0, is_hbond_lp_pair(2, 8));
}

// Energy, gradient and Hessian see the same pairs: a structure with special
// pairs, a metal angle and 1-4 pairs passes the checks of every row, and
// the special pair contributes to none of them.
TEST_F(PairMarksTest, SpecialAndScaledPairsAlikeInAllThreeRoutines)
{
    for (int i = 1; i <= natom; ++i) {
        atoms[i].charge = 0.1 * ((i * 7) % 5 - 2);
        atoms[i].y = std::sin(1.3 * i);
        atoms[i].z = std::cos(0.7 * i);
    }
    for (int a = 0; a < vdwpair.rad.rows(); ++a)
        for (int b = 0; b < vdwpair.rad.cols(); ++b) {
            vdwpair.rad[a][b] = 3.2f;
            vdwpair.eps[a][b] = 0.1f;
        }
    ffchoice.ffparm = FF_MMFF94;
    ffunits.vdw14scale = 1.5;
    ffunits.chg14scale = 0.75;
    ffunits.chg13scale = 0.5;
    for (int t = 0; t < 3; ++t)
        check_fd(TERMS[t], TERM_NAMES[t]);
}

TEST_F(PairMarksTest, SpecialPairHasNoVanDerWaalsTerm)
{
    // Only the type pair of the polar hydrogen 7 and the lone pair 8 has a
    // depth; every pair of theirs is a special one or 1-2/1-3.
    atoms[7].type = atoms[8].type = 2;
    for (int a = 0; a < vdwpair.rad.rows(); ++a)
        for (int b = 0; b < vdwpair.rad.cols(); ++b) {
            vdwpair.rad[a][b] = 3.0f;
            vdwpair.eps[a][b] = a == 2 && b == 2 ? 0.5f : 0.0f;
        }
    ffchoice.ffparm = FF_MMFF94;
    for (double gap : {0.8, 2.5, 3.0}) {
        atoms[8].x = atoms[7].x + gap;
        atoms[8].y = atoms[7].y;
        atoms[8].z = atoms[7].z;
        EXPECT_EQ(0.0, evdw_mmff() + evdw14_mmff()) << gap;
        double vir[3] = {0.0, 0.0, 0.0};
        EXPECT_EQ(0.0, evdw_mmff_grad(vir)) << gap;
        termfix::zero_hess_rows();
        evdw_mmff_hess(7);
        EXPECT_EQ(0.0f, hessrowx[8][0]) << gap;
    }
    // A polar hydrogen 7 and an ordinary atom 8 of the same types interact.
    atoms[8].type_qfx = 1;
    EXPECT_NEAR(-0.5, evdw_mmff(), 1e-7);
}

TEST_F(PairMarksTest, CoincidentAtomsAreRefusedWithoutNaNAndFewLines)
{
    // Atom 13 put onto atom 1: no exclusion between them.
    atoms[13].x = atoms[1].x;
    atoms[13].y = atoms[1].y;
    atoms[13].z = atoms[1].z;
    for (int i = 1; i <= natom; ++i)
        atoms[i].charge = 0.2;
    for (int a = 0; a < vdwpair.rad.rows(); ++a)
        for (int b = 0; b < vdwpair.rad.cols(); ++b) {
            vdwpair.rad[a][b] = 3.0f;
            vdwpair.eps[a][b] = 0.1f;
        }
    ffchoice.ffparm = FF_MMFF94;
    FILE* saved = outfile;
    outfile = std::tmpfile();
    ASSERT_NE(outfile, nullptr);
    reset_pair_warnings();
    double vir[3] = {0.0, 0.0, 0.0};
    for (int call = 0; call < 40; ++call) {
        for (const TermFns& t : TERMS) {
            EXPECT_TRUE(std::isfinite(t.energy()));
            EXPECT_TRUE(std::isfinite(t.grad(vir)));
            termfix::zero_hess_rows();
            t.hess(1);
            for (int j = 1; j <= natom; ++j)
                for (int c = 0; c < 3; ++c)
                    ASSERT_TRUE(std::isfinite((gradients.*t.rows)[j][c]) && std::isfinite(hessrowx[j][c]));
        }
    }
    std::string log;
    std::rewind(outfile);
    for (int ch; (ch = std::fgetc(outfile)) != EOF;)
        log.push_back(static_cast<char>(ch));
    std::fclose(outfile);
    outfile = saved;
    int lines = 0;
    for (std::size_t p = log.find(" coincide ("); p != std::string::npos; p = log.find(" coincide (", p + 1))
        ++lines;
    EXPECT_EQ(PAIR_WARNING_LIMIT, lines);
    EXPECT_NE(std::string::npos, log.find("Atoms 1 and 13 coincide"));
    EXPECT_NE(std::string::npos, log.find("Further coincident-pair lines are not shown"));
}

TEST_F(PairMarksTest, OneChargeScaleConventionFor14Pairs)
{
    ffunits.chg14scale = 0.75;
    ffchoice.ffparm = FF_MMFF94;
    EXPECT_DOUBLE_EQ(0.75, charge14_factor());
    ffunits.chg14scale = 1.2;
    ffchoice.ffparm = FF_AMBER;
    EXPECT_DOUBLE_EQ(1.0 / 1.2, charge14_factor());
    // The MMFF94 charge term scales the 1-4 pair 1-4 by the factor.
    for (int i = 1; i <= natom; ++i)
        atoms[i].charge = 0.0;
    atoms[1].charge = 0.5;
    atoms[4].charge = -0.4;
    ffchoice.ffparm = FF_MMFF94;
    ffunits.chg14scale = 0.75;
    const double dx = atoms[1].x - atoms[4].x, dy = atoms[1].y - atoms[4].y, dz = atoms[1].z - atoms[4].z;
    const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
    EXPECT_NEAR(eqq_mmff(), 0.75 * 332.0716 * 0.5 * -0.4 / (r + 0.05), 1e-12);
}

// AMBER-style parameters: Lennard-Jones and Coulomb alone, 1-4 depth / 2.0
// and 1-4 charges / 1.2.
void load_amber_style(const RefMol& r, const SdfMol& s)
{
    load_mmff(r, s);
    ffchoice.ffparm = FF_AMBER;
    ffunits.vdw14scale = 2.0;
    ffunits.chg14scale = 1.2;
    ffterms = FFTerms{};
    ffterms.use_lj = 1;
    ffterms.use_charge = 1;
}

TEST_F(MmffNonbonded, LennardJonesAndCoulombEqualOpenMM)
{
    const std::vector<RefMol> refs = read_ref(DATA + "nonbonded/lj_coulomb.ref");
    const std::vector<SdfMol> mols = read_sdf(DATA + "terms/mmff94_energies.sdf");
    ASSERT_GE(refs.size(), 4u);
    double worst_e = 0.0, worst_g = 0.0;
    for (std::size_t k = 0; k < refs.size(); ++k) {
        const RefMol& r = refs[k];
        SCOPED_TRACE(r.name);
        load_amber_style(r, mols[k]);
        const double ev = evdw_lj() + evdw14_lj();
        const double ee = eqq();
        // R and eps are floats in vdwpair (6e-8 relative each).
        EXPECT_NEAR(ev, r.evdw, 2e-6 * std::max(1.0, std::fabs(r.evdw)));
        EXPECT_NEAR(ee, r.eele, 1e-9 * std::max(1.0, std::fabs(r.eele)));
        worst_e = std::max({worst_e, std::fabs(ev - r.evdw), std::fabs(ee - r.eele)});
        EXPECT_NEAR(terms_gradient(), ev + ee, 1e-9 * std::max(1.0, std::fabs(ev + ee)));
        double gmax = 0.0, gd = 0.0;
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c) {
                const double want = r.gvdw[3 * (i - 1) + c] + r.gele[3 * (i - 1) + c];
                gmax = std::max(gmax, std::fabs(want));
                gd = std::max(gd, std::fabs(gradients.g[i][c] - want));
            }
        EXPECT_LE(gd, 2e-6 * std::max(1.0, gmax));
        worst_g = std::max(worst_g, gd / std::max(1.0, gmax));
        for (int t = 0; k == 0 && t < 3; ++t) {
            const TermFns lj[3] = {{evdw_lj, evdw_lj_grad, evdw_lj_hess, &Gradients::gvdw},
                                   {evdw14_lj, evdw14_lj_grad, evdw14_lj_hess, &Gradients::gvdw14},
                                   {eqq, eqq_grad, eqq_hess, &Gradients::gqq}};
            check_fd(lj[t], TERM_NAMES[t]);
        }
        termfix::unload();
    }
    std::printf("[ lj-qq   ] %zu molecules: largest |E - openmm| %.1e kcal/mol, gradient %.1e of its largest "
                "component\n",
                refs.size(), worst_e, worst_g);
}

TEST(LjRadial, HandValuesAndDerivatives)
{
    Radial p;
    lj_radial(3.5, 3.5, 0.2, 2, p);
    EXPECT_NEAR(p.e, -0.2, 1e-15);
    EXPECT_NEAR(p.de, 0.0, 1e-15);
    for (double r : {2.0, 3.0, 4.5, 8.0}) {
        Radial a, lo, hi;
        const double h = 1e-5;
        lj_radial(r, 3.4, 0.2, 2, a);
        lj_radial(r - h, 3.4, 0.2, 2, lo);
        lj_radial(r + h, 3.4, 0.2, 2, hi);
        EXPECT_NEAR(a.de, (hi.e - lo.e) / (2 * h), 1e-6 * std::max(1.0, std::fabs(a.de))) << r;
        EXPECT_NEAR(a.d2e, (hi.de - lo.de) / (2 * h), 1e-6 * std::max(1.0, std::fabs(a.d2e))) << r;
    }
}

// With a box and the minimum image, two atoms near opposite faces meet
// across the face; without it they are a box edge apart.
TEST_F(PairMarksTest, MinimumImageInTheHomeLoop)
{
    for (int i = 1; i <= natom; ++i)
        atoms[i].charge = 0.0;
    atoms[6].charge = 0.5;
    atoms[13].charge = -0.5;
    atoms[6].x = 1.0;
    atoms[13].x = 29.0;
    atoms[6].y = atoms[13].y = atoms[6].z = atoms[13].z = 0.0;
    ffchoice.ffparm = FF_AMBER;
    const double far = eqq();
    EXPECT_NEAR(far, COULOMB * -0.25 / 28.0, 1e-9);
    pbcbox.nmol = 1;
    pbcbox.a = pbcbox.b = pbcbox.c = 30.0;
    ffterms.use_minimage = 1;
    EXPECT_NEAR(eqq(), COULOMB * -0.25 / 2.0, 1e-9);
    for (const TermFns& t : {TermFns{eqq, eqq_grad, eqq_hess, &Gradients::gqq}})
        check_fd(t, "qq across the face", true);
}

// The charge sum outside a box takes every pair in blocks: on a chain long
// enough for several blocks, with an odd atom count, 1-2/1-3 exclusions, 1-4
// pairs, uncharged and inactive atoms and a pair beyond the cut-off, it
// gives the energy, gradient and virial of the general pair loop (run here
// inside a box so large that the minimum image moves nothing) to the bit,
// and its energy is that of the energy routine to the bit.
TEST(ChargeSumOutsideABox, EqualsTheGeneralLoopToTheBit)
{
    vxtest::StateGuard state;
    std::vector<termfix::TAtom> at;
    std::vector<termfix::TBond> bonds;
    const int n = 141;
    for (int i = 1; i <= n; ++i)
        at.push_back({"C", 1, 1.2 * i + 0.3 * std::sin(2.1 * i), 2.0 * std::cos(1.7 * i), 2.0 * std::sin(1.3 * i)});
    at.back().x += 120.0;   // beyond the 100 A cut-off of every other atom but its own bonded ones
    for (int i = 1; i < n; ++i)
        if (i % 37 != 0)
            bonds.push_back({i, i + 1, 1});
    termfix::load(at, bonds);
    build_13_14_lists();
    for (int i = 1; i <= n; ++i) {
        atoms[i].charge = i % 11 == 0 ? 0.0 : 0.05 * ((i * 7) % 9 - 4) + 0.013;
        atoms[i].active = i % 5 == 0 || i % 7 == 0 ? 0 : 1;
    }
    ffchoice.ffparm = FF_AMBER;
    ffunits.chg14scale = 1.2;
    auto gradient = [](double vir[3], fdcheck::Coords& g) {
        for (int i = 0; i <= natom; ++i)
            for (int c = 0; c < 3; ++c)
                gradients.gqq[i][c] = 0.0;
        const double sum = eqq_grad(vir);
        g.assign(3 * static_cast<std::size_t>(natom + 1), 0.0);
        termfix::copy_rows(gradients.gqq, g);
        return sum;
    };
    const double e = eqq();
    double vir_free[3] = {0.0, 0.0, 0.0};
    fdcheck::Coords g_free, g_box;
    const double e_free = gradient(vir_free, g_free);
    pbcbox.nmol = 1;
    pbcbox.a = pbcbox.b = pbcbox.c = 1000.0;
    ffterms.use_minimage = 1;
    double vir_box[3] = {0.0, 0.0, 0.0};
    const double e_box = gradient(vir_box, g_box);
    pbcbox.nmol = 0;
    ffterms.use_minimage = 0;
    EXPECT_NE(0.0, e);
    EXPECT_EQ(e, e_free);
    EXPECT_EQ(e_box, e_free);
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(vir_box[k], vir_free[k]) << k;
    int moved = 0;
    for (std::size_t k = 0; k < g_free.size(); ++k) {
        ASSERT_EQ(g_box[k], g_free[k]) << "atom " << k / 3 << " axis " << k % 3;
        moved += g_free[k] != 0.0;
    }
    EXPECT_GT(moved, 3 * (n - 40));
    check_fd({eqq, eqq_grad, eqq_hess, &Gradients::gqq}, "qq chain");
    termfix::unload();
}

// A structure many charge cut-offs wide: inside a Hessian sweep a row looks
// only at the atoms of the neighbouring cells, and gives the row of the
// walk over every atom to the bit (the diagonal sums its pairs in the same
// order), for the plain and the buffered charges.
TEST(ChargeRowsOfAWideStructure, SweptRowsEqualTheWalkOverEveryAtom)
{
    vxtest::StateGuard state;
    // Clusters of three bonded atoms in three rows 260 A apart, 80 A apart
    // along each row (neighbours within the 100 A cut-off), plus an atom
    // far out.
    std::vector<termfix::TAtom> at;
    std::vector<termfix::TBond> bonds;
    for (int c = 0; c < 18; ++c) {
        const double ox = 80.0 * (c % 6), oy = 260.0 * (c / 6), oz = 3.0 * (c % 2);
        const int first = static_cast<int>(at.size()) + 1;
        for (int k = 0; k < 3; ++k)
            at.push_back({"C", 1, ox + 1.4 * k, oy + 0.3 * std::sin(1.0 * c + k), oz + 0.2 * k});
        bonds.push_back({first, first + 1, 1});
        bonds.push_back({first + 1, first + 2, 1});
    }
    at.push_back({"C", 1, 2000.0, -700.0, 50.0});
    // Pairs along a cube diagonal just inside and just outside the cut-off:
    // the partner sits in a cell touching the row atom's cut-off sphere at
    // a corner only.
    const int lone = static_cast<int>(at.size()) + 1;
    const double inside = 99.99 / std::sqrt(3.0), outside = 100.01 / std::sqrt(3.0);
    at.push_back({"C", 1, 1000.0, 1000.0, 1000.0});
    at.push_back({"C", 1, 1000.0 + inside, 1000.0 + inside, 1000.0 + inside});
    at.push_back({"C", 1, 1000.0 - outside, 1000.0 - outside, 1000.0 - outside});
    termfix::load(at, bonds);
    build_13_14_lists();
    for (int i = 1; i <= natom; ++i)
        atoms[i].charge = 0.1 * ((i * 5) % 7 - 3) + 0.02;
    const Coords zero(3 * static_cast<std::size_t>(natom + 1), 0.0);
    struct Family {
        const char* name;
        int ff;
        void (*hess)(int);
    };
    for (const Family& f : {Family{"AMBER charges", FF_AMBER, eqq_hess}, Family{"MMFF94 charges", FF_MMFF94,
                                                                             eqq_mmff_hess}}) {
        SCOPED_TRACE(f.name);
        ffchoice.ffparm = f.ff;
        std::vector<std::array<Coords, 3>> single(static_cast<std::size_t>(natom) + 1, {zero, zero, zero});
        for (int i = 1; i <= natom; ++i) {
            termfix::zero_hess_rows();
            f.hess(i);
            termfix::copy_hess_rows(single[static_cast<std::size_t>(i)]);
        }
        begin_hess_sweep();
        int reached = 0;
        for (int i = 1; i <= natom; ++i) {
            std::array<Coords, 3> swept{zero, zero, zero};
            termfix::zero_hess_rows();
            f.hess(i);
            termfix::copy_hess_rows(swept);
            EXPECT_TRUE(swept == single[static_cast<std::size_t>(i)]) << "row " << i;
            for (double v : swept[0])
                reached += v != 0.0;
            if (i == lone) {
                EXPECT_NE(0.0, swept[0][3 * static_cast<std::size_t>(lone + 1)]) << "the pair just inside";
                EXPECT_EQ(0.0, swept[0][3 * static_cast<std::size_t>(lone + 2)]) << "the pair just outside";
            }
        }
        end_hess_sweep();
        // Each cluster atom reaches its own cluster and the next along x.
        EXPECT_GT(reached, 2 * natom);
    }
    termfix::unload();
}

// ---------------------------------------------------------------------------
// Buckingham

const BuckConst MM3K{184000.0, 12.0, 2.25};

// Sulfur hexafluoride (S 1; F 2 and 10..14) beside seven unbonded ions
// (3..9), all charged. Under a Buckingham force field the charges keep the
// pairs of a centre with six ligands: S-F and F-F, cis and trans, count in
// full like every pair between the groups, so the charge energy is the
// plain sum over all pairs. The numbering puts ion 4 (= 2 x 2) after F 2,
// whose marks must not read as 1-4 marks of ion 4.
class HighCoordinationCharges : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        const double L = 1.56;
        std::vector<termfix::TAtom> at = {{"S", 15, 0.0, 0.0, 0.0}, {"F", 11, L, 0.04, -0.02}};
        for (int k = 3; k <= 9; ++k)
            at.push_back({"Na", 1, 4.0 + 1.1 * k, 2.0 * std::sin(k), 1.5 * std::cos(k)});
        const double f[5][3] = {{-L, 0.02, 0.05}, {0.03, L, 0.0}, {0.0, -L, 0.06}, {0.05, 0.0, L}, {-0.02, 0.04, -L}};
        for (const auto& v : f)
            at.push_back({"F", 11, v[0], v[1], v[2]});
        std::vector<termfix::TBond> bonds = {{1, 2, 1}};
        for (int k = 10; k <= 14; ++k)
            bonds.push_back({1, k, 1});
        termfix::load(at, bonds);
        Status st;
        ASSERT_EQ(1, get_angles(st));
        ASSERT_EQ(15, angles.nhicoord);   // every pair of the six ligands
        build_13_14_lists();
        for (int i = 1; i <= natom; ++i)
            atoms[i].charge = i == 1 ? 0.9 : atoms[i].type == 11 ? -0.15 : 0.1 * ((i * 3) % 5 - 2) + 0.05;
        ffchoice.ffparm = FF_QFX;
        ffchoice.dielectric = 1.5;
        ffunits.chg14scale = 2.0;   // a pair taken for 1-4 would count half
        ffterms = FFTerms{};
    }
    void TearDown() override
    {
        angles.nmetalangle = angles.nhicoord = 0;
        termfix::unload();
        StateTest::TearDown();
    }
    // f q_i q_j / r over the pairs that `take` accepts.
    template <class Take>
    double hand_sum(Take&& take) const
    {
        double e = 0.0;
        for (int i = 1; i <= natom; ++i)
            for (int j = i + 1; j <= natom; ++j) {
                if (!take(i, j))
                    continue;
                const double dx = atoms[i].x - atoms[j].x, dy = atoms[i].y - atoms[j].y, dz = atoms[i].z - atoms[j].z;
                e += COULOMB / 1.5 * atoms[i].charge * atoms[j].charge / std::sqrt(dx * dx + dy * dy + dz * dz);
            }
        return e;
    }
};

TEST_F(HighCoordinationCharges, CentreAndLigandPairsKeepTheirChargeTerm)
{
    auto in_sf6 = [](int a) { return a == 1 || a == 2 || a >= 10; };
    struct Case {
        const char* field;
        int use_buck;
        bool sf6_pairs;   // S-F and F-F pairs counted
    };
    const Case cases[] = {{"Buckingham (QFX, MM3)", 1, true}, {"any other", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        ffterms.use_buck = c.use_buck;
        const double want = hand_sum([&](int i, int j) { return c.sf6_pairs || !(in_sf6(i) && in_sf6(j)); });
        EXPECT_NEAR(eqq(), want, 1e-10 * std::fabs(want));
        double vir[3] = {0.0, 0.0, 0.0};
        EXPECT_NEAR(eqq_grad(vir), want, 1e-10 * std::fabs(want));
        check_fd({eqq, eqq_grad, eqq_hess, &Gradients::gqq}, "qq");
    }
    // The pairs inside the molecule alone, against the molecule by itself.
    ffterms.use_buck = 1;
    const double inner = hand_sum([&](int i, int j) { return in_sf6(i) && in_sf6(j); });
    EXPECT_LT(inner, -10.0);
}

// The Hessian sweep keeps its marks from row to row: a row after the
// molecule's rows reads none of their marks.
TEST_F(HighCoordinationCharges, SweptRowsEqualSingleRows)
{
    ffterms.use_buck = 1;
    std::vector<std::array<float, 3>> single[15];
    for (int i = 1; i <= natom; ++i) {
        termfix::zero_hess_rows();
        eqq_hess(i);
        for (int j = 1; j <= natom; ++j)
            single[i].push_back({hessrowx[j][0], hessrowx[j][1], hessrowy[j][2]});
    }
    begin_hess_sweep();
    for (int i = 1; i <= natom; ++i) {
        termfix::zero_hess_rows();
        eqq_hess(i);
        for (int j = 1; j <= natom; ++j) {
            EXPECT_EQ(single[i][j - 1][0], hessrowx[j][0]) << i << "," << j;
            EXPECT_EQ(single[i][j - 1][1], hessrowx[j][1]) << i << "," << j;
            EXPECT_EQ(single[i][j - 1][2], hessrowy[j][2]) << i << "," << j;
        }
    }
    end_hess_sweep();
}

TEST(BuckRadial, OneSwitchWhereTheFormsMeet)
{
    for (double n : {0.0, 1.0}) {
        const double R = 3.6, eps = 0.05, rs = R / std::sqrt(BUCK_SWITCH);
        Radial in, out;
        buck_radial(rs * (1.0 - 1e-12), R, eps, n, MM3K, 1, in);    // contact form
        buck_radial(rs * (1.0 + 1e-12), R, eps, n, MM3K, 1, out);   // exponential-6 form
        EXPECT_NEAR(in.e, out.e, 1e-9 * std::fabs(in.e)) << "n " << n;
        // Repulsive on both sides of the switch and everywhere inside R/2.
        EXPECT_LT(in.de, 0.0);
        EXPECT_LT(out.de, 0.0);
        for (double f = 0.05; f < 1.0; f += 0.05) {
            Radial p;
            buck_radial(f * R, R, eps, n, MM3K, 1, p);
            EXPECT_LT(p.de, 0.0) << "r/R " << f << " n " << n;
        }
        // Derivatives of each form by central differences, away from the switch.
        for (double r : {0.3 * R, 0.45 * R, 0.6 * R, 0.9 * R, 1.3 * R}) {
            Radial a, lo, hi;
            const double h = 1e-6 * R;
            buck_radial(r, R, eps, n, MM3K, 2, a);
            buck_radial(r - h, R, eps, n, MM3K, 2, lo);
            buck_radial(r + h, R, eps, n, MM3K, 2, hi);
            EXPECT_NEAR(a.de, (hi.e - lo.e) / (2 * h), 1e-6 * std::max(1.0, std::fabs(a.de))) << r;
            EXPECT_NEAR(a.d2e, (hi.de - lo.de) / (2 * h), 1e-6 * std::max(1.0, std::fabs(a.d2e))) << r;
        }
    }
    // The minimum of the exponential-6 form with n = 1 is near R.
    Radial p;
    buck_radial(3.6, 3.6, 0.05, 1.0, MM3K, 1, p);
    EXPECT_NEAR(p.e, 0.05 * (184000.0 * std::exp(-12.0) - 2.25), 1e-12);
}

// Two methanes (C type 1, H type 5) close together, one hydrogen pushed
// inside R/2 of a hydrogen of the other, a 1-4 pair through an ethane-like
// link, under QFX: hydrogens act at 0.915 of their bonds.
class BuckTest : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::vector<termfix::TAtom> at = {
            {"C", 1, 0.0, 0.0, 0.0},     {"C", 1, 1.53, 0.0, 0.0},    {"H", 5, -0.36, 1.03, 0.05},
            {"H", 5, -0.38, -0.5, 0.9},  {"H", 5, 1.9, 0.49, -0.88},  {"H", 5, 1.91, -1.02, 0.02},
            {"C", 1, 0.7, 2.6, 1.1},     {"H", 5, 0.2, 1.9, 0.55},    {"H", 5, 1.7, 2.3, 1.3},
        };
        termfix::load(at, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {2, 5, 1}, {2, 6, 1}, {7, 8, 1}, {7, 9, 1}});
        build_13_14_lists();
        angles.nmetalangle = angles.nhicoord = 0;
        for (int a = 0; a < vdwpair.rad.rows(); ++a)
            for (int b = 0; b < vdwpair.rad.cols(); ++b) {
                const bool hh = a == 5 && b == 5;
                vdwpair.rad[a][b] = hh ? 3.0f : 3.6f;
                vdwpair.eps[a][b] = hh ? 0.02f : 0.05f;
                vdwpair.disp[a][b] = hh ? 0 : 1;
                vdwpair.rad14[a][b] = 3.4f;
                vdwpair.eps14[a][b] = 0.04f;
            }
        ffchoice.ffparm = FF_QFX;
        ffunits.aexpterm = MM3K.a;
        ffunits.bexpterm = MM3K.b;
        ffunits.cexpterm = MM3K.c;
        ffunits.vdw14scale = 1.25;
        ffterms = FFTerms{};
        ffterms.use_buck = 1;
    }
    void TearDown() override
    {
        angles.nmetalangle = angles.nhicoord = 0;
        termfix::unload();
        StateTest::TearDown();
    }
};

const TermFns BUCK[2] = {{evdw_buck, evdw_buck_grad, evdw_buck_hess, &Gradients::gvdw},
                         {evdw14_buck, evdw14_buck_grad, evdw14_buck_hess, &Gradients::gvdw14}};

TEST_F(BuckTest, SitesAndRowsPassTheFiniteDifferenceChecks)
{
    SiteTable st;
    st.build(SITES_BY_TYPE, hsite_factor());
    // A 1.10 A C-H bond puts the site 0.915 x 1.10 = 1.0065 A from the carbon.
    atoms[3].x = 0.0;
    atoms[3].y = 1.10;
    atoms[3].z = 0.0;
    st.build(SITES_BY_TYPE, hsite_factor());
    EXPECT_NEAR(st.xyz[3 * 3 + 1], 1.0065, 1e-12);
    EXPECT_EQ(1, st.host[3]);
    EXPECT_EQ(0, st.host[1]);
    atoms[8].x = -0.05;   // hydrogen 8 close to hydrogen 3's site
    atoms[8].y = 1.75;
    // Pairs 3-8 in the contact form, the others in the exponential-6 form,
    // none near the switch (where the second derivative jumps).
    st.build(SITES_BY_TYPE, hsite_factor());
    int contact = 0;
    for (int i = 1; i <= natom; ++i)
        for (int j = i + 1; j <= natom; ++j) {
            double r2 = 0.0;
            for (int c = 0; c < 3; ++c)
                r2 += (st.xyz[3 * i + c] - st.xyz[3 * j + c]) * (st.xyz[3 * i + c] - st.xyz[3 * j + c]);
            const double R = atoms[i].type == 5 && atoms[j].type == 5 ? 3.0 : 3.6;
            contact += R * R / r2 >= BUCK_SWITCH ? 1 : 0;
            EXPECT_GT(std::fabs(R * R / r2 - BUCK_SWITCH), 0.05) << i << "-" << j;
        }
    EXPECT_GE(contact, 1);
    for (int t = 0; t < 2; ++t)
        check_fd(BUCK[t], t == 0 ? "buck" : "buck14");
}

TEST_F(BuckTest, ThePairsEachRowTakes)
{
    // 1-2, 1-3 and special pairs are out; 1-4 pairs use rad14 and eps14 / 1.25.
    ffchoice.ffparm = FF_AMBER;   // no sites: distances between the atoms themselves
    double want14 = 0.0;
    for (int a : {3, 4})
        for (int b : {5, 6}) {
            const double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
            Radial p;
            buck_radial(std::sqrt(dx * dx + dy * dy + dz * dz), double(3.4f), double(0.04f) / 1.25, 1.0, MM3K, 0, p);
            want14 += p.e;
        }
    EXPECT_NEAR(evdw14_buck(), want14, 1e-12);
    // A high-coordination triple (3, 1, 8) takes every pair among its three
    // atoms out: 1-3 was out already, 3-8 and 1-8 go, nothing else.
    const double before = evdw_buck();
    angles.nhicoord = 1;
    angles.hicoord[0] = {3, 1, 8};
    double gone = 0.0;
    for (int a : {1, 3}) {
        const double dx = atoms[a].x - atoms[8].x, dy = atoms[a].y - atoms[8].y, dz = atoms[a].z - atoms[8].z;
        const bool hh = a == 3;
        Radial p;
        buck_radial(std::sqrt(dx * dx + dy * dy + dz * dz), hh ? 3.0 : double(3.6f), hh ? double(0.02f) : double(0.05f),
                    hh ? 0.0 : 1.0, MM3K, 0, p);
        gone += p.e;
    }
    EXPECT_NEAR(evdw_buck(), before - gone, 1e-9 * std::max(1.0, std::fabs(before)));
    check_fd(BUCK[0], "buck with a triple");
}

TEST_F(BuckTest, CloseContactLinesAreRateLimited)
{
    ffchoice.ffparm = FF_AMBER;      // no sites: the atoms' own distance
    atoms[8].x = atoms[3].x + 0.3;   // a close contact of two hydrogens
    atoms[8].y = atoms[3].y;
    atoms[8].z = atoms[3].z;
    FILE* saved = outfile;
    outfile = std::tmpfile();
    ASSERT_NE(outfile, nullptr);
    reset_pair_warnings();
    for (int call = 0; call < 50; ++call)
        EXPECT_GT(evdw_buck(), 10000.0);
    std::string log;
    std::rewind(outfile);
    for (int ch; (ch = std::fgetc(outfile)) != EOF;)
        log.push_back(static_cast<char>(ch));
    std::fclose(outfile);
    outfile = saved;
    int lines = 0;
    for (std::size_t p = log.find("Error in evdw "); p != std::string::npos; p = log.find("Error in evdw ", p + 1))
        ++lines;
    EXPECT_EQ(PAIR_WARNING_LIMIT, lines);
    EXPECT_NE(std::string::npos, log.find("Error in evdw 3 8\n"));
    EXPECT_NE(std::string::npos, log.find("Further close-contact lines are not shown"));
}

} // namespace
