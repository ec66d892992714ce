// The molecule drawing styles with OpenGL: stick, tube and ball-and-stick
// bonds, CPK spheres, labels, highlights, rubber bands, restraint overlays,
// hydrogen-bond lines, the dipole arrow and the top-view inset.
#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "analysis/dotsurface.h"
#include "calc/calc.h"
#include "model/restraints.h"
#include "forcefield/ffield.h"
#include "model/colours.h"
#include "graphics/draw.h"
#include "model/centroids.h"
#include "graphics/primitives.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"
#include "graphics/display.h"
#include "graphics/glcontext_win.h"
#include "ui/mainwin_win.h"
#include "graphics/clientsize.h"
#include "graphics/mouse.h"

// Viewport of the frame being drawn; the top-view inset puts it back.
extern Viewport frame_viewport;

namespace {

// Atom numbers start at 1, as in each loop over natom here. The copy gives doubles in the form
// that glVertex3dv and glRasterPos3dv take.
void atom_point(int i, double p[3])
{
    p[0] = atoms[i].x;
    p[1] = atoms[i].y;
    p[2] = atoms[i].z;
}

// While the stick bonds of a frame are drawn, their lines go into one
// GL_LINES batch (a begin and end per line costs more than the line itself
// under a software renderer).
bool line_batch = false;

// With line_batch set, this adds only a vertex pair, so the caller must already have a GL_LINES
// block open. Otherwise it opens and closes a strip of its own and can be called anywhere outside
// a begin and end.
void line(const double a[3], const double b[3])
{
    if (line_batch) {
        glVertex3dv(a);
        glVertex3dv(b);
        return;
    }
    glBegin(GL_LINE_STRIP);
    glVertex3dv(a);
    glVertex3dv(b);
    glEnd();
}

// The caller owns the quadric and must hand it to gluDeleteQuadric. Smooth outward normals are
// what lighting needs to shade the sphere as round.
GLUquadricObj* new_sphere_quadric()
{
    GLUquadricObj* q = gluNewQuadric();
    gluQuadricDrawStyle(q, GLU_FILL);
    gluQuadricOrientation(q, GLU_OUTSIDE);
    gluQuadricNormals(q, GLU_SMOOTH);
    return q;
}

// gluSphere builds around the origin, so the matrix is moved to p and put back afterwards. GL
// accepts no matrix calls between glBegin and glEnd, so this must not run while the line batch is
// open.
void sphere(GLUquadricObj* q, const double p[3], double r, int slices, int stacks)
{
    glPushMatrix();
    glTranslated(p[0], p[1], p[2]);
    gluSphere(q, r, slices, stacks);
    glPopMatrix();
}

bool stick_style() { return dispset.stick != 0; }

// The bond (or bond-like line) a-b in the current style: a line in the stick
// style, a plain cylinder otherwise.
void plain_bond(const double pa[3], const double pb[3])
{
    // The cylinder radius matches the bonds of draw_bond, so a highlighted or yellow bond is as
    // thick as its neighbours.
    if (stick_style())
        line(pa, pb);
    else
        draw_cylinder(pa, pb, 0.08, 15, 0);
}

// Quarter turns about x for the top view; exact, so turning there and back
// leaves every coordinate as it was.
void turn_about_x(int sign)
{
    // This turns the model's own coordinates, so each -1 call needs a +1 call before other code
    // reads the atoms. For example y = 1, z = 2 becomes y = -2, z = 1 with -1, and +1 brings back
    // y = 1, z = 2. Only swaps and sign changes are used, so no rounding builds up from frame to
    // frame.
    for (int i = 1; i <= natom; ++i) {
        const double y = atoms[i].y, z = atoms[i].z;
        atoms[i].y = sign > 0 ? z : -z;
        atoms[i].z = sign > 0 ? -y : y;
    }
}

void draw_rubber_bands()
{
    // Both corners are turned from window to model coordinates, and the box is drawn flat at z =
    // 0. The first corner is repeated at the end because a line strip does not close itself.
    if (get_rubber_box()) {
        double a[3], m[3];
        unproject(get_anchor_x(), get_anchor_y(), a);
        unproject(get_mouse_x(), get_mouse_y(), m);
        set_colour(COL_GREY);
        glBegin(GL_LINE_STRIP);
        glVertex3d(a[0], a[1], 0.0);
        glVertex3d(m[0], a[1], 0.0);
        glVertex3d(m[0], m[1], 0.0);
        glVertex3d(a[0], m[1], 0.0);
        glVertex3d(a[0], a[1], 0.0);
        glEnd();
    }
    if (get_rubber_line()) {
        const int mx = get_mouse_x(), my = get_mouse_y();
        // The line is left out near the window's edges. In a client area of 800 by 600 it shows
        // for x from 56 to 789 and y from 26 to 589.
        if (mx > 55 && my > 25 && mx < client_w - 10 && my < client_h - 10) {
            double a[3], m[3];
            unproject(get_anchor_x(), get_anchor_y(), a);
            unproject(mx, my, m);
            set_colour(COL_GREY);
            line(a, m);
        }
    }
}

// Matches any part of the renderer string, so a longer name that contains the given one counts
// too. glGetString gives null when no context is current, and the answer is then false.
bool gl_renderer_is(const char* name)
{
    const char* r = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return r != nullptr && std::strstr(r, name) != nullptr;
}

} // namespace

// Spheres come first, then bonds, rubber bands and highlights, then the markers, labels and
// overlays, and the inset last. The inset changes the viewport and, for a while, the atom
// coordinates, so whatever belongs to the main picture has to be drawn before it.
void draw_molecule()
{
    const ViewState& v = viewstate;
    glShadeModel(GL_FLAT);
    glLineWidth(2.0f);
    glFogi(GL_FOG_MODE, GL_LINEAR);
    glFogf(GL_FOG_DENSITY, 0.05f);
    // Linear fog thickens between these two depths: with box_max[2] = 10 it begins at 10 and is
    // complete at 25.
    glFogf(GL_FOG_START, v.box_max[2]);
    glFogf(GL_FOG_END, 2.5f * v.box_max[2]);
    glHint(GL_FOG_HINT, GL_NICEST);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    if (!gl_renderer_is("GeForce3"))
        glEnable(GL_FOG);

    // Atom spheres.
    GLUquadricObj* q = new_sphere_quadric();
    glShadeModel(GL_SMOOTH);
    // Spheres of the tube radius round off the joints where the bond cylinders meet.
    // Ball-and-stick has larger balls at the atoms, so it takes the next block instead.
    if (dispset.tubes && !dispset.ball_stick) {
        for (int i = 1; i <= natom; ++i) {
            if (!atom_visible(i) || is_lone_pair(i))
                continue;
            double p[3];
            atom_point(i, p);
            set_colour(atom_draw_colour(i));
            sphere(q, p, 0.08, 15, 5);
        }
    }
    if (dispset.ball_stick) {
        int slices, stacks;
        ball_tessellation(natom, &slices, &stacks);
        for (int i = 1; i <= natom; ++i) {
            if (!atom_visible(i) || is_lone_pair(i))
                continue;
            double r = atoms[i].vdwrad * vdwset.radfac;
            // set_sphere_radii leaves vdwrad at 0 for atoms without DF_CPK. They get a ball of 0.5
            // here, whereas draw_vdw passes over them.
            if (r == 0.0)
                r = 0.5;
            double p[3];
            atom_point(i, p);
            set_colour(atom_draw_colour(i));
            sphere(q, p, r, slices, stacks);
        }
    }
    gluDeleteQuadric(q);

    const bool batch = stick_style() && !viewstate.printing;
    if (batch) {
        // Shading and lighting are set before glBegin because GL refuses such changes until glEnd.
        glShadeModel(GL_FLAT);
        glDisable(GL_LIGHTING);
        glBegin(GL_LINES);
        line_batch = true;
    }
    // The bond list counts from 0, but the atom numbers in it count from 1. A bond is drawn only
    // when both of its ends are visible.
    for (int k = 0; k < nbond; ++k) {
        const int a = bondlist.ia[k], b = bondlist.ib[k];
        if (atom_visible(a) && atom_visible(b))
            draw_bond(a, b, bondlist.bo[k]);
    }
    if (batch) {
        // From here line() must open its own strips again: the rubber bands and highlights that
        // follow call it outside the batch.
        line_batch = false;
        glEnd();
    }

    draw_rubber_bands();
    if (hilite.atom != 0 || hilite.is_bond != 0 || hilite.query_atom != -1)
        draw_highlights();

    glEnable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    for (int i = 1; i <= natom; ++i) {
        if (!atom_visible(i))
            continue;
        double p[3];
        atom_point(i, p);
        // An atom with nothing in its first neighbour slot has no bond to show where it is, so it
        // gets a ball.
        if (atoms[i].iat[0] == 0 && !is_lone_pair(i))
            draw_atom_ball(p, atoms[i].color, i);
        // In the LBL_BONDSONLY mode just the types from METAL_TYPE up are passed on. In the other
        // modes atom_label decides whether there is a text.
        if (labelmode != LBL_BONDSONLY || atoms[i].type_qfx >= METAL_TYPE) {
            // Tubes pass through the atoms' centres and run on past the
            // label's corner: the label is written over them, not into them.
            const bool over = dispset.tubes && !dispset.vdw && !dispset.ball_stick;
            if (over)
                glDisable(GL_DEPTH_TEST);
            draw_atom_label(i, labelmode);
            if (over)
                glEnable(GL_DEPTH_TEST);
        }
        // selected[i] holds an atom number, not a flag, so the ball goes to atom s, which need not
        // be i. Zero or a number beyond natom draws nothing.
        const int s = selected[i];
        if (s > 0 && s <= natom) {
            double ps[3];
            atom_point(s, ps);
            draw_atom_ball(ps, COL_GREY, s);
        }
        if ((atoms[i].flags & AF_PI) && stick_style()) {
            set_colour(COL_WHITE);
            glRasterPos3dv(p);
            draw_text("~");
        }
    }

    glEnable(GL_LIGHTING);
    for (int k = 0; k < MAXBONDMARKS; ++k) {
        const int a = bond_marks.a[k], b = bond_marks.b[k];
        // Empty slots hold 0 and may lie between filled ones, so the scan goes on past them. The
        // natom test drops pairs that point beyond the present atoms.
        if (a <= 0 || a > natom || b <= 0 || b > natom)
            continue;
        double pa[3], pb[3];
        atom_point(a, pa);
        atom_point(b, pb);
        draw_atom_ball(pa, COL_GREY, a);
        draw_atom_ball(pb, COL_GREY, b);
    }

    if (ffterms.use_hbond && hbondopt)
        draw_hbond_lines();
    if (centroids.count > 0)
        draw_centroids();

    // Restraints: fixed distances in green, fixed angles from end to end in red.
    auto valid = [](int a) { return a >= 1 && a <= natom; };
    // The count is held to the array size, and a restraint with an atom number outside 1 to natom
    // is passed over.
    for (int k = 0; k < fixdist.count && k < MAXFIXDIST; ++k) {
        if (!valid(fixdist.a[k]) || !valid(fixdist.b[k]))
            continue;
        double pa[3], pb[3];
        atom_point(fixdist.a[k], pa);
        atom_point(fixdist.b[k], pb);
        draw_line3d(pa, pb, COL_GREEN);
    }
    for (int k = 0; k < fixang.count && k < MAXFIXANG; ++k) {
        if (!valid(fixang.a[k]) || !valid(fixang.c[k]))
            continue;
        double pa[3], pc[3];
        atom_point(fixang.a[k], pa);
        atom_point(fixang.c[k], pc);
        draw_line3d(pa, pc, COL_RED);
    }

    // Driven torsions of the dihedral driver.
    if (fixtor.count == 1 || fixtor.count == 2) {
        for (int e = 0; e < fixtor.count; ++e) {
            // A first atom of 0 marks an empty entry. Otherwise each valid atom of the four is
            // tagged, d1 for the first torsion and d2 for the second.
            if (fixtor.a[e] == 0)
                continue;
            const int four[4] = {fixtor.a[e], fixtor.b[e], fixtor.c[e], fixtor.d[e]};
            for (int at : four) {
                if (!valid(at))
                    continue;
                double p[3];
                atom_point(at, p);
                set_colour(COL_WHITE);
                glRasterPos3dv(p);
                draw_text(e == 0 ? "d1" : "d2");
            }
        }
    }

    if (stereoset.topview) {
        glShadeModel(GL_FLAT);
        // The inset takes the lower left corner at a quarter of the width and height: 200 by 150
        // pixels in an 800 by 600 window.
        glViewport(0, 0, client_w / 4, client_h / 4);
        // draw_topview_bonds reads the atoms directly, so the model itself is turned for the
        // length of this loop.
        turn_about_x(-1);
        for (int k = 0; k < nbond; ++k) {
            const int a = bondlist.ia[k], b = bondlist.ib[k];
            if (atom_visible(a) && atom_visible(b))
                draw_topview_bonds(a, b, bondlist.bo[k]);
        }
        // The atoms are turned back before draw_dipole reads them, so the arrow is drawn in the
        // inset from the unturned coordinates.
        turn_about_x(+1);
        if (stereoset.dipole)
            draw_dipole();
        glViewport(frame_viewport.x, frame_viewport.y, frame_viewport.w, frame_viewport.h);
    }
}

// The colour is settled in a fixed order: yellow for order 9, then the substructure colour, then
// the eye colour, and last the colours of the two atoms. Only the last case draws several lines
// for a multiple bond.
void draw_bond(int a, int b, int order)
{
    if (is_lone_pair(a) || is_lone_pair(b))
        return;
    // Orders above 9 count as single, as in bond_line_offsets; 9 itself keeps its own branch
    // below.
    if (order > 9)
        order = 1;
    const bool stick = stick_style();
    if (stick) {
        if (!line_batch) {
            glShadeModel(GL_FLAT);
            glDisable(GL_LIGHTING);
        }
    } else {
        glEnable(GL_FOG);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_LIGHTING);
        glShadeModel(GL_SMOOTH);
    }
    const int ca = atoms[a].color, cb = atoms[b].color;
    double pa[3], pb[3];
    atom_point(a, pa);
    atom_point(b, pb);

    if (order == 9) {
        set_colour(COL_YELLOW);
        plain_bond(pa, pb);
    } else if (labelmode == LBL_COLSUB) {
        set_colour(substructure_colour(a));
        plain_bond(pa, pb);
    } else if (stereoset.redgreen) {
        // The eye colour replaces the atom colours, and the bond is a plain line here even in the
        // tube styles.
        set_colour(stereoset.eye_colour);
        line(pa, pb);
    } else {
        double offsets[3];
        const int n = bond_line_offsets(order, offsets);
        // Half the bond vector turned a quarter in the xy plane, so the gap grows with the bond's
        // length on screen. A double bond from (0,0,0) to (1.5,0,0) has perp (0,-0.75,0), and its
        // offsets of 0.06 and -0.06 put the lines at y = -0.045 and 0.045. A bond along z gets a
        // zero vector and its lines coincide.
        const double perp[3] = {(pb[1] - pa[1]) * 0.5, -(pb[0] - pa[0]) * 0.5, 0.0};
        for (int k = 0; k < n; ++k) {
            double ea[3], eb[3], mid[3];
            for (int c = 0; c < 3; ++c) {
                ea[c] = pa[c] + offsets[k] * perp[c];
                eb[c] = pb[c] + offsets[k] * perp[c];
                mid[c] = (ea[c] + eb[c]) * 0.5;
            }
            if (stick) {
                // Equal colours need one piece; otherwise each half, up to the midpoint, takes the
                // colour of its own atom.
                if (ca == cb) {
                    set_colour(ca);
                    line(ea, eb);
                } else {
                    set_colour(ca);
                    line(ea, mid);
                    set_colour(cb);
                    line(mid, eb);
                }
            } else {
                const int caps = order > 1 ? order - 1 : 0;
                if (ca == cb) {
                    set_colour(ca);
                    draw_cylinder(ea, eb, 0.08, 15, caps);
                } else {
                    set_colour(ca);
                    draw_cylinder(ea, mid, 0.08, 15, caps);
                    set_colour(cb);
                    draw_cylinder(mid, eb, 0.08, 15, caps);
                }
            }
        }
    }
    if (stick) {
        glShadeModel(GL_SMOOTH);
        glEnable(GL_LIGHTING);
    }
}

void draw_topview_bonds(int a, int b, int order)
{
    if (is_lone_pair(a) || is_lone_pair(b))
        return;
    int ca = atoms[a].color, cb = atoms[b].color;
    if (stereoset.redgreen)
        ca = cb = stereoset.eye_colour;
    double pa[3], pb[3];
    atom_point(a, pa);
    atom_point(b, pb);
    if (order == 9) {
        set_colour(COL_YELLOW);
        line(pa, pb);
        return;
    }
    const double s = (order == 2 || order == 3) ? 0.035 : 0.0;
    const double perp[3] = {(pb[1] - pa[1]) * 0.5, -(pb[0] - pa[0]) * 0.5, 0.0};
    const int n = (order >= 1 && order <= 8) ? order : 1;
    for (int k = 1; k <= n; ++k) {
        // For a double bond s is 0.035, so k = 1 and 2 give f = -0.0525 and 0.0525; a triple bond
        // adds 0.1575. For other orders s is 0 and the lines fall on top of one another.
        const double f = (k - 1.5) * s * 3.0;
        double ea[3], eb[3], mid[3];
        for (int c = 0; c < 3; ++c) {
            ea[c] = pa[c] + f * perp[c];
            eb[c] = pb[c] + f * perp[c];
            mid[c] = (ea[c] + eb[c]) * 0.5;
        }
        set_colour(ca);
        line(ea, mid);
        set_colour(cb);
        line(mid, eb);
    }
}

// The radii come from set_sphere_radii, which must have run for the present atoms. A radius of 0
// means no sphere, which is how atoms without DF_CPK are kept out. With fewer than two atoms
// nothing is drawn.
void draw_vdw()
{
    if (natom < 2)
        return;
    int slices, stacks;
    vdw_tessellation(natom, &slices, &stacks);
    glEnable(GL_FOG);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glShadeModel(GL_SMOOTH);
    GLUquadricObj* q = new_sphere_quadric();
    for (int i = 1; i <= natom; ++i) {
        if (!atom_visible(i) || is_lone_pair(i))
            continue;
        const double r = atoms[i].vdwrad * vdwset.radfac;
        if (r <= 0.0)
            continue;
        double p[3];
        atom_point(i, p);
        set_colour(sphere_colour(i));
        sphere(q, p, r, slices, stacks);
    }
    gluDeleteQuadric(q);
}

void draw_highlights()
{
    int slices, stacks;
    vdw_tessellation(natom, &slices, &stacks);
    set_colour(COL_WHITE);
    if (hilite.atom > 0 && hilite.atom <= natom) {
        double p[3];
        atom_point(hilite.atom, p);
        GLUquadricObj* q = new_sphere_quadric();
        glShadeModel(GL_SMOOTH);
        // In ball-and-stick this radius is at least 1.3 times the scaled vdwrad, so the white
        // sphere encloses the atom's ball instead of hiding inside it.
        sphere(q, p, highlight_radius(), slices, stacks);
        gluDeleteQuadric(q);
    }
    // is_bond is tested first because clear_hilite leaves the old bond_a and bond_b in place.
    if (hilite.is_bond && hilite.bond_a > 0 && hilite.bond_a <= natom && hilite.bond_b > 0 && hilite.bond_b <= natom) {
        double pa[3], pb[3];
        atom_point(hilite.bond_a, pa);
        atom_point(hilite.bond_b, pb);
        plain_bond(pa, pb);
    }
}

void draw_atom_label(int atom, int mode)
{
    char text[32];
    int colour = COL_WHITE;
    // On 0 the text may not have been written, so it must not be drawn.
    if (!atom_label(atom, mode, text, sizeof text, &colour))
        return;
    // The metal label of the default mode sits at the atom itself.
    const float lift = mode == LBL_BONDSONLY ? 0.0f : label_lift(atom);
    // GL fixes the colour of raster text when the raster position is set, so the colour has to
    // come first.
    set_colour(colour);
    glRasterPos3d(atoms[atom].x, atoms[atom].y, atoms[atom].z + lift);
    draw_text(text);
}

void draw_hbond_lines()
{
    if (dispset.ball_stick)
        return;
    std::vector<std::pair<int, int>> pairs;
    // The pairs are searched afresh on each call, so the lines follow moving atoms. An acceptor
    // with two lone pairs can appear twice with the same hydrogen, and its line is then drawn
    // twice.
    find_hbond_pairs(pairs);
    set_colour(COL_YELLOW);
    for (const auto& [h, e] : pairs) {
        double pa[3], pb[3];
        atom_point(h, pa);
        atom_point(e, pb);
        if (dispset.tubes)
            draw_cylinder(pa, pb, 0.08, 15, 0);
        else
            line(pa, pb);
    }
}

// molprops.dipole only decides whether there is an arrow; its direction and length come from the
// atom charges. Positions weighted by charge are summed into P for positive and N for negative
// atoms, without dividing by the total charge.
void draw_dipole()
{
    if (molprops.dipole == 0.0)
        return;
    glShadeModel(GL_FLAT);
    float P[3] = {0, 0, 0}, N[3] = {0, 0, 0};
    for (int i = 1; i <= natom; ++i) {
        const float qf = static_cast<float>(atoms[i].charge);
        if (qf == 0.0f)
            continue;
        float* acc = qf > 0.0f ? P : N;
        const float w = std::fabs(qf);
        acc[0] += w * static_cast<float>(atoms[i].x);
        acc[1] += w * static_cast<float>(atoms[i].y);
        acc[2] += w * static_cast<float>(atoms[i].z);
    }
    for (int k = 0; k < 3; ++k) {
        // Centres the arrow on the origin, leaving N = -P. With +0.5 at x = 4 and -0.5 at x = 0
        // the sums are 2 and 0, mid is 1, and the ends become 1 and -1.
        const float mid = (P[k] + N[k]) * 0.5f;
        P[k] -= mid;
        N[k] -= mid;
    }
    float H[3], K[3], J[3];
    point_along(0.8f, P, N, H);
    point_along(0.16f, P, N, K);
    point_along(0.24f, P, N, J);
    auto len = [](const float a[3], const float b[3]) {
        return std::sqrt((b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + (b[2] - a[2]) * (b[2] - a[2]));
    };
    const float zero[3] = {0, 0, 0};
    const float L = len(P, N);
    const double dP[3] = {P[0], P[1], P[2]}, dO[3] = {0, 0, 0}, dH[3] = {H[0], H[1], H[2]};
    set_colour(COL_CYAN);
    draw_cylinder(dP, dO, 0.06, 15, 1);
    set_colour(COL_BROWN);
    draw_cylinder(dO, dH, 0.06, 15, 0);

    double m[16];
    bond_rotation_matrix(N[0] - H[0], N[1] - H[1], N[2] - H[2], m);
    // Elements 12 to 14 are the translation of a column-major GL matrix. They move the origin to
    // H, the base of the head, since GLU builds its cylinders from the origin along z.
    m[12] = H[0];
    m[13] = H[1];
    m[14] = H[2];
    GLUquadricObj* q = gluNewQuadric();
    gluQuadricDrawStyle(q, GLU_FILL);
    gluQuadricTexture(q, GL_TRUE);
    glShadeModel(GL_SMOOTH);
    glPushMatrix();
    glMultMatrixd(m);
    // A top radius of 0 makes the cylinder a cone with its tip at N, and the disk closes its open
    // base.
    gluCylinder(q, 0.12, 0.0, len(H, N), 15, 1);
    gluDisk(q, 0.0, 0.12, 15, 1);
    set_colour(COL_CYAN);
    // z runs towards N here, so a negative shift goes back towards the positive end for the
    // collar. The later shift by collar adds to this one and places the second closing disk.
    glTranslatef(0.0f, 0.0f, len(zero, K) - L);
    const float collar = len(K, J);
    gluDisk(q, 0.0, 0.12, 15, 1);
    gluCylinder(q, 0.12, 0.12, collar, 15, 1);
    glTranslatef(0.0f, 0.0f, collar);
    gluDisk(q, 0.0, 0.12, 15, 1);
    glPopMatrix();
    gluDeleteQuadric(q);
}

void draw_dot_surface()
{
    // Each dot is a short stroke along x, which the printer path draws too.
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    // The dot arrays are filled from index 1, so ndots itself is the last valid index.
    for (int k = 1; k <= dotsurf.ndots; ++k) {
        set_colour(dotsurf.colour[k]);
        plot_pen3d(2, dotsurf.x[k], dotsurf.y[k], dotsurf.z[k]);
        plot_pen3d(1, dotsurf.x[k] + 0.05f, dotsurf.y[k], dotsurf.z[k]);
    }
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHTING);
}

void draw_centroids()
{
    // The centres are computed afresh from the atoms as they are drawn.
    update_centroids();
    for (int g = 0; g < centroids.count && g < 10; ++g) {
        // A group without members has no centre to mark.
        if (centroids.nmember[g] <= 0)
            continue;
        const double p[3] = {centroids.x[g], centroids.y[g], centroids.z[g]};
        // Atom 0 means the ball belongs to no atom, for which atom_ball_radius starts from the
        // fixed 0.06 whatever the style.
        draw_atom_ball(p, COL_GREY, 0);
    }
}
