// The Movie Player window.
#pragma once

// Analyze > Movie: asks for a multi-structure file, shows its first
// structure and brings up the Movie Player.
void open_movie();
// Records every structure of the file being played into the movie, frames
// of w x h pixels in the layout; 1 when all were written.
class AviWriter;
enum class PixelLayout;
int record_structure_movie(AviWriter& avi, PixelLayout layout, int w, int h);
// The Movie Player window, nullptr while it is closed.
extern void* movie_window;
