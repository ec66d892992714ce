// Portable rules of the molecule drawing styles: visibility, colours,
// labels, sphere radii and tessellation, bond offsets and hydrogen-bond pairs.
#include "graphics/styles.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include "forcefield/params/params.h"
#include "model/colours.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "model/qfxtypes.h"
#include "graphics/display.h"

namespace {
constexpr Hilite kHiliteStart = {0, 0, 0, 0, -1};
} // namespace

BondMarks bond_marks = {};
Hilite hilite = kHiliteStart;

void clear_hilite()
{
    // The atoms of the last highlighted bond are kept: is_bond says whether they count.
    hilite.atom = kHiliteStart.atom;
    hilite.is_bond = kHiliteStart.is_bond;
    hilite.query_atom = kHiliteStart.query_atom;
}

void clear_bond_marks()
{
    bond_marks = BondMarks{};
}

void reset_styles_state()
{
    hilite = kHiliteStart;
    clear_bond_marks();
}

namespace {
constexpr double HBOND_MAX2 = 5.0625;   // (2.25 A)^2


double pixel_floor()
{
    const ViewState& v = viewstate;
    if (v.area_w <= 0 || v.scale_x <= 0.0f)
        return 0.0;
    return 6.0 / (v.area_w * static_cast<double>(v.scale_x));
}
} // namespace

bool atom_visible(int i)
{
    assert(i >= 1 && i < MAXATOM);
    if (hideh && atoms[i].atnum == 1)
        return false;
    return (atoms[i].flags & DF_HIDDEN) == 0;
}


int substructure_colour(int i)
{
    for (int n = 1; n <= 31; ++n)
        if (atoms[i].substr & (1u << n))
            return n <= 10 ? n + 1 : (n % 10) + 1;
    return 1;
}

int atom_draw_colour(int i) { return labelmode == LBL_COLSUB ? substructure_colour(i) : atoms[i].color; }

// "Charge" of the CPK options colours the spheres by their charge colours
// (the choice would otherwise change nothing that is drawn); substructure
// colours still win in mode 'm'.
int sphere_colour(int i)
{
    if (labelmode != LBL_COLSUB && vdwset.icolorby == 2)
        return atoms[i].qcolor;
    return atom_draw_colour(i);
}

int atom_label(int i, int mode, char* text, int size, int* colour)
{
    const Atom& a = atoms[i];
    *colour = COL_WHITE;
    switch (mode) {
    case LBL_HLP:
        if (a.type_qfx <= 4)
            return 0;
        *colour = is_metal(i) ? COL_WHITE : a.color;
        std::snprintf(text, size, "%s", a.name);
        return 1;
    case LBL_BONDSONLY:
        if (!is_metal(i) || !dispset.stick)
            return 0;
        std::snprintf(text, size, "%s", a.name);
        return 1;
    case LBL_NUMBER: std::snprintf(text, size, "%d", i); return 1;
    case LBL_QFXTYPE: std::snprintf(text, size, "%d", a.type_qfx); return 1;
    case LBL_MM3TYPE: std::snprintf(text, size, "%d", a.type_mm3); return 1;
    case LBL_MMFFTYPE: std::snprintf(text, size, "%d", a.type_mmff); return 1;
    case LBL_SUBNUM: std::snprintf(text, size, "%u", a.substr); return 1;
    case LBL_OPLSUATYPE: std::snprintf(text, size, "%d", a.type_oplsua); return 1;
    case LBL_CHARGE: std::snprintf(text, size, "%5.2f", a.charge); return 1;
    case LBL_OPLSAATYPE: std::snprintf(text, size, "%d", a.type_oplsaa); return 1;
    default: return 0;
    }
}

float label_lift(int i)
{
    float h = 0.07f;
    if (dispset.tubes && !dispset.ball_stick)
        h = 0.12f;
    if (dispset.ball_stick)
        h = atoms[i].vdwrad * vdwset.radfac * 1.3f;
    if (dispset.vdw)
        h = atoms[i].vdwrad * 1.2f;
    return h;
}

void vdw_tessellation(int n, int* slices, int* stacks)
{
    if (n < 50) {
        *slices = 85;
        *stacks = 75;
    } else if (n <= 400) {
        *slices = 25;
        *stacks = 20;
    } else if (n <= 800) {
        *slices = 25;
        *stacks = 15;
    } else {
        *slices = 10;
        *stacks = 5;
    }
}

void ball_tessellation(int n, int* slices, int* stacks)
{
    if (n < 50) {
        *slices = 85;
        *stacks = 75;
    } else if (n > 300) {
        *slices = 15;
        *stacks = 10;
    } else {
        *slices = 25;
        *stacks = 20;
    }
}

double atom_ball_radius(int atom)
{
    double r = 0.06;
    if (dispset.stick)
        r = 0.06;
    if (dispset.tubes && !dispset.ball_stick)
        r = 0.1;
    if (atom > 0 && dispset.ball_stick)
        r = atoms[atom].vdwrad * vdwset.radfac * 1.15;
    if (atom > 0 && dispset.vdw)
        r = atoms[atom].vdwrad * 1.15;
    if (atom == 0)
        r = 0.06;
    // Large structures take smaller markers, but never below six pixels:
    // a selection, an ion or a picked bond must still be seen on a protein.
    if (natom > 200)
        r *= 0.01;
    return std::max(r, pixel_floor());
}

double highlight_radius()
{
    const int a = hilite.atom;
    double r = 0.07;
    if (dispset.tubes && !dispset.ball_stick)
        r = 0.12;
    if (a > 0 && dispset.ball_stick)
        r = atoms[a].vdwrad * vdwset.radfac * 1.3;
    if (a > 0 && dispset.vdw)
        r = atoms[a].vdwrad * 1.2;
    return std::max(r, pixel_floor());
}

void set_sphere_radii(float scale)
{
    // fit_view calls back into this routine; the outer call does the repeats.
    static int depth = 0;
    if (natom < 1)
        return;
    ++depth;
    for (;;) {
        float rmax = 0.0f;
        for (int i = 1; i <= natom; ++i) {
            Atom& a = atoms[i];
            a.vdwrad = 0.0f;
            if (!(a.flags & DF_CPK))
                continue;
            if (!is_metal(i) && a.type >= 0 && a.type < MAXPRMTYPE)
                a.vdwrad = scale * vdwprm[a.type].radius;
            // Metals, and the atoms of a force field whose table gives no
            // radius (MMFF94's van der Waals rows hold none), take the
            // element's: a sphere of radius 0 would leave the tubes alone.
            if (!(a.vdwrad > 0.0f) && a.atnum >= 1)
                a.vdwrad = scale * static_cast<float>(element_vdw_radius(a.atnum - 1));
            rmax = std::max(rmax, a.vdwrad);
        }
        if (depth > 1)
            break;
        const ViewState& v = viewstate;
        const int px = static_cast<int>(rmax * v.scale_x * v.area_w * vdwset.radfac);
        const int py = static_cast<int>(rmax * v.scale_y * v.area_h * vdwset.radfac);
        if (std::max(px, py) <= 200)
            break;
        viewstate.margin *= 2.0f;
        fit_view();
    }
    --depth;
}

int bond_line_offsets(int order, double offsets[3])
{
    if (order > 9)
        order = 1;
    if (order == 2) {
        offsets[0] = 0.06;
        offsets[1] = -0.06;
        return 2;
    }
    if (order == 3) {
        offsets[0] = 0.12;
        offsets[1] = -0.12;
        offsets[2] = 0.0;
        return 3;
    }
    offsets[0] = offsets[1] = offsets[2] = 0.0;
    // Orders 4 to 8 draw that many lines on top of one another; one is enough.
    return 1;
}

bool bonded_13(int i, int e)
{
    for (int s = 0; s < MAXIAT; ++s) {
        const int j = atoms[i].iat[s];
        if (j <= 0 || atoms[i].bo[s] == 9)
            continue;
        for (int t = 0; t < MAXIAT; ++t)
            if (atoms[j].iat[t] == e && atoms[j].bo[t] != 9 && e != i)
                return true;
    }
    return false;
}

void find_hbond_pairs(std::vector<std::pair<int, int>>& pairs)
{
    pairs.clear();
    // Lone-pair carriers hashed into cells of the cut-off size, so each
    // hydrogen looks only at its own and the 26 neighbouring cells.
    auto cell = [](double v) { return static_cast<long long>(std::floor(v / 2.25)); };
    auto key = [](long long x, long long y, long long z) {
        return ((x & 0x1fffff) << 42) | ((y & 0x1fffff) << 21) | (z & 0x1fffff);
    };
    std::unordered_map<long long, std::vector<int>> grid;
    for (int j = 1; j <= natom; ++j) {
        if (atoms[j].type_qfx != LONE_PAIR || atoms[j].iat[0] <= 0)
            continue;
        const Atom& e = atoms[atoms[j].iat[0]];
        grid[key(cell(e.x), cell(e.y), cell(e.z))].push_back(j);
    }
    if (grid.empty())
        return;
    for (int i = 1; i <= natom; ++i) {
        const int t = atoms[i].type_qfx;
        if (t != 21 && t != 23 && t != 24 && t != 28)
            continue;
        const int d = atoms[i].iat[0];
        const Atom& h = atoms[i];
        const long long cx = cell(h.x), cy = cell(h.y), cz = cell(h.z);
        std::vector<int> found;
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                for (long long dz = -1; dz <= 1; ++dz) {
                    auto it = grid.find(key(cx + dx, cy + dy, cz + dz));
                    if (it == grid.end())
                        continue;
                    for (int j : it->second) {
                        const int e = atoms[j].iat[0];
                        if (e == d || bonded_13(i, e))
                            continue;
                        const float fx = static_cast<float>(h.x - atoms[e].x);
                        const float fy = static_cast<float>(h.y - atoms[e].y);
                        const float fz = static_cast<float>(h.z - atoms[e].z);
                        if (fx * fx + fy * fy + fz * fz <= HBOND_MAX2)
                            found.push_back(j);
                    }
                }
        // The lone pairs in atom order, as a plain scan would meet them.
        std::sort(found.begin(), found.end());
        for (int j : found)
            pairs.emplace_back(i, atoms[j].iat[0]);
    }
}
