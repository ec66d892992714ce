// The pi part of the heat of formation: the pi-energy scheme (VESCF pi
// energy, a sigma energy per pi bond, compression from the pi-bond lengths
// and heavy-atom increments, all built in) and the bond-order scheme ("PIHF"
// rows by pi-bond class and by key, with the VESCF bond orders).
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "base/log.h"
#include "calc/calc.h"
#include "calc/heat.h"
#include "calc/pi/pistate.h"
#include "calc/setup.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"

namespace {

constexpr float PFC = 2.4f;
constexpr int NCLASS = 25;
constexpr int FREE_ROW = 1001;   // row count of a row that adds nothing

bool usable_slot(const Atom& a, int s) { return a.iat[s] != 0 && a.bo[s] != 9; }

bool is_pi(int i) { return (atoms[i].flags & AF_PI) != 0; }

int pair_key(int t1, int t2) { return t1 < t2 ? t1 * 100 + t2 : t2 * 100 + t1; }

// Pi-bond classes of the bond-order scheme.
struct PiClass {
    int key1, key2;      // type pairs as keys (0: none)
    bool single, multiple;
    int halve;           // times the count is halved when a multiple pi bond exists
};
const PiClass kClasses[NCLASS] = {
    {202, 5757, true, true, 2}, {404, 0, true, true, 1},   {204, 0, true, true, 1},   {203, 0, true, true, 1},
    {307, 0, true, true, 1},    {209, 0, true, false, 0},  {229, 0, true, false, 0},  {230, 0, true, false, 0},
    {248, 0, true, false, 0},   {237, 0, true, true, 1},   {206, 0, true, false, 0},  {630, 0, true, false, 0},
    {930, 0, true, false, 0},   {309, 0, true, false, 0},  {306, 0, true, false, 0},  {348, 0, true, false, 0},
    {242, 0, true, false, 0},   {241, 0, true, true, 0},   {410, 0, true, true, 1},   {741, 4166, true, true, 1},
    {3737, 0, true, true, 1},   {337, 0, true, false, 0},  {4142, 4166, true, false, 0}, {342, 0, true, false, 0},
    {246, 0, true, true, 1},
};

// The class of a pair of types; the first class that lists it (41-66 is
// listed twice and goes to the first); -1 for none.
int pi_class(int key)
{
    for (int i = 0; i < NCLASS; ++i)
        if (kClasses[i].key1 == key || kClasses[i].key2 == key)
            return i;
    return -1;
}

// The class whose count multiplies row r's contribution: the class of the
// row's key (its first type pair), for the first row with that key. A table
// written in class order, every class row keyed by its pair, gives row i
// class i; a table that holds only the rows its data support leaves the
// others out, so their bonds are reported as lacking increments instead of
// taking the contribution of whatever row stands in their place.
int class_of_row(int r)
{
    const int key = hfprm.pi.row[r].key;
    if (key == 0)
        return -1;
    for (int i = 0; i < r; ++i)
        if (hfprm.pi.row[i].key == key)
            return -1;
    for (int i = 0; i < NCLASS; ++i)
        if (kClasses[i].key1 == key)
            return i;
    return -1;
}

int position_of(int atom)
{
    for (int k = 0; k < pisys.npi && k < static_cast<int>(pisys.piatom.size()); ++k)
        if (pisys.piatom[static_cast<std::size_t>(k)] == atom)
            return k;
    return -1;
}

// The pi bond order of two atoms: pmat above the diagonal.
float bond_order(int p, int q)
{
    int i = position_of(p), j = position_of(q);
    if (i < 0 || j < 0 || pisys.pmat.n <= std::max(i, j))
        return 0.0f;
    if (i > j)
        std::swap(i, j);
    return pisys.pmat(i, j);
}

float distance(int p, int q)
{
    const double dx = atoms[p].x - atoms[q].x, dy = atoms[p].y - atoms[q].y, dz = atoms[p].z - atoms[q].z;
    return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

int as2(int t) { return t == 57 ? 2 : t; }

// The built-in heavy-atom increment of a pi atom in the pi-energy scheme.
float heavy_atom_increment(int p)
{
    const Atom& a = atoms[p];
    const int t = as2(a.type);
    int npi = 0, n2 = 0, n3 = 0, n4 = 0, n6 = 0, n9 = 0, n37 = 0, k1 = 0, k5 = 0, k23 = 0, k28 = 0, u1 = 0, u2 = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        if (!usable_slot(a, s))
            continue;
        const int q = a.iat[s];
        const int tq = as2(atoms[q].type);
        if (tq == 1)
            ++k1;
        if (tq == 5)
            ++k5;
        if (tq == 23)
            ++k23;
        if (tq == 28)
            ++k28;
        if (!is_pi(q))
            continue;
        ++npi;
        n2 += tq == 2;
        n3 += tq == 3;
        n4 += tq == 4;
        n6 += tq == 6;
        n9 += tq == 9;
        n37 += tq == 37;
        if (tq == 2) {
            int ncarb = 0;
            for (int s2 = 0; s2 < MAXIAT; ++s2) {
                const int r = atoms[q].iat[s2];
                if (r != 0 && (atoms[r].type == 2 || atoms[r].type == 57))
                    ++ncarb;
            }
            u1 += ncarb == 1;
            u2 += ncarb == 2;
        }
    }

    float v = 0.0f;
    switch (t) {
    case 2:
    case 29:
    case 30:
    case 48:
        if (npi == 1) {
            v = 92.2f;
            if (k1 == 2)
                v += -7.0f;
            else if (k5 == 1 && k1 == 1)
                v += -3.5f;
        } else if (npi == 2) {
            v = 141.95f;
            if (k1 == 1)
                v += -1.8f;
            if (n6 == 1)
                v += 12.0f;
        } else {
            v = 189.8f;
            if (n9 == 1)
                v += 21.0f;
            if (n6 == 1)
                v += 13.4f;
        }
        if (t == 30)
            v += 222.0f;
        if (t == 48)
            v = v - 230.0f + 12.0f * static_cast<float>(n3) - 45.0f * static_cast<float>(n4);
        break;
    case 3:
        if (npi == 1) {
            if (k5 == 2)
                v = 98.5f;
            else if (k5 == 1)
                v = 83.5f;
            else if (k5 == 0)
                v = 75.2f;
        } else if (npi == 2) {
            v = 145.2f;
            if (k5 == 0)
                v += -10.0f;
            if (k5 == 1)
                v += -1.7f;
            if (n6 == 1)
                v += 26.3f;
            if (n9 == 1)
                v += 42.0f;
        } else {
            v = 200.5f;
        }
        break;
    case 4:
        if (npi == 1) {
            v = 119.0f;
            if (k5 == 0)
                v += -3.4f;
        } else if (npi == 2) {
            v = 179.6f;
            if (n4 == 2)
                v += -3.85f;
        }
        break;
    case 6:
        v = -327.9f;
        if (n2 == 1 && k28 == 1)
            v += 3.5f;
        if (npi == 2)
            v += 75.0f;
        break;
    case 7: v = 25.7f; break;
    case 9:
        v = -273.0f;
        if (k1 == 2)
            v += -1.3f;
        if (npi == 2 && k23 == 1) {
            v += 173.0f;
            if (u1 == 1 && u2 == 1)
                v += -31.0f;
            else if (u1 == 0 && u2 == 2)
                v += -58.0f;
        } else if (npi == 2 && k23 == 0) {
            v += 167.5f;
        }
        if (npi == 1 && n2 == 1)
            v += 0.4f;
        if (n2 == 1 && n3 == 1)
            v += -27.0f;
        break;
    case 10: v = 173.0f; break;
    case 37:
        if (npi == 2) {
            v = 153.3f - 8.5f * static_cast<float>(n37) - 36.0f * static_cast<float>(n9);
        } else {
            v = 92.8f - 3.5f * static_cast<float>(n37);
            if (k5 == 1)
                v += 3.0f;
        }
        break;
    case 42:
        v = -217.5f;
        if (n3 == 1)
            v += -110.5f;
        break;
    default: break;
    }
    return v;
}

float sq(float x) { return x * x; }

// Pi-energy scheme: the sigma and compression energy of one pi bond.
// Returns false when the key has no built-in increments.
bool pi_energy_bond(int key, float r, float& esig, float& ecomp)
{
    esig += 90.2f;
    switch (key) {
    case 202:
    case 203: ecomp += 517.0f * sq(r - 1.51f); return true;
    case 204: ecomp += 517.0f * sq(r - 1.47f); return true;
    case 404: ecomp += 517.0f * sq(r - 1.42f); return true;
    case 206:
    case 306:
    case 237:
    case 337: ecomp += 517.0f * sq(r - 1.39f); return true;
    case 307: ecomp += 517.0f * sq(r - 1.31f); return true;
    case 209:
    case 309: ecomp += 517.0f * sq(r - 1.43f); return true;
    case 410:
        esig += 70.0f;
        ecomp += 1000.0f * sq(r - 1.24f);
        return true;
    case 3737:
    case 937: esig += -25.0f; return true;
    default: return false;
    }
}

bool in_list(int key, std::initializer_list<int> keys)
{
    for (int k : keys)
        if (k == key)
            return true;
    return false;
}

} // namespace

void report_pi_heat_of_formation(float& be)
{
    const bool quiet = quietflag != 0;
    // The pi-energy scheme's increments are built in, so it runs whatever
    // the "PIHF" table holds; with an empty table the bond-order scheme
    // finds no row for any pi bond and reports each one. (Returning here
    // would leave every pi bond without an enthalpy and say nothing.)
    const int nrow = hfprm.pi.count;
    const bool bondorder = hfpischeme == 1;

    std::vector<int> rowcount(static_cast<std::size_t>(nrow) + 1, 0);
    std::vector<float> value(static_cast<std::size_t>(nrow) + 1, 0.0f);
    // Keys of the rows as this report uses them: free rows (key 0) take the
    // key of a pi bond without a row here, not in the loaded table, so a
    // later report of the same structure gives the same result.
    std::vector<int> rowkey(static_cast<std::size_t>(nrow) + 1, 0);
    for (int r = 0; r < nrow; ++r) {
        value[static_cast<std::size_t>(r)] = hfprm.pi.row[r].v[0];
        rowkey[static_cast<std::size_t>(r)] = hfprm.pi.row[r].key;
    }
    int classcount[NCLASS] = {};
    float esig = 0.0f, ecomp = 0.0f, ecarb = 0.0f, pibe = 0.0f, sum202 = 0.0f;
    int nmult = 0, s37 = 0, c0 = 0;

    if (bondorder) {
        for (int k = 0; k < pisys.npi && k < static_cast<int>(pisys.piatom.size()); ++k) {
            const int p = pisys.piatom[static_cast<std::size_t>(k)];
            const Atom& a = atoms[p];
            for (int s = 0; s < MAXIAT; ++s) {
                if (a.iat[s] == 0 || a.bo[s] == 9)
                    break;
                const int q = a.iat[s];
                if (!is_pi(q) || q > p)
                    continue;
                const bool multiple = a.bo[s] >= 2;
                if (multiple)
                    ++nmult;
                const int key = pair_key(a.type, atoms[q].type);
                const int cls = pi_class(key);
                if (cls < 0)
                    continue;
                if (key == 3737 && !multiple) {
                    classcount[cls] += 2;
                    ++s37;
                } else if (multiple ? kClasses[cls].multiple : kClasses[cls].single) {
                    ++classcount[cls];
                }
            }
        }
        if (nmult > 0)
            for (int i = 0; i < NCLASS; ++i)
                for (int h = 0; h < kClasses[i].halve; ++h)
                    classcount[i] /= 2;
        c0 = classcount[0];
        // Each class count multiplies the contribution of its class's row.
        for (int r = 0; r < nrow; ++r) {
            const int cls = class_of_row(r);
            value[static_cast<std::size_t>(r)] =
                hfprm.pi.row[r].v[0] * static_cast<float>(cls >= 0 ? classcount[cls] : 0);
        }
    }

    for (int p = 1; p <= natom; ++p) {
        if (!is_pi(p))
            continue;
        const Atom& a = atoms[p];
        if (!bondorder)
            ecarb += heavy_atom_increment(p);
        for (int s = 0; s < MAXIAT; ++s) {
            if (!usable_slot(a, s))
                continue;
            const int q = a.iat[s];
            if (!is_pi(q) || q > p)
                continue;
            int tp = as2(a.type), tq = atoms[q].type;
            if (!bondorder) {
                auto widen = [](int t) { return (t == 29 || t == 30 || t == 48 || t == 57) ? 2 : t; };
                tp = widen(a.type);
                tq = widen(tq);
            }
            const int key = pair_key(tp, tq);
            const float m = bond_order(p, q);
            const float r = distance(p, q);
            if (!bondorder) {
                if (!pi_energy_bond(key, r, esig, ecomp)) {
                    if (!quiet)
                        log_line(" Error  pi-bond %d - %d does not have programmed enthalphy increments\n", p, q);
                    molprops.hfmissing = 1;
                }
                continue;
            }
            int found = -1;
            for (int row = 0; row < nrow; ++row) {
                int& rk = rowkey[static_cast<std::size_t>(row)];
                if (rk == key) {
                    found = row;
                    break;
                }
                if (rk == 0) {
                    rk = key;   // the free row stands for this key for the rest of the report
                    rowcount[static_cast<std::size_t>(row)] = FREE_ROW;
                    found = -2;
                    break;
                }
            }
            if (found == -2)
                continue;
            if (found < 0) {
                if (!quiet)
                    log_line(" Error  pi-bond %d - %d does not have programmed enthalphy increments\n", p, q);
                molprops.hfmissing = 1;
                continue;
            }
            const PihfPrm& pr = hfprm.pi.row[found];
            float& v = value[static_cast<std::size_t>(found)];
            ++rowcount[static_cast<std::size_t>(found)];
            if (key == 202) {
                esig += 400.0f * sq(r - 1.51f);
                sum202 += m;
            } else if (in_list(key, {204, 203, 404, 307, 229, 237, 246, 241, 410, 741, 3737, 4166})) {
                if (m < 0.4f)
                    v += m * m * pr.v[1];
                else if (m <= 0.84f)
                    v += pr.v[2];
                else
                    v += -pr.v[3] * sq(1.0f - m);
            } else if (in_list(key, {230, 248, 206, 630, 930, 309, 306, 348, 242, 337, 209, 4142, 342, 366})) {
                v += m * pr.v[2];
            } else {
                rowcount[static_cast<std::size_t>(found)] = FREE_ROW;
            }
        }
    }

    float eppi = 0.0f;
    if (bondorder) {
        value[0] += (static_cast<float>(c0) - sum202) * 35.0f;
        if (!quiet) {
            log_line(" Parameteres for bonds in pi calculations\n");
            log_line(" type i - type j      description    contributions    aa    bb   cc\n");
            for (int r = 0; r < nrow; ++r) {
                const int n = rowcount[static_cast<std::size_t>(r)];
                if (n < 1 || n > 1000)
                    continue;
                const PihfPrm& pr = hfprm.pi.row[r];
                const int rk = rowkey[static_cast<std::size_t>(r)];
                log_line(" %d   %d  %s  %8.3f   %8.3f   %8.3f  %8.3f\n", rk / 100, rk % 100, pr.name,
                         static_cast<double>(pr.v[0]), static_cast<double>(pr.v[1]), static_cast<double>(pr.v[2]),
                         static_cast<double>(pr.v[3]));
            }
        }
    } else {
        eppi = pisys.epi * static_cast<float>(EV_TO_KCAL);
    }
    if (!quiet) {
        log_line("The derived quantities above are for all sigma and nondelocalized\n");
        log_line("pi systems.  Note the following which includes delocalized pi systems.\n");
    }

    if (bondorder) {
        if (!quiet) {
            log_line(" PI bond enthalpy sums from bond orders\n");
            log_line(" #   Bond or Structure         Sums from pi bos\n");
        }
        for (int r = 0; r < nrow; ++r) {
            const int n = rowcount[static_cast<std::size_t>(r)];
            if (n < 1 || n > FREE_ROW)
                continue;
            float v = value[static_cast<std::size_t>(r)];
            if (class_of_row(r) == 21)
                v -= 10.0f * static_cast<float>(s37);
            pibe += v;
            if (!quiet)
                log_line("  %d  %s  %11.3f\n", n, hfprm.pi.row[r].name, static_cast<double>(v));
        }
        if (!quiet)
            log_line("\n                   pibe =  %9.3f\n", static_cast<double>(pibe));
    }

    if (!quiet)
        log_line("\npartition function contribution (pfc)          = %9.3f\n", static_cast<double>(PFC));

    const double total = energies.total;
    if (!bondorder) {
        molprops.heatform = static_cast<double>(be) + total + static_cast<double>(PFC) - static_cast<double>(esig) -
                            static_cast<double>(eppi) + static_cast<double>(ecarb) + static_cast<double>(ecomp);
        if (!quiet) {
            log_line("strainless  sigma energy (esig)                = %9.3f\n", -static_cast<double>(esig));
            log_line("sigma compression energy (ecomp)               = %9.3f\n", static_cast<double>(ecomp));
            log_line("heavy atom contribution to delta hf (ecarb)    = %9.3f\n", static_cast<double>(ecarb));
            log_line("pople pi energy (eppi)                         = %9.3f\n", -static_cast<double>(eppi));
            log_line("delta hf (energy+be+pfc+esig+ecomp+ecarb+eppi) = %9.3f\n\n", molprops.heatform);
        }
    } else {
        molprops.heatform = static_cast<double>(be) + total + static_cast<double>(pibe) + static_cast<double>(PFC) +
                            static_cast<double>(esig);
        if (!quiet) {
            log_line("strainless  sigma energy (esig)                = %9.3f\n", static_cast<double>(esig));
            log_line("csp2-csp2 sigma compression energy (ecomp)     = %9.3f\n", static_cast<double>(ecomp));
            log_line("delta h f (energy+be+pibe+pfc+ecomp)           = %9.3f\n", molprops.heatform);
        }
    }

    if (!quiet) {
        log_line("warning: entropy contribution from pi system is unknown\n");
        if (pisys.pidiff > 0.002306f) {
            log_line("Caution, the energy difference in the last two cycles was %10.5f kcal\n",
                     static_cast<double>(pisys.pidiff));
        } else {
            log_line("The pi vescf calculation converged.  The energy difference between\n");
            log_line("the last two cycles was %10.5f kcal\n", static_cast<double>(pisys.pidiff));
        }
    }
}
