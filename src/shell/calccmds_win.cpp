// Compute > Single Point E and Minimize: the Output window first, then the
// calculation.
#include "shell/calccmds_win.h"

#include "../resources/resource.h"
#include "calc/report.h"
#include "graphics/view.h"
#include "shell/calcrun.h"
#include "shell/mainwin_win.h"
#include "ui/status.h"

namespace {

void single_point_command(int)
{
    open_output_window("Output");
    run_calculation(JOB_SINGLE_POINT);
    refresh_output_window();
    update_status_bar();
    dirty |= REDRAW_ALL;
}

void minimize_command(int)
{
    open_output_window("Output");
    run_calculation(JOB_MINIMIZE);
    refresh_output_window();
    update_status_bar();
    dirty |= REDRAW_ALL;
}

constexpr CommandEntry CALC_WINDOW_COMMANDS[] = {
    {CMD_SINGLE_POINT, single_point_command},
    {CMD_MINIMIZE, minimize_command},
};

} // namespace

CommandTable calc_window_commands() { return CALC_WINDOW_COMMANDS; }
