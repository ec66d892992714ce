// Z-matrix ordering, writer and the conversion back to Cartesian
// coordinates. Measurements and the back-conversion run in double precision:
// a Z-matrix of a large molecule read back must keep its interatomic
// distances to 1e-4 A, which single-precision arc cosines of near-straight
// angles do not give.
#include "formats/zmatrix.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "base/vec3.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "ui/msgbox.h"

namespace {

Vec3 pos(int i) { return {atoms[i].x, atoms[i].y, atoms[i].z}; }
constexpr double RAD = 57.29577951308232;

double distance(int i, int j) { return norm(pos(i) - pos(j)); }

double angle_deg(int i, int j, int k) { return angle_rad(pos(i), pos(j), pos(k)) * RAD; }

// Torsion i-j-k-l in degrees with the sign of dihedral_angle.
double torsion_deg(int i, int j, int k, int l)
{
    // The atan2 form keeps full accuracy near 0 and 180 degrees, where an arc cosine loses it.
    // Dividing by the length of b2 gives y and x the same scale, |n1||n2| times sine and cosine.
    // If three consecutive atoms lie exactly on a line, both terms are 0 and the torsion is
    // reported as 0.
    const Vec3 b1 = pos(j) - pos(i), b2 = pos(k) - pos(j), b3 = pos(l) - pos(k);
    const Vec3 n1 = cross(b1, b2), n2 = cross(b2, b3);
    double m = norm(b2);
    if (m == 0.0)
        return 0.0;
    double y = dot(cross(n1, n2), b2) / m, x = dot(n1, n2);
    if (x == 0.0 && y == 0.0)
        return 0.0;
    return std::atan2(y, x) * RAD;
}

// Relies on build_zmatrix packing neighbours to the front of each row: an empty second slot means
// at most one neighbour, so an isolated atom counts as terminal too.
bool terminal(const std::vector<std::array<int, MAXIAT>>& nb, int i) { return nb[i][1] == 0; }

// Sine of the angle i-j-k; near 0 when the three lie on a line.
double sin_angle(int i, int j, int k)
{
    const Vec3 u = pos(i) - pos(j), v = pos(k) - pos(j);
    double nu = norm(u), nv = norm(v);
    // Coincident atoms define no angle; returning 0 makes them look collinear, so the dihedral
    // test in build_zmatrix rejects them.
    if (nu == 0.0 || nv == 0.0)
        return 0.0;
    return norm(cross(u, v)) / (nu * nv);
}

} // namespace

// Works in three stages: choose an order with provisional references, replace references that
// cannot serve, then measure the values from the current coordinates. References are atom numbers,
// not line numbers; write_zmatrix translates them. With no atoms the result is false and the list
// is empty.
bool build_zmatrix(std::vector<ZmatLine>& lines)
{
    const int n = natom;
    lines.clear();
    if (n < 1)
        return false;
    std::vector<std::array<int, MAXIAT>> nb(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
        int s = 0;
        nb[i].fill(0);
        // Neighbour numbers outside 1..n are dropped and the rest closed up, so later code can
        // index by them unchecked and terminal can look at one slot.
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[i].iat[k] >= 1 && atoms[i].iat[k] <= n)
                nb[i][s++] = atoms[i].iat[k];
    }
    // Lower neighbour: the highest-numbered neighbour below the atom.
    std::vector<int> lower(static_cast<size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        for (int k = 0; k < MAXIAT; ++k)
            if (nb[i][k] != 0 && nb[i][k] < i)
                lower[i] = std::max(lower[i], nb[i][k]);
        // An atom without a lower neighbour borrows the one of the atom before it, which is why
        // the loop must run upwards. If atom 7 has none and lower[6] is 4, lower[7] becomes 4.
        // From atom 2 on the result is thus never 0.
        if (lower[i] == 0)
            lower[i] = i == 2 ? 1 : i == 3 ? 2 : i > 3 ? lower[i - 1] : 0;
    }
    std::vector<int> line_of(static_cast<size_t>(n) + 1, 0);
    auto add = [&](int atom, int b, int a, int d, bool walked) {
        ZmatLine l;
        l.atom = atom;
        l.bond = b;
        l.angle = a;
        l.dihedral = d;
        l.walked = walked;
        lines.push_back(l);
        // Line numbers count from 1, so 0 in line_of means the atom has no line yet. The walk and
        // the reference checks both depend on this.
        line_of[atom] = static_cast<int>(lines.size());
    };
    // References from numbering alone, following lower from atom to atom: with lower[9]=8,
    // lower[8]=6 and lower[6]=5, atom 9 gets 8, 6, 5. Bonds to atoms 1 and 2 are set apart because
    // the chain downwards would run out there. The choice may name an atom that has no line yet;
    // the checking loop further down replaces it.
    auto numbering_refs = [&](int t, int* b, int* a, int* d) {
        *b = lower[t];
        *a = *d = 0;
        if (*b == 1) {
            *a = 2;
            *d = 3;
        } else if (*b == 2) {
            *d = 3;
        }
        if (*a == 0 && *b > 0)
            *a = lower[*b];
        if (*d == 0 && *a > 0)
            *d = lower[*a];
        // Reached when the angle atom is atom 1, which has no lower neighbour. Another neighbour
        // of it then serves for the dihedral.
        if (*d == 0 && *a > 0)
            for (int k = 0; k < MAXIAT && *d == 0; ++k)
                if (nb[*a][k] != 0 && nb[*a][k] != t && nb[*a][k] != *b)
                    *d = nb[*a][k];
    };
    // The selection steers the order if its first three entries are distinct, existing atoms;
    // otherwise atoms 1, 2 and 3 start the list and the lines keep the atom numbering.
    const bool picked = n >= 3 && selected[1] >= 1 && selected[1] <= n && selected[2] >= 1 && selected[2] <= n &&
                        selected[3] >= 1 && selected[3] <= n && selected[1] != selected[2] &&
                        selected[1] != selected[3] && selected[2] != selected[3];
    const int L1 = picked ? selected[1] : 1, L2 = picked ? selected[2] : 2, L3 = picked ? selected[3] : 3;
    add(L1, 0, 0, 0, false);
    if (n >= 2)
        add(L2, L1, 0, 0, false);
    if (n >= 3) {
        // The third atom hangs on the first if they are neighbours, otherwise on the second,
        // whether or not it is bonded there.
        bool onL1 = std::find(nb[L3].begin(), nb[L3].end(), L1) != nb[L3].end();
        add(L3, onL1 ? L1 : L2, onL1 ? L2 : L1, 0, false);
    }
    if (!picked) {
        for (int t = 4; t <= n; ++t) {
            int b, a, d;
            numbering_refs(t, &b, &a, &d);
            add(t, b, a, d, false);
        }
    } else {
        std::vector<char> placed(static_cast<size_t>(n) + 1, 0);
        placed[L1] = placed[L2] = placed[L3] = 1;
        int k = 3, c = L3, pass = 0, wrap = 0;
        // Sweeps cyclically over the atoms, starting at L3, and hangs unplaced neighbours on atoms
        // that already have a line. Pass 0 places atoms with several neighbours, pass 1 the
        // terminal ones, so the skeleton comes before its ends. Each pass stops when the scan has
        // reached atom n six times.
        for (;;) {
            if (c > n)
                c = 1;
            if (line_of[c] != 0 && !terminal(nb, c)) {
                for (int s = 0; s < MAXIAT; ++s) {
                    int m = nb[c][s];
                    if (m == 0 || line_of[m] != 0 || (pass == 0 ? terminal(nb, m) : !terminal(nb, m)))
                        continue;
                    int b = 0, a = 0, d = 0;
                    const int lc = line_of[c];
                    if (lc == 1) {
                        b = L1; a = L2; d = L3;
                    } else if (lc == 2) {
                        b = L2;
                        // Torsions about L2 use L3 and L1 when L3 continues the skeleton. If L3 is
                        // an end, they run along L2-L1 to a placed neighbour of L1, with L3 as the
                        // fallback.
                        if (!terminal(nb, L3)) {
                            a = L3; d = L1;
                        } else {
                            a = L1;
                            for (int q = 0; q < MAXIAT && d == 0; ++q)
                                if (nb[L1][q] != 0 && nb[L1][q] != L2 && line_of[nb[L1][q]] != 0)
                                    d = nb[L1][q];
                            if (d == 0)
                                d = L3;
                        }
                    } else {
                        const ZmatLine& cl = lines[static_cast<size_t>(lc - 1)];
                        // The new atom inherits its parent's references one step up: if c is
                        // bonded to 7 with angle atom 5, m gets c, 7, 5. The values are copied
                        // before add, whose push_back may reallocate lines and invalidate cl.
                        b = c; a = cl.bond; d = cl.angle;
                    }
                    ++k;
                    placed[m] = 1;
                    add(m, b, a, d, true);
                }
            }
            if (k == n)
                break;
            if (c == n)
                ++wrap;
            if (wrap <= 5) {
                ++c;
                continue;
            }
            if (k >= n || pass == 1)
                break;
            pass = 1;
            wrap = 0;
        }
        // Takes up what the walk did not reach: separate fragments, or long chains numbered
        // against the scan, which gain one bond per sweep. The after_walk mark changes how
        // write_zmatrix prints the layer letter.
        for (int t = 1; t <= n; ++t)
            if (!placed[t]) {
                int b, a, d;
                numbering_refs(t, &b, &a, &d);
                add(t, b, a, d, false);
                lines.back().after_walk = true;
            }
    }
    // References must stand on earlier lines, differ from each other, and the
    // dihedral must be measured about a real angle; where the rules above
    // named anything else, the nearest earlier atoms serve instead.
    bool complete = true;
    for (size_t li = 1; li < lines.size(); ++li) {
        ZmatLine& l = lines[li];
        const int me = static_cast<int>(li) + 1;
        // Compares line numbers, not atom numbers, because after a walk a high-numbered atom may
        // stand early in the list.
        auto earlier = [&](int atom) { return atom >= 1 && atom <= n && line_of[atom] != 0 && line_of[atom] < me; };
        // Returns 0 if no earlier atom passes the test; at equal distance the atom on the earlier
        // line wins.
        auto nearest = [&](auto ok) {
            int best = 0;
            double bd = 0;
            for (size_t q = 0; q < li; ++q) {
                int c = lines[q].atom;
                if (!ok(c))
                    continue;
                double dd = distance(l.atom, c);
                if (best == 0 || dd < bd) {
                    best = c;
                    bd = dd;
                }
            }
            return best;
        };
        if (!earlier(l.bond))
            l.bond = nearest([&](int c) { return c != l.atom; });
        if (me >= 3 && (!earlier(l.angle) || l.angle == l.bond || sin_angle(l.atom, l.bond, l.angle) < 0.0 ||
                        distance(l.angle, l.bond) == 0.0)) {
            // A neighbour of the bond atom is preferred, so the angle follows real bonds; distance
            // decides when none has an earlier line.
            int a = 0;
            for (int q = 0; q < MAXIAT && a == 0; ++q) {
                int c = nb[l.bond][q];
                if (c != 0 && earlier(c) && c != l.bond)
                    a = c;
            }
            l.angle = a != 0 ? a : nearest([&](int c) { return c != l.bond; });
        }
        if (me >= 4) {
            auto good = [&](int c) {
                // A sine above 0.1 keeps the angle bond-angle-dihedral at least about 5.7 degrees
                // away from 0 and 180. Closer to a line, the plane the torsion is measured from is
                // poorly defined.
                return earlier(c) && c != l.bond && c != l.angle && sin_angle(l.bond, l.angle, c) > 0.1;
            };
            if (!good(l.dihedral)) {
                int d = 0;
                for (int q = 0; q < MAXIAT && d == 0; ++q)
                    if (good(nb[l.angle][q]))
                        d = nb[l.angle][q];
                for (int q = 0; q < MAXIAT && d == 0; ++q)
                    if (good(nb[l.bond][q]))
                        d = nb[l.bond][q];
                if (d == 0)
                    d = nearest(good);
                if (d == 0)
                    d = nearest([&](int c) { return c != l.bond && c != l.angle; });
                l.dihedral = d;
            }
        }
        if (l.bond == 0 || (me >= 3 && l.angle == 0) || (me >= 4 && l.dihedral == 0))
            complete = false;
    }
    // Measuring must follow the replacement of references, since each value belongs to the final
    // set of reference atoms.
    for (size_t li = 0; li < lines.size(); ++li) {
        ZmatLine& l = lines[li];
        if (li >= 1 && l.bond != 0)
            l.r = distance(l.atom, l.bond);
        if (li >= 2 && l.bond != 0 && l.angle != 0)
            l.a = angle_deg(l.atom, l.bond, l.angle);
        if (li >= 3 && l.bond != 0 && l.angle != 0 && l.dihedral != 0)
            l.d = torsion_deg(l.atom, l.bond, l.angle, l.dihedral);
    }
    return complete;
}

void write_zmatrix(FILE* file, const ZmatLayers* layers)
{
    std::vector<ZmatLine> lines;
    // The message does not stop the output: whatever lines exist are still written, followed by
    // the variable block.
    if (!build_zmatrix(lines) && natom >= 3)
        show_error("bad vector in mopac setup", "Error");
    std::vector<int> line_of(static_cast<size_t>(natom) + 1, 0);
    for (size_t k = 0; k < lines.size(); ++k)
        line_of[lines[k].atom] = static_cast<int>(k) + 1;
    auto L = [&](int atom) { return atom >= 1 && atom <= natom ? line_of[atom] : 0; };
    for (size_t li = 0; li < lines.size(); ++li) {
        const ZmatLine& l = lines[li];
        const int k = static_cast<int>(li) + 1;
        const char* e = element_symbol(atoms[l.atom].atnum - 1);
        if (k == 1) {
            std::fprintf(file, " %s \n", e);
        } else if (k == 2) {
            std::fprintf(file, " %s,%d,R%d \n", e, L(l.bond), k);
        } else if (k == 3) {
            std::fprintf(file, " %s,%d,R%d,%d,A%d  \n", e, L(l.bond), k, L(l.angle), k);
        } else {
            std::fprintf(file, " %s,%d,R%d,%d,A%d,%d,D%d", e, L(l.bond), k, L(l.angle), k, L(l.dihedral), k);
            // Layer letters appear from the fourth line on. The layer table is indexed by atom
            // number, and an atom beyond its end gets no letter.
            if (layers != nullptr && layers->layer != nullptr &&
                static_cast<size_t>(l.atom) < layers->layer->size()) {
                const int lay = (*layers->layer)[static_cast<size_t>(l.atom)];
                // Layer 2 is written as M only while a medium layer is in use; otherwise it falls
                // to L, like every value other than 1.
                const char c = lay == 1 ? 'H' : (lay == 2 && layers->medium_used) ? 'M' : 'L';
                std::fprintf(file, l.after_walk ? " %c" : " 0 %c", c);
            }
            std::fprintf(file, " \n");
        }
    }
    std::fprintf(file, "  Variables:\n");
    // Names carry the line number, matching those printed above. The starts at 1, 2 and 3 skip
    // values the first lines lack: five atoms give 4 R, 3 A and 2 D, the 3n-6 internal
    // coordinates.
    for (size_t li = 1; li < lines.size(); ++li)
        std::fprintf(file, " R%d=%f \n", static_cast<int>(li) + 1, lines[li].r);
    for (size_t li = 2; li < lines.size(); ++li)
        std::fprintf(file, " A%d=%f \n", static_cast<int>(li) + 1, lines[li].a);
    for (size_t li = 3; li < lines.size(); ++li)
        std::fprintf(file, " D%d=%f \n", static_cast<int>(li) + 1, lines[li].d);
    std::fprintf(file, " \n");
}

// Builds atoms in order, each from earlier ones. Arrays are indexed from 0 but the references in
// na, nb and nc count from 1; angles are in degrees. The first atom sits at the origin, the second
// on the x axis and the third in the xy plane, so the original position and orientation are not
// restored.
void zmat_to_cart_d(int n, const double* r, const double* a, const double* d, const int* na, const int* nb,
                    const int* nc, double* x, double* y, double* z)
{
    const double f = 180.0 / (4.0 * std::atan(1.0));
    if (n <= 0)
        return;
    x[0] = y[0] = z[0] = 0.0;
    if (n == 1)
        return;
    x[1] = r[1];
    y[1] = z[1] = 0.0;
    if (n == 2)
        return;
    z[2] = 0.0;
    // With r[1]=1.5, r[2]=1.0 and an angle of 120, the third atom lands at x=-0.5 if bonded to
    // atom 1, and at x=2.0 if bonded to atom 2, where the angle opens back towards the origin. In
    // both cases y is 0.866.
    y[2] = r[2] * std::sin(a[2] / f);
    if (na[2] == 1)
        x[2] = x[0] + r[2] * std::cos(a[2] / f);
    else
        x[2] = x[1] - r[2] * std::cos(a[2] / f);
    for (int i = 3; i < n; ++i) {
        const int A = na[i] - 1, B = nb[i] - 1, K = nc[i] - 1;
        if (A < 0 || A >= i || B < 0 || B >= i) {
            x[i] = y[i] = z[i] = 0.0;
            continue;
        }
        const double cosa = std::cos(a[i] / f);
        double xb = x[B] - x[A], yb = y[B] - y[A], zb = z[B] - z[A];
        const double len = std::sqrt(xb * xb + yb * yb + zb * zb);
        const double rbc = len > 0.0 ? 1.0 / len : 0.0;
        // Within about 0.0008 degrees of a straight line the torsion has no meaning, so the atom
        // goes on the line through A and B: at 0 degrees towards B, at 180 beyond A on the far
        // side.
        if (std::fabs(cosa) >= 0.9999999999 || K < 0 || K >= i) {
            const double s = r[i] * cosa * rbc;
            x[i] = x[A] + xb * s;
            y[i] = y[A] + yb * s;
            z[i] = z[A] + zb * s;
            continue;
        }
        double xa = x[K] - x[A], ya = y[K] - y[A], za = z[K] - z[A];
        double xyb = std::sqrt(xb * xb + yb * yb);
        bool tilt = false;
        // B lies almost straight above or below A, and dividing by xyb would be ill-conditioned. A
        // quarter turn about y, (x, y, z) to (z, y, -x), moves the bond away from the z axis; rbc
        // stays valid because a rotation keeps lengths.
        if (xyb <= 0.1) {
            std::swap(xa, za);
            za = -za;
            std::swap(xb, zb);
            zb = -zb;
            xyb = std::sqrt(xb * xb + yb * yb);
            tilt = true;
        }
        // Two rotations, theta about z and phi about y, bring B onto the x axis; a third, kh,
        // about that axis turns K into the xy plane.
        const double costh = xb / xyb, sinth = yb / xyb;
        const double xpa = xa * costh + ya * sinth;
        const double ypa = ya * costh - xa * sinth;
        const double sinph = zb * rbc;
        // The absolute value guards against rounding that pushes sinph slightly past 1.
        const double cosph = std::sqrt(std::fabs(1.0 - sinph * sinph));
        const double zqa = za * cosph - xpa * sinph;
        const double yza = std::sqrt(ypa * ypa + zqa * zqa);
        double coskh = 1.0, sinkh = 0.0;
        // K practically on the A-B axis leaves the third rotation undetermined, so it stays the
        // identity.
        if (yza >= 0.0001) {
            coskh = ypa / yza;
            sinkh = zqa / yza;
        }
        // The sine is negated so that a torsion measured by torsion_deg comes back with the same
        // sign.
        const double sina = std::sin(a[i] / f), sind = -std::sin(d[i] / f), cosd = std::cos(d[i] / f);
        const double xd = r[i] * cosa, yd = r[i] * sina * cosd, zd = r[i] * sina * sind;
        // Undoes the rotations in reverse order: kh, then phi, then theta, and finally the quarter
        // turn if one was made.
        const double ypd = yd * coskh - zd * sinkh;
        const double zpd = zd * coskh + yd * sinkh;
        const double xpd = xd * cosph - zpd * sinph;
        double zqd = zpd * cosph + xd * sinph;
        double xqd = xpd * costh - ypd * sinth;
        const double yqd = ypd * costh + xpd * sinth;
        if (tilt) {
            const double t = xqd;
            xqd = -zqd;
            zqd = t;
        }
        x[i] = x[A] + xqd;
        y[i] = y[A] + yqd;
        z[i] = z[A] + zqd;
    }
}

void zmat_to_cart(int n, const float* r, const float* a, const float* d, const int* na, const int* nb, const int* nc,
                  float* x, float* y, float* z)
{
    // Single-precision front end: the whole chain is computed in double and rounded once at the
    // end, so rounding does not build up from atom to atom.
    const size_t m = static_cast<size_t>(std::max(n, 2));
    std::vector<double> R(m, 0.0), A(m, 0.0), D(m, 0.0), X(m), Y(m), Z(m);
    for (int i = 0; i < n; ++i) {
        R[i] = r[i];
        A[i] = a[i];
        D[i] = d[i];
    }
    std::vector<int> NA(m, 0), NB(m, 0), NC(m, 0);
    for (int i = 0; i < n; ++i) {
        NA[i] = na[i];
        NB[i] = nb[i];
        NC[i] = nc[i];
    }
    zmat_to_cart_d(n, R.data(), A.data(), D.data(), NA.data(), NB.data(), NC.data(), X.data(), Y.data(), Z.data());
    for (int i = 0; i < n; ++i) {
        x[i] = static_cast<float>(X[i]);
        y[i] = static_cast<float>(Y[i]);
        z[i] = static_cast<float>(Z[i]);
    }
}

// Takes atom numbers, not line numbers, and reads the current coordinates; the caller must pass
// valid indices.
void zmat_distance(int i, int j, float* out) { *out = static_cast<float>(distance(i, j)); }

void zmat_angle(int i, int j, int k, float* out) { *out = static_cast<float>(angle_deg(i, j, k)); }
