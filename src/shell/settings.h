// Persisted settings: the display choices, external program paths, the
// quantum-chemistry choices and the recent files kept in the per-user store
// under "Software\Tarnwick\voranex", read at start and written at the end.
#pragma once

#include "graphics/display.h"


constexpr int EXEPATH_CHARS = 256;   // 255 characters and a terminator
// Paths of the external programs.
struct ExePaths {
    char gamess[EXEPATH_CHARS];
    char gaussian[EXEPATH_CHARS];
    char ampac[EXEPATH_CHARS];
    char mopac[EXEPATH_CHARS];
    char lumivue[EXEPATH_CHARS];
    char oscivue[EXEPATH_CHARS];
};
extern ExePaths exepaths;
// No program paths known.
void reset_exe_paths();

// Reads the "color" key (creating it with the current values when new).
void load_color_settings();
// Reads the other keys in their order (creating each with the current values when new).
void load_settings();
// Writes every key from the current values.
void save_settings();
