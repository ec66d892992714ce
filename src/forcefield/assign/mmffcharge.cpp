// MMFF94 charges: formal charges by type, shared over the equivalent atoms of
// anionic and cationic groups (mmff_charges), then bond charge increments and
// the formal-charge terms (mmff_bci_charges).
//   q(i) = sum of increments received - given + (1 - V(ti) u(ti)) q0(i)
//          + sum over neighbours k with q0(k) < 0 of u(tk) q0(k)
// with V the valence of the type and u its formal-charge adjustment factor.
#include <cassert>
#include <cstddef>
#include <vector>

#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/params/paramindex.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/typing/typerings.h"
#include "model/atoms.h"

namespace {

constexpr int METAL = 300;

int type_of(int i) { return atoms[static_cast<std::size_t>(i)].type; }

bool typed(int t) { return t >= 0 && t < MAXPRMTYPE; }

float fcharge_of_type(int t) { return typed(t) ? chargeprm.row[static_cast<std::size_t>(t)].mmff_fcharge : 0.0f; }
float fcadj_of_type(int t) { return typed(t) ? chargeprm.row[static_cast<std::size_t>(t)].mmff_fcadj : 0.0f; }
// The first real of a type's "mmffchrg" line: its partial bond charge increment.
float pbci_of_type(int t) { return typed(t) ? chargeprm.row[static_cast<std::size_t>(t)].charge : 0.0f; }
int valence_of_type(int t) { return typed(t) ? atomprm[static_cast<std::size_t>(t)].valence : 0; }

// Terminal oxygens (type 32) and sulfurs (type 72) of centre c, in slot
// order, joined by a bond other than a coordinated one; ns counts single bonds.
std::vector<int> terminal_group(int c, int* ns)
{
    std::vector<int> out;
    *ns = 0;
    if (c <= 0)
        return out;
    const Atom& a = atoms[static_cast<std::size_t>(c)];
    for (int s = 0; s < MAXIAT; ++s) {
        const int k = a.iat[s];
        if (k == 0 || a.bo[s] == 9 || (type_of(k) != 32 && type_of(k) != 72))
            continue;
        out.push_back(k);
        *ns += a.bo[s] == 1;
    }
    return out;
}

int bond_order_between(int a, int b)
{
    const Atom& x = atoms[static_cast<std::size_t>(a)];
    for (int s = 0; s < MAXIAT; ++s)
        if (x.iat[s] == b)
            return x.bo[s];
    return 0;
}

bool has_neighbour_of_type(int i, int t)
{
    const Atom& a = atoms[static_cast<std::size_t>(i)];
    for (int s = 0; s < MAXIAT; ++s)
        if (a.iat[s] != 0 && type_of(a.iat[s]) == t)
            return true;
    return false;
}

// Increment moved from the lower to the higher type of the pair (lo <= hi),
// from the table searched; a pair it lacks takes the empirical
// pbci(hi) - pbci(lo).
double bond_increment(int lo, int hi, bool deloc)
{
    const int key = lo * 100 + hi;
    if (deloc) {
        const int r = lookup_key_row(bndchrgdelprm, key);
        if (r >= 0)
            return bndchrgdelprm.row[static_cast<std::size_t>(r)].incr;
    } else {
        const int r = lookup_key_row(bndchrgprm, key);
        if (r >= 0)
            return bndchrgprm.row[static_cast<std::size_t>(r)].incr;
    }
    return static_cast<double>(pbci_of_type(hi)) - static_cast<double>(pbci_of_type(lo));
}

} // namespace

std::vector<float> mmff_formal;

void mmff_charges()
{
    mmff_formal.assign(static_cast<std::size_t>(natom) + 1, 0.0f);
    std::vector<char> done(static_cast<std::size_t>(natom) + 2, 0);
    auto q0 = [](int k) -> float& { return mmff_formal[static_cast<std::size_t>(k)]; };
    for (int i = 1; i <= natom; ++i)
        q0(i) = fcharge_of_type(type_of(i));

    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[static_cast<std::size_t>(i)];
        const int t = a.type;
        if (t == 61) {
            // Diazonium nitrogen (next to the terminal N): +1; as an
            // isonitrile nitrogen it is neutral with its carbon.
            q0(i) = has_neighbour_of_type(i, 42) ? 1.0f : 0.0f;
            continue;
        }
        if (done[static_cast<std::size_t>(i)] || q0(i) == 0.0f)
            continue;
        if (t == 32 || t == 72) {
            // Terminal oxygens and sulfurs of one centre c share the group's
            // charge. Where the structure gives the group formal charges
            // (charge-separated drawings: S2+ with O-), that charge is
            // shared out; otherwise each singly bonded terminal atom counts
            // -1, with the rules for nitrogen, phosphorus and sulfinate
            // centres.
            const int c = a.iat[0];
            int ns = 0;
            const std::vector<int> term = terminal_group(c, &ns);
            const int n = static_cast<int>(term.size());
            if (n == 0)
                continue;
            const Atom& ca = atoms[static_cast<std::size_t>(c)];
            bool drawn = ca.fcharge != 0.0f;
            double group = ca.fcharge;
            for (int k : term) {
                drawn = drawn || atoms[static_cast<std::size_t>(k)].fcharge != 0.0f;
                group += atoms[static_cast<std::size_t>(k)].fcharge;
            }
            if (drawn) {
                const float d = static_cast<float>(group / n);
                for (int k : term) {
                    q0(k) = d;
                    done[static_cast<std::size_t>(k)] = 1;
                }
                continue;
            }
            if (t == 32) {
                std::vector<int> ox;
                for (int k : term)
                    if (type_of(k) == 32)
                        ox.push_back(k);
                const int no = static_cast<int>(ox.size());
                int nso = 0;
                for (int k : ox)
                    nso += bond_order_between(c, k) == 1;
                if (no == 0 || no > 4)
                    continue;
                if (no == 1) {
                    q0(i) = 0.0f;
                    continue;
                }
                float d = -static_cast<float>(nso) / static_cast<float>(no);
                if (no == 2) {
                    if (ca.atnum == 15)
                        d = -0.5f;
                    if (ca.type == 73)
                        d = -0.5f;
                    else if (ca.atnum == 7)
                        d = 0.0f;
                }
                for (int k : ox) {
                    q0(k) = d;
                    done[static_cast<std::size_t>(k)] = 1;
                }
            } else {
                std::vector<int> sx;
                for (int k : term)
                    if (type_of(k) == 72)
                        sx.push_back(k);
                if (sx.size() == 1) {
                    q0(i) = ca.atnum == 15 ? 0.0f : -1.0f;
                } else if (sx.size() >= 2) {
                    for (std::size_t m = 0; m < 2; ++m) {
                        q0(sx[m]) = -0.5f;
                        done[static_cast<std::size_t>(sx[m])] = 1;
                    }
                }
            }
        } else if (t == 76) {
            // Anionic 5-ring nitrogen: -1 shared over the ring's type-76 atoms.
            int ring[6] = {};
            int n76 = 0;
            if (ring5_through(i, ring) != 0)
                for (int k = 0; k < 5; ++k)
                    n76 += ring[k] != 0 && type_of(ring[k]) == 76;
            if (n76 == 0)
                n76 = 1;
            for (int k = 0; k < 5 && n76 > 1; ++k)
                if (ring[k] != 0 && type_of(ring[k]) == 76) {
                    q0(ring[k]) = -1.0f / static_cast<float>(n76);
                    done[static_cast<std::size_t>(ring[k])] = 1;
                }
            if (n76 == 1)
                q0(i) = -1.0f;
        } else if (t == 81) {
            // Delocalised cation: the +1 shared over the nitrogens of the
            // central type-80 carbon (the last such carbon in slot order).
            std::vector<int> nx;
            for (int s = 0; s < MAXIAT; ++s) {
                const int k = a.iat[s];
                if (k == 0 || type_of(k) != 80)
                    continue;
                nx.clear();
                const Atom& ka = atoms[static_cast<std::size_t>(k)];
                for (int u = 0; u < MAXIAT; ++u)
                    if (ka.iat[u] != 0 && ka.bo[u] != 9 && atoms[static_cast<std::size_t>(ka.iat[u])].atnum == 7)
                        nx.push_back(ka.iat[u]);
            }
            if (nx.empty()) {
                q0(i) = 1.0f;
                done[static_cast<std::size_t>(i)] = 1;
            } else {
                const float share = 1.0f / static_cast<float>(nx.size());
                for (int k : nx) {
                    q0(k) = share;
                    done[static_cast<std::size_t>(k)] = 1;
                }
            }
        }
    }
}

void mmff_bci_charges()
{
    assert(static_cast<int>(bond_deloc.size()) >= ffbonds.nffbond);
    assert(static_cast<int>(mmff_formal.size()) > natom);
    for (int e = 0; e < ffbonds.nffbond; ++e) {
        const int a = ffbonds.b[e][0], b = ffbonds.b[e][1];
        const int ta = type_of(a), tb = type_of(b);
        const bool deloc = bond_deloc[static_cast<std::size_t>(e)] == 1;
        const double w = ta < tb ? bond_increment(ta, tb, deloc) : bond_increment(tb, ta, deloc);
        if (ta < tb) {
            atoms[static_cast<std::size_t>(a)].charge -= w;
            atoms[static_cast<std::size_t>(b)].charge += w;
        } else {
            atoms[static_cast<std::size_t>(b)].charge -= w;
            atoms[static_cast<std::size_t>(a)].charge += w;
        }
    }
    // Phosphorus and sulfur (other than a terminal sulfur) carry no formal
    // charge of their own: their groups' charge sits on the oxygens.
    auto q0 = [](int k) { return static_cast<double>(mmff_formal[static_cast<std::size_t>(k)]); };
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[static_cast<std::size_t>(i)];
        if (a.atnum == 15 || (a.atnum == 16 && a.type != 72))
            mmff_formal[static_cast<std::size_t>(i)] = 0.0f;
    }
    for (int i = 1; i <= natom; ++i) {
        Atom& a = atoms[static_cast<std::size_t>(i)];
        if (a.type >= METAL) {
            a.charge += q0(i);
            continue;
        }
        const double u = fcadj_of_type(a.type);
        a.charge += (1.0 - valence_of_type(a.type) * u) * q0(i);
        for (int s = 0; s < MAXIAT; ++s) {
            const int k = a.iat[s];
            if (k != 0 && q0(k) < 0.0)
                a.charge += static_cast<double>(fcadj_of_type(type_of(k))) * q0(k);
        }
    }
}
