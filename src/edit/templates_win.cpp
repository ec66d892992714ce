// The template palettes: modeless dialogs made from templates built here (one
// button per library entry), whose buttons call the template readers and the
// nucleic-acid builder; the heterocycle list over "hetero.sst".
#include "edit/templates_win.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../resources/resource.h"
#include "edit/nucleic.h"
#include "edit/palette_win.h"
#include "edit/templates.h"
#include "files/newstructure.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/toolstate.h"
#include "ui/abort.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"
#include "ui/status.h"

// Builds the template palettes in memory and turns their button presses into structure changes. An
// open_ function lays out a DialogTemplate and passes it to open_from(), which creates the
// modeless window or brings back the one already open. Each dialog procedure lets palette_frame()
// handle closing first, then keeps its choices in file-level variables, redraws the check marks
// from them and calls a template reader or strand builder. show_read() then refreshes the display.
// Control ids tie the parts together: a button's id selects the library entry, so the order of the
// text tables matters.
HWND hwnd_rings = nullptr, hwnd_orgmet = nullptr, hwnd_transstate = nullptr, hwnd_funcgroup = nullptr,
     hwnd_aminoacids = nullptr, hwnd_sugars = nullptr, hwnd_nucleosides = nullptr, hwnd_strlst = nullptr;

namespace {

// ---- Dialog templates in memory ---------------------------------------------

enum : WORD { CLS_BUTTON = 0x0080, CLS_EDIT = 0x0081, CLS_STATIC = 0x0082, CLS_LISTBOX = 0x0083 };

// Lays out the byte image of a DLGTEMPLATE as 16-bit words: the header from the constructor, then
// one record per item() call. Field order and widths are fixed by Windows, so no put_ call can be
// moved or left out.
class DialogTemplate {
public:
    DialogTemplate(const char* caption, short cx, short cy)
    {
        const DWORD style = DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
        put_dword(style);
        put_dword(0);
        // Kept as an index, not a pointer, because words_ may reallocate as items are added and
        // the object is returned by value from simple_palette(). Two DWORDs come before it, so the
        // index is 4.
        count_at_ = words_.size();
        put_word(0);   // item count, filled as items come
        put_word(10);
        put_word(10);
        put_word(static_cast<WORD>(cx));
        put_word(static_cast<WORD>(cy));
        put_word(0);   // no menu
        put_word(0);   // standard class
        put_text(caption);
        // Point size and face name must follow the caption because the style has DS_SETFONT;
        // without that flag Windows would read them as the start of the first item.
        put_word(8);
        put_text("MS Shell Dlg");
    }
    void item(WORD cls, DWORD style, short x, short y, short cx, short cy, int id, const char* text)
    {
        // Each item record must start on a DWORD boundary. With the caption "Rings" the header is
        // 31 words long, so one zero word is added and the first item starts at word 32.
        while (words_.size() % 2 != 0)   // DWORD alignment
            words_.push_back(0);
        put_dword(style | WS_CHILD | WS_VISIBLE);
        put_dword(0);
        put_word(static_cast<WORD>(x));
        put_word(static_cast<WORD>(y));
        put_word(static_cast<WORD>(cx));
        put_word(static_cast<WORD>(cy));
        put_word(static_cast<WORD>(id));
        // 0xFFFF announces that the class is given as a predefined atom (button, edit, static,
        // list box) in the next word, rather than as a class name.
        put_word(0xFFFF);
        put_word(cls);
        put_text(text);
        put_word(0);   // no creation data
        // Windows reads exactly as many records as this count says, so it has to grow with each
        // item written.
        ++words_[count_at_];
    }
    void button(short x, short y, short cx, int id, const char* text)
    {
        item(CLS_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, x, y, cx, 14, id, text);
    }
    void check(short x, short y, short cx, int id, const char* text)
    {
        item(CLS_BUTTON, BS_AUTOCHECKBOX | WS_TABSTOP, x, y, cx, 12, id, text);
    }
    void radio(short x, short y, short cx, int id, const char* text, bool first)
    {
        // Not the automatic kind: a click only sends WM_COMMAND, and the dialog procedure draws
        // the marks from its own variables. WS_GROUP on the first button opens a group for the
        // arrow keys.
        item(CLS_BUTTON, BS_RADIOBUTTON | WS_TABSTOP | (first ? WS_GROUP : 0), x, y, cx, 12, id, text);
    }
    void label(short x, short y, short cx, const char* text) { item(CLS_STATIC, SS_LEFT, x, y, cx, 10, -1, text); }
    void edit(short x, short y, short cx, int id, const char* text)
    {
        item(CLS_EDIT, ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, x, y, cx, 13, id, text);
    }
    // The pointer is good until the next item() call or the end of the object, since it points
    // into the vector's storage.
    const DLGTEMPLATE* get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
    void put_word(WORD w) { words_.push_back(w); }
    void put_dword(DWORD d)
    {
        // The low word goes first, the order in which a DWORD lies in memory on Windows.
        put_word(LOWORD(d));
        put_word(HIWORD(d));
    }
    void put_text(const char* s)
    {
        // Template text is UTF-16 even for the A functions, so each byte becomes one word. The
        // unsigned char cast keeps bytes above 127 from being sign-extended to 0xFFxx.
        for (; *s != '\0'; ++s)
            put_word(static_cast<WORD>(static_cast<unsigned char>(*s)));
        put_word(0);
    }
    std::vector<WORD> words_;
    std::size_t count_at_ = 0;
};

// Button grid: ids first.. of the texts, `cols` a row.
void button_grid(DialogTemplate& t, const std::vector<const char*>& texts, int first, int cols, short x0, short y0,
                 short w)
{
    // Buttons are 14 units high on a 16-unit pitch. In the rings palette (6 columns, width 44,
    // origin 4, 4) k = 7 falls in column 1 of row 1: x = 4 + 46 = 50, y = 20, id 108.
    for (std::size_t k = 0; k < texts.size(); ++k) {
        const short x = static_cast<short>(x0 + (k % cols) * (w + 2));
        const short y = static_cast<short>(y0 + (k / cols) * 16);
        t.button(x, y, w, first + static_cast<int>(k), texts[k]);
    }
}

// Rows are rounded up: 33 buttons in 6 columns give (33 + 5) / 6 = 6 rows, 96 units. No buttons
// give 0.
short grid_height(std::size_t n, int cols) { return static_cast<short>(((n + cols - 1) / cols) * 16); }

// The template is needed only during the creation call, so callers may pass a temporary or a local
// object. The handle goes by reference because it is one of the file-level palette variables.
void open_from(HWND& handle, const DialogTemplate& t, DLGPROC proc)
{
    if (!focus_open_palette(handle))
        show_new_palette(handle, CreateDialogIndirectParamA(hinst, t.get(), hwnd_main, proc, 0));
}

// The messages every palette treats alike: the close box and `cancel` end it,
// its end forgets the handle. True when the message was one of them.
bool palette_frame(HWND dlg, UINT message, WPARAM wparam, HWND& handle, int cancel, INT_PTR* result)
{
    *result = TRUE;
    // DestroyWindow sends WM_DESTROY to the same procedure before it returns, so the branch below
    // has already dropped the handle by the time this one finishes.
    if (message == WM_CLOSE || (message == WM_COMMAND && LOWORD(wparam) == cancel)) {
        DestroyWindow(dlg);
        return true;
    }
    if (message == WM_DESTROY) {
        forget_palette(dlg, handle);
        *result = FALSE;
        return true;
    }
    return false;
}

// A running computation owns the atom table: palette buttons wait.
bool refused_while_busy()
{
    if (!job_running())
        return false;
    MessageBeep(MB_ICONEXCLAMATION);
    return true;
}

// After every template read: bond list, colours, view fit, full redraw.
void show_read()
{
    // Energies and properties shown were computed without the new part.
    forget_results();
    // Templates come with their hydrogens: the hydrogen tool (and the
    // status bar's "Hydrogens") is on when the structure has any.
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum == 1)
            toolstate.hydrogens = 1;
    rebuild_bond_list();
    color_atoms();
    fit_view();
    // Flags are added, not assigned, so a redraw already pending is kept.
    dirty |= REDRAW_ALL;
    redraw_view();
    // The Output summary (formula, molecular weight) and the status bar's atom
    // count are the new structure's.
    repaint_output_window();
    update_status_bar();
}

// ---- Simple palettes: one button per entry ----------------------------------

const std::vector<const char*> RING_TEXTS = {
    "C5", "C6", "C6 boat", "C7", "C8", "C9", "C10", "C11", "C12", "C13", "C14", "C16", "Ph", "Naph", "Anth", "Phen",
    "Corann", "C60", "B210", "B310", "B220", "B221", "B222", "B320", "B420", "c-Decalin", "t-Decalin", "Steroid",
    "Steroid-c", "Indole", "Adamant", "Twistane", "Cp"};
// Text k gets id 101 + k and the reader takes entry id - 100, so the texts must stand in library
// order and match ORGMET_ENTRIES in number. The same holds for the other simple palettes:
// "ferrocene", seventh here, is id 107 and entry 7.
const std::vector<const char*> ORGMET_TEXTS = {
    "NiCl4_tet", "NiCl4_sq-plane", "NiCl6", "NiCl5", "Fe(CO)5", "butdieneFe(CO)3", "ferrocene", "(CpFe(co)2)2",
    "Co2(CO)8MeCCMe", "18-crown-6", "Ni(NH3)4_sq-pln", "Ni(NH3)6", "Ni(NH3)5", "Ni(NH3)4_tet", "Fe-EDTA", "9-BBN"};
const std::vector<const char*> TS_TEXTS = {"Diels-Alder", "Hydroboration", "Cope", "Claisen", "Ene",
                                           "Aza-Claisen", "O-Sn2", "C-Sn2", "NitrileOxide", "Radical-Add"};
const std::vector<const char*> FG_TEXTS = {"-SO3-", "-SO3H", "-PO3-", "-PO3H", "-CO2-", "-CO2H",
                                           "-CN", "-CONH2", "-CHO", "-CO2COH-Cis", "-CO2COH-Trans", "-NO2"};

// Sizes follow from the grid. Rings have width 8 + 6 * 46 = 284 and height 96 + 30 = 126; Cancel
// sits at x = 230, leaving a margin of 4 on the right, and at y = 106, below the last row, which
// ends at 98.
DialogTemplate simple_palette(const char* caption, const std::vector<const char*>& texts, int cols, short w)
{
    const short width = static_cast<short>(8 + cols * (w + 2));
    const short grid = grid_height(texts.size(), cols);
    DialogTemplate t(caption, width, static_cast<short>(grid + 30));
    button_grid(t, texts, 101, cols, 4, 4, w);
    t.button(static_cast<short>(width - 54), static_cast<short>(grid + 10), 50, IDCANCEL, "Cancel");
    return t;
}

INT_PTR simple_proc(HWND dlg, UINT message, WPARAM wparam, HWND& handle, int (*reader)(int), int entries)
{
    INT_PTR result = TRUE;
    if (palette_frame(dlg, message, wparam, handle, IDCANCEL, &result))
        return result;
    switch (message) {
    case WM_INITDIALOG: return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        // The busy test comes last because it beeps: it should sound only for a template button,
        // not for other commands. For rings the accepted ids are 101 to 133.
        if (id >= 101 && id < 101 + entries && !refused_while_busy()) {
            reader(id);
            show_read();
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

// Windows passes a dialog procedure no room for extra arguments here, so each simple palette has a
// thin one that supplies its handle, reader and entry count.
INT_PTR CALLBACK rings_dlgproc(HWND d, UINT m, WPARAM w, LPARAM)
{
    return simple_proc(d, m, w, hwnd_rings, read_rings_template, RINGS_ENTRIES);
}
INT_PTR CALLBACK orgmetallic_dlgproc(HWND d, UINT m, WPARAM w, LPARAM)
{
    return simple_proc(d, m, w, hwnd_orgmet, read_orgmet_template, ORGMET_ENTRIES);
}
INT_PTR CALLBACK transstate_dlgproc(HWND d, UINT m, WPARAM w, LPARAM)
{
    return simple_proc(d, m, w, hwnd_transstate, read_ts_template, TS_ENTRIES);
}
INT_PTR CALLBACK funcgroup_dlgproc(HWND d, UINT m, WPARAM w, LPARAM)
{
    // Unlike the readers of the other simple palettes, read_fg_template() works from selected[1]:
    // that atom gives way to the group, so it has to be picked before the button is pressed.
    return simple_proc(d, m, w, hwnd_funcgroup, read_fg_template, FG_ENTRIES);
}

// ---- Amino acids -------------------------------------------------------------

constexpr int ID_AA_CONNECT = 125, ID_AA_HELIX = 126, ID_AA_SHEET = 127, ID_AA_TURN1 = 128, ID_AA_TURN2 = 129,
              ID_AA_CANCEL = 1002;
// aa_geometry is the radio's id less ID_AA_HELIX, so ID_AA_TURN1 stands for 128 - 126 = 2. Turning
// Connect off sets it to -1, which matches no radio and leaves them all unchecked.
int aa_connect = 0, aa_geometry = 0;

// The place in this list, counted from 1, is both the button id and the residue code.
// read_aa_template() treats codes 16 and 24 as ring-closing residues, so "Pro" and "H-Pro" must
// keep those places.
const std::vector<const char*> AA_TEXTS = {"Ala", "Arg", "Asn", "Asp", "Cys", "S-Cys", "Gln", "Glu",
                                           "Gly", "His", "Ile", "Leu", "Lys", "Met", "Phe", "Pro",
                                           "Ser", "Thr", "Trp", "Tyr", "Val", "B-Ala", "Gaba", "H-Pro"};

void show_geometry(HWND dlg)
{
    for (int id = ID_AA_HELIX; id <= ID_AA_TURN2; ++id)
        CheckDlgButton(dlg, id, aa_geometry == id - ID_AA_HELIX ? BST_CHECKED : BST_UNCHECKED);
}

INT_PTR CALLBACK aminoacids_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    INT_PTR result = TRUE;
    // IDCANCEL is 2, which is the Arg button in this palette, so closing goes by an id outside the
    // residue and cap ranges.
    if (palette_frame(dlg, message, wparam, hwnd_aminoacids, ID_AA_CANCEL, &result))
        return result;
    switch (message) {
    case WM_INITDIALOG:
        aa_connect = 0;
        aa_geometry = 0;
        clear_residues();
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == ID_AA_CONNECT) {
            // The box is a plain BS_CHECKBOX that does not flip itself; the state is toggled here
            // and then drawn. Switching on starts from the helix.
            aa_connect = aa_connect ? 0 : 1;
            aa_geometry = aa_connect ? 0 : -1;
            CheckDlgButton(dlg, ID_AA_CONNECT, aa_connect ? BST_CHECKED : BST_UNCHECKED);
            show_geometry(dlg);
            return TRUE;
        }
        if (id >= ID_AA_HELIX && id <= ID_AA_TURN2) {
            aa_geometry = id - ID_AA_HELIX;
            show_geometry(dlg);
            return TRUE;
        }
        if (((id >= 1 && id <= 24) || (id >= CAP_ACET && id <= CAP_NH2)) && !refused_while_busy()) {
            // The entry must be made before the read, while natom still counts the old atoms: with
            // 10 atoms present first_atom is 10 and the residue's atoms are appended from 11. When
            // the structure is empty, read_entry() saves this list around the clearing of the
            // tables. A full list no longer records residues, but they are still read.
            if (aa_connect == 1 && reslist.count < MAXRES) {
                const int k = reslist.count++;
                reslist.restype[k] = residue_button_code(id);
                reslist.index[k] = k + 1;
                reslist.first_atom[k] = natom;
            }
            read_aa_template(id, aa_connect, aa_geometry);
            show_read();
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

// ---- Sugars ------------------------------------------------------------------

constexpr int ID_SU_CONNECT = 128, ID_SU_ALPHA = 129, ID_SU_BETA = 130, ID_SU_L2 = 131, ID_SU_L6 = 134,
              ID_SU_PHI = 136, ID_SU_PSI = 138;
// The linkage is the number of the oxygen used. For 2, 3 and 6 read_sugar_template() looks that
// oxygen up; for 4 it keeps the marked atom that find_link_atoms() returned.
int su_connect = 0, su_anomer = -1, su_linkage = 4;

// sugar_entry() depends on this order. Ids 109 to 116, "Alo" to "Tal", have two library entries
// each: "Glc" is id 111, so k = 3 gives entry 13 for beta and 14 otherwise.
const std::vector<const char*> SUGAR_TEXTS = {"Gly", "Ery", "Thr",  "Tar",  "Ara",  "Lyx",  "Rib",  "Xyl",  "Alo",
                                              "Alt", "Glc", "Man",  "Gul",  "Ido",  "Gal",  "Tal",  "Fru",  "Psi",
                                              "Sor", "Tag", "FruF", "PsiF", "SorF", "TagF", "GlcF"};

float field_float(HWND dlg, int id)
{
    char text[64] = "";
    GetDlgItemTextA(dlg, id, text, sizeof text);
    // atof() gives 0 for an empty or unreadable field, so a blank torsion counts as 0 degrees.
    return static_cast<float>(std::atof(text));
}

// Sets every mark from the su_ variables, so it has to be called after each change to them. With
// Connect off all marks are cleared, whatever the variables still hold.
void show_sugar_choices(HWND dlg)
{
    CheckDlgButton(dlg, ID_SU_CONNECT, su_connect ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, ID_SU_ALPHA, su_connect && su_anomer == 11 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, ID_SU_BETA, su_connect && su_anomer == 12 ? BST_CHECKED : BST_UNCHECKED);
    for (int id = ID_SU_L2; id <= ID_SU_L6; ++id) {
        // The four ids are consecutive but the oxygens are not: 131 to 133 give 2 to 4, while 134
        // would give 5 and is therefore mapped to 6 by hand. The click handler uses the same rule.
        const int link = id == ID_SU_L6 ? 6 : id - ID_SU_L2 + 2;
        CheckDlgButton(dlg, id, su_connect && su_linkage == link ? BST_CHECKED : BST_UNCHECKED);
    }
    // With Connect on only the aldohexoses and fructose make chains.
    for (int id = 101; id <= 125; ++id)
        EnableWindow(GetDlgItem(dlg, id), !su_connect || (id >= 109 && id <= 117));
}

INT_PTR CALLBACK sugars_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    INT_PTR result = TRUE;
    if (palette_frame(dlg, message, wparam, hwnd_sugars, IDCANCEL, &result))
        return result;
    switch (message) {
    case WM_INITDIALOG:
        su_connect = 0;
        su_anomer = -1;
        su_linkage = 4;
        show_sugar_choices(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == ID_SU_CONNECT) {
            su_connect = su_connect ? 0 : 1;
            // Each time Connect is switched on the choice goes back to an alpha 1-4 link.
            // Switching it off leaves the values alone.
            if (su_connect) {
                su_anomer = 11;
                su_linkage = 4;
            }
            show_sugar_choices(dlg);
            return TRUE;
        }
        if (id == ID_SU_ALPHA || id == ID_SU_BETA) {
            su_anomer = id == ID_SU_ALPHA ? 11 : 12;
            show_sugar_choices(dlg);
            return TRUE;
        }
        if (id >= ID_SU_L2 && id <= ID_SU_L6) {
            su_linkage = id == ID_SU_L6 ? 6 : id - ID_SU_L2 + 2;
            show_sugar_choices(dlg);
            return TRUE;
        }
        if (id >= 101 && id <= 125 && HIWORD(wparam) == BN_CLICKED && !refused_while_busy()) {
            // The torsions are read at the click, so the latest typed values count. The reader
            // uses them only when joining.
            read_sugar_template(id, su_connect, su_anomer, su_linkage, field_float(dlg, ID_SU_PHI),
                                field_float(dlg, ID_SU_PSI));
            show_read();
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

// ---- Nucleosides and the nucleic-acid builder --------------------------------

constexpr int ID_NU_DNA = 106, ID_NU_RNA = 107, ID_NU_CONNECT = 108, ID_NU_A = 109, ID_NU_Z = 111,
              ID_NU_SEQ = 112, ID_NU_BUILD = 113, ID_NU_DOUBLE = 114;
// nu_helix is the radio's place, 1 to 3 for A, B and Z, with 0 for not chosen yet. It outlives
// switching Connect off; nu_helix_shown then only hides the mark.
int nu_kind = 0, nu_connect = 0, nu_helix = 0;
int nu_helix_shown = 0;   // the helix radios show nu_helix (chosen, or Connect on)

void show_nucleoside_choices(HWND dlg)
{
    CheckDlgButton(dlg, ID_NU_DNA, nu_kind == 0 ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(dlg, ID_NU_RNA, nu_kind == 1 ? BST_CHECKED : BST_UNCHECKED);
    // T is offered for DNA only and U for RNA only. nu_entry() has a single entry for each of
    // them, while A, G and C have one per strand kind.
    EnableWindow(GetDlgItem(dlg, 102), nu_kind == 0);
    EnableWindow(GetDlgItem(dlg, 105), nu_kind == 1);
    CheckDlgButton(dlg, ID_NU_CONNECT, nu_connect ? BST_CHECKED : BST_UNCHECKED);
    for (int id = ID_NU_A; id <= ID_NU_Z; ++id)
        CheckDlgButton(dlg, id, nu_helix_shown && nu_helix == id - ID_NU_A + 1 ? BST_CHECKED : BST_UNCHECKED);
}

std::string sequence_text(HWND dlg)
{
    char text[128] = "";
    // The size 101 counts the terminator, so at most 100 characters come back, the same limit the
    // edit field is given.
    GetDlgItemTextA(dlg, ID_NU_SEQ, text, 101);
    return text;
}

INT_PTR CALLBACK nucleosides_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    INT_PTR result = TRUE;
    if (palette_frame(dlg, message, wparam, hwnd_nucleosides, IDCANCEL, &result))
        return result;
    switch (message) {
    case WM_INITDIALOG:
        nu_kind = 0;
        nu_connect = 0;
        nu_helix = 0;
        nu_helix_shown = 0;
        SendDlgItemMessageA(dlg, ID_NU_SEQ, EM_LIMITTEXT, 100, 0);
        show_nucleoside_choices(dlg);
        return TRUE;
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == ID_NU_DNA || id == ID_NU_RNA) {
            nu_kind = id == ID_NU_RNA ? 1 : 0;
            show_nucleoside_choices(dlg);
            return TRUE;
        }
        if (id == ID_NU_CONNECT) {
            nu_connect = nu_connect ? 0 : 1;
            // Connect needs a helix form, so B is filled in when none was chosen; an earlier
            // choice is kept.
            if (nu_connect && nu_helix == 0)
                nu_helix = HELIX_B;
            nu_helix_shown = nu_connect;
            show_nucleoside_choices(dlg);
            return TRUE;
        }
        if (id >= ID_NU_A && id <= ID_NU_Z) {
            // The form is chosen for the nucleosides added one by one too.
            nu_helix = id - ID_NU_A + 1;
            nu_helix_shown = 1;
            show_nucleoside_choices(dlg);
            return TRUE;
        }
        if (id >= 101 && id <= 105) {
            // With Connect on, the buttons only spell the sequence and leave the atoms alone, so
            // no busy test is needed. With it off, the nucleoside is read at once as a separate
            // part.
            if (nu_connect == 1) {
                // The letters follow the button ids 101 to 105, so id 103 appends letters[2], 'G'.
                static const char letters[] = "ATGCU";
                std::string seq = sequence_text(dlg);
                // EM_LIMITTEXT restrains typing but not SetDlgItemTextA, so the limit of 100 is
                // kept here as well.
                if (seq.size() < 100)
                    seq += letters[id - 101];
                SetDlgItemTextA(dlg, ID_NU_SEQ, seq.c_str());
            } else if (!refused_while_busy()) {
                read_nu_template(id, nu_kind, 0, nu_helix);
                show_read();
            }
            return TRUE;
        }
        if (id == ID_NU_BUILD || id == ID_NU_DOUBLE) {
            const std::string seq = sequence_text(dlg);
            // Tested before anything below, since even the refused Build path clears the residue
            // list.
            if (refused_while_busy())
                return TRUE;
            if (nu_connect != 1 || seq.empty()) {
                if (id == ID_NU_BUILD) {   // the text is parsed all the same
                    clear_residues();
                    std::vector<int> codes;
                    parse_base_sequence(seq.c_str(), codes, nullptr);
                }
                // Say what a strand needs rather than do nothing.
                show_error(nu_connect != 1
                               ? "Tick Connect and type the sequence (A, T, G, C, U) to build a strand"
                               : "Type the sequence (A, T, G, C, U), or press the base buttons, to build a strand",
                           "Nucleosides");
                return TRUE;
            }
            HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
            const int built = id == ID_NU_BUILD ? build_single_strand(seq.c_str(), nu_kind, nu_helix)
                                                : build_double_strand(seq.c_str(), nu_kind, nu_helix);
            SetCursor(old);
            // The palette closes only after a successful build. After a failure it stays open with
            // the sequence still in the field.
            if (built) {
                show_read();
                DestroyWindow(dlg);
            }
            return TRUE;
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

// ---- Heterocycles --------------------------------------------------------------

constexpr int ID_STRLST_LIST = 101;

INT_PTR CALLBACK strlst_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    INT_PTR result = TRUE;
    // Ok and Cancel both just close this palette, hence the two calls; entries are read on
    // selection, not on Ok. WM_DESTROY is already taken by the first call.
    if (palette_frame(dlg, message, wparam, hwnd_strlst, IDCANCEL, &result) ||
        palette_frame(dlg, message, wparam, hwnd_strlst, IDOK, &result))
        return result;
    switch (message) {
    case WM_INITDIALOG: {
        std::vector<std::string> titles;
        read_hetero_titles(titles);
        // Titles go in by library order, and read_hetero_titles() adds an empty one for an
        // untitled entry, so list positions and entries stay in step.
        for (const std::string& t : titles)
            SendDlgItemMessageA(dlg, ID_STRLST_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
        return TRUE;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wparam);
        if (id == ID_STRLST_LIST && (HIWORD(wparam) == LBN_SELCHANGE || HIWORD(wparam) == LBN_DBLCLK)) {
            const LRESULT sel = SendDlgItemMessageA(dlg, ID_STRLST_LIST, LB_GETCURSEL, 0, 0);
            if (sel != LB_ERR && !refused_while_busy()) {
                // List positions count from 0 and entries from 1, so the top line reads entry 1.
                read_hetero_template(static_cast<int>(sel) + 1);
                show_read();
                // LB_SETCURSEL sends no LBN_SELCHANGE, so taking the mark off does not read
                // another entry.
                SendDlgItemMessageA(dlg, ID_STRLST_LIST, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
            }
        }
        return TRUE;
    }
    default: return FALSE;
    }
}

} // namespace

// The cap buttons, 43 to 46, give 0: they are listed without a residue code.
int residue_button_code(int id) { return id >= 1 && id <= 24 ? id : 0; }

// The temporary template lives until the whole statement ends, thus past the creation of the
// window.
void open_rings_dialog() { open_from(hwnd_rings, simple_palette("Rings", RING_TEXTS, 6, 44), rings_dlgproc); }
void open_orgmetallic_dialog()
{
    open_from(hwnd_orgmet, simple_palette("Organometallics", ORGMET_TEXTS, 4, 62), orgmetallic_dlgproc);
}
void open_transstate_dialog()
{
    open_from(hwnd_transstate, simple_palette("Transition States", TS_TEXTS, 4, 56), transstate_dlgproc);
}
void open_funcgroup_dialog()
{
    open_from(hwnd_funcgroup, simple_palette("Functional Groups", FG_TEXTS, 4, 60), funcgroup_dlgproc);
}

void open_aminoacids_dialog()
{
    DialogTemplate t("Amino Acids", 176, 160);
    // Ids start at 1 so that they equal the residue codes. The 24 buttons fill four rows ending at
    // y = 66, just above the cap row at 68.
    button_grid(t, AA_TEXTS, 1, 6, 4, 4, 26);
    t.label(4, 70, 40, "N-Cap:");
    t.button(44, 68, 30, CAP_ACET, "Acet");
    t.button(76, 68, 30, CAP_FORM, "Form");
    t.label(4, 88, 40, "C-Cap:");
    t.button(44, 86, 30, CAP_NME, "NME");
    t.button(76, 86, 30, CAP_NH2, "NH2");
    t.item(CLS_BUTTON, BS_CHECKBOX | WS_TABSTOP, 4, 106, 60, 12, ID_AA_CONNECT, "Connect");
    t.radio(70, 106, 50, ID_AA_HELIX, "a-helix", true);
    t.radio(120, 106, 50, ID_AA_SHEET, "b-sheet", false);
    t.radio(70, 120, 50, ID_AA_TURN1, "b-turn1", false);
    t.radio(120, 120, 50, ID_AA_TURN2, "b-turn2", false);
    t.button(120, 140, 50, ID_AA_CANCEL, "Cancel");
    open_from(hwnd_aminoacids, t, aminoacids_dlgproc);
}

void open_sugars_dialog()
{
    DialogTemplate t("Sugars", 200, 176);
    // 25 buttons in 6 columns take five rows, the last from y = 68 to 82, so the choices can start
    // at 86. Their ids end at 125, below ID_SU_CONNECT.
    button_grid(t, SUGAR_TEXTS, 101, 6, 4, 4, 30);
    t.item(CLS_BUTTON, BS_CHECKBOX | WS_TABSTOP, 4, 86, 50, 12, ID_SU_CONNECT, "Connect");
    t.item(CLS_BUTTON, BS_CHECKBOX | WS_TABSTOP, 60, 86, 40, 12, ID_SU_ALPHA, "alpha");
    t.item(CLS_BUTTON, BS_CHECKBOX | WS_TABSTOP, 104, 86, 40, 12, ID_SU_BETA, "beta");
    t.item(CLS_BUTTON, BS_CHECKBOX | WS_TABSTOP, 4, 100, 34, 12, ID_SU_L2, "1-2");
    t.item(CLS_BUTTON, BS_CHECKBOX | WS_TABSTOP, 40, 100, 34, 12, ID_SU_L2 + 1, "1-3");
    t.item(CLS_BUTTON, BS_CHECKBOX | WS_TABSTOP, 76, 100, 34, 12, ID_SU_L2 + 2, "1-4");
    t.item(CLS_BUTTON, BS_CHECKBOX | WS_TABSTOP, 112, 100, 34, 12, ID_SU_L6, "1-6");
    t.label(4, 118, 100, "Phi anH-anC-anO-C:");
    t.edit(110, 116, 50, ID_SU_PHI, "0.00");
    t.label(4, 134, 100, "Psi anC-anO-C-H:");
    t.edit(110, 132, 50, ID_SU_PSI, "0.00");
    t.button(146, 154, 50, IDCANCEL, "Exit");
    open_from(hwnd_sugars, t, sugars_dlgproc);
}

void open_nucleosides_dialog()
{
    DialogTemplate t("Nucleosides", 190, 120);
    const char* bases[] = {"A", "T", "G", "C", "U"};
    for (int k = 0; k < 5; ++k)
        t.button(static_cast<short>(4 + 26 * k), 4, 24, 101 + k, bases[k]);
    t.radio(4, 22, 36, ID_NU_DNA, "DNA", true);
    t.radio(44, 22, 36, ID_NU_RNA, "RNA", false);
    // WS_GROUP here ends the DNA/RNA group, so the arrow keys do not run on from those radios into
    // this box.
    t.item(CLS_BUTTON, BS_CHECKBOX | WS_TABSTOP | WS_GROUP, 4, 38, 50, 12, ID_NU_CONNECT, "Connect");
    t.radio(60, 38, 24, ID_NU_A, "A", true);
    t.radio(88, 38, 24, ID_NU_A + 1, "B", false);
    t.radio(116, 38, 24, ID_NU_Z, "Z", false);
    t.label(4, 56, 60, "Sequence:");
    t.edit(4, 68, 182, ID_NU_SEQ, "");
    t.button(4, 96, 50, ID_NU_BUILD, "Build");
    t.button(58, 96, 60, ID_NU_DOUBLE, "Build Double");
    t.button(136, 96, 50, IDCANCEL, "Cancel");
    open_from(hwnd_nucleosides, t, nucleosides_dlgproc);
}

void open_hetero_dialog()
{
    DialogTemplate t("Structure List", 140, 170);
    // LBS_NOTIFY is needed for the selection messages. LBS_SORT must stay out, as in a sorted list
    // the position would no longer give the entry number.
    t.item(CLS_LISTBOX, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 4, 4, 132, 140, ID_STRLST_LIST, "");
    t.button(4, 150, 50, IDOK, "Ok");
    t.button(86, 150, 50, IDCANCEL, "Cancel");
    open_from(hwnd_strlst, t, strlst_dlgproc);
}

// Returns 1 when the id belongs to a palette, whether a window was created or not, and 0 when it
// is none of these commands.
int open_template_palette(int id)
{
    switch (id) {
    case CMD_TPL_RINGS: open_rings_dialog(); return 1;
    case CMD_TPL_AMINO: open_aminoacids_dialog(); return 1;
    case CMD_TPL_SUGARS: open_sugars_dialog(); return 1;
    case CMD_TPL_NUCLEOTIDES: open_nucleosides_dialog(); return 1;
    case CMD_TPL_ORGANOMETALLIC: open_orgmetallic_dialog(); return 1;
    case CMD_TPL_TS: open_transstate_dialog(); return 1;
    case CMD_TPL_FUNCGROUPS: open_funcgroup_dialog(); return 1;
    case CMD_TPL_HETEROCYCLES: open_hetero_dialog(); return 1;
    default: return 0;
    }
}
