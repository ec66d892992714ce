// Showing the energy map in the angle-plot window.
#include "graphics/plot_win.h"
#include "graphics/plots.h"
#include "shell/mainwin_win.h"
#include "ui/msgbox.h"
#include "ui/plotwin.h"

void show_energy_plot(int kind, const int atoms[4], const char* caption)
{
    // A grid without range along an angle is reported by the plot the user
    // chooses, once the Plot Options have been answered.
    const bool no_range = kind == 2 && current_grid_lacks_range();
    if (kind == 2 && !no_range) {
        // The grid is checked once here: a map that does not fill its grid
        // (a stopped run, a damaged file) is refused with one message.
        const std::string why = check_current_grid();
        if (!why.empty()) {
            plotstate.kind = 0;
            show_error(why.c_str(), "ERROR");
            return;
        }
    }
    plotstate.kind = kind;
    if (kind == 1)
        for (int k = 0; k < 4; ++k)
            plotstate.atoms[k] = atoms[k];
    open_plot_window(caption);
    if (kind == 2 && open_plotsurface_dialog() && no_range) {
        plotstate.kind = 0;
        report_missing_range(plotstate.style);
    }
    repaint_plot();
}
