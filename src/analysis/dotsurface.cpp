// Dot surface by slices and chords, and the random-point surface area with
// its saturated, unsaturated and polar parts. The area classes are read by
// QFX type: by atomic number carbon, nitrogen and oxygen would all be polar.
#include "analysis/dotsurface.h"

#include <cassert>
#include <cmath>
#include <cstdio>

#include "analysis/analysis.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "model/colours.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "model/qfxtypes.h"
#include "ui/msgbox.h"

namespace {
// The values follow the member order of DotSettings: kind, probe, spacing, points, passes, atoms.
constexpr DotSettings kDotStart = {1, 1, 0.25f, 500, 10, 0};
} // namespace

DotSettings dotset = kDotStart;
DotSurface dotsurf = {0, 0, {}, {}, {}, {}};
std::vector<AreaPoint> areapoints;

void reset_dot_settings()
{
    // The area estimate's points and passes are kept.
    dotset.kind = kDotStart.kind;
    dotset.probe = kDotStart.probe;
    dotset.atoms = kDotStart.atoms;
    dotset.spacing = kDotStart.spacing;
}

void drop_dot_surface()
{
    if (dotsurf.ndots > 0)
        free_dot_surface();
}

void reset_dot_state()
{
    dotset = kDotStart;
    free_dot_surface();
    areapoints.clear();
}

namespace {

constexpr double TURN_DEG = 75.0;
constexpr double PI_D = 3.14159265358979323846;
constexpr float PI_F = 3.14159f;   // the area estimate's angles use this
constexpr unsigned AREA_SEED = 1234;
// The largest value Rand15 returns, so next() / RAND_TOP runs from 0 to 1 with both ends included.
constexpr int RAND_TOP = 32767;

// Area classes by QFX type 1..103: 1 saturated, 2 unsaturated, 3 polar.
constexpr int CLASS_TABLE[103] = {
    1, 2, 3, 2, 1, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1, 3, 3, 3, 1, 3, 3, 1, 3, 3, 3, 3, 3, 3, 3, 3, 1, 1, 1, 1, 1,
    1, 3, 3, 3, 2, 3, 3, 3, 3, 1, 3, 3, 1, 1, 1, 1, 1, 3, 1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,
};

// The 15-bit generator of the runtime library the area figures were first
// made with, so that every build gives the same points.
struct Rand15 {
    unsigned state;
    int next()
    {
        // The product must wrap as unsigned arithmetic, and bits 16 to 30 form the result. From
        // the seed 1234 the state becomes 266623053 and the first number is 4068.
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7fff);
    }
};

double vdw_radius_of_type(int t) { return (t > 0 && t < MAXPRMTYPE) ? vdwprm[t].radius : 0.0; }

// Dot colour by electrostatic potential.
int potential_colour(double v)
{
    if (v < -10.0)
        return COL_RED;
    if (v < -6.0)
        return COL_PINK;
    if (v < -2.0)
        return COL_BROWN;
    if (v < 2.0)
        return COL_GREY;
    if (v < 6.0)
        return COL_GREEN;
    if (v < 10.0)
        return COL_CYAN;
    return COL_BLUE;
}

} // namespace

// The limits 0.101 and 0.151 lie just above the round spacings, so 0.1 and 0.15 fall in the finer
// band despite float rounding. A spacing of exactly 0.2 gets 400.
int dots_per_atom(float s)
{
    if (s < 0.101f)
        return 1200;
    if (s < 0.151f)
        return 800;
    if (s < 0.2f)
        return 600;
    return 400;
}

int area_class(int t) { return (t >= 1 && t <= 103) ? CLASS_TABLE[t - 1] : 0; }

void free_dot_surface()
{
    dotsurf.ndots = 0;
    dotsurf.dotcap = 0;
    dotsurf.colour.clear();
    dotsurf.x.clear();
    dotsurf.y.clear();
    dotsurf.z.clear();
}

void shift_dot_surface(double dx, double dy, double dz)
{
    for (int k = 1; k <= dotsurf.ndots; ++k) {
        dotsurf.x[k] = static_cast<float>(dotsurf.x[k] + dx);
        dotsurf.y[k] = static_cast<float>(dotsurf.y[k] + dy);
        dotsurf.z[k] = static_cast<float>(dotsurf.z[k] + dz);
    }
}

void turn_dot_surface(const double m[3][3])
{
    for (int k = 1; k <= dotsurf.ndots; ++k) {
        // All three old coordinates are copied first, because each row of the product needs them
        // after x has been overwritten.
        const double x = dotsurf.x[k], y = dotsurf.y[k], z = dotsurf.z[k];
        dotsurf.x[k] = static_cast<float>(m[0][0] * x + m[0][1] * y + m[0][2] * z);
        dotsurf.y[k] = static_cast<float>(m[1][0] * x + m[1][1] * y + m[1][2] * z);
        dotsurf.z[k] = static_cast<float>(m[2][0] * x + m[2][1] * y + m[2][2] * z);
    }
}

// The kind, spacing, probe and atom tests repeat those of build_dot_surface and must change
// together with them, or the view's margin no longer fits the spheres. DF_DOTS is not looked at,
// so unmarked atoms count too.
double largest_dot_sphere()
{
    const int kind = dotset.kind;
    if ((kind != 1 && kind != 2) || !(dotset.spacing > 0.0) || natom < 1)
        return 0.0;
    const double p = (kind == 1 && dotset.probe == 2) ? PROBE_RADIUS : 0.0;
    double rmax = 0.0;
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[i];
        if (a.type == 0 || (kind == 1 && a.type_qfx == LONE_PAIR))
            continue;
        rmax = std::fmax(rmax, (kind == 2) ? 2.0 : vdw_radius_of_type(a.type) + p);
    }
    return rmax;
}

void build_dot_surface()
{
    free_dot_surface();
    const int kind = dotset.kind;
    if (kind != 1 && kind != 2)
        return;
    const double s = dotset.spacing;
    if (!(s > 0.0) || natom < 1)
        return;
    // 100 atoms at a spacing of 0.25 get 40000 dots. The arrays are one longer because dots are
    // numbered from 1.
    dotsurf.dotcap = natom * dots_per_atom(dotset.spacing);
    dotsurf.colour.assign(static_cast<size_t>(dotsurf.dotcap) + 1, 0);
    dotsurf.x.assign(static_cast<size_t>(dotsurf.dotcap) + 1, 0.0f);
    dotsurf.y.assign(static_cast<size_t>(dotsurf.dotcap) + 1, 0.0f);
    dotsurf.z.assign(static_cast<size_t>(dotsurf.dotcap) + 1, 0.0f);

    const double p = (kind == 1 && dotset.probe == 2) ? PROBE_RADIUS : 0.0;
    // The scan runs in a frame turned about x, so that the slices do not lie
    // along the view's own axes; the dots are turned back as they are stored.
    const double c75 = std::cos(TURN_DEG * PI_D / 180.0), s75 = std::sin(TURN_DEG * PI_D / 180.0);
    const size_t n1 = static_cast<size_t>(natom) + 1;
    // ty and tz are the turned coordinates, r the sphere radius, and f the radius of the circle
    // that the current slice cuts from the sphere. The turned coordinates are set even for atoms
    // left out of the surface, since the potential sums over every charge.
    std::vector<double> ty(n1), tz(n1), r(n1, 0.0), f(n1, 0.0);
    std::vector<char> used(n1, 0), marked(n1, 0);
    double zmin = 1e30, zmax = -1e30, ymin = 1e30, ymax = -1e30;
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[i];
        ty[i] = a.y * c75 - a.z * s75;
        tz[i] = a.y * s75 + a.z * c75;
        if (a.type == 0 || (kind == 1 && a.type_qfx == LONE_PAIR))
            continue;
        used[i] = 1;
        marked[i] = (a.flags & DF_DOTS) ? 1 : 0;
        zmin = std::fmin(zmin, tz[i]);
        zmax = std::fmax(zmax, tz[i]);
        ymin = std::fmin(ymin, ty[i]);
        ymax = std::fmax(ymax, ty[i]);
        r[i] = (kind == 2) ? 2.0 : vdw_radius_of_type(a.type) + p;
    }
    // The limits are still crossed only if no atom passed the tests above; ndots then stays 0.
    if (zmin > zmax)
        return;
    // The scan reaches 2.25 + p beyond the outermost centres, so spheres up to that radius are
    // covered whole. The lower z limit has an extra s because the first slice lies at zmin + s.
    zmin -= 2.25 + p + s;
    zmax += p + 2.25;
    ymin -= 2.25 + p + s;
    ymax += p + 2.25;

    // Applies the inverse of the 75 degree turn, so dots are kept in model coordinates. Once
    // dotcap is reached, further dots are dropped silently.
    auto store = [&](int colour, double x, double y, double z) {
        if (dotsurf.ndots >= dotsurf.dotcap)
            return;
        int k = ++dotsurf.ndots;
        dotsurf.colour[k] = colour;
        dotsurf.x[k] = static_cast<float>(x);
        dotsurf.y[k] = static_cast<float>(y * c75 + z * s75);
        dotsurf.z[k] = static_cast<float>(z * c75 - y * s75);
    };
    // A turn about x leaves x and all distances unchanged, so x is compared directly. The sum is
    // negated: a lone charge of +0.1 at distance 2.0 gives -0.05 * 240 = -12, which is red.
    // Charges closer than 0.001 are skipped to avoid dividing by almost zero.
    auto potential = [&](double x, double y, double z) {
        // y, z in the turned frame: compare with the atoms turned alike.
        double v = 0.0;
        for (int k = 1; k <= natom; ++k) {
            if (atoms[k].charge == 0.0)
                continue;
            double d = std::sqrt((atoms[k].x - x) * (atoms[k].x - x) + (ty[k] - y) * (ty[k] - y) +
                                 (tz[k] - z) * (tz[k] - z));
            if (d > 0.001)
                v -= atoms[k].charge / d;
        }
        return 240.0 * v;
    };

    // The 1e-9 keeps rounding from losing the last slice when the range is an exact multiple of s.
    // One atom without probe at spacing 0.25 gives a range of 4.75, so 4.5 / 0.25 + 1 = 19 slices,
    // from 2.25 below its centre to 2.25 above.
    const int nz = static_cast<int>(std::floor((zmax - zmin - s) / s + 1e-9)) + 1;
    const int ny = static_cast<int>(std::floor((ymax - ymin) / s + 1e-9)) + 1;
    for (int iz = 0; iz < nz; ++iz) {
        const double z = zmin + s + iz * s;
        bool any = false;
        for (int i = 1; i <= natom; ++i) {
            double dz = z - tz[i];
            // A sphere of radius 2.0 cut 1.2 from its centre gives a circle of radius 1.6.
            // Unmarked atoms get 0, so they neither carry dots nor bury those of others.
            f[i] = (marked[i] && std::fabs(dz) < r[i]) ? std::sqrt(r[i] * r[i] - dz * dz) : 0.0;
            any = any || f[i] > 0.0;
        }
        if (!any)
            continue;
        for (int iy = 0; iy < ny; ++iy) {
            const double y = ymin + iy * s;
            for (int i = 1; i <= natom; ++i) {
                if (!(f[i] > 0.0) || !(std::fabs(y - ty[i]) < f[i]))
                    continue;
                const double dy = y - ty[i];
                // Half the chord that this scan line cuts from the circle; its two ends are the
                // candidate dots. With f 1.6 and dy 0.96, c is 1.28.
                const double c = std::sqrt(f[i] * f[i] - dy * dy);
                const double ends[2] = {atoms[i].x - c, atoms[i].x + c};
                bool buried[2] = {false, false};
                // An end inside the circle of another atom is buried. All points here share one
                // slice, so testing against the circle is the same as testing against the sphere.
                // The search stops once both ends are gone.
                for (int m = 1; m <= natom && !(buried[0] && buried[1]); ++m) {
                    if (m == i || !(f[m] > 0.0))
                        continue;
                    const double ym = (ty[m] - y) * (ty[m] - y);
                    for (int e = 0; e < 2; ++e)
                        if (!buried[e] && f[m] * f[m] > (atoms[m].x - ends[e]) * (atoms[m].x - ends[e]) + ym)
                            buried[e] = true;
                }
                for (int e = 0; e < 2; ++e) {
                    if (buried[e])
                        continue;
                    int colour;
                    if (kind == 1)
                        colour = atoms[i].type >= METAL_TYPE ? COL_GREY : element_colour(atoms[i].atnum - 1);
                    else
                        colour = potential_colour(potential(ends[e], y, z));
                    store(colour, ends[e], y, z);
                }
            }
        }
    }
}

// Each atom's area is its full sphere times the exposed share of weighted random points, averaged
// over the passes. The radii come from the element, not from the type parameters used for the
// dots, and no probe is added.
void surface_area(int draw)
{
    areapoints.clear();
    const size_t n1 = static_cast<size_t>(natom) + 1;
    std::vector<float> rad(n1, 0.0f);
    for (int i = 1; i <= natom; ++i)
        rad[i] = static_cast<float>(element_vdw_radius(atoms[i].atnum - 1));
    // A value out of range is replaced in dotset itself, so the default also holds for later
    // calls.
    if (dotset.points < 1 || dotset.points > 49999)
        dotset.points = 500;
    if (dotset.passes < 1 || dotset.passes > 99)
        dotset.passes = 10;

    // Neighbours whose spheres overlap, found once for all passes.
    std::vector<std::vector<int>> near(n1);
    for (int i = 1; i <= natom; ++i) {
        if (!(atoms[i].flags & DF_DOTS) || atoms[i].type_qfx == lptype)
            continue;
        for (int m = 1; m <= natom; ++m) {
            // Burying atoms need not carry DF_DOTS: a marked part is still covered by its unmarked
            // surroundings, unlike in build_dot_surface.
            if (m == i || atoms[m].type_qfx == LONE_PAIR)
                continue;
            double dx = atoms[i].x - atoms[m].x, dy = atoms[i].y - atoms[m].y, dz = atoms[i].z - atoms[m].z;
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < rad[i] + rad[m])
                near[i].push_back(m);
        }
    }

    // Seeded once per call, outside the pass loop. Seeding inside it would give every pass the
    // same points and make the averaging pointless.
    Rand15 rng{AREA_SEED};
    for (int pass = 1; pass <= dotset.passes; ++pass) {
        double sum[4] = {0.0, 0.0, 0.0, 0.0};   // total, saturated, unsaturated, polar
        for (int i = 1; i <= natom; ++i) {
            const Atom& a = atoms[i];
            if (!(a.flags & DF_DOTS) || a.type_qfx == lptype)
                continue;
            const float ri = rad[i];
            double wtotal = 0.0, wexposed = 0.0;
            for (int k = 0; k < dotset.points; ++k) {
                // theta must be drawn before phi, since swapping them changes the points and so
                // the areas. PI_F is slightly below pi, so sin(theta) does not go negative.
                const float theta = static_cast<float>(rng.next()) / RAND_TOP * PI_F;
                const float phi = static_cast<float>(rng.next()) / RAND_TOP * 2.0f * PI_F;
                // Evenly drawn theta crowds points at the poles. The weight sin(theta) makes up
                // for this, while ri * ri cancels in the ratio below.
                const float w = std::sin(theta) * ri * ri;
                wtotal += w;
                const float px = static_cast<float>(a.x) + ri * std::sin(theta) * std::cos(phi);
                const float py = static_cast<float>(a.y) + ri * std::sin(theta) * std::sin(phi);
                const float pz = static_cast<float>(a.z) + ri * std::cos(theta);
                bool buried = false;
                for (int m : near[i]) {
                    const float dx = px - static_cast<float>(atoms[m].x);
                    const float dy = py - static_cast<float>(atoms[m].y);
                    const float dz = pz - static_cast<float>(atoms[m].z);
                    if (std::sqrt(dx * dx + dy * dy + dz * dz) < rad[m]) {
                        buried = true;
                        break;
                    }
                }
                if (buried)
                    continue;
                wexposed += w;
                // Points of all passes are collected, so 10 passes of 500 can leave up to 5000 per
                // atom.
                if (draw == 1)
                    areapoints.push_back({px, py, pz, element_colour(a.atnum - 1)});
            }
            // An atom of radius 0 has no weight at all, and the division below would be 0 / 0.
            if (wtotal <= 0.0)
                continue;
            // With ri 1.5 the sphere has 28.27 square Angstrom; if 0.4 of the weight is exposed,
            // the atom adds 11.31.
            const double area = 4.0 * PI_D * ri * ri * wexposed / wtotal;
            sum[0] += area;
            // Class 0 atoms count in the total only, so the three parts can add up to less than
            // it.
            const int cls = area_class(a.type_qfx);
            if (cls > 0)
                sum[cls] += area;
        }
        float* out[4] = {&surfres.total, &surfres.saturated, &surfres.unsaturated, &surfres.polar};
        // A running mean: the first pass overwrites the previous results, later ones are weighted
        // in. Passes of 100, 104 and 108 give 100, then 102, then (102 * 2 + 108) / 3 = 104.
        for (int k = 0; k < 4; ++k)
            *out[k] = pass == 1 ? static_cast<float>(sum[k])
                                : static_cast<float>((*out[k] * (pass - 1) + sum[k]) / pass);
    }
}

// Only formats the volumes already held in surfres, so they must have been computed before the
// call.
void show_volume()
{
    char msg[128];
    std::snprintf(msg, sizeof msg, "Molecular Vol: %7.2f Cubic Ang\nMolar Volume: %7.2f Cubic Cm",
                  static_cast<double>(surfres.molvolume), static_cast<double>(surfres.molarvolume));
    show_info(msg, "Volume Results");
}
