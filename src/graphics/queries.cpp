// The measurement query list of the view and its reset, and what each entry
// writes at its label: the measured value, coupling constants of vicinal
// hydrogens, and the atom information with the POAV analysis.
#include "graphics/queries.h"

#include <cmath>
#include <cstdio>

#include "model/centroids.h"
#include "model/restraints.h"
#include "model/geometry.h"
#include "graphics/measure.h"
#include "model/atoms.h"
#include "graphics/display.h"
#include "graphics/styles.h"
#include "model/renumber.h"
#include "model/toolstate.h"

#include <algorithm>
#include <array>

namespace {
constexpr ViewQueries kQueriesStart{-1, {}, {}, {}, {}, {}, 0};   // no entry, not shown
} // namespace

ViewQueries viewqueries = kQueriesStart;

void clear_queries()
{
    viewqueries = kQueriesStart;
}

namespace {

bool in_list(int e) { return e >= 0 && e < MAXQUERY; }

bool has_centroid(const int* pts, int n)
{
    for (int k = 0; k < n; ++k)
        if (pts[k] < 0)
            return true;
    return false;
}

bool is_neighbour(int centre, int atom)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[centre].iat[k] == atom)
            return true;
    return false;
}

void dihedral_text(const int* p, char* text, std::size_t n)
{
    if (has_centroid(p, 4)) {
        std::snprintf(text, n, "%5.1f Deg", query_dihedral(p[0], p[1], p[2], p[3]));
        return;
    }
    const double phi = dihedral_angle(p[0], p[1], p[2], p[3]);
    const double oop = out_of_plane_angle(p[0], p[1], p[2], p[3]);
    double j = KARPLUS_NOT_APPLICABLE;
    if (atoms[p[0]].type_qfx == 5 && atoms[p[3]].type_qfx == 5 && atoms[p[0]].iat[0] == p[1] &&
        atoms[p[3]].iat[0] == p[2])
        j = karplus_coupling(p[0], p[1], p[2], p[3]);
    if (j != KARPLUS_NOT_APPLICABLE)
        std::snprintf(text, n, "%5.2f Hz (%5.1f Deg) %5.2f oop", j, phi, std::fabs(oop));
    else
        std::snprintf(text, n, "%5.1f Deg %5.2f oop", phi, std::fabs(oop));
}

void angle_text(const int* p, char* text, std::size_t n)
{
    float ang = 0.0f;
    if (has_centroid(p, 3))
        query_angle(p[0], p[1], p[2], &ang);
    else
        bond_angle(p[0], p[1], p[2], &ang);
    std::snprintf(text, n, "%5.1f Deg", ang);
}

void distance_text(const int* p, char* text, std::size_t n)
{
    if (has_centroid(p, 2)) {
        std::snprintf(text, n, "%5.3f A", query_distance(p[0], p[1]));
        return;
    }
    const double d = atom_distance(p[0], p[1]);
    if (atoms[p[0]].type_qfx == 5 && atoms[p[1]].type_qfx == 5) {
        const int c1 = atoms[p[0]].iat[0], c2 = atoms[p[1]].iat[0];
        if (c1 > 0 && c2 > 0 && is_neighbour(c1, c2)) {
            const double j = karplus_coupling(p[0], c1, c2, p[1]);
            if (j != KARPLUS_NOT_APPLICABLE) {
                std::snprintf(text, n, "%5.3f A %5.2fHz (%5.1f Deg)", d, j, dihedral_angle(p[0], c1, c2, p[1]));
                return;
            }
        }
    }
    std::snprintf(text, n, "%5.3f A", d);
}

void atom_text(int a, char* text, std::size_t n, char* text2, std::size_t n2)
{
    const Atom& at = atoms[a];
    std::snprintf(text, n, "xyz:%4.2f  %4.2f  %4.2f  Q:%4.2f", at.x, at.y, at.z, at.charge);
    switch (at.type_qfx) {
    case 2: case 29: case 30: case 40: case 48: {
        double poav = 0.0, schar = 0.0;
        poav_angle(a, &poav, &schar);
        std::snprintf(text2, n2, "POAV:%4.2f SChar:%4.2f", poav, schar);
        break;
    }
    default:
        break;
    }
}

} // namespace

int query_kind(int e)
{
    if (!in_list(e))
        return QUERY_NONE;
    int n = 0;
    while (n < QUERYPTS && viewqueries.pts[e][n] != 0)
        ++n;
    return n;   // the leading points: 0 none, 1 atom, 2 distance, 3 angle, 4 dihedral
}

bool query_label_placed(int e)
{
    return in_list(e) && (viewqueries.labx[e] != 0.0f || viewqueries.laby[e] != 0.0f);
}

bool query_point(int p, double out[3])
{
    if (p > 0 && p <= natom) {
        out[0] = atoms[p].x;
        out[1] = atoms[p].y;
        out[2] = atoms[p].z;
        return true;
    }
    const int k = -p;
    if (k >= 1 && k <= 10 && k <= centroids.count) {
        update_centroids();
        out[0] = centroids.x[k - 1];
        out[1] = centroids.y[k - 1];
        out[2] = centroids.z[k - 1];
        return true;
    }
    return false;
}

bool query_points_valid(int e)
{
    if (!in_list(e))
        return false;
    double xyz[3];
    for (int k = 0; k < QUERYPTS; ++k) {
        const int p = viewqueries.pts[e][k];
        if (p != 0 && !query_point(p, xyz))
            return false;
    }
    return true;
}

int query_reference_point(int e)
{
    const int* p = in_list(e) ? viewqueries.pts[e] : nullptr;
    switch (query_kind(e)) {
    case QUERY_DIHEDRAL: return p[0];
    case QUERY_ANGLE: return p[2];
    case QUERY_DISTANCE: return p[1];
    case QUERY_ATOM: return p[0] > 0 ? p[0] : 0;
    default: return 0;
    }
}

int query_texts(int e, char* text, std::size_t ntext, char* text2, std::size_t ntext2)
{
    if (ntext > 0)
        text[0] = '\0';
    if (ntext2 > 0)
        text2[0] = '\0';
    if (!query_points_valid(e))
        return QUERY_NONE;
    const int* p = viewqueries.pts[e];
    const int kind = query_kind(e);
    switch (kind) {
    case QUERY_DIHEDRAL: dihedral_text(p, text, ntext); break;
    case QUERY_ANGLE: angle_text(p, text, ntext); break;
    case QUERY_DISTANCE: distance_text(p, text, ntext); break;
    case QUERY_ATOM:
        // A lone centroid point has no atom record to describe.
        if (p[0] < 0)
            return QUERY_NONE;
        atom_text(p[0], text, ntext, text2, ntext2);
        break;
    default: break;
    }
    return kind;
}

// Renumbering of the view's tables that name atoms: the measurement queries,
// the hover highlight and the marked bonds.
namespace {

// Measurement queries: atom points follow their atoms (centroid points,
// negative, stay); a query that names an atom that is gone is removed and
// the entries behind it move down. The entry being built (index count) is
// kept as the last one, or started afresh when it is removed; a full list
// that lost entries gets an empty one to build in.
void renumber_queries(const std::vector<int>& newnum)
{
    ViewQueries& vq = viewqueries;
    if (vq.count < 0)
        return;
    const int last = std::min(vq.count, MAXQUERY - 1);
    // The last entry is finished (has its label) only when the list is full.
    const bool last_finished = vq.labx[last] != 0.0f || vq.laby[last] != 0.0f;
    std::array<int, MAXQUERY> moved{};   // old entry -> new entry, -1 = removed
    int w = 0;
    for (int e = 0; e <= last; ++e) {
        int pts[QUERYPTS];
        bool gone = false;
        for (int p = 0; p < QUERYPTS; ++p) {
            int v = vq.pts[e][p];
            pts[p] = v > 0 ? mapped_atom(newnum, v) : v;
            gone = gone || (v > 0 && pts[p] == 0);
        }
        if (gone) {
            moved[e] = -1;
            continue;
        }
        for (int p = 0; p < QUERYPTS; ++p)
            vq.pts[w][p] = pts[p];
        vq.value[w] = vq.value[e];
        vq.labx[w] = vq.labx[e];
        vq.laby[w] = vq.laby[e];
        vq.labz[w] = vq.labz[e];
        moved[e] = w++;
    }
    for (int e = w; e <= last; ++e) {
        for (int p = 0; p < QUERYPTS; ++p)
            vq.pts[e][p] = 0;
        vq.value[e] = vq.labx[e] = vq.laby[e] = vq.labz[e] = 0.0f;
    }
    const bool built_kept = moved[last] >= 0 && !last_finished;
    if (built_kept) {
        vq.count = w - 1;
    } else {
        vq.count = std::min(w, MAXQUERY - 1);   // an empty entry to build the next query in
        if (!last_finished && toolstate.pickcount > 0)
            toolstate.pickcount = 0;   // the points picked for it went with it
    }
    if (hilite.query_atom >= 0)
        hilite.query_atom = hilite.query_atom <= last ? moved[hilite.query_atom] : -1;
}


} // namespace

void renumber_view_references(const std::vector<int>& newnum)
{
    renumber_queries(newnum);

    // Hover highlight: an atom or bond that is gone is no longer highlighted.
    hilite.atom = mapped_atom(newnum, hilite.atom);
    if (hilite.bond_a != 0 || hilite.bond_b != 0) {
        int a = mapped_atom(newnum, hilite.bond_a), b = mapped_atom(newnum, hilite.bond_b);
        if (a == 0 || b == 0) {
            hilite.bond_a = hilite.bond_b = 0;
            hilite.is_bond = 0;
        } else {
            hilite.bond_a = a;
            hilite.bond_b = b;
        }
    }

    // Marked bonds: keep the order, close the gaps of bonds that are gone.
    {
        int w = 0;
        for (int k = 0; k < MAXBONDMARKS; ++k) {
            int a = mapped_atom(newnum, bond_marks.a[k]), b = mapped_atom(newnum, bond_marks.b[k]);
            if (bond_marks.a[k] == 0 || a == 0 || b == 0)
                continue;
            bond_marks.a[w] = a;
            bond_marks.b[w] = b;
            ++w;
        }
        for (; w < MAXBONDMARKS; ++w)
            bond_marks.a[w] = bond_marks.b[w] = 0;
    }

}

void install_view_renumbering()
{
    add_renumber_hook(renumber_view_references);
}
