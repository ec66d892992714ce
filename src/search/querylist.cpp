// The query lists: editing, rebuilding from the view, query.fil and measuring.
#include "search/querylist.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "base/fileio.h"
#include "base/filestate.h"
#include "graphics/measure.h"
#include "graphics/queries.h"
#include "model/atoms.h"
#include "search/kqfxtext.h"

namespace {

constexpr double DEG = 57.29577951308232;

std::size_t z(int k) { return static_cast<std::size_t>(k); }

// Moves the entries after position k of one list up by one place, with the
// targets and tolerances of the given row, and clears the freed last place.
template <std::size_t N>
void drop_entry(std::array<std::array<int, N>, KQFX_MAXQUERY>& list, int& count, KqfxQueries& q, int row, int k)
{
    auto& tg = q.target[z(row)];
    auto& tl = q.tol[z(row)];
    // With count 4 and k 1, places 2 and 3 move to 1 and 2, place 3 is cleared and count becomes
    // 3. Targets and tolerances are touched only at places below KQFX_QTARGETS.
    for (int i = k; i < count - 1; ++i) {
        list[z(i)] = list[z(i + 1)];
        if (i + 1 < KQFX_QTARGETS) {
            tg[z(i)] = tg[z(i + 1)];
            tl[z(i)] = tl[z(i + 1)];
        }
    }
    const int last = count - 1;
    // The clearing matters to append, which stores atoms only: a later entry at this place starts
    // with the target and tolerance left here.
    list[z(last)] = {};
    if (last < KQFX_QTARGETS) {
        tg[z(last)] = 0.0f;
        tl[z(last)] = 0.1f;
    }
    --count;
}

template <std::size_t N>
void remove_entry(std::array<std::array<int, N>, KQFX_MAXQUERY>& list, int& count, KqfxQueries& q, int row,
                  const std::array<int, N>& atoms_)
{
    for (int v : atoms_)
        if (v == 0)
            return;
    for (int k = 0; k < count; ++k)
        if (list[z(k)] == atoms_) {
            // Only the first match goes; later duplicates stay. The loop must end here, because
            // the positions after k have just shifted.
            drop_entry(list, count, q, row, k);
            return;
        }
}

template <std::size_t N>
bool append(std::array<std::array<int, N>, KQFX_MAXQUERY>& list, int& count, const std::array<int, N>& v)
{
    if (count < 0 || count >= KQFX_MAXQUERY)
        return false;
    list[z(count++)] = v;
    return true;
}

bool point(int p, double out[3]) { return query_point(p, out); }

// 0.0 stands for a point that cannot be resolved as well as for two points that coincide; a caller
// cannot tell them apart.
double distance_of(int a, int b)
{
    double p[3], q[3];
    if (!point(a, p) || !point(b, q))
        return 0.0;
    return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
}

double angle_of(int a, int b, int c)
{
    double p[3], q[3], r[3];
    if (!point(a, p) || !point(b, q) || !point(c, r))
        return 0.0;
    double u[3], v[3], uu = 0.0, vv = 0.0, uv = 0.0;
    for (int i = 0; i < 3; ++i) {
        u[i] = p[i] - q[i];
        v[i] = r[i] - q[i];
        uu += u[i] * u[i];
        vv += v[i] * v[i];
        uv += u[i] * v[i];
    }
    if (uu <= 0.0 || vv <= 0.0)
        return 0.0;
    // The root is the length of the cross product of u and v, and uv is their dot product, so
    // atan2 gives 0..180 without normalizing. For u = 1,0,0 and v = 1,1,0 the root is 1 and uv is
    // 1: 45 degrees. The max keeps rounding from putting a negative number under the root when the
    // points lie in a line.
    return std::atan2(std::sqrt(std::max(0.0, uu * vv - uv * uv)), uv) * DEG;
}

double dihedral_of(int a, int b, int c, int d)
{
    double p[4][3];
    if (!point(a, p[0]) || !point(b, p[1]) || !point(c, p[2]) || !point(d, p[3]))
        return 0.0;
    double b1[3], b2[3], b3[3];
    for (int i = 0; i < 3; ++i) {
        b1[i] = p[1][i] - p[0][i];
        b2[i] = p[2][i] - p[1][i];
        b3[i] = p[3][i] - p[2][i];
    }
    double n1[3], n2[3], m[3];
    vec_cross(b1, b2, n1);
    vec_cross(b2, b3, n2);
    vec_cross(n1, n2, m);
    const double lb2 = std::sqrt(b2[0] * b2[0] + b2[1] * b2[1] + b2[2] * b2[2]);
    if (lb2 <= 0.0)
        return 0.0;
    // n1 and n2 are the normals of the planes a-b-c and b-c-d. x carries the cosine and y the
    // sine, both scaled by the same normal lengths, so atan2 gives the signed angle directly. For
    // the points 1,0,0; 0,0,0; 0,0,1; 0,1,1 x is 0 and y is 1: 90 degrees.
    const double x = n1[0] * n2[0] + n1[1] * n2[1] + n1[2] * n2[2];
    const double y = (m[0] * b2[0] + m[1] * b2[1] + m[2] * b2[2]) / lb2;
    // Three neighbouring points in a line make a normal zero, so x and y both vanish and no
    // dihedral is defined.
    if (x == 0.0 && y == 0.0)
        return 0.0;
    return std::atan2(y, x) * DEG;
}

// Atoms count from 1. Negative numbers, which stand for centroids, fail this test and so are not
// used to index atoms[] where it guards the access.
bool is_atom(int a) { return a >= 1 && a <= natom; }

// First filled neighbour slot of an atom, 0 when none.
int first_neighbour(int a)
{
    if (!is_atom(a))
        return 0;
    return atoms[a].iat[0];
}

double coupling_of(int h1, int h2)
{
    // The path runs from h1 over its first neighbour and the first neighbour of h2 to h2. A
    // centroid or an atom without a neighbour gives the not-applicable value.
    const int c1 = first_neighbour(h1), c2 = first_neighbour(h2);
    if (c1 == 0 || c2 == 0)
        return KARPLUS_NOT_APPLICABLE;
    return karplus_coupling(h1, c1, c2, h2);
}

bool is_hydrogen(int a) { return is_atom(a) && atoms[a].type_qfx == 5; }

} // namespace

KqfxQueries& querylist() { return kqfxset.querylist; }

bool add_distance_query(KqfxQueries& q, int a, int b) { return append(q.dis, q.ndis, {a, b}); }
bool add_angle_query(KqfxQueries& q, int a, int b, int c) { return append(q.ang, q.nang, {a, b, c}); }
bool add_dihedral_query(KqfxQueries& q, int a, int b, int c, int d) { return append(q.tor, q.ntor, {a, b, c, d}); }
bool add_coupling_query(KqfxQueries& q, int a, int b) { return append(q.pmr, q.npmr, {a, b}); }

// Each removal passes the row that belongs to its list. A wrong row would shift the targets of
// another kind of query.
void remove_distance_query(KqfxQueries& q, int a, int b) { remove_entry(q.dis, q.ndis, q, QROW_DIST, {a, b}); }
void remove_angle_query(KqfxQueries& q, int a, int b, int c)
{
    remove_entry(q.ang, q.nang, q, QROW_ANGLE, {a, b, c});
}
void remove_dihedral_query(KqfxQueries& q, int a, int b, int c, int d)
{
    remove_entry(q.tor, q.ntor, q, QROW_DIHED, {a, b, c, d});
}
void remove_coupling_query(KqfxQueries& q, int a, int b) { remove_entry(q.pmr, q.npmr, q, QROW_PMR, {a, b}); }

void remove_distance_query(int a, int b) { remove_distance_query(querylist(), a, b); }
void remove_angle_query(int a, int b, int c) { remove_angle_query(querylist(), a, b, c); }
void remove_dihedral_query(int a, int b, int c, int d) { remove_dihedral_query(querylist(), a, b, c, d); }
void remove_coupling_query(int a, int b) { remove_coupling_query(querylist(), a, b); }

void evaluate_queries()
{
    if (viewqueries.count == -1)
        return;
    KqfxQueries& q = querylist();
    // Only the counts are reset. Targets and tolerances stay in place, so an entry added at a
    // position takes up the target already stored there.
    q.ndis = q.nang = q.ntor = q.npmr = 0;
    // viewqueries.count is the highest index in use, not a number of entries: 0 means one
    // measurement. The cap keeps e below MAXQUERY.
    const int last = std::min(viewqueries.count, MAXQUERY - 1);
    for (int e = 0; e <= last; ++e) {
        if (viewqueries.labx[e] == 0.0f || viewqueries.laby[e] == 0.0f)
            continue;
        const int* p = viewqueries.pts[e];
        // The kind follows from the points before the first 0: 5,9,0,0 gives n = 2, a distance.
        int n = 0;
        while (n < QUERYPTS && p[n] != 0)
            ++n;
        if (n == 4) {
            // The ends must be hydrogens whose first neighbours are the two middle points; only
            // then is the dihedral also a coupling path.
            if (is_hydrogen(p[0]) && is_hydrogen(p[3]) && atoms[p[0]].iat[0] == p[1] && atoms[p[3]].iat[0] == p[2])
                add_coupling_query(q, p[0], p[3]);
            add_dihedral_query(q, p[0], p[1], p[2], p[3]);
        } else if (n == 3) {
            add_angle_query(q, p[0], p[1], p[2]);
        } else if (n == 2) {
            if (is_hydrogen(p[0]) && is_hydrogen(p[1])) {
                const int c1 = atoms[p[0]].iat[0], c2 = atoms[p[1]].iat[0];
                // Both neighbours are checked before atoms[] is indexed with them. The pair
                // becomes a coupling when they are bonded and karplus_coupling accepts the path;
                // the distance is added either way.
                bool bonded = false;
                if (is_atom(c1) && is_atom(c2))
                    for (int s = 0; s < MAXIAT; ++s)
                        bonded = bonded || atoms[c1].iat[s] == c2;
                if (bonded && karplus_coupling(p[0], c1, c2, p[1]) != KARPLUS_NOT_APPLICABLE)
                    add_coupling_query(q, p[0], p[1]);
            }
            add_distance_query(q, p[0], p[1]);
        }
    }
}

int parse_query_text(const std::string& text, KqfxQueries& q, bool* full)
{
    std::istringstream in(text);
    std::string line;
    int added = 0;
    if (full != nullptr)
        *full = false;
    while (std::getline(in, line)) {
        char word[16] = {};
        int v[4] = {0, 0, 0, 0};
        // A blank line yields no word and is skipped. Numbers missing from a line stay 0.
        if (std::sscanf(line.c_str(), "%15s %d %d %d %d", word, &v[0], &v[1], &v[2], &v[3]) < 1)
            continue;
        const std::string w(word);
        bool ok = true;
        if (w == "DIST")
            ok = add_distance_query(q, v[0], v[1]);
        else if (w == "ANG")
            ok = add_angle_query(q, v[0], v[1], v[2]);
        else if (w == "DIHED")
            ok = add_dihedral_query(q, v[0], v[1], v[2], v[3]);
        else
            continue;
        // A full list does not end the loop, so lines for the other lists are still taken.
        if (ok)
            ++added;
        else if (full != nullptr)
            *full = true;
    }
    return added;
}

std::string read_query_file()
{
    char path[FILE_NAME_CHARS * 2];
    join_path(indir, "query.fil", path, sizeof path);
    FILE* f = std::fopen(path, "r");
    if (f == nullptr)
        return std::string("The query file ") + path + " could not be opened.";
    std::string text;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        text.append(buf, n);
    std::fclose(f);
    bool full = false;
    // Adds to the entries already in the lists; they are not emptied first.
    parse_query_text(text, querylist(), &full);
    if (full)
        return "A query list is full (200 entries); the rest of query.fil was not taken.";
    return std::string();
}

// Value k of a column belongs to entry k of its list; format_query_table relies on this order.
QueryValues measure_queries(const KqfxQueries& q)
{
    QueryValues v;
    for (int k = 0; k < q.ndis; ++k)
        v.dist.push_back(distance_of(q.dis[z(k)][0], q.dis[z(k)][1]));
    for (int k = 0; k < q.nang; ++k)
        v.ang.push_back(angle_of(q.ang[z(k)][0], q.ang[z(k)][1], q.ang[z(k)][2]));
    for (int k = 0; k < q.ntor; ++k) {
        const auto& t = q.tor[z(k)];
        v.dihed.push_back(dihedral_of(t[0], t[1], t[2], t[3]));
    }
    for (int k = 0; k < q.npmr; ++k)
        v.pmr.push_back(coupling_of(q.pmr[z(k)][0], q.pmr[z(k)][1]));
    return v;
}

bool query_lists_empty(const KqfxQueries& q) { return q.ndis <= 0 && q.nang <= 0 && q.ntor <= 0 && q.npmr <= 0; }

QueryTable rot_e_query_table()
{
    QueryTable t;
    // The row label "Ang %5d" is 4 + 5 = 9 characters wide, so a pad of 9 starts the columns right
    // after it.
    for (int r = 0; r < 4; ++r)
        t.head_pad[r] = t.atom_pad[r] = 9;
    t.dihed_heading = "   Dihd       ";
    t.dihed_atoms = " %3d%3d%3d%3d ";
    return t;
}

std::string format_query_table(const KqfxQueries& q, const QueryTable& t)
{
    std::string o;
    const int order[4] = {QROW_DIST, QROW_DIHED, QROW_PMR, QROW_ANGLE};
    for (int row : order) {
        const int n = row == QROW_DIST ? q.ndis : row == QROW_DIHED ? q.ntor : row == QROW_PMR ? q.npmr : q.nang;
        if (n <= 0)
            continue;
        o.append(z(t.head_pad[row]), ' ');
        for (int k = 0; k < n; ++k)
            o += row == QROW_DIST ? "   Dist " : row == QROW_DIHED ? t.dihed_heading : row == QROW_PMR ? "   PMR  " : "   Angl   ";
        o += '\n';
        o.append(z(t.atom_pad[row]), ' ');
        for (int k = 0; k < n; ++k) {
            // Distance and coupling columns are 8 characters wide in heading, atom line and value,
            // angle columns 10, so they line up for atom numbers of up to three digits.
            if (row == QROW_DIST)
                appendf(o, " %3d%3d ", q.dis[z(k)][0], q.dis[z(k)][1]);
            else if (row == QROW_PMR)
                appendf(o, " %3d%3d ", q.pmr[z(k)][0], q.pmr[z(k)][1]);
            else if (row == QROW_ANGLE)
                appendf(o, " %3d%3d%3d", q.ang[z(k)][0], q.ang[z(k)][1], q.ang[z(k)][2]);
            else
                appendf(o, t.dihed_atoms, q.tor[z(k)][0], q.tor[z(k)][1], q.tor[z(k)][2], q.tor[z(k)][3]);
        }
        o += '\n';
        for (std::size_t r = 0; r < t.rows.size() && r < t.values.size(); ++r) {
            o += t.rows[r];
            const QueryValues& v = t.values[r];
            const std::vector<double>& col = row == QROW_DIST ? v.dist : row == QROW_DIHED ? v.dihed : row == QROW_PMR ? v.pmr : v.ang;
            // The number of values comes from the measured row but the headings come from q, so q
            // must still hold the entries the rows were measured on.
            for (double x : col)
                appendf(o, row == QROW_ANGLE ? "  %7.2f " : row == QROW_DIHED ? "   %7.2f   " : "%7.2f ", x);
            o += '\n';
        }
        o += '\n';
    }
    return o;
}
