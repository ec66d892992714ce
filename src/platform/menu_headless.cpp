// Headless check marks of the main menu: recorded per item.
#include "ui/menu.h"
#include "platform/headless_menu.h"

#include <map>

namespace {
std::map<int, int> g_checks;
}

void check_menu_item(int id, int flag) { g_checks[id] = flag == 1 ? 1 : 0; }

namespace headless {

int menu_check(int id)
{
    const auto it = g_checks.find(id);
    return it == g_checks.end() ? -1 : it->second;
}

void clear_menu_checks() { g_checks.clear(); }

} // namespace headless
