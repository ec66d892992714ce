// Printing: PRINTBOX, the Print dialog, the abort procedure and the
// Printing dialog, the page of the structure drawn again through the pen
// and text primitives switched to the printer, and the view printed as a
// bitmap for the styles only OpenGL can draw.
#include "graphics/print_win.h"

#include <commdlg.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/compare_win.h"
#include "graphics/capture_win.h"
#include "graphics/clientsize.h"
#include "graphics/display.h"
#include "graphics/draw.h"
#include "graphics/draw_win.h"
#include "graphics/printtext.h"
#include "graphics/queries.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/colours.h"
#include "model/restraints.h"
#include "forcefield/ffield.h"
#include "ui/mainwin_win.h"
#include "ui/redraw.h"

// Prints the structure, a listing beside it, or a plot. print_view sends some display styles as a
// bitmap of the OpenGL frame and the rest through PRINTBOX to a page drawn with pens. For such a
// page print_job runs the printer job around a drawing function, which points printer_dc,
// viewstate.printing, ncolors and the drawing size at the page, draws with the ordinary primitives
// and then puts the screen state back. printset carries the choices of PRINTBOX and the abort flag
// between the dialogs, the abort procedure and the job.
PrintSet printset = {1, 0, 0, 0, 0};

namespace {

// Printed with %5.2f, which pads to five characters: the banner and the document name both show "
// 9.30" after the v.
constexpr double VERSION = 9.3;
// Null except while print_job has its Printing dialog open; abort_proc tests it before using it.
HWND abort_dialog = nullptr;

// Control numbers of the PRINTBOX dialog template; they must agree with the resource.
enum { PB_STRUCTURE = 104, PB_ENERGY = 105, PB_COMPARE = 107, PB_MONO = 108, PB_COLOUR = 109 };

void atom_xyz(int a, float p[3])
{
    p[0] = static_cast<float>(atoms[a].x);
    p[1] = static_cast<float>(atoms[a].y);
    p[2] = static_cast<float>(atoms[a].z);
}

// Order 9 gives one yellow line and the substructure label mode one line in the substructure's
// colour. Otherwise orders 1 to 3 give that many lines, each half in its own atom's colour. A bond
// with an end of type_qfx 20 is left out.
void print_bond_lines(int a, int b, int order)
{
    if (atoms[a].type_qfx == 20 || atoms[b].type_qfx == 20)
        return;
    float pa[3], pb[3];
    atom_xyz(a, pa);
    atom_xyz(b, pb);
    if (order == 9) {
        const double da[3] = {pa[0], pa[1], pa[2]}, db[3] = {pb[0], pb[1], pb[2]};
        draw_line3d(da, db, COL_YELLOW);
        return;
    }
    if (labelmode == LBL_COLSUB) {
        int n = 0;
        // Finds the lowest bit set in the first atom's substr; with no bit set n stops at 31.
        while (n < 31 && !(atoms[a].substr & (1u << n)))
            ++n;
        const double da[3] = {pa[0], pa[1], pa[2]}, db[3] = {pb[0], pb[1], pb[2]};
        // Keeps the index within 1 to 11: bit 0 gives 1, bit 10 gives 11, bit 11 starts again at
        // 2, and 31 gives 2.
        draw_line3d(da, db, n < 11 ? n + 1 : n % 10 + 1);
        return;
    }
    // Half the bond's length, at right angles to it in the model's xy plane. For a bond along z
    // both parts are 0, so its parallel lines coincide.
    const float px = 0.5f * (pb[1] - pa[1]), py = -0.5f * (pb[0] - pa[0]);
    const float s = order == 2 ? 0.02f : order == 3 ? 0.015f : 0.0f;
    // Orders outside 1 to 3 fall back to one line; s is 0 for them, so it runs through the atoms
    // without an offset.
    const int lines = order >= 1 && order <= 3 ? order : 1;
    for (int i = 1; i <= lines; ++i) {
        // For a double bond e is -0.03 and +0.03. With a bond of length 1.5 in the xy plane the
        // offset is 0.03 * 0.75 = 0.0225 to either side.
        const float e = (static_cast<float>(i) - 1.5f) * s * 3.0f;
        const float ox = e * px, oy = e * py;
        float start[3], mid[3], end[3];
        for (int c = 0; c < 3; ++c) {
            // An end whose type_qfx is 5 or more stops 7 percent short of the atom, which leaves
            // room for the name that print_labels can write there. Other ends run right up to the
            // atom.
            start[c] = atoms[a].type_qfx < 5 ? pa[c] : pa[c] + 0.07f * (pb[c] - pa[c]);
            end[c] = atoms[b].type_qfx < 5 ? pb[c] : pb[c] + 0.07f * (pa[c] - pb[c]);
            mid[c] = 0.5f * (pa[c] + pb[c]);
        }
        set_colour(atoms[a].color);
        plot_pen3d(-1, start[0] + ox, start[1] + oy, start[2]);
        plot_pen3d(1, mid[0] + ox, mid[1] + oy, mid[2]);
        // No move is needed here: the pen still stands at the middle, where the first half ended.
        set_colour(atoms[b].color);
        plot_pen3d(1, end[0] + ox, end[1] + oy, end[2]);
    }
}

// Writes one label at the atom. Modes without a case, and atoms that the LBL_HLP rules pass over,
// leave the text empty and print nothing.
void print_labels(int atom, int mode)
{
    char text[32] = "";
    int colour = COL_GREY;
    const Atom& at = atoms[atom];
    switch (mode) {
    case LBL_HLP:
        // This test comes first, so an atom of type 300 or more is named in grey whatever its
        // type_qfx; atoms with type_qfx below 5 otherwise get no name.
        if (at.type >= 300) {
            std::snprintf(text, sizeof text, "%s", at.name);
        } else if (at.type_qfx >= 5) {
            std::snprintf(text, sizeof text, "%s", at.name);
            colour = at.color;
        }
        break;
    case LBL_NUMBER: std::snprintf(text, sizeof text, "%d", atom); break;
    case LBL_QFXTYPE: std::snprintf(text, sizeof text, "%d", at.type_qfx); break;
    case LBL_MM3TYPE: std::snprintf(text, sizeof text, "%d", at.type_mm3); break;
    case LBL_MMFFTYPE: std::snprintf(text, sizeof text, "%d", at.type_mmff); break;
    case LBL_SUBNUM: std::snprintf(text, sizeof text, "%u", at.substr); break;
    default: break;
    }
    if (text[0] == '\0')
        return;
    set_colour(colour);
    // draw_text3d writes at the pen position, so the pen is moved to the atom first.
    plot_pen3d(2, static_cast<float>(at.x), static_cast<float>(at.y), static_cast<float>(at.z));
    draw_text3d(text);
}

// An atom without bonds: a small cross.
void print_unbonded(int atom)
{
    float p[3];
    atom_xyz(atom, p);
    set_colour(COL_GREY);
    // The arms are 0.2 long along the model's x and y axes, so the cross turns with the view.
    plot_pen3d(-1, p[0] - 0.1f, p[1], p[2]);
    plot_pen3d(1, p[0] + 0.1f, p[1], p[2]);
    plot_pen3d(-1, p[0], p[1] - 0.1f, p[2]);
    plot_pen3d(1, p[0], p[1] + 0.1f, p[2]);
}

// Writes each choice straight into printset, so nothing is left to collect at OK. print_view
// prints when the result is IDOK; cancelling returns 0.
INT_PTR CALLBACK printbox_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        // Each opening starts from the structure in monochrome, with the last choices and the
        // abort flag cleared. The two check marks set below have to match these values.
        printset = PrintSet{1, 0, 0, 0, 0};
        CheckDlgButton(dlg, PB_STRUCTURE, BST_CHECKED);
        CheckDlgButton(dlg, PB_MONO, BST_CHECKED);
        // A listing is offered only while its window is open.
        EnableWindow(GetDlgItem(dlg, PB_ENERGY), hwnd_output != nullptr);
        EnableWindow(GetDlgItem(dlg, PB_COMPARE), hwnd_compare != nullptr);
        return TRUE;
    case WM_CLOSE:
        // Closing is posted as a click on Cancel, so both leave by the same path.
        PostMessageA(dlg, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wparam)) {
        case PB_STRUCTURE:
            printset.structure = printset.structure ? 0 : 1;
            CheckDlgButton(dlg, PB_STRUCTURE, printset.structure ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        case PB_ENERGY:
        case PB_COMPARE: {
            // One listing at a time beside the picture.
            int& on = LOWORD(wparam) == PB_ENERGY ? printset.energy : printset.compare;
            int& other = LOWORD(wparam) == PB_ENERGY ? printset.compare : printset.energy;
            // With energy on, a click on compare sets compare to 1 and energy to 0. Switching off
            // the listing that is on leaves neither chosen.
            on = on ? 0 : 1;
            if (on)
                other = 0;
            CheckDlgButton(dlg, PB_ENERGY, printset.energy ? BST_CHECKED : BST_UNCHECKED);
            CheckDlgButton(dlg, PB_COMPARE, printset.compare ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        }
        case PB_MONO:
        case PB_COLOUR:
            printset.colour = LOWORD(wparam) == PB_COLOUR ? 1 : 0;
            // The flag is the master and both buttons are set from it, so exactly one of the two
            // is marked.
            CheckDlgButton(dlg, PB_MONO, printset.colour ? BST_UNCHECKED : BST_CHECKED);
            CheckDlgButton(dlg, PB_COLOUR, printset.colour ? BST_CHECKED : BST_UNCHECKED);
            return TRUE;
        case IDOK: EndDialog(dlg, IDOK); return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        default: return FALSE;
        }
    default:
        return FALSE;
    }
}

// The dialog is modeless and does not close itself: Cancel sets the flag that abort_proc and
// print_job read, and print_job destroys the window.
INT_PTR CALLBACK abort_dlgproc(HWND dlg, UINT message, WPARAM wparam, LPARAM)
{
    if (message == WM_INITDIALOG) {
        SetFocus(GetDlgItem(dlg, IDCANCEL));
        return TRUE;
    }
    if (message == WM_COMMAND) {
        printset.abort = LOWORD(wparam) == IDCANCEL ? 1 : 0;
        return TRUE;
    }
    return FALSE;
}

// GDI calls this while the job runs. Handling waiting messages here is what lets the click on
// Cancel reach abort_dlgproc; returning FALSE then tells GDI to stop the job.
BOOL CALLBACK abort_proc(HDC, int)
{
    MSG msg;
    while (!printset.abort && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // IsDialogMessage gives the modeless dialog its keyboard handling. A message it has
        // processed must not be dispatched a second time.
        if (abort_dialog == nullptr || !IsDialogMessageA(abort_dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return printset.abort ? FALSE : TRUE;
}

// The Print dialog; the printer's device context, or nullptr when cancelled.
HDC ask_printer(HWND owner)
{
    PRINTDLGA pd{};
    pd.lStructSize = sizeof pd;
    pd.hwndOwner = owner;
    // PD_RETURNDC makes the dialog create the context; the caller owns it and ends it with
    // DeleteDC.
    pd.Flags = PD_RETURNDC | PD_COLLATE;
    pd.nCopies = 1;
    if (!PrintDlgA(&pd))
        return nullptr;
    // The dialog allocates both memory blocks and leaves them to the caller; the context stays
    // usable without them.
    if (pd.hDevMode != nullptr)
        GlobalFree(pd.hDevMode);
    if (pd.hDevNames != nullptr)
        GlobalFree(pd.hDevNames);
    return pd.hDC;
}

// The colours a page can show: 2, 16 or 256.
int page_colours(HDC dc)
{
    // Monochrome in printset, or a device without raster abilities, gives 2 whatever its colour
    // depth.
    if (printset.colour != 1 || GetDeviceCaps(dc, RASTERCAPS) == 0)
        return 2;
    // Depth is bits per pixel times planes: 24 * 1 gives 256 colours, 1 * 4 gives 16 and 1 * 1
    // gives 2.
    const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    if (bits >= 8)
        return 256;
    return bits >= 2 ? 16 : 2;
}

// The common frame of a printed page: the Print dialog, the Printing
// dialog with its abort procedure, one page drawn by draw, and the clean-up.
void print_job(HWND owner, const std::function<void(HDC)>& draw)
{
    HDC dc = ask_printer(owner);
    if (dc == nullptr)
        return;
    // Cleared before the abort procedure is installed, or an earlier cancel would stop this job at
    // once.
    printset.abort = 0;
    abort_dialog = CreateDialogA(hinst, "ABORTDIALOG", owner, abort_dlgproc);
    // abort_proc dispatches messages during the job, so the owner is disabled to keep the user
    // from starting other commands in it meanwhile.
    EnableWindow(owner, FALSE);
    SetAbortProc(dc, abort_proc);
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = "";
    bool ended = false;
    if (StartDocA(dc, &doc) > 0) {
        if (StartPage(dc) > 0) {
            draw(dc);
            // EndDoc is reached only when the page went out and nobody cancelled. Every other
            // outcome leaves ended false and goes to AbortDoc, which drops the job.
            if (EndPage(dc) > 0 && !printset.abort) {
                EndDoc(dc);
                ended = true;
            }
        }
    }
    if (!ended)
        AbortDoc(dc);
    if (abort_dialog != nullptr)
        DestroyWindow(abort_dialog);
    abort_dialog = nullptr;
    EnableWindow(owner, TRUE);
    SetFocus(owner);
    DeleteDC(dc);
}

// ncolors and the pen colours of a page.
void set_page_colours(HDC dc)
{
    // Overwrites the global colour count, so the drawing function has to save ncolors before this
    // call and restore it afterwards.
    ncolors = page_colours(dc);
    for (int c = 0; c < 12; ++c) {
        const ColourRGB& rgb = coltable[c];
        // On a two-colour page all pens are black. That also suits colour_request, whose
        // cur_colour does not hold the requested index on such a device. Otherwise a component of
        // 0.5 becomes 127.
        pen_colours[c] = ncolors == 2 ? RGB(0, 0, 0)
                                      : RGB(static_cast<int>(rgb.r * 255), static_cast<int>(rgb.g * 255),
                                            static_cast<int>(rgb.b * 255));
    }
}

void print_page(HWND owner)
{
    print_job(owner, [](HDC dc) { draw_print_page(dc, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES)); });
}

// Runs its own short job without the Printing dialog or the abort procedure.
void print_bitmap()
{
    HDC dc = ask_printer(hwnd_main);
    if (dc == nullptr)
        return;
    char name[32];
    std::snprintf(name, sizeof name, "Voranex v%5.2f", VERSION);
    DOCINFOA doc{};
    doc.cbSize = sizeof doc;
    doc.lpszDocName = name;
    // StretchDIBits needs this ability of the device; without it no document is started.
    if ((GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHDIB) && StartDocA(dc, &doc) > 0) {
        // The tests run from left to right, so the page is ended only after the picture was drawn.
        // A failure at any step drops the document.
        if (StartPage(dc) > 0 && draw_print_bitmap(dc) && EndPage(dc) > 0)
            EndDoc(dc);
        else
            AbortDoc(dc);
    }
    DeleteDC(dc);
    viewstate.printing = 0;
}

// A listing to the right of the picture, in the page's own font: its first
// line five line heights below the top, each row one line height lower.
void print_text_block(HDC dc, int area, const std::vector<PrintLine>& lines)
{
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    const int height = tm.tmHeight + tm.tmExternalLeading;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // Page units count upwards from the bottom of the picture square, so lower rows subtract. With
    // area 3000 and a line height of 50, top is 2750 and row 3 stands at 2600.
    const int x = area + 1, top = area - 5 * height;
    for (const PrintLine& l : lines)
        TextOutA(dc, x, top - l.row * height, l.text.c_str(), static_cast<int>(l.text.size()));
}

} // namespace

// Draws the stick picture with the pen. Lists are read up to their array limits, and an entry
// naming an atom outside 1 to natom is passed over, as atoms count from 1.
void print_bonds()
{
    for (int k = 0; k < bondlist.used && k < MAXBOND; ++k) {
        const int a = bondlist.ia[k], b = bondlist.ib[k];
        if (a < 1 || b < 1 || a > natom || b > natom)
            continue;
        if ((atoms[a].flags & DF_HIDDEN) || (atoms[b].flags & DF_HIDDEN))
            continue;
        print_bond_lines(a, b, bondlist.bo[k]);
    }
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].flags & DF_HIDDEN)
            continue;
        // An atom with an empty first neighbour slot has no bond line to show it, so it gets a
        // cross.
        if (atoms[i].iat[0] == 0)
            print_unbonded(i);
        print_labels(i, labelmode);
        if (atoms[i].flags & AF_PI) {
            set_colour(COL_GREY);
            plot_pen3d(2, static_cast<float>(atoms[i].x), static_cast<float>(atoms[i].y), static_cast<float>(atoms[i].z));
            draw_text3d("~");
        }
    }
    if (ffterms.use_hbond)
        print_hbonds();
    for (int k = 0; k < fixdist.count && k < MAXFIXDIST; ++k) {
        const int a = fixdist.a[k], b = fixdist.b[k];
        if (a < 1 || b < 1 || a > natom || b > natom)
            continue;
        const double pa[3] = {atoms[a].x, atoms[a].y, atoms[a].z}, pb[3] = {atoms[b].x, atoms[b].y, atoms[b].z};
        draw_line3d(pa, pb, COL_GREEN);
    }
    // The driven torsions of the dihedral driver: d1 and d2 at their atoms.
    if (fixtor.count == 1 || fixtor.count == 2) {
        for (int t = 0; t < fixtor.count; ++t) {
            // A torsion whose first atom is 0 is not set and gets no mark.
            if (fixtor.a[t] == 0)
                continue;
            for (int a : {fixtor.a[t], fixtor.b[t], fixtor.c[t], fixtor.d[t]}) {
                if (a < 1 || a > natom)
                    continue;
                set_colour(COL_GREY);
                plot_pen3d(2, static_cast<float>(atoms[a].x), static_cast<float>(atoms[a].y),
                           static_cast<float>(atoms[a].z));
                draw_text3d(t == 0 ? "d1" : "d2");
            }
        }
    }
}

void print_hbonds()
{
    for (const std::pair<int, int>& hb : print_hbond_pairs()) {
        float h[3], acc[3];
        atom_xyz(hb.first, h);
        atom_xyz(hb.second, acc);
        set_colour(COL_YELLOW);
        // The move sets the start of the dotted line that pen code 3 draws to the second atom of
        // the pair.
        plot_pen3d(-1, h[0], h[1], h[2]);
        plot_pen3d(3, acc[0], acc[1], acc[2]);
    }
}

namespace {

// "Results from Compare", its column heading and the pair list in the
// printer's font, beside the picture from five lines below its top.
void print_compare_block(HDC dc, int area)
{
    TEXTMETRICA tm{};
    // The font is selected before it is measured, so that the line step belongs to the font that
    // prints. A stock font needs no delete.
    SelectObject(dc, GetStockObject(DEVICE_DEFAULT_FONT));
    GetTextMetricsA(dc, &tm);
    // At least 1, so that the rows still advance if the metrics give no height.
    const int step = std::max(1, static_cast<int>(tm.tmHeight + tm.tmExternalLeading));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    const int x = area + 1;
    int y = area - 5 * step;
    // The lengths 20 and 13 are the character counts of these two texts and must change with them.
    // With area 2800 and step 40 the title stands at 2600, the heading at 2520 and the list starts
    // at 2480.
    TextOutA(dc, x, y, "Results from Compare", 20);
    y -= 2 * step;
    TextOutA(dc, x, y, "At1 At2  Dist", 13);
    print_compare_results(dc, x, y - step, step);
}

} // namespace

void draw_print_page(HDC dc, int horzres, int vertres)
{
    const int side = horzres < vertres ? horzres : vertres;
    // A listing beside the picture takes the right three tenths of the square.
    const bool energy_block = printset.energy && hwnd_output != nullptr;
    const bool compare_block = printset.compare && hwnd_compare != nullptr;
    // The choice alone narrows the picture, even if the listing's window is no longer open. On a
    // page of 4800 by 6600 the side is 4800 and the area 3360.
    const int area = printset.energy || printset.compare ? static_cast<int>(side * 0.7) : side;
    const int saved_w = client_w, saved_h = client_h, saved_colours = ncolors;
    // The view's scaling works from the client size, so the picture square stands in for the
    // window until the end of this function.
    client_w = area;
    client_h = area;
    derive_client_sizes();
    // The mapping mode comes first, because the extents take effect only in a scalable mode.
    // Extents of 1 and -1 give one unit per pixel with y reversed, as model_to_page and the text
    // blocks expect.
    SetMapMode(dc, MM_ISOTROPIC);
    SetWindowExtEx(dc, 1, 1, nullptr);
    SetViewportExtEx(dc, 1, -1, nullptr);
    // Logical units are pixels, y upwards, 0 at the bottom of the picture square.
    SetViewportOrgEx(dc, 0, area, nullptr);
    set_page_colours(dc);
    // The primitives test printer_dc and viewstate.printing together, so both have to be set
    // before anything is drawn.
    printer_dc = dc;
    viewstate.printing = 1;
    if (printset.structure) {
        set_drawing_area(0);
        fit_view();
        char banner[256];
        std::snprintf(banner, sizeof banner, "VORANEX v%5.2f   Tarnwick   %s", VERSION, title);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(0, 0, 0));
        // By default text hangs down from its reference point, so area - 1 puts the banner just
        // inside the top edge.
        TextOutA(dc, 1, area - 1, banner, static_cast<int>(std::strlen(banner)));
        if (dispset.stick)
            print_bonds();
        if (dispset.ribbon)
            draw_ribbons();
        if (dispset.pluto)
            draw_pluto();
        if (viewqueries.show != 0)
            draw_viewqueries();
    }
    if (energy_block)
        print_text_block(dc, area, print_energy_lines());
    else if (compare_block)
        print_compare_block(dc, area);
    // The switches go off and the window's size comes back before the drawing area and the fit are
    // computed again; otherwise the view would keep the scaling of the page.
    viewstate.printing = 0;
    printer_dc = nullptr;
    ncolors = saved_colours;
    client_w = saved_w;
    client_h = saved_h;
    derive_client_sizes();
    set_drawing_area(0);
    fit_view();
}

int draw_print_bitmap(HDC dc)
{
    const int lx = GetDeviceCaps(dc, LOGPIXELSX), ly = GetDeviceCaps(dc, LOGPIXELSY);
    const int hres = GetDeviceCaps(dc, HORZRES), vres = GetDeviceCaps(dc, VERTRES);
    int w = 0, h = 0;
    const std::vector<unsigned char> px = capture_frame(PixelLayout::BGR, &w, &h);
    // Leaves before the divisions below, which need a width and height above 0.
    if (px.empty())
        return 0;
    // The page less an inch across, the height in proportion, both on the page.
    int dw = hres - lx, dh = static_cast<int>(static_cast<long long>(dw) * h / w);
    // At 600 dots per inch on 4800 by 6400, a frame of 800 by 1600 first gets 4200 by 8400. That
    // is above 6400 - 1200 = 5200, so it becomes 2600 by 5200. The products are taken in 64 bits
    // so that they cannot overflow int.
    if (dh > vres - 2 * ly && vres > 2 * ly) {
        dh = vres - 2 * ly;
        dw = static_cast<int>(static_cast<long long>(dh) * w / h);
    }
    BITMAPINFOHEADER bi{};
    bi.biSize = sizeof bi;
    bi.biWidth = w;
    // A positive height means that the rows come bottom first, and rows of 24-bit pixels are
    // padded to a multiple of 4 bytes. The captured pixels must have that form.
    bi.biHeight = h;
    bi.biPlanes = 1;
    bi.biBitCount = 24;
    bi.biCompression = BI_RGB;
    // Half an inch in from the left and an inch down from the top, which matches the margins taken
    // off above.
    const int lines = StretchDIBits(dc, lx / 2, ly, dw, dh, 0, 0, w, h, px.data(),
                                    reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS, SRCCOPY);
    return lines > 0 ? 1 : 0;
}

void print_view()
{
    // These styles are printed as a picture of the frame, without PRINTBOX, so its choices play no
    // part.
    if (dispset.vdw || dispset.tubes || dispset.ball_stick || dispset.backbone || dispset.style9) {
        // A white background for the paper; the view keeps it until its next redraw.
        glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
        // The clear colour acts only when the frame is next cleared, so the scene is redrawn
        // before print_bitmap captures it.
        dirty |= REDRAW_SCENE;
        redraw_view();
        print_bitmap();
        glClearColor(bgcolor.r / 255.0f, bgcolor.g / 255.0f, bgcolor.b / 255.0f, 0.0f);
        return;
    }
    if (DialogBoxA(hinst, "PRINTBOX", hwnd_main, printbox_dlgproc) == IDOK)
        print_page(hwnd_main);
}

// Prints a plot by letting plot_rect stand for the page square while draw runs. Unlike
// draw_print_page it keeps the device's default mapping with y downwards, which is what
// plot_to_pixel computes for.
void draw_print_plot(HDC dc, int horzres, int vertres, void (*draw)())
{
    const RECT saved_rect = plot_rect;
    const int saved_colours = ncolors;
    const int side = horzres < vertres ? horzres : vertres;
    plot_rect = RECT{1, 1, side, side};
    // PRINTBOX is not shown for plots, so the page takes its colours from whatever printset.colour
    // holds at this moment.
    set_page_colours(dc);
    printer_dc = dc;
    viewstate.printing = 1;
    draw();
    viewstate.printing = 0;
    printer_dc = nullptr;
    plot_rect = saved_rect;
    ncolors = saved_colours;
}

// The window owns both dialogs and is disabled until the job ends.
void print_plot(HWND window, void (*draw)())
{
    print_job(window, [draw](HDC dc) {
        draw_print_plot(dc, GetDeviceCaps(dc, HORZRES), GetDeviceCaps(dc, VERTRES), draw);
    });
}
