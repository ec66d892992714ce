// Headless progress window of the searches: records opening and closing,
// counts the pumps and presses the scripted button.
#include "platform/headless.h"
#include "platform/headless_search.h"
#include "search/kqfx.h"
#include "ui/searchprogress.h"

namespace {
int g_pumps = 0;
int g_press_at = 0;
int g_press_status = 0;
int g_open = 0;
} // namespace

namespace headless {

void script_search_button(int pump, int status)
{
    g_pumps = 0;
    g_press_at = pump;
    g_press_status = status;
}

int search_pumps() { return g_pumps; }
int search_window_open() { return g_open; }

} // namespace headless

void open_search_progress()
{
    set_kqfx_status(KST_RUNNING);
    g_open = 1;
    headless::shown().push_back({"search-open", kqfxset.jobname, "KQFX Running"});
}

void close_search_progress()
{
    if (g_open == 0)
        return;
    g_open = 0;
    headless::shown().push_back({"search-close", "", ""});
}

void pump_search_messages()
{
    ++g_pumps;
    if (kqfxrun.ndup > kqfxrun.nhigh)
        kqfxrun.nhigh = kqfxrun.ndup;
    if (g_press_at > 0 && g_pumps == g_press_at)
        set_kqfx_status(g_press_status);
}
