// Colour indices of the view, their RGB table, and the element colour table:
// every atom is drawn in the colour index its element maps to.
#pragma once

#include <array>

// Colour indices (COL_*), each an entry of the view's colour table.
enum {
    COL_BLACK = 0,
    COL_BLUE = 1,
    COL_GREEN = 2,
    COL_CYAN = 3,
    COL_RED = 4,
    COL_YELLOW = 5,
    COL_MAGENTA = 6,
    COL_GREY = 7,
    COL_BROWN = 8,
    COL_PURPLE = 9,
    COL_PINK = 10,
    COL_WHITE = 11,
};
constexpr int NCOLOURS = 12;

struct ColourRGB {
    float r, g, b;   // 0..1
};
// RGB of each colour index.
extern const std::array<ColourRGB, NCOLOURS> coltable;

constexpr int NELEMCOLOUR = 103;   // one entry per element index (atomic number - 1)

// Working element colours (changed by the element colour dialog) and the
// defaults they start from; each entry a COL_* index.
extern std::array<int, NELEMCOLOUR> elemcolour;
extern const std::array<int, NELEMCOLOUR> elemcolour_default;

// Colour index of an element index (atomic number - 1); COL_GREY outside 0..102.
int element_colour(int element);
