// Substructure commands and fragment joining over the atom table: the
// membership masks, the selection places 1..4 and the used flags and names
// of the substructure slots. Placement is done in double precision, so a
// fragment keeps its bond lengths exactly when it is moved.
#include "build/substructure.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "build/rotbond.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/lonepairs.h"
#include "forcefield/typing/typing.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/renumber.h"
#include "ui/msgbox.h"

namespace {

constexpr double TINY = 0.00001;   // shorter projections skip their turn

bool in_table(int i) { return i >= 1 && i <= natom && i < MAXATOM; }

uint32_t bit(int k) { return 1u << k; }

// Lowest substructure number from `from` to 31 in a membership mask, -1 when none.
int lowest_in(uint32_t mask, int from)
{
    for (int k = from; k < MAXSUBSTR; ++k)
        if (mask & bit(k))
            return k;
    return -1;
}

int used_count()
{
    int n = 0;
    for (int k = 0; k < MAXSUBSTR; ++k)
        n += substr.used[k] != 0;
    return n;
}

int only_used()
{
    for (int k = 0; k < MAXSUBSTR; ++k)
        if (substr.used[k] != 0)
            return k;
    return -1;
}

// A fragment merged into another leaves its number with no atoms: free it
// (and its name) for the next fragment. The main structure keeps its slot.
void release_empty_substructures()
{
    uint32_t seen = 0;
    for (int i = 1; i < MAXATOM; ++i)
        if (atoms[i].type != 0)
            seen |= atoms[i].substr;
    for (int k = 1; k < MAXSUBSTR; ++k)
        if (substr.used[k] != 0 && !(seen & bit(k))) {
            substr.used[k] = 0;
            substr.name[k][0] = '\0';
        }
}

int first_neighbour(int a) { return in_table(a) ? atoms[a].iat[0] : 0; }

// First neighbour of a, other than `not_this`, whose active type is one of
// types[0..n-1]; 0 when none.
int neighbour_of_type(int a, int not_this, const int* types, int n)
{
    if (!in_table(a))
        return 0;
    for (int s = 0; s < MAXIAT; ++s) {
        const int m = atoms[a].iat[s];
        if (!in_table(m) || m == not_this)
            continue;
        for (int t = 0; t < n; ++t)
            if (atoms[m].type == types[t])
                return m;
    }
    return 0;
}

int neighbour_of_type(int a, int not_this, int type) { return neighbour_of_type(a, not_this, &type, 1); }

// Whether the bond a-b lies in a ring of at most six atoms: b is reached
// from a's other neighbours within four bonds without passing through a.
bool in_small_ring(int a, int b)
{
    std::vector<int> front, next, seen;
    for (int s = 0; s < MAXIAT; ++s) {
        const int m = atoms[a].iat[s];
        if (in_table(m) && m != b && atoms[m].type != 0)
            front.push_back(m);
    }
    seen = front;
    for (int depth = 0; depth < 4 && !front.empty(); ++depth) {
        next.clear();
        for (int i : front)
            for (int s = 0; s < MAXIAT; ++s) {
                const int m = atoms[i].iat[s];
                if (m == b)
                    return true;
                if (!in_table(m) || m == a || m == b || atoms[m].type == 0 ||
                    std::find(seen.begin(), seen.end(), m) != seen.end())
                    continue;
                seen.push_back(m);
                next.push_back(m);
            }
        front.swap(next);
    }
    return false;
}

// Atom i turned about the axis u (a unit vector) through p by the angle
// whose cosine and sine are ct and st, into r (the offset from p).
void turned_offset(int i, const double p[3], const double u[3], double ct, double st, double r[3])
{
    const double d[3] = {atoms[i].x - p[0], atoms[i].y - p[1], atoms[i].z - p[2]};
    const double ud = u[0] * d[0] + u[1] * d[1] + u[2] * d[2];
    const double x[3] = {u[1] * d[2] - u[2] * d[1], u[2] * d[0] - u[0] * d[2], u[0] * d[1] - u[1] * d[0]};
    for (int c = 0; c < 3; ++c)
        r[c] = d[c] * ct + x[c] * st + u[c] * ud * (1.0 - ct);
}

// Turns the members of substructure k (all but the pivot) about the axis u
// (a unit vector) through the pivot p by the angle t (radians).
void turn_members(int k, int pivot, const double p[3], const double u[3], double t)
{
    const double ct = std::cos(t), st = std::sin(t);
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].type == 0 || !(atoms[i].substr & bit(k)) || i == pivot)
            continue;
        double r[3];
        turned_offset(i, p, u, ct, st, r);
        atoms[i].x = p[0] + r[0];
        atoms[i].y = p[1] + r[1];
        atoms[i].z = p[2] + r[2];
    }
}

// Unit vector from atom a to atom b into out; false when they coincide.
bool unit_from(int a, int b, double out[3])
{
    out[0] = atoms[b].x - atoms[a].x;
    out[1] = atoms[b].y - atoms[a].y;
    out[2] = atoms[b].z - atoms[a].z;
    const double n = std::sqrt(out[0] * out[0] + out[1] * out[1] + out[2] * out[2]);
    if (n < TINY)
        return false;
    for (int c = 0; c < 3; ++c)
        out[c] /= n;
    return true;
}

// Turns the members of substructure k about the atom centre, in the plane
// of the angle a-centre-b, until that angle is `degrees`: the members hold
// b's side, or else a's side (nothing turns when they hold neither).
void open_angle(int centre, int a, int b, int k, double degrees)
{
    const bool b_side = (atoms[b].substr & bit(k)) != 0;
    if ((atoms[a].substr & bit(k)) == 0 && !b_side)
        return;
    double ua[3], ub[3];
    if (!unit_from(centre, a, ua) || !unit_from(centre, b, ub))
        return;
    double u[3] = {ua[1] * ub[2] - ua[2] * ub[1], ua[2] * ub[0] - ua[0] * ub[2], ua[0] * ub[1] - ua[1] * ub[0]};
    const double un = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (un < TINY)
        return;   // collinear: no plane to open the angle in
    for (double& v : u)
        v /= un;
    const double target = degrees * 3.14159265358979323846 / 180.0;
    const double now = std::acos(std::clamp(ua[0] * ub[0] + ua[1] * ub[1] + ua[2] * ub[2], -1.0, 1.0));
    // Turning about u by +t carries b away from a; a's side turns the other way.
    const double pc[3] = {atoms[centre].x, atoms[centre].y, atoms[centre].z};
    turn_members(k, centre, pc, u, b_side ? target - now : now - target);
}

// An amide made from an amino group: the nitrogen's angle C-N-C(alpha) is
// the amine's (about 110 degrees), and with the amide bond's length the
// atoms across the joint crowd each other. The fragment (the members of
// substructure k) turns about the nitrogen until the nitrogen is an amide's:
// an NH nitrogen in the plane of the angle until it is the amide's 121.9
// degrees; a ring nitrogen (proline's, two carbons beside the carbonyl) until
// the carbonyl carbon lies in the plane of the two ring bonds, opposite
// them. (Opened in the plane of one angle only, proline's nitrogen stayed a
// pyramid, its phi came out near +10 degrees, and the carbonyl oxygen of the
// residue before it lay 1.7 A from the nitrogen of the residue after it.)
void open_amide_angle(int qf, int qm, int k)
{
    constexpr double kAmideAngle = 121.9;
    int c1 = 0, n = 0;
    for (int a : {qf, qm}) {
        if (atoms[a].type == 3)
            c1 = a;
        else if (atoms[a].type == 8 || atoms[a].type == 9)
            n = a;
    }
    if (c1 == 0 || n == 0)
        return;
    const int ca = neighbour_of_type(n, c1, 1);
    if (ca == 0)
        return;
    // The side that turns: the fragment holds the nitrogen's carbons (a
    // residue joined to the chain) or the carbonyl carbon (a cap).
    const bool alpha_side = (atoms[ca].substr & bit(k)) != 0;
    if ((atoms[c1].substr & bit(k)) == 0 && !alpha_side)
        return;
    const double pn[3] = {atoms[n].x, atoms[n].y, atoms[n].z};
    double a[3], b[3];
    if (!unit_from(n, c1, a) || !unit_from(n, ca, b))
        return;
    // A second carbon on the nitrogen: proline's ring carbon.
    int second = 0;
    for (int s = 0; s < MAXIAT && second == 0; ++s) {
        const int x = atoms[n].iat[s];
        if (in_table(x) && x != c1 && x != ca && atoms[x].type == 1)
            second = x;
    }
    double e[3];
    if (second != 0 && unit_from(n, second, e)) {
        // The carbonyl carbon goes where the two ring bonds point away from.
        double t[3] = {-(b[0] + e[0]), -(b[1] + e[1]), -(b[2] + e[2])};
        const double tn = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        if (tn < TINY)
            return;
        for (double& v : t)
            v /= tn;
        // Turning the carbon's side carries a onto t; turning the ring's
        // side carries t onto a.
        const double* from = alpha_side ? t : a;
        const double* to = alpha_side ? a : t;
        double u[3] = {from[1] * to[2] - from[2] * to[1], from[2] * to[0] - from[0] * to[2],
                       from[0] * to[1] - from[1] * to[0]};
        const double s = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
        const double c = std::clamp(from[0] * to[0] + from[1] * to[1] + from[2] * to[2], -1.0, 1.0);
        if (s < TINY)
            return;   // already there (or straight behind: no plane to turn in)
        for (double& v : u)
            v /= s;
        turn_members(k, n, pn, u, std::atan2(s, c));
        return;
    }
    open_angle(n, c1, ca, k, kAmideAngle);
}

// The atoms of a glycosidic link joined at qf-qm: its oxygen, the carbon
// the join bonded it to (c1) and its carbon on the other side (cn, 0 when
// it has none). False when neither joined atom is an oxygen.
bool link_atoms(int qf, int qm, int& o, int& c1, int& cn)
{
    o = atoms[qf].atnum == 8 ? qf : atoms[qm].atnum == 8 ? qm : 0;
    if (o == 0)
        return false;
    c1 = o == qf ? qm : qf;
    cn = 0;
    for (int s = 0; s < MAXIAT && cn == 0; ++s) {
        const int x = atoms[o].iat[s];
        if (in_table(x) && x != c1 && atoms[x].atnum == 6)
            cn = x;
    }
    return true;
}

// A glycosidic link made from a hydroxyl group: the oxygen's angle is the
// hydroxyl's H-O-C (about 108 degrees), and with phi and psi near 0 the
// anomeric hydrogen and the hydrogen across the link lay 1.65 A apart. The
// fragment turns about the oxygen until the angle C-O-C is a glycoside's
// 116 degrees.
void open_glycosidic_angle(int qf, int qm, int k)
{
    int o = 0, c1 = 0, cn = 0;
    if (!link_atoms(qf, qm, o, c1, cn))
        return;
    if (cn != 0)
        open_angle(o, c1, cn, k, 116.0);
}

// The closest approach of two atoms that are neither bonded nor bonded to
// one atom, over the atoms of the table.
double closest_contact()
{
    const auto near_in_graph = [](int a, int b) {
        for (int s = 0; s < MAXIAT; ++s) {
            const int x = atoms[a].iat[s];
            if (x == b)
                return true;
            for (int t = 0; in_table(x) && t < MAXIAT; ++t)
                if (atoms[x].iat[t] == b)
                    return true;
        }
        return false;
    };
    double best = 1e30;
    for (int a = 1; a <= natom; ++a) {
        if (atoms[a].type == 0 || atoms[a].atnum == 0)
            continue;
        for (int b = a + 1; b <= natom; ++b) {
            if (atoms[b].type == 0 || atoms[b].atnum == 0)
                continue;
            const double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
            const double d = dx * dx + dy * dy + dz * dz;
            if (d < best && !near_in_graph(a, b))
                best = d;
        }
    }
    return std::sqrt(best);
}

// A link to a primary hydroxyl (O6 on its CH2) has a third torsion, about
// C5-C6, that phi and psi leave as the library has it: with phi and psi
// near 0 it laid a hydrogen of C6 1.38 A from a hydrogen across the link.
// The link takes the staggered position of the three whose closest
// contact is farthest.
void stagger_primary_link(int qf, int qm)
{
    int o = 0, c1 = 0, cn = 0;
    if (!link_atoms(qf, qm, o, c1, cn))
        return;
    if (cn == 0)
        return;
    int hydrogens = 0, c5 = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        const int x = atoms[cn].iat[s];
        if (!in_table(x) || atoms[x].type == 0)
            continue;
        if (atoms[x].atnum == 1)
            ++hydrogens;
        else if (x != o && atoms[x].atnum == 6)
            c5 = x;
    }
    if (hydrogens != 2 || c5 == 0)
        return;
    int ref = 0;
    for (int s = 0; s < MAXIAT && ref == 0; ++s) {
        const int x = atoms[c5].iat[s];
        if (in_table(x) && x != cn && atoms[x].type != 0 && atoms[x].atnum > 1)
            ref = x;
    }
    if (ref == 0)
        return;
    double best_angle = measure_dihedral(o, cn, c5, ref), best_far = closest_contact();
    for (double angle : {60.0, 180.0, -60.0}) {
        rotbond(o, cn, c5, ref, angle);
        const double far = closest_contact();
        if (far > best_far) {
            best_far = far;
            best_angle = angle;
        }
    }
    rotbond(o, cn, c5, ref, best_angle);
}

// A hydroxyl hydrogen that a join left within 1.5 A of another atom (not
// its oxygen or that oxygen's carbon; a hydrogen bond is longer) turns
// about its C-O bond, in steps of 30 degrees, to where the nearest other
// atom is farthest. Once the glycosidic torsions are set, the hydroxyls of
// the two rings next to the link may point into each other (two hydrogens
// 0.97 A apart in Glc(b1-4)Gal(b1-4)Man).
void turn_crowded_hydroxyls()
{
    constexpr double kCrowded = 1.5, kStep = 30.0 * 3.14159265358979323846 / 180.0;
    const auto nearest = [](int h, int o, int c) {
        double best = 1e30;
        for (int i = 1; i <= natom; ++i) {
            if (i == h || i == o || i == c || atoms[i].type == 0 || atoms[i].atnum == 0)
                continue;
            const double dx = atoms[i].x - atoms[h].x, dy = atoms[i].y - atoms[h].y, dz = atoms[i].z - atoms[h].z;
            best = std::min(best, dx * dx + dy * dy + dz * dz);
        }
        return std::sqrt(best);
    };
    for (int h = 1; h <= natom; ++h) {
        if (atoms[h].type == 0 || atoms[h].atnum != 1)
            continue;
        const int o = atoms[h].iat[0];
        if (!in_table(o) || atoms[o].atnum != 8)
            continue;
        int c = 0, heavy = 0;
        for (int s = 0; s < MAXIAT; ++s) {
            const int x = atoms[o].iat[s];
            if (in_table(x) && x != h && atoms[x].atnum > 1) {
                c = x;
                ++heavy;
            }
        }
        if (heavy != 1 || atoms[c].atnum != 6 || nearest(h, o, c) >= kCrowded)
            continue;
        double u[3];
        if (!unit_from(c, o, u))
            continue;
        const double po[3] = {atoms[o].x, atoms[o].y, atoms[o].z};
        const double start[3] = {atoms[h].x, atoms[h].y, atoms[h].z};
        double best_far = -1.0, best[3] = {start[0], start[1], start[2]};
        for (int step = 0; step < 12; ++step) {
            const double t = step * kStep;
            atoms[h].x = start[0];
            atoms[h].y = start[1];
            atoms[h].z = start[2];
            double r[3];
            turned_offset(h, po, u, std::cos(t), std::sin(t), r);
            const double p[3] = {po[0] + r[0], po[1] + r[1], po[2] + r[2]};
            atoms[h].x = p[0];
            atoms[h].y = p[1];
            atoms[h].z = p[2];
            const double far = nearest(h, o, c);
            if (far > best_far) {
                best_far = far;
                best[0] = p[0];
                best[1] = p[1];
                best[2] = p[2];
            }
        }
        atoms[h].x = best[0];
        atoms[h].y = best[1];
        atoms[h].z = best[2];
    }
}

// 3 x 3 rotations, rows first.
struct Rot {
    double m[3][3];
};

Rot identity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}; }

Rot product(const Rot& a, const Rot& b)
{
    Rot r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                r.m[i][j] += a.m[i][k] * b.m[k][j];
    return r;
}

Rot transpose(const Rot& a)
{
    Rot r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            r.m[i][j] = a.m[j][i];
    return r;
}

void apply(const Rot& r, const double in[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = r.m[i][0] * in[0] + r.m[i][1] * in[1] + r.m[i][2] * in[2];
}

// The turn about z and then about y that brings v onto +x
// (x' = c x + s y, y' = c y - s x; then x' = c x + s z, z' = c z - s x).
Rot onto_x(const double v[3])
{
    Rot r = identity();
    double x = v[0];
    const double r1 = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    if (r1 >= TINY) {
        const double c = v[0] / r1, s = v[1] / r1;
        r = {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
        x = r1;
    }
    const double r2 = std::sqrt(x * x + v[2] * v[2]);
    if (r2 >= TINY) {
        const double c = x / r2, s = v[2] / r2;
        r = product(Rot{{{c, 0, s}, {0, 1, 0}, {-s, 0, c}}}, r);
    }
    return r;
}

void position(int a, double p[3])
{
    p[0] = atoms[a].x;
    p[1] = atoms[a].y;
    p[2] = atoms[a].z;
}

// Substructure chosen by Erase, Show Dummy Atoms and Don't Minimize: the
// only one in use, else the lowest 1..31 of the atom at selected place 1.
// -1 when that atom is in the main structure only or no atom is selected.
int chosen_substructure()
{
    if (used_count() == 1)
        return only_used();
    const int a = selected[1];
    if (!in_table(a))
        return -1;
    return lowest_in(atoms[a].substr, 1);
}

int toggle_flag(uint32_t flag, const char* caption)
{
    if (used_count() == 0) {
        show_error(" No substructures present", caption);
        return 0;
    }
    const bool several = used_count() > 1;
    const int k = chosen_substructure();
    if (k < 0)
        return 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].substr & bit(k))
            atoms[i].flags ^= flag;
    if (several)
        selected[1] = 0;
    return 1;
}

} // namespace

void set_structure_title(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        std::snprintf(title, sizeof title, "%s", "untitled");
    else
        std::snprintf(title, sizeof title, "%.*s", TITLE_CHARS, text);
}

int begin_substructure()
{
    const int first = selected[1];
    if (!in_table(first)) {
        show_error("You must select at least one atom in the substructure you wish to create.",
                   "Substructure Setup");
        return -1;
    }
    int k = -1;
    for (int n = 0; n < MAXSUBSTR && k < 0; ++n)
        if (substr.used[n] == 0)
            k = n;
    // Every atom's membership is a 32-bit mask: there is no 33rd number.
    if (k < 0) {
        show_error("All 32 substructures are in use; erase one before creating another.", "Substructure Setup");
        return -1;
    }
    // mark_side clears its bit everywhere first; keep the other bits of every mask.
    substr.used[k] = 1;
    const int second = in_table(selected[2]) ? selected[2] : 0;
    mark_side(first, second, k);
    atoms[first].substr = bit(k);
    substr.cur = k;
    return k;
}

void end_substructure(int k, const char* name)
{
    if (k >= 0 && k < MAXSUBSTR && name != nullptr)
        std::snprintf(substr.name[k], sizeof substr.name[k], "%.*s", SUBSTR_NAME_CHARS, name);
    substr.cur = -1;
}

int collect_attach_atoms(int list[4])
{
    int n = 0;
    for (int k = 0; k < 4; ++k)
        list[k] = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].flags & AP_FG) {
            if (n < 4)
                list[n] = i;
            ++n;
        }
    return n;
}

int connect_substructure(int link, int ringflag, float phi, float psi)
{
    if (in_table(selected[1]) && in_table(selected[2])) {
        join_substructure(link, ringflag, phi, psi);
        return 0;
    }
    int list[4];
    if (collect_attach_atoms(list) < 4) {
        show_error("Error finding substructure", "Error");
        return 0;
    }
    return 1;
}

int join_substructure(int link, int ringflag, float phi, float psi)
{
    int m = selected[1], f = selected[2];
    if (!in_table(m) || !in_table(f)) {
        show_error(" No substructures present", "Substructure connect");
        return 0;
    }
    int k = lowest_in(atoms[m].substr, 1);
    if (k < 0) {
        std::swap(m, f);
        k = lowest_in(atoms[m].substr, 1);
    }
    if (k < 0) {
        show_error(" No substructures present", "Substructure connect");
        return 0;
    }
    const int qf = first_neighbour(f), qm = first_neighbour(m);
    // Each attach atom stands for the bond to be made: it needs the atom on
    // its other end, and the two sides must be different atoms.
    if (!in_table(qf) || !in_table(qm) || qf == qm || qf == m || qm == f ||
        (atoms[f].substr & bit(k)) != 0) {
        show_error("Select one attach atom in the fragment and one in the rest of the structure.",
                   "Substructure connect");
        return 0;
    }
    substr.cur = k;

    // Turn the fragment so that M->QM points along QF->F, with M 0.5 A from
    // QF; an amide bond (a carbonyl carbon and a nitrogen, as the peptide
    // and cap joins make) gets its own length, 1.335 A, M standing that much
    // less the M-QM bond from QF (the 0.5 A step left it 1.51 A, some 20
    // kcal/mol of stretching in a tripeptide, and 1.85 A after a cap).
    double pm[3], pqm[3], pf[3], pqf[3];
    position(m, pm);
    position(qm, pqm);
    position(f, pf);
    position(qf, pqf);
    const double vm[3] = {pqm[0] - pm[0], pqm[1] - pm[1], pqm[2] - pm[2]};
    const double vf[3] = {pf[0] - pqf[0], pf[1] - pqf[1], pf[2] - pqf[2]};
    const Rot rot = product(transpose(onto_x(vf)), onto_x(vm));
    const Rot back = transpose(onto_x(vf));
    const auto amide_end = [](int a, int b) {
        return atoms[a].type == 3 && (atoms[b].type == 8 || atoms[b].type == 9);
    };
    // A glycosidic link (an anomeric carbon and a hydroxyl oxygen) is made
    // 1.42 A long, as a glycoside's C1-O; the 0.5 A step left it 1.48 A.
    const bool glycosidic = link >= 11 && link <= 19 && (atoms[qf].atnum == 8 || atoms[qm].atnum == 8);
    double reach = 0.5;
    if (amide_end(qf, qm) || amide_end(qm, qf) || glycosidic) {
        constexpr double kAmideBond = 1.335, kGlycosidicBond = 1.42;
        // M may be a heavy atom (the hydroxyl oxygen of a cap's acid),
        // longer from QM than the bond is to be: it then stands behind QF.
        const double length = glycosidic ? kGlycosidicBond : kAmideBond;
        reach = length - std::sqrt(vm[0] * vm[0] + vm[1] * vm[1] + vm[2] * vm[2]);
    }
    const double step_in[3] = {reach, 0.0, 0.0};
    double step[3];
    apply(back, step_in, step);
    for (int i = 1; i <= natom; ++i) {
        if (!(atoms[i].substr & bit(k)))
            continue;
        const double d[3] = {atoms[i].x - pm[0], atoms[i].y - pm[1], atoms[i].z - pm[2]};
        double r[3];
        apply(rot, d, r);
        atoms[i].x = pqf[0] + step[0] + r[0];
        atoms[i].y = pqf[1] + step[1] + r[1];
        atoms[i].z = pqf[2] + step[2] + r[2];
    }

    // The attach atoms (and dummies) go; QM loses its hydrogens, which are
    // made again once the bond is there. Slots are read before each delete.
    int gone_f[MAXIAT] = {}, gone_m[MAXIAT] = {};
    for (int s = 0; s < MAXIAT; ++s) {
        const int a = atoms[qf].iat[s], b = atoms[qm].iat[s];
        if (in_table(a)) {
            const int t = atoms[a].type;
            if (a == f || t == 21 || t == 23 || t == 24)
                gone_f[s] = a;
        }
        if (in_table(b)) {
            const int t = atoms[b].type;
            if (b == m || t == 5 || t == 21 || t == 23 || t == 24)
                gone_m[s] = b;
        }
    }
    const int last = natom;   // delete_atom lowers natom; the records stay until compaction
    for (int s = 0; s < MAXIAT; ++s) {
        if (gone_f[s] != 0 && atoms[gone_f[s]].type != 0)
            delete_atom(gone_f[s]);
        if (gone_m[s] != 0 && atoms[gone_m[s]].type != 0)
            delete_atom(gone_m[s]);
    }
    const int keep_natom = natom;
    natom = last;   // the slots of deleted records are empty; geometry needs the numbers as they are
    make_bond(qf, qm, 1);
    if (link >= 0 && link <= 10) {
        open_amide_angle(qf, qm, k);
        find_amide_pair(qf, qm, link, ringflag);
    }
    else if (link >= 11 && link <= 19) {
        open_glycosidic_angle(qf, qm, k);
        set_link_geometry(qf, qm, link, phi, psi);
        stagger_primary_link(qf, qm);
        turn_crowded_hydroxyls();
    }
    const uint32_t from = atoms[qm].substr, to = atoms[qf].substr;
    for (int i = 1; i <= last; ++i)
        if (atoms[i].type != 0 && atoms[i].substr == from)
            atoms[i].substr = to;
    natom = keep_natom;
    release_empty_substructures();

    selected[1] = selected[2] = 0;
    substr.cur = -1;
    compact_atoms();
    remove_lone_pairs(0);
    show_status(type_atoms());
    show_status(add_hydrogens());
    return 1;
}

void find_amide_pair(int qf, int qm, int geometry, int ringflag)
{
    if (!in_table(qf) || !in_table(qm))
        return;
    int c1 = 0, n = 0;
    for (int a : {qf, qm}) {
        const int t = atoms[a].type;
        if (t == 3)
            c1 = a;
        else if (t == 8 || t == 9)
            n = a;
    }
    if (c1 == 0 || n == 0)
        return;
    int ca = 0;
    for (int s = 0; s < MAXIAT && ca == 0; ++s) {
        const int x = atoms[n].iat[s];
        if (in_table(x) && atoms[x].type == 1 && neighbour_of_type(x, 0, 3) != 0)
            ca = x;
    }
    const int o1 = neighbour_of_type(c1, 0, 7);
    if (ca == 0 && o1 != 0) {
        // A residue whose amino group stands on a carbon without the
        // carbonyl (beta-alanine, GABA): its amide is made trans all the
        // same, or the new residue lies where the placement left it,
        // through the chain.
        const int cn = neighbour_of_type(n, c1, 1);
        if (cn != 0) {
            rotbond(cn, n, c1, o1, 0.0);
            atoms[n].type = 9;
        }
        return;
    }
    if (ca == 0 || o1 == 0)
        return;
    rotbond(ca, n, c1, o1, 0.0);
    atoms[n].type = 9;
    const int c2 = neighbour_of_type(ca, 0, 3);
    const int o2 = neighbour_of_type(c2, 0, 7);
    struct Pair {
        double first, second;
    };
    static const Pair table[] = {{134.0, -62.0}, {0.0, 180.0}, {90.0, -20.0}, {-90.0, -20.0}};
    if (geometry < 0 || geometry > 3 || c2 == 0)
        return;
    if (o2 != 0)
        rotbond(o2, c2, ca, n, table[geometry].first);
    // The ring flag comes with proline's and hydroxyproline's codes; a cap
    // joined to their nitrogen brings none, and turning phi about a ring
    // bond tore the ring (Acet-Pro-NME started at 21000 kcal/mol).
    if (!ringflag && !in_small_ring(n, ca)) {
        rotbond(c2, ca, n, c1, table[geometry].second);
        return;
    }
    // A ring nitrogen's phi is its ring's, and its ring carbon stands cis to
    // the alpha carbon before it: the residue before takes psi 135 degrees
    // (O-C-CA-N -45), the beta region open to a residue before proline,
    // whatever the backbone chosen. With the library's psi of the first
    // residue (about +20) its amino nitrogen lay on that ring carbon; with a
    // helix's psi (-46) its amino hydrogens, or in a longer chain the
    // backbone before it, did (some 1800 kcal/mol under QFX).
    constexpr double kBeforeRingNitrogen = -45.0;
    static const int amino[] = {8, 9};
    const int cp = neighbour_of_type(c1, n, 1);
    const int np = cp != 0 ? neighbour_of_type(cp, 0, amino, 2) : 0;
    if (np != 0)
        rotbond(o1, c1, cp, np, kBeforeRingNitrogen);
}

void set_link_geometry(int a, int b, int link, float phi, float psi)
{
    if (!in_table(a) || !in_table(b))
        return;
    if (atoms[a].type == 1)
        std::swap(a, b);
    const int h1 = neighbour_of_type(b, a, 5);
    const int cn = neighbour_of_type(a, b, 1);
    if (h1 == 0 || cn == 0)
        return;
    if (link != LINK_ALPHA_GLYCOSIDIC && link != LINK_BETA_GLYCOSIDIC)
        return;
    rotbond(h1, b, a, cn, phi);
    // The higher-numbered of Cn's first two hydrogens; without one there is
    // no fourth atom for psi.
    int hs[2] = {0, 0}, nh = 0;
    for (int s = 0; s < MAXIAT && nh < 2; ++s) {
        const int x = atoms[cn].iat[s];
        if (in_table(x) && atoms[x].type == 5)
            hs[nh++] = x;
    }
    if (nh == 0)
        return;
    const int h = nh == 2 && hs[1] > hs[0] ? hs[1] : hs[0];
    rotbond(b, a, cn, h, psi);
}

int erase_substructure()
{
    const char* caption = "Substructure Delete";
    if (used_count() == 0) {
        show_error(" No substructures present", caption);
        return 0;
    }
    int k = -1;
    if (used_count() == 1) {
        k = only_used();
        // The only structure there is: everything would go.
        if (natom > 0 && !ask_erase("This will erase all current structures.\n Are you sure you want to do this?\n"))
            return 0;
    } else {
        const int a = selected[1];
        if (!in_table(a))
            return 0;
        k = lowest_in(atoms[a].substr, 1);
        if (k < 0) {
            show_error("Trying to delete main structure. This is not allowed.", caption);
            return 0;
        }
    }
    substr.used[k] = 0;
    substr.name[k][0] = '\0';
    const int last = natom;
    for (int i = 1; i <= last; ++i)
        if (atoms[i].type != 0 && (atoms[i].substr & bit(k)))
            delete_atom(i);
    selected[1] = 0;
    substr.cur = -1;
    return 1;
}

int toggle_substructure_hidden() { return toggle_flag(DF_HIDDEN, "Substructure Hide"); }

int toggle_substructure_fixed() { return toggle_flag(DF_NOMIN, "Substructure Minimize"); }

namespace {

// Brings substructure g into the frame of its bond p-q: p at the origin, q on
// +x, r (q's other neighbour) in the xy plane; `ry_positive` puts r on the
// +y side, otherwise on the -y side.
void align_ring(int g, int p, int q, int r, bool ry_positive)
{
    const uint32_t b = bit(g);
    double o[3];
    position(p, o);
    double vq[3] = {atoms[q].x - o[0], atoms[q].y - o[1], atoms[q].z - o[2]};
    Rot turn = onto_x(vq);
    double rq[3];
    apply(turn, vq, rq);
    double vr[3] = {atoms[r].x - o[0], atoms[r].y - o[1], atoms[r].z - o[2]};
    double rr[3];
    apply(turn, vr, rr);
    // About x so that r has no z (y' = c y + s z, z' = c z - s y).
    const double len = std::sqrt(rr[1] * rr[1] + rr[2] * rr[2]);
    if (len >= TINY) {
        const double c = rr[1] / len, s = rr[2] / len;
        turn = product(Rot{{{1, 0, 0}, {0, c, s}, {0, -s, c}}}, turn);
    }
    apply(turn, vq, rq);
    apply(turn, vr, rr);
    double flip[3] = {1.0, 1.0, 1.0};
    if (rq[0] < 0.0) {
        flip[0] = -flip[0];
        flip[2] = -flip[2];
    }
    const bool wrong_side = ry_positive ? rr[1] < 0.0 : rr[1] > 0.0;
    if (wrong_side) {
        flip[1] = -flip[1];
        flip[2] = -flip[2];
    }
    for (int i = 1; i <= natom; ++i) {
        if (!(atoms[i].substr & b))
            continue;
        const double d[3] = {atoms[i].x - o[0], atoms[i].y - o[1], atoms[i].z - o[2]};
        double t[3];
        apply(turn, d, t);
        atoms[i].x = t[0] * flip[0];
        atoms[i].y = t[1] * flip[1];
        atoms[i].z = t[2] * flip[2];
    }
    atoms[p].x = atoms[p].y = atoms[p].z = 0.0;
}

int other_neighbour(int a, int not_this)
{
    for (int s = 0; s < MAXIAT; ++s) {
        const int m = atoms[a].iat[s];
        if (in_table(m) && m != not_this)
            return m;
    }
    return 0;
}

} // namespace

int fuse_rings()
{
    const int a = selected[1], b = selected[2], d = selected[3], e = selected[4];
    if (!in_table(a) || !in_table(b) || !in_table(d) || !in_table(e)) {
        show_error("You must select four atoms for ring fusion", "Error");
        return 0;
    }
    const int c = other_neighbour(b, a), f = other_neighbour(e, d);
    const int g = lowest_in(atoms[a].substr, 0), h = lowest_in(atoms[d].substr, 0);
    // Each ring is turned as a whole: they must be two different substructures
    // and each chosen pair a bond with a further ring atom beyond it.
    if (c == 0 || f == 0 || g < 0 || h < 0 || g == h || (atoms[a].substr & bit(h)) || (atoms[d].substr & bit(g))) {
        show_error("Select a bond of one ring and a bond of a ring in another substructure for ring fusion", "Error");
        return 0;
    }
    align_ring(g, a, b, c, true);
    align_ring(h, d, e, f, false);

    // The second ring's bonds move from d and e onto a and b.
    int dn[MAXIAT] = {}, en[MAXIAT] = {};
    for (int s = 0; s < MAXIAT; ++s) {
        const int x = atoms[d].iat[s], y = atoms[e].iat[s];
        dn[s] = in_table(x) && x != e ? x : 0;
        en[s] = in_table(y) && y != d ? y : 0;
    }
    for (int s = 0; s < MAXIAT; ++s) {
        if (dn[s] != 0 && dn[s] != a && dn[s] != b)
            make_bond(dn[s], a, 1);
        if (en[s] != 0 && en[s] != a && en[s] != b)
            make_bond(en[s], b, 1);
    }
    const uint32_t mask = atoms[a].substr;
    for (int i = 1; i <= natom; ++i)
        atoms[i].substr = mask;
    delete_atom(d);
    if (atoms[e].type != 0)
        delete_atom(e);
    release_empty_substructures();
    for (int k = 1; k <= 4; ++k)
        selected[k] = 0;
    substr.cur = -1;
    compact_atoms();
    remove_lone_pairs(0);
    show_status(add_hydrogens());
    return 1;
}
