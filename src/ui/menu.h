// Check marks of the main menu. Commands that switch an option show it on
// their menu item; the product marks the main window's menu, the native
// tests record the marks.
#pragma once

// Check mark of a main-menu item: flag 1 checks, anything else unchecks.
void check_menu_item(int id, int flag);
