// Display switches with their start values, atom colouring and the
// model-to-window mapping.
#include "graphics/display.h"

#include <cassert>
#include <cmath>

#include "analysis/dotsurface.h"
#include "analysis/surface.h"
#include "graphics/backbone.h"
#include "model/colours.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"
#include "graphics/mouse.h"
#include "graphics/primitives.h"

namespace {

// Keeps the global display switches and applies changes of style, colour and sphere marks to the
// atoms. The start values are constants shared by the initial definitions and the resets, so the
// two cannot drift apart. set_display_style is the centre: it switches the flags of a style and
// runs the side effects, with cpk_refit carrying a pending view fit from the CPK style to a later
// one. Colouring and marking write into the atom records, which are numbered from 1 to natom.
// model_to_screen and the distance functions only read shared data or their arguments.
constexpr DisplaySet kDisplayStart = {1, 0, 0, 0, 0, 0, 0, 0, 0};
constexpr int kHidehStart = 0;
constexpr RGB255 kBackgroundStart{0, 0, 0};
constexpr int kLabelModeStart = LBL_BONDSONLY;
constexpr VdwSet kVdwStart = {1, 1.0f, 0};
constexpr int kCpkRefitStart = 0;
constexpr int kPixelWidthStart = 1;

} // namespace

DisplaySet dispset = kDisplayStart;
int hideh = kHidehStart;
RGB255 bgcolor = kBackgroundStart;
int labelmode = kLabelModeStart;
VdwSet vdwset = kVdwStart;
int cpk_refit = kCpkRefitStart;
int style_pixel_width = kPixelWidthStart;

void reset_display_styles()
{
    // The ring-tube style is left as it is.
    const int style9 = dispset.style9;
    dispset = kDisplayStart;
    dispset.style9 = style9;
}

void reset_label_mode() { labelmode = kLabelModeStart; }

void leave_strain_colouring()
{
    // Any other label mode is kept, so a user's choice of labels survives.
    if (labelmode == LBL_COLSTRAIN)
        labelmode = kLabelModeStart;
}

void show_hydrogens() { hideh = kHidehStart; }

void reset_vdw_settings() { vdwset = kVdwStart; }

void settle_display_styles()
{
    DisplaySet& d = dispset;
    // No dot surface exists at start-up: a stored "dots on" would show the
    // menu check without dots and make the first Dot Surface command turn
    // them off instead of on.
    d.dots = 0;
    // Dots were cleared above, so a stored set with dots alone gets sticks here. Backbone is left
    // out of the test because it is cleared below: backbone alone also ends as sticks.
    if (!d.stick && !d.vdw && !d.dots && !d.ribbon && !d.pluto && !d.tubes && !d.ball_stick)
        d.stick = 1;
    if (d.vdw) {
        // The CPK style sets vdw and tubes together, so both have to go; otherwise tubes would
        // remain beside the sticks.
        d.ball_stick = d.tubes = d.vdw = 0;
        d.stick = 1;
    }
    d.backbone = 0;
}

void reset_display()
{
    reset_zoom();
    reset_stereo_view();
    clear_hilite();
    reset_label_mode();
    reset_view_margin();
    clear_substructure_choice();
    reset_display_styles();
    reset_draw_colour();
    reset_dot_settings();
    reset_surface_settings();
}

void reset_display_state()
{
    // The whole start set is copied, so the ring-tube style is cleared here too, unlike in
    // reset_display_styles.
    dispset = kDisplayStart;
    hideh = kHidehStart;
    bgcolor = kBackgroundStart;
    labelmode = kLabelModeStart;
    vdwset = kVdwStart;
    cpk_refit = kCpkRefitStart;
    style_pixel_width = kPixelWidthStart;
}

namespace {

// The view is fitted once after the CPK style, whose spheres may have
// widened the margin, when the next bond style is chosen.
void refit()
{
    if (cpk_refit != 1)
        return;
    // The margin goes back to normal first, so that the fit does not work with the one widened for
    // the spheres. Clearing cpk_refit makes this a one-time fit.
    reset_view_margin();
    fit_view();
    cpk_refit = 0;
}

void set_pixel_width(double divisor)
{
    const ViewState& v = viewstate;
    // scale_x * area_w is the number of pixels per model unit, so the width is 1.5 units in pixels
    // over the divisor, cut to 1..4. At 20 pixels per unit, 30 / 12 = 2.5 gives 2, while divisor 8
    // gives 3.
    int w = static_cast<int>(v.scale_x * 1.5 * v.area_w / divisor);
    if (w < 1)
        w = 1;
    if (w > 4)
        w = 4;
    style_pixel_width = w;
}

void toggle_dots()
{
    // The flag itself is the toggle state: choosing dots again frees the surface and removes the
    // marks. The other style flags are not touched, so dots lie over the current picture.
    if (dispset.dots == 1) {
        dispset.dots = 0;
        if (dotsurf.ndots > 0)
            free_dot_surface();
        for (int i = 1; i <= natom; ++i)
            atoms[i].flags &= ~DF_DOTS;
        return;
    }
    dispset.dots = 1;
    // 0 marks all atoms and 1 the selection; with another value the marks stay as they are.
    if (dotset.atoms == 0) {
        for (int i = 1; i <= natom; ++i)
            atoms[i].flags |= DF_DOTS;
    } else if (dotset.atoms == 1) {
        for (int i = 1; i <= natom; ++i)
            atoms[i].flags &= ~DF_DOTS;
        // selected holds atom numbers; the range test skips empty slots (0) and numbers beyond
        // natom before they are used as an index.
        for (int i = 1; i <= natom; ++i)
            if (selected[i] >= 1 && selected[i] <= natom)
                atoms[selected[i]].flags |= DF_DOTS;
        clear_selection();
    }
    free_dot_surface();
    fit_view_to_dot_spheres();
    build_dot_surface();
}

// The backbone tube is drawn from the protein chains that the residue
// perception finds; the style switch itself only sets the flags.
void toggle_backbone()
{
    DisplaySet& d = dispset;
    if (d.backbone == 1) {
        d.backbone = 0;
        // Without this fallback, switching off the last style would leave no bonds to draw.
        if (!d.stick && !d.vdw && !d.dots && !d.ribbon && !d.pluto && !d.tubes && !d.ball_stick)
            d.stick = 1;
        return;
    }
    d.backbone = 1;
    find_backbone_chains();
    // Ribbon, dots and the ring tubes are not cleared, so they can be shown together with the
    // backbone.
    d.stick = d.tubes = d.pluto = d.ball_stick = d.vdw = 0;
    refit();
    set_pixel_width(8.0);
}

} // namespace

// What a style excludes differs: sticks and rings switch the backbone off, while ball-and-stick,
// PLUTO, tubes and CPK leave it. Ribbon is only added, dots and backbone toggle, and an unknown
// number changes nothing.
void set_display_style(int style)
{
    DisplaySet& d = dispset;
    switch (style) {
    case STYLE_STICK:
        d.stick = 1;
        d.ribbon = d.pluto = d.tubes = d.backbone = d.ball_stick = d.style9 = d.vdw = 0;
        refit();
        break;
    case STYLE_BALL_STICK:
        d.ball_stick = 1;
        d.stick = d.ribbon = d.pluto = d.tubes = d.style9 = d.vdw = 0;
        refit();
        set_sphere_radii(0.2f);
        // Comes after the refit, because the width is computed from the view scale.
        set_pixel_width(12.0);
        break;
    case STYLE_PLUTO:
        d.pluto = 1;
        d.stick = d.ribbon = d.tubes = d.ball_stick = d.style9 = d.vdw = 0;
        refit();
        break;
    case STYLE_TUBES:
        d.tubes = 1;
        d.stick = d.ribbon = d.pluto = d.ball_stick = d.style9 = d.vdw = 0;
        refit();
        set_sphere_radii(0.2f);
        set_pixel_width(12.0);
        break;
    case STYLE_CPK:
        d.vdw = d.tubes = 1;
        d.stick = d.ribbon = d.pluto = d.ball_stick = d.style9 = 0;
        // No fit happens here; the flag arms refit for the next bond style.
        cpk_refit = 1;
        mark_cpk_atoms(vdwset.ivdw);
        // The drawing scales the radii by radfac itself, as after every fit.
        set_sphere_radii(1.0f);
        break;
    case STYLE_DOTS:
        toggle_dots();
        break;
    case STYLE_RIBBON:
        d.ribbon = 1;
        break;
    case STYLE_BACKBONE:
        toggle_backbone();
        break;
    case STYLE_RINGS:
        d.style9 = 1;
        d.stick = d.ribbon = d.pluto = d.tubes = d.backbone = d.ball_stick = 0;
        break;
    default:
        break;
    }
}

int charge_colour(double q)
{
    // The tests run upward, so each band takes what the earlier ones left and its upper limit
    // belongs to the next band: -0.6 is green, 0.2 brown and 0.8 red.
    if (q == 0.0)
        return COL_GREY;
    if (q < -1.0)
        return COL_BLUE;
    if (q < -0.6)
        return COL_CYAN;
    if (q < -0.2)
        return COL_GREEN;
    if (q < 0.2)
        return COL_GREY;
    if (q < 0.6)
        return COL_BROWN;
    if (q < 0.8)
        return COL_PINK;
    return COL_RED;
}

void color_by_charge()
{
    // Fills qcolor, apart from color, so the element colours are kept.
    for (int i = 1; i <= natom; ++i)
        atoms[i].qcolor = charge_colour(atoms[i].charge);
}

void color_atoms()
{
    // The colour table starts at 0 for atomic number 1, hence the subtraction; atoms without an
    // atomic number of at least 1 are grey.
    for (int i = 1; i <= natom; ++i)
        atoms[i].color = atoms[i].atnum >= 1 ? element_colour(atoms[i].atnum - 1) : COL_GREY;
    if (labelmode != LBL_COLSTRAIN || natom < 1)
        return;
    double lo = 1e20, hi = -1e20;
    for (int i = 1; i <= natom; ++i) {
        lo = std::fmin(lo, atoms[i].energy);
        hi = std::fmax(hi, atoms[i].energy);
    }
    // Listed from the highest limit down, since the first match wins. With energies from 0 to 10,
    // an atom at 7.5 has f = 0.75, misses 0.9 and 0.8 and becomes yellow; below 0.2 it stays grey.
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
    // Each axis is shifted to the box corner, scaled to a fraction of the area and then to pixels:
    // x 3, box_min -2, scale 0.125, width 800 and start 10 give 5 * 0.125 * 800 + 10 = 510.
    // Nothing is clipped, so a point outside the box lands outside the area.
    const ViewState& v = viewstate;
    *sx = static_cast<int>((x - v.box_min[0]) * v.scale_x * v.area_w + v.area_x0);
    *sy = static_cast<int>((y - v.box_min[1]) * v.scale_y * v.area_h + v.area_y0);
    *sz = static_cast<int>((z - v.box_min[2]) * v.scale_z * v.area_d + v.area_z0);
}

double atom_distance(int a, int b)
{
    // Checks the bounds of the atom array, not whether the atoms are in use (natom).
    assert(a >= 1 && a < MAXATOM && b >= 1 && b < MAXATOM);
    const double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float point_distance(float x1, float y1, float z1, float x2, float y2, float z2)
{
    const float dx = x1 - x2, dy = y1 - y2, dz = z1 - z2;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void mark_cpk_atoms(int ivdw)
{
    if (ivdw < 1 || ivdw > 3)
        return;
    // Choice 3 makes the test false for every atom, so this loop wipes the old marks before the
    // selection is marked below. The selection itself is kept.
    for (int i = 1; i <= natom; ++i) {
        Atom& a = atoms[i];
        const bool on = ivdw == 1 || (ivdw == 2 && a.type_qfx != 5 && a.type_qfx != 36 && a.type_qfx != LONE_PAIR);
        if (on)
            a.flags |= DF_CPK;
        else
            a.flags &= ~DF_CPK;
    }
    if (ivdw == 3)
        for (int i = 1; i <= natom; ++i)
            if (selected[i] >= 1 && selected[i] <= natom)
                atoms[selected[i]].flags |= DF_CPK;
}
