// The reaction-path energy inset of the view: the plot-space operations of
// the inset drawn with OpenGL in the lower left quarter, over the molecule.
#include <windows.h>
#include <GL/gl.h>

#include "graphics/clientsize.h"
#include "graphics/draw.h"
#include "graphics/plots.h"
#include "graphics/view.h"

extern Viewport frame_viewport;

void draw_irc_inset()
{
    const PlotOps ops = irc_inset_ops(ircinset);
    if (ops.empty())
        return;
    GLint mode = GL_MODELVIEW;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    const GLboolean depth = glIsEnabled(GL_DEPTH_TEST), fog = glIsEnabled(GL_FOG), light = glIsEnabled(GL_LIGHTING);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glScalef(0.3f, 0.3f, 1.0f);
    glViewport(0, 0, client_w / 2, client_h / 2);
    // The inset lies over the molecule, unfogged; its lines are flat colour,
    // its marker ball lit like an atom.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    int colour = 0, px = 0, py = 0;
    for (const PlotOp& op : ops) {
        switch (op.kind) {
        case PlotOp::COLOUR: colour = op.x; break;
        case PlotOp::MOVE:
            px = op.x;
            py = op.y;
            break;
        case PlotOp::DRAW:
            draw_plot_line(px, py, op.x, op.y, colour);
            px = op.x;
            py = op.y;
            break;
        case PlotOp::TEXT: draw_plot_text(op.x, op.y, colour, op.text.c_str()); break;
        case PlotOp::BALL:
            if (light)
                glEnable(GL_LIGHTING);
            draw_plot_ball(op.x, op.y, colour);
            glDisable(GL_LIGHTING);
            break;
        }
    }
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glMatrixMode(static_cast<GLenum>(mode));
    glViewport(frame_viewport.x, frame_viewport.y, frame_viewport.w, frame_viewport.h);
    if (depth)
        glEnable(GL_DEPTH_TEST);
    if (fog)
        glEnable(GL_FOG);
    if (light)
        glEnable(GL_LIGHTING);
}
