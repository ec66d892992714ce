// The view's colour table, the element colour table with its defaults and the
// element-to-colour lookup used when atoms are made and coloured.
#include "model/colours.h"

namespace {

constexpr std::array<int, NELEMCOLOUR> make_default_colours()
{
    std::array<int, NELEMCOLOUR> c{};
    c.fill(COL_GREY);
    c[0] = COL_GREY;      // H
    c[4] = COL_GREEN;     // B
    c[5] = COL_CYAN;      // C
    c[6] = COL_BLUE;      // N
    c[7] = COL_RED;       // O
    c[8] = COL_MAGENTA;   // F
    c[14] = COL_PINK;     // P
    c[15] = COL_YELLOW;   // S
    c[16] = COL_GREEN;    // Cl
    c[33] = COL_RED;      // Se
    c[34] = COL_BROWN;    // Br
    c[52] = COL_PURPLE;   // I
    return c;
}

} // namespace

const std::array<ColourRGB, NCOLOURS> coltable = {{
    {0.0f, 0.0f, 0.0f},     // black
    {0.0f, 0.0f, 1.0f},     // blue
    {0.0f, 1.0f, 0.0f},     // green
    {0.0f, 1.0f, 1.0f},     // cyan
    {1.0f, 0.0f, 0.0f},     // red
    {1.0f, 1.0f, 0.0f},     // yellow
    {1.0f, 0.0f, 1.0f},     // magenta
    {0.5f, 0.5f, 0.5f},     // grey
    {0.65f, 0.16f, 0.16f},  // brown
    {0.63f, 0.13f, 0.94f},  // purple
    {1.0f, 0.63f, 0.65f},   // pink
    {1.0f, 1.0f, 1.0f},     // white
}};

const std::array<int, NELEMCOLOUR> elemcolour_default = make_default_colours();
std::array<int, NELEMCOLOUR> elemcolour = make_default_colours();

// Lone pairs (atomic number 0) ask for index -1, so the lower end is checked too.
int element_colour(int element)
{
    if (element < 0 || element >= NELEMCOLOUR)
        return COL_GREY;
    return elemcolour[element];
}
