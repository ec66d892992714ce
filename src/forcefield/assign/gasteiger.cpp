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
// The rows are Gasteiger and Marsili's orbital electronegativities for the
// valence state each type stands for: the sp3-carbon c is their 1.88 (an
// older copy of this table had 1.8); the planar nitrogen of type 9 (amide,
// aniline, enamine, pyrrole: three sigma bonds, two electrons in the pi
// orbital) has its own state, distinct from the imine and pyridine
// nitrogen of type 37 that it once shared a row with; the sulfone sulfur
// (18) has the row published for sulfur bound to two oxygens, where it once
// took the sulfide row; phosphorus (25, 47, 67) has the published
// tetrahedral phosphorus row, where it once had none and took no part.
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
        {{8, 41, 72}, {11.54f, 10.82f, 1.36f}},
        {{9}, {12.32f, 11.20f, 1.34f}},
        {{37}, {12.87f, 11.15f, 0.85f}},
        {{10}, {15.68f, 11.7f, -0.27f}},
        {{11}, {14.66f, 13.85f, 2.31f}},
        {{12}, {11.0f, 9.69f, 1.35f}},
        {{13}, {10.08f, 8.47f, 1.16f}},
        {{14}, {9.9f, 7.96f, 0.96f}},
        {{15, 16, 17, 38}, {10.14f, 9.13f, 1.38f}},
        {{18}, {12.00f, 10.81f, 1.20f}},
        {{25, 47, 67}, {8.90f, 8.24f, 0.96f}},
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
constexpr int NITROGEN_SP3 = 8;
constexpr int NITROGEN_PLANAR = 9;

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

// True when a neighbour of atom i (through an ordinary bond) is a carbon or
// nitrogen with a double or triple bond, or a trigonal atom with an empty or
// half-filled p orbital (aromatic carbon, trigonal boron, radical carbon,
// carbocation): a lone pair on i then lies in that pi system.
bool has_conjugating_neighbour(int i)
{
    const Atom& a = atoms[static_cast<std::size_t>(i)];
    for (int s = 0; s < MAXIAT; ++s) {
        const int e = a.iat[s];
        if (e == 0 || a.bo[s] == 9)
            continue;
        const Atom& n = atoms[static_cast<std::size_t>(e)];
        if ((n.atnum == 6 || n.atnum == 7) && has_pi_bond(e))
            return true;
        if (n.type_qfx == 26 || n.type_qfx == 29 || n.type_qfx == 30 || n.type_qfx == 40)
            return true;
    }
    return false;
}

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
    // A nitrogen with three single bonds is planar, its lone pair in the pi
    // system (trigonal, two pi electrons: amide, aniline, enamine, pyrrole),
    // when a neighbour carries a pi bond, and tetrahedral (amine,
    // sulfonamide) otherwise; the two types that hold such nitrogens take the
    // row of that state.
    if ((t == NITROGEN_SP3 || t == NITROGEN_PLANAR) && !has_pi_bond(i))
        return gasteiger_params[has_conjugating_neighbour(i) ? NITROGEN_PLANAR : NITROGEN_SP3];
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

// The start charge that a charged type carries; false for the other types.
bool type_start_charge(int qfxtype, double& q)
{
    switch (qfxtype) {
    case 30:
    case 41:
    case 72: q = 1.0; return true;
    case 42:
    case 48: q = -1.0; return true;
    case 66: q = -0.5; return true;
    default: return false;
    }
}

// Start charges of the atoms below METAL: the charged types carry theirs (a
// carboxylate's -1 shared by its two oxygens), every other atom its formal
// charge. A group of bonded atoms that carries formal charges but whose
// start charges by type do not add up to them (a nitro or sulfonyl group
// drawn with separated charges, whose oxygens take the shared type) starts
// from its formal charges, so that the molecule keeps the charge it is
// drawn with. A group without formal charges (built by type) keeps the
// charges of its types.
void start_charges(std::vector<double>& q)
{
    const auto n = static_cast<std::size_t>(natom) + 1;
    std::vector<int> group(n, 0);
    std::vector<int> stack;
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[static_cast<std::size_t>(i)];
        if (a.type_qfx < METAL && !type_start_charge(a.type_qfx, q[static_cast<std::size_t>(i)]))
            q[static_cast<std::size_t>(i)] = a.fcharge;
    }
    for (int root = 1; root <= natom; ++root) {
        if (group[static_cast<std::size_t>(root)] != 0 || atoms[static_cast<std::size_t>(root)].type_qfx >= METAL)
            continue;
        std::vector<int> members;
        group[static_cast<std::size_t>(root)] = root;
        stack.assign(1, root);
        double start = 0.0, formal = 0.0;
        bool drawn = false;
        while (!stack.empty()) {
            const int j = stack.back();
            stack.pop_back();
            members.push_back(j);
            const Atom& a = atoms[static_cast<std::size_t>(j)];
            start += q[static_cast<std::size_t>(j)];
            formal += a.fcharge;
            drawn = drawn || a.fcharge != 0.0f;
            for (int s = 0; s < MAXIAT; ++s) {
                const int e = a.iat[s];
                if (e == 0 || a.bo[s] == 9 || group[static_cast<std::size_t>(e)] != 0 ||
                    atoms[static_cast<std::size_t>(e)].type_qfx >= METAL)
                    continue;
                group[static_cast<std::size_t>(e)] = root;
                stack.push_back(e);
            }
        }
        if (drawn && std::fabs(start - formal) > 1e-6)
            for (int j : members)
                q[static_cast<std::size_t>(j)] = atoms[static_cast<std::size_t>(j)].fcharge;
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
        chi[u] = p[u].a;
    }
    start_charges(q);
    const std::vector<double> q0 = q;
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
    // OPLS-UA scales the charge the atoms exchanged, not the charge they
    // started with: an ion keeps its net charge.
    const double scale = ffchoice.ffparm == FF_OPLSUA ? OPLSUA_SCALE : 1.0;
    for (int i = 1; i <= natom; ++i) {
        const auto u = static_cast<std::size_t>(i);
        if (atoms[u].type_qfx < METAL)
            atoms[u].charge = q0[u] + (q[u] - q0[u]) * scale;
    }
}
