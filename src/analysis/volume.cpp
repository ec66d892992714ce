// Monte Carlo van der Waals volume: points drawn uniformly in the box around
// the atoms with a fixed-seed generator, counted inside when within some
// atom's radius. Reads atoms (x, y, z, type, atnum) and the van der Waals
// table for metal types; writes surfres.molvolume and molarvolume.
#include "analysis/volume.h"

#include "analysis/symmetry.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "analysis/analysis.h"
#include "analysis/dotsurface.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "model/qfxtypes.h"
#include "../resources/resource.h"
#include "ui/abort.h"

float volume_radius(int i)
{
    const int t = atoms[i].type;
    if (is_metal_type(t))
        return t < MAXPRMTYPE ? vdwprm[t].radius : 0.0f;
    return static_cast<float>(element_vdw_radius(atoms[i].atnum - 1));
}

void compute_volume()
{
    const int n = natom;
    if (n < 1)
        return;
    std::vector<float> r(n + 1), x(n + 1), y(n + 1), z(n + 1);
    for (int i = 1; i <= n; ++i) {
        r[i] = volume_radius(i);
        x[i] = static_cast<float>(atoms[i].x);
        y[i] = static_cast<float>(atoms[i].y);
        z[i] = static_cast<float>(atoms[i].z);
    }
    // Box: the extreme coordinate on each side (the last atom among equals)
    // widened by 1.5 times that atom's radius.
    float lo[3], hi[3];
    std::vector<float>* c[3] = {&x, &y, &z};
    for (int k = 0; k < 3; ++k) {
        int imin = 1, imax = 1;
        for (int i = 1; i <= n; ++i) {
            if ((*c[k])[i] <= (*c[k])[imin]) imin = i;
            if ((*c[k])[i] >= (*c[k])[imax]) imax = i;
        }
        lo[k] = (*c[k])[imin] - VOLUME_MARGIN * r[imin];
        hi[k] = (*c[k])[imax] + VOLUME_MARGIN * r[imax];
        for (int i = 1; i <= n; ++i)
            (*c[k])[i] -= lo[k];
    }
    const float lx = hi[0] - lo[0], ly = hi[1] - lo[1], lz = hi[2] - lo[2];
    const float vbox = lx * ly * lz;
    const long npts = static_cast<long>(VOLUME_DENSITY * vbox);

    // Atoms sorted into cubic cells as wide as the largest radius, so each
    // point is tested against the atoms of its own and the 26 next cells
    // only; a point is inside whichever atom contains it, so the result is
    // the one the test against every atom gives.
    float rmax = 0.0f;
    for (int i = 1; i <= n; ++i)
        rmax = std::max(rmax, r[i]);
    const float cell = std::max(rmax, 0.5f);
    const int nx = std::max(1, static_cast<int>(lx / cell) + 1), ny = std::max(1, static_cast<int>(ly / cell) + 1),
              nz = std::max(1, static_cast<int>(lz / cell) + 1);
    auto cell_of = [cell](float v, int count) { return std::clamp(static_cast<int>(v / cell), 0, count - 1); };
    std::vector<int> start(static_cast<size_t>(nx) * ny * nz + 1, 0), members;
    std::vector<int> home(n + 1, -1);
    for (int i = 1; i <= n; ++i)
        if (r[i] > 0.0f) {
            home[i] = (cell_of(z[i], nz) * ny + cell_of(y[i], ny)) * nx + cell_of(x[i], nx);
            ++start[home[i] + 1];
        }
    for (size_t k = 1; k < start.size(); ++k)
        start[k] += start[k - 1];
    members.resize(start.back());
    {
        std::vector<int> fill(start.begin(), start.end() - 1);
        for (int i = 1; i <= n; ++i)
            if (home[i] >= 0)
                members[fill[home[i]]++] = i;
    }

    set_abort_flag(0);
    VolumeRandom rng{VOLUME_SEED};
    long total = 0, inside = 0;
    for (long j = 0; j < npts; ++j) {
        const float px = static_cast<float>(rng.next()) / 32767.0f * lx;
        const float py = static_cast<float>(rng.next()) / 32767.0f * ly;
        const float pz = static_cast<float>(rng.next()) / 32767.0f * lz;
        ++total;
        if (j % 200 == 0) {
            char key = 0;
            poll_abort(&key);
            if (get_abort_flag())
                return;
        }
        const int cx = cell_of(px, nx), cy = cell_of(py, ny), cz = cell_of(pz, nz);
        bool in = false;
        for (int kz = std::max(0, cz - 1); kz <= std::min(nz - 1, cz + 1) && !in; ++kz)
            for (int ky = std::max(0, cy - 1); ky <= std::min(ny - 1, cy + 1) && !in; ++ky)
                for (int kx = std::max(0, cx - 1); kx <= std::min(nx - 1, cx + 1) && !in; ++kx) {
                    const int c = (kz * ny + ky) * nx + kx;
                    for (int m = start[c]; m < start[c + 1]; ++m) {
                        const int i = members[m];
                        const float ri = r[i];
                        const float dx = px - x[i];
                        if (std::fabs(dx) > ri) continue;
                        const float dy = py - y[i];
                        if (std::fabs(dy) > ri) continue;
                        const float dz = pz - z[i];
                        if (std::fabs(dz) > ri) continue;
                        if (std::sqrt(dx * dx + dy * dy + dz * dz) <= ri) {
                            in = true;
                            break;
                        }
                    }
                }
        if (in)
            ++inside;
    }
    // A box too small to hold a single sample has no measurable volume.
    const float vol = total > 0 ? static_cast<float>(inside) / static_cast<float>(total) * vbox : 0.0f;
    surfres.molvolume = vol;
    surfres.molarvolume = vol * MOLAR_FACTOR;
}

void volume_command(int)
{
    if (natom <= 1)
        return;
    JobScope job;
    compute_volume();
    show_volume();
}

namespace {
const CommandEntry ANALYSIS_COMMANDS[] = {
    {CMD_VOLUME, volume_command},
    {CMD_ASSIGN_SYM, assign_symmetry_command},
};
} // namespace

CommandTable analysis_commands() { return ANALYSIS_COMMANDS; }
