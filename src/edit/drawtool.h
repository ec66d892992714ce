// The drawing tool's edits on a left-button release in the view: drawing
// atoms and bonds, building on hydrogens, moving, deleting, raising bond
// orders, selecting, marking bonds, placing queries and changing elements.
#pragma once

// How the drawing tool sees the view. The window code answers with GL
// picking and unprojection; tests answer with a scripted view.
struct ViewProbe {
    // Atom and bond picks at window point (x, y) as in graphics/pick.h.
    int (*pick_atom)(int kind, int x, int y, int out[4]);
    int (*pick_bond)(int kind, int x, int y, int out[4]);
    int (*pick_atom_or_bond)(int kind, int x, int y, int out[4]);
    // The model point under (x, y) at mid depth.
    void (*unproject)(int x, int y, double p[3]);
};

// What one click did beyond the tables: points the window marks at once.
struct ToolClickResult {
    int refused;          // 1 when a running computation kept the click from editing
    int marker;           // 1 when a query point was picked: a grey ball goes at (mx, my, mz)
    int marker_atom;      // that atom, 0 for a centroid point
    double mx, my, mz;
    int label_atom;       // atom whose label is drawn at once (element mode), 0 = none
};

// Applies the current toolmode at window point (x, y) (pixels, y counted
// down from the top of the square drawing region). Changes set REDRAW_SCENE
// (or REDRAW_ALL) in dirty; the view is redrawn at the end when dirty is set.
// While a computation runs nothing changes and refused is set.
ToolClickResult apply_draw_tool(const ViewProbe& view, int x, int y);

// The query label (finished entries) and the centroid point nearest to the
// model point p in x and y, both within the pick tolerance of the view.
// Return 1 with the index, 0 when none qualifies.
int nearest_query_label(const double p[3], int* index);
int nearest_centroid(const double p[3], int* index);
// The same at a window point of the view; pick_centroid_at gives the bitwise
// complement of the group index when toolmode is TOOL_QUERY.
int pick_query_at_view(const ViewProbe& view, int x, int y, int* index);
int pick_centroid_at_view(const ViewProbe& view, int x, int y, int* index);

// Remove one finished query / centroid group; later entries move down.
void delete_query(int index);
void delete_centroid(int index);

// The periodic-table palette: button id, its label and the QFX type it places.
struct PaletteElement {
    int id;
    const char* label;
    int qfx;
};
constexpr int NPALETTE = 48;   // buttons 101..148
extern const PaletteElement palette_elements[NPALETTE];

// Element mode with the palette button's type; an unknown id changes nothing.
void choose_palette_element(int id);
// Element mode with the first type of the loaded parameter file whose atomic
// number is id - 1000, or the element's default type when none is.
void choose_palette_type(int id);

// Metal set-up used by element mode and the readers: gives atom curatom the
// type drawtype of the tool state as active and QFX type, with atomic number,
// mass and name from the loaded parameter file's entry of that type (the
// element table when the file has no entry), colour grey.
extern int curatom;
void set_atom_element();

// The window side: the edit of the current mode at a window point of the
// main view, and the query label / centroid picks there (GL, window code).
void draw_tool_click(int x, int y);
int pick_query_at(int x, int y, int* index);
int pick_centroid_at(int x, int y, int* index);
