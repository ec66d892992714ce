// The Connolly Surface and Surface Area dialogs and their result boxes.
// Reads and writes surfkind, proberad, dotset; reads surfres.
#include "graphics/surfacedlg.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/dotsurface.h"
#include "analysis/surface.h"
#include "base/log.h"
#include "model/atoms.h"
#include "ui/msgbox.h"
#include "ui/redraw.h"

namespace {

// Ordered by surface kind: kind k sits at index k - 1. The ids must stay consecutive, because
// connolly_command computes the kind from the id.
constexpr int CONNOLLY_IDS[3] = {CONNOLLY_VDW, CONNOLLY_ACCESSIBLE, CONNOLLY_CONTACT};

// At most five characters of a field as a count; 10 when not positive.
int read_count(DlgHandle dlg, int id)
{
    // Five characters and the terminating null.
    char text[6];
    get_dlg_text(dlg, id, text, sizeof text);
    const int v = dlg_text_to_int(text);
    return v > 0 ? v : 10;
}

} // namespace

void connolly_init(DlgHandle dlg)
{
    // A stored kind outside the range falls back to VDW, which keeps the index kind - 1 within
    // 0..2.
    const int kind = surfkind >= SURF_VDW && surfkind <= SURF_CONTACT ? surfkind : SURF_VDW;
    check_radio(dlg, CONNOLLY_IDS, CONNOLLY_IDS[kind - 1], 3);
    char text[32];
    std::snprintf(text, sizeof text, "%5.3f", proberad);
    set_dlg_text(dlg, CONNOLLY_PROBE, text);
}

bool connolly_command(DlgHandle dlg, int id)
{
    switch (id) {
    case CONNOLLY_VDW:
    case CONNOLLY_ACCESSIBLE:
    case CONNOLLY_CONTACT:
        // CONNOLLY_ACCESSIBLE, 103, gives 103 - 102 + 1 = 2. The kind is stored at the click, not
        // at OK, so Cancel does not bring the old one back.
        surfkind = id - CONNOLLY_VDW + 1;
        check_radio(dlg, CONNOLLY_IDS, id, 3);
        return false;
    case 1: {
        const double p = get_dlg_double(dlg, CONNOLLY_PROBE);
        proberad = p > 0.0 ? p : 1.4;
        return true;
    }
    case 2:
        redraw_view();
        return true;
    default: return false;
    }
}

void connolly_report()
{
    const SurfaceMeasure m = compute_surface(surfkind, proberad);
    if (!m.message.empty())
        show_error(m.message.c_str(), "Error");
    char text[200];
    std::snprintf(text, sizeof text, "Area:    %8.3f Square Ang\nVolume:  %8.3f Cubic Ang\n", surfres.total,
                  surfres.molvolume);
    show_info(text, "Area and Volume");
}

void dotsurf_init(DlgHandle dlg)
{
    // Each opening starts from these values again, whatever was entered last time. The texts below
    // must match the numbers.
    dotset.points = 500;
    dotset.passes = 10;
    set_dlg_text(dlg, DOTSURF_POINTS, "500");
    set_dlg_text(dlg, DOTSURF_ITERATIONS, "10");
}

bool dotsurf_command(DlgHandle dlg, int id)
{
    switch (id) {
    case 1:
        dotset.points = read_count(dlg, DOTSURF_POINTS);
        dotset.passes = read_count(dlg, DOTSURF_ITERATIONS);
        return true;
    case 2:
        redraw_view();
        return true;
    default: return false;
    }
}

void dotsurf_report()
{
    // Atoms are numbered from 1, so slot 0 is unused and natom + 1 entries are needed.
    std::vector<char> had(natom + 1, 0);
    for (int i = 1; i <= natom; ++i) {
        had[i] = (atoms[i].flags & DF_DOTS) != 0;
        // Every atom is marked for the calculation, so the area covers the whole structure; the
        // earlier state is kept in had.
        atoms[i].flags |= DF_DOTS;
    }
    surface_area(0);
    // Clears the mark only where this function added it. An atom that had DF_DOTS before the call
    // still has it afterwards.
    for (int i = 1; i <= natom; ++i)
        if (!had[i])
            atoms[i].flags &= ~static_cast<uint32_t>(DF_DOTS);
    char text[300];
    std::snprintf(text, sizeof text, "Total Area %8.3f Sq Ang\nSat Area %8.3f Sq Ang\nUnsat Area %8.3f Sq Ang\nPolar Area %8.3f Sq Ang\n",
                  surfres.total, surfres.saturated, surfres.unsaturated, surfres.polar);
    show_info(text, "Surface Area");
    log_line("%s\n", text);
}
