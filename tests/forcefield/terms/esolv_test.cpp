// GB/SA solvation: energy and gradient of three molecules with Still and
// HCT Born radii against OpenMM CustomGBForce re-expressions of the same
// formulas (tests/data/gbsa/make_gbsa_reference.py wrote the reference), the
// gradient through the radii against finite differences, and a single ion.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "forcefield/assign/gbsaprm.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/lists.h"
#include "forcefield/terms/esolv.h"
#include "support/termfixture.h"

namespace {

struct RefAtom {
    int z;
    double x, y, z_, q, r, s, v, gpol, sig_still, sig_hct;
};
struct RefMolecule {
    std::string name;
    std::vector<RefAtom> atoms;
    std::vector<std::pair<int, int>> bonds;
    double energy[3] = {0, 0, 0};               // by method
    std::vector<double> grad[3];                // by method, fdcheck layout
};

std::vector<RefMolecule> read_reference()
{
    std::vector<RefMolecule> mols;
    std::ifstream in(std::string(VX_TEST_DATA) + "/gbsa/gbsa_reference.txt");
    EXPECT_TRUE(in.good());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string key;
        ls >> key;
        if (key == "molecule") {
            mols.emplace_back();
            int n, nb;
            ls >> mols.back().name >> n >> nb;
            for (auto& g : mols.back().grad)
                g.assign(3 * (n + 1), 0.0);
        } else if (key == "atom") {
            RefAtom a{};
            ls >> a.z >> a.x >> a.y >> a.z_ >> a.q >> a.r >> a.s >> a.v >> a.gpol >> a.sig_still >> a.sig_hct;
            mols.back().atoms.push_back(a);
        } else if (key == "bond") {
            int i, j;
            ls >> i >> j;
            mols.back().bonds.push_back({i, j});
        } else if (key == "energy" || key == "grad") {
            std::string m;
            ls >> m;
            const int method = m == "still" ? GB_STILL : GB_HCT;
            if (key == "energy") {
                ls >> mols.back().energy[method];
            } else {
                int i;
                ls >> i;
                double* g = &mols.back().grad[method][3 * i];
                ls >> g[0] >> g[1] >> g[2];
            }
        }
    }
    return mols;
}

class Solvation : public ::testing::Test {
protected:
    void TearDown() override
    {
        termfix::unload();
        reset_ff_options();
    }
    void load(const RefMolecule& m, int method)
    {
        reset_ff_options();
        ffterms.use_gbsa = 1;
        gbsa.method = method;
        gbsa.internal_dielectric = 1.0;
        gbsa.solvent_dielectric = 78.3;
        std::vector<termfix::TAtom> at;
        for (const RefAtom& a : m.atoms)
            at.push_back({"X", 1, a.x, a.y, a.z_});
        std::vector<termfix::TBond> bonds;
        for (auto& b : m.bonds)
            bonds.push_back({b.first, b.second, 1});
        termfix::load(at, bonds);
        build_13_14_lists();
        gbsa.offset = -0.09;
        gbsa.p4 = 15.236;
        gbsa.p5 = 1.254;
        for (int i = 1; i <= natom; ++i) {
            const RefAtom& a = m.atoms[static_cast<std::size_t>(i - 1)];
            atoms[i].atnum = a.z;
            atoms[i].charge = a.q;
            gbsawork.rsolv[i] = a.r;
            gbsawork.asolv[i] = method == GB_STILL ? a.sig_still : a.sig_hct;
            if (method == GB_STILL) {
                gbsawork.vsolv[i] = a.v;
                gbsawork.gpol[i] = a.gpol;
            } else {
                gbsawork.shct[i] = a.s;
            }
        }
    }
    static double energy_at(const fdcheck::Coords& x)
    {
        termfix::put(x);
        return esolv();
    }
    static double grad_at(const fdcheck::Coords& x, fdcheck::Coords& g)
    {
        termfix::put(x);
        const double e = esolv_grad(nullptr);
        termfix::copy_rows(gradients.gsolv, g);
        return e;
    }
};

TEST_F(Solvation, EnergyAndGradientEqualOpenMM)
{
    const std::vector<RefMolecule> mols = read_reference();
    ASSERT_EQ(mols.size(), 3u);
    for (const RefMolecule& m : mols)
        for (int method : {GB_STILL, GB_HCT}) {
            SCOPED_TRACE(m.name + (method == GB_STILL ? " Still" : " HCT"));
            load(m, method);
            const double e = esolv();
            EXPECT_NEAR(e, m.energy[method], 1e-8 * std::fabs(m.energy[method]));
            fdcheck::Coords g(3 * (natom + 1), 0.0);
            const double eg = grad_at(termfix::coords(), g);
            EXPECT_DOUBLE_EQ(eg, e);
            double gmax = 0.0, dmax = 0.0;
            for (std::size_t k = 3; k < g.size(); ++k) {
                gmax = std::max(gmax, std::fabs(m.grad[method][k]));
                dmax = std::max(dmax, std::fabs(g[k] - m.grad[method][k]));
            }
            EXPECT_LT(dmax, 1e-8 * gmax) << "largest gradient difference " << dmax << " of " << gmax;
            termfix::unload();
        }
}

TEST_F(Solvation, GradientThroughTheRadiiIsTheDerivative)
{
    const std::vector<RefMolecule> mols = read_reference();
    for (const RefMolecule& m : mols)
        for (int method : {GB_STILL, GB_HCT}) {
            SCOPED_TRACE(m.name + (method == GB_STILL ? " Still" : " HCT"));
            load(m, method);
            const fdcheck::Mismatch mm = fdcheck::gradient_vs_energy(termfix::coords(), energy_at, grad_at, 1e-5);
            EXPECT_LT(mm.max_rel, 1e-7) << mm.where();
            fdcheck::Coords g(3 * (natom + 1), 0.0);
            grad_at(termfix::coords(), g);
            EXPECT_LT(fdcheck::net_force(g), 1e-9);
            termfix::unload();
        }
}

// One ion of charge 1 with a Born radius of 2.0: 0.5 k / 2.0 = -81.95 kcal/mol
// with k = -332.05382372751603 (1 - 1/78.3). The HCT radius of a lone atom
// is its radius plus the offset.
TEST_F(Solvation, SingleIon)
{
    RefMolecule ion;
    ion.atoms.push_back(RefAtom{11, 0, 0, 0, 1.0, 2.09, 0.85, 0, 0, 0, 0});
    load(ion, GB_HCT);
    EXPECT_NEAR(esolv(), -81.95, 0.005);
    EXPECT_DOUBLE_EQ(gbsawork.rborn[1], 2.0);
    // The surface term alone with R = B: 4 pi sigma (R + 1.4)^2.
    atoms[1].charge = 0.0;
    gbsawork.asolv[1] = 0.01;
    gbsawork.rsolv[1] = 2.0;
    gbsa.offset = 0.0;
    EXPECT_NEAR(esolv(), 4.0 * 3.141592653589793 * 0.01 * 3.4 * 3.4, 1e-12);
}

// The pairs of two inactive atoms drop out of the polar term (an inactive
// atom's self pair too; the radii and surface terms stay); a charged lone
// pair takes part in nothing.
TEST_F(Solvation, InactivePairsAndLonePairsAreLeftOut)
{
    const std::vector<RefMolecule> mols = read_reference();
    const RefMolecule& m = mols[2];   // acetate: large charges
    load(m, GB_HCT);
    const double e0 = esolv();
    atoms[1].active = atoms[2].active = 0;
    const double e1 = esolv();
    const double b1 = gbsawork.rborn[1], b2 = gbsawork.rborn[2];
    double d2 = 0.0;
    for (double d : {atoms[1].x - atoms[2].x, atoms[1].y - atoms[2].y, atoms[1].z - atoms[2].z})
        d2 += d * d;
    const double k = -332.05382372751603 * (1.0 - 1.0 / 78.3);
    const double pair = k * m.atoms[0].q * m.atoms[1].q / std::sqrt(d2 + b1 * b2 * std::exp(-0.25 * d2 / (b1 * b2)));
    const double self = 0.5 * k * (m.atoms[0].q * m.atoms[0].q / b1 + m.atoms[1].q * m.atoms[1].q / b2);
    EXPECT_NEAR(e1, e0 - pair - self, 1e-10 * std::fabs(e0));
    termfix::unload();

    RefMolecule with_lp = m;
    RefAtom lp = m.atoms[3];
    lp.x += 0.4;
    lp.q = 0.3;
    with_lp.atoms.push_back(lp);
    load(with_lp, GB_HCT);
    atoms[natom].type_qfx = 20;
    EXPECT_NEAR(esolv(), e0, 1e-12 * std::fabs(e0));
    fdcheck::Coords g(3 * (natom + 1), 0.0);
    grad_at(termfix::coords(), g);
    EXPECT_EQ(g[3 * natom] + g[3 * natom + 1] + g[3 * natom + 2], 0.0);
}

// A charged hydrogen inside a cage of 20 unbonded carbons (the corners of a
// dodecahedron): as the cage closes in, the hydrogen's Born radius reaches
// the largest radius and stays there. The energy has no jump on the way
// (an unusable radius would drop the hydrogen's self term, a fall-back to
// its smallest radius would add it in full), and the gradient at a buried
// geometry is the derivative of the energy.
TEST_F(Solvation, BuriedAtomKeepsAContinuousEnergy)
{
    auto cage = [](double radius) {
        const double p = (1.0 + std::sqrt(5.0)) / 2.0, q = 1.0 / p, s = radius / std::sqrt(3.0);
        RefMolecule m;
        m.atoms.push_back(RefAtom{1, 0, 0, 0, 0.5, 1.25, 0.85, 4.18879 * 1.25 * 1.25 * 1.25,
                                  -0.5 * 332.05382372751603 / (1.25 - 0.09 + 0.073), 0.0049, 0.0054});
        auto carbon = [&](double x, double y, double z) {
            m.atoms.push_back(RefAtom{6, x, y, z, -0.025, 1.9, 0.72, 4.18879 * 1.9 * 1.9 * 1.9,
                                      -0.5 * 332.05382372751603 / (1.9 - 0.09 + 0.073), 0.0049, 0.0054});
        };
        for (int a : {-1, 1})
            for (int b : {-1, 1}) {
                for (int c : {-1, 1})
                    carbon(s * a, s * b, s * c);
                carbon(0, s * a * q, s * b * p);
                carbon(s * a * q, s * b * p, 0);
                carbon(s * a * p, 0, s * b * q);
            }
        return m;
    };
    struct Case {
        int method;
        double from, to, buried;   // cage radii scanned, and one where the radius is held
    };
    for (const Case& c : {Case{GB_HCT, 3.0, 1.4, 1.5}, Case{GB_STILL, 3.4, 2.5, 2.6}}) {
        SCOPED_TRACE(c.method == GB_STILL ? "Still" : "HCT");
        double last = 0.0, worst = 0.0;
        bool held = false;
        for (double r = c.from; r >= c.to; r -= 0.005) {
            load(cage(r), c.method);
            const double e = esolv();
            ASSERT_TRUE(std::isfinite(e)) << r;
            held = held || gbsawork.rborn[1] == GB_BORN_MAX;
            if (r < c.from)
                worst = std::max(worst, std::fabs(e - last));
            last = e;
            termfix::unload();
        }
        EXPECT_TRUE(held);
        // The hydrogen's self term alone is 0.5 k q^2 / B: 35 kcal/mol at its
        // smallest radius; no step of the scan comes near that.
        EXPECT_LT(worst, 0.5) << "largest step of the energy";
        load(cage(c.buried), c.method);
        esolv();
        ASSERT_EQ(gbsawork.rborn[1], GB_BORN_MAX);
        const fdcheck::Mismatch mm = fdcheck::gradient_vs_energy(termfix::coords(), energy_at, grad_at, 1e-5);
        EXPECT_LT(mm.max_rel, 1e-6) << mm.where();
        termfix::unload();
    }
}

} // namespace
