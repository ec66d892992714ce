// The headless main menu: the check marks commands set, for tests to read.
#pragma once

namespace headless {

// Last mark set on the item: 1 checked, 0 unchecked, -1 never set since
// clear_menu_checks.
int menu_check(int id);
void clear_menu_checks();

} // namespace headless
