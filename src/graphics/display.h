// Display settings of the view: which styles are on, the label mode, the
// sphere settings, and the atom colouring and projection helpers that the
// drawing, the readers and the commands share.
#pragma once

// Style switches, each 0 or 1.
struct DisplaySet {
    int stick;         // stick bonds
    int vdw;           // CPK space-filling spheres
    int dots;          // dot surface
    int ribbon;        // ribbons
    int pluto;         // PLUTO hidden-line picture
    int backbone;      // backbone tubes
    int tubes;         // tube bonds
    int ball_stick;    // ball-and-stick
    int style9;        // tubes along the perceived rings
};
struct RGB255 {
    int r, g, b;    // 0..255
};
extern RGB255 bgcolor;   // background colour of the view and of the main window class

extern DisplaySet dispset;
extern int hideh;        // 1 = hydrogens hidden in the view

enum {
    STYLE_STICK = 1,
    STYLE_BALL_STICK = 2,
    STYLE_PLUTO = 3,
    STYLE_TUBES = 4,
    STYLE_CPK = 5,
    STYLE_DOTS = 6,
    STYLE_RIBBON = 7,
    STYLE_BACKBONE = 8,
    STYLE_RINGS = 9,
};

// Label modes: labelmode holds the character, the LABELS dialog's buttons its code.
enum {
    LBL_HLP = 'f',          // atom names of non-carbon heavy atoms
    LBL_BONDSONLY = 'g',    // no labels but metal names (default)
    LBL_NUMBER = 'h',
    LBL_QFXTYPE = 'i',
    LBL_MM3TYPE = 'j',
    LBL_MMFFTYPE = 'k',
    LBL_SUBNUM = 'l',
    LBL_COLSUB = 'm',       // colour by substructure, no label
    LBL_COLSTRAIN = 'n',    // colour by per-atom energy, no label
    LBL_OPLSUATYPE = 'o',
    LBL_CHARGE = 'p',
    LBL_OPLSAATYPE = 'q',
};
extern int labelmode;

// Sphere settings of the CPK and ball-and-stick styles.
struct VdwSet {
    int ivdw;        // CPK marks: 1 all atoms, 2 all but H/D/lone pairs, 3 the selection
    float radfac;    // CPK radius factor
    int icolorby;    // sphere colouring choice
};
extern VdwSet vdwset;

extern int cpk_refit;            // 1 after CPK was chosen, until another style refits
extern int style_pixel_width;    // 1..4, pixel width of the current rendered style

// Start values of the display switches: sticks only (the ring-tube style
// is kept), label mode "bonds only", hydrogens shown, the CPK settings.
void reset_display_styles();
void reset_label_mode();
// Colouring by strain energy back to "bonds only" (it needs energies the
// next structure does not have yet).
void leave_strain_colouring();
void show_hydrogens();
void reset_vdw_settings();
// The display styles made consistent after they were read from the stored
// settings: no dots, at least sticks, no CPK at start, no backbone.
void settle_display_styles();
// The display reset of the start-up values and of the Display Options
// defaults: zoom, stereo, highlight, labels, margin, current substructure,
// styles, colour and dot-surface settings.
void reset_display();
// Every switch above back to its start-up value.
void reset_display_state();

// Switches the display style (STYLE_*) with its side effects: the view
// refit after CPK, sphere marks and radii, the dot surface, the pixel width.
void set_display_style(int style);

// Element colours, and energy colours in label mode 'n'.
void color_atoms();

// Sphere marks (DF_CPK) by an ivdw choice: 1 all atoms, 2 all but hydrogen,
// deuterium and lone pairs, 3 the selection; other values change nothing.
void mark_cpk_atoms(int ivdw);
// Charge colours (atoms.qcolor) from the partial charges.
void color_by_charge();
// Colour index of a partial charge: grey near zero, blue/cyan/green for
// negative, brown/pink/red for positive charges.
int charge_colour(double q);
// Model point to window pixels through the view box and drawing area.
void model_to_screen(double x, double y, double z, int* sx, int* sy, int* sz);
// Distance between two atoms, Angstrom.
double atom_distance(int a, int b);
// Distance between two points, computed in single precision.
float point_distance(float x1, float y1, float z1, float x2, float y2, float z2);
