// GL selection-mode picking in the main view: the pick targets are drawn
// once more through a pick matrix around the mouse point under their own
// names, and the nearest hit record decides (choose_pick_hit).
#include <windows.h>
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdint>

#include "graphics/pick.h"
#include "graphics/view.h"
#include "model/atoms.h"

namespace {

void target_sphere(GLUquadricObj* q, double x, double y, double z, double r)
{
    glPushMatrix();
    glTranslated(x, y, z);
    gluSphere(q, r, 25, 10);
    glPopMatrix();
}

void draw_bond_targets(GLUquadricObj* q)
{
    for (int k = 0; k < nbond && k < MAXBOND; ++k) {
        if (!pick_bond_target(k))
            continue;
        const Atom& a = atoms[bondlist.ia[k]];
        const Atom& b = atoms[bondlist.ib[k]];
        glLoadName(static_cast<GLuint>(k));
        target_sphere(q, (a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5, PICK_BOND_RADIUS);
    }
}

void draw_atom_targets(GLUquadricObj* q, int name_base)
{
    for (int i = 1; i <= natom && i < MAXATOM; ++i) {
        if (!pick_atom_target(i))
            continue;
        glLoadName(static_cast<GLuint>(name_base + i));
        target_sphere(q, atoms[i].x, atoms[i].y, atoms[i].z, PICK_ATOM_RADIUS);
    }
}

// One pick pass. y is counted down from the top of the square drawing region,
// whose top edge is the top of the current viewport.
int run_pick(PickTargets targets, int kind, int x, int y, int out[4])
{
    for (int k = 0; k < 4; ++k)
        out[k] = 0;
    if (natom < 1 || wglGetCurrentContext() == nullptr)
        return PICKED_NOTHING;
    const int bonds = nbond > 0 ? nbond : 0;

    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);
    GLuint buf[PICK_BUFFER_WORDS];
    glSelectBuffer(PICK_BUFFER_WORDS, buf);
    glRenderMode(GL_SELECT);
    glInitNames();
    glPushName(0);

    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluPickMatrix(x, vp[1] + vp[3] - y, 0.5, 0.5, vp);
    const ViewState& v = viewstate;
    glOrtho(v.box_min[0], v.box_max[0], v.box_min[1], v.box_max[1], 3.0 * v.box_min[2], 3.0 * v.box_max[2]);
    if (zoom != 1.0f)
        glScalef(zoom, zoom, zoom);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();

    GLUquadricObj* q = gluNewQuadric();
    gluQuadricDrawStyle(q, GLU_FILL);
    gluQuadricOrientation(q, GLU_OUTSIDE);
    gluQuadricNormals(q, GLU_SMOOTH);
    glShadeModel(GL_SMOOTH);
    if (targets != PICK_ATOMS)
        draw_bond_targets(q);
    if (targets == PICK_ATOMS_OR_BONDS)
        draw_atom_targets(q, bonds);
    else if (targets == PICK_ATOMS)
        draw_atom_targets(q, 0);
    gluDeleteQuadric(q);

    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    const GLint hits = glRenderMode(GL_RENDER);   // negative when the buffer overflowed
    static_assert(sizeof(GLuint) == sizeof(uint32_t));
    return choose_pick_hit(reinterpret_cast<const uint32_t*>(buf), PICK_BUFFER_WORDS, hits, targets, kind, bonds,
                           natom, out);
}

} // namespace

int pick_atom_or_bond(int kind, int x, int y, int out[4]) { return run_pick(PICK_ATOMS_OR_BONDS, kind, x, y, out); }

int pick_atom(int kind, int x, int y, int out[4]) { return run_pick(PICK_ATOMS, kind, x, y, out); }

int pick_bond(int kind, int x, int y, int out[4]) { return run_pick(PICK_BONDS, kind, x, y, out); }
