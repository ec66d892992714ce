// The transition-state tables of QFX: ordered rows searched from the top,
// the first row that matches deciding, with constants computed in double
// precision from the bond orders and stored as floats.
#include "forcefield/assign/tstables.h"

#include <cmath>
#include <cstring>

#include "forcefield/assign/keys.h"
#include "model/atoms.h"
#include "model/restraints.h"

namespace {

// A null key matches no row, so a caller may leave out a key it does not have. The pattern s gets
// no such check and must be a real string.
bool eq(const char* key, const char* s) { return key != nullptr && std::strcmp(key, s) == 0; }

// Key of the given fields ("  0" for 0).
const char* fields(PKey& buf, std::initializer_list<int> t)
{
    // The text lives in the caller's buffer, so the returned pointer is good only as long as that
    // PKey is and until it is filled again.
    buf = make_key(t);
    return static_cast<const char*>(buf.s);
}

// A key describing one angle row: exact triple, one end at a centre, or the
// centre alone.
enum Match { EXACT, END, CENTRE };

// The four keys of one angle, borrowed from the caller: K holds all three types, L1 has 0 for the
// third, R3 has 0 for the first, and C0 keeps the centre alone.
struct AngleKeys {
    const char* K;
    const char* L1;
    const char* R3;
    const char* C0;

    // Compares one order of the ends only. The rows below all put the smaller end type first, so K
    // has to be built that way to match them.
    bool exact(int e1, int c, int e3) const
    {
        PKey k;
        return eq(K, fields(k, {e1, c, e3}));
    }
    // Finds e on either side of c: end(49, 45) accepts "  0 49 45" in R3 or " 45 49  0" in L1.
    bool end(int c, int e) const
    {
        PKey r, l;
        return eq(R3, fields(r, {0, c, e})) || eq(L1, fields(l, {e, c, 0}));
    }
    bool centre(int c) const
    {
        PKey k;
        return eq(C0, fields(k, {0, c, 0}));
    }
};

// Returns 1 so that a table row can set both constants and report its match in a single return
// statement. The narrowing to float happens only here.
int accept(float& k, float& theta0, double kv, double tv)
{
    k = static_cast<float>(kv);
    theta0 = static_cast<float>(tv);
    return 1;
}

// Type of the first neighbour of type 29, 30, 42, 50 or 53 of the
// lowest-numbered type-49 atom that has one; 0 when none.
int partner_type(bool ordinary_only)
{
    for (int a = 1; a <= natom; ++a) {
        if (atoms[a].type != 49)
            continue;
        for (int n = 0; n < MAXIAT; ++n) {
            const int x = atoms[a].iat[n];
            // Index 0 is an empty neighbour slot. With ordinary_only, neighbours listed with bond
            // order 9 are passed over too, so the two settings can give different types for the
            // same structure.
            if (x == 0 || (ordinary_only && atoms[a].bo[n] == 9))
                continue;
            const int t = atoms[x].type;
            if (t == 29 || t == 30 || t == 42 || t == 50 || t == 53)
                return t;
        }
    }
    return 0;
}

} // namespace

TsState ts_state()
{
    TsState s;
    for (int i = 0; i < 15; ++i) {
        s.b[i] = static_cast<double>(tsbonds[i]);
        if (tsbonds[i] > 0.0f)
            ++s.nset;
    }
    // With no positive order the neighbour search is skipped, and nbt and nbt_bond keep their
    // initial values.
    if (s.nset == 0)
        return s;
    s.nbt = partner_type(true);
    // nbt goes by ordinary bonds and serves the angle and torsion rows; nbt_bond also counts
    // neighbours of order 9 and serves special_bonds.
    s.nbt_bond = partner_type(false);
    return s;
}

// Returns 1 with k and theta0 set by the first matching row, or 0 with both untouched. Rows
// overlap, so their order is part of the table: an exact triple has to stand above the end row
// that would also take it, and an end row above the row for its centre.
int special_angles(const TsState& s, const char* K, const char* L1, const char* R3, const char* C0, float& k,
                   float& theta0)
{
    const AngleKeys m{K, L1, R3, C0};
    const double* b = s.b;
    if (m.exact(45, 49, 50) && b[4] <= 0.001)
        return accept(k, theta0, 0.3 * b[3] + 0.05, 90 + 19.5 * b[3]);
    if (m.exact(1, 45, 49))
        return accept(k, theta0, 0.35 * b[2], 109.5);
    // Holds only while fewer than two orders are set and the partner is type 30. At b[0] = 0.5 it
    // gives 0.46 and 75 degrees; otherwise the triple goes on to the next row, which gives 0.21
    // and 99.75.
    if (m.exact(3, 49, 49) && s.nset < 2 && s.nbt == 30)
        return accept(k, theta0, 0.9 * b[0] + 0.01, 90 - 30 * b[0]);
    if (m.end(49, 49))
        return accept(k, theta0, 0.4 * b[0] + 0.01, 90 + 19.5 * b[0]);
    if (m.end(50, 50))
        return accept(k, theta0, 0.4 * b[1] + 0.01, 90 + 19.5 * b[1]);
    if (m.end(49, 45))
        return accept(k, theta0, 0.4, 90 + 19.5 * b[3]);
    if (m.end(43, 45))
        return accept(k, theta0, 0.35 * (1 - b[4]) + 0.001, 120 - 30 * b[4]);
    if (m.exact(49, 8, 50) || m.exact(49, 8, 53))
        return accept(k, theta0, 0.4, 120 - 10.5 * b[0]);
    // This row and the next meet at 109.5 degrees for b[9] = 1, but at order 0 this one starts
    // from 90 and the next from 180, so type 20 must be tried first.
    if (m.exact(20, 53, 52))
        return accept(k, theta0, 0.4 * b[9] + 0.01, 90 + 19.5 * b[9]);
    if (m.end(53, 52))
        return accept(k, theta0, 0.4 * b[9] + 0.01, 180 - 70.5 * b[9]);
    if (m.end(53, 50))
        return accept(k, theta0, 0.4 * b[6] + 0.01, 90 + 19.5 * b[6]);
    if (m.centre(53))
        return accept(k, theta0, 0.4, 120 - 10.5 * b[6]);
    // The order lost in b[0] and the one gained in b[1] act together: b[0] = 0.7 and b[1] = 0.4
    // give x = 0.7, hence 0.29 and 103.65 degrees. If b[1] is not positive, b[6] takes its place
    // in the next row; if neither is, the general row for 49 at centre 8 decides.
    if (m.exact(20, 8, 49) && b[1] > 0) {
        const double x = 1 - b[0] + b[1];
        return accept(k, theta0, 0.4 * x + 0.01, 90 + 19.5 * x);
    }
    if (m.exact(20, 8, 49) && b[6] > 0) {
        const double x = 1 - b[0] + b[6];
        return accept(k, theta0, 0.4 * x + 0.01, 90 + 19.5 * x);
    }
    if (m.exact(20, 8, 50))
        return accept(k, theta0, 0.4 * b[0] * b[1] + 0.01, 90 + 19.5 * b[0] * b[1]);
    if (m.exact(20, 8, 53))
        return accept(k, theta0, 0.4 * b[0] * b[6] + 0.01, 90 + 19.5 * b[0] * b[6]);
    if (m.end(8, 49))
        return accept(k, theta0, 0.4, 120 - 10.5 * b[0]);
    if (m.end(8, 50))
        return accept(k, theta0, 0.4, 120 - 10.5 * b[1]);
    if (m.end(8, 53))
        return accept(k, theta0, 0.4, 120 - 10.5 * b[6]);
    if (m.exact(51, 37, 53))
        return accept(k, theta0, 0.3 * b[5] + 0.1, 180 - 60 * b[5]);
    if (m.end(51, 49))
        return accept(k, theta0, 0.3 * b[5] + 0.15, 90 + 30 * b[5]);
    if (m.centre(51))
        return accept(k, theta0, 0.3 * b[5] + 0.15, 180 - 60 * b[5]);
    // The three exact rows around centre 52 keep the angle straight. They must precede the end
    // rows for 52, which would otherwise claim the same triples with angles near 90.
    if (m.exact(49, 52, 54))
        return accept(k, theta0, 0.4 * b[7] * b[8] + 0.01, 180);
    if (m.exact(43, 50, 49))
        return accept(k, theta0, 0.35 * b[4] + 0.05, 60 + 25 * b[4] * b[4]);
    if (m.exact(49, 52, 53))
        return accept(k, theta0, 0.4 * b[7] * b[9] + 0.01, 180);
    if (m.exact(53, 52, 54))
        return accept(k, theta0, 0.4 * b[8] * b[9] + 0.01, 180);
    // The angle leans with the difference of two orders, and b[9] decides which two. With b[7] =
    // 0.6, b[8] = 0.4 and b[9] = 0 this row gives 94 degrees and the one for end 54 gives 86, so
    // the two sides still add up to 180.
    if (m.end(52, 49)) {
        if (b[9] > 0.0001)
            return accept(k, theta0, 0.3 * (b[7] + b[9]), 90 + 20 * (b[7] - b[9]));
        return accept(k, theta0, 0.3 * (b[7] + b[8]), 90 + 20 * (b[7] - b[8]));
    }
    if (m.end(52, 54)) {
        if (b[9] > 0.0001)
            return accept(k, theta0, 0.3 * (b[8] + b[9]), 90 + 20 * (b[8] - b[9]));
        return accept(k, theta0, 0.3 * (b[7] + b[8]), 90 + 20 * (b[8] - b[7]));
    }
    if (m.end(52, 53)) {
        if (b[8] > 0.0001)
            return accept(k, theta0, 0.3 * (b[8] + b[9]), 90 + 20 * (b[9] - b[8]));
        return accept(k, theta0, 0.3 * (b[7] + b[9]), 90 + 20 * (b[9] - b[7]));
    }
    if (m.end(49, 52))
        return accept(k, theta0, 0.4 * b[7] + 0.01, 90 + 19.5 * b[7]);
    if (m.end(49, 51))
        return accept(k, theta0, 0.15 * b[5] + 0.3, 90 + 19.5 * b[5]);
    if (m.end(50, 53))
        return accept(k, theta0, 0.15 * b[6] + 0.3, 90 + 19.5 * b[6]);
    // The reference angle opens smoothly from 110 to 130 degrees with the
    // product of the two boron orders (a whole-number cut of the product
    // would leave it at 110 for every order below 1).
    if (m.exact(50, 43, 53))
        return accept(k, theta0, 0.2, 110 + 20 * std::fabs(b[4] * b[11]));
    // An unset order passes the angle on to the row for centre 43, which gives 120 degrees,
    // instead of setting a force constant of zero.
    if (m.end(43, 50) && b[4] != 0)
        return accept(k, theta0, 0.4 * b[4], 90 + 30 * b[4]);
    if (m.end(43, 53) && b[11] != 0)
        return accept(k, theta0, 0.6 * b[11], 90 + 30 * b[11]);
    if (m.centre(43))
        return accept(k, theta0, 0.4, 120);
    // Later tests overwrite earlier ones, so b[6] wins over b[4] and b[4] over b[1]. With b[1] =
    // 0.5 and b[6] = 0.4 the angle is first 114.75 and ends at 115.8.
    if (m.centre(50)) {
        double t = 115;
        if (b[1] > 0)
            t = 120 - 10.5 * b[1];
        if (b[4] > 0)
            t = 120 - 10.5 * b[4];
        if (b[6] > 0)
            t = 120 - 10.5 * b[6];
        return accept(k, theta0, 0.4, t);
    }
    if (m.centre(49))
        return accept(k, theta0, 0.4, b[0] > 0 ? 120 - 10.5 * b[0] : 115);
    if (m.centre(29) || m.centre(37) || m.centre(52))
        return accept(k, theta0, 0.4, 120);
    if (m.end(55, 50))
        return accept(k, theta0, 0.4 * b[10] + 0.01, 90 + 19.5 * b[10]);
    if (m.centre(55))
        return accept(k, theta0, 0.4, 120 - 10.5 * b[10]);
    return 0;
}

// A separate table with the same return convention. Some of its keys also occur in special_angles
// with other constants, so which table is asked first changes the result.
int special_angles2(const TsState& s, const char* K, const char* L1, const char* R3, const char* C0, float& k,
                    float& theta0)
{
    const AngleKeys m{K, L1, R3, C0};
    const double* b = s.b;
    // The constant 0.3501 leaves a force constant of 0.0001, not zero, when b[4] reaches 1.
    if (m.exact(45, 43, 50))
        return accept(k, theta0, 0.3501 - 0.35 * b[4], 120 - 19.5 * b[4]);
    if (m.exact(43, 50, 49))
        return accept(k, theta0, 0.35 * b[4] + 0.05, 60 + 49.5 * b[4] * b[4]);
    if (m.exact(43, 45, 49))
        return accept(k, theta0, 0.05, 77);
    // The limit on b[4] complements the row for this triple in special_angles, which takes values
    // up to 0.001. Returning 0 here also keeps the triple from the centre 49 row below.
    if (m.exact(45, 49, 50)) {
        if (b[4] > 0.001)
            return accept(k, theta0, 0.3 * b[4] + 0.05, 104);
        return 0;   // no built-in value, and no later row either
    }
    if (m.centre(49))
        return accept(k, theta0, 0.35, 120 - 10.5 * b[0]);
    if (m.centre(50))
        return accept(k, theta0, 0.35, 120 - 10.5 * b[1]);
    if (m.end(1, 45))
        return accept(k, theta0, 3.0 * (1 - b[2]) + 0.4, 90 + 19.5 * b[2]);
    return 0;
}

// Returns 1 when a row settles the torsion, even with three zero terms, and 0 when none does.
// Unlike the angle tables it clears its output first, so v is zero after a 0. Rows read key[1] to
// key[7]; key[0] is not used.
int special_torsions(const TsState& s, const char* const key[8], float v[3])
{
    v[0] = v[1] = v[2] = 0.0f;
    const double* b = s.b;
    auto is = [&](int n, const char* a) { return eq(key[n], a); };
    // c may be null for a row with a single pattern; it is tested first because strcmp must not be
    // given a null pointer.
    auto either = [&](int n1, int n2, const char* a, const char* c) {
        return is(n1, a) || is(n2, a) || (c != nullptr && (is(n1, c) || is(n2, c)));
    };
    auto set = [&](double v1, double v2, double v3) {
        v[0] = static_cast<float>(v1);
        v[1] = static_cast<float>(v2);
        v[2] = static_cast<float>(v3);
        return 1;
    };

    // Block A: a single set order, the C*1 - C*2 one.
    if (s.nset < 2 && b[0] > 0) {
        struct ARow {
            int n1, n2;
            const char *k1, *k2;
            int nbt;
        };
        static const ARow rows[] = {
            {3, 5, " 49 49 50  0", nullptr, 50},
            {2, 4, "  0 29 49 49", "  0 29 50 50", 29},
            {2, 4, "  0 30 49 49", "  0 30 50 50", 30},
            {2, 4, "  0 42 49 49", "  0 42 50 50", 42},
        };
        // The first row whose key matches ends the search, whether or not its nbt agrees. A key
        // for type 29 with nbt 30 therefore goes straight to block B.
        for (const ARow& r : rows) {
            if (!either(r.n1, r.n2, r.k1, r.k2))
                continue;
            if (s.nbt == r.nbt)
                return set(0, -10, 0);
            break;   // on to block B
        }
    }

    // Block B.
    if (is(1, "  1 49 49 29") && s.nset < 2 && s.nbt == 29)
        return set(-0.55, 0.55, 0.34);
    if (is(1, " 50 29 49 49") || is(1, " 49 29 50 50"))
        return set(0, 0, 0);
    // The larger order sets the barrier when both are positive: 0.6 and 0.8 give V2 = 6, while 0.6
    // with b[1] unset gives 12.
    if (is(1, " 49 49 50 50")) {
        double v2 = 30 * (1 - b[0]);
        if (b[0] > 0 && b[1] > 0 && b[1] > b[0])
            v2 = 30 * (1 - b[1]);
        return set(0, v2, 0);
    }
    if (is(1, " 49 49 50 53")) {
        double v2 = 30 * (1 - b[0]);
        if (b[0] > 0 && b[6] > 0 && b[6] > b[0])
            v2 = 30 * (1 - b[6]);
        return set(0, v2, 0);
    }
    // p and q are indices into the bond orders, not orders themselves.
    struct PairRow {
        const char* k;
        int p, q;
    };
    static const PairRow pairs[] = {
        {" 45 49 50 53", 3, 6}, {" 45 49 50 43", 3, 4},  {" 51 49 50 53", 5, 6},
        {" 49 49 50 55", 0, 10}, {" 45 49 50 55", 3, 10}, {" 51 49 50 55", 5, 10},
    };
    for (const PairRow& r : pairs) {
        if (!is(1, r.k))
            continue;
        // Both orders must be positive, and the larger one sets V2: 0.2 and 0.7 give 9. With
        // either unset the torsion is still settled here, at zero.
        const double p = b[r.p], q = b[r.q];
        if (p > 0 && q > 0)
            return set(0, q > p ? 30 * (1 - q) : 30 * (1 - p), 0);
        return set(0, 0, 0);
    }
    if (is(1, " 45  1 29 50") || is(1, " 45  1 29 29"))
        return set(0, -30 * (1 - b[2]), 0);
    if (is(1, " 49  1 45 29"))
        return set(0, 0, -0.5);
    if (is(1, " 45 49 50 50"))
        return set(0, 30 * (1 - b[1]), 0);
    if (is(1, " 29 29 49 45"))
        return set(0, -30 * (1 - b[3]), 0);
    if (either(2, 4, "  0  2 49 49", "  0  2 50 50"))
        return set(0.2, -3.5, 0);
    if (either(2, 4, "  0  3 49 49", "  0  3 50 50"))
        return set(0.5, -5, 0);
    if (either(2, 4, "  0  2 49 50", "  0  2 50 49"))
        return set(0, 2, 0);
    // For type 3 the two ends differ: key 2 gives V2 = 2 and key 4 gives 3, with key 2 deciding if
    // both match.
    if (is(2, "  0  3 49 50") || is(2, "  0  3 50 49"))
        return set(0, 2, 0);
    if (is(4, "  0  3 49 50") || is(4, "  0  3 50 49"))
        return set(0, 3, 0);
    // V2 changes sign at b[5] = 1/3: it is -10 at order 0 and 5 at order 0.5.
    if (either(2, 4, "  0  2 51 29", nullptr))
        return set(0, 30 * b[5] - 10, 0);
    if (either(3, 5, " 49 49 29  0", " 50 50 29  0"))
        return set(0, 0, 0);
    // An unset order here leaves the torsion to the parameter tables.
    for (int n : {6, 7}) {
        // Key 6 is tried against both patterns before key 7. A match with an unset order returns
        // at once, so neither key 7 nor the rows below are consulted.
        if (is(n, "  0 49 29  0"))
            return b[0] != 0 ? set(0, 5 * b[0], 0) : 0;
        if (is(n, "  0 50 29  0"))
            return b[1] != 0 ? set(0, 5 * b[1], 0) : 0;
    }
    if (is(7, "  0 49 50  0") || is(7, "  0 50 49  0"))
        return set(0, 0, 0);
    if (either(6, 7, "  0 49 49  0", nullptr))
        return set(0, 0, 0.5 * b[0] + 0.01);
    if (either(6, 7, "  0 50 50  0", nullptr))
        return set(0, 0, 0.5 * b[1] + 0.01);
    if (either(6, 7, "  0 29 29  0", nullptr))
        return set(0, 8, 0);
    return 0;
}

// The rules run in stages that share kv and rv, a later stage replacing what an earlier one set. k
// and r0 are written only at the end, so they stay unchanged when 0 is returned.
int special_bonds(const TsState& s, const char* key, float& k, float& r0)
{
    const double* b = s.b;
    double kv = 0, rv = 0;
    // c - 0.6 ln x has no finite length for x <= 0: such a rule sets nothing.
    auto log_rule = [&](double kk, double c, double x) {
        if (x > 0) {
            kv = kk;
            rv = c - 0.6 * std::log(x);
        } else {
            kv = rv = 0;
        }
    };
    // In the logarithmic rules the constant c is the length at order 1. For b[0] = 0.5 this key
    // gives 2.2 and about 1.946. Key " 43 45" uses 1 - b[3], so that bond lengthens while " 45 49"
    // shortens.
    if (eq(key, " 49 49"))
        log_rule(4.4 * b[0], 1.53, b[0]);
    else if (eq(key, " 50 50"))
        log_rule(4.4 * b[1], 1.53, b[1]);
    else if (eq(key, " 49 50")) {
        // The loop does not stop at a match, so the last pair with both orders positive wins. With
        // b[0] = b[1] = 0.5 and b[3] = 0.2, the pair {1, 3} decides, giving 9.08 and 1.407.
        // Reordering the pairs would change results.
        static const int pr[8][2] = {{0, 1}, {0, 4}, {0, 6}, {3, 4}, {1, 5}, {5, 6}, {3, 6}, {1, 3}};
        for (const auto& x : pr) {
            const double p = b[x[0]], q = b[x[1]];
            if (p > 0 && q > 0) {
                kv = 9.6 - 5.2 * p * q;
                rv = 1.337 + 0.1 * (p + q);
            }
        }
    } else if (eq(key, "  1 45"))
        log_rule(4.4 * b[2], 1.1, b[2]);
    else if (eq(key, " 43 45"))
        log_rule(3.5 * (1 - b[3]), 1.05, 1 - b[3]);
    else if (eq(key, " 45 49"))
        log_rule(4.4 * b[3], 1.1, b[3]);
    else if (eq(key, " 43 50"))
        log_rule(4.4 * b[4], 1.56, b[4]);
    else if (eq(key, " 49 51"))
        log_rule(4.4 * b[5], 1.5, b[5]);
    else if (eq(key, " 50 53"))
        log_rule(4.4 * b[6], 1.4, b[6]);
    else if (eq(key, " 49 52") || eq(key, " 50 52"))
        log_rule(4.4 * b[7], 1.53, b[7]);
    else if (eq(key, " 49 53")) {
        kv = 10.0 - 5.0 * b[0] * b[11];
        rv = 1.21 + 0.13 * (b[0] + b[11]);
    } else if (eq(key, " 52 54"))
        log_rule(4.4 * b[8], 2.2, b[8]);
    else if (eq(key, " 52 53"))
        log_rule(5.0 * b[9], 1.407, b[9]);
    else if (eq(key, " 50 55"))
        log_rule(5.1 * b[10], 1.44, b[10]);
    else if (eq(key, " 43 53"))
        log_rule(6.2 * b[11], 1.53, b[11]);

    // With a single order set, no pair in the loop above can match " 49 50", so its constants come
    // from b[0] alone, provided the partner has the right type.
    if (b[0] > 0 && s.nset < 2) {
        if (eq(key, " 49 50") && s.nbt_bond == 50) {
            kv = 9.6 - 5.2 * b[0];
            rv = 1.337 + 0.19 * b[0];
        } else if (eq(key, " 49 53") && s.nbt_bond == 53) {
            kv = 10.0 - 5.0 * b[0];
            rv = 1.21 + 0.2 * b[0];
        }
    }
    if (eq(key, " 29 49") || eq(key, " 29 50")) {
        kv = 9.6 - 5.2 * b[0];
        rv = 1.337 + 0.17 * b[0];
    }

    // These keys need no positive order: at order 0 the formulas give their starting constants, so
    // a match here always yields a bond.
    if (eq(key, " 29 29")) {
        kv = 7.0;
        rv = 1.4;
    } else if (eq(key, " 37 51") || eq(key, " 41 51")) {
        kv = 18.5 - 8.2 * b[5];
        rv = 1.15 + 0.15 * b[5];
    } else if (eq(key, " 29 53")) {
        kv = 10.8 - 5.44 * b[6];
        rv = 1.208 + 0.2 * b[6];
    } else if (eq(key, " 37 53") || eq(key, " 41 53")) {
        kv = 7.8 - 2.8 * b[5];
        rv = 1.2 + 0.24 * b[5];
    } else if (eq(key, " 29 55")) {
        kv = 10.3 - 5.2 * b[10];
        rv = 1.27 + 0.17 * b[10];
    } else if (eq(key, " 49 55")) {
        kv = 10.0 - 0.5 * b[0] * b[10];
        rv = 1.27 + 0.1 * b[0] * b[10];
    } else if (eq(key, " 37 55")) {
        kv = 7.8;
        rv = 1.4;
    }
    const float rf = static_cast<float>(rv);
    // A zero length marks that no rule applied. The exact comparison works because rv starts at 0
    // and log_rule puts it back to 0 when it cannot compute a length.
    if (rf == 0.0f)
        return 0;
    k = static_cast<float>(kv);
    r0 = rf;
    return 1;
}
