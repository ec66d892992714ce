// MMFF94 angle bending, stretch-bend, Wilson out-of-plane and torsion
// kernels against RDKit's MMFF94 with each term alone, on molecules away
// from their minima, with RDKit's own parameters given to the kernels
// (tests/data/forcefield/terms/mmff_bonded.py wrote the reference).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "forcefield/terms/ebend.h"
#include "forcefield/terms/eoop.h"
#include "forcefield/terms/estb.h"
#include "forcefield/terms/etor.h"

namespace {

constexpr double MDYNE = 143.9325;                  // mdyne A to kcal/mol
// Converts degrees to radians. It enters once per power of the angle: squared in the angle bending
// unit, to the first power in the stretch-bend unit.
constexpr double RAD = 3.14159265358979323846 / 180.0;

// One molecule of the reference file, laid out so that the kernels can read the vectors through
// raw pointers. Vectors of one term run in parallel: angles[q], ka[q] and theta0[q] describe the
// same angle, so every push to one needs a push to the others.
struct Mol {
    std::string name;
    int n = 0;
    std::vector<double> x;                               // atom i at 3i
    std::map<std::pair<int, int>, double> r0;            // bond (low, high) -> r0
    std::vector<std::array<int, 4>> angles;              // i j k 0
    std::vector<float> ka, theta0;
    std::vector<std::array<int, 4>> sb_angles;
    std::vector<float> sb_theta0, sb_k1, sb_k2;
    std::vector<double> sb_r0;                           // two per term
    std::vector<std::array<int, 4>> oops;
    std::vector<float> koop;
    std::vector<int> tors;                               // four per torsion
    // One vector per Fourier order, each with one entry per torsion.
    std::vector<float> v[6];
    std::vector<int> s[6];
    std::map<std::string, double> energy;
    std::map<std::string, std::vector<double>> grad;
};

// Reads the reference line by line, the first word choosing the record; unknown words and lines
// before the first molecule are skipped. Order matters: a strbnd line needs its two bond lines
// earlier and its own angle line as the latest angle read.
std::vector<Mol> read(const std::string& path)
{
    std::vector<Mol> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream f(line);
        std::string w;
        f >> w;
        if (w == "molecule") {
            Mol m;
            f >> m.name >> m.n;
            // Atom numbers count from 1 and index directly, so row 0 is a spare: atom 2 sits at
            // x[6] to x[8].
            m.x.assign(3 * (m.n + 1), 0.0);
            out.push_back(m);
            continue;
        }
        if (out.empty())
            continue;
        Mol& m = out.back();
        if (w == "atom") {
            int i;
            f >> i >> m.x[3 * i] >> m.x[3 * i + 1] >> m.x[3 * i + 2];
        } else if (w == "bond") {
            int a, b;
            double kb, r0;
            f >> a >> b >> kb >> r0;
            // The key is ordered low to high, so a bond written 5 2 is found under (2, 5) from
            // either end.
            m.r0[{std::min(a, b), std::max(a, b)}] = r0;
        } else if (w == "angle") {
            int i, j, k;
            double ka, t0;
            f >> i >> j >> k >> ka >> t0;
            m.angles.push_back({i, j, k, 0});
            m.ka.push_back(static_cast<float>(ka));
            m.theta0.push_back(static_cast<float>(t0));
        } else if (w == "strbnd") {
            int i, j, k;
            double k1, k2;
            f >> i >> j >> k >> k1 >> k2;
            m.sb_angles.push_back({i, j, k, 0});
            m.sb_k1.push_back(static_cast<float>(k1));
            m.sb_k2.push_back(static_cast<float>(k2));
            // the angle's reference angle: the angle line just before
            m.sb_theta0.push_back(m.theta0.back());
            // Term q thus owns entries 2q (bond i-j) and 2q + 1 (bond k-j), the same order as k1
            // and k2. at() throws if a bond line is missing.
            m.sb_r0.push_back(m.r0.at({std::min(i, j), std::max(i, j)}));
            m.sb_r0.push_back(m.r0.at({std::min(k, j), std::max(k, j)}));
        } else if (w == "oop") {
            int i, j, k, l;
            double kk;
            f >> i >> j >> k >> l >> kk;
            m.oops.push_back({i, j, k, l});
            m.koop.push_back(static_cast<float>(kk));
        } else if (w == "torsion") {
            int a[4];
            double v1, v2, v3;
            f >> a[0] >> a[1] >> a[2] >> a[3] >> v1 >> v2 >> v3;
            m.tors.insert(m.tors.end(), a, a + 4);
            // MMFF94 torsion is 0.5 [V1 (1 + cos w) + V2 (1 - cos 2w) + V3 (1 + cos 3w)], hence
            // the -1 for the second order. Orders four to six get zeros, since the kernel's list
            // has six slots.
            const double vs[6] = {v1, v2, v3, 0.0, 0.0, 0.0};
            const int ss[6] = {1, -1, 1, 0, 0, 0};
            for (int q = 0; q < 6; ++q) {
                m.v[q].push_back(static_cast<float>(vs[q]));
                m.s[q].push_back(ss[q]);
            }
        } else if (w == "energy") {
            std::string t;
            double e;
            f >> t >> e;
            m.energy[t] = e;
        } else if (w == "grad") {
            std::string t;
            int i;
            f >> t >> i;
            std::vector<double>& g = m.grad[t];
            // Only the first grad line of a term changes the size; later ones keep the rows
            // already read.
            g.resize(3 * (m.n + 1), 0.0);
            f >> g[3 * i] >> g[3 * i + 1] >> g[3 * i + 2];
        }
    }
    return out;
}

// For each molecule, runs the energy and gradient kernels of the four terms separately, then
// compares each with the reference values for that term.
TEST(MmffBonded, TermsMatchRdkitWithItsParameters)
{
    const std::vector<Mol> mols = read(std::string(VX_TEST_DATA) + "/forcefield/terms/mmff_bonded.ref");
    // An unreadable file gives an empty list, which would otherwise pass with nothing compared.
    ASSERT_EQ(mols.size(), 6u);
    // Angles are in degrees here: 0.5 x 143.9325 x (pi/180)^2 is about 0.02192, and the cubic
    // constant is -0.4 per radian times pi/180.
    const AngleUnits angle_units{0.5 * MDYNE * RAD * RAD, -0.006981317, 0.0, 0.0, 0.0};
    const double strbndunit = MDYNE * RAD;
    for (const Mol& m : mols) {
        SCOPED_TRACE(m.name);
        const Xyz xyz{m.x.data(), 3};
        const std::vector<int> active(m.n + 1, 1);
        std::vector<float> ae(m.n + 1, 0.0f);
        std::map<std::string, double> e;
        std::map<std::string, std::vector<double>> g;
        // Each term gets its own zeroed gradient, so an error in one cannot be hidden by another.
        for (const char* t : {"Angle", "StretchBend", "Oop", "Torsion"})
            g[t].assign(m.x.size(), 0.0);
        double vir[3] = {0.0, 0.0, 0.0};

        const std::vector<int> kind(m.angles.size(), 1), noinplane(m.angles.size(), 0);
        // Holds bare pointers into the vectors, which must stay alive and unresized until both
        // kernels have run.
        const BendAngles ang{m.angles.data(), static_cast<int>(m.angles.size()), noinplane.data(), kind.data(),
                             m.ka.data(), m.theta0.data(), nullptr, nullptr};
        e["Angle"] = ebend_energy_kernel(xyz, ang, angle_units, active.data(), ae.data(), nullptr, nullptr, nullptr);
        ebend_grad_kernel(xyz, ang, angle_units, active.data(), GradRows{g["Angle"].data(), 3}, vir);

        const int nsb = static_cast<int>(m.sb_angles.size());
        std::vector<int> sb_angle(nsb), b1(nsb), b2(nsb);
        for (int q = 0; q < nsb; ++q) {
            // Each stretch-bend term carries its own copy of its angle, so the index is the term
            // itself; term 3 uses reference lengths 6 and 7.
            sb_angle[q] = q;
            b1[q] = 2 * q;
            b2[q] = 2 * q + 1;
        }
        const StbTerms st{sb_angle.data(), b1.data(), b2.data(), m.sb_k1.data(), m.sb_k2.data(), nsb,
                          m.sb_angles.data(), m.sb_theta0.data(), m.sb_r0.data()};
        e["StretchBend"] = estb_energy_kernel(xyz, st, strbndunit, active.data(), ae.data(), nullptr, nullptr, nullptr);
        estb_grad_kernel(xyz, st, strbndunit, active.data(), GradRows{g["StretchBend"].data(), 3}, vir);

        const std::vector<int> flag(m.oops.size(), 1);
        const OopTerms ot{m.oops.data(), static_cast<int>(m.oops.size()), flag.data(), m.koop.data()};
        // MMFF94 out-of-plane bending has the same 0.5 x 143.9325 x (pi/180)^2 prefactor as angle
        // bending, so the unit is shared.
        e["Oop"] = ewilson_energy_kernel(xyz, ot, angle_units.unit, active.data(), ae.data(), nullptr, nullptr, nullptr);
        ewilson_grad_kernel(xyz, ot, angle_units.unit, active.data(), GradRows{g["Oop"].data(), 3}, vir);

        // Four atom numbers make one torsion, so 12 entries are 3 torsions.
        const TorsionList tl{m.tors.data(), 4, static_cast<int>(m.tors.size() / 4),
                             {m.v[0].data(), m.v[1].data(), m.v[2].data(), m.v[3].data(), m.v[4].data(), m.v[5].data()},
                             {m.s[0].data(), m.s[1].data(), m.s[2].data(), m.s[3].data(), m.s[4].data(), m.s[5].data()}};
        e["Torsion"] = etor_energy_kernel(xyz, tl, 0.5, active.data(), ae.data(), nullptr, nullptr, nullptr);
        etor_grad_kernel(xyz, tl, 0.5, active.data(), GradRows{g["Torsion"].data(), 3}, vir);

        for (const char* t : {"Angle", "StretchBend", "Oop", "Torsion"}) {
            double gd = 0.0;
            // Starts at 3 to pass over the spare row 0.
            for (std::size_t k = 3; k < m.x.size(); ++k)
                gd = std::max(gd, std::fabs(g[t][k] - m.grad.at(t)[k]));
            // parameters travel as floats (as the per-interaction arrays hold them)
            EXPECT_NEAR(e[t], m.energy.at(t), 1e-5 * std::max(1.0, std::fabs(e[t]))) << t;
            // The gradient limit is absolute, while the energy limit grows with the term: 1e-5 up
            // to 1 kcal/mol, 1e-3 at 100.
            EXPECT_LT(gd, 1e-4) << t;
            std::printf("[ rdkit ] %-18s %-12s E %14.9f ref %14.9f diff %.1e  grad max diff %.1e\n", m.name.c_str(), t,
                        e[t], m.energy.at(t), std::fabs(e[t] - m.energy.at(t)), gd);
        }
    }
}

} // namespace
