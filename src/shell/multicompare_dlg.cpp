// The comparisons of Compare and Extract: the "Compare" dialog of the RMS
// comparison over one file or two, and the dihedral comparisons, which take
// their dihedrals from the dihedral query list. The runs are in
// files/structcompare.cpp.
#include "shell/multicompare_dlg.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "files/dispatch.h"
#include "files/structcompare.h"
#include "forcefield/ffield.h"
#include "graphics/display.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "search/multistruct.h"
#include "search/querylist.h"
#include "shell/querydlgs.h"
#include "shell/querydlgs_dlg.h"
#include "ui/filedialogs.h"
#include "ui/mainwin_win.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"
#include "ui/status.h"

namespace {

// Runs the RMS and dihedral comparisons from the user's choices to the redrawn view. The RMS side
// is a modeless dialog whose state sits in one of two static CompareDialog records, and Calculate
// closes it before the run starts. The dihedral side has no window of its own and goes straight
// from the query editor to the run. Both describe the second file by the current input file and
// the first by the copy in multistate, so take_second_file must have succeeded before a two-file
// run.
enum { CC_ALL = 101, CC_SELECTED = 103, CC_CUTOFF = 106, CC_CALC = 107 };

constexpr const char* NO_ATOMS = "No atoms selected for comparison";

// One of the two comparison dialogs.
struct CompareDialog {
    bool two_files;
    HWND window;
    // Holds the H-bond display state from before the dialog opened, which Cancel puts back.
    int hbond_was_on;
    int label_kept;
};
// The records are static because the dialog keeps a pointer to its own one and still uses it after
// the window is destroyed.
CompareDialog single_dialog{false, nullptr, 0, 0};
CompareDialog pair_dialog{true, nullptr, 0, 0};

// Returns a reference into multistate, so the choice outlives the dialog, and the one-file and
// two-file dialogs each remember their own.
int& compare_choice(const CompareDialog& d) { return d.two_files ? multistate.compare_by2 : multistate.compare_by; }

void show_structure()
{
    update_title();
    dirty |= REDRAW_ALL;
    redraw_view();
}

// The selected atoms in atom order.
std::vector<int> selected_atoms()
{
    std::vector<int> out;
    // Slots of selected count from 1 and hold 0 when unused. Slots 5, 0, 2, 5 give the list 2, 5
    // after sorting and removing repeats.
    for (int i = 1; i <= natom; ++i)
        if (selected[static_cast<size_t>(i)] != 0)
            out.push_back(selected[static_cast<size_t>(i)]);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The first file of a two-file comparison, as Compare and Extract took it.
CompareFile first_file()
{
    return CompareFile{multistate.firstdir, multistate.firstname, multistate.firstfmt, multistate.nfirst};
}
CompareFile second_file() { return CompareFile{indir, inname, infmt, multistate.nsecond}; }

// Why pairs were left out: one box for the lot.
void tell_skipped(const std::vector<std::string>& why)
{
    if (why.empty())
        return;
    // A missing selection is reported ahead of other reasons, wherever it stands in the list;
    // otherwise the first reason speaks for the rest.
    const bool none = std::find(why.begin(), why.end(), NO_ATOMS) != why.end();
    show_error(none ? NO_ATOMS : why.front().c_str(), "Compare Setup");
}

void run_rms_comparison(const CompareDialog& d)
{
    // Selection and choice are copied before the comparison starts, so the run works from fixed
    // values.
    const std::vector<int> sel = selected_atoms();
    const int by = compare_choice(d);
    std::vector<std::string> why;
    show_wait_cursor();
    if (d.two_files)
        compare_files_rms(first_file(), second_file(), by, sel, multistate.rmscut, &why);
    else
        compare_file_rms(get_nstruct(), by, sel, multistate.rmscut, &why);
    restore_cursor();
    labelmode = 'g';
    fit_view();
    show_structure();
    tell_skipped(why);
}

INT_PTR CALLBACK compare_dlgproc(HWND dlg, UINT msg, WPARAM wparam, LPARAM lparam)
{
    // The pointer is null for messages that arrive before WM_INITDIALOG has stored it, hence the
    // null checks below.
    auto* d = reinterpret_cast<CompareDialog*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        SetWindowLongPtrA(dlg, DWLP_USER, lparam);
        d = reinterpret_cast<CompareDialog*>(lparam);
        d->hbond_was_on = hbondopt == 1;
        hbondopt = 0;
        // The radio ids are consecutive, so choices 0 to 2 map to 101 to 103; the clamp keeps an
        // out-of-range stored value from checking a button that is not there.
        const int by = std::clamp(compare_choice(*d), 0, 2);
        CheckRadioButton(dlg, CC_ALL, CC_SELECTED, CC_ALL + by);
        // Unlike the choice, the cutoff starts afresh at each opening.
        multistate.rmscut = 0.25f;
        char buf[32];
        std::snprintf(buf, sizeof buf, "%4.2f", static_cast<double>(multistate.rmscut));
        SetDlgItemTextA(dlg, CC_CUTOFF, buf);
        d->label_kept = labelmode;
        labelmode = 'm';
        redraw_view();
        return TRUE;
    }
    case WM_COMMAND: {
        if (d == nullptr || HIWORD(wparam) != BN_CLICKED)
            return FALSE;
        const int id = LOWORD(wparam);
        if (id >= CC_ALL && id <= CC_SELECTED) {
            compare_choice(*d) = id - CC_ALL;
            CheckRadioButton(dlg, CC_ALL, CC_SELECTED, id);
        } else if (id == CC_CALC) {
            // The cutoff as typed; nothing usable keeps 0.25.
            char buf[32] = "";
            GetDlgItemTextA(dlg, CC_CUTOFF, buf, sizeof buf);
            const double cut = std::atof(buf);
            multistate.rmscut = cut > 0.0 ? static_cast<float>(cut) : 0.25f;
            // The dialog ends first; the H-bond switch stays off after a run.
            DestroyWindow(dlg);
            // The window is gone by now and WM_DESTROY has cleared d->window, but the record d
            // points to is still valid.
            run_rms_comparison(*d);
        } else if (id == IDCANCEL) {
            if (d->hbond_was_on)
                hbondopt = 1;
            labelmode = d->label_kept;
            selected.fill(0);
            fit_view();
            DestroyWindow(dlg);
            show_structure();
        }
        return TRUE;
    }
    case WM_CLOSE:
        // Closing by the frame goes through the Cancel branch, so labels and H-bonds are restored
        // there too.
        SendMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    case WM_DESTROY:
        if (d != nullptr) {
            // Another modeless window may have taken over the dialog keys since, and its handle
            // must stay.
            if (hwnd_modeless == dlg)
                hwnd_modeless = nullptr;
            d->window = nullptr;
        }
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

void open_rms_compare_dialog(bool two_files)
{
    CompareDialog& d = two_files ? pair_dialog : single_dialog;
    if (d.window != nullptr) {
        SetForegroundWindow(d.window);
        return;
    }
    // WM_INITDIALOG runs inside this call, before d.window is set, which is why the procedure
    // works with dlg. On failure the handle stays null and the next call tries again.
    d.window = CreateDialogParamA(hinst, "EXT_COMP1", hwnd_main, compare_dlgproc, reinterpret_cast<LPARAM>(&d));
    if (d.window != nullptr) {
        ShowWindow(d.window, SW_SHOW);
        hwnd_modeless = d.window;
    }
}

void run_dihedral_comparison(bool two_files)
{
    if (open_query_editor(hwnd_main, QK_DIHED) != IDOK)
        return;
    const KqfxQueries& q = querylist();
    // Only the first ntor entries of the list are in use; they are copied out for the run.
    const std::vector<std::array<int, 4>> dihedrals(q.tor.begin(), q.tor.begin() + q.ntor);
    show_wait_cursor();
    if (two_files)
        compare_files_dihedrals(first_file(), second_file(), dihedrals);
    else
        compare_file_dihedrals(get_nstruct(), dihedrals);
    restore_cursor();
    fit_view();
    show_structure();
    show_info("Results written to voran.out", "Compare");
}

bool take_second_file()
{
    // Everything about the first file must be saved before the file choice below, because that
    // replaces the input name, folder and format.
    multistate.nfirst = get_nstruct();
    std::snprintf(multistate.firstname, sizeof multistate.firstname, "%s", inname);
    multistate.firstdir = indir;
    multistate.firstfmt = infmt;
    if (!choose_analyze_input())
        return false;
    // A format recognised from the file name wins over the one the file dialog left; otherwise the
    // latter stays.
    if (const int byname = named_file_format(inname); byname > 0)
        infmt = byname;
    // The count still belongs to the first file and is cleared before the second is counted.
    set_nstruct(0);
    check_numfile(infmt);
    multistate.nsecond = get_nstruct();
    std::snprintf(multistate.secondname, sizeof multistate.secondname, "%s", inname);
    return true;
}
