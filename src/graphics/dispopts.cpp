// The effects of the display option dialogs on the display records, kept
// apart from the dialog windows so that each button's effect can be run and
// checked without them.
#include "graphics/dispopts.h"

#include <cstdio>

#include "analysis/dotsurface.h"
#include "model/colours.h"
#include "ui/redraw.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "graphics/display.h"
#include "graphics/mouse.h"

// Carries out the buttons of the display option dialogs on the shared display records. Each dialog
// has an init function that sets its controls and a command function that takes a control id,
// changes the records and returns DLG_STAY or an end code. Button choices go into the records at
// once and Cancel does not put the old ones back; the typed dot spacing, in contrast, waits for
// OK. Where the picture has to follow, the code refits, rebuilds the dot surface or redraws after
// the records are set.
RibSet ribset = {0, 0};

namespace {

// The position is the COL_* index by which colour_name looks the name up, so the order must follow
// those indexes; 7 is Gray.
constexpr std::array<const char*, NCOLOURS> colour_names = {
    "Black", "Blue", "Green", "Cyan", "Red", "Yellow", "Magenta", "Gray", "Brown", "Purple", "Rose", "White"};

void refit_and_redraw()
{
    fit_view();
    redraw_view();
}

// The radio button of a sphere scale: the nearest of the three choices.
int radfac_button(float radfac)
{
    // Both limits belong to the middle button: 0.9 and 0.3 give CPK_R065, 0.95 gives CPK_R100 and
    // 0.25 gives CPK_R020.
    if (radfac > 0.9f)
        return CPK_R100;
    if (radfac >= 0.3f)
        return CPK_R065;
    return CPK_R020;
}

void show_cpk_choices(DlgHandle dlg)
{
    static const int which[] = {CPK_ALL, CPK_HEAVY, CPK_SELECT};
    static const int scale[] = {CPK_R100, CPK_R065, CPK_R020};
    static const int colour[] = {CPK_TYPE, CPK_CHARGE, CPK_SUBSTR};
    // The settings count from 1 and the ids of a group are consecutive: ivdw 2 gives 102 + 2 - 1 =
    // 103, CPK_HEAVY.
    check_radio(dlg, which, CPK_ALL + vdwset.ivdw - 1, 3);
    check_radio(dlg, scale, radfac_button(vdwset.radfac), 3);
    check_radio(dlg, colour, CPK_TYPE + vdwset.icolorby - 1, 3);
}

void set_dots_on_all(bool on)
{
    for (int i = 1; i <= natom; ++i) {
        if (on)
            atoms[i].flags |= DF_DOTS;
        else
            atoms[i].flags &= ~DF_DOTS;
    }
}

} // namespace

const char* colour_name(int colour)
{
    // An empty string rather than a null pointer, so that changecolor_row can print the result
    // with %s.
    if (colour < 0 || colour >= NCOLOURS)
        return "";
    return colour_names[colour];
}

const std::array<RGB255, 16> chooser_colours = {{
    {0, 0, 0},     {0, 0, 255},    {0, 255, 0},    {0, 255, 255}, {255, 0, 0},     {255, 255, 0},
    {255, 0, 255}, {180, 180, 180}, {165, 42, 42}, {160, 32, 240}, {255, 142, 147}, {255, 255, 255},
    {0, 0, 0},     {0, 0, 0},      {0, 0, 0},      {0, 0, 0},
}};

void set_background_colour(RGB255 colour)
{
    bgcolor = colour;
    // The scene is marked but not drawn here.
    dirty |= REDRAW_SCENE;
}

void changecolor_row(int element, char* buf, int size)
{
    // size must count the terminating zero; a longer row is cut to size - 1 characters.
    std::snprintf(buf, static_cast<size_t>(size), "%s   %s", element_symbol(element),
                  colour_name(element_colour(element)));
}

int change_element_colour(int element, int colour)
{
    if (element < 0 || element >= NELEMCOLOUR || colour < 0 || colour >= NCOLOURS)
        return 0;
    elemcolour[element] = colour;
    return 1;
}

void restore_default_colours() { elemcolour = elemcolour_default; }

void cpk_init(DlgHandle dlg) { show_cpk_choices(dlg); }

// The choices change vdwset immediately, but the CPK style and its atom marks are switched on by
// OK.
int cpk_command(DlgHandle dlg, int id)
{
    switch (id) {
    case CPK_ALL:
    case CPK_HEAVY:
    case CPK_SELECT:
        vdwset.ivdw = id - CPK_ALL + 1;
        show_cpk_choices(dlg);
        refit_and_redraw();
        return DLG_STAY;
    case CPK_R100:
    case CPK_R065:
    case CPK_R020: {
        static const float scale[] = {1.0f, 0.65f, 0.2f};
        // The table follows the order of the ids: CPK_R065 is 107 - 106 = 1, which gives 0.65.
        vdwset.radfac = scale[id - CPK_R100];
        show_cpk_choices(dlg);
        refit_and_redraw();
        return DLG_STAY;
    }
    case CPK_TYPE:
    case CPK_CHARGE:
        vdwset.icolorby = id - CPK_TYPE + 1;
        show_cpk_choices(dlg);
        refit_and_redraw();
        return DLG_STAY;
    case CPK_SUBSTR:
        vdwset.icolorby = 3;
        show_cpk_choices(dlg);
        // With CPK off this choice has no visible effect, so the refit is spared.
        if (dispset.vdw == 1)
            refit_and_redraw();
        return DLG_STAY;
    case CPK_DEFAULT:
        vdwset.ivdw = 1;
        vdwset.radfac = 1.0f;
        vdwset.icolorby = 1;
        // The buttons follow, so that OK applies what is shown.
        show_cpk_choices(dlg);
        return DLG_STAY;
    case 1:
        dispset.vdw = 1;
        // The charge colours are computed when the spheres are to use them, before the redraw
        // below.
        if (vdwset.icolorby == 2)
            color_by_charge();
        mark_cpk_atoms(vdwset.ivdw);
        // The drawing scales the radii by radfac itself, as after every fit.
        set_sphere_radii(1.0f);
        redraw_view();
        return 1;
    case 2:
        redraw_view();
        for (int i = 1; i <= natom; ++i)
            atoms[i].flags &= ~DF_CPK;
        return 0;
    default:
        return DLG_STAY;
    }
}

void apply_dot_atoms()
{
    if (dotset.atoms == 0) {
        set_dots_on_all(true);
    } else if (dotset.atoms == 1) {
        // Old marks go first, so that exactly the selected atoms end up marked.
        set_dots_on_all(false);
        for (int i = 1; i <= natom; ++i)
            if (selected[i] >= 1 && selected[i] <= natom) {
                atoms[selected[i]].flags |= DF_DOTS;
                selected[i] = 0;
            }
    }
    // The marks are complete at this point. The old surface is freed before the new one is built,
    // and the last fit follows the finished surface.
    free_dot_surface();
    fit_view_to_dot_spheres();
    build_dot_surface();
    fit_view();
}

void dotinfo_init(DlgHandle dlg)
{
    static const int kinds[] = {DOT_VDW, DOT_WATER, DOT_CHARGE};
    static const int which[] = {DOT_ALL, DOT_SELECTED};
    int kind = DOT_VDW;
    // Kind is tested before probe, because the charge button stores kind 2 with probe 0; probe 2
    // then tells water from plain van der Waals.
    if (dotset.kind == 2)
        kind = DOT_CHARGE;
    else if (dotset.probe == 2)
        kind = DOT_WATER;
    check_radio(dlg, kinds, kind, 3);
    check_radio(dlg, which, dotset.atoms == 1 ? DOT_SELECTED : DOT_ALL, 2);
    char text[32];
    std::snprintf(text, sizeof text, "%5.2f", static_cast<double>(dotset.spacing));
    set_dlg_text(dlg, DOT_SPACING, text);
}

int dotinfo_command(DlgHandle dlg, int id)
{
    static const int kinds[] = {DOT_VDW, DOT_WATER, DOT_CHARGE};
    static const int which[] = {DOT_ALL, DOT_SELECTED};
    switch (id) {
    case DOT_VDW:
    case DOT_WATER:
    case DOT_CHARGE: {
        // Indexed by the button: DOT_WATER is 103 - 102 = 1 and stores kind 1 with probe 2.
        // dotinfo_init reads the same pairs back, so both places must change together.
        static const int kind[] = {1, 1, 2}, probe[] = {1, 2, 0};
        dotset.kind = kind[id - DOT_VDW];
        dotset.probe = probe[id - DOT_VDW];
        check_radio(dlg, kinds, id, 3);
        // A surface on show is rebuilt for the new kind; otherwise the setting waits until dots
        // are switched on.
        if (dispset.dots == 1)
            apply_dot_atoms();
        return DLG_STAY;
    }
    case DOT_ALL:
    case DOT_SELECTED:
        dotset.atoms = id - DOT_ALL;
        check_radio(dlg, which, id, 2);
        // Choosing which atoms get dots also switches the dots on, unlike the kind buttons above.
        dispset.dots = 1;
        apply_dot_atoms();
        redraw_view();
        return DLG_STAY;
    case 1: {
        const double s = get_dlg_double(dlg, DOT_SPACING);
        // Zero or negative input is refused and the old spacing stays. The surface is not rebuilt
        // here.
        if (s > 0.0)
            dotset.spacing = static_cast<float>(s);
        clear_selection();
        return 1;
    }
    case 2:
        clear_selection();
        return 1;
    default:
        return DLG_STAY;
    }
}

// May stay null; labels_command then treats the strain mode as not available.
int (*strain_single_point)() = nullptr;

void labels_init(DlgHandle dlg)
{
    for (int id = LBL_FIRST_ID; id <= LBL_LAST_ID; ++id)
        set_dlg_check(dlg, id, labelmode == id ? 1 : 0);
}

int labels_command(DlgHandle dlg, int id)
{
    if (id >= LBL_FIRST_ID && id <= LBL_LAST_ID) {
        if (id == LBL_COLSTRAIN) {
            // Colouring by strain needs each atom's share of a single-point
            // energy; when the calculation cannot run the mode stays as it was.
            const int old = labelmode;
            labelmode = id;
            labels_init(dlg);
            if (strain_single_point == nullptr || strain_single_point() != 1) {
                labelmode = old;
                labels_init(dlg);
                return DLG_STAY;
            }
            // Must follow both the mode switch and the calculation, since color_atoms grades by
            // energy only in this mode and reads the energies of the atoms.
            color_atoms();
            dirty |= REDRAW_SCENE;
            redraw_view();
            return DLG_STAY;
        }
        labelmode = id;
        labels_init(dlg);
        dirty |= REDRAW_SCENE;
        redraw_view();
        return DLG_STAY;
    }
    if (id == 1 || id == 2) {
        // OK and Cancel both recolour by the mode now in force: energy colours in the strain mode,
        // element colours otherwise.
        color_atoms();
        return id == 1 ? 1 : 0;
    }
    return DLG_STAY;
}

void ribinfo_init(DlgHandle dlg)
{
    dispset.ribbon = 1;
    dispset.stick = 1;
    // Opening starts from fixed defaults instead of showing the last choice, so the buttons below
    // are set to match these values.
    ribset.chaintype = 0;
    ribset.swapco = 0;
    set_dlg_check(dlg, RIB_BOTH, 1);
    set_dlg_check(dlg, RIB_ONLY, 0);
    set_dlg_check(dlg, RIB_ACYCLIC, 1);
    set_dlg_check(dlg, RIB_CYCLIC, 0);
    set_dlg_check(dlg, RIB_DNA, 0);
    set_dlg_check(dlg, RIB_SWAPCO, 0);
}

int ribinfo_command(DlgHandle dlg, int id)
{
    static const int shows[] = {RIB_BOTH, RIB_ONLY};
    static const int chains[] = {RIB_ACYCLIC, RIB_CYCLIC, RIB_DNA};
    switch (id) {
    case RIB_BOTH:
    case RIB_ONLY:
        dispset.ribbon = 1;
        // RIB_ONLY hides the sticks, leaving the ribbon alone; Cancel brings them back.
        dispset.stick = id == RIB_BOTH ? 1 : 0;
        check_radio(dlg, shows, id, 2);
        return DLG_STAY;
    case RIB_ACYCLIC:
    case RIB_CYCLIC:
    case RIB_DNA:
        // The ids follow the chain types 0..2: RIB_DNA is 107 - 105 = 2.
        ribset.chaintype = id - RIB_ACYCLIC;
        check_radio(dlg, chains, id, 3);
        return DLG_STAY;
    case RIB_SWAPCO:
        // A check box, so the same id switches the option on and off.
        ribset.swapco = ribset.swapco ? 0 : 1;
        set_dlg_check(dlg, RIB_SWAPCO, ribset.swapco);
        return DLG_STAY;
    case 1:
        return 1;
    case 2:
        dispset.ribbon = 0;
        if (dispset.stick == 0)
            dispset.stick = 1;
        redraw_view();
        return 0;
    default:
        return DLG_STAY;
    }
}

void ribinfo_close()
{
    dispset.ribbon = 0;
    // The same state that Cancel leaves, so a Cancel that follows changes nothing more.
    dispset.stick = 1;
    redraw_view();
}

void stereopt_init(DlgHandle dlg)
{
    static const int ids[] = {STEREO_OUT, STEREO_IN};
    // Values other than 1 show the STEREO_OUT button.
    check_radio(dlg, ids, stereoset.stereo_inout == 1 ? STEREO_IN : STEREO_OUT, 2);
}

int stereopt_command(DlgHandle dlg, int id)
{
    static const int ids[] = {STEREO_OUT, STEREO_IN};
    switch (id) {
    case STEREO_OUT:
    case STEREO_IN:
        // STEREO_OUT stores 0 and STEREO_IN 102 - 101 = 1, the value that stereopt_init tests for.
        stereoset.stereo_inout = id - STEREO_OUT;
        check_radio(dlg, ids, id, 2);
        return DLG_STAY;
    case 1:
        return 1;
    case 2:
        return 0;
    default:
        return DLG_STAY;
    }
}
