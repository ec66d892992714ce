// Display switches with their start values, atom colouring and the
// model-to-window mapping.
#include "shell/display.h"

#include <cassert>
#include <cmath>

#include "graphics/colours.h"
#include "graphics/view.h"
#include "model/atoms.h"

DisplaySet dispset = {1, 0, 0, 0, 0, 0, 0, 0, 0};
int labelmode = LBL_BONDSONLY;
VdwSet vdwset = {1, 1.0f, 0};
int cpk_refit = 0;
int style_pixel_width = 1;

void color_atoms()
{
    // Atoms are numbered from 1. The colour table is indexed from 0, so atomic number 6 reads
    // entry 5, and an atom with a number below 1 becomes grey.
    for (int i = 1; i <= natom; ++i)
        atoms[i].color = atoms[i].atnum >= 1 ? element_colour(atoms[i].atnum - 1) : COL_GREY;
    if (labelmode != LBL_COLSTRAIN || natom < 1)
        return;
    // The start values lie outside the expected energies, so the first atom replaces both. fmin
    // and fmax pass over a NaN energy, and that atom later fails every band test and stays grey.
    double lo = 1e20, hi = -1e20;
    for (int i = 1; i <= natom; ++i) {
        lo = std::fmin(lo, atoms[i].energy);
        hi = std::fmax(hi, atoms[i].energy);
    }
    // Highest threshold first, because the search stops at the first match. With energies from 2
    // to 12, an atom at 9.5 has f = 0.75 and turns yellow; below 0.2 it stays grey.
    static const struct {
        double f;
        int colour;
    } bands[] = {{0.9, COL_RED},  {0.8, COL_PINK},    {0.7, COL_YELLOW}, {0.6, COL_GREEN}, {0.5, COL_CYAN},
                 {0.4, COL_MAGENTA}, {0.3, COL_BLUE}, {0.2, COL_PURPLE}};
    for (int i = 1; i <= natom; ++i) {
        // All energies equal: no spread to grade, every atom is grey.
        const double f = hi > lo ? (atoms[i].energy - lo) / (hi - lo) : 0.0;
        int colour = COL_GREY;
        for (const auto& b : bands)
            if (f >= b.f) {
                colour = b.colour;
                break;
            }
        atoms[i].color = colour;
    }
}

void model_to_screen(double x, double y, double z, int* sx, int* sy, int* sz)
{
    // A point at box_min lands on the area's origin, and the casts cut fractions toward zero.
    const ViewState& v = viewstate;
    *sx = static_cast<int>((x - v.box_min[0]) * v.scale_x * v.area_w + v.area_x0);
    *sy = static_cast<int>((y - v.box_min[1]) * v.scale_y * v.area_h + v.area_y0);
    *sz = static_cast<int>((z - v.box_min[2]) * v.scale_z * v.area_d + v.area_z0);
}

double atom_distance(int a, int b)
{
    assert(a >= 1 && a < MAXATOM && b >= 1 && b < MAXATOM);
    const double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}
