// Coordinated-bond and hydrogen-bond parameters.
#include "forcefield/assign/kcoord.h"

#include <cmath>
#include <cstring>

#include "forcefield/params/params.h"
#include "model/atoms.h"

// Derives per-bond parameters for metal coordination and per-type-pair parameters for hydrogen
// bonds, both from the van der Waals table. The coordination pass walks coordbonds and adjusts
// distance and attraction by the metal's electronic state and by whether the ligand is a pi atom.
// The hydrogen-bond pass scans donor hydrogens against lone pairs and stores one entry per
// distinct type key. Both share the table lookup and the force field's epsilon combining rule.
std::array<double, MAXCOORDBOND> coord_rad{};
std::array<double, MAXCOORDBOND> coord_eps{};
std::array<int, MAXCOORDBOND> coord_attr{};
std::array<int, MAXCOORDBOND> coord_nbr1{};
std::array<int, MAXCOORDBOND> coord_nbr2{};
HBParams hbparams{};

namespace {

bool arithmetic_eps() { return std::strcmp(epsilonrule, "ARITHMETIC") == 0; }

bool valid_type(int t) { return t >= 0 && t < MAXPRMTYPE; }

const VdwPrm& vdw_of(int t)
{
    // A type outside the table gets this zeroed row, so the lookup stays in bounds and its radius,
    // epsilon and strengths count as 0.
    static const VdwPrm none{};
    return valid_type(t) ? vdwprm[t] : none;
}

double pair_eps(double e1, double e2) { return arithmetic_eps() ? 0.5 * (e1 + e2) : std::sqrt(e1 * e2); }

bool pi_ligand(int qfx) { return qfx == 2 || qfx == 4 || qfx == 29 || qfx == 30 || qfx == 40 || qfx == 48; }

} // namespace

int metal_state_class(int atom)
{
    const unsigned f = atoms[atom].flags & 0xF0u;
    if (f == 0x70u)
        return 1;
    // Bit 0x40 and bit 0x80 are ignored here, so 0x20, 0x60, 0xA0 and 0xE0 all give 2, while 0x30
    // and 0xF0 fall through to 0.
    if ((f & 0x30u) == 0x20u)
        return 2;
    if (f == 0xB0u)
        return 3;
    return 0;
}

void kcoord()
{
    for (int k = 0; k < coordbonds.ncoordbond && k < MAXCOORDBOND; ++k) {
        const int m = coordbonds.c[k][0];
        const int l = coordbonds.c[k][1];
        const int tm = atoms[m].type, tl = atoms[l].type;
        const VdwPrm& vm = vdw_of(tm);
        const VdwPrm& vl = vdw_of(tl);
        const double rm = vm.radius;
        const int c = metal_state_class(m);
        coord_eps[k] = pair_eps(vm.epsilon, vl.epsilon);
        if (pi_ligand(atoms[l].type_qfx)) {
            int found[2] = {0, 0};
            int nf = 0;
            for (int s = 0; s < MAXIAT && nf < 2; ++s) {
                const int n = atoms[l].iat[s];
                if (n != 0 && n != m)
                    found[nf++] = n;
            }
            coord_nbr1[k] = found[0];
            coord_nbr2[k] = found[1];
            coord_rad[k] = rm + 0.66 + (c != 0 ? 0.15 : 0.0);
            int attr = vl.hbclass != 0 ? vl.hbclass : 100;
            if (c != 0)
                attr = static_cast<int>(attr * 0.85);
            coord_attr[k] = attr;
        } else {
            coord_rad[k] = 0.6 * (rm + vl.radius);
            double a = vl.hbclass;
            if (tl == 7)
                a *= 3.0;
            else if (tl == 10)
                a *= 4.0;
            int attr = static_cast<int>(a);
            // The fallback comes before the class 2 scaling, so a nitrogen or oxygen without a
            // strength ends at 50 * 0.85 = 42.5, cut to 42.
            if (attr == 0 && (atoms[l].atnum == 7 || atoms[l].atnum == 8))
                attr = 50;
            if (c == 2) {
                coord_rad[k] += 0.15;
                attr = static_cast<int>(attr * 0.85);
            }
            const int first = atoms[l].iat[0];
            // Class 1 shortens the distance for every such ligand, class 3 only when the ligand's
            // first neighbour has QFX type 6 or 15.
            if (c == 1 || (c == 3 && first != 0 && (atoms[first].type_qfx == 6 || atoms[first].type_qfx == 15)))
                coord_rad[k] -= 0.1;
            coord_attr[k] = attr;
        }
    }
}

void hbond_setup(Status& st)
{
    hbparams.n = 0;
    for (int i = 1; i <= natom; ++i) {
        const int th = atoms[i].type_qfx;
        const int h = atoms[i].iat[0];
        const bool donor = th == 21 || th == 23 || th == 24 || th == 28 || (th == 5 && h != 0 && atoms[h].type_qfx == 2);
        if (!donor)
            continue;
        for (int j = 1; j <= natom; ++j) {
            if (atoms[j].type_qfx != 20)
                continue;
            // The lone pair's first neighbour is the acceptor host; a host that carries the
            // hydrogen itself or is its 1-3 partner makes no pair.
            const int a = atoms[j].iat[0];
            if (a == 0 || a == h || is_13_pair(i, a))
                continue;
            const int ta = atoms[a].type_qfx;
            // Types 21 and 6 give 6021 whichever is the donor. The first pair found with a key
            // sets its strengths, so atom order matters where these depend on neighbours.
            const int key = (th < ta ? th : ta) * 1000 + (th < ta ? ta : th);
            bool known = false;
            for (int e = 0; e < hbparams.n && !known; ++e)
                known = hbparams.key[e] == key;
            if (known)
                continue;
            // Only a new key gets this far, so a full table still accepts repeats of known keys.
            if (hbparams.n >= MAXHBPARAMS) {
                st.warn("Error = Too many hbond parameters!", "HBOND Setup");
                return;
            }
            const VdwPrm& vh = vdw_of(th);
            const int e = hbparams.n++;
            hbparams.key[e] = key;
            const double rh = vh.radius;
            // With a radius of 1.44 the geometric rule gives 2.4, stored as 2.6; otherwise 1.44 is
            // stored as 1.64.
            const double rad = std::strcmp(radiusrule, "GEOMETRIC") == 0 ? 2.0 * std::sqrt(rh) : rh;
            hbparams.rad[e] = static_cast<float>(rad + 0.2);
            hbparams.eps[e] = static_cast<float>(pair_eps(vh.epsilon, vdw_of(20).epsilon));
            hbparams.don[e] = th == 23 && h != 0 ? vdw_of(atoms[h].type_qfx).hbdonor2 : vh.hbdonor;
            int acc = vdw_of(ta).hbclass;
            const int af = atoms[a].iat[0];
            if (ta == 7 && af != 0 && atoms[af].type_qfx == 17)
                acc *= 3;
            hbparams.acc[e] = acc;
        }
    }
}
