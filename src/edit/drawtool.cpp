// The drawing tool's edits, mode by mode, over the atom table, the query
// list, the centroid groups and the marked bonds. The view is reached only
// through a ViewProbe, so the same code runs under the window and the tests.
#include "edit/drawtool.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "files/newstructure.h"
#include "model/restraints.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/lonepairs.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typexref.h"
#include "forcefield/typing/typing.h"
#include "model/colours.h"
#include "graphics/pick.h"
#include "graphics/primitives.h"
#include "graphics/queries.h"
#include "ui/redraw.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/renumber.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "model/elements.h"
#include "model/qfxtypes.h"
#include "ui/abort.h"
#include "graphics/clientsize.h"
#include "graphics/display.h"
#include "ui/msgbox.h"
#include "model/toolstate.h"

int curatom = 0;

const PaletteElement palette_elements[NPALETTE] = {
    {101, "C", 1},    {102, "H", 5},    {103, "N", 8},    {104, "O", 6},    {105, "F", 11},   {106, "Si", 19},
    {107, "B", 26},   {108, "CA", 40},  {109, "H*", 45},  {110, "N+", 41},  {111, "O-", 42},  {112, "Cl", 12},
    {113, "Se", 39},  {114, "B-", 27},  {115, "C$", 51},  {116, "C+", 30},  {117, ":", 20},   {118, "C.", 29},
    {119, "P", 25},   {120, "O+", 46},  {121, "Br", 13},  {122, "Sn", 32},  {123, "P5", 47},  {124, "D", 36},
    {125, "I", 14},   {126, "Te", 35},  {127, "C-", 48},  {128, "C%", 52},  {129, "S", 15},   {130, "O#", 53},
    {131, "B#", 43},  {132, "Pb", 33},  {133, "C#", 50},  {134, "C*", 49},  {135, "S+", 16},  {136, "N#", 55},
    {137, "I%", 54},  {138, "Ge", 31},  {139, "Al", 44},  {140, "Al-", 58}, {141, "U1", 100}, {142, "U2", 101},
    {143, "U3", 102}, {144, "U4", 103}, {145, "", 99},    {146, "Du", 60},  {147, "", 99},    {148, "", 99},
};

namespace {

constexpr double H_TO_C_LENGTH = 1.39090903475265;   // C-C over C-H bond length
constexpr double IN_OUT_STEP = 0.33;                  // Angstrom per In/Out click

int move_label = -1;   // query label the first click of a move picked, -1 = none

bool is_atom(int a) { return a >= 1 && a <= natom && a < MAXATOM; }

int picked_atom(const ViewProbe& view, int x, int y)
{
    int out[4];
    if (view.pick_atom(0, x, y, out) != PICKED_ATOM || !is_atom(out[0]))
        return 0;
    return out[0];
}

void changed() { dirty |= REDRAW_SCENE; }

// The atoms, their bonds or their places changed: the figures computed on
// the structure before are no longer its own.
void edited()
{
    forget_results();
    changed();
}

// Picking an atom that is already in the list takes it out, wherever it
// stands; otherwise it goes into the first empty entry. (Stopping at the
// first empty entry would list an atom twice when a gap lies before it.)
void toggle_selected(int atom)
{
    bool found = false;
    for (int k = 1; k <= natom && k < MAXATOM; ++k)
        if (selected[k] == atom) {
            selected[k] = 0;
            found = true;
        }
    if (found)
        return;
    for (int k = 1; k <= natom && k < MAXATOM; ++k)
        if (selected[k] == 0) {
            selected[k] = atom;
            return;
        }
}

int lowest_substructure(uint32_t mask)
{
    for (int n = 0; n < MAXSUBSTR; ++n)
        if (mask & (1u << n))
            return n;
    return -1;
}

// Order of the bond a-b in a's slots, 0 when they are not bonded.
int bond_order_between(int a, int b)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b)
            return atoms[a].bo[k];
    return 0;
}

// A label at exactly (0, 0) would read as "not placed yet".
void place_label(int e, const double p[3])
{
    float x = static_cast<float>(p[0]), y = static_cast<float>(p[1]);
    if (x == 0.0f && y == 0.0f)
        x = 1e-4f;
    viewqueries.labx[e] = x;
    viewqueries.laby[e] = y;
    viewqueries.labz[e] = static_cast<float>(p[2]);
}

bool label_placed(int e) { return viewqueries.labx[e] != 0.0f || viewqueries.laby[e] != 0.0f; }

// All 200 entries hold finished queries: the last one has its label.
bool query_list_full()
{
    const int c = viewqueries.count;
    return c >= MAXQUERY || (c == MAXQUERY - 1 && label_placed(MAXQUERY - 1));
}

// Entries with their label: 0..count-1, or all of them when the list is full.
int finished_queries()
{
    if (query_list_full())
        return MAXQUERY;
    return std::clamp(viewqueries.count, 0, MAXQUERY - 1);
}

void selatom(const ViewProbe& view, int x, int y)
{
    const int atom = picked_atom(view, x, y);
    if (atom == 0)
        return;
    // An atom of no substructure leaves no substructure current.
    substr.cur = lowest_substructure(atoms[atom].substr);
    toggle_selected(atom);
    changed();
}

void ball_stick_pixel_width()
{
    const int w = static_cast<int>(viewstate.scale_x * 1.5 * client_h * (1.0 / 12.0));
    style_pixel_width = std::clamp(w, 1, 4);
}

void draw(const ViewProbe& view, int x, int y)
{
    int atom = picked_atom(view, x, y);
    const int anchor = is_atom(toolstate.anchor) ? toolstate.anchor : 0;
    if (anchor == 0) {
        toolstate.rescale = 0;
        if (natom == 0) {
            fit_view();
            redraw_view();
        }
    } else {
        set_rubber_line(1);
    }
    if (atom == 0) {
        double p[3];
        view.unproject(x, y, p);
        Status why;
        atom = makeatom(1, p[0], p[1], p[2], "C", why);
        if (atom < 1) {
            show_status(why);
            show_error("Error making new atom", "Error");
            return;
        }
        set_atom_types(atom, 1, 1, 1, 0, 0);
    }
    if (atom == 1) {
        atoms[1].substr |= 1u;
        substr.used[0] = 1;
    }
    if (anchor != 0 && anchor != atom) {
        make_bond(atom, anchor, 1);
        const int32_t ma = static_cast<int32_t>(atoms[atom].substr);
        const int32_t mb = static_cast<int32_t>(atoms[anchor].substr);
        const uint32_t m = static_cast<uint32_t>(std::max(ma, mb));
        atoms[atom].substr = m;
        atoms[anchor].substr = m;
    }
    toolstate.anchor = atom;
    toolstate.rescale = 1;
    rebuild_bond_list();
    if (dispset.vdw)
        set_sphere_radii(1.0f);
    if (dispset.ball_stick) {
        set_sphere_radii(0.2f);
        ball_stick_pixel_width();
    }
    edited();
}

void build(const ViewProbe& view, int x, int y)
{
    const int atom = picked_atom(view, x, y);
    if (atom == 0)
        return;
    toolstate.anchor = atom;
    if (atoms[atom].atnum == 1) {
        set_atom_types(atom, 1, 1, 1, 1, 1);
        const int n = atoms[atom].iat[0];
        if (is_atom(n)) {
            // Stretch the bond from hydrogen to carbon length, the neighbour fixed.
            Atom& a = atoms[atom];
            const Atom& c = atoms[n];
            a.x = c.x + (a.x - c.x) * H_TO_C_LENGTH;
            a.y = c.y + (a.y - c.y) * H_TO_C_LENGTH;
            a.z = c.z + (a.z - c.z) * H_TO_C_LENGTH;
        }
        remove_lone_pairs(0);
        show_status(add_hydrogens());
        toolstate.rescale = 1;
        toolstate.hydrogens = 1;
        rebuild_bond_list();
        color_atoms();
        forget_results();
    }
    fit_view();
    dirty |= REDRAW_ALL;
}

void move(const ViewProbe& view, int x, int y)
{
    const bool label_ok = move_label >= 0 && move_label <= viewqueries.count && move_label < MAXQUERY;
    const bool second = toolstate.pickcount > 0 && (is_atom(toolstate.anchor) || label_ok);
    if (!second) {
        move_label = -1;
        const int atom = picked_atom(view, x, y);
        int label = -1;
        if (atom != 0)
            toolstate.anchor = atom;
        else if (pick_query_at_view(view, x, y, &label) != 1)
            label = -1;
        if (atom != 0 || label >= 0) {
            move_label = label;
            ++toolstate.pickcount;
        } else {
            toolstate.pickcount = 0;
        }
        return;
    }
    double p[3];
    view.unproject(x, y, p);
    if (label_ok) {
        const float z = viewqueries.labz[move_label];   // a label moves in x and y only
        place_label(move_label, p);
        viewqueries.labz[move_label] = z;
    } else {
        Atom& a = atoms[toolstate.anchor];
        a.x = p[0];
        a.y = p[1];
        a.z = p[2];
        forget_results();
    }
    toolstate.pickcount = 0;
    move_label = -1;
    changed();
}

void in_out(const ViewProbe& view, int x, int y, double dz)
{
    const int atom = picked_atom(view, x, y);
    if (atom == 0)
        return;
    toolstate.anchor = atom;
    atoms[atom].z += dz;
    edited();
}

void forget_highlight()
{
    hilite.atom = 0;
    hilite.bond_a = hilite.bond_b = 0;
    hilite.is_bond = 0;
    hilite.query_atom = -1;
}

void erase(const ViewProbe& view, int x, int y)
{
    int out[4];
    const int r = view.pick_atom_or_bond(2, x, y, out);
    if (r == PICKED_ATOM && is_atom(out[0])) {
        delete_atom(out[0]);
        compact_atoms();
        rebuild_bond_list();
        forget_highlight();
        edited();
        return;
    }
    if (r == PICKED_BOND && is_atom(out[0]) && is_atom(out[1])) {
        break_bond(out[0], out[1]);
        rebuild_bond_list();
        forget_highlight();
        edited();
        return;
    }
    int index = 0;
    if (viewqueries.show != 0 && pick_query_at_view(view, x, y, &index) == 1) {
        delete_query(index);
        changed();
    }
    if (centroids.count > 0 && pick_centroid_at_view(view, x, y, &index) == 1) {
        delete_centroid(index);
        changed();
    }
}

void add_bond(const ViewProbe& view, int x, int y)
{
    toolstate.pickkind = 1;
    int out[4];
    if (view.pick_bond(1, x, y, out) != PICKED_BOND || !is_atom(out[0]) || !is_atom(out[1]))
        return;
    const int a = out[0], b = out[1];
    const int o = bond_order_between(a, b);
    if (o >= 3) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "Bond order will exceed %i.\n Are you sure you want to do this?\n", o);
        if (ask_yes_no(msg, "Continue") == 0)
            return;
    }
    make_bond(a, b, 1);
    rebuild_bond_list();
    edited();
}

void query(const ViewProbe& view, int x, int y, ToolClickResult& res)
{
    // Query mode without a started list (the palette starts one): start it.
    if (viewqueries.count < 0) {
        viewqueries.count = 0;
        viewqueries.show = 1;
    }
    int point = picked_atom(view, x, y);
    int centroid = 0;
    if (point == 0 && pick_centroid_at_view(view, x, y, &centroid) == 1)
        point = centroid;   // the bitwise complement of the group: -(group + 1)
    if (point != 0) {
        const int e = viewqueries.count;
        // A full list keeps its last entry as it is.
        if (toolstate.pickcount >= 0 && toolstate.pickcount < QUERYPTS && !query_list_full() && e < MAXQUERY)
            viewqueries.pts[e][toolstate.pickcount] = point;
        res.marker = 1;
        if (point > 0) {
            res.marker_atom = point;
            res.mx = atoms[point].x;
            res.my = atoms[point].y;
            res.mz = atoms[point].z;
            toolstate.anchor = point;   // a centroid point is no atom to draw from
        } else {
            const int g = ~point;
            res.mx = centroids.x[g];
            res.my = centroids.y[g];
            res.mz = centroids.z[g];
        }
        ++toolstate.pickcount;
        changed();
        return;
    }
    toolstate.pickcount = 0;
    if (query_list_full()) {
        show_error("Max query exceeded.", "Query");
        return;
    }
    double p[3];
    view.unproject(x, y, p);
    const int e = viewqueries.count;
    place_label(e, p);
    if (e + 1 < MAXQUERY)
        viewqueries.count = e + 1;
    changed();
}

void select_bond(const ViewProbe& view, int x, int y)
{
    int out[4];
    if (view.pick_bond(1, x, y, out) != PICKED_BOND)
        return;
    for (int k = 0; k < MAXBONDMARKS; ++k)
        if (bond_marks.a[k] == 0) {
            bond_marks.a[k] = out[0];
            bond_marks.b[k] = out[1];
            changed();
            return;
        }
}

void element(const ViewProbe& view, int x, int y, ToolClickResult& res)
{
    const int atom = picked_atom(view, x, y);
    if (atom == 0)
        return;
    toolstate.anchor = atom;
    const int t = toolstate.drawtype;
    if (t < METAL_TYPE) {
        set_atom_types(atom, t, qfx_to_mm3_type(t), qfx_to_mmff_type(t), 0, 0);
    } else {
        curatom = atom;
        set_atom_element();
    }
    show_status(type_atoms());
    res.label_atom = atom;
    color_atoms();
    edited();
}

} // namespace

ToolClickResult apply_draw_tool(const ViewProbe& view, int x, int y)
{
    ToolClickResult res{};
    // A computation works on the atom table; an edit now would change it
    // under the running job.
    if (job_running()) {
        res.refused = 1;
        return res;
    }
    switch (toolmode) {
    case TOOL_SELATOM: selatom(view, x, y); break;
    case TOOL_DRAW: draw(view, x, y); break;
    case TOOL_BUILD: build(view, x, y); break;
    case TOOL_MOVE: move(view, x, y); break;
    case TOOL_IN: in_out(view, x, y, -IN_OUT_STEP); break;
    case TOOL_OUT: in_out(view, x, y, IN_OUT_STEP); break;
    case TOOL_DELETE: erase(view, x, y); break;
    case TOOL_ADDBOND: add_bond(view, x, y); break;
    case TOOL_QUERY: query(view, x, y, res); break;
    case TOOL_SELBOND: select_bond(view, x, y); break;
    case TOOL_ELEMENT: element(view, x, y, res); break;
    default: break;   // Update, Hydrogens and Rot-B do their work on the palette
    }
    if (dirty != 0)
        redraw_view();
    return res;
}

namespace {

// The entry of 0..n-1 whose point (x, y) lies within the view's pick
// tolerance of p in both x and y, nearest in the x-y plane; 0 when none.
template <class PointOf>
int nearest_within_tolerance(int n, const double p[3], int* index, PointOf point)
{
    const double tol = viewstate.pick_len;
    double best = 1000.0;
    int found = 0;
    for (int e = 0; e < n; ++e) {
        double x = 0.0, y = 0.0;
        point(e, x, y);
        const double dx = x - p[0], dy = y - p[1];
        if (std::abs(dx) > tol || std::abs(dy) > tol)
            continue;
        const double d2 = dx * dx + dy * dy;
        if (d2 < best) {
            best = d2;
            *index = e;
            found = 1;
        }
    }
    return found;
}

} // namespace

int nearest_query_label(const double p[3], int* index)
{
    return nearest_within_tolerance(finished_queries(), p, index, [](int e, double& x, double& y) {
        x = viewqueries.labx[e];
        y = viewqueries.laby[e];
    });
}

int nearest_centroid(const double p[3], int* index)
{
    return nearest_within_tolerance(std::min(centroids.count, 10), p, index, [](int g, double& x, double& y) {
        x = centroids.x[g];
        y = centroids.y[g];
    });
}

int pick_query_at_view(const ViewProbe& view, int x, int y, int* index)
{
    double p[3];
    view.unproject(x, y, p);
    return nearest_query_label(p, index);
}

int pick_centroid_at_view(const ViewProbe& view, int x, int y, int* index)
{
    double p[3];
    view.unproject(x, y, p);
    int g = 0;
    if (nearest_centroid(p, &g) == 0)
        return 0;
    *index = toolmode == TOOL_QUERY ? ~g : g;
    return 1;
}

void delete_query(int index)
{
    ViewQueries& q = viewqueries;
    const bool full = query_list_full();
    if (index < 0 || index >= finished_queries())
        return;
    // Later entries, the one being built included, move down by one.
    const int last = full ? MAXQUERY - 1 : q.count;
    for (int e = index; e < last; ++e) {
        for (int k = 0; k < QUERYPTS; ++k)
            q.pts[e][k] = q.pts[e + 1][k];
        q.value[e] = q.value[e + 1];
        q.labx[e] = q.labx[e + 1];
        q.laby[e] = q.laby[e + 1];
        q.labz[e] = q.labz[e + 1];
    }
    for (int k = 0; k < QUERYPTS; ++k)
        q.pts[last][k] = 0;
    q.value[last] = 0.0f;
    q.labx[last] = q.laby[last] = q.labz[last] = 0.0f;
    // A full list had no entry being built: its cleared last entry is that now.
    if (full)
        q.count = MAXQUERY - 1;
    else
        --q.count;
}

void delete_centroid(int index)
{
    Centroids& c = centroids;
    const int n = std::min(c.count, 10);
    if (index < 0 || index >= n)
        return;
    for (int g = index; g < n - 1; ++g) {
        c.nmember[g] = c.nmember[g + 1];
        for (int m = 0; m < 10; ++m)
            c.member[g][m] = c.member[g + 1][m];
        c.x[g] = c.x[g + 1];
        c.y[g] = c.y[g + 1];
        c.z[g] = c.z[g + 1];
    }
    c.nmember[n - 1] = 0;
    for (int m = 0; m < 10; ++m)
        c.member[n - 1][m] = 0;
    c.x[n - 1] = c.y[n - 1] = c.z[n - 1] = 0.0;
    c.count = n - 1;

    // Queries measure to centroid points by group number: those on the deleted
    // group go, those on later groups follow their group down.
    ViewQueries& q = viewqueries;
    const int gone = -(index + 1);
    for (int e = finished_queries() - 1; e >= 0; --e) {
        bool names_gone = false;
        for (int k = 0; k < QUERYPTS; ++k)
            names_gone = names_gone || q.pts[e][k] == gone;
        if (names_gone)
            delete_query(e);
    }
    if (q.count >= 0 && q.count < MAXQUERY && !query_list_full()) {
        // The entry being built loses the point and keeps the others in order.
        int* pts = q.pts[q.count];
        int kept = 0;
        for (int k = 0; k < QUERYPTS; ++k)
            if (pts[k] != gone)
                pts[kept++] = pts[k];
        for (; kept < QUERYPTS; ++kept)
            pts[kept] = 0;
    }
    const int last = query_list_full() ? MAXQUERY - 1 : q.count;
    for (int e = 0; e <= last; ++e)
        for (int k = 0; k < QUERYPTS; ++k)
            if (q.pts[e][k] < gone)
                ++q.pts[e][k];
}

void choose_palette_element(int id)
{
    for (const PaletteElement& e : palette_elements)
        if (e.id == id) {
            toolstate.drawtype = e.qfx;
            toolstate.pickkind = 0;
            toolmode = TOOL_ELEMENT;
            return;
        }
}

void choose_palette_type(int id)
{
    const int a = id - 1000;
    if (a < 1 || a > NELEMENTS)
        return;
    int type = 0;
    for (int t = 1; t < MAXPRMTYPE && type == 0; ++t)
        if (atomprm[t].type == t && atomprm[t].atnum == a)
            type = t;
    if (type == 0)
        type = element_default_type(a - 1);   // the element's own entry (index = atomic number - 1)
    toolstate.drawtype = type;
    toolstate.pickkind = 0;
    toolmode = TOOL_ELEMENT;
}

void set_atom_element()
{
    if (!is_atom(curatom))
        return;
    Atom& at = atoms[curatom];
    const int t = toolstate.drawtype;
    at.type = t;
    if (t >= METAL_TYPE)
        fill_types_from_qfx(curatom, t);   // a metal type stands in every column
    else
        at.type_qfx = t;
    if (t >= 1 && t < MAXPRMTYPE && atomprm[t].type == t) {
        at.atnum = atomprm[t].atnum;
        at.mass = atomprm[t].mass;
        std::snprintf(at.name, sizeof at.name, "%s", atomprm[t].symbol);
    } else {
        // No entry in the loaded file: the element whose default type it is.
        for (const Element& e : elements)
            if (e.default_type == t) {
                at.atnum = e.atnum;
                at.mass = e.mass;
                std::snprintf(at.name, sizeof at.name, "%s", e.symbol);
                break;
            }
    }
    at.color = COL_GREY;
}
