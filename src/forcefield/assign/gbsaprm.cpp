// GB/SA parameters and Born radii.
#include "forcefield/assign/gbsaprm.h"

#include <cmath>
#include <vector>

#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"

namespace {

// A sphere has volume FOUR_PI_3 r^3 and a cap of height h on it PI_3 h^2 (3r - h); the Still
// volumes use both.
constexpr double FOUR_PI_3 = 4.1887902047863905;
constexpr double PI_3 = 1.0471975511965976;
constexpr double DEG_TO_RAD = 0.017453292519944003;
constexpr double PI = 3.141592653589793;

bool lone_pair(int a) { return atoms[a].type_qfx == 20; }

// Counts the filled slots among the first four whatever their bond order, so a coordinated bond
// counts here too.
int first_four_neighbours(int a)
{
    int n = 0;
    for (int s = 0; s < 4; ++s)
        n += atoms[a].iat[s] != 0;
    return n;
}

// An element outside the list gets 0. In hct_radii its scaled radius sk is then 0, both
// integration limits become 1/r and its pair term vanishes, so it does not descreen other atoms.
double hct_scale(int a)
{
    if (atoms[a].atnum != 1 && lone_pair(a))
        return 0.85;
    switch (atoms[a].atnum) {
    case 1: return 0.85;
    case 6: return 0.72;
    case 7: return 0.79;
    case 8: return 0.85;
    case 9: return 0.88;
    case 15: return 0.86;
    case 16: return 0.96;
    case 26: return 0.88;
    default: return 0.0;
    }
}

double sq(double x) { return x * x; }

double dist2(int a, int b)
{
    return sq(atoms[a].x - atoms[b].x) + sq(atoms[a].y - atoms[b].y) + sq(atoms[a].z - atoms[b].z);
}

// Reference length of the force-field bond a-b; 0 when there is none.
double ref_length(int a, int b)
{
    // An index past the end of bond_r0 also gives 0, which the volume loop treats as nothing to
    // subtract.
    const int e = find_ff_bond(a, b);
    return e >= 0 && static_cast<std::size_t>(e) < bond_r0.size() ? bond_r0[static_cast<std::size_t>(e)] : 0.0;
}

// Works from reference bond lengths and angles, not coordinates, so the bond and angle parameters
// must be assigned first. All volumes are finished before any sum starts, because each bonded term
// uses the volume of the partner atom.
void still_volumes_and_sums()
{
    GbsaArrays& w = gbsawork;
    for (int i = 1; i <= natom; ++i) {
        if (lone_pair(i))
            continue;
        const double r = w.rsolv[i];
        w.vsolv[i] = FOUR_PI_3 * r * r * r;
        for (int s = 0; s < MAXIAT; ++s) {
            const int k = atoms[i].iat[s];
            if (k == 0 || atoms[i].bo[s] == 9 || lone_pair(k))
                continue;
            const double b = 1.01 * ref_length(i, k);
            if (b <= 0.0 || r <= 0.0)
                continue;
            // The sphere of neighbour k cuts a cap of height h off atom i. With both radii 1.9 and
            // b = 1.5, ratio is -2.25 / 5.7 = -0.395 and h = 1.15, which is r - b/2 as expected
            // for equal spheres.
            const double ratio = (sq(w.rsolv[k]) - r * r - b * b) / (2.0 * r * b);
            const double h = r * (1.0 + ratio);
            w.vsolv[i] -= PI_3 * h * h * (3.0 * r - h);
        }
    }
    // The self term is negative: a radius of 1.9 gives -166.03 / (1.9 - 0.09 + 0.073) = -88.17.
    // Terms with a positive volume added later bring the sum nearer to zero, which means a larger
    // Born radius.
    for (int i = 1; i <= natom; ++i)
        if (!lone_pair(i))
            w.gpol[i] = -0.5 * GB_ELECTRIC / (w.rsolv[i] + gbsa.offset + gbsa.p1);
    for (int e = 0; e < ffbonds.nffbond; ++e) {
        const int a = ffbonds.b[e][0], b = ffbonds.b[e][1];
        const double r0 = static_cast<std::size_t>(e) < bond_r0.size() ? bond_r0[static_cast<std::size_t>(e)] : 0.0;
        if (lone_pair(a) || lone_pair(b) || r0 <= 0.0)
            continue;
        const double r4 = sq(sq(r0));
        w.gpol[a] += gbsa.p2 * w.vsolv[b] / r4;
        w.gpol[b] += gbsa.p2 * w.vsolv[a] / r4;
    }
    for (int e = 0; e < angles.nangle; ++e) {
        const int a = angles.a[e][0], b = angles.a[e][1], c = angles.a[e][2];
        if (lone_pair(a) || lone_pair(b) || lone_pair(c))
            continue;
        // The 1-3 term has full weight at first; a slot of a that holds c sets it to 0, and one
        // that holds another neighbour shared with c sets it to 0.5.
        double f = 1.0;
        for (int s = 0; s < MAXIAT; ++s) {
            const int m = atoms[a].iat[s];
            if (m == 0)
                continue;
            if (m == c) {
                f = 0.0;
            } else if (m != b) {
                for (int t = 0; t < MAXIAT; ++t)
                    if (atoms[c].iat[t] == m)
                        f = 0.5;
            }
        }
        const double rab = ref_length(a, b), rbc = ref_length(b, c);
        const double theta = static_cast<std::size_t>(e) < angle_theta0.size()
                                 ? angle_theta0[static_cast<std::size_t>(e)] * DEG_TO_RAD
                                 : 0.0;
        // The law of cosines gives the squared 1-3 distance: two lengths of 1.5 at 109.5 degrees
        // give about 6.0. When both lengths are 0 so is d2, and the angle is skipped before the
        // division.
        const double d2 = rab * rab + rbc * rbc - 2.0 * rab * rbc * std::cos(theta);
        if (d2 <= 0.0)
            continue;
        w.gpol[a] += f * gbsa.p3 * w.vsolv[c] / (d2 * d2);
        w.gpol[c] += f * gbsa.p3 * w.vsolv[a] / (d2 * d2);
    }
}

// Adds the distance-dependent pair terms to the bonded sums in gpol and inverts the result. It
// works on a local copy, so gpol can be reused for the next set of coordinates.
void still_radii()
{
    GbsaArrays& w = gbsawork;
    // nbmark is a shared work array; an old entry equal to the current atom number would wrongly
    // drop a pair.
    for (int i = 0; i <= natom; ++i)
        nbmark[static_cast<std::size_t>(i)] = 0;
    for (int i = 1; i <= natom; ++i) {
        if (lone_pair(i))
            continue;
        double g = w.gpol[i];
        // Stamping with i excludes the atom itself, its bonded neighbours and its 1-3 partners,
        // and saves clearing the array for every atom. Coordinated neighbours are not stamped
        // through their bond.
        nbmark[static_cast<std::size_t>(i)] = i;
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[i].iat[s] != 0 && atoms[i].bo[s] != 9)
                nbmark[static_cast<std::size_t>(atoms[i].iat[s])] = i;
        for (int s = 0; s < count13[static_cast<std::size_t>(i)]; ++s)
            nbmark[static_cast<std::size_t>(partners13[s][i])] = i;
        for (int k = 1; k <= natom; ++k) {
            if (nbmark[static_cast<std::size_t>(k)] == i || lone_pair(k))
                continue;
            const double r2 = dist2(i, k);
            if (r2 == 0.0)
                continue;   // the pair term vanishes as r^4 when atoms meet
            // The contact factor falls smoothly below 1 when ratio is under 1/p5, about 0.797. At
            // a ratio of 0.4 the cosine is close to 0 and ccf is about 0.25; at the limit the
            // cosine is -1, so both branches meet at 1.
            const double ratio = r2 / sq(w.rsolv[i] + w.rsolv[k]);
            const double ccf = ratio > 1.0 / gbsa.p5 ? 1.0 : sq(0.5 * (1.0 - std::cos(ratio * PI * gbsa.p5)));
            g += gbsa.p4 * ccf * w.vsolv[k] / (r2 * r2);
        }
        // A sum that is not below -0.5 * electric / GB_BORN_MAX (an atom
        // descreened past its own self term) would give an infinite or
        // negative radius: it takes the largest radius instead.
        const double gcap = -0.5 * GB_ELECTRIC / GB_BORN_MAX;
        // For example, g = -55.34 gives a radius of 3.0; gcap itself is about -5.53.
        w.rborn[i] = g < gcap ? -0.5 * GB_ELECTRIC / g : GB_BORN_MAX;
    }
}

// Starts from the inverse of the atom's own reduced radius and subtracts half a descreening term
// per other atom. Bonded atoms are not excluded, so no neighbour list is needed. The result is
// never below ri unless the upper limit applies.
void hct_radii()
{
    GbsaArrays& w = gbsawork;
    for (int i = 1; i <= natom; ++i) {
        if (lone_pair(i))
            continue;
        const double ri = w.rsolv[i] + gbsa.offset;
        double sum = 1.0 / ri;
        for (int k = 1; k <= natom; ++k) {
            if (k == i || lone_pair(k))
                continue;
            const double r = std::sqrt(dist2(i, k));
            const double sk = (w.rsolv[k] + gbsa.offset) * w.shct[k];
            // When the scaled sphere of k lies wholly inside atom i it displaces no solvent, and
            // the pair is skipped.
            if (!(ri < r + sk))
                continue;
            // The integral starts at the surface of atom i if the sphere of k reaches inside it:
            // with ri = 1.81, r = 1.5 and sk = 1.3, r - sk is 0.2, so lik is 1/1.81 and uik is
            // 1/2.8.
            const double lik = 1.0 / (r - sk > ri ? r - sk : ri);
            const double uik = 1.0 / (r + sk);
            const double term = lik - uik + 0.25 * r * (uik * uik - lik * lik) + (0.5 / r) * std::log(uik / lik) +
                                (0.25 * sk * sk / r) * (lik * lik - uik * uik);
            sum -= 0.5 * term;
        }
        // A sum at or below 1/GB_BORN_MAX is an atom buried beyond what the
        // pair sum describes: the largest radius, not the 1/sum that turns
        // negative (and would fall back to the smallest).
        if (!(sum > 1.0 / GB_BORN_MAX))
            w.rborn[i] = GB_BORN_MAX;
        else
            w.rborn[i] = ri > 1.0 / sum ? ri : 1.0 / sum;
    }
}

} // namespace

double gbsa_solvation_radius(int a)
{
    const int z = atoms[a].atnum;
    const int nb = first_four_neighbours(a);
    if (z == 1) {
        // Only the first slot of a hydrogen is read; an empty one leads to the general value 1.25.
        const int h = atoms[a].iat[0];
        const int hz = h != 0 ? atoms[h].atnum : 0;
        return hz == 7 ? 1.15 : hz == 8 ? 1.05 : 1.25;
    }
    if (lone_pair(a))
        return 0.8;
    switch (z) {
    case 3: return 1.432;
    case 6: return nb == 3 ? 1.875 : nb == 2 ? 1.825 : 1.9;
    case 7: return nb == 4 ? 1.625 : nb == 1 ? 1.6 : 1.7063;
    case 8: return nb == 1 ? 1.48 : 1.535;
    case 9: return 1.47;
    case 10: return 1.39;
    case 11: return 1.992;
    case 12: return 1.7;
    case 14: return 1.8;
    case 15: return 1.87;
    case 16: return 1.775;
    case 17: return 1.735;
    case 18: return 1.7;
    case 19: return 2.123;
    case 20: return 1.817;
    case 35: return 1.9;
    case 36: return 1.812;
    case 37: return 2.26;
    case 53: return 2.1;
    case 54: return 1.967;
    case 55: return 2.507;
    case 56: return 2.188;
    default: return 0.0;
    }
}

// Call it after the bond and angle parameters and before born_radii. The constants are set first
// because the Still sums read them.
int kgbsa(Status& st)
{
    gbsa.offset = -0.09;
    gbsa.p1 = 0.073;
    gbsa.p2 = 0.921;
    gbsa.p3 = 6.211;
    gbsa.p4 = 15.236;
    gbsa.p5 = 1.254;
    GbsaArrays& w = gbsawork;
    for (int i = 1; i <= natom; ++i) {
        if (gbsa.method == GB_HCT) {
            w.asolv[i] = 0.0054;
            w.shct[i] = hct_scale(i);
        } else if (gbsa.method == GB_STILL) {
            w.asolv[i] = 0.0049;
        }
    }
    for (int i = 1; i <= natom; ++i) {
        w.rsolv[i] = gbsa_solvation_radius(i);
        if (w.rsolv[i] == 0.0) {
            // Without a radius the volumes and Born radii would divide by
            // zero: solvation is left out of this calculation.
            st.warn("Error - Atom not available for GB/SA", "Error");
            // Atoms after the failing one keep their old radii, and born_radii does not test this
            // switch itself.
            ffterms.use_gbsa = 0;
            return 0;
        }
    }
    if (gbsa.method == GB_STILL)
        still_volumes_and_sums();
    return 1;
}

// Needs a successful kgbsa and must be called again when coordinates change. Any other method
// value leaves rborn as it was.
void born_radii()
{
    if (gbsa.method == GB_STILL)
        still_radii();
    else if (gbsa.method == GB_HCT)
        hct_radii();
}
