// The set-up dialogs of the quantum-chemistry inputs: MOPDAT, the modeless
// GAUSDAT with its modeless ONIOM dialog, GAMESDAT, HONDODAT, ADFDAT,
// PQSDAT and QCHEMDAT. Each keeps its choices in its settings record at once
// and writes the file on OK.
#include "formats/qm/qmdialogs.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "base/filestate.h"
#include "formats/qm/gaussian.h"
#include "formats/qm/qmset.h"
#include "formats/qm/qmsetup.h"
#include "formats/qm/qmwriters.h"
#include "model/atoms.h"
#include "graphics/mouse.h"
#include "ui/mainwin_win.h"

namespace {

// Runs the set-up windows of the quantum-chemistry programs: a dialog procedure fills its controls
// from a global settings record, stores list and switch changes back there as they happen, and has
// the keyword texts rebuilt from the record. On OK the boxes are read and passed to the matching
// setup_ok step; in the modal dialogs its result goes through EndDialog to modal and so to the
// caller of the open_ function. The Gaussian and ONIOM windows are modeless and meet through the
// handles gausdat and oniomdlg, with show_route refreshing whichever is open. Several procedures
// compute a field or table position from a control id, so ids and table order have to change
// together.
void fill_list(HWND dlg, int id, const char* const* items, int n, int sel)
{
    SendDlgItemMessageA(dlg, id, CB_RESETCONTENT, 0, 0);
    for (int k = 0; k < n; ++k)
        SendDlgItemMessageA(dlg, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[k]));
    // A stored choice of -1 takes the selection away and leaves the box blank.
    SendDlgItemMessageA(dlg, id, CB_SETCURSEL, static_cast<WPARAM>(sel), 0);
}

// Gives the zero-based position in the box, or -1 when nothing is selected. The callers store this
// number as it is, so its meaning depends on the order of the strings given to fill_list.
int list_choice(HWND dlg, int id)
{
    const LRESULT sel = SendDlgItemMessageA(dlg, id, CB_GETCURSEL, 0, 0);
    return sel == CB_ERR ? -1 : static_cast<int>(sel);
}

void set_check(HWND dlg, int id, int on) { CheckDlgButton(dlg, id, on ? BST_CHECKED : BST_UNCHECKED); }

// chars counts the text without its terminator: 89 makes a 90-byte buffer, and longer text is cut
// to 89 characters. The string is then shortened to the count copied, so an empty box or a failed
// read gives an empty string.
std::string item_text(HWND dlg, int id, int chars = 255)
{
    std::string s(static_cast<size_t>(chars) + 1, '\0');
    const int n = GetDlgItemTextA(dlg, id, &s[0], chars + 1);
    s.resize(static_cast<size_t>(n > 0 ? n : 0));
    return s;
}

void set_text(HWND dlg, int id, const char* text) { SetDlgItemTextA(dlg, id, text); }

// Toggles a 0/1 switch and shows it.
void toggle(HWND dlg, int id, int& field)
{
    // Any value other than 1, a stray -1 or 2 included, turns into 1, so the field is a clean 0 or
    // 1 afterwards.
    field = field == 1 ? 0 : 1;
    set_check(dlg, id, field);
}

// ---- MOPDAT ---------------------------------------------------------------

const int kHamIds[7] = {101, 102, 103, 104, 105, 108, 131};

// Charge and multiplicity are read as signed numbers, so "-1" works, and text that is no number
// counts as 0. The new line replaces whatever stands in box 125, so typing there lasts only until
// the next choice or change of charge or multiplicity.
void mopac_rebuild(HWND dlg)
{
    build_mopac_keyword_line(GetDlgItemInt(dlg, 107, nullptr, TRUE), GetDlgItemInt(dlg, 109, nullptr, TRUE));
    set_text(dlg, 125, mopset.keywords);
}

void mopac_show(HWND dlg)
{
    // The position in kHamIds is the stored number, so at most one of the seven buttons is lit:
    // hamiltonian 6 lights control 131, which lies outside the run of the other ids.
    for (int k = 0; k < 7; ++k)
        set_check(dlg, kHamIds[k], mopset.hamiltonian == k);
    set_check(dlg, 114, mopset.aux);
    set_check(dlg, 115, mopset.ef);
    set_check(dlg, 116, mopset.force);
    set_check(dlg, 117, mopset.precise);
    set_check(dlg, 118, mopset.vectors);
    set_check(dlg, 119, mopset.mozyme);
    set_check(dlg, 130, mopset.cartesians);
}

INT_PTR CALLBACK mopdat_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        mopac_show(dlg);
        set_text(dlg, 107, "0");
        set_text(dlg, 109, "1");
        set_text(dlg, 123, title);
        // Has to follow the two set_text calls for 107 and 109, because the rebuild takes charge
        // and multiplicity from the boxes and not from mopset.
        mopac_rebuild(dlg);
        return TRUE;
    }
    if (msg == WM_CLOSE) {
        EndDialog(dlg, 0);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wparam);
    for (int k = 0; k < 7; ++k)
        if (id == kHamIds[k]) {
            mopset.hamiltonian = k;
            // Repaints the whole set, which clears the button of the previous Hamiltonian.
            mopac_show(dlg);
            mopac_rebuild(dlg);
            return TRUE;
        }
    // The plain switches differ only in the field they flip, so the switch statement picks an
    // address and one common step toggles, shows and rebuilds.
    int* flag = nullptr;
    switch (id) {
    case 114: flag = &mopset.aux; break;
    case 115: flag = &mopset.ef; break;
    case 116: flag = &mopset.force; break;
    case 117: flag = &mopset.precise; break;
    case 118: flag = &mopset.vectors; break;
    case 119: flag = &mopset.mozyme; break;
    case 130: flag = &mopset.cartesians; break;
    default: break;
    }
    if (flag != nullptr) {
        toggle(dlg, id, *flag);
        mopac_rebuild(dlg);
        return TRUE;
    }
    if (id == 107 || id == 109) {
        // Edit boxes also send notices for focus and the like; those are taken as handled without
        // a rebuild.
        if (HIWORD(wparam) == EN_CHANGE)
            mopac_rebuild(dlg);
        return TRUE;
    }
    if (id == IDOK) {
        // The keyword line is taken from the box and not from mopset, so hand edits made after the
        // last rebuild reach the file.
        const int saved = mopac_setup_ok(item_text(dlg, 125, 89).c_str(), item_text(dlg, 121, 89).c_str(),
                                         item_text(dlg, 123, 89).c_str());
        // The dialog closes whether or not the save worked; a failed one ends it with 0, the same
        // value as Cancel.
        EndDialog(dlg, saved);
    } else if (id == IDCANCEL) {
        EndDialog(dlg, 0);
    }
    return TRUE;
}

// ---- GAUSDAT and ONIOM -----------------------------------------------------

HWND gausdat = nullptr;   // the open Gaussian set-up dialog
// Both handles are null while their window does not exist. show_route tests them before writing,
// and the code that opens a window tests them so that there is never a second one.
HWND oniomdlg = nullptr;  // the open ONIOM dialog

const char* const kGauWavefn[3] = {"Closed Shell", "Open Shell", "Restricted Open Shell"};
const char* const kGauMethods[13] = {"HF",  "B3LYP", "B3PW91", "MP2",   "MP4",      "QCISD", "CASSCF",
                                     "PM3", "AM1",   "ZNDO",   "AMBER", "Dreiding", "UFF"};
const char* const kGauBases[5] = {"3-21G", "STO-3G", "6-31G", "6-311G", "LANL2DZ"};
const char* const kGauSolv[4] = {"None", "PCM", "IPCM", "SCIPCM"};
// The three layers list their methods in different orders, so a stored method number has a meaning
// only together with its layer: 0 is HF in the high layer, PM3 in the medium one and None in the
// low one.
const char* const kMediumMethods[13] = {"PM3", "AM1",   "ZNDO",   "AMBER", "Dreiding", "UFF",   "HF",
                                        "B3LYP", "B3PW91", "MP2", "MP4",   "QCISD",    "CASSCF"};
const char* const kLowMethods[14] = {"None", "AMBER", "Dreiding", "UFF",   "PM3", "AM1",   "ZNDO",
                                     "HF",   "B3LYP", "B3PW91",   "MP2",   "MP4", "QCISD", "CASSCF"};

// The Gaussian lists by control id and the choice each one holds.
const struct {
    int id;
    int choice;
} kGauLists[] = {{3, GAU_WAVEFN}, {4, GAU_METHOD}, {5, GAU_BASIS}, {6, GAU_DIFFUSE},
                 {7, GAU_HEAVYPOL}, {8, GAU_HPOL}, {18, GAU_POP},   {19, GAU_SOLV}};

// Recomposes the route and shows it with the ONIOM label in the set-up dialog.
void show_route()
{
    compose_gaussian_route();
    if (gausdat != nullptr) {
        set_text(gausdat, 24, gauset.route);
        set_text(gausdat, 37, oniomset.on == 1 ? "ONIOM ON" : "ONIOM OFF");
    }
    // Box 30 of the ONIOM dialog shows the same route text, and it is this box that is read back
    // on its OK.
    if (oniomdlg != nullptr)
        set_text(oniomdlg, 30, gauset.route);
}

// Shows a group made of a head box and count exclusive options from id first on, where value 0
// means none. With box 26, first 27 and value 2, boxes 26 and 28 are checked and 27 and 29
// cleared.
void show_group(HWND dlg, int box, int first, int count, int value)
{
    set_check(dlg, box, value > 0);
    for (int k = 0; k < count; ++k)
        set_check(dlg, first + k, value == k + 1);
}

// Does nothing when the dialog is not open, and leaves oniomset.on alone: whether ONIOM stays on
// is decided by the caller.
void close_oniom()
{
    if (oniomdlg != nullptr) {
        DestroyWindow(oniomdlg);
        oniomdlg = nullptr;
    }
}

void close_gausdat(HWND dlg)
{
    // The ONIOM window is created with the main window as its parent, so destroying the Gaussian
    // dialog would not take it along; it has to be closed here.
    close_oniom();
    DestroyWindow(dlg);
    gausdat = nullptr;
    // The shared handle is cleared only while it still names this dialog, so one that belongs to
    // another window is kept.
    if (hwnd_modeless == dlg)
        hwnd_modeless = nullptr;
}

INT_PTR CALLBACK gausdat_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM);

// Splits a control id into layer and field: the tens give the layer, the units the field number
// for level_field. Id 14 is field 4, the method, of the medium layer; id 28 is field 8 of the low
// layer.
QmLevel* oniom_level(int id, int* field)
{
    QmLevel* level = id < 10 ? &oniomset.high : id < 20 ? &oniomset.medium : &oniomset.low;
    *field = id % 10;
    return level;
}

// k runs from 3 to 8, as the id ranges tested in oniom_dlgproc ensure; 8 is the one that reaches
// the default.
int* level_field(QmLevel* l, int k)
{
    switch (k) {
    case 3: return &l->wavefn;
    case 4: return &l->method;
    case 5: return &l->basis;
    case 6: return &l->diffuse;
    case 7: return &l->heavypol;
    default: return &l->hpol;
    }
}

// Joins the nonzero entries of selected with a blank after each, so entries 4 and 7 give "4 7 ".
// The array is used from index 1, and a zero in that first slot counts as no selection at all.
std::string selection_text()
{
    std::string s;
    if (natom < 1 || selected[1] == 0)
        return s;
    for (int i = 1; i <= natom; ++i)
        if (selected[i] != 0)
            s += std::to_string(selected[i]) + " ";
    return s;
}

INT_PTR CALLBACK oniom_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        // Stored here and not by the creator, because CreateDialogA has not returned yet when
        // show_route below needs the handle to fill the route box.
        oniomdlg = dlg;
        const char* const* methods[3] = {kGauMethods, kMediumMethods, kLowMethods};
        const int nmethods[3] = {13, 13, 14};
        QmLevel* levels[3] = {&oniomset.high, &oniomset.medium, &oniomset.low};
        for (int c = 0; c < 3; ++c) {
            // Layers sit ten ids apart, 3 to 8, 13 to 18 and 23 to 28, which is the numbering
            // oniom_level takes apart again.
            const int base = 10 * c;
            fill_list(dlg, base + 3, kGauWavefn, 3, levels[c]->wavefn);
            fill_list(dlg, base + 4, methods[c], nmethods[c], levels[c]->method);
            fill_list(dlg, base + 5, kGauBases, 5, levels[c]->basis);
            fill_list(dlg, base + 6, kDiffuseList, 3, levels[c]->diffuse);
            fill_list(dlg, base + 7, kHeavyPolList, 7, levels[c]->heavypol);
            fill_list(dlg, base + 8, kHydrogenPolList, 7, levels[c]->hpol);
        }
        // Opening the dialog already switches ONIOM on, so the route shown by show_route at the
        // end includes it; Cancel switches it off again.
        oniomset.on = 1;
        reset_oniom_layers();
        // Atoms already selected are offered as the high layer; with no selection the box is left
        // untouched.
        const std::string sel = selection_text();
        if (!sel.empty())
            set_text(dlg, 10, sel.c_str());
        char num[16];
        for (int k = 0; k < 3; ++k) {
            std::snprintf(num, sizeof num, "%d", oniomset.mult[k]);
            set_text(dlg, 34 + k, num);
            std::snprintf(num, sizeof num, "%d", oniomset.charge[k]);
            set_text(dlg, 31 + k, num);
        }
        show_route();
        return TRUE;
    }
    if (msg == WM_CLOSE) {
        // The close box is sent through the Cancel branch, so closing the window that way also
        // turns ONIOM off and recomposes the route.
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wparam);
    if ((id >= 3 && id <= 8) || (id >= 13 && id <= 18) || (id >= 23 && id <= 28)) {
        if (HIWORD(wparam) == CBN_SELCHANGE) {
            int k = 0;
            QmLevel* l = oniom_level(id, &k);
            *level_field(l, k) = list_choice(dlg, id);
            show_route();
        }
        return TRUE;
    }
    if (id == 9 || id == 19) {
        // Button 9 copies the current selection into box 10 and button 19 into box 20, hence the
        // id plus one.
        const std::string sel = selection_text();
        if (!sel.empty())
            set_text(dlg, id + 1, sel.c_str());
        return TRUE;
    }
    if (id == IDOK) {
        // The strings own the texts while charges and mults only point into them, so they must
        // live until oniom_setup_ok has returned.
        std::string ch[3], mu[3];
        const char* charges[3];
        const char* mults[3];
        for (int k = 0; k < 3; ++k) {
            ch[k] = item_text(dlg, 31 + k);
            mu[k] = item_text(dlg, 34 + k);
            charges[k] = ch[k].c_str();
            mults[k] = mu[k].c_str();
        }
        const std::string route = item_text(dlg, 30, GAU_TEXT_CHARS - 1);
        const std::string high = item_text(dlg, 10, 254), medium = item_text(dlg, 20, 254);
        oniom_setup_ok(charges, mults, route.c_str(), high.c_str(), medium.c_str());
        // Closed only after the boxes have been read, since they vanish with the window. The
        // show_route that follows then updates the Gaussian dialog alone.
        close_oniom();
        show_route();
        clear_selection();
    } else if (id == IDCANCEL) {
        close_oniom();
        // Set before show_route, which composes the route from it. List choices made in the dialog
        // were stored at once and are not rolled back.
        oniomset.on = 0;
        show_route();
    }
    return TRUE;
}

void gausdat_show_checks(HWND dlg)
{
    const int* c = gauset.choice;
    set_check(dlg, 14, c[GAU_CHEM_SHIFT]);
    set_check(dlg, 15, c[GAU_OPT]);
    set_check(dlg, 16, c[GAU_FREQ]);
    set_check(dlg, 17, c[GAU_ZMAT]);
    set_check(dlg, 32, c[GAU_IRC]);
    set_check(dlg, 31, c[GAU_FORMCHECK]);
    set_check(dlg, 30, c[GAU_CHECKPOINT]);
    show_group(dlg, 26, 27, 3, c[GAU_TS]);
    show_group(dlg, 33, 34, 2, c[GAU_SYMM]);
}

INT_PTR CALLBACK gausdat_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    int* c = gauset.choice;
    if (msg == WM_INITDIALOG) {
        // Set before anything else, because show_route runs within this message, before
        // CreateDialogA has handed the handle to open_gausdat_dialog.
        gausdat = dlg;
        // Comes before the controls are filled: it can replace an empty title and sets the link-0
        // line, and both are shown further down.
        gaussian_setup_open();
        fill_list(dlg, 3, kGauWavefn, 3, c[GAU_WAVEFN]);
        fill_list(dlg, 4, kGauMethods, 13, c[GAU_METHOD]);
        fill_list(dlg, 5, kGauBases, 5, c[GAU_BASIS]);
        fill_list(dlg, 6, kDiffuseList, 3, c[GAU_DIFFUSE]);
        fill_list(dlg, 7, kHeavyPolList, 7, c[GAU_HEAVYPOL]);
        fill_list(dlg, 8, kHydrogenPolList, 7, c[GAU_HPOL]);
        fill_list(dlg, 18, kPopulationList, 7, c[GAU_POP]);
        fill_list(dlg, 19, kGauSolv, 4, c[GAU_SOLV]);
        set_text(dlg, 12, "1");
        set_text(dlg, 10, "0");
        set_text(dlg, 25, title);
        set_text(dlg, 21, "1.0");
        gausdat_show_checks(dlg);
        set_text(dlg, 23, gauset.link0);
        show_route();
        return TRUE;
    }
    if (msg == WM_CLOSE) {
        close_gausdat(dlg);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wparam);
    // The lists share one path: the table turns the control id into the slot of gauset.choice, and
    // notices other than a changed selection are swallowed.
    for (const auto& l : kGauLists)
        if (l.id == id) {
            if (HIWORD(wparam) == CBN_SELCHANGE) {
                c[l.choice] = list_choice(dlg, id);
                show_route();
            }
            return TRUE;
        }
    switch (id) {
    case 14: toggle(dlg, id, c[GAU_CHEM_SHIFT]); break;
    case 15: toggle(dlg, id, c[GAU_OPT]); break;
    case 16: toggle(dlg, id, c[GAU_FREQ]); break;
    case 17: toggle(dlg, id, c[GAU_ZMAT]); break;
    case 32: toggle(dlg, id, c[GAU_IRC]); break;
    case 31: toggle(dlg, id, c[GAU_FORMCHECK]); break;
    case 30:
        // The switch and the link-0 text change together: off empties the line, on makes it anew
        // from the output name. Box 23 is then rewritten, so text typed there does not survive a
        // click on this switch.
        if (c[GAU_CHECKPOINT] == 1) {
            c[GAU_CHECKPOINT] = 0;
            gauset.link0[0] = '\0';
        } else {
            c[GAU_CHECKPOINT] = 1;
            checkpoint_link0(outname);
        }
        set_check(dlg, 30, c[GAU_CHECKPOINT]);
        set_text(dlg, 23, gauset.link0);
        break;
    case 26:
        // The head box can only clear the group; a kind is chosen with 27 to 29, which store 1 to
        // 3 (28 - 26 = 2).
        if (c[GAU_TS] > 0) {
            c[GAU_TS] = 0;
            show_group(dlg, 26, 27, 3, 0);
        }
        break;
    case 27: case 28: case 29:
        c[GAU_TS] = id - 26;
        show_group(dlg, 26, 27, 3, c[GAU_TS]);
        break;
    case 33:
        // Nothing to clear, so the route is left as it is by returning ahead of the common
        // show_route.
        if (c[GAU_SYMM] == 0)
            return TRUE;
        c[GAU_SYMM] = 0;
        show_group(dlg, 33, 34, 2, 0);
        break;
    case 34: case 35:
        c[GAU_SYMM] = id - 33;
        show_group(dlg, 33, 34, 2, c[GAU_SYMM]);
        break;
    case 36:
        // The handle returned by CreateDialogA is not needed, because oniom_dlgproc records it
        // during its own start.
        if (oniomdlg == nullptr)
            CreateDialogA(hinst, "ONIOM", hwnd_main, oniom_dlgproc);
        return TRUE;
    case IDOK: {
        // All texts are copied out first, as close_gausdat destroys the boxes.
        const std::string charge = item_text(dlg, 10), mult = item_text(dlg, 12), diel = item_text(dlg, 21);
        const std::string jobtitle = item_text(dlg, 25, 79), route = item_text(dlg, 24, GAU_TEXT_CHARS - 1);
        const std::string link0 = item_text(dlg, 23, GAU_TEXT_CHARS - 1);
        gaussian_setup_ok(charge.c_str(), mult.c_str(), diel.c_str(), jobtitle.c_str(), route.c_str(),
                          link0.c_str());
        close_gausdat(dlg);
        return TRUE;
    }
    case IDCANCEL: close_gausdat(dlg); return TRUE;
    default: return TRUE;
    }
    // Reached by the switches that leave with break, that is after a choice was changed; the
    // buttons and unknown ids return earlier.
    show_route();
    return TRUE;
}

// ---- GAMESDAT -------------------------------------------------------------

const struct {
    int id;
    int choice;
} kGamLists[] = {{101, GAU_WAVEFN}, {103, GAU_METHOD}, {105, GAU_BASIS}, {107, GAU_DIFFUSE},
                 {109, GAU_HEAVYPOL}, {111, GAU_HPOL}, {129, GAU_POP},  {131, GAU_SOLV}};
// The order has to match the texts array in gamess_rebuild. The OK branch has its own list with
// the same six ids behind that of the title.
const int kGamGroupIds[6] = {121, 125, 150, 152, 154, 156};

// Charge and multiplicity go into gamset first because build_gamess_groups reads them there. A
// multiplicity that is empty, unreadable or below 1 counts as 1. All six group boxes are
// overwritten, so text typed into them is lost with the next choice.
void gamess_rebuild(HWND dlg)
{
    gamset.charge = GetDlgItemInt(dlg, 115, nullptr, TRUE);
    const int m = static_cast<int>(GetDlgItemInt(dlg, 113, nullptr, TRUE));
    gamset.mult = m > 1 ? m : 1;
    build_gamess_groups();
    const char* texts[6] = {gamset.contrl_text, gamset.system_text,    gamset.basis_text,
                            gamset.guess_text,  gamset.solvation_text, gamset.other_text};
    for (int k = 0; k < 6; ++k)
        set_text(dlg, kGamGroupIds[k], texts[k]);
}

INT_PTR CALLBACK gamesdat_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    int* c = gamset.choice;
    if (msg == WM_INITDIALOG) {
        gamess_setup_open();
        fill_list(dlg, 101, kGamessWavefn, 3, c[GAU_WAVEFN]);
        fill_list(dlg, 103, kGamessMethods, 15, c[GAU_METHOD]);
        fill_list(dlg, 105, kGamessBases, 13, c[GAU_BASIS]);
        fill_list(dlg, 107, kDiffuseList, 3, c[GAU_DIFFUSE]);
        fill_list(dlg, 109, kHeavyPolList, 7, c[GAU_HEAVYPOL]);
        // Only None, p, 2p and 3p are offered, matching the values 1 to 3 for which
        // build_gamess_groups writes NPFUNC.
        fill_list(dlg, 111, kHydrogenPolList, 4, c[GAU_HPOL]);
        fill_list(dlg, 129, kPopulationList, 7, c[GAU_POP]);
        fill_list(dlg, 131, kGamessSolvents, 18, c[GAU_SOLV]);
        set_text(dlg, 113, "1");
        set_text(dlg, 115, "0");
        set_text(dlg, 123, title);
        set_text(dlg, 133, "1.0");
        set_check(dlg, 142, c[GAU_OPT]);
        set_check(dlg, 144, c[GAU_FREQ]);
        // Last, since it reads boxes 113 and 115, which have to hold their starting values by
        // then.
        gamess_rebuild(dlg);
        return TRUE;
    }
    if (msg == WM_CLOSE) {
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wparam);
    for (const auto& l : kGamLists)
        if (l.id == id) {
            if (HIWORD(wparam) == CBN_SELCHANGE) {
                c[l.choice] = list_choice(dlg, id);
                gamess_rebuild(dlg);
            }
            return TRUE;
        }
    if (id == 113 || id == 115) {
        if (HIWORD(wparam) == EN_CHANGE)
            gamess_rebuild(dlg);
    } else if (id == 142 || id == 144) {
        // Each of the two becomes a RUNTYP word, and a run has one type, so switching one on
        // clears the other. With Frequencies on, a click on 142 leaves Optimize 1 and Frequencies
        // 0; a second click leaves both off.
        int& mine = c[id == 142 ? GAU_OPT : GAU_FREQ];
        int& other = c[id == 142 ? GAU_FREQ : GAU_OPT];
        toggle(dlg, id, mine);
        if (mine == 1) {
            other = 0;
            set_check(dlg, id == 142 ? 144 : 142, 0);
        }
        gamess_rebuild(dlg);
    } else if (id == IDOK) {
        // Title first, then the six groups: the order gamess_setup_ok expects in texts.
        const int ids[7] = {123, 121, 125, 150, 152, 154, 156};
        std::string t[7];
        const char* texts[7];
        for (int k = 0; k < 7; ++k) {
            t[k] = item_text(dlg, ids[k], 79);
            texts[k] = t[k].c_str();
        }
        const int saved = gamess_setup_ok(item_text(dlg, 115).c_str(), item_text(dlg, 113).c_str(),
                                          item_text(dlg, 133).c_str(), texts);
        EndDialog(dlg, saved);
    } else if (id == IDCANCEL) {
        EndDialog(dlg, 0);
    }
    return TRUE;
}

// ---- HONDODAT and ADFDAT (one layout) -------------------------------------

bool adf_mode = false;

INT_PTR CALLBACK hondo_adf_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    // One procedure serves two dialogs: these pointers are worked out anew for each message from
    // adf_mode, which therefore must not change while a dialog is open.
    int* method = adf_mode ? &adfset.method : &hondoset.method;
    int* job = adf_mode ? &adfset.job : &hondoset.runflg;
    int* basis = adf_mode ? &adfset.basis : &hondoset.basis;
    int* zmat = adf_mode ? &adfset.zmatrix : &hondoset.zmatrix;
    int* props = adf_mode ? &adfset.properties : &hondoset.properties;
    if (msg == WM_INITDIALOG) {
        if (adf_mode) {
            fill_list(dlg, 102, kAdfMethods, 7, *method);
            fill_list(dlg, 103, kAdfJobs, 6, *job);
            fill_list(dlg, 105, kAdfBases, 10, *basis);
            // Charge and multiplicity start afresh at every opening, in step with the "1" and "0"
            // put into the boxes; the other choices are kept from last time.
            adfset.mult = 1;
            adfset.charge = 0;
        } else {
            fill_list(dlg, 102, kHondoMethods, 10, *method);
            fill_list(dlg, 103, kHondoJobs, 7, *job);
            fill_list(dlg, 105, kHondoBases, 20, *basis);
            hondoset.mult = 1;
            hondoset.charge = 0;
        }
        set_text(dlg, 104, "1");
        set_text(dlg, 101, "0");
        set_check(dlg, 110, *props);
        set_check(dlg, 109, *zmat);
        untitled_if_empty();
        return TRUE;
    }
    if (msg == WM_CLOSE) {
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wparam);
    if ((id == 102 || id == 103 || id == 105) && HIWORD(wparam) == CBN_SELCHANGE)
        *(id == 102 ? method : id == 103 ? job : basis) = list_choice(dlg, id);
    else if (id == 109)
        toggle(dlg, id, *zmat);
    else if (id == 110)
        toggle(dlg, id, *props);
    else if (id == IDOK) {
        const std::string charge = item_text(dlg, 101), mult = item_text(dlg, 104);
        const int saved =
            adf_mode ? adf_setup_ok(charge.c_str(), mult.c_str()) : hondo_setup_ok(charge.c_str(), mult.c_str());
        EndDialog(dlg, saved);
    } else if (id == IDCANCEL) {
        EndDialog(dlg, 0);
    }
    return TRUE;
}

// ---- PQSDAT ---------------------------------------------------------------

void pqs_show_texts(HWND dlg)
{
    set_text(dlg, 131, pqsset.scf_text);
    set_text(dlg, 129, pqsset.basis_text);
    set_text(dlg, 126, pqsset.geom_text);
}

INT_PTR CALLBACK pqsdat_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    PqsSet& p = pqsset;
    // Indexed by control id: lists by id - 108 and checks by id - 114. Control 111, for instance,
    // is entry 3, polar_heavy. A reordering here would silently store choices in the wrong field.
    int* lists[6] = {&p.scf, &p.basis, &p.diffuse, &p.polar_heavy, &p.polar_h, &p.geometry};
    int* checks[6] = {&p.optim, &p.freq, &p.mp2, &p.pop, &p.nbo, &p.nmr};
    if (msg == WM_INITDIALOG) {
        fill_list(dlg, 108, kPqsScf, 17, p.scf);
        fill_list(dlg, 109, kPqsBases, 36, p.basis);
        fill_list(dlg, 110, kDiffuseList, 3, p.diffuse);
        fill_list(dlg, 111, kHeavyPolList, 7, p.polar_heavy);
        fill_list(dlg, 112, kHydrogenPolList, 7, p.polar_h);
        fill_list(dlg, 113, kPqsGeometry, 3, p.geometry);
        set_text(dlg, 123, "1");
        set_text(dlg, 121, "0");
        for (int k = 0; k < 6; ++k)
            set_check(dlg, 114 + k, *checks[k]);
        build_pqs_keywords_text();
        pqs_show_texts(dlg);
        return TRUE;
    }
    if (msg == WM_CLOSE) {
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wparam);
    if (id >= 108 && id <= 113) {
        if (HIWORD(wparam) == CBN_SELCHANGE) {
            *lists[id - 108] = list_choice(dlg, id);
            build_pqs_keywords_text();
            // All three texts are rebuilt in the record, but only the box belonging to the changed
            // list is rewritten: 108 goes to 131, 113 to 126, and 109 to 112 all shape the basis
            // text in 129. Hand edits in the other two boxes thus stay and are read on OK.
            set_text(dlg, id == 108 ? 131 : id == 113 ? 126 : 129,
                     id == 108 ? p.scf_text : id == 113 ? p.geom_text : p.basis_text);
        }
    } else if (id >= 114 && id <= 119) {
        toggle(dlg, id, *checks[id - 114]);
    } else if (id == IDOK) {
        // Title, Scf, Basis, Geom and "%:", the order pqs_setup_ok takes them in; the first and
        // last are read up to 59 characters, the others up to 79.
        const int ids[5] = {136, 131, 129, 126, 133};
        std::string t[5];
        const char* texts[5];
        for (int k = 0; k < 5; ++k) {
            t[k] = item_text(dlg, ids[k], k == 0 || k == 4 ? 59 : 79);
            texts[k] = t[k].c_str();
        }
        const int saved = pqs_setup_ok(item_text(dlg, 121).c_str(), item_text(dlg, 123).c_str(), texts);
        EndDialog(dlg, saved);
    } else if (id == IDCANCEL) {
        EndDialog(dlg, 0);
    }
    return TRUE;
}

// ---- QCHEMDAT -------------------------------------------------------------

void qchem_rebuild(HWND dlg)
{
    qchemset.charge = GetDlgItemInt(dlg, 115, nullptr, TRUE);
    // The count comes back unsigned, so the cast is what lets a typed "-2" compare as below 1 and
    // become 1.
    const int m = static_cast<int>(GetDlgItemInt(dlg, 113, nullptr, TRUE));
    qchemset.mult = m > 1 ? m : 1;
    build_qchem_keywords_text();
    set_text(dlg, 121, qchemset.jobtype_text);
    set_text(dlg, 122, qchemset.exchange_text);
    set_text(dlg, 123, qchemset.correlation_text);
    set_text(dlg, 124, qchemset.basis_text);
    set_text(dlg, 125, qchemset.unrestricted_text);
}

INT_PTR CALLBACK qchemdat_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM)
{
    QChemSet& q = qchemset;
    // These tables tie a control to the address of its field, so the start-up loop and the command
    // handling cannot disagree about which is which.
    const struct {
        int id;
        int* field;
    } lists[] = {{101, &q.jobtype}, {103, &q.method}, {105, &q.basis}, {107, &q.diffuse},
                 {109, &q.polar_heavy}, {111, &q.polar_h}};
    const struct {
        int id;
        int* field;
    } checks[] = {{114, &q.use_zmatrix}, {118, &q.print_basis}, {116, &q.print_orbitals}, {117, &q.purecart}};
    if (msg == WM_INITDIALOG) {
        fill_list(dlg, 101, kQchemJobs, 4, q.jobtype);
        fill_list(dlg, 103, kQchemMethods, 14, q.method);
        fill_list(dlg, 105, kQchemBases, 17, q.basis);
        fill_list(dlg, 107, kDiffuseList, 3, q.diffuse);
        fill_list(dlg, 109, kHeavyPolList, 7, q.polar_heavy);
        fill_list(dlg, 111, kHydrogenPolList, 4, q.polar_h);
        set_text(dlg, 113, "1");
        set_text(dlg, 115, "0");
        for (const auto& c : checks)
            set_check(dlg, c.id, *c.field);
        qchem_rebuild(dlg);
        return TRUE;
    }
    if (msg == WM_CLOSE) {
        PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
        return TRUE;
    }
    if (msg != WM_COMMAND)
        return FALSE;
    const int id = LOWORD(wparam);
    for (const auto& l : lists)
        if (l.id == id) {
            if (HIWORD(wparam) == CBN_SELCHANGE) {
                *l.field = list_choice(dlg, id);
                qchem_rebuild(dlg);
            }
            return TRUE;
        }
    for (const auto& c : checks)
        if (c.id == id) {
            // No rebuild is needed: these four switches do not enter the keyword texts, and
            // write_qchem looks at them directly.
            toggle(dlg, id, *c.field);
            return TRUE;
        }
    if (id == 113 || id == 115) {
        if (HIWORD(wparam) == EN_CHANGE)
            qchem_rebuild(dlg);
    } else if (id == IDOK) {
        // Correlation, JobType, Exchange, Basis, Comment: the order of qchem_setup_ok, which is
        // not the order of the ids.
        const int ids[5] = {123, 121, 122, 124, 126};
        std::string t[5];
        const char* texts[5];
        for (int k = 0; k < 5; ++k) {
            t[k] = item_text(dlg, ids[k], 79);
            texts[k] = t[k].c_str();
        }
        const int saved = qchem_setup_ok(item_text(dlg, 115).c_str(), item_text(dlg, 113).c_str(), texts);
        EndDialog(dlg, saved);
    } else if (id == IDCANCEL) {
        EndDialog(dlg, 0);
    }
    return TRUE;
}

// DialogBoxA returns what EndDialog was given, or -1 when the dialog could not be made. Only 1, a
// saved file, counts as success; Cancel, a failed save and a failed opening all give 0.
int modal(const char* name, DLGPROC proc)
{
    return static_cast<int>(DialogBoxA(hinst, name, hwnd_main, proc)) == 1 ? 1 : 0;
}

} // namespace

int open_mopdat_dialog()
{
    // The three optimisation flags are switched on at each opening, before the dialog composes its
    // first keyword line.
    mopset.opt_bond = mopset.opt_angle = mopset.opt_dihedral = 1;
    return modal("MOPDAT", mopdat_dlgproc);
}

// The dialog is modeless, so 1 means that a window is open, not that a file was written; 0 means
// it could not be created.
int open_gausdat_dialog()
{
    // One set-up at a time: a second Save brings the open one forward.
    if (gausdat != nullptr) {
        SetForegroundWindow(gausdat);
        return 1;
    }
    HWND dlg = CreateDialogA(hinst, "GAUSDAT", hwnd_main, gausdat_dlgproc);
    if (dlg == nullptr)
        return 0;
    // Pairs with close_gausdat, which takes the handle back when the dialog goes.
    hwnd_modeless = dlg;
    ShowWindow(dlg, SW_SHOW);
    return 1;
}

int open_gamesdat_dialog() { return modal("GAMESDAT", gamesdat_dlgproc); }

// The flag has to be set before the dialog starts, because the shared procedure already picks its
// record and lists by it in WM_INITDIALOG.
int open_hondodat_dialog()
{
    adf_mode = false;
    return modal("HONDODAT", hondo_adf_dlgproc);
}

int open_adfdat_dialog()
{
    adf_mode = true;
    return modal("ADFDAT", hondo_adf_dlgproc);
}

int open_pqsdat_dialog() { return modal("PQSDAT", pqsdat_dlgproc); }

int open_qchemdat_dialog() { return modal("QCHEMDAT", qchemdat_dlgproc); }
