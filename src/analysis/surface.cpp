// The Connolly command's surface of the current structure: spheres from the
// atom table and the van der Waals table by surface kind, the analytical
// surface, its report in the log and the totals in surfres.
// Reads atoms (x, y, z, type) and vdwprm; writes surfres.total, molvolume.
#include "analysis/surface.h"

#include <algorithm>

#include "analysis/analysis.h"
#include "base/log.h"
#include "forcefield/params/params.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "model/qfxtypes.h"

int surfkind = SURF_VDW;
double proberad = 1.4;

void reset_surface_settings()
{
    surfkind = SURF_VDW;
    proberad = 1.4;
}

bool surface_spheres(int kind, double probe, std::vector<Vec3>& centre, std::vector<double>& radius, double& p)
{
    if (kind < SURF_VDW || kind > SURF_CONTACT)
        return false;
    centre.resize(natom);
    radius.resize(natom);
    p = kind == SURF_CONTACT ? probe : 0.0;
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[i];
        centre[i - 1] = {a.x, a.y, a.z};
        const int t = a.type;
        double r = (t > 0 && t < MAXPRMTYPE) ? static_cast<double>(vdwprm[t].radius) : 0.0;
        // Force fields whose table has no radii (MMFF94's "vdwmmff" rows,
        // or types of another field than the loaded one) give a real atom its
        // element's van der Waals radius, as the Volume command uses: every
        // atom with a radius of zero would leave no surface at all.
        if (r <= 0.0 && a.atnum >= 1)
            r = element_vdw_radius(a.atnum - 1);
        // A zero (or negative) radius takes the atom out of the surface, and
        // so does a lone pair: it is no atom, and the surface must not change
        // with whether QFX's lone pairs are there.
        if (r <= 0.0 || a.atnum < 1 || a.type_qfx == LONE_PAIR)
            r = 0.0;
        else if (kind == SURF_ACCESSIBLE)
            r += probe;
        radius[i - 1] = r;
    }
    return true;
}

void write_surface_report(const SurfaceMeasure& m)
{
    log_line("Convex Surface Area for Each Atom:\n");
    const int n = static_cast<int>(m.sphere_area.size());
    for (int c = 0; c < n; c += 5) {
        if (c + 5 <= n) {
            log_line("  %d    %f    %d   %f   %d    %f    %d   %f  %d    %f\n", c + 1, m.sphere_area[c], c + 2,
                     m.sphere_area[c + 1], c + 3, m.sphere_area[c + 2], c + 4, m.sphere_area[c + 3], c + 5,
                     m.sphere_area[c + 4]);
            continue;
        }
        // The last, shorter line: only the atoms there are.
        static const char* const gap[5] = {"  ", "    ", "   ", "   ", "    "};
        static const char* const sep[5] = {"    ", "    ", "   ", "    ", "   "};
        for (int k = c; k < n; ++k)
            log_line("%s%d%s%f", gap[k - c], k + 1, sep[k - c], m.sphere_area[k]);
        log_line("\n");
    }
    log_line("\nConvex Faces:   %d     Area:    %8.3f    Volume:    %8.3f\n", m.nconvex, m.convex_area, m.convex_volume);
    log_line("Saddle Faces:   %d     Area:    %8.3f    Volume:    %8.3f\n", m.nsaddle, m.saddle_area, m.saddle_volume);
    log_line("Concave Faces:  %d     Area:    %8.3f    Volume:    %8.3f\n", m.nconcave, m.concave_area,
             m.concave_volume);
    log_line("Burried Polyhedra:                       Volume:    %8.3f\n", m.polyhedron_volume);
    log_line("\nTotal Area:    %8.3f\n", m.area);
    log_line("Total Volume:  %8.3f\n", m.volume);
}

SurfaceMeasure compute_surface(int kind, double probe)
{
    std::vector<Vec3> centre;
    std::vector<double> radius;
    double p = 0.0;
    if (!surface_spheres(kind, probe, centre, radius, p))
        return SurfaceMeasure{};
    SurfaceMeasure m = analytic_surface(centre, radius, p);
    write_surface_report(m);
    surfres.total = static_cast<float>(m.area);
    surfres.molvolume = static_cast<float>(m.volume);
    return m;
}
