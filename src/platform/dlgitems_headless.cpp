// Headless dialog controls and File menu items: plain records that the tests
// set and inspect in place of windows.
#include <map>

#include "files/recentfiles.h"
#include "platform/headless_dlg.h"

namespace headless {
namespace {

// Keeps dialog controls as records keyed by dialog handle and control id, so one id can serve in
// several dialogs. Writing a text or check state creates the record, while reading looks it up
// without creating one and falls back to an empty text or 0. The File menu's recent items sit in a
// separate list that is rebuilt whole from the file table.
struct Control {
    std::string text;
    int check = 0;
};
std::map<std::pair<DlgHandle, int>, Control> g_controls;
std::vector<std::pair<int, std::string>> g_recent_menu;

} // namespace

void set_control_text(DlgHandle dlg, int id, const std::string& text) { g_controls[{dlg, id}].text = text; }

std::string control_text(DlgHandle dlg, int id)
{
    auto it = g_controls.find({dlg, id});
    return it == g_controls.end() ? std::string() : it->second.text;
}

int control_check(DlgHandle dlg, int id)
{
    auto it = g_controls.find({dlg, id});
    return it == g_controls.end() ? 0 : it->second.check;
}

void clear_controls() { g_controls.clear(); }

const std::vector<std::pair<int, std::string>>& recent_menu() { return g_recent_menu; }

} // namespace headless

void set_dlg_check(DlgHandle dlg, int id, int state) { headless::g_controls[{dlg, id}].check = state ? 1 : 0; }

void set_dlg_text(DlgHandle dlg, int id, const char* text) { headless::g_controls[{dlg, id}].text = text ? text : ""; }

int get_dlg_text(DlgHandle dlg, int id, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    std::string t = headless::control_text(dlg, id);
    int n = static_cast<int>(t.size());
    // One byte is kept for the terminator: with size 4, the text "12345" gives "123" and returns
    // 3.
    if (n > size - 1)
        n = size - 1;
    // string::copy writes no terminator, hence the next line.
    t.copy(buffer, static_cast<size_t>(n));
    buffer[n] = '\0';
    return n;
}

void build_recent_menu()
{
    headless::g_recent_menu.clear();
    for (int e = 1; e <= NRECENT; ++e)
        if (mrufiles[e].format != 0)
            headless::g_recent_menu.emplace_back(CMD_RECENT_BASE + e, mrufiles[e].name);
}
