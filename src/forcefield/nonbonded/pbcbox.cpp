// The periodic box record, the image lattice and the minimum image.
#include "forcefield/nonbonded/pbcbox.h"

#include <cmath>
#include <vector>

#include "forcefield/ffield.h"
#include "model/atoms.h"

// Sizes an image lattice from the box edges and the van der Waals cut-off, then wraps difference
// vectors and molecules with it. The edges in the shared record pbcbox must be set before
// setup_lattice, which fills the extents and the image table that min_image reads. wrap_molecules
// needs only the edges, the molecule count and the atoms, and it wraps over one edge, not over the
// lattice extent.
PBCBox pbcbox{};

namespace {
constexpr double kVdwCut = 10.0;   // van der Waals cut-off the lattice is sized for

// Overwrites the multi-cell extents already stored, so that min_image wraps over a single edge
// once the lattice is refused.
void one_cell_per_axis(const double edge[3])
{
    for (int k = 0; k < 3; ++k) {
        pbcbox.ncells[k] = 1;
        pbcbox.ext[k] = edge[k];
        pbcbox.halfext[k] = 0.5 * edge[k];
    }
    pbcbox.ncell = 1;
}
} // namespace

void reset_pbcbox()
{
    pbcbox = PBCBox{};
}

double wrap_into(double v, double period, double half)
{
    if (v > half) {
        // ceil gives the fewest periods that bring v down to half or below: v = 26, period 10,
        // half 5 gives ceil(2.1) = 3 and so -4.
        v -= period * std::ceil((v - half) / period);
        if (v > half)   // rounding of the quotient
            v -= period;
    }
    if (v < -half) {
        v += period * std::ceil((-half - v) / period);
        if (v < -half)
            v += period;
    }
    return v;
}

int setup_lattice(Status& st)
{
    const double edge[3] = {pbcbox.a, pbcbox.b, pbcbox.c};
    // The negated test also takes a NaN edge as no box. use_ewald and use_charge keep their values
    // on this path.
    if (!(edge[0] > 0.0)) {
        ffterms.use_pbc = ffterms.use_minimage = ffterms.use_lattice = 0;
        return 1;
    }
    if (!(edge[1] > 0.0) || !(edge[2] > 0.0)) {
        st.fail("Box edges must be positive", "Solvation Error");
        ffterms.use_pbc = ffterms.use_minimage = ffterms.use_lattice = 0;
        return 0;
    }
    ffterms.use_pbc = 1;
    ffterms.use_minimage = 1;
    ffterms.use_ewald = 1;
    ffterms.use_charge = 0;

    const float cut = static_cast<float>(kVdwCut);
    bool multi = false;
    for (int k = 0; k < 3; ++k) {
        const float h = static_cast<float>(0.5 * edge[k]);
        // Finds the smallest n whose n half edges reach the cut-off. An edge of 8 has h = 4: 10 /
        // 4 truncates to 2, 2 * 4 < 10 raises it to 3, and the extent is 24. An edge of 30 gives
        // 1.
        int n = static_cast<int>(cut / h);
        if (static_cast<float>(n) * h < cut)
            ++n;
        if (n < 1)
            n = 1;
        pbcbox.ncells[k] = n;
        pbcbox.ext[k] = n * edge[k];
        pbcbox.halfext[k] = 0.5 * pbcbox.ext[k];
        multi = multi || n > 1;
    }
    // Any axis of more than one cell needs the image cells summed; a box
    // whose half edges straddle the cut-off is treated like one whose half
    // edges are all below it.
    ffterms.use_lattice = multi ? 1 : 0;
    pbcbox.ncell = 1;
    if (!multi)
        return 1;
    const long cells = static_cast<long>(pbcbox.ncells[0]) * pbcbox.ncells[1] * pbcbox.ncells[2];
    if (cells - 1 > MAXCELL) {
        st.warn("Lattice error- too many cells", "Solvation Error");
        ffterms.use_lattice = 0;
        one_cell_per_axis(edge);
        return 1;
    }
    if (cells - 1 >= MAXCELL) {
        st.warn("Error too many cells in Lattice", "Solvation Error");
        ffterms.use_lattice = 0;
        one_cell_per_axis(edge);
        return 1;
    }
    // Filling starts at entry 1, and ncell ends equal to cells, which is the bound min_image tests
    // its index against.
    for (int i = 0; i < pbcbox.ncells[0]; ++i)
        for (int j = 0; j < pbcbox.ncells[1]; ++j)
            for (int l = 0; l < pbcbox.ncells[2]; ++l) {
                if (i == 0 && j == 0 && l == 0)
                    continue;
                pbcbox.icell[pbcbox.ncell][0] = i;
                pbcbox.icell[pbcbox.ncell][1] = j;
                pbcbox.icell[pbcbox.ncell][2] = l;
                ++pbcbox.ncell;
            }
    return 1;
}

void min_image(double& dx, double& dy, double& dz, int cell)
{
    // The offset must go in before the wrap: with edge 8 and extent 24, dx = 5 and an offset of
    // two edges give 21, which wraps to -3.
    if (cell > 0 && cell < pbcbox.ncell) {
        dx += pbcbox.icell[cell][0] * pbcbox.a;
        dy += pbcbox.icell[cell][1] * pbcbox.b;
        dz += pbcbox.icell[cell][2] * pbcbox.c;
    }
    dx = wrap_into(dx, pbcbox.ext[0], pbcbox.halfext[0]);
    dy = wrap_into(dy, pbcbox.ext[1], pbcbox.halfext[1]);
    dz = wrap_into(dz, pbcbox.ext[2], pbcbox.halfext[2]);
}

void wrap_molecules()
{
    const double edge[3] = {pbcbox.a, pbcbox.b, pbcbox.c};
    if (pbcbox.nmol <= 0 || !(edge[0] > 0.0) || !(edge[1] > 0.0) || !(edge[2] > 0.0))
        return;
    const int nm = pbcbox.nmol;
    std::vector<double> sum(4 * static_cast<std::size_t>(nm), 0.0);
    for (int i = 1; i <= natom; ++i) {
        const int m = atoms[i].molnum;
        if (m < 0 || m >= nm)
            continue;
        double* s = &sum[4 * static_cast<std::size_t>(m)];
        s[0] += atoms[i].mass;
        s[1] += atoms[i].mass * atoms[i].x;
        s[2] += atoms[i].mass * atoms[i].y;
        s[3] += atoms[i].mass * atoms[i].z;
    }
    std::vector<double> shift(3 * static_cast<std::size_t>(nm), 0.0);
    for (int m = 0; m < nm; ++m) {
        const double* s = &sum[4 * static_cast<std::size_t>(m)];
        // Without mass there is no centre, so the shift stays 0.
        if (!(s[0] > 0.0))
            continue;
        for (int k = 0; k < 3; ++k) {
            const double c = s[k + 1] / s[0];
            // nearbyint clears rounding so that the shift is a whole number of edges: a centre at
            // 12 with edge 10 wraps to 2, giving n = 1. One shift per molecule keeps its shape.
            const double n = std::nearbyint((c - wrap_into(c, edge[k], 0.5 * edge[k])) / edge[k]);
            shift[3 * static_cast<std::size_t>(m) + k] = n * edge[k];
        }
    }
    for (int i = 1; i <= natom; ++i) {
        const int m = atoms[i].molnum;
        if (m < 0 || m >= nm)
            continue;
        const double* d = &shift[3 * static_cast<std::size_t>(m)];
        atoms[i].x -= d[0];
        atoms[i].y -= d[1];
        atoms[i].z -= d[2];
    }
}
