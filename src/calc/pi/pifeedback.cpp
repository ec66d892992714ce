// Pi bond orders into the force field: each pi bond's force constant and
// reference length follow its bond order, each torsion about a pi bond its
// weighted bond order.
#include <algorithm>
#include <cmath>

#include "calc/pi/pioptions.h"
#include "calc/pi/pistate.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"
#include "model/geometry.h"

namespace {

const Atom& atom(int i) { return atoms[static_cast<std::size_t>(i)]; }

// Bond order (first calculation) of two positions, either order.
float bond_order(const PiMatrix& first, int a, int b) { return a < b ? first(a, b) : first(b, a); }
// Weighted bond order of the first calculation, either order.
float weighted_first(const PiMatrix& first, int a, int b) { return a < b ? first(b, a) : first(a, b); }

} // namespace

// Needs bofirst and bolast filled beforehand. Torsions are handled before bonds, and both results
// are computed from the stored pit_ and pib_ constants rather than from the present force field
// values, so a repeated call replaces the earlier result and does not build on it.
void feedback_pi_constants()
{
    PiSystem& s = pisys;
    // hcore and cmo serve as working copies here. hcore is also where pi_integrals puts the
    // overlaps, so those are gone after this call.
    s.hcore = s.bofirst;
    s.cmo = s.bolast;
    const int ff = ffchoice.ffsel;

    double scale = 1.0;
    if (pistuf.planar != 0) {
        double d = 0.0, q = 0.0;
        for (int t = 0; t < s.ntpi; ++t) {
            const std::size_t ut = static_cast<std::size_t>(t);
            const int tor = s.pit_tor[ut];
            if (tor < 0)
                continue;
            const double theta = dihedral_angle(torsions[tor][0], torsions[tor][1], torsions[tor][2], torsions[tor][3]);
            // Turns degrees into radians; 1 - c * c below is then the squared sine of the torsion
            // angle, zero for a flat torsion.
            const double c = std::cos(std::fabs(theta) * 0.01745329052209854);
            const double wf = weighted_first(s.hcore, s.pit_a[ut], s.pit_b[ut]);
            const double wl = s.cmo(s.pit_a[ut], s.pit_b[ut]);
            d += wl - wf;
            q += wl * (1.0 - c * c);
        }
        d = std::fabs(d);
        // One torsion at 30 degrees with wl = 0.8 and wf = 0.7 gives d = 0.1 and q = 0.8 * 0.25 =
        // 0.2, so scale is 0.5. When either sum is tiny, as in a flat system where q vanishes,
        // scale stays 1 and the division is avoided.
        if (d > 0.001 && q > 0.001)
            scale = d / q;
        scale = std::min(scale, 1.0);
        if (ff == FF_MM3)
            scale = 1.0;
    }
    for (int t = 0; t < s.ntpi; ++t) {
        const std::size_t ut = static_cast<std::size_t>(t);
        const int tor = s.pit_tor[ut];
        if (tor < 0 || torsion_v[1].empty())
            continue;   // an entry the torsion step did not fill
        const double wl = s.cmo(s.pit_a[ut], s.pit_b[ut]);
        torsion_v[1][static_cast<std::size_t>(tor)] = static_cast<float>(scale * wl * s.pit_v2[ut]);
    }
    for (int j = 0; j < s.npib; ++j) {
        const std::size_t uj = static_cast<std::size_t>(j);
        const int i = s.pib_bond[uj];
        if (i < 0)
            continue;   // no pi-bond constants for this bond
        const int a = s.pib_a[uj], b = s.pib_b[uj];
        double p = bond_order(s.hcore, a, b);
        const double k1 = s.pib_k1[uj], l1 = s.pib_l1[uj], dk = s.pib_dk[uj], dl = s.pib_dl[uj],
                     lexp = s.pib_lexp[uj];
        // Linear in the bond order: p = 1 gives k1 and p = 0 gives k1 - dk. The floor of 1 keeps a
        // weak bond from getting a zero or negative force constant.
        double k = (k1 - dk) + dk * p;
        if (k < 1.0)
            k = 1.0;
        // A negative base with a fractional exponent would make pow return NaN. The replacement
        // comes after k, which still uses the original p.
        if (p < 0.0)
            p = 0.01;
        // With l1 = 1.34, dl = 0.16, lexp = 0 and p = 0.5 the length is 1.50 - 0.08 = 1.42; at p =
        // 1 it is l1.
        double len = (l1 + dl) - dl * std::pow(p, 1.0 - lexp);
        if (ff == FF_QFX) {
            const int aa = s.piatom[static_cast<std::size_t>(a)], ab = s.piatom[static_cast<std::size_t>(b)];
            const int ta = atom(aa).type_qfx, tb = atom(ab).type_qfx;
            // The smaller type goes first, so types 37 and 2 give 237 in either order. partner is
            // the atom with the larger type, whose neighbours are searched below.
            const int key = 100 * std::min(ta, tb) + std::max(ta, tb);
            const int partner = ta <= tb ? ab : aa;
            if (key == 215) {
                len = (l1 + dl) - dl * p;
            } else if (key == 237 || key == 241) {
                bool met = false;
                for (int sl = 0; sl < 4 && !met; ++sl) {
                    const int nb = atom(partner).iat[sl];
                    if (nb == 0)
                        continue;
                    const int tn = atom(nb).type_qfx;
                    if (key == 237 && tn == 7) {
                        len += picorrect[0] * (1.0 - p);
                        met = true;
                    } else if (key == 237 && tn == 37) {
                        len += picorrect[1] * (1.0 - p);
                        met = true;
                    } else if (key == 241 && (tn == 7 || tn == 42)) {
                        len += picorrect[2] * (1.0 - p);
                        met = true;
                    }
                }
                // Without a matching neighbour the correction falls off with the square: at p =
                // 0.6 the factor is 0.16 instead of 0.4. Both forms vanish at p = 1.
                if (!met)
                    len += (key == 237 ? picorrect[1] : picorrect[3]) * (1.0 - p) * (1.0 - p);
            }
        }
        bond_k[static_cast<std::size_t>(i)] = k;
        bond_r0[static_cast<std::size_t>(i)] = len;
    }
}
