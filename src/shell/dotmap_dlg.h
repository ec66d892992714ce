// Analyze > Dot Map (window build only).
#pragma once

// The "Dot Map" dialog, modeless; raised when open. OK runs the map over
// the input file.
void open_dot_map_dialog();
