// Persisted settings that the window code reads at start-up.
#pragma once

struct RGB255 {
    int r, g, b;    // 0..255
};
extern RGB255 bgcolor;   // background colour of the view and of the main window class
