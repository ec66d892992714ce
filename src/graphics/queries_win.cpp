// Drawing of the measurement queries in the frame: grey balls on the atoms of
// a query being built, and for placed queries magenta lines from the measured
// points to the label with the value written beside it.
#include <windows.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstdio>

#include "model/colours.h"
#include "graphics/draw.h"
#include "graphics/queries.h"
#include "model/atoms.h"
#include "base/log.h"

namespace {

void queries_gl_state_back()
{
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_FOG);
    glEnable(GL_LIGHTING);
}

// Writes s beside the label, above it when the label lies above the
// reference point, else below; lift is the offset of the line (0.1, 0.4).
void label_text(int e, float lift, bool up, const char* s)
{
    const ViewQueries& q = viewqueries;
    const float dy = up ? lift : -lift;
    set_colour(COL_MAGENTA);
    plot_pen3d(-1, q.labx[e] + 0.1f, q.laby[e] + dy, q.labz[e] + dy);
    draw_text3d(s);
}

} // namespace

void draw_viewqueries()
{
    const ViewQueries& q = viewqueries;
    if (q.count < 0)
        return;
    glShadeModel(GL_FLAT);
    glLineWidth(2.0f);
    glDisable(GL_FOG);
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);

    const int last = std::min(q.count, MAXQUERY - 1);
    for (int e = 0; e <= last; ++e) {
        if (!query_label_placed(e)) {
            for (int k = 0; k < QUERYPTS; ++k) {
                const int a = q.pts[e][k];
                double p[3];
                if (a > 0 && query_point(a, p))
                    draw_atom_ball(p, COL_GREY, a);
            }
            continue;
        }
        // Atoms deleted (or centroid groups removed) since the query was made.
        if (!query_points_valid(e)) {
            if (outfile != nullptr)
                std::fprintf(outfile, "Error query sub %d %d %d %d %d %d\n", e, q.count, q.pts[e][0], q.pts[e][1],
                             q.pts[e][2], q.pts[e][3]);
            queries_gl_state_back();
            return;
        }
        char text[128], text2[64];
        const int kind = query_texts(e, text, sizeof text, text2, sizeof text2);
        if (kind == QUERY_NONE)
            continue;

        const double label[3] = {q.labx[e], q.laby[e], q.labz[e]};
        int ends[2] = {q.pts[e][0], 0};   // the points joined to the label
        switch (kind) {
        case QUERY_DIHEDRAL: ends[1] = q.pts[e][3]; break;
        case QUERY_ANGLE: ends[1] = q.pts[e][2]; break;
        case QUERY_DISTANCE: ends[1] = q.pts[e][1]; break;
        default: break;
        }
        for (int pt : ends) {
            double p[3];
            if (pt != 0 && query_point(pt, p))
                draw_line3d(p, label, COL_MAGENTA);
        }

        double ref[3] = {0.0, 0.0, 0.0};
        query_point(query_reference_point(e), ref);
        const bool up = q.laby[e] > ref[1];
        label_text(e, 0.1f, up, text);
        if (text2[0] != '\0')
            label_text(e, 0.4f, up, text2);
    }
    queries_gl_state_back();
}
