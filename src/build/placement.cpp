// Placement of a merged structure: beside the present atoms in x, centred on
// them in y, so that the two do not overlap in the view.
#include "build/placement.h"

#include "model/atoms.h"

void place_merged_substructure()
{
    if (substr.cur < 0 || substr.cur >= MAXSUBSTR)
        return;
    const uint32_t bit = 1u << substr.cur;
    // Bounds start at +-1000 and are kept in single precision.
    float new_minx = 1000.0f, new_miny = 1000.0f, new_maxy = -1000.0f;
    float old_maxx = -1000.0f, old_miny = 1000.0f, old_maxy = -1000.0f;
    int nnew = 0, nold = 0;
    for (int i = 1; i <= natom; ++i) {
        float x = static_cast<float>(atoms[i].x), y = static_cast<float>(atoms[i].y);
        if (atoms[i].substr == bit) {
            ++nnew;
            if (x < new_minx)
                new_minx = x;
            if (y < new_miny)
                new_miny = y;
            if (y > new_maxy)
                new_maxy = y;
        } else {
            ++nold;
            if (x > old_maxx)
                old_maxx = x;
            if (y < old_miny)
                old_miny = y;
            if (y > old_maxy)
                old_maxy = y;
        }
    }
    if (nnew == 0)
        return;
    float shiftx = 0.0f;
    if (nold > 0 && new_minx < old_maxx)
        shiftx = old_maxx - new_minx;
    float new_mid = 0.5f * (new_miny + new_maxy);
    float old_mid = nold > 0 ? 0.5f * (old_miny + old_maxy) : 0.0f;
    float shifty = old_mid - new_mid;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].substr != bit)
            continue;
        atoms[i].x = static_cast<float>(atoms[i].x) + shiftx;
        atoms[i].y = static_cast<float>(atoms[i].y) + shifty;
    }
}
