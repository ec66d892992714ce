// Headless abort polling: Escape arrives at the poll the test script names.
#include "platform/headless.h"
#include "ui/abort.h"

namespace headless {
namespace {
int g_escape_at = 0;   // 1-based poll that sees Escape; 0 = never
int g_polls = 0;
} // namespace

void script_escape_at_poll(int poll)
{
    g_escape_at = poll;
    g_polls = 0;
}

int polls_seen() { return g_polls; }

} // namespace headless

long poll_abort(char* key)
{
    *key = 0;
    ++headless::g_polls;
    if (headless::g_escape_at > 0 && headless::g_polls == headless::g_escape_at) {
        *key = 27;
        set_abort_flag(1);
    }
    return 0;
}
