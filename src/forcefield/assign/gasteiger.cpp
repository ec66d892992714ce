// Gasteiger-Marsili charges (partial equalisation of orbital
// electronegativity) from the QFX types and the connectivity:
//   chi(q) = a + b q + c q^2,  dq(j) = sum_e (chi(e) - chi(j)) / chi+(lower) * 0.5^k
// for up to six damped iterations, whatever force field is loaded.
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "forcefield/assign/kcharge.h"
#include "forcefield/ffield.h"
#include "model/atoms.h"

namespace {

constexpr int METAL = 300;
constexpr int MAXGTYPE = 103;
constexpr double HYDROGEN_DENOMINATOR = 20.02;   // chi+ of hydrogen
constexpr double CONVERGED = 0.001;
constexpr int MAXITER = 6;
constexpr double OPLSUA_SCALE = 1.65;

struct GasteigerParams {
    float a, b, c;
};

// a, b, c by QFX type (1..103); all zero for a type without parameters.
// The sp3-carbon c is Gasteiger and Marsili's published 1.88 (an older copy
// of this table had 1.8).
std::array<GasteigerParams, MAXGTYPE + 1> make_table()
{
    std::array<GasteigerParams, MAXGTYPE + 1> t{};
    const struct {
        std::initializer_list<int> types;
        GasteigerParams p;
    } rows[] = {
        {{1, 22, 29, 30, 56}, {7.98f, 9.18f, 1.88f}},
        {{2, 3, 40, 57}, {8.79f, 9.32f, 1.51f}},
        {{4}, {10.39f, 9.45f, 0.73f}},
        {{5, 21, 23, 24, 28, 36}, {7.17f, 6.24f, -0.56f}},
        {{6, 42, 48, 66}, {14.18f, 12.92f, 1.39f}},
        {{7}, {17.07f, 13.79f, 0.47f}},
        {{8, 41}, {11.54f, 10.82f, 1.36f}},
        {{9, 37}, {12.87f, 11.15f, 0.85f}},
        {{10}, {15.68f, 11.7f, -0.27f}},
        {{11}, {14.66f, 13.85f, 2.31f}},
        {{12}, {11.0f, 9.69f, 1.35f}},
        {{13}, {10.08f, 8.47f, 1.16f}},
        {{14}, {9.9f, 7.96f, 0.96f}},
        {{15, 16, 17, 18, 38}, {10.14f, 9.13f, 1.38f}},
    };
    for (const auto& r : rows)
        for (int ty : r.types)
            t[static_cast<std::size_t>(ty)] = r.p;
    return t;
}

const std::array<GasteigerParams, MAXGTYPE + 1> gasteiger_params = make_table();

constexpr int CARBON_SP3 = 1;
constexpr int CARBON_SP2 = 2;
constexpr int CARBON_SP = 4;
constexpr int OXYGEN_SP3 = 6;
constexpr int OXYGEN_SP2 = 7;

// The pi bonds of atom i: double bonds count one, triple bonds two (a
// coordinated bond counts none).
int pi_bonds(int i)
{
    const Atom& a = atoms[static_cast<std::size_t>(i)];
    int n = 0;
    for (int s = 0; s < MAXIAT; ++s)
        if (a.iat[s] != 0 && (a.bo[s] == 2 || a.bo[s] == 3))
            n += a.bo[s] - 1;
    return n;
}

bool has_pi_bond(int i) { return pi_bonds(i) > 0; }

bool has_sp3_carbon_row(int t)
{
    return t >= 1 && t <= MAXGTYPE && gasteiger_params[static_cast<std::size_t>(t)].a ==
                                          gasteiger_params[CARBON_SP3].a &&
           gasteiger_params[static_cast<std::size_t>(t)].b == gasteiger_params[CARBON_SP3].b;
}

// The parameter row of atom i. One QFX type, 6, holds every divalent oxygen;
// by its bonding an oxygen next to a carbon or nitrogen with a double or
// triple bond (ester, acid, enol, phenol, N-oxide ether) gives its lone pair
// to that pi system and takes the trigonal (sp2) oxygen's row, as Gasteiger
// and Marsili's orbital electronegativities are chosen by hybridisation.
GasteigerParams row_of(int i, int t)
{
    // A carbon whose type has the tetrahedral row but that carries a double
    // or triple bond (a cyclopropane carbon of a radialene or a
    // methylenecyclopropane) takes the row of its bonding.
    if (atoms[static_cast<std::size_t>(i)].atnum == 6 && has_sp3_carbon_row(t)) {
        const int pi = pi_bonds(i);
        if (pi >= 2)
            return gasteiger_params[CARBON_SP];
        if (pi == 1)
            return gasteiger_params[CARBON_SP2];
    }
    if (t == OXYGEN_SP3) {
        const Atom& a = atoms[static_cast<std::size_t>(i)];
        for (int s = 0; s < MAXIAT; ++s) {
            const int e = a.iat[s];
            if (e == 0 || a.bo[s] == 9)
                continue;
            const int an = atoms[static_cast<std::size_t>(e)].atnum;
            if ((an == 6 || an == 7) && has_pi_bond(e))
                return gasteiger_params[OXYGEN_SP2];
        }
    }
    return gasteiger_params[static_cast<std::size_t>(t)];
}

double start_charge(int qfxtype)
{
    switch (qfxtype) {
    case 30:
    case 41: return 1.0;
    case 42:
    case 48: return -1.0;
    case 66: return -0.5;
    default: return 0.0;
    }
}

} // namespace

void gasteiger_charges()
{
    const auto n = static_cast<std::size_t>(natom) + 2;
    std::vector<double> q(n, 0.0), chi(n, 0.0);
    std::vector<GasteigerParams> p(n, GasteigerParams{0, 0, 0});
    std::vector<float> chiplus(n, 0.0f);

    for (int i = 1; i <= natom; ++i) {
        Atom& a = atoms[static_cast<std::size_t>(i)];
        const auto u = static_cast<std::size_t>(i);
        const int t = a.type_qfx;
        if (t >= METAL) {
            q[u] = a.charge;
            continue;
        }
        a.charge = 0.0;
        // Types 0 and 104..299 have no parameters, like the empty rows.
        if (t >= 1 && t <= MAXGTYPE)
            p[u] = row_of(i, t);
        chiplus[u] = p[u].a + p[u].b + p[u].c;
        q[u] = start_charge(t);
        chi[u] = p[u].a;
    }
    auto takes_part = [&](int i) {
        return atoms[static_cast<std::size_t>(i)].type_qfx < METAL && chiplus[static_cast<std::size_t>(i)] != 0.0f;
    };

    double f = 1.0;
    for (int iter = 1; iter <= MAXITER; ++iter) {
        f *= 0.5;
        double m = 0.0;
        for (int j = 1; j <= natom; ++j) {
            if (!takes_part(j))
                continue;
            const auto uj = static_cast<std::size_t>(j);
            const double before = q[uj];
            const Atom& a = atoms[uj];
            for (int s = 0; s < MAXIAT; ++s) {
                const int e = a.iat[s];
                if (e == 0 || a.bo[s] == 9 || !takes_part(e))
                    continue;
                const auto ue = static_cast<std::size_t>(e);
                const int lower = chi[ue] > chi[uj] ? j : e;
                double d = chiplus[static_cast<std::size_t>(lower)];
                if (atoms[static_cast<std::size_t>(lower)].atnum == 1)
                    d = HYDROGEN_DENOMINATOR;
                q[uj] += (chi[ue] - chi[uj]) / d * f;
            }
            m = std::fmax(m, std::fabs(q[uj] - before));
        }
        if (m >= CONVERGED) {
            for (int i = 1; i <= natom; ++i) {
                const auto u = static_cast<std::size_t>(i);
                if (atoms[u].type_qfx < METAL)
                    chi[u] = p[u].a + p[u].b * q[u] + p[u].c * q[u] * q[u];
            }
        }
        if (m <= CONVERGED)
            break;
    }
    const double scale = ffchoice.ffparm == FF_OPLSUA ? OPLSUA_SCALE : 1.0;
    for (int i = 1; i <= natom; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (atoms[u].type_qfx < METAL)
            atoms[u].charge = q[u] * scale;
    }
}
