// Distance-geometry embedding of structures without coordinates. Bounds:
// bonds at the standard length of their kind (elements, hybridization,
// order, aromatic), 1-3 pairs from the ideal angles, 1-4 pairs between their
// cis and trans distances (narrowed by cis/trans marks and by small rings),
// every other pair only kept apart, found through a grid of cells so that a
// step costs time in proportion to the atoms. A random start in four
// dimensions is refined against the bounds, the chirality records and the
// planarity of double-bond atoms, then pressed into three dimensions. Starts
// come from the runtime-style generator seeded with 51277, so a structure
// always gets the same result.
#include "build/embed3d.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/vec3.h"
#include "build/hybrid.h"
#include "build/perceive.h"
#include "build/stereo.h"
#include "calc/minimize.h"
#include "calc/setup.h"
#include "forcefield/assign/keys.h"
#include "forcefield/params/paramindex.h"
#include "forcefield/params/params.h"
#include "forcefield/ffield.h"
#include "forcefield/typing/typerings.h"
#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "ui/abort.h"

EmbedReport embed_report;

namespace {

// The atom's type in the column of the loaded parameter file (the typing
// that ran may not have made that column active yet); else its active type.
int param_type(int a)
{
    const int* col = type_column(a, ffchoice.ffparm);
    return col != nullptr && *col > 0 ? *col : atoms[a].type;
}

// The first reference angle of the key of types ta, tb, tc (tb the apex):
// the three-ring table first when a and c are bonded; -1 when neither has it.
float angle_of_types(int a, int c, int ta, int tb, int tc)
{
    const PKey key = angle_key(ta, tb, tc);
    if (!key.ok())
        return -1.0f;
    if (is_ff_bonded(a, c)) {
        const int r = lookup_key_row(angle3prm, static_cast<const char*>(key.s));
        if (r >= 0)
            return angle3prm.row[r].ang[0];
    }
    const int r = lookup_key_row(angleprm, static_cast<const char*>(key.s));
    return r >= 0 ? angleprm.row[r].ang[0] : -1.0f;
}

} // namespace

float ideal_angle(int a, int b, int c)
{
    const float t = angle_of_types(a, c, param_type(a), param_type(b), param_type(c));
    return t < 0.0f ? 109.5f : t;
}

int is_small_ring_atom(int atom)
{
    for (int size = 3; size <= 6; ++size)
        if (count_atom_rings(size, atom) > 0)
            return 1;
    return 0;
}

void embed_smiles_3d()
{
    std::vector<int> all;
    for (int i = 1; i <= natom; ++i)
        all.push_back(i);
    if (natom > 1)
        embed_atoms(all);
}

namespace {

constexpr double DEG = 0.017453292519943295;

// The C runtime's generator: state x 1103515245 + 12345, bits 16..30.
struct Lcg {
    uint32_t state;
    int next()
    {
        state = state * 1103515245u + 12345u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
    double unit() { return next() / 32767.0; }
};

// A pair with bounds of its own: bonded (kind 3), 1-3 (2) or 1-4 (1). Every
// other pair is only kept apart (free_lower) and has no upper bound, so the
// bounds take memory and time in proportion to the atoms, not their square.
struct Pair {
    int i, j;
    double lo, up;
    int kind;
};

struct Geometry {
    int n = 0;
    std::vector<int> atom;                  // local -> atom number
    std::vector<int> local;                 // atom number -> local, -1 outside
    std::vector<std::vector<int>> nb;       // local neighbours
    std::vector<char> hydrogen;             // local -> 1 for a hydrogen
    std::vector<Pair> pairs;
    std::vector<std::vector<std::pair<int, int>>> near;   // local -> (partner, index in pairs)

    // Index in pairs of the pair i, j; -1 when it has no bounds of its own.
    int find(int i, int j) const
    {
        for (const auto& e : near[static_cast<size_t>(i)])
            if (e.first == j)
                return e.second;
        return -1;
    }
    int kind(int i, int j) const
    {
        const int k = find(i, j);
        return k < 0 ? 0 : pairs[static_cast<size_t>(k)].kind;
    }
    double mid(int i, int j) const
    {
        const Pair& p = pairs[static_cast<size_t>(find(i, j))];
        return 0.5 * (p.lo + p.up);
    }
    // The closest approach of two atoms without bounds of their own.
    double free_lower(int i, int j) const
    {
        const int h = hydrogen[static_cast<size_t>(i)] + hydrogen[static_cast<size_t>(j)];
        return h == 2 ? 1.8 : h == 1 ? 2.2 : 2.6;
    }
};
constexpr double FREE_REACH = 2.6;   // the largest free_lower
// Pieces of more atoms than a drug-like molecule with its hydrogens.
constexpr int LARGE_PIECE = 150;

// Whether the atom's type knows about its multiple bonds: a type of the
// saturated class on an atom with a double or triple bond (a typing that
// missed an imine, say) cannot give its angles.
bool type_fits_bonds(int a)
{
    int multiple = 0;
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[a].iat[s] != 0 && (atoms[a].bo[s] == 2 || atoms[a].bo[s] == 3))
            ++multiple;
    return multiple == 0 || hybridisation_class(a) != 1;
}

// Whether a and b are joined, besides their bond, by a path of at most
// `bonds` bonds through atoms that pass the test (a ring of up to bonds + 1
// atoms); looks only that far.
template <class Pass>
bool ring_path(int a, int b, int bonds, Pass pass)
{
    std::vector<std::pair<int, int>> seen{{a, 0}};
    for (size_t q = 0; q < seen.size(); ++q) {
        const auto [v, depth] = seen[q];
        if (depth >= bonds)
            continue;
        for (int s = 0; s < MAXIAT; ++s) {
            const int w = atoms[v].iat[s];
            if (w <= 0 || atoms[v].bo[s] == 9 || (v == a && w == b))
                continue;
            if (w == b)
                return true;
            if (!pass(w) || std::any_of(seen.begin(), seen.end(), [w](const auto& e) { return e.first == w; }))
                continue;
            seen.emplace_back(w, depth + 1);
        }
    }
    return false;
}

struct BondSide {
    int multiple_2 = 0, multiple_3 = 0, neighbours = 0;
    bool aromatic = false;
};

BondSide bond_side(int a)
{
    BondSide s;
    for (int k = 0; k < MAXIAT; ++k) {
        if (atoms[a].iat[k] <= 0 || atoms[a].bo[k] == 9)
            continue;
        ++s.neighbours;
        s.multiple_2 += atoms[a].bo[k] == 2;
        s.multiple_3 += atoms[a].bo[k] == 3;
    }
    s.aromatic = (atoms[a].flags & AF_PI) != 0;
    return s;
}

// Valence radius (A) of the atom for its hybridization, and its
// electronegativity (0: none known): the Universal Force Field's values
// (Rappe, Casewit, Colwell, Goddard and Skiff, J. Am. Chem. Soc. 114 (1992)
// 10024, table 1), with sp, sp2, resonant and sp3 radii for B, C, N and O and
// the oxidation states of P and S. A doubly bonded terminal sulfur keeps the
// radius of divalent sulfur (the sp2 radius makes C=S 0.2 A short).
double valence_radius(int a, double* chi)
{
    const BondSide s = bond_side(a);
    const bool linear = s.multiple_3 > 0 || s.multiple_2 >= 2;
    *chi = 0.0;
    switch (atoms[a].atnum) {
    case 1: *chi = 4.528; return 0.354;
    case 5: *chi = 5.110; return s.multiple_2 > 0 || s.aromatic ? 0.828 : 0.838;
    case 6: *chi = 5.343; return linear ? 0.706 : s.aromatic ? 0.729 : s.multiple_2 > 0 ? 0.732 : 0.757;
    case 7: *chi = 6.899; return linear ? 0.656 : s.aromatic ? 0.699 : s.multiple_2 > 0 ? 0.685 : 0.700;
    case 8: *chi = 8.741; return s.multiple_2 > 0 ? 0.634 : s.aromatic ? 0.680 : 0.658;
    case 9: *chi = 10.874; return 0.668;
    case 14: *chi = 4.168; return 1.117;
    case 15: *chi = 5.463; return s.neighbours >= 4 || s.multiple_2 > 0 ? 1.056 : 1.101;
    case 16:
        *chi = 6.928;
        if (s.aromatic)
            return 1.077;
        if (s.neighbours >= 4)
            return 1.027;
        return s.neighbours == 3 && s.multiple_2 > 0 ? 1.049 : 1.064;
    case 17: *chi = 8.564; return 1.044;
    case 34: *chi = 6.428; return 1.190;
    case 35: *chi = 7.790; return 1.192;
    case 53: *chi = 6.822; return 1.382;
    default: break;
    }
    const double r = atoms[a].atnum > 0 ? element_covalent_radius(atoms[a].atnum - 1) : 0.7;
    return r < 0.2 ? 0.7 : r;
}

bool is_terminal_chalcogen(int a)
{
    return (atoms[a].atnum == 8 || atoms[a].atnum == 16) && bond_side(a).neighbours == 1;
}

// A centre that carries its terminal oxygens with double bonds in the
// drawing: phosphorus, sulfur, selenium, arsenic.
bool is_hypervalent_centre(int a)
{
    const int z = atoms[a].atnum;
    return z == 15 || z == 16 || z == 33 || z == 34;
}

// An atom read as aromatic that carries a double bond out of its ring
// (the C=O of a pyridone, quinolone or xanthone, a thione's C=S, an exocyclic
// C=N or C=C): it takes no ring double bond, so its ring is not aromatic.
// Its partner is a non-aromatic atom, or an aromatic one that shares no ring
// with it.
bool has_exocyclic_double(int a)
{
    if (!(atoms[a].flags & AF_PI))
        return false;
    for (int k = 0; k < MAXIAT; ++k) {
        const int u = atoms[a].iat[k];
        if (u <= 0 || atoms[a].bo[k] != 2)
            continue;
        if (!(atoms[u].flags & AF_PI) || !ring_path(a, u, 7, [](int w) { return (atoms[w].flags & AF_PI) != 0; }))
            return true;
    }
    return false;
}

// Whether the atom can carry an aromatic ring's pi bonds: read as aromatic,
// with no double bond out of the ring.
bool aromatic_member(int a)
{
    return (atoms[a].flags & AF_PI) != 0 && !has_exocyclic_double(a);
}

// The order the bond's length follows: 1.5 in an aromatic ring (two atoms
// read as aromatic joined, besides their bond, through aromatic atoms, none
// of them with a double bond out of the ring: the ring of a pyridone or a
// thione keeps its Kekule single and double bonds, its C(=O)-C single
// between two sp2 atoms); the
// terminal oxygens or sulfurs of a carboxylate or nitro group, one drawn
// double and one single with the negative charge, share the charge: 1.5
// each; on a sulfonate or phosphate centre the charged one is as short as
// the double ones. Otherwise the drawn order.
double length_order(int a, int b)
{
    const int order = bond_order(a, b);
    if (order == 3)
        return 3.0;
    if (aromatic_member(a) && aromatic_member(b) && ring_path(a, b, 7, aromatic_member))
        return 1.5;
    for (int pass = 0; pass < 2; ++pass) {
        const int t = pass == 0 ? a : b, x = pass == 0 ? b : a;
        if (!is_terminal_chalcogen(t))
            continue;
        // A sulfonyl or phosphoryl drawn with charges ([S+2]([O-])[O-],
        // [P+][O-]) has its usual short bonds.
        if (order == 1 && atoms[t].fcharge < 0.0f && atoms[x].fcharge > 0.0f && is_hypervalent_centre(x))
            return 2.0;
        // The other terminal O or S of the centre with the other order.
        for (int k = 0; k < MAXIAT; ++k) {
            const int u = atoms[x].iat[k];
            if (u <= 0 || u == t || !is_terminal_chalcogen(u))
                continue;
            const int other = atoms[x].bo[k];
            const bool charged_single = order == 1 && atoms[t].fcharge < 0.0f && other == 2;
            const bool double_of_pair = order == 2 && other == 1 && atoms[u].fcharge < 0.0f;
            if (charged_single || double_of_pair)
                return is_hypervalent_centre(x) ? 2.0 : 1.5;
        }
    }
    // An amidinium or guanidinium ion shares its double bond among the
    // carbon's nitrogens: C=[N+] and the C-N beside it 1.5.
    for (int pass = 0; pass < 2; ++pass) {
        const int c = pass == 0 ? a : b, nn = pass == 0 ? b : a;
        if (atoms[c].atnum != 6 || atoms[nn].atnum != 7 || (atoms[c].flags & AF_PI))
            continue;
        bool cation = false, amino = false;
        for (int k = 0; k < MAXIAT; ++k) {
            const int u = atoms[c].iat[k];
            if (u <= 0 || atoms[u].atnum != 7)
                continue;
            cation = cation || (atoms[c].bo[k] == 2 && atoms[u].fcharge > 0.0f);
            amino = amino || (atoms[c].bo[k] == 1 && bond_side(u).multiple_2 == 0 && !(atoms[u].flags & AF_PI) &&
                              bond_side(u).neighbours <= 3 && atoms[u].fcharge == 0.0f);
        }
        const BondSide side = bond_side(nn);
        const bool shares = order == 2 ? atoms[nn].fcharge > 0.0f
                                       : side.multiple_2 == 0 && side.neighbours <= 3 && atoms[nn].fcharge == 0.0f;
        if (cation && amino && shares)
            return 1.5;
    }
    // So does an amino group on the carbon beside an aromatic ring's
    // cationic nitrogen (2-aminopyridinium, 2-aminothiazolium): its C-N 1.5.
    for (int pass = 0; pass < 2 && order == 1; ++pass) {
        const int c = pass == 0 ? a : b, nn = pass == 0 ? b : a;
        const BondSide side = bond_side(nn);
        if (atoms[c].atnum != 6 || !(atoms[c].flags & AF_PI) || atoms[nn].atnum != 7 || (atoms[nn].flags & AF_PI) ||
            side.multiple_2 > 0 || side.multiple_3 > 0 || side.neighbours > 3 || atoms[nn].fcharge != 0.0f)
            continue;
        for (int k = 0; k < MAXIAT; ++k) {
            const int u = atoms[c].iat[k];
            if (u > 0 && atoms[u].atnum == 7 && (atoms[u].flags & AF_PI) && atoms[u].fcharge > 0.0f)
                return 1.5;
        }
    }
    return order == 2 ? 2.0 : 1.0;
}

// A single bond between two nitrogens or oxygens that both keep their lone
// pairs out of any pi system (hydrazine, hydroxylamine, peroxide): the
// radii, made for bonds to carbon, give it 0.1 A short. The standard
// lengths: N-N 1.45, N-O 1.45, O-O 1.47 A.
double lone_pair_bond(int a, int b)
{
    const int za = atoms[a].atnum, zb = atoms[b].atnum;
    if ((za != 7 && za != 8) || (zb != 7 && zb != 8) || bond_order(a, b) != 1)
        return 0.0;
    for (int v : {a, b}) {
        const BondSide s = bond_side(v);
        if (s.aromatic || s.multiple_2 > 0 || s.multiple_3 > 0 || atoms[v].fcharge != 0.0f)
            return 0.0;
        // Nor beside a multiple bond or an aromatic ring (hydrazide, oxime
        // ether, N-aryl): its lone pair takes part.
        for (int k = 0; k < MAXIAT; ++k) {
            const int u = atoms[v].iat[k];
            if (u <= 0 || u == a || u == b)
                continue;
            const BondSide su = bond_side(u);
            if (su.aromatic || su.multiple_2 > 0 || su.multiple_3 > 0)
                return 0.0;
        }
    }
    return za == 8 && zb == 8 ? 1.47 : 1.45;
}

} // namespace

double embed_bond_length(int a, int b)
{
    if (const double standard = lone_pair_bond(a, b); standard > 0.0)
        return standard;
    const double order = length_order(a, b);
    // An aromatic bond between two nitrogens or a nitrogen and an oxygen
    // (pyridazine, triazole, isoxazole, furazan) keeps the lone pairs' long
    // single bond as its start: from the radii it came out 0.06-0.1 A short.
    const int za = atoms[a].atnum, zb = atoms[b].atnum;
    if (order == 1.5 && (za == 7 || za == 8) && (zb == 7 || zb == 8) && (atoms[a].flags & AF_PI) &&
        (atoms[b].flags & AF_PI)) {
        const double single = za == 8 && zb == 8 ? 1.47 : 1.45;
        return single - 0.1332 * single * std::log(order);
    }
    double chia = 0.0, chib = 0.0;
    const double ra = valence_radius(a, &chia), rb = valence_radius(b, &chib);
    double r = ra + rb - 0.1332 * (ra + rb) * std::log(order);
    if (chia > 0.0 && chib > 0.0) {
        const double d = std::sqrt(chia) - std::sqrt(chib);
        r -= ra * rb * d * d / (chia * ra + chib * rb);
    }
    return r;
}

namespace {

// The angle the embedding aims at: the parameter's where the file has one,
// else what the neighbours and bond orders say; small rings take their own.
bool short_path(const Geometry& g, int i, int l, int j, int k, int depth);

double centre_angle(const Geometry& g, int i, int j, int k)
{
    const int a = g.atom[static_cast<size_t>(i)], b = g.atom[static_cast<size_t>(j)], c = g.atom[static_cast<size_t>(k)];
    if (is_bonded(a, c))
        return 60.0;
    // Another common neighbour of a and c closes a four-membered ring.
    for (int x : g.nb[static_cast<size_t>(i)])
        if (x != j && std::find(g.nb[static_cast<size_t>(k)].begin(), g.nb[static_cast<size_t>(k)].end(), x) !=
                          g.nb[static_cast<size_t>(k)].end())
            return 88.0;
    if (type_fits_bonds(b)) {
        const float t = angle_of_types(a, c, param_type(a), param_type(b), param_type(c));
        if (t > 0.0f)
            return t;
    }
    // In a five-membered ring the angles add up to 540 degrees: 108 each,
    // less at a divalent sulfur or selenium (thiophene, thiazole, thiolane
    // about 92) and so more at the other four (112), whatever the bond
    // orders would say.
    if (short_path(g, i, k, j, j, 3)) {
        const auto chalcogen = [&g](int v) {
            const int z = atoms[g.atom[static_cast<size_t>(v)]].atnum;
            return (z == 16 || z == 34) && g.nb[static_cast<size_t>(v)].size() == 2;
        };
        if (chalcogen(j))
            return 92.0;
        // The ring's other two atoms: a neighbour of i bonded to one of k.
        int others = 0;
        for (int x : g.nb[static_cast<size_t>(i)])
            for (int y : g.nb[static_cast<size_t>(k)])
                if (x != j && y != j && x != y &&
                    std::find(g.nb[static_cast<size_t>(x)].begin(), g.nb[static_cast<size_t>(x)].end(), y) !=
                        g.nb[static_cast<size_t>(x)].end())
                    others = static_cast<int>(chalcogen(x)) + static_cast<int>(chalcogen(y));
        const int n = others + static_cast<int>(chalcogen(i)) + static_cast<int>(chalcogen(k));
        return n == 1 ? 112.0 : 108.0;
    }
    // Else by the apex's neighbours: two with a triple bond or two double
    // bonds (a nitrile, an allene, a cumulated nitrogen) lie on a line;
    // three with a double bond or pi in a plane. A sulfonyl, phosphoryl or
    // sulfinyl centre has its double bonds to oxygen and stays near
    // tetrahedral (four neighbours) or, with three, pyramidal.
    int doubles = 0, triples = 0;
    const int neighbours = static_cast<int>(g.nb[static_cast<size_t>(j)].size());
    for (int s = 0; s < MAXIAT; ++s) {
        if (atoms[b].iat[s] == 0)
            continue;
        doubles += atoms[b].bo[s] == 2;
        triples += atoms[b].bo[s] == 3;
    }
    const bool hypervalent = atoms[b].atnum == 15 || atoms[b].atnum == 16 || atoms[b].atnum == 34;
    if (neighbours == 4 && hypervalent && doubles >= 2)
        // A sulfonyl's two oxygens open to about 120 degrees, the other angles close.
        return bond_order(a, b) == 2 && bond_order(b, c) == 2 ? 120.0 : 107.0;
    if (neighbours >= 4)
        return 109.5;
    if (hypervalent && doubles >= 1 && triples == 0)
        return neighbours == 3 && doubles >= 2 ? 120.0 : neighbours == 3 ? 106.0 : 119.0;
    if (neighbours == 2 && (triples > 0 || doubles >= 2))
        return 180.0;
    if (doubles >= 1 || triples > 0 || (atoms[b].flags & AF_PI))
        return 120.0;
    return 109.5;
}

// The size of the smallest ring of up to six atoms that holds the angle
// i-j-k; 0 when none does.
int angle_ring(const Geometry& g, int i, int j, int k)
{
    for (int depth = 1; depth <= 4; ++depth)
        if (short_path(g, i, k, j, j, depth))
            return depth + 2;
    return 0;
}

double target_angle(const Geometry& g, int i, int j, int k)
{
    double t = centre_angle(g, i, j, k);
    const auto is_pi = [&g](int v) { return (atoms[g.atom[static_cast<size_t>(v)]].flags & AF_PI) != 0; };
    const int ring = angle_ring(g, i, j, k);
    // A flat six-membered ring's angles come to 720 degrees, 120 each on
    // average: a row made for the same atoms in a five-membered ring (the
    // C-N-N of a pyrazole, 107.5) would squeeze a pyridazine's N-N bond.
    if (ring == 6 && is_pi(i) && is_pi(j) && is_pi(k) && std::fabs(t - 120.0) > 5.0)
        t = 120.0;
    if (ring != 0 || !is_pi(j) || g.nb[static_cast<size_t>(j)].size() != 3)
        return t;
    // The angle outside the rings at an aromatic atom shared by two five-
    // or six-membered rings (the bridgehead of an indole or an
    // imidazo[1,2-a]pyridine) takes what the two ring angles leave of 360;
    // at an atom of one five-ring (an N-aryl azole, a 2-substituted
    // thiophene) the two angles outside share what the ring angle leaves.
    int m = -1;
    for (int x : g.nb[static_cast<size_t>(j)])
        if (x != i && x != k)
            m = x;
    const int ri = angle_ring(g, i, j, m), rk = angle_ring(g, k, j, m);
    if (ri >= 5 && rk >= 5)
        return 360.0 - target_angle(g, i, j, m) - target_angle(g, k, j, m);
    if (ri == 5 && rk == 0)
        return 0.5 * (360.0 - target_angle(g, i, j, m));
    if (rk == 5 && ri == 0)
        return 0.5 * (360.0 - target_angle(g, k, j, m));
    return t;
}

// Whether i and l are joined by a path of at most `depth` bonds that avoids
// j and k (they then share a small ring with the bond j-k). Looks only that
// far from i.
bool short_path(const Geometry& g, int i, int l, int j, int k, int depth)
{
    std::vector<std::pair<int, int>> seen{{i, 0}};
    for (size_t q = 0; q < seen.size(); ++q) {
        const auto [v, dv] = seen[q];
        if (v == l)
            return true;
        if (dv >= depth)
            continue;
        for (int w : g.nb[static_cast<size_t>(v)])
            if (w != j && w != k &&
                std::none_of(seen.begin(), seen.end(), [w](const auto& e) { return e.first == w; }))
                seen.emplace_back(w, dv + 1);
    }
    return false;
}

// Sets the bounds of the pair i, j (its own entry, made when new).
void set_pair(Geometry& g, int i, int j, double lo, double up, int kind)
{
    const int k = g.find(i, j);
    if (k >= 0) {
        g.pairs[static_cast<size_t>(k)] = Pair{std::min(i, j), std::max(i, j), lo, up, kind};
        return;
    }
    const int index = static_cast<int>(g.pairs.size());
    g.pairs.push_back(Pair{std::min(i, j), std::max(i, j), lo, up, kind});
    g.near[static_cast<size_t>(i)].emplace_back(j, index);
    g.near[static_cast<size_t>(j)].emplace_back(i, index);
}

void fill_bounds(Geometry& g)
{
    const int n = g.n;
    g.pairs.clear();
    g.near.assign(static_cast<size_t>(n), {});
    for (int i = 0; i < n; ++i)
        for (int j : g.nb[static_cast<size_t>(i)]) {
            if (j < i)
                continue;
            const double d = embed_bond_length(g.atom[static_cast<size_t>(i)], g.atom[static_cast<size_t>(j)]);
            set_pair(g, i, j, d - 0.003, d + 0.003, 3);
        }
    const auto blen = [&g](int i, int j) { return g.mid(i, j); };
    // 1-3 pairs.
    for (int j = 0; j < n; ++j)
        for (int i : g.nb[static_cast<size_t>(j)])
            for (int k : g.nb[static_cast<size_t>(j)]) {
                if (k <= i || g.kind(i, k) == 3)
                    continue;
                const double th = target_angle(g, i, j, k) * DEG;
                const double a = blen(i, j), b = blen(j, k);
                const double d = std::sqrt(std::max(0.0, a * a + b * b - 2.0 * a * b * std::cos(th)));
                set_pair(g, i, k, d - 0.04, d + 0.04, 2);
            }
    // 1-4 pairs.
    for (int j = 0; j < n; ++j)
        for (int k : g.nb[static_cast<size_t>(j)])
            for (int i : g.nb[static_cast<size_t>(j)]) {
                if (i == k)
                    continue;
                for (int l : g.nb[static_cast<size_t>(k)]) {
                    if (l == j || l == i || l < i || g.kind(i, l) >= 1)
                        continue;
                    const double a = blen(i, j), b = blen(j, k), c = blen(k, l);
                    const double p = g.mid(i, k), q = g.mid(j, l);
                    const double cos1 = (a * a + b * b - p * p) / (2 * a * b);
                    const double cos2 = (b * b + c * c - q * q) / (2 * b * c);
                    const double sin1 = std::sqrt(std::max(0.0, 1 - cos1 * cos1));
                    const double sin2 = std::sqrt(std::max(0.0, 1 - cos2 * cos2));
                    const double s = a * a + b * b + c * c + 2 * a * c * cos1 * cos2 - 2 * b * (a * cos1 + c * cos2);
                    const double dcis = std::sqrt(std::max(0.0, s - 2 * a * c * sin1 * sin2));
                    const double dtrans = std::sqrt(std::max(0.0, s + 2 * a * c * sin1 * sin2));
                    const int ai = g.atom[static_cast<size_t>(i)], aj = g.atom[static_cast<size_t>(j)];
                    const int ak = g.atom[static_cast<size_t>(k)], al = g.atom[static_cast<size_t>(l)];
                    double lo = dcis, up = dtrans;
                    if (bond_order(aj, ak) == 2) {
                        int mark = cistrans_mark(aj, ak, ai, al);
                        if (mark == 0 && short_path(g, i, l, j, k, 4))
                            mark = CIS;   // a double bond inside a ring of up to seven atoms
                        if (mark == CIS) {
                            lo = dcis - 0.05;
                            up = dcis + 0.2;
                        } else if (mark == TRANS) {
                            lo = dtrans - 0.2;
                            up = dtrans + 0.05;
                        }
                    } else if (short_path(g, i, l, j, k, 1)) {
                        // The fourth bond of a four-membered ring: a bond length apart.
                        continue;
                    }
                    set_pair(g, i, l, std::max(0.0, lo), up, 1);
                }
            }
    for (Pair& p : g.pairs)
        p.lo = std::min(p.lo, p.up);
}

// fn(i, j, d2, l) for every pair i < j without bounds of its own whose 4-D
// squared distance d2 is below the square of its free_lower l: all pairs.
template <class Fn>
void for_free_pairs(const Geometry& g, const std::vector<double>& x, std::vector<int>& mark, Fn fn)
{
    const int n = g.n;
    mark.assign(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
        for (const auto& e : g.near[static_cast<size_t>(i)])
            mark[static_cast<size_t>(e.first)] = i;
        for (int j = i + 1; j < n; ++j) {
            if (mark[static_cast<size_t>(j)] == i)
                continue;
            double d2 = 0.0;
            for (size_t c = 0; c < 4; ++c) {
                const double v = x[4 * static_cast<size_t>(i) + c] - x[4 * static_cast<size_t>(j) + c];
                d2 += v * v;
            }
            const double l = g.free_lower(i, j);
            if (d2 < l * l)
                fn(i, j, d2, l);
        }
    }
}

// The atoms sorted into cubic cells of at least FREE_REACH, for the pairs
// without bounds of their own that come closer than their free_lower: only
// atoms of the same or an adjacent cell can.
struct CellGrid {
    double size = FREE_REACH, x0 = 0, y0 = 0, z0 = 0;
    int nx = 1, ny = 1, nz = 1;
    std::vector<int> start, order, cell;

    void fill(const std::vector<double>& x, int n)
    {
        double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], x[4 * static_cast<size_t>(i) + c]);
                hi[c] = std::max(hi[c], x[4 * static_cast<size_t>(i) + c]);
            }
        // Cells of FREE_REACH, larger where the atoms are spread so thinly
        // that there would be many more cells than atoms.
        size = FREE_REACH;
        const double cap = 32.0 * n + 1024.0;
        for (;;) {
            nx = static_cast<int>(std::min((hi[0] - lo[0]) / size, 1e6)) + 1;
            ny = static_cast<int>(std::min((hi[1] - lo[1]) / size, 1e6)) + 1;
            nz = static_cast<int>(std::min((hi[2] - lo[2]) / size, 1e6)) + 1;
            if (static_cast<double>(nx) * ny * nz <= cap)
                break;
            size *= 2.0;
        }
        x0 = lo[0];
        y0 = lo[1];
        z0 = lo[2];
        const size_t cells = static_cast<size_t>(nx) * ny * nz;
        start.assign(cells + 1, 0);
        cell.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            const int cx = std::min(nx - 1, static_cast<int>((x[4 * static_cast<size_t>(i)] - x0) / size));
            const int cy = std::min(ny - 1, static_cast<int>((x[4 * static_cast<size_t>(i) + 1] - y0) / size));
            const int cz = std::min(nz - 1, static_cast<int>((x[4 * static_cast<size_t>(i) + 2] - z0) / size));
            cell[static_cast<size_t>(i)] = (cz * ny + cy) * nx + cx;
            ++start[static_cast<size_t>(cell[static_cast<size_t>(i)]) + 1];
        }
        for (size_t c = 0; c < cells; ++c)
            start[c + 1] += start[c];
        order.resize(static_cast<size_t>(n));
        std::vector<int> fillp(start.begin(), start.end() - 1);
        for (int i = 0; i < n; ++i)
            order[static_cast<size_t>(fillp[static_cast<size_t>(cell[static_cast<size_t>(i)])]++)] = i;
    }

    // fn(i, j, d2) for every pair i < j of adjacent cells without bounds of
    // its own (4-D squared distance d2) closer than its free_lower.
    template <class Fn>
    void free_pairs(const Geometry& g, const std::vector<double>& x, std::vector<int>& mark, Fn fn) const
    {
        const int n = g.n;
        mark.assign(static_cast<size_t>(n), -1);
        for (int i = 0; i < n; ++i) {
            for (const auto& e : g.near[static_cast<size_t>(i)])
                mark[static_cast<size_t>(e.first)] = i;
            const int c = cell[static_cast<size_t>(i)];
            const int cx = c % nx, cy = (c / nx) % ny, cz = c / (nx * ny);
            for (int dz = -1; dz <= 1; ++dz)
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int ex = cx + dx, ey = cy + dy, ez = cz + dz;
                        if (ex < 0 || ey < 0 || ez < 0 || ex >= nx || ey >= ny || ez >= nz)
                            continue;
                        const size_t e = static_cast<size_t>((ez * ny + ey) * nx + ex);
                        for (int q = start[e]; q < start[e + 1]; ++q) {
                            const int j = order[static_cast<size_t>(q)];
                            if (j <= i || mark[static_cast<size_t>(j)] == i)
                                continue;
                            const double ddx = x[4 * static_cast<size_t>(i)] - x[4 * static_cast<size_t>(j)];
                            const double ddy = x[4 * static_cast<size_t>(i) + 1] - x[4 * static_cast<size_t>(j) + 1];
                            const double ddz = x[4 * static_cast<size_t>(i) + 2] - x[4 * static_cast<size_t>(j) + 2];
                            const double ddw = x[4 * static_cast<size_t>(i) + 3] - x[4 * static_cast<size_t>(j) + 3];
                            const double d2 = ddx * ddx + ddy * ddy + ddz * ddz + ddw * ddw;
                            const double l = g.free_lower(i, j);
                            if (d2 < l * l)
                                fn(i, j, d2, l);
                        }
                    }
        }
    }
};

// A chirality centre in local numbers: four points whose volume must have
// the sign, or (lone pair) three points around the centre.
struct Centre {
    int c;
    std::array<int, 4> p;   // -1: the lone pair
    int sign;
};

struct Flat {
    std::array<int, 4> p;   // four points that should lie in one plane
};

Vec3 pt(const std::vector<double>& x, int i) { return {x[4 * i], x[4 * i + 1], x[4 * i + 2]}; }
void add(std::vector<double>& gr, int i, Vec3 v, double s)
{
    gr[4 * i] += s * v.x;
    gr[4 * i + 1] += s * v.y;
    gr[4 * i + 2] += s * v.z;
}

// The centre's four points with the centre itself in place of point k.
Centre face(const Centre& c, size_t k)
{
    Centre f = c;
    f.p[k] = c.c;
    return f;
}

// Whether the centre shows its recorded handedness: the volume of its four
// points has the sign and, with four neighbours, the centre lies inside
// their tetrahedron (each face keeps the sign with the centre in place of
// the opposite point).
template <class Volume>
bool centre_right(const Centre& c, Volume volume)
{
    if (volume(c) * c.sign <= 0.0)
        return false;
    if (c.p[0] < 0)
        return true;
    for (size_t k = 0; k < 4; ++k)
        if (volume(face(c, k)) * c.sign <= 0.0)
            return false;
    return true;
}

struct Problem {
    const Geometry& g;
    std::vector<Centre> centres;
    std::vector<Flat> flats;
    mutable CellGrid grid{};  // work space of the objective
    mutable std::vector<int> mark{};
    double w4 = 0.0;          // weight pressing the fourth coordinate to 0
    double wchiral = 1.0;
    double wflat = 0.3;

    // Signed volume of a centre: (p2-p1).((p3-p1)x(p4-p1)), or for a lone
    // pair the triple product of the three neighbours about the centre.
    double volume(const std::vector<double>& x, const Centre& c, std::vector<double>* gr, double scale) const
    {
        if (c.p[0] >= 0) {
            const Vec3 a = pt(x, c.p[0]), b = pt(x, c.p[1]), d = pt(x, c.p[2]), e = pt(x, c.p[3]);
            const Vec3 u = b - a, v = d - a, w = e - a;
            const double V = dot(u, cross(v, w));
            if (gr != nullptr) {
                const Vec3 gu = cross(v, w), gv = cross(w, u), gw = cross(u, v);
                add(*gr, c.p[1], gu, scale);
                add(*gr, c.p[2], gv, scale);
                add(*gr, c.p[3], gw, scale);
                add(*gr, c.p[0], gu + gv + gw, -scale);
            }
            return V;
        }
        const Vec3 o = pt(x, c.c);
        const Vec3 u = pt(x, c.p[1]) - o, v = pt(x, c.p[2]) - o, w = pt(x, c.p[3]) - o;
        const double V = dot(u, cross(v, w));
        if (gr != nullptr) {
            const Vec3 gu = cross(v, w), gv = cross(w, u), gw = cross(u, v);
            add(*gr, c.p[1], gu, scale);
            add(*gr, c.p[2], gv, scale);
            add(*gr, c.p[3], gw, scale);
            add(*gr, c.c, gu + gv + gw, -scale);
        }
        return V;
    }

    // The pair's share of the error and gradient: (d2/U^2 - 1)^2 beyond the
    // upper bound U, (2L^2/(L^2 + d2) - 1)^2 inside the lower bound L.
    static double pair_term(const std::vector<double>& x, std::vector<double>& gr, int i, int j, double d2, double l,
                            double u)
    {
        double e = 0.0, f = 0.0;   // f: dE/d(d2)
        if (d2 > u * u) {
            const double t = d2 / (u * u) - 1.0;
            e = t * t;
            f = 2.0 * t / (u * u);
        } else if (d2 < l * l) {
            const double den = l * l + d2;
            const double t = 2.0 * l * l / den - 1.0;
            e = t * t;
            f = 2.0 * t * (-2.0 * l * l / (den * den));
        } else {
            return 0.0;
        }
        for (size_t c = 0; c < 4; ++c) {
            const double v = 2 * f * (x[4 * static_cast<size_t>(i) + c] - x[4 * static_cast<size_t>(j) + c]);
            gr[4 * static_cast<size_t>(i) + c] += v;
            gr[4 * static_cast<size_t>(j) + c] -= v;
        }
        return e;
    }

    double operator()(const std::vector<double>& x, std::vector<double>& gr) const
    {
        const int n = g.n;
        std::fill(gr.begin(), gr.end(), 0.0);
        double e = 0.0;
        for (const Pair& p : g.pairs) {
            double d2 = 0.0;
            for (size_t c = 0; c < 4; ++c) {
                const double v = x[4 * static_cast<size_t>(p.i) + c] - x[4 * static_cast<size_t>(p.j) + c];
                d2 += v * v;
            }
            e += pair_term(x, gr, p.i, p.j, d2, p.lo, p.up);
        }
        const auto term = [&](int i, int j, double d2, double l) { e += pair_term(x, gr, i, j, d2, l, HUGE_VAL); };
        if (n <= LARGE_PIECE) {
            // A small piece: every pair, which costs less than the grid.
            for_free_pairs(g, x, mark, term);
        } else {
            grid.fill(x, n);
            grid.free_pairs(g, x, mark, term);
        }
        for (const Centre& c : centres) {
            const double vmin = c.p[0] >= 0 ? 2.0 : 0.5;
            const double V = volume(x, c, nullptr, 0.0) * c.sign;
            if (V < vmin) {
                const double t = V - vmin;
                e += wchiral * t * t;
                volume(x, c, &gr, 2.0 * wchiral * t * c.sign);
            }
            if (c.p[0] < 0)
                continue;
            // The centre inside the tetrahedron of its neighbours: with the
            // centre in place of any one neighbour the volume keeps its sign.
            // Else the four neighbours can have the asked handedness while
            // the centre sits beyond one face, where its bonds show the other.
            for (size_t k = 0; k < 4; ++k) {
                const Centre f = face(c, k);
                const double Vf = volume(x, f, nullptr, 0.0) * c.sign;
                if (Vf < 0.5) {
                    const double t = Vf - 0.5;
                    e += wchiral * t * t;
                    volume(x, f, &gr, 2.0 * wchiral * t * c.sign);
                }
            }
        }
        for (const Flat& f : flats) {
            const Centre c4{0, f.p, 1};
            const double V = volume(x, c4, nullptr, 0.0);
            e += wflat * V * V;
            volume(x, c4, &gr, 2.0 * wflat * V);
        }
        if (w4 > 0.0)
            for (int i = 0; i < n; ++i) {
                e += w4 * x[4 * i + 3] * x[4 * i + 3];
                gr[4 * i + 3] += 2.0 * w4 * x[4 * i + 3];
            }
        return e;
    }
};

// Whether the user pressed Escape to stop the embedding.
bool escape_asked()
{
    char key = 0;
    poll_abort(&key);
    return key == 27 || get_abort_flag() != 0;
}

// Limited-memory BFGS with a backtracking line search. Escape, polled every
// 16 iterations, stops it: the result is then false.
bool minimize(const Problem& f, std::vector<double>& x, int maxiter, double tol)
{
    const size_t m = 6, dim = x.size();
    std::vector<std::vector<double>> s, y;
    std::vector<double> g(dim), gnew(dim), d(dim), xnew(dim);
    double e = f(x, g);
    const double size_scale = std::max(1.0, static_cast<double>(f.g.n) / LARGE_PIECE);
    for (int it = 0; it < maxiter; ++it) {
        if (it % 16 == 0 && escape_asked())
            return false;
        double gg = 0.0;
        for (double v : g)
            gg += v * v;
        // tol: the error (and squared gradient) at which the bounds count as
        // met, per LARGE_PIECE atoms for a larger piece (both are sums over
        // the atoms), and the relative gain below which the search stops.
        if (gg < tol * size_scale || e < tol * size_scale)
            break;
        // Two-loop recursion.
        d = g;
        std::vector<double> alpha(s.size());
        for (size_t k = s.size(); k-- > 0;) {
            double sy = 0, sd = 0;
            for (size_t q = 0; q < dim; ++q) {
                sy += s[k][q] * y[k][q];
                sd += s[k][q] * d[q];
            }
            alpha[k] = sd / sy;
            for (size_t q = 0; q < dim; ++q)
                d[q] -= alpha[k] * y[k][q];
        }
        if (!s.empty()) {
            double sy = 0, yy = 0;
            for (size_t q = 0; q < dim; ++q) {
                sy += s.back()[q] * y.back()[q];
                yy += y.back()[q] * y.back()[q];
            }
            for (double& v : d)
                v *= sy / yy;
        }
        for (size_t k = 0; k < s.size(); ++k) {
            double sy = 0, yd = 0;
            for (size_t q = 0; q < dim; ++q) {
                sy += s[k][q] * y[k][q];
                yd += y[k][q] * d[q];
            }
            const double beta = yd / sy;
            for (size_t q = 0; q < dim; ++q)
                d[q] += (alpha[k] - beta) * s[k][q];
        }
        double slope = 0.0;
        for (size_t q = 0; q < dim; ++q)
            slope -= d[q] * g[q];
        if (slope >= 0.0) {   // not a descent direction: start the memory again
            s.clear();
            y.clear();
            d = g;
            slope = -gg;
        }
        // Steps of at most 0.5 A per coordinate.
        double big = 0.0;
        for (double v : d)
            big = std::max(big, std::fabs(v));
        double step = big > 0.5 ? 0.5 / big : 1.0;
        double enew = 0.0;
        bool ok = false;
        for (int t = 0; t < 30; ++t) {
            for (size_t q = 0; q < dim; ++q)
                xnew[q] = x[q] - step * d[q];
            enew = f(xnew, gnew);
            if (enew <= e + 1e-4 * step * slope) {
                ok = true;
                break;
            }
            step *= 0.5;
        }
        if (!ok)
            break;
        std::vector<double> sk(dim), yk(dim);
        double sy = 0.0;
        for (size_t q = 0; q < dim; ++q) {
            sk[q] = xnew[q] - x[q];
            yk[q] = gnew[q] - g[q];
            sy += sk[q] * yk[q];
        }
        if (sy > 1e-12) {
            s.push_back(sk);
            y.push_back(yk);
            if (s.size() > m) {
                s.erase(s.begin());
                y.erase(y.begin());
            }
        }
        x.swap(xnew);
        g.swap(gnew);
        if (e - enew < tol * std::max(1.0, e))
            break;
        e = enew;
    }
    return true;
}

// Recorded centres and double bonds that the coordinates do not show.
int count_stereo_wrong(const Problem& p, const std::vector<double>& x, const Geometry& g)
{
    int wrong = 0;
    for (const Centre& c : p.centres)
        if (!centre_right(c, [&](const Centre& q) { return p.volume(x, q, nullptr, 0.0); }))
            ++wrong;
    for (int k = 0; k < cistrans.count; ++k) {
        const auto& r = cistrans.rec[static_cast<size_t>(k)];
        int li[4];
        bool inside = true;
        for (int q = 0; q < 4; ++q) {
            li[q] = r[q] >= 0 && r[q] < static_cast<int>(g.local.size()) ? g.local[static_cast<size_t>(r[q])] : -1;
            inside = inside && li[q] >= 0;
        }
        if (!inside)
            continue;
        const double phi = dihedral_rad(pt(x, li[2]), pt(x, li[0]), pt(x, li[1]), pt(x, li[3]));
        const bool cis = std::fabs(phi) < 0.5 * std::numbers::pi;
        if (cis != (r[4] == CIS))
            ++wrong;
    }
    return wrong;
}

} // namespace

namespace {

// The geometry (neighbours, bounds, reference bond lengths) and the
// stereo and planarity terms of the atoms of the list.
void build_problem(const std::vector<int>& list, Geometry& g, Problem& prob)
{
    g.n = static_cast<int>(list.size());
    g.atom = list;
    g.local.assign(static_cast<size_t>(natom) + 1, -1);
    for (int i = 0; i < g.n; ++i)
        g.local[static_cast<size_t>(list[static_cast<size_t>(i)])] = i;
    g.nb.assign(static_cast<size_t>(g.n), {});
    for (int i = 0; i < g.n; ++i)
        for (int s = 0; s < MAXIAT; ++s) {
            const int b = atoms[list[static_cast<size_t>(i)]].iat[s];
            if (b > 0 && b <= natom && g.local[static_cast<size_t>(b)] >= 0 && atoms[list[static_cast<size_t>(i)]].bo[s] != 9)
                g.nb[static_cast<size_t>(i)].push_back(g.local[static_cast<size_t>(b)]);
        }
    g.hydrogen.assign(static_cast<size_t>(g.n), 0);
    for (int i = 0; i < g.n; ++i)
        g.hydrogen[static_cast<size_t>(i)] = atoms[list[static_cast<size_t>(i)]].atnum == 1;
    fill_bounds(g);

    for (int k = 0; k < chiral.ncentres; ++k) {
        const int c = chiral.centre[static_cast<size_t>(k)];
        if (c < 1 || c > natom || g.local[static_cast<size_t>(c)] < 0)
            continue;
        Centre ce{g.local[static_cast<size_t>(c)], {0, 0, 0, 0}, chiral.sign[static_cast<size_t>(k)]};
        int lone = -1;
        bool ok = true;
        for (int q = 0; q < 4; ++q) {
            const int v = chiral.neighbours[static_cast<size_t>(k)][static_cast<size_t>(q)];
            if (v == 0 && lone < 0) {
                lone = q;
                continue;
            }
            if (v <= 0 || v > natom || g.local[static_cast<size_t>(v)] < 0 || !is_bonded(c, v)) {
                ok = false;
                break;
            }
            ce.p[static_cast<size_t>(q)] = g.local[static_cast<size_t>(v)];
        }
        if (!ok)
            continue;
        if (lone >= 0) {
            // Bring the lone pair to the front: each place it moves over flips the sign.
            std::array<int, 4> p{-1, 0, 0, 0};
            int w = 1;
            for (int q = 0; q < 4; ++q)
                if (q != lone)
                    p[static_cast<size_t>(w++)] = ce.p[static_cast<size_t>(q)];
            ce.p = p;
            if (lone % 2 == 1)
                ce.sign = -ce.sign;
        }
        prob.centres.push_back(ce);
    }
    // Planar atoms: three neighbours and a double bond, or an aromatic atom.
    for (int i = 0; i < g.n; ++i) {
        const int a = list[static_cast<size_t>(i)];
        if (g.nb[static_cast<size_t>(i)].size() != 3)
            continue;
        bool flat = (atoms[a].flags & AF_PI) != 0;
        for (int s = 0; s < MAXIAT; ++s)
            flat = flat || (atoms[a].iat[s] != 0 && atoms[a].bo[s] == 2);
        if (flat) {
            const auto& v = g.nb[static_cast<size_t>(i)];
            prob.flats.push_back(Flat{{i, v[0], v[1], v[2]}});
        }
    }
    // Double bonds: one substituent of each end in the bond's plane.
    for (int j = 0; j < g.n; ++j)
        for (int k : g.nb[static_cast<size_t>(j)]) {
            if (k <= j || bond_order(list[static_cast<size_t>(j)], list[static_cast<size_t>(k)]) != 2)
                continue;
            int i = -1, l = -1;
            for (int v : g.nb[static_cast<size_t>(j)])
                if (v != k && i < 0)
                    i = v;
            for (int v : g.nb[static_cast<size_t>(k)])
                if (v != j && l < 0)
                    l = v;
            if (i >= 0 && l >= 0 && i != l)
                prob.flats.push_back(Flat{{i, j, k, l}});
        }
}

// Largest distance of the points outside its bounds, A: of bonded and 1-3
// pairs only (the reference lengths and angles), or of every pair.
double worst_violation(const Geometry& g, const std::vector<double>& x, bool bonds_and_angles = false)
{
    double violation = 0.0;
    for (const Pair& p : g.pairs) {
        if (bonds_and_angles && p.kind < 2)
            continue;
        const double d = norm(pt(x, p.i) - pt(x, p.j));
        violation = std::max({violation, p.lo - d, d - p.up});
    }
    if (bonds_and_angles)
        return violation;
    // The free pairs in three dimensions: the fourth coordinate is 0 here.
    std::vector<double> flat(x);
    for (int i = 0; i < g.n; ++i)
        flat[4 * static_cast<size_t>(i) + 3] = 0.0;
    CellGrid grid;
    std::vector<int> mark;
    grid.fill(flat, g.n);
    grid.free_pairs(g, flat, mark,
                    [&](int, int, double d2, double l) { violation = std::max(violation, l - std::sqrt(d2)); });
    return violation;
}

// Coordinates of the list's atoms from the table, in the embedding's layout.
std::vector<double> table_points(const std::vector<int>& list)
{
    std::vector<double> x(4 * list.size(), 0.0);
    for (size_t i = 0; i < list.size(); ++i) {
        const Atom& a = atoms[list[i]];
        x[4 * i] = a.x;
        x[4 * i + 1] = a.y;
        x[4 * i + 2] = a.z;
    }
    return x;
}

// Bond and angle deviations of the points from the references, into the report.
void measure(const Geometry& g, const std::vector<double>& best)
{
    embed_report.worst_bond = embed_report.worst_angle = 0.0;
    embed_report.bonds = embed_report.bonds_within = embed_report.angles = embed_report.angles_within = 0;
    for (int i = 0; i < g.n; ++i)
        for (int j : g.nb[static_cast<size_t>(i)]) {
            if (j < i)
                continue;
            const double dev = std::fabs(norm(pt(best, i) - pt(best, j)) - g.mid(i, j));
            embed_report.worst_bond = std::max(embed_report.worst_bond, dev);
            ++embed_report.bonds;
            embed_report.bonds_within += dev <= 0.1;
        }
    for (int j = 0; j < g.n; ++j)
        for (int i : g.nb[static_cast<size_t>(j)])
            for (int k : g.nb[static_cast<size_t>(j)]) {
                if (k <= i)
                    continue;
                const Vec3 u = pt(best, i) - pt(best, j), w = pt(best, k) - pt(best, j);
                const double c = std::clamp(dot(u, w) / (norm(u) * norm(w) + 1e-12), -1.0, 1.0);
                const double dev = std::fabs(std::acos(c) / DEG - target_angle(g, i, j, k));
                embed_report.worst_angle = std::max(embed_report.worst_angle, dev);
                ++embed_report.angles;
                embed_report.angles_within += dev <= 10.0;
            }
}

// A start for a large piece: the atoms placed along the bonds, outward from
// the first atom, each at its bond length from the atom it was reached from
// in a random direction that leans away from where that atom came from. A
// random cloud of hundreds of atoms is a tangle that a fixed number of steps
// does not undo; a grown chain has its bonds and most of its shape already.
void grown_start(const Geometry& g, Lcg& rng, std::vector<double>& x)
{
    const auto random_direction = [&rng]() {
        for (;;) {
            const Vec3 v{2.0 * rng.unit() - 1.0, 2.0 * rng.unit() - 1.0, 2.0 * rng.unit() - 1.0};
            const double r = norm(v);
            if (r > 0.1 && r <= 1.0)
                return v * (1.0 / r);
        }
    };
    std::vector<int> from(static_cast<size_t>(g.n), -2), queue;
    for (int root = 0; root < g.n; ++root) {
        if (from[static_cast<size_t>(root)] != -2)
            continue;
        // A piece that is not joined to the others starts apart from them.
        const Vec3 r0 = random_direction() * (2.0 * std::cbrt(static_cast<double>(g.n)));
        x[4 * static_cast<size_t>(root)] = r0.x;
        x[4 * static_cast<size_t>(root) + 1] = r0.y;
        x[4 * static_cast<size_t>(root) + 2] = r0.z;
        x[4 * static_cast<size_t>(root) + 3] = 0.0;
        from[static_cast<size_t>(root)] = -1;
        queue.assign(1, root);
        for (size_t q = 0; q < queue.size(); ++q) {
            const int v = queue[q];
            const Vec3 pv = pt(x, v);
            const int u = from[static_cast<size_t>(v)];
            const Vec3 away = u >= 0 ? (pv - pt(x, u)) * (1.0 / std::max(1e-6, norm(pv - pt(x, u)))) : Vec3{0, 0, 0};
            for (int w : g.nb[static_cast<size_t>(v)]) {
                if (from[static_cast<size_t>(w)] != -2)
                    continue;
                Vec3 d = random_direction() + away;
                d = d * (1.0 / std::max(1e-6, norm(d)));
                const Vec3 pw = pv + d * g.mid(v, w);
                x[4 * static_cast<size_t>(w)] = pw.x;
                x[4 * static_cast<size_t>(w) + 1] = pw.y;
                x[4 * static_cast<size_t>(w) + 2] = pw.z;
                x[4 * static_cast<size_t>(w) + 3] = 0.5 * (rng.unit() - 0.5);
                from[static_cast<size_t>(w)] = v;
                queue.push_back(w);
            }
        }
    }
}

} // namespace

bool embed_atoms(const std::vector<int>& list)
{
    embed_report = EmbedReport{};
    if (list.size() < 2)
        return true;
    Geometry g;
    Problem prob{g, {}, {}};
    build_problem(list, g, prob);

    Lcg rng{51277u};
    const double box = std::max(3.0, 2.0 * std::cbrt(static_cast<double>(g.n)));
    std::vector<double> best;
    int best_wrong = 1 << 30;
    double best_violation = 0.0;
    // A start costs time in proportion to the atoms (a fixed number of
    // steps, each over the bounded pairs and the close free ones): pieces
    // larger than a drug-like molecule with its hydrogens get fewer.
    const int max_starts = g.n > LARGE_PIECE ? 3 : 10;
    bool going = true;
    for (int start = 0; going && start < max_starts; ++start) {
        ++embed_report.starts;
        std::vector<double> x(4 * static_cast<size_t>(g.n));
        if (g.n > LARGE_PIECE) {
            grown_start(g, rng, x);
        } else {
            for (double& v : x)
                v = (rng.unit() - 0.5) * box;
        }
        // Distances and handedness first, with room in the fourth dimension;
        // flatness only afterwards, so that it cannot hold a double bond on
        // the wrong side of its barrier.
        Problem p = prob;
        p.w4 = 0.0;
        p.wflat = 0.0;
        going = minimize(p, x, 600, 1e-5);
        // A mirror image has every centre the other way round: take it when
        // most centres came out wrong.
        int wrongc = 0;
        for (const Centre& c : p.centres)
            wrongc += p.volume(x, c, nullptr, 0.0) * c.sign <= 0.0;
        if (2 * wrongc > static_cast<int>(p.centres.size()))
            for (int i = 0; i < g.n; ++i)
                x[4 * static_cast<size_t>(i) + 2] = -x[4 * static_cast<size_t>(i) + 2];
        p.w4 = 1.0;
        going = going && minimize(p, x, 600, 1e-5);
        for (int i = 0; i < g.n; ++i)
            x[4 * static_cast<size_t>(i) + 3] = 0.0;
        p.w4 = 10.0;
        // Flatness weighs far more than a 1-4 bound does: switched on at
        // once, it turns a twisted double bond to whichever flat side is
        // nearer, often the wrong one (two conjugated double bonds in a
        // row). Raised step by step, the bounds keep each side.
        for (double wf : {0.0, 0.001, 0.01, 0.1}) {
            p.wflat = wf;
            going = going && minimize(p, x, 400, 1e-8);
        }
        if (!going)
            break;
        const int wrong = count_stereo_wrong(p, x, g);
        const double violation = worst_violation(g, x);
        if (best.empty() || wrong < best_wrong || (wrong == best_wrong && violation < best_violation)) {
            best = x;
            best_wrong = wrong;
            best_violation = violation;
        }
        if (best_wrong == 0 && best_violation < 0.3)
            break;
    }
    if (!going) {
        // Stopped with Escape: the atoms keep the coordinates they had.
        embed_report.stopped = true;
        return false;
    }
    for (int i = 0; i < g.n; ++i) {
        Atom& a = atoms[list[static_cast<size_t>(i)]];
        a.x = best[4 * static_cast<size_t>(i)];
        a.y = best[4 * static_cast<size_t>(i) + 1];
        a.z = best[4 * static_cast<size_t>(i) + 2];
    }
    embed_report.stereo_wrong = best_wrong;
    embed_report.worst_bound = best_violation;
    measure(g, best);
    return best_wrong == 0 && best_violation < 0.3;
}

bool clean_up_embedding(const std::vector<int>& list)
{
    embed_report.minimized = false;
    if (list.empty())
        return false;
    Geometry g;
    Problem prob{g, {}, {}};
    build_problem(list, g, prob);
    const int wrong_before = count_stereo_wrong(prob, table_points(list), g);
    const double violation_before = worst_violation(g, table_points(list), true);
    // The calculation's set-up types the atoms for its force field and may
    // take lone pairs away; all of that is put back, only the coordinates
    // of the list are kept.
    const std::vector<Atom> kept(atoms.begin(), atoms.begin() + natom + 1);
    const int kept_natom = natom;
    const int kept_fftyped = ffchoice.fftyped;
    const int kept_quiet = quietflag;
    quietflag = 1;
    std::vector<double> x;
    double energy = 0.0;
    const Status setup = setup_calculation();
    show_status(setup);
    if (setup.ok() && natom == kept_natom) {
        std::vector<char> inside(static_cast<size_t>(natom) + 1, 0);
        for (int a : list)
            inside[static_cast<size_t>(a)] = 1;
        for (int i = 1; i <= natom; ++i)
            if (inside[static_cast<size_t>(i)] == 0)
                atoms[i].active = 0;
        energy = minimize_structure(min_settings()).energy;
        // The minimizer stops at Escape: then the clean-up is not kept.
        if (get_abort_flag() != 0)
            embed_report.stopped = true;
        else
            x = table_points(list);
    }
    end_calculation();
    quietflag = kept_quiet;
    for (int i = kept_natom + 1; i <= std::min(natom, MAXATOM - 1); ++i)
        atoms[i] = Atom{};
    natom = kept_natom;
    std::copy(kept.begin(), kept.end(), atoms.begin());
    ffchoice.fftyped = kept_fftyped;
    // A clean-up that could not run, or that moved a centre or a double
    // bond the wrong way, leaves the embedded coordinates.
    if (x.empty())
        return false;
    // Nor is a minimum kept that puts a bond or 1-3 distance 0.3 A or more
    // outside the bounds of the reference lengths and angles, further than
    // the embedding had it (charged forms that the force field pulls out
    // of shape).
    const int wrong = count_stereo_wrong(prob, x, g);
    const double violation = worst_violation(g, x, true);
    if (wrong > wrong_before || (violation >= 0.3 && violation > violation_before))
        return false;
    for (size_t i = 0; i < list.size(); ++i) {
        Atom& a = atoms[list[i]];
        a.x = x[4 * i];
        a.y = x[4 * i + 1];
        a.z = x[4 * i + 2];
    }
    measure(g, x);
    embed_report.stereo_wrong = wrong;
    embed_report.minimized = true;
    embed_report.energy = energy;
    return true;
}
