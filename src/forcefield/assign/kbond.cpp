// Bond parameters: the per-bond search through the ring, delocalised and
// general tables, and the MM3 electronegativity correction.
#include "forcefield/assign/kbond.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/log.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/keys.h"
#include "forcefield/assign/metalbond.h"
#include "forcefield/assign/mmffrules.h"
#include "forcefield/assign/tstables.h"
#include "forcefield/ffield.h"
#include "forcefield/params/estimated.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"

namespace {

int has_multiple_bond(int a)
{
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[a].iat[s] != 0 && atoms[a].bo[s] >= 2 && atoms[a].bo[s] != 9)
            return 1;
    return 0;
}

int aromatic(int a) { return (atoms[a].flags & AF_AROM) != 0 ? 1 : 0; }

} // namespace

// 1 when a 5- or 6-ring of ffrings holds both atoms and all its atoms are
// aromatic. A single bond between two aromatic rings that closes a ring of
// its own (the five-ring of fluorene) lies in a ring, but not in an aromatic
// one: it is a delocalised single bond like any other link of two rings.
int bond_in_aromatic_ring(int a, int b)
{
    for (int size = 5; size <= 6; ++size) {
        WorkMatrix<int>& m = size == 5 ? ffrings.ring5 : ffrings.ring6;
        const int n = size == 5 ? ffrings.nring5 : ffrings.nring6;
        for (int r = 0; r < n && r < m.rows(); ++r) {
            bool has_a = false, has_b = false, all = true;
            for (int k = 0; k < size && k < m.cols(); ++k) {
                const int x = m[r][k];
                has_a = has_a || x == a;
                has_b = has_b || x == b;
                all = all && x >= 1 && x <= natom && aromatic(x);
            }
            if (has_a && has_b && all)
                return 1;
        }
    }
    return 0;
}

namespace {

// First row of a bond table with either key; -1 when the table is empty or has neither.
template <typename T>
int bond_row(const T& table, const PKey& k1, const PKey* k2)
{
    if (table.count == 0)
        return -1;
    return k2 != nullptr ? first_row_of(table, {&k1, k2}) : first_row_of(table, {&k1});
}

void report_missing(const std::string& line, std::string& last, FILE* errfile)
{
    log_line("%s\n", line.c_str());
    if (errfile != nullptr)
        std::fprintf(errfile, "%s\n", line.c_str());
    last = line;
}

// voran.err names a row the parameter file marks as estimated, as MM2 and MM3
// programs list the estimated parameters they use.
void report_estimated(EstimatedTable t, int row, int a, int b, FILE* errfile)
{
    if (errfile == nullptr || !row_estimated(t, row))
        return;
    std::fprintf(errfile, "Estimated bond parameters used for bond %d - %d of type %d - %d\n", a, b, atoms[a].type,
                 atoms[b].type);
    ++estimated_lines;
}

std::string format_missing(const char* fmt, int a, int b)
{
    char buf[200];
    std::snprintf(buf, sizeof buf, fmt, a, b, atoms[a].type, atoms[b].type);
    std::string s(buf);
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    return s;
}

void electronegativity_correction(Status& st)
{
    constexpr int MAXCORR = 6;
    for (int i = 0; i < ffbonds.nffbond; ++i) {
        int a = ffbonds.b[i][0], b = ffbonds.b[i][1];
        int ca = atoms[a].type > 300 ? 300 : atoms[a].tclass;
        int cb = atoms[b].type > 300 ? 300 : atoms[b].tclass;
        int p = a, q = b;
        if (cb < ca) {
            p = b;
            q = a;
        }
        const int cp = std::min(ca, cb), cq = std::max(ca, cb);
        const int key = cp * 1000 + cq;
        std::vector<double> ilist, jlist;
        bool iwarned = false, jwarned = false;
        // A seventh correction on one side is dropped: the lists hold six.
        auto add = [&](std::vector<double>& list, double v, bool& warned, const char* msg) {
            if (list.size() >= static_cast<std::size_t>(MAXCORR))
                return;
            list.push_back(v);
            if (list.size() == static_cast<std::size_t>(MAXCORR) && !warned) {
                st.warn(msg, "Error");
                warned = true;
            }
        };
        auto scan = [&](int from, int other, int cls, double v, std::vector<double>& list, bool& warned,
                        const char* msg) {
            for (int s = 0; s < MAXIAT; ++s) {
                int x = atoms[from].iat[s];
                if (x == 0 || x == other || atoms[from].bo[s] == 9)
                    continue;
                int cx = atoms[x].type > 300 ? 300 : atoms[x].tclass;
                if (cx == cls)
                    add(list, v, warned, msg);
            }
        };
        for (int r = 0; r < electroprm.itab.count; ++r) {
            const ElectroPrm& e = electroprm.itab.row[r];
            if (e.key != key)
                continue;
            scan(p, q, e.cls, e.corr, ilist, iwarned, "error in kbond numi > 5");
            if (ca == cb)
                scan(q, p, e.cls, e.corr, ilist, iwarned, "error in kbond numi > 5");
        }
        for (int r = 0; r < electroprm.jtab.count; ++r) {
            const ElectroPrm& e = electroprm.jtab.row[r];
            if (e.key == key)
                scan(q, p, e.cls, e.corr, jlist, jwarned, "error in kbond numj > 5");
        }
        double corr = 0.0;
        int m = 0;
        for (double v : ilist)
            corr += v * int_power(0.62, m++);
        for (double v : jlist)
            corr += v * int_power(0.62, m++);
        const double r0 = bond_r0[static_cast<std::size_t>(i)];
        if (printlevel != 0)
            log_line("Electronegativity correction: Bond %d %d  Orig:  %f   Correction: %f\n", p, q, r0, corr);
        bond_r0[static_cast<std::size_t>(i)] = r0 + corr;
        if (corr != 0.0 && (key == 1005 || key == 5022 || key == 5056))
            bond_k[static_cast<std::size_t>(i)] += bond_k_from_freq(corr, r0);
    }
}

} // namespace

int bond_in_ring3(int a, int b)
{
    for (int s = 0; s < MAXIAT; ++s) {
        int c = atoms[a].iat[s];
        if (c == 0 || c == b || atoms[a].bo[s] == 9)
            continue;
        for (int u = 0; u < MAXIAT; ++u)
            if (atoms[c].iat[u] == b && atoms[c].bo[u] != 9)
                return 1;
    }
    return 0;
}

int is_pi_bond(int a, int b)
{
    if (aromatic(a) && aromatic(b) && bond_in_aromatic_ring(a, b))
        return 0;
    if (aromatic(a) && aromatic(b))
        return 1;
    if (atoms[a].type == 37 && atoms[b].type == 37 && (bond_in_ring6(a, b) != 0 || bond_in_ring5(a, b) != 0))
        return 0;
    if (slot_order(a, b) != 1)
        return 0;
    const int ma = has_multiple_bond(a), mb = has_multiple_bond(b);
    if ((ma && mb) || (ma && aromatic(b)) || (mb && aromatic(a)))
        return 1;
    return 0;
}

double int_power(double x, int n)
{
    if (x == 0.0)
        return 0.0;
    if (n < 0) {
        x = 1.0 / x;
        n = -n;
    }
    double r = 1.0;
    while (n > 0) {
        if ((n & 1) != 0)
            r *= x;
        x *= x;
        n >>= 1;
    }
    return r;
}

double bond_k_from_freq(double dr, double r)
{
    const double pi = std::acos(-1.0);
    const double c = 2.9979e10, mh = 1.008, amu = 1.660531e-24;
    const double f = 4.0 * pi * pi * c * c * mh * amu * 1e-5;
    return 2.0 * f * dr * (r - 1.3982) / (0.0001023 * 0.0001023);
}

namespace {

// Type key of a bond as the bond tables see it: under QFX an aromatic carbon
// (40) bonded to anything but a carbon of types 2, 3, 4 or 40 is looked up
// as an sp2 carbon.
PKey bond_type_key(int a, int b)
{
    int ta = atoms[a].type, tb = atoms[b].type;
    if (ffchoice.ffparm == FF_QFX) {
        auto plain = [](int t) { return t == 2 || t == 3 || t == 4 || t == 40; };
        if (ta == 40 && !plain(tb))
            ta = 2;
        if (tb == 40 && !plain(ta))
            tb = 2;
    }
    return bond_key(ta, tb);
}

// First row of a pi-bond table with the key whose k and length are both set.
const PiBondPrm* pi_row_of(const ParamTable<PiBondPrm, MAXPIBONDSPECPRM>* ring_table, const PKey& key)
{
    const PiBondPrm* rows = ring_table != nullptr ? ring_table->row.data() : pibondprm.row.data();
    const int n = ring_table != nullptr ? ring_table->count : pibondprm.count;
    for (int r = 0; r < n; ++r) {
        const PiBondPrm& p = rows[r];
        if (std::strcmp(p.key, key.s) == 0 && p.p[0] != 0.0f && p.p[1] != 0.0f)
            return &p;
    }
    return nullptr;
}

} // namespace

const PiBondPrm* pi_bond_row(int a, int b)
{
    const PKey key = bond_type_key(a, b);
    if (!key.ok())
        return nullptr;
    const bool a4 = atom_in_ring4(a) != 0, a5 = atom_in_ring5(a) != 0, a6 = atom_in_ring6(a) != 0;
    const bool b4 = atom_in_ring4(b) != 0, b5 = atom_in_ring5(b) != 0, b6 = atom_in_ring6(b) != 0;
    const bool e4 = bond_in_ring4(a, b) != 0, e5 = bond_in_ring5(a, b) != 0, e6 = bond_in_ring6(a, b) != 0;
    const bool noring = !e4 && !e5 && !e6;
    // The ring tables by the rings the bond and its atoms lie in, first
    // match wins; the general table last.
    const struct {
        bool when;
        int table;
    } order[] = {
        {a4 && b4 && e4 && !e5 && (a5 != b5), PIB_45I},
        {a4 && b4 && e4 && !e6 && (a6 != b6), PIB_46I},
        {a5 && b5 && e5 && !e6 && (a6 != b6), PIB_56I},
        {e4 && !e5 && !e6, PIB_44I},
        {e5 && !e4 && !e6, PIB_55I},
        {noring && a4 && b4, PIB_44O},
        {noring && ((a4 && b5) || (a5 && b4)), PIB_45O},
        {noring && ((a4 && b6) || (a6 && b4)), PIB_46O},
        {noring && a5 && b5, PIB_55O},
        {noring && ((a5 && b6) || (a6 && b5)), PIB_56O},
        {(a5 || b5) && !a6 && !b6, PIB_50},
        {(a6 != b6) && !a5 && !b5, PIB_60},
    };
    for (const auto& o : order) {
        if (!o.when)
            continue;
        if (const PiBondPrm* p = pi_row_of(&pibondspecprm[static_cast<std::size_t>(o.table)], key))
            return p;
    }
    return pi_row_of(nullptr, key);
}

int kbond(FILE* errfile, Status& st)
{
    size_bond_params();
    if (natom == 0)
        return 1;
    index_ff_bonds();
    const int ff = ffchoice.ffparm;
    bool failed = false;
    std::string last;
    const TsState ts = ff == FF_QFX ? ts_state() : TsState{};
    for (int i = 0; i < ffbonds.nffbond; ++i) {
        const int a = ffbonds.b[i][0], b = ffbonds.b[i][1];
        int ta = atoms[a].type, tb = atoms[b].type;
        const int ca = ta > 300 ? 300 : atoms[a].tclass;
        const int cb = tb > 300 ? 300 : atoms[b].tclass;
        if (ff == FF_QFX) {
            auto plain = [](int t) { return t == 2 || t == 3 || t == 4 || t == 40; };
            if (ta == 40 && !plain(tb))
                ta = 2;
            if (tb == 40 && !plain(ta))
                tb = 2;
        }
        const PKey tkey = bond_key(ta, tb);
        const PKey ckey = bond_key(ca, cb);
        auto take = [&](const BondPrm& r, int deloc) {
            bond_k[static_cast<std::size_t>(i)] = static_cast<double>(r.k);
            bond_r0[static_cast<std::size_t>(i)] = static_cast<double>(r.len);
            bond_deloc[static_cast<std::size_t>(i)] = deloc;
        };
        // QFX transition-state bonds: lengths and constants from the bond
        // orders the user set; without any set order they cannot be had.
        if (ff == FF_QFX) {
            auto in_b = [](int t) { return t == 29 || t == 43 || t == 45 || (t >= 49 && t <= 55); };
            auto in_a = [&](int t) { return in_b(t) || t == 37 || t == 41; };
            const bool ts_pair = (in_a(ta) && in_b(tb)) || (in_b(ta) && in_a(tb));
            if (ts_pair && ts.nset == 0) {
                st.fail("TS bond orders are not set", "ERROR");
                return 0;
            }
            if (ts_pair || (ta == 1 && tb == 45) || (ta == 45 && tb == 1)) {
                float k = 0.0f, r0 = 0.0f;
                if (special_bonds(ts, tkey.s, k, r0) != 0) {
                    bond_k[static_cast<std::size_t>(i)] = static_cast<double>(k);
                    bond_r0[static_cast<std::size_t>(i)] = static_cast<double>(r0);
                    continue;
                }
            }
        }
        // A bond between two pi atoms takes its constants at pi bond order 1
        // from the pi-bond tables; the pi calculation moves them with the
        // bond order.
        if (pibond_present[0] != 0 && (atoms[a].flags & AF_PI) != 0 && (atoms[b].flags & AF_PI) != 0) {
            if (const PiBondPrm* p = pi_bond_row(a, b)) {
                bond_k[static_cast<std::size_t>(i)] = static_cast<double>(p->p[0]);
                bond_r0[static_cast<std::size_t>(i)] = static_cast<double>(p->p[1]);
                continue;
            }
            failed = true;
            char text[160];
            std::snprintf(text, sizeof text, "Error pi bond %s not found. Please check parameter file", tkey.s);
            st.warn(text, "Error");
            // voran.err names the pi-bond row the bond needs, under the types
            // the pi tables were searched with: the bond may still find
            // constants below, and the calculation is refused all the same.
            char line[160];
            std::snprintf(line, sizeof line, "Pi bond constants missing for bond %d - %d of type %d - %d", a, b,
                          std::min(ta, tb), std::max(ta, tb));
            report_missing(line, last, errfile);
        }
        // The ring tables serve bonds that lie in a ring of their size, not
        // bonds that merely join two ring atoms (a link between two rings).
        if (ffrings.nring3 > 0 && bond3prm.count > 0 && bond_in_ring3(a, b)) {
            int r = bond_row(bond3prm, tkey, &ckey);
            if (r >= 0) {
                take(bond3prm.row[r], 0);
                report_estimated(EST_BOND3, r, a, b, errfile);
                continue;
            }
            failed = true;
            report_missing(format_missing("Bond constants missing for cyclopropane bond %d - %d of type %d-%d\n", a, b),
                           last, errfile);
        }
        if (ffrings.nring4 > 0 && bond4prm.count > 0 && bond_in_ring4(a, b)) {
            int r = bond_row(bond4prm, tkey, &ckey);
            if (r >= 0) {
                take(bond4prm.row[r], 0);
                report_estimated(EST_BOND4, r, a, b, errfile);
                continue;
            }
            failed = true;
            report_missing(format_missing("Bond constants missing for cyclobutane bond %d - %d of type %d-%d\n", a, b),
                           last, errfile);
        }
        if (ffrings.nring5 > 0 && bond5prm.count > 0 && bond_in_ring5(a, b)) {
            int r = bond_row(bond5prm, tkey, nullptr);
            if (r >= 0) {
                take(bond5prm.row[r], 0);
                continue;
            }
        }
        // MMFF94 keeps a delocalised single bond apart from a bond of the same
        // types with another order (the single bond of cyanogen is not the
        // C#C of acetylene): without a row of its own it takes the rule.
        // A single bond between aromatic atoms that closes a ring no aromatic
        // ring holds (fluoranthene's five-ring) is one of them too, and so is
        // any single bond MMFF94's definition makes one (both types may join
        // a multiple bond, no aromatic ring holds both): a cyclopentadienide's
        // bonds to its sp2 carbanion, which has no drawn double bond.
        const bool maybe_deloc = ff == FF_MMFF94 && slot_order(a, b) == 1 &&
                                 (is_pi_bond(a, b) || mmff_delocalised_single(a, b));
        const bool mmff_deloc = maybe_deloc && mmff_delocalised_single(a, b) != 0;
        if (maybe_deloc) {
            int r = bond_row(bonddelprm, tkey, nullptr);
            if (r >= 0) {
                take(bonddelprm.row[r], 1);
                continue;
            }
        }
        // MMFF94's rule for a bond no row serves.
        auto by_rule = [&](int deloc) {
            double k = 0.0, r0 = 0.0;
            if (mmff_bond_rule(a, b, k, r0) == 0)
                return false;
            bond_k[static_cast<std::size_t>(i)] = k;
            bond_r0[static_cast<std::size_t>(i)] = r0;
            bond_deloc[static_cast<std::size_t>(i)] = deloc;
            return true;
        };
        if (mmff_deloc && by_rule(1))
            continue;
        int r = mmff_deloc ? -1 : bond_row(bondprm, tkey, nullptr);
        if (r >= 0) {
            take(bondprm.row[r], 0);
            report_estimated(EST_BOND, r, a, b, errfile);
            if (ff == FF_QFX && slot_order(a, b) == 1 &&
                (std::strcmp(tkey.s, "  2  2") == 0 || std::strcmp(tkey.s, "  2  3") == 0))
                bond_r0[static_cast<std::size_t>(i)] = 1.48;
            continue;
        }
        // A bond to a metal takes the generalized metal row of its class key,
        // adjusted for the metal's setting and the ligands trans to it.
        if (is_metal_type(ta) || is_metal_type(tb)) {
            float k = 0.0f, r0 = 0.0f;
            if (trans_influence(a, b, ckey, k, r0) != 0) {
                log_line("Using generalized metal bonds for QFX force field - %d %d of types %d %d\n", a, b, ta, tb);
                bond_k[static_cast<std::size_t>(i)] = static_cast<double>(k);
                bond_r0[static_cast<std::size_t>(i)] = static_cast<double>(r0);
                bond_deloc[static_cast<std::size_t>(i)] = 0;
                const int mr = first_row_of(bondprm, {&ckey});
                if (mr >= 0)
                    report_estimated(EST_BOND, mr, a, b, errfile);
                continue;
            }
        } else if (ff != FF_MMFF94 && (r = bond_row(bondprm, ckey, nullptr)) >= 0) {
            take(bondprm.row[r], 0);
            report_estimated(EST_BOND, r, a, b, errfile);
            continue;
        }
        if (ff == FF_MMFF94 && !mmff_deloc && by_rule(0))
            continue;
        failed = true;
        report_missing(format_missing("Bond constants missing for bond %d - %d of type %d - %d\n", a, b), last, errfile);
    }
    if (ff == FF_MM3)
        electronegativity_correction(st);
    if (failed) {
        if (std::strlen(title) < 2)
            log_line("Error assigning constants in Untitled\n");
        else
            log_line("Error assigning constants in: %s\n", title);
        if (errfile != nullptr && !last.empty())
            std::fprintf(errfile, "%s\n", last.c_str());
        return 0;
    }
    return 1;
}
