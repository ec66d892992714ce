// The query list editors and the Query Setup counts.
#include "shell/querydlgs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "forcefield/setup/rings.h"
#include "model/atoms.h"
#include "search/querylist.h"
#include "search/scans.h"
#include "ui/msgbox.h"

namespace {

// Entries in the list of kind k, read afresh from the shared query lists on each call. Kinds other
// than the first three count as couplings, the same fallback that add, remove and entry_atoms use.
int count_of(QueryKind k)
{
    const KqfxQueries& q = querylist();
    return k == QK_DIST ? q.ndis : k == QK_ANGLE ? q.nang : k == QK_DIHED ? q.ntor : q.npmr;
}

const char* caption_of(QueryKind k)
{
    // Indexed by the QueryKind value, so the order must stay distance, angle, dihedral, coupling.
    static const char* const c[4] = {"Query Distances", "Query Angles", "Query Dihedrals",
                                     "Query Coupling Constants"};
    return c[k];
}

// Appends the first two, three or four numbers of v, depending on the kind. Both callers treat
// false as a full list and show the box for it.
bool add(QueryKind k, const int* v)
{
    KqfxQueries& q = querylist();
    switch (k) {
    case QK_DIST: return add_distance_query(q, v[0], v[1]);
    case QK_ANGLE: return add_angle_query(q, v[0], v[1], v[2]);
    case QK_DIHED: return add_dihedral_query(q, v[0], v[1], v[2], v[3]);
    default: return add_coupling_query(q, v[0], v[1]);
    }
}

// Returns 1 or 0 so that query_editor_command can pass the result straight on as "list changed";
// ext_editor_add tests it as a truth value.
int add_or_refuse(QueryKind k, const int* v)
{
    if (add(k, v))
        return 1;
    show_error("The query list is full (200 entries).", caption_of(k));
    return 0;
}

// Entries are removed by their atoms, not by their position, so callers need only the numbers read
// back from a list box line.
void remove(QueryKind k, const int* v)
{
    switch (k) {
    case QK_DIST: remove_distance_query(v[0], v[1]); break;
    case QK_ANGLE: remove_angle_query(v[0], v[1], v[2]); break;
    case QK_DIHED: remove_dihedral_query(v[0], v[1], v[2], v[3]); break;
    default: remove_coupling_query(v[0], v[1]); break;
    }
}

} // namespace

const char* query_editor_template(QueryKind k)
{
    static const char* const t[4] = {"QUERY_DIST", "QUERY_ANGLE", "QUERY_DIHED", "QUERY_CC"};
    return t[k];
}

int query_editor_atoms(QueryKind k) { return k == QK_ANGLE ? 3 : k == QK_DIHED ? 4 : 2; }

// The button's id follows the last atom field and so differs by kind: 106 for distances and
// couplings, 107 for angles, 108 for dihedrals.
int query_editor_selatom_id(QueryKind k) { return QE_ATOM1 + query_editor_atoms(k); }

// Builds the lines in list order. Delete reads the atom numbers back from this text with sscanf,
// so each line has to begin with plain numbers separated by blanks.
std::vector<std::string> query_editor_lines(QueryKind k)
{
    const KqfxQueries& q = querylist();
    std::vector<std::string> out;
    char buf[64];
    for (int e = 0; e < count_of(k); ++e) {
        const auto u = static_cast<std::size_t>(e);
        if (k == QK_DIST)
            std::snprintf(buf, sizeof buf, "%d %d ", q.dis[u][0], q.dis[u][1]);
        else if (k == QK_CC)
            std::snprintf(buf, sizeof buf, "%d %d ", q.pmr[u][0], q.pmr[u][1]);
        else if (k == QK_ANGLE)
            std::snprintf(buf, sizeof buf, "%d %d %d", q.ang[u][0], q.ang[u][1], q.ang[u][2]);
        else
            std::snprintf(buf, sizeof buf, "%d %d %d %d", q.tor[u][0], q.tor[u][1], q.tor[u][2], q.tor[u][3]);
        out.push_back(buf);
    }
    return out;
}

// Accept and "Use SelAtom" both collect atoms into v and go through add_or_refuse; Delete takes
// its atoms from the selected line's text. Ids that match no branch return 0, which leaves the
// list box as it is.
int query_editor_command(QueryKind k, QueryEditorState& state, DlgHandle dlg, int id)
{
    const int n = query_editor_atoms(k);
    int v[4] = {0, 0, 0, 0};
    if (id == QE_ACCEPT) {
        for (int i = 0; i < n; ++i) {
            char buf[10];
            get_dlg_text(dlg, QE_ATOM1 + i, buf, sizeof buf);
            v[i] = dlg_text_to_int(buf);
        }
        return add_or_refuse(k, v);
    }
    if (id == query_editor_selatom_id(k)) {
        for (int i = 0; i < n; ++i) {
            // The selection is counted from 1, hence i + 1. The first unset atom ends the command
            // before anything is added, so no partial entry can arise.
            v[i] = selected[static_cast<std::size_t>(i + 1)];
            if (v[i] == 0)
                return 0;
        }
        return add_or_refuse(k, v);
    }
    if (id == QE_DELETE) {
        // pending serves only as the sign that a line is selected; the entry itself is found
        // through the atoms in state.text.
        if (state.pending < 0)
            return 0;
        if (std::sscanf(state.text.c_str(), "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]) < n)
            return 0;
        remove(k, v);
        // The caller rebuilds the list box after a 1, which drops its selection. Clearing pending
        // keeps a second Delete from acting on the old text.
        state.pending = -1;
        return 1;
    }
    if (k == QK_DIHED && id == QE_ALLROT) {
        show_status(find_bond_setup());
        bool changed = false;
        for (int r = 0; r < rotbonds.nrotbond; ++r) {
            const int b = rotbonds.a[static_cast<std::size_t>(r)], c = rotbonds.b[static_cast<std::size_t>(r)];
            // The rotatable bond b-c forms the middle of the dihedral, with one further atom asked
            // for at each end.
            const int t[4] = {first_other_neighbour(b, c), b, c, first_other_neighbour(c, b)};
            // The first refusal ends the loop, but the dihedrals added before it stay. changed
            // then remains true and the list box is still rebuilt.
            if (!add(k, t)) {
                show_error("The query list is full (200 entries).", caption_of(k));
                break;
            }
            changed = true;
        }
        char buf[48];
        // The count covers the whole dihedral list, not just the entries added now: with 4
        // dihedrals the two fields show 4 and 81.
        std::snprintf(buf, sizeof buf, "%d", querylist().ntor);
        set_dlg_text(dlg, QE_NBONDS, buf);
        // 3 to the power of the count, which passes the int range from 20 on.
        std::snprintf(buf, sizeof buf, "%.0f", std::pow(3.0, querylist().ntor));
        set_dlg_text(dlg, QE_NCONF, buf);
        return changed ? 1 : 0;
    }
    return 0;
}

// With always false an empty list leaves the field's text untouched; query_setup_init passes true
// so that zeros are shown too.
void query_setup_show_count(DlgHandle dlg, QueryKind k, bool always)
{
    const int n = count_of(k);
    if (n == 0 && !always)
        return;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d", n);
    // The count fields follow the order of QueryKind: dihedrals, kind 2, go to control 108.
    set_dlg_text(dlg, QS_COUNT_FIRST + static_cast<int>(k), buf);
}

void query_setup_init(DlgHandle dlg)
{
    // Has to come before the counts are shown, since they are read from the lists that this call
    // rebuilds.
    evaluate_queries();
    for (int k = 0; k < 4; ++k)
        query_setup_show_count(dlg, static_cast<QueryKind>(k), true);
}

namespace {

// One row per QueryKind, in enum order, with the members in the order of ExtEditorLayout. A 0
// among the atom ids marks a place the kind does not use.
const ExtEditorLayout ext_layouts[4] = {
    {"EXT_QUERY_DIST", {104, 105, 0, 0}, 115, 116, 101, 106, 102, 112, 110, 20},
    {"EXT_QUERY_ANGLE", {101, 102, 103, 0}, 116, 117, 104, 111, 106, 112, 110, 26},
    {"EXT_QUERY_DIHED", {101, 102, 103, 104}, 118, 119, 105, 112, 107, 113, 111, 30},
    {"EXT_QUERY_CC", {104, 105, 0, 0}, 115, 116, 101, 106, 102, 112, 110, 30},
};

// The pointer leads into the list itself, so writing through it changes the entry. The index is
// not checked here; callers keep it below count_of(k).
int* entry_atoms(QueryKind k, int i)
{
    KqfxQueries& q = querylist();
    const auto s = static_cast<size_t>(i);
    switch (k) {
    case QK_DIST: return q.dis[s].data();
    case QK_ANGLE: return q.ang[s].data();
    case QK_DIHED: return q.tor[s].data();
    default: return q.pmr[s].data();
    }
}

// Atoms, target and tolerance of a line; true when all were read.
bool parse_ext_line(QueryKind k, const std::string& line, int* v, float* value, float* cutoff)
{
    // For a distance, "12 15 3.50 0.40" gives atoms 12 and 15, then target 3.50 and tolerance
    // 0.40. The atoms are stored as they are read, so v can be partly filled when the result is
    // false.
    const int n = query_editor_atoms(k);
    const char* s = line.c_str();
    for (int i = 0; i < n; ++i) {
        char* end = nullptr;
        const long a = std::strtol(s, &end, 10);
        // strtol leaves end at s when it finds no number, which is how a missing atom is noticed.
        if (end == s)
            return false;
        v[i] = static_cast<int>(a);
        s = end;
    }
    return std::sscanf(s, "%f %f", value, cutoff) == 2;
}

} // namespace

const ExtEditorLayout& ext_editor_layout(QueryKind k) { return ext_layouts[k]; }

std::vector<std::string> ext_editor_lines(QueryKind k)
{
    std::vector<std::string> out;
    const KqfxQueries& q = querylist();
    const int n = query_editor_atoms(k);
    // Stops at KQFX_QTARGETS because later entries have no target or tolerance to show.
    for (int i = 0; i < count_of(k) && i < KQFX_QTARGETS; ++i) {
        const int* a = entry_atoms(k, i);
        char buf[96];
        int used = 0;
        for (int j = 0; j < n; ++j)
            used += std::snprintf(buf + used, sizeof buf - static_cast<size_t>(used), "%d ", a[j]);
        // The atoms 12 and 15 with 3.5 and 0.4 give "12 15    3.50  0.40", a form that
        // parse_ext_line can read back.
        std::snprintf(buf + used, sizeof buf - static_cast<size_t>(used), "%7.2f %5.2f",
                      q.target[k][static_cast<size_t>(i)], q.tol[k][static_cast<size_t>(i)]);
        out.push_back(buf);
    }
    return out;
}

bool ext_editor_add(QueryKind k, const int* atoms, double value, double cutoff)
{
    // Taken before the entry is added: the old count is the index the new entry gets at the end of
    // the list. With 49 entries it is 49, the last one that can carry values; with 50 the call is
    // refused.
    const int i = count_of(k);
    if (i >= KQFX_QTARGETS) {
        show_error("Only the first 50 entries of a list can carry a target and a cutoff.", caption_of(k));
        return false;
    }
    if (!add_or_refuse(k, atoms))
        return false;
    KqfxQueries& q = querylist();
    q.target[k][static_cast<size_t>(i)] = static_cast<float>(value);
    q.tol[k][static_cast<size_t>(i)] = static_cast<float>(cutoff);
    return true;
}

void ext_editor_delete(QueryKind k, const std::string& line)
{
    int v[4] = {0, 0, 0, 0};
    float value = 0, cutoff = 0;
    // Only the atoms matter here. They are read before the two values, so the result is not needed
    // and the values are dropped.
    parse_ext_line(k, line, v, &value, &cutoff);
    remove(k, v);
}

bool ext_editor_change(QueryKind k, int index, const std::string& line)
{
    int v[4] = {0, 0, 0, 0};
    float value = 0, cutoff = 0;
    // Every check comes before the first write, so a refused line leaves the entry whole. The
    // index must lie within both the list and the part of it that has targets.
    if (index < 0 || index >= count_of(k) || index >= KQFX_QTARGETS || !parse_ext_line(k, line, v, &value, &cutoff))
        return false;
    int* a = entry_atoms(k, index);
    for (int j = 0; j < query_editor_atoms(k); ++j)
        a[j] = v[j];
    KqfxQueries& q = querylist();
    q.target[k][static_cast<size_t>(index)] = value;
    q.tol[k][static_cast<size_t>(index)] = cutoff;
    return true;
}

void ext_editor_take_couplings()
{
    KqfxQueries& q = querylist();
    const QueryValues v = measure_queries(q);
    // Only targets are overwritten; the tolerances stay as they were. Pairs beyond KQFX_QTARGETS
    // have no place for a target and are passed over.
    for (size_t i = 0; i < v.pmr.size() && i < static_cast<size_t>(KQFX_QTARGETS); ++i)
        q.target[QROW_PMR][i] = static_cast<float>(v.pmr[i]);
}
