// Frames of the view read back from OpenGL, for pictures, movies and the
// printed bitmap.
#pragma once

#include <vector>

enum class PixelLayout { RGB, BGR, BGRA };

// Draws a fresh frame into the back buffer, reads it there (width cut to a
// multiple of 4, full client height, bottom row first, 3 or 4 bytes a pixel
// by the layout) and then shows it. Empty when the view has no area.
std::vector<unsigned char> capture_frame(PixelLayout layout, int* width, int* height);
