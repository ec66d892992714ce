// The analytical molecular surface: the surface a spherical probe traces when
// rolled over the atom spheres, built exactly as convex faces (pieces of atom
// spheres), saddle faces (pieces of the tori the probe sweeps touching two
// atoms) and concave faces (spherical triangles on the probe touching three),
// then measured face by face into an area and an enclosed volume.
#pragma once

#include <string>
#include <vector>

#include "base/vec3.h"

// Kinds of surface (surfkind).
enum SurfaceKind { SURF_VDW = 1, SURF_ACCESSIBLE = 2, SURF_CONTACT = 3 };

// Settings of the Connolly command (process-wide; reset_surface_settings).
extern int surfkind;        // SurfaceKind, 1 at start
extern double proberad;     // probe radius, Angstrom, 1.4 at start
void reset_surface_settings();

// Counts, sums and totals of one surface.
struct SurfaceMeasure {
    bool ok = true;
    std::string message;           // why not, when !ok
    int nconvex = 0, nsaddle = 0, nconcave = 0;
    double convex_area = 0, convex_volume = 0;
    double saddle_area = 0, saddle_volume = 0;      // before the lens corrections
    double concave_area = 0, concave_volume = 0;    // before the overlap corrections
    double polyhedron_volume = 0;
    double lens_area = 0, lens_volume = 0;          // self-intersecting saddle faces
    double overlap_area = 0;                       // concave area inside other probes (taken off)
    double overlap_volume = 0;                     // region held by overlapping probes (added back)
    std::vector<double> sphere_area;               // convex area of each sphere (0-based)
    double area = 0, volume = 0;
};

// The surface of spheres (centres, radii; a radius of 0 or less takes no
// part) for a probe of radius p (0 gives the surface of the spheres
// themselves). Stateless.
SurfaceMeasure analytic_surface(const std::vector<Vec3>& centre, const std::vector<double>& radius, double p);

// Radius and probe of a kind: kind 1 the van der Waals radii and no probe,
// kind 2 the radii grown by the probe and no probe, kind 3 the radii and the
// probe. The radii are the van der Waals table's for each atom's active
// type; an atom whose type has no radius there (MMFF94's table has none)
// takes its element's van der Waals radius; lone pairs take no part.
// False for any other kind.
bool surface_spheres(int kind, double probe, std::vector<Vec3>& centre, std::vector<double>& radius, double& p);

// The Connolly surface of the current structure for kind and probe: the
// report in the log, the total area and molecular volume in surfres. A kind
// other than 1..3 computes nothing and is no error. When the surface could
// not be made, nothing is written and the result says why.
SurfaceMeasure compute_surface(int kind, double probe);

// The log report of a surface (per-sphere convex areas, face sums, totals).
void write_surface_report(const SurfaceMeasure& m);

// Points on a sphere of radius r about c in rings, as the overlap estimate
// uses them: about n0 requested, the count made returned (955 for 1000).
std::vector<Vec3> sphere_dots(int n0, double r, Vec3 c);
