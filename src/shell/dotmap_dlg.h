// Analyze > Dot Map (window build only).
#pragma once

// The "Dot Map" dialog, modeless; raised when open. OK runs the map over
// the input file.
void open_dot_map_dialog();

// Analyze > Dot Map: the multi-structure file is chosen (a file with one
// structure is refused), its structure 1 replaces the one in view and the
// dialog opens over it.
void dot_map_command();
