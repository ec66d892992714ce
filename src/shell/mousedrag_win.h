// Mouse drags of the main window: view dials, and box selection.
#pragma once

#include "graphics/glcontext_win.h"

// A drag step: key state of the mouse message and the pixel motion since the last move.
void mouse_drag(unsigned keys, int dx, int dy);
// Selects the atoms inside the rectangle from the press point to the mouse point.
void box_select();
