// Headless progress window of the runs over a file's structures: records
// what it showed and presses Cancel at the scripted step.
#include "platform/headless.h"
#include "platform/headless_runprogress.h"
#include "ui/runprogress.h"

#include <string>

namespace {
int g_steps = 0;
int g_cancel_at = 0;
int g_open = 0;
} // namespace

namespace headless {

void script_run_cancel_at(int step)
{
    g_cancel_at = step;
}

int run_progress_steps() { return g_steps; }
int run_progress_open() { return g_open; }

} // namespace headless

void open_run_progress(int count)
{
    g_steps = 0;
    g_open = 1;
    headless::shown().push_back({"run-open", std::to_string(count), ""});
}

int step_run_progress(const char* text, int pos)
{
    ++g_steps;
    headless::shown().push_back({"run-step", text, std::to_string(pos)});
    return g_cancel_at > 0 && g_steps >= g_cancel_at ? 1 : 0;
}

void close_run_progress()
{
    if (g_open == 0)
        return;
    g_open = 0;
    g_cancel_at = 0;
    headless::shown().push_back({"run-close", "", ""});
}
