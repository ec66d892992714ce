// The Movie Player window.
#pragma once

// Analyze > Movie: asks for a multi-structure file, shows its first
// structure and brings up the Movie Player.
void open_movie();
// The Movie Player window, nullptr while it is closed.
extern void* movie_window;
