// The query list editors QUERY_DIST, QUERY_ANGLE, QUERY_DIHED and QUERY_CC
// and the Query Setup dialog of the KQFX set-up (QUERY_SETUP): what their
// buttons do to kqfxset's query lists. The dialog procedures
// (shell/querydlgs_dlg.cpp) only forward here.
#pragma once

#include <string>
#include <vector>

#include "ui/dlgitems.h"

enum QueryKind { QK_DIST = 0, QK_ANGLE = 1, QK_DIHED = 2, QK_CC = 3 };

// Control ids of the editors.
enum {
    QE_LIST = 100,
    QE_ACCEPT = 101,
    QE_DELETE = 102,
    QE_ATOM1 = 104,       // QE_ATOM1 + k: atom k of the entry
    QE_ALLROT = 109,      // QUERY_DIHED: "All Rot Bond"
    QE_NBONDS = 111,
    QE_NCONF = 113,
};
// Control ids of Query Setup: buttons 100..103 open the editors, statics
// 106..109 show the counts.
constexpr int QS_EDIT_FIRST = 100, QS_COUNT_FIRST = 106;

// The template, caption and atom count of an editor, and its "Use SelAtom" id.
const char* query_editor_template(QueryKind k);
int query_editor_atoms(QueryKind k);
int query_editor_selatom_id(QueryKind k);

// The list box lines of an editor, one per entry ("%d %d " and so on).
std::vector<std::string> query_editor_lines(QueryKind k);

// The line the list box has selected: its index and text (-1 none).
struct QueryEditorState {
    int pending = -1;
    std::string text;
};

// A button of an editor: Accept appends the atoms of the edit fields (an
// empty field reads 0), "Use SelAtom" the first selected atoms when all are
// set, Delete removes the selected line's entry, "All Rot Bond" appends a
// dihedral for every rotatable bond and shows the count and 3 to its power.
// A full list (200 entries) is refused with a box. Returns 1 when the list
// changed (the list box is rebuilt), 0 otherwise.
int query_editor_command(QueryKind k, QueryEditorState& state, DlgHandle dlg, int id);

// Query Setup: opening rebuilds the lists from the view's measurements and
// shows the four counts; after an editor closes its count is shown again
// when its list is not empty.
void query_setup_init(DlgHandle dlg);
void query_setup_show_count(DlgHandle dlg, QueryKind k, bool always);

// The value editors of extraction by query (EXT_QUERY_DIST, EXT_QUERY_ANGLE,
// EXT_QUERY_DIHED, EXT_QUERY_CC): each entry with its target and tolerance.
struct ExtEditorLayout {
    const char* templ;
    int atom_ids[4];      // the atom edits (query_editor_atoms(k) of them)
    int value_id, cutoff_id, add_id, edit_id, delete_id, change_id, line_id;
    int change_chars;     // Change reads at most this many characters of the line edit
};
const ExtEditorLayout& ext_editor_layout(QueryKind k);
// One list box line per entry: atoms, target ("%7.2f") and tolerance ("%5.2f").
std::vector<std::string> ext_editor_lines(QueryKind k);
// Add: the entry at the end of its list with its target and tolerance. Only
// the first 50 entries carry them, so a list of 50 or more takes no more
// here (a box says so); false then.
bool ext_editor_add(QueryKind k, const int* atoms, double value, double cutoff);
// Delete: the entry whose atoms the line names.
void ext_editor_delete(QueryKind k, const std::string& line);
// Change: entry index takes the atoms, target and tolerance the line gives;
// false, changing nothing, when the line does not hold them all.
bool ext_editor_change(QueryKind k, int index, const std::string& line);
// On opening the coupling editor: each pair's target becomes its coupling
// constant in the structure shown (the not-applicable value included).
void ext_editor_take_couplings();
