// The headless dialog controls and File menu: tests fill controls before a
// routine reads them and look at what a routine wrote into them.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ui/dlgitems.h"

namespace headless {

// Text and check state of a control of a dialog (empty and 0 until set).
void set_control_text(DlgHandle dlg, int id, const std::string& text);
std::string control_text(DlgHandle dlg, int id);
int control_check(DlgHandle dlg, int id);
// Forgets every control.
void clear_controls();

// The recent-file items of the File menu as build_recent_menu left them, in
// menu order: (command id, text).
const std::vector<std::pair<int, std::string>>& recent_menu();

} // namespace headless
