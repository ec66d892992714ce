// Coordinated bonds and high-coordination 1,3 repulsion.
// Reads: atoms (coordinates, types, activity), coordbonds and the kcoord
// arrays, angles.hicoord, vdwpair (rad, eps, disp), ffunits (a-, b-,
// c-expterm), ffterms.use_minimage, pbcbox. Writes: atoms.energy,
// gradients.gvdw, hessrowx/y/z, the log.
#include "forcefield/terms/ecoord.h"

#include <cmath>

#include "base/log.h"

#include "forcefield/assign/kcoord.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/autodiff.h"
#include "forcefield/terms/ebuck.h"
#include "forcefield/terms/frame.h"
#include "forcefield/terms/pairloop.h"
#include "model/atoms.h"

namespace {

// Entries of coordbonds; atoms metal, ligand, then the lone pair, or the
// two plane atoms of a pi ligand whose orientation counts.
struct CoordTerms {
    // Room for the largest entry, a pi ligand with its two plane atoms; atoms() returns how many
    // of the four slots an entry fills.
    static constexpr int N = 4;
    double a = ffunits.aexpterm, b = ffunits.bexpterm;
    int nterm() const { return coordbonds.ncoordbond; }
    enum Kind { PI_FULL, PI_PLANE, LONE_PAIR_ENTRY };
    Kind kind(int e) const
    {
        // The lone-pair test comes first, so a non-zero third atom settles the kind whatever the
        // plane neighbours hold.
        const auto& c = coordbonds.c[e];
        if (c[2] != 0)
            return LONE_PAIR_ENTRY;
        // A plane needs both neighbours, so a zero in either one falls back to the full
        // attraction, as type 4 does.
        if (::atoms[c[1]].type == 4 || coord_nbr1[e] == 0 || coord_nbr2[e] == 0)
            return PI_FULL;   // no plane to orient: the full attraction
        return PI_PLANE;
    }
    // This order is the order of x in energy(): x[2] is the lone pair or the first plane atom. For
    // a PI_FULL entry at[2] and at[3] stay unset, so a caller must go by the returned count.
    int atoms(int e, int at[N]) const
    {
        const auto& c = coordbonds.c[e];
        at[0] = c[0];
        at[1] = c[1];
        switch (kind(e)) {
        case LONE_PAIR_ENTRY:
            at[2] = c[2];
            return 3;
        case PI_PLANE:
            at[2] = coord_nbr1[e];
            at[3] = coord_nbr2[e];
            return 4;
        default:
            return 2;
        }
    }
    // Two even where atoms() returns 3 or 4: the count covers metal and ligand, not the lone pair
    // or the plane atoms.
    int nshare(int) const { return 2; }

    // The formula is written once, on the number type U, and eval() gets its derivatives by
    // seeding. Whatever depends on x must therefore stay in U; val() is for branch tests and log
    // lines.
    template <class U>
    bool energy(int e, const Vec<U>* x, U& en) const
    {
        using std::exp;
        using std::sqrt;
        const auto& c = coordbonds.c[e];
        const double R = coord_rad[e], eps = coord_eps[e], n = coord_attr[e];
        const Vec<U> d = x[0] - x[1];
        const U r2 = dot(d, d);
        // Written as a negated "less than" so that a NaN distance also leaves the entry out.
        if (!(val(r2) < VDWCUT * VDWCUT))
            return false;
        // R is a divisor in the exponent below. An entry with R of zero or less is passed over
        // without a log line; coincident atoms get one.
        if (val(r2) < COINCIDENT_R2 || R <= 0.0) {
            if (R > 0.0)
                pair_warning(WARN_COINCIDENT, c[0], c[1], std::sqrt(val(r2)));
            return false;
        }
        const U r = sqrt(r2);
        U k = U(n);
        switch (kind(e)) {
        case LONE_PAIR_ENTRY: {
            const Vec<U> dp = x[0] - x[2];
            const U rp2 = dot(dp, dp);
            if (val(rp2) < COINCIDENT_R2) {
                pair_warning(WARN_COINCIDENT, c[0], c[2], std::sqrt(val(rp2)));
                return false;
            }
            // The ratio makes the attraction depend on where the lone pair points: with r = 2.0
            // and r_p = 1.6, k = 2.5 n; with r_p = 2.5, k = 1.6 n.
            k = U(2.0 * n) * r / sqrt(rp2);
            break;
        }
        case PI_PLANE: {
            // The normal keeps its raw length, which nn divides out below. Collinear plane atoms
            // make it vanish, and the test on nn catches that before the division.
            const Vec<U> nv = cross(x[2] - x[1], x[3] - x[1]);
            const U nn = dot(nv, nv);
            if (val(nn) < COINCIDENT_R2) {
                pair_warning(WARN_COINCIDENT, coord_nbr1[e], coord_nbr2[e], std::sqrt(val(nn)));
                return false;
            }
            const U nd = dot(nv, d);
            // Squaring nd makes the sign of the normal, and so the order of the two neighbours,
            // irrelevant. With nv = (0,0,2) and d = (0,3,4): nd = 8, nn = 4, r2 = 25, so k = n
            // 64/100 = 0.64 n.
            k = U(n) * nd * nd / (nn * r2);
            break;
        }
        default:
            break;
        }
        const U rho = U(R * R) / r2;
        // rho grows as the atoms approach: with R = 3.0 the contact form begins at r =
        // 3.0/sqrt(14), about 0.80.
        if (val(rho) < COORD_SWITCH) {
            en = U(eps) * (U(15.0 * a) * exp(U(-b / R) * r) - k * rho);
        } else {
            // At the switch r/R is 1/sqrt(14), hence the exponent. k stays a U because it can
            // still vary with the plane or the lone pair here; as a plain number it would lose
            // that part of the force.
            const U es = U(eps) * (U(15.0 * a * std::exp(-b / std::sqrt(COORD_SWITCH))) - k * U(COORD_SWITCH));
            // q is 1 at the switch, where en = es; at rho = 28 it is 2 and en = 64 es.
            const U q = rho / U(COORD_SWITCH), q3 = q * q * q;
            en = es * q3 * q3;
        }
        return true;
    }
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double*) const
    {
        // The atom numbers are scratch here; what matters is the count atoms() returns, which
        // tells the seeding how many slots are filled.
        int at[N];
        return gradient_by_seeding<N>(*this, e, atoms(e, at), x, en, g);
    }
};

// The ends of the high-coordination triples.
struct HicoordTerms {
    static constexpr int N = 2;
    BuckConst k{ffunits.aexpterm, ffunits.bexpterm, ffunits.cexpterm};
    MinImage image;
    // The box is read at construction. The routines below build a new object on each call, so they
    // follow a box that changes between calls.
    HicoordTerms() { image.set_from_box(); }
    int nterm() const { return angles.nhicoord; }
    int atoms(int e, int at[N]) const
    {
        // The centre, slot 1 of the triple, is left out and takes no force from this term.
        at[0] = angles.hicoord[e][0];
        at[1] = angles.hicoord[e][2];
        return 2;
    }
    int nshare(int) const { return 2; }
    template <class T>
    bool eval(int e, const Vec<T>* x, T& en, Vec<T>* g, double*) const
    {
        using std::exp;
        using std::sqrt;
        const int i = angles.hicoord[e][0], j = angles.hicoord[e][2];
        const int ti = atoms_type(i), tj = atoms_type(j);
        const double R = vdwpair.rad[ti][tj], eps = vdwpair.eps[ti][tj], n = vdwpair.disp[ti][tj];
        Vec<T> d = x[0] - x[1];
        if (image.on) {
            // The image is found on plain numbers and added back as a difference. With a box edge
            // of 20, a component of 18 becomes -2, so the shift is -20.
            double dv[3] = {val(d[0]), val(d[1]), val(d[2])}, w[3] = {dv[0], dv[1], dv[2]};
            image.apply(w);
            for (int c = 0; c < 3; ++c)
                d[c] += T(w[c] - dv[c]);   // a constant shift: the derivatives stay
        }
        const T r2 = dot(d, d);
        if (val(r2) < COINCIDENT_R2 || R <= 0.0) {
            if (R > 0.0)
                pair_warning(WARN_COINCIDENT, i, j, std::sqrt(val(r2)));
            return false;
        }
        const T r = sqrt(r2);
        const T p2 = T(R * R) / r2, p6 = p2 * p2 * p2;
        T de;
        // These are the two forms of buck_radial, repeated on T so that derivatives pass through
        // en and de; a change to one must be made in the other. At p2 = 4, p6 is 64 and p6 * p6 is
        // 4096, the two numbers in K.
        if (val(p2) >= BUCK_SWITCH) {
            const double K = (k.a * std::exp(-k.b / 2.0) - 64.0 * n * k.c) / 4096.0;
            en = T(K * eps) * p6 * p6;
            de = T(-12.0) * en / r;
        } else {
            const T ex = T(k.a) * exp(T(-k.b / R) * r);
            en = T(eps) * (ex - T(n * k.c) * p6);
            de = T(eps) * (T(6.0 * n * k.c) * p6 / r - T(k.b / R) * ex);
        }
        if (g != nullptr)
            for (int c = 0; c < 3; ++c) {
                // de is dE/dr; d/r turns it into Cartesian parts, equal and opposite on the two
                // ends.
                g[0][c] = de / r * d[c];
                g[1][c] = -g[0][c];
            }
        return true;
    }
    // Inside the struct the member atoms() hides the global array of the same name, hence the ::
    // here.
    static int atoms_type(int i) { return ::atoms[i].type; }
};

// Energy into atoms.energy; with the listing on, each term's energy and
// whether it counted into ls.
template <class Term>
double energy_of(const Term& t, ListScratch& ls, bool list)
{
    ls.size(list ? t.nterm() : 0);
    float* ae = frame_energy_load();
    const double e = term_energy(t, frame_xyz(), frame_active(), ae, list ? ls.each.data() : nullptr, nullptr,
                                 list ? ls.counted.data() : nullptr);
    frame_energy_store();
    return e;
}

// Taken from the raw coordinates and used for the listings; the energies work out their own
// distance.
double dist(int i, int j)
{
    const double dx = ::atoms[i].x - ::atoms[j].x, dy = ::atoms[i].y - ::atoms[j].y, dz = ::atoms[i].z - ::atoms[j].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

ListScratch coord_list, hicoord_list;

} // namespace

double ecoord()
{
    const bool list = printlevel != 0;
    CoordTerms t;
    if (list) {
        log_line("\nCoord Bonds - Buckingham Potential\n");
        log_line("                 At1        At2    Rik    Radius     Eps          Evdw\n");
    }
    const double e = energy_of(t, coord_list, list);
    for (int k = 0; list && k < t.nterm(); ++k) {
        if (coord_list.counted[k] == 0)
            continue;
        const auto& c = coordbonds.c[k];
        const int second = c[2] != 0 ? c[2] : c[1];   // a lone-pair entry names its lone pair
        // The distance printed is metal to ligand even when the second name is the lone pair's,
        // since R and eps belong to that pair.
        log_line("CBND: %2s(%-3d) - %2s(%-3d) %-8.3f %-8.3f %-8.3f = %8.4f\n", ::atoms[c[0]].name, c[0],
                 ::atoms[second].name, second, dist(c[0], c[1]), coord_rad[k], coord_eps[k], coord_list.each[k]);
    }
    return e;
}

double ecoord_grad(double vir[3])
{
    return term_grad(CoordTerms{}, frame_xyz(), frame_active(), frame_grad_rows(gradients.gvdw), vir);
}

void ecoord_hess(int i) { term_hess_row(CoordTerms{}, frame_xyz(), i, frame_hess_rows()); }

double ehicoord()
{
    const bool list = printlevel != 0;
    HicoordTerms t;
    if (list) {
        log_line("\nAtoms with Greater Than 4 Coordination\n");
        log_line("                 At1        At2    Rik    Radius     Eps          Evdw\n");
    }
    const double e = energy_of(t, hicoord_list, list);
    for (int k = 0; list && k < t.nterm(); ++k) {
        // Terms within 0.1 of zero are not listed but are still in the total, so the listed lines
        // need not add up to it.
        const double ek = hicoord_list.each[k];
        if (hicoord_list.counted[k] == 0 || (ek <= 0.1 && ek >= -0.1))
            continue;
        const int i = angles.hicoord[k][0], j = angles.hicoord[k][2];
        const int ti = ::atoms[i].type, tj = ::atoms[j].type;
        log_line("High Coord 1,3: %2s(%-3d) - %2s(%-3d) %-8.3f %-8.3f %-8.3f = %8.4f\n", ::atoms[i].name, i,
                 ::atoms[j].name, j, dist(i, j), double(vdwpair.rad[ti][tj]), double(vdwpair.eps[ti][tj]), ek);
    }
    return e;
}

double ehicoord_grad(double vir[3])
{
    return term_grad(HicoordTerms{}, frame_xyz(), frame_active(), frame_grad_rows(gradients.gvdw), vir);
}

void ehicoord_hess(int i) { term_hess_row(HicoordTerms{}, frame_xyz(), i, frame_hess_rows()); }
