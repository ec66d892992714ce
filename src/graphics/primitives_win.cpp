// Drawing primitives: colours, lines, marker spheres, cylinders and text in
// model coordinates with OpenGL (GDI on the printer), the plot-space
// primitives, and the label fonts.
#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <string>

#include "model/colours.h"
#include "graphics/draw.h"
#include "graphics/draw_win.h"
#include "graphics/primitives.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "ui/mainwin_win.h"

// Draws the same kinds of picture to several targets. The 3D calls use OpenGL for the view, and
// the line and text ones among them switch to GDI on printer_dc while viewstate.printing is set;
// the 2D pen and text calls go to the plot window or the printer. set_colour picks the colour
// index, plot_pen3d moves or draws and records the point in pen_pos, and draw_text3d writes at
// that point, so colour and position have to be set before the text. The font builders turn system
// fonts into display lists numbered by character code.
HDC printer_dc = nullptr;
// Entries are parallel to coltable and are read through cur_colour; set_page_colours refills them
// for a printed page.
COLORREF pen_colours[12] = {};
HPEN cur_pen = nullptr, old_pen = nullptr;

namespace {

// Leaves cur_colour alone, so the next set_colour still compares with the last request and not
// with this index.
void gl_colour(int index)
{
    const ColourRGB& c = coltable[index];
    glColor3f(c.r, c.g, c.b);
}

// Model point to a pixel of the drawing area (printer page).
void model_to_page(float x, float y, float z, int* px, int* py)
{
    // The box and scales of the view apply to turned coordinates, so the rotation comes first; the
    // turned z is then dropped. With a scaled x of 0.5, area_w 700 and area_x0 0, px becomes 350.
    unrotate_point(&x, &y, &z);
    const ViewState& v = viewstate;
    *px = static_cast<int>((x - v.box_min[0]) * v.scale_x * v.area_w + v.area_x0);
    *py = static_cast<int>((y - v.box_min[1]) * v.scale_y * v.area_h + v.area_y0);
}

// A printer pen for the current colour, or nullptr to keep the current one.
HPEN make_printer_pen(int style, int width)
{
    if (ncolors >= 2 && ncolors <= 16)
        return CreatePen(style, width, pen_colours[cur_colour]);
    // A palette device takes the colour index itself. For counts matched by neither test no pen is
    // made, and stroke_on then draws with the pen already selected.
    if (ncolors == 256)
        return CreatePen(style, width, PALETTEINDEX(cur_colour));
    return nullptr;
}

void stroke_on(HDC dc, HPEN pen, int x, int y)
{
    cur_pen = pen;
    old_pen = pen != nullptr ? static_cast<HPEN>(SelectObject(dc, pen)) : nullptr;
    line_to_dc(dc, x, y);
    // The previous pen goes back before the delete, because GDI does not delete a pen that is
    // still selected into a device context.
    if (pen != nullptr) {
        SelectObject(dc, old_pen);
        DeleteObject(pen);
    }
    cur_pen = nullptr;
}

// The device of the plot primitives: the printer while printing, else the plot window.
HDC plot_dc(bool* release)
{
    *release = false;
    // The print job owns the printer's context, so release stays false for it. A context from
    // GetDC has to be given back by the caller.
    if (viewstate.printing && printer_dc != nullptr)
        return printer_dc;
    if (hwnd_plot == nullptr)
        return nullptr;
    *release = true;
    return GetDC(hwnd_plot);
}

// A plot point as a pixel of the plot window's client area (or of the page).
// The point stays in client coordinates: the device draws in them, and
// turning them into screen coordinates of whichever window is active would
// move the plot by that window's position.
void plot_to_pixel(int x, int y, POINT* p)
{
    // Plot y grows upwards and pixels grow downwards, hence 1024 - y. In a rectangle with left 0,
    // right 800, top 50 and bottom 650, the plot point (512, 512) becomes pixel (400, 300).
    p->x = static_cast<LONG>((plot_rect.right - plot_rect.left) * x / 1024.0 + plot_rect.left);
    p->y = static_cast<LONG>((plot_rect.bottom - plot_rect.top) * (1024 - y) / 1024.0 + plot_rect.top - 50.0);
}

// The plot window's pen colour: each component cut to 0 or 1, so only pure colours survive.
COLORREF pure_colour(int index)
{
    const ColourRGB& c = coltable[index];
    // The cast comes before the multiplication, so 0.9 gives 0 and 1.0 gives 255. set_page_colours
    // multiplies first and so keeps the shades between.
    return RGB(static_cast<int>(c.r) * 255, static_cast<int>(c.g) * 255, static_cast<int>(c.b) * 255);
}

void sphere_at(const double p[3], double r, int slices, int stacks)
{
    GLUquadricObj* q = gluNewQuadric();
    gluQuadricDrawStyle(q, GLU_FILL);
    gluQuadricOrientation(q, GLU_OUTSIDE);
    gluQuadricNormals(q, GLU_SMOOTH);
    glShadeModel(GL_SMOOTH);
    // gluSphere draws around the origin, so the origin is moved to p; the push and pop keep that
    // shift from reaching whatever is drawn next.
    glPushMatrix();
    glTranslated(p[0], p[1], p[2]);
    gluSphere(q, r, slices, stacks);
    glPopMatrix();
    gluDeleteQuadric(q);
}

} // namespace

void move_to_dc(HDC dc, int x, int y) { MoveToEx(dc, x, y, nullptr); }
void line_to_dc(HDC dc, int x, int y) { LineTo(dc, x, y); }

void set_colour(int c)
{
    const ColourStep st = colour_request(c, viewstate.printing, ncolors);
    // A repeated index makes no GL call, so a GL colour changed elsewhere in the meantime stays in
    // force until a different index is requested.
    if (st.skip)
        return;
    gl_colour(st.gl);
}

// Pen codes: -1 and 2 move, 1 draws a solid line, 3 a dotted one. Other codes return early and
// leave pen_pos as it was.
void plot_pen3d(int pen, float x, float y, float z)
{
    const bool page = viewstate.printing && printer_dc != nullptr;
    int px = 0, py = 0;
    if (page)
        model_to_page(x, y, z, &px, &py);
    switch (pen) {
    case -1:
    case 2:
        if (page)
            move_to_dc(printer_dc, px, py);
        break;
    case 1:
        if (page) {
            // On paper the line starts from the device's own current position, which an earlier
            // move or line has left there; pen_pos serves as the start in the OpenGL branch.
            stroke_on(printer_dc, make_printer_pen(PS_SOLID, 2), px, py);
        } else {
            // Loads the colour again from cur_colour, so this line does not depend on set_colour
            // having made its GL call.
            gl_colour(cur_colour);
            glBegin(GL_LINE_STRIP);
            glVertex3f(pen_pos[0], pen_pos[1], pen_pos[2]);
            glVertex3f(x, y, z);
            glEnd();
        }
        break;
    // In the view this code draws nothing and just carries pen_pos on to the new point.
    case 3:
        // Dotted lines exist only on paper.
        if (page)
            stroke_on(printer_dc, make_printer_pen(PS_DOT, ncolors == 256 ? 2 : 1), px, py);
        break;
    default:
        return;
    }
    // Kept for the printer as well, since draw_text3d takes its place on the page from pen_pos.
    pen_pos[0] = x;
    pen_pos[1] = y;
    pen_pos[2] = z;
}

void draw_line3d(const double p1[3], const double p2[3], int c)
{
    // The page goes through the pen and leaves pen_pos at p2; the view branch draws directly and
    // does not touch pen_pos.
    if (viewstate.printing && printer_dc != nullptr) {
        set_colour(c);
        plot_pen3d(-1, static_cast<float>(p1[0]), static_cast<float>(p1[1]), static_cast<float>(p1[2]));
        plot_pen3d(1, static_cast<float>(p2[0]), static_cast<float>(p2[1]), static_cast<float>(p2[2]));
        return;
    }
    set_colour(c);
    glBegin(GL_LINE_STRIP);
    glVertex3dv(p1);
    glVertex3dv(p2);
    glEnd();
}

void draw_atom_ball(const double p[3], int c, int atom)
{
    set_colour(c);
    sphere_at(p, atom_ball_radius(atom), 25, 10);
}

// Draws in the current GL colour, which the caller sets. gluCylinder grows from the origin along
// +z, so the matrix turns z onto p2 - p1 and moves the origin to p1. For a difference of (3, 0, 0)
// the length is 3 and the matrix's third column is (1, 0, 0); equal points give length 0 and no
// turn.
void draw_cylinder(const double p1[3], const double p2[3], double r, int slices, int caps)
{
    double m[16];
    const double len = bond_rotation_matrix(p2[0] - p1[0], p2[1] - p1[1], p2[2] - p1[2], m);
    // Elements 12 to 14 are the translation in OpenGL's column order; bond_rotation_matrix leaves
    // them zero.
    m[12] = p1[0];
    m[13] = p1[1];
    m[14] = p1[2];
    GLUquadricObj* q = gluNewQuadric();
    gluQuadricDrawStyle(q, GLU_FILL);
    gluQuadricTexture(q, GL_TRUE);
    gluQuadricOrientation(q, GLU_OUTSIDE);
    gluQuadricNormals(q, GLU_SMOOTH);
    glShadeModel(GL_SMOOTH);
    // gluCylinder leaves its ends open; a sphere of the same radius at each point closes them and
    // rounds the joints between cylinders.
    if (caps) {
        for (const double* p : {p1, p2}) {
            glPushMatrix();
            glTranslated(p[0], p[1], p[2]);
            gluSphere(q, r, 10, 5);
            glPopMatrix();
        }
    }
    glPushMatrix();
    glMultMatrixd(m);
    gluCylinder(q, r, r, len, slices, 10);
    glPopMatrix();
    gluDeleteQuadric(q);
}

// Writes at the current raster position, so glRasterPos must come first.
void draw_text(const char* s)
{
    if (fontlists == 0 || s == nullptr)
        return;
    // The list base is shared GL state; saving it keeps other users of glCallLists from picking up
    // the font's base.
    glPushAttrib(GL_LIST_BIT);
    // The first list holds character 32, so with this base 'A' (65) calls list fontlists + 33.
    // Characters below 32 would call lists before the font.
    glListBase(fontlists - 32);
    glCallLists(static_cast<GLsizei>(std::strlen(s)), GL_UNSIGNED_BYTE, s);
    glPopAttrib();
}

// The string must not be null: both branches read it without a test.
void draw_text3d(const char* s)
{
    if (viewstate.printing && printer_dc != nullptr) {
        int sx, sy;
        model_to_page(pen_pos[0], pen_pos[1], pen_pos[2], &sx, &sy);
        SetBkMode(printer_dc, TRANSPARENT);
        SetTextColor(printer_dc, pen_colours[cur_colour]);
        TextOutA(printer_dc, sx, sy, s, static_cast<int>(std::strlen(s)));
        return;
    }
    const std::string copy = s;
    // OpenGL fixes the colour of bitmaps when the raster position is set, so the colour has to
    // come first. A position outside the view volume is invalid, and the whole string is then not
    // drawn.
    gl_colour(cur_colour);
    glRasterPos3f(pen_pos[0], pen_pos[1], pen_pos[2]);
    draw_text(copy.c_str());
}

// Uses the move and solid-line codes of plot_pen3d; for other codes nothing is drawn. A line
// starts at the device's current position.
void plot_pen2d(int pen, int x, int y)
{
    bool release = false;
    HDC dc = plot_dc(&release);
    if (dc == nullptr)
        return;
    const bool page = viewstate.printing && printer_dc != nullptr;
    POINT p;
    plot_to_pixel(x, y, &p);
    HPEN pen_new = nullptr;
    // The page gets the full shade and the window the pure one. With neither 16 nor 256 colours no
    // pen is made and the device's own pen draws.
    if (ncolors == 16)
        pen_new = CreatePen(PS_SOLID, 1, page ? pen_colours[cur_colour] : pure_colour(cur_colour));
    else if (ncolors == 256)
        pen_new = CreatePen(PS_SOLID, 1, page ? PALETTEINDEX(cur_colour) : pure_colour(cur_colour));
    HGDIOBJ prev = pen_new != nullptr ? SelectObject(dc, pen_new) : nullptr;
    if (pen == 2 || pen == -1)
        move_to_dc(dc, p.x, p.y);
    else if (pen == 1)
        line_to_dc(dc, p.x, p.y);
    if (pen_new != nullptr) {
        SelectObject(dc, prev);
        DeleteObject(pen_new);
    }
    if (release)
        ReleaseDC(hwnd_plot, dc);
}

void draw_gdi_text(int x, int y, const char* s)
{
    bool release = false;
    HDC dc = plot_dc(&release);
    if (dc == nullptr || s == nullptr)
        return;
    POINT p;
    plot_to_pixel(x, y, &p);
    SetBkMode(dc, TRANSPARENT);
    // For other colour counts the text keeps the device's own colour. The background colour is not
    // painted, as the mode is transparent.
    if (ncolors == 16) {
        SetBkColor(dc, pen_colours[0]);
        SetTextColor(dc, pen_colours[cur_colour]);
    } else if (ncolors == 256) {
        SetBkColor(dc, RGB(0, 0, 0));
        SetTextColor(dc, PALETTEINDEX(cur_colour));
    }
    TextOutA(dc, p.x, p.y, s, static_cast<int>(std::strlen(s)));
    if (release)
        ReleaseDC(hwnd_plot, dc);
}

// Draws in the OpenGL view, unlike plot_pen2d. With an inset box from -3 to 3, plot x 512 maps to
// 0 and 1024 to 3.
void draw_plot_line(int x1, int y1, int x2, int y2, int c)
{
    float a[3], b[3];
    plot_to_inset(x1, y1, a);
    plot_to_inset(x2, y2, b);
    set_colour(c);
    glBegin(GL_LINE_STRIP);
    glVertex3fv(a);
    glVertex3fv(b);
    glEnd();
}

void draw_plot_ball(int x, int y, int c)
{
    float a[3];
    plot_to_inset(x, y, a);
    const double p[3] = {a[0], a[1], a[2]};
    set_colour(c);
    // The radius is in model units, so it does not follow a change of inset_box.
    sphere_at(p, 0.2, 25, 10);
}

void draw_plot_text(int x, int y, int c, const char* s)
{
    float a[3];
    plot_to_inset(x, y, a);
    // Must precede glRasterPos, which fixes the colour of the text.
    set_colour(c);
    glRasterPos3fv(a);
    const std::string copy = s != nullptr ? s : "";
    draw_text(copy.c_str());
}

// Builds 96 lists for characters 32 to 127 and returns the first list's number, or 0 on failure,
// the value for which draw_text draws nothing. An OpenGL context must be current.
int make_windows_font(const char* face, int height)
{
    const GLuint base = glGenLists(96);
    // Symbol fonts need their own character set; with the ANSI set Windows may substitute another
    // face.
    const bool symbol = lstrcmpiA(face, "symbol") == 0;
    HFONT font = CreateFontA(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, symbol ? SYMBOL_CHARSET : ANSI_CHARSET,
                             OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, FF_DONTCARE | DEFAULT_PITCH, face);
    if (font == nullptr || base == 0)
        return 0;
    HDC dc = GetDC(hwnd_main);
    SelectObject(dc, font);
    wglUseFontBitmapsA(dc, 32, 96, base);
    // The blank has no glyph bitmap, and some OpenGL drivers drop the advance
    // of an empty bitmap kept in a display list, so the words of a label ran
    // together. The blank gets one clear pixel and the font's blank width.
    INT blank = 0;
    if (GetCharWidth32A(dc, ' ', ' ', &blank) && blank > 0) {
        static const GLubyte clear_pixel = 0;
        // List base is the blank (32). Compiling it again replaces its content, so this has to
        // follow wglUseFontBitmapsA, which would otherwise overwrite it.
        glNewList(base, GL_COMPILE);
        glBitmap(1, 1, 0.0f, 0.0f, static_cast<GLfloat>(blank), 0.0f, &clear_pixel);
        glEndList();
    }
    ReleaseDC(hwnd_main, dc);
    return static_cast<int>(base);
}

void make_bitmap_font()
{
    // The 8 x 13 glyphs are rendered once from the system's fixed font into a
    // monochrome bitmap and packed bottom row first, leftmost pixel high.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // With 128 numbers reserved, a character's list is simply base plus its code; lists are filled
    // for 32 to 126.
    const GLuint base = glGenLists(128);
    if (base == 0)
        return;
    HDC mem = CreateCompatibleDC(nullptr);
    HBITMAP bmp = CreateBitmap(8, 13, 1, 1, nullptr);
    HGDIOBJ oldbmp = SelectObject(mem, bmp);
    HGDIOBJ oldfont = SelectObject(mem, GetStockObject(OEM_FIXED_FONT));
    // White on black makes the glyph pixels the ones that differ from black in the test below.
    SetTextColor(mem, RGB(255, 255, 255));
    SetBkColor(mem, RGB(0, 0, 0));
    for (int ch = 32; ch <= 126; ++ch) {
        RECT r{0, 0, 8, 13};
        const char c = static_cast<char>(ch);
        // ETO_OPAQUE fills the whole cell first, which wipes out the previous character.
        ExtTextOutA(mem, 0, 0, ETO_OPAQUE, &r, &c, 1, nullptr);
        unsigned char rows[13];
        for (int row = 0; row < 13; ++row) {
            // GDI counts rows from the top and glBitmap from the bottom, hence 12 - row. Pixels
            // set in columns 0 and 7 give 0x80 | 0x01 = 0x81.
            unsigned char bits = 0;
            for (int col = 0; col < 8; ++col)
                if (GetPixel(mem, col, 12 - row) != RGB(0, 0, 0))
                    bits |= static_cast<unsigned char>(0x80 >> col);
            rows[row] = bits;
        }
        glNewList(base + ch, GL_COMPILE);
        // The origin lies 2 pixels above the bitmap's bottom, so descenders reach below the text
        // line. The advance of 10 leaves 2 pixels between glyphs 8 wide.
        glBitmap(8, 13, 0.0f, 2.0f, 10.0f, 0.0f, rows);
        glEndList();
    }
    // The original objects go back first, since a bitmap still selected into a context cannot be
    // deleted. The stock font needs no delete.
    SelectObject(mem, oldfont);
    SelectObject(mem, oldbmp);
    DeleteObject(bmp);
    DeleteDC(mem);
}
