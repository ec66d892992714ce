// The ribbon, backbone-tube and ring-tube pictures drawn with OpenGL from
// the chains and rings that backbone.cpp traces.
#include <windows.h>
#include <GL/gl.h>

#include "graphics/backbone.h"
#include "graphics/draw.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/colours.h"

namespace {

constexpr double TUBE_RADIUS = 0.08;
constexpr int TUBE_SLICES = 15;

void atom_xyz(int a, double p[3])
{
    p[0] = atoms[a].x;
    p[1] = atoms[a].y;
    p[2] = atoms[a].z;
}

// Two half tubes a -> middle -> b in their colours.
void half_tubes(int a, int b, int colour_a, int colour_b)
{
    double pa[3], pb[3], m[3];
    atom_xyz(a, pa);
    atom_xyz(b, pb);
    for (int i = 0; i < 3; ++i)
        m[i] = (pa[i] + pb[i]) / 2.0;
    set_colour(colour_a);
    draw_cylinder(pa, m, TUBE_RADIUS, TUBE_SLICES, 1);
    set_colour(colour_b);
    draw_cylinder(m, pb, TUBE_RADIUS, TUBE_SLICES, 1);
}

} // namespace

void draw_ribbons()
{
    glShadeModel(GL_SMOOTH);
    const std::vector<RibbonChain> chains = trace_ribbons();
    if (viewstate.printing) {
        // On paper the strands are pen strokes.
        for (const RibbonChain& c : chains) {
            set_colour(c.colour);
            for (const std::vector<float>& strand : c.strands)
                for (size_t j = 0; j + 2 < strand.size(); j += 3)
                    plot_pen3d(j == 0 ? -1 : 1, strand[j], strand[j + 1], strand[j + 2]);
        }
        return;
    }
    glShadeModel(GL_FLAT);
    glDisable(GL_LIGHTING);
    for (const RibbonChain& c : chains) {
        set_colour(c.colour);
        for (const std::vector<float>& strand : c.strands) {
            glBegin(GL_LINE_STRIP);
            for (size_t j = 0; j + 2 < strand.size(); j += 3)
                glVertex3f(strand[j], strand[j + 1], strand[j + 2]);
            glEnd();
        }
    }
    glShadeModel(GL_SMOOTH);
    glEnable(GL_LIGHTING);
}

void draw_backbone_tubes()
{
    // Chains of an earlier structure are never drawn: traced again when the
    // bonds or residues changed.
    refresh_backbone_chains();
    glShadeModel(GL_SMOOTH);
    // Each chain by itself: blue at its first residue, red at its last.
    for (size_t c = 0; c < backbone_starts.size(); ++c) {
        const int first = backbone_starts[c];
        const int end = c + 1 < backbone_starts.size() ? backbone_starts[c + 1] : chain_len;
        for (int i = first; i + 1 < end; ++i) {
            const int a = ch_CA[i], b = ch_CA[i + 1];
            if (a < 1 || a > natom || b < 1 || b > natom)
                continue;
            half_tubes(a, b, i == first ? COL_BLUE : COL_GREY, i == end - 2 ? COL_RED : COL_GREY);
        }
    }
}

void draw_chain_tubes()
{
    const std::vector<std::vector<int>>& rings = tube_rings();
    if (rings.empty())
        return;
    glShadeModel(GL_SMOOTH);
    for (const std::vector<int>& ring : rings) {
        const size_t n = ring.size();
        if (n < 2)
            continue;
        for (size_t j = 0; j + 1 < n; ++j)
            half_tubes(ring[j], ring[j + 1], atoms[ring[j]].color, atoms[ring[j + 1]].color);
        double pa[3], pb[3];
        atom_xyz(ring[n - 1], pa);
        atom_xyz(ring[0], pb);
        set_colour(atoms[ring[n - 1]].color);
        draw_cylinder(pa, pb, TUBE_RADIUS, TUBE_SLICES, 1);
    }
}
