// Measuring of the analytical molecular surface: every face's area and the
// volume of its cone or wedge down to the atom centres, the polyhedron of
// atom centres under the concave faces, the lens where a saddle face cuts
// itself and where probe spheres overlap, and the totals.
#include <algorithm>
#include <cmath>

#include "analysis/surface.h"
#include "analysis/surface_faces.h"

namespace surf {

namespace {

// Turns finished face tables into areas and volumes. analytic_surface fills Faces through
// build_faces, then runs each measure function over its own table and adds the results to the
// totals. The convex, saddle and concave measures treat one face at a time with closed formulas.
// overlap_corrections looks at all concave faces together, because its terms come from pairs of
// probes: it first gives both faces of a pair an analytic lens, then replaces the result with sums
// over dots from sphere_dots where the pair formula doesn't fit. Concave face k and probe k must
// describe the same probe position throughout.
constexpr double PI = 3.141592653589793;
constexpr double TWO_PI = 2.0 * PI;

// Whether circle (centre c, radius rc, unit axis w) has its centre on the
// inner side of the plane (point q, normal nrm), and where it meets it.
bool circle_plane(Vec3 c, double rc, Vec3 w, Vec3 q, Vec3 nrm, bool& inner, Vec3& x1, Vec3& x2)
{
    // Set before any return, so callers may use it even when the result is false; x1 and x2 are
    // written only on true. Inner means the side the normal points away from.
    inner = dot(q - c, nrm) > 0.0;
    Vec3 s = cross(nrm, w);
    double l = norm(s);
    if (l == 0.0)
        return false;
    s = (1.0 / l) * s;
    // v lies in the circle's plane, square to the line where the two planes meet, so the step from
    // c to that line is a single signed length t along v.
    Vec3 v = cross(w, s);
    l = norm(v);
    if (l == 0.0)
        return false;
    v = (1.0 / l) * v;
    const double sv = dot(v, nrm);
    if (sv == 0.0)
        return false;
    const double t = dot(q - c, nrm) / sv;
    if (std::fabs(t) > rc)
        return false;
    const Vec3 m = c + t * v;
    // Half the chord: with rc = 5 and t = 3, h = 4. A plane that just touches the circle gives h =
    // 0 and still counts as meeting it, with x1 equal to x2.
    const double h = std::sqrt(std::max(0.0, rc * rc - t * t));
    x1 = m - h * s;
    x2 = m + h * s;
    return true;
}

int partner_of(const Faces& f, const Circle& c)
{
    const Torus& t = f.tori[c.torus];
    return t.a == c.atom ? t.b : t.a;
}

// Uses the Gauss-Bonnet theorem: area / r^2 = 2 pi chi, less the corner turns V and the boundary's
// curvature sum G. For one whole circle with r = 2 whose centre lies 1 towards the partner, chi =
// 1, V = 0 and G = -pi, so the area is 4 * 3 pi = 12 pi out of the sphere's 16 pi.
void measure_convex_face(const Faces& f, const ConvexFace& face, double& area, double& volume)
{
    const Vec3 aa = f.a[face.atom];
    const double r = f.r[face.atom];
    // Each cycle cuts one hole in a sphere, whose chi is 2. An atom with no cycles keeps 2 and
    // comes out as the full 4 pi r^2.
    const double chi = face.cycles.empty() ? 2.0 : 2.0 - static_cast<double>(face.cycles.size());
    double G = 0.0, V = 0.0;
    for (const std::vector<int>& cyc : face.cycles) {
        Vec3 first_ts{}, first_nu{}, prev_te{};
        const bool corners = cyc.size() >= 2;
        for (std::size_t k = 0; k < cyc.size(); ++k) {
            const ConvexEdge& e = f.xedges[cyc[k]];
            const Circle& c = f.circles[e.circle];
            const Vec3 u = unit3(f.a[partner_of(f, c)] - aa);
            // Geodesic curvature of the circle on the sphere, negative when the circle's centre
            // lies towards the partner atom and zero on a great circle.
            const double geo = -dot(c.centre - aa, u) / (r * c.radius);
            const bool whole = e.v1 == NONE || e.v2 == NONE;
            // The arc runs from v1 to v2 clockwise about u, which points at the partner. The
            // tangents ts and te below follow the same sense, so all of them must change together.
            const double theta =
                whole ? TWO_PI : oriented_angle(f.vertices[e.v1].pos - c.centre, f.vertices[e.v2].pos - c.centre, u, -1);
            G += c.radius * theta * geo;
            if (whole || !corners)
                continue;
            const Vec3 v1 = f.vertices[e.v1].pos, v2 = f.vertices[e.v2].pos;
            const Vec3 nu = unit3(v1 - aa);
            const Vec3 ts = unit3(cross(v1 - c.centre, u));
            const Vec3 te = unit3(cross(v2 - c.centre, u));
            if (k == 0) {
                first_ts = ts;
                first_nu = nu;
            } else {
                // Turn at the vertex shared with the previous edge, from its end tangent to this
                // start tangent about the outward normal. It relies on the cycle listing its edges
                // end to start.
                V += oriented_angle(prev_te, ts, nu, +1);
            }
            prev_te = te;
        }
        // Closes the ring with the corner at the first edge's start, which had no previous tangent
        // inside the loop.
        if (corners)
            V += oriented_angle(prev_te, first_ts, first_nu, +1);
    }
    area = r * r * (TWO_PI * chi - V - G);
    // Cone with its apex at the atom centre and the face as its base.
    volume = area * r / 3.0;
}

// Integrates along the probe's arc, where the surface lies rho - p cos(theta) from the axis, and
// sweeps it through phi. With rho = 3, p = 1, both angles pi/6 and a full turn, the area is 2 pi
// (pi - 1), about 13.46.
void measure_saddle_face(const Faces& f, const SaddleFace& s, double& area, double& volume, double& lens_area,
                         double& lens_volume)
{
    const double p = f.p;
    const Torus& t = f.tori[s.torus];
    const Vec3 ai = f.a[t.a], aj = f.a[t.b];
    const Vec3 u = t.axis;
    const double rho = t.radius;
    const ConvexEdge& ej = f.xedges[s.xedge[0]];
    const Circle& cj = f.circles[ej.circle];
    const Circle& ci = f.circles[f.xedges[s.xedge[1]].circle];
    // Measured on the second atom's circle with hand +1 about the axis. This is the same sense as
    // in measure_convex_face, where u points back to the first atom and hand is -1.
    const double phi = (ej.v1 == NONE || ej.v2 == NONE)
                           ? TWO_PI
                           : oriented_angle(f.vertices[ej.v1].pos - cj.centre, f.vertices[ej.v2].pos - cj.centre, u, +1);
    // Signed distances from the torus centre to the two atoms. One goes negative when the centre
    // lies beyond that atom, and its angle then subtracts from the sweep.
    const double d1 = -dot(ai - t.centre, u), d2 = dot(aj - t.centre, u);
    const double th1 = std::atan2(d1, rho), th2 = std::atan2(d2, rho);
    const double s1 = std::sin(th1), s2 = std::sin(th2), c1 = std::cos(th1), c2 = std::cos(th2);
    area = phi * (rho * p * (th1 + th2) - p * p * (s1 + s2));
    const double e1 = dot(ci.centre - ai, u), e2 = -dot(cj.centre - aj, u);
    // Sectors of the cones from each atom centre to its contact circle: phi / (2 pi) of pi rc^2 e
    // / 3. They fill the space between the swept arc's ends and the atoms.
    const double cone1 = phi * e1 * ci.radius * ci.radius / 6.0, cone2 = phi * e2 * cj.radius * cj.radius / 6.0;
    volume = phi / 2.0 *
                 (rho * rho * p * (s1 + s2) - rho * p * p * (s1 * c1 + th1 + s2 * c2 + th2) +
                  p * p * p / 3.0 * (s1 * c1 * c1 + 2.0 * s1 + s2 * c2 * c2 + 2.0 * s2)) +
             cone1 + cone2;
    lens_area = lens_volume = 0.0;
    // When rho < p the arc crosses the axis at angles -tq and +tq, and the part between them is
    // swept on the wrong side of it.
    if (rho < p && th1 > 0.0 && th2 > 0.0) {
        const double tq = std::acos(std::clamp(rho / p, -1.0, 1.0));
        const double sq = std::sin(tq), cq = std::cos(tq);
        // This is the integral over that part, where rho - p cos(theta) is negative, so lens_area
        // is negative and subtracting it raises the total area. With rho = 1 and p = 2, tq = pi/3
        // and lens_area is about -2.74 phi. The volume integrand squares the distance, so
        // lens_volume is positive.
        lens_area = 2.0 * phi * (rho * p * tq - p * p * sq);
        lens_volume = phi * (rho * rho * p * sq - rho * p * p * (sq * cq + tq) + p * p * p / 3.0 * (sq * cq * cq + 2.0 * sq));
    }
}

// The atoms must come in the order that makes triple3(s[0], s[1], s[2]) negative when the probe
// stands above them. The volume is the tetrahedron from probe centre to atoms, less the cone from
// probe centre to face.
void measure_concave_face(const Faces& f, int face, double& area, double& volume)
{
    const double p = f.p;
    const Probe& pr = f.probes[face];
    const ConcaveFace& cf = f.cfaces[face];
    Vec3 s[3], w[3];
    for (int k = 0; k < 3; ++k) {
        s[k] = f.a[pr.atom[k]] - pr.centre;
        w[k] = unit3(f.vertices[f.cedges[cf.edge[k]].v1].pos - pr.centre);
    }
    area = 0.0;
    if (p > 0.0) {
        Vec3 nn[3];
        for (int k = 0; k < 3; ++k)
            nn[k] = unit3(cross(w[k], w[(k + 1) % 3]));
        double alpha = 0.0;
        // Sums the turns at the three vertices. For an eighth of the sphere each turn is pi/2, so
        // the area is p^2 (2 pi - 3 pi/2) = p^2 pi/2.
        for (int k = 0; k < 3; ++k)
            alpha += oriented_angle(nn[(k + 2) % 3], nn[k], w[k], -1);
        area = p * p * (TWO_PI - alpha);
    }
    volume = -triple3(s[0], s[1], s[2]) / 6.0 - area * p / 3.0;
}

// Per concave face, for the overlap corrections.
struct FaceInfo {
    Vec3 P, normal;
    // Height of the probe centre over the plane of its three atoms, positive on the side the
    // normal faces.
    double h = 0.0;
    Vec3 m[3];                 // edge-plane normals
    int torus[3];              // torus of each edge
    bool flip[3];              // torus's first atom is not the edge's first vertex's atom
    int shared[3] = {NONE, NONE, NONE};
    int nshared[3] = {0, 0, 0};
    // Number of pairs that gave this face an analytic lens; later compared with the number of
    // faces the dots find.
    int overlaps = 0;
    double area_corr = 0.0, vol_corr = 0.0;
    bool cusp = false, shared_mark = false;
};

// Overlapping probe spheres: analytic lenses for simple pairs, dot
// estimates where more than one other probe covers a face.
void overlap_corrections(const Faces& f, double& area_total, double& vol_total)
{
    const double p = f.p;
    const int nf = static_cast<int>(f.cfaces.size());
    area_total = vol_total = 0.0;
    if (!(p > 0.0) || nf == 0)
        return;
    const std::vector<Vec3> dots = sphere_dots(1000, p, Vec3{0, 0, 0});
    // Divides by the number of dots really made, since sphere_dots may return fewer than asked.
    const double dot_area = 4.0 * PI * p * p / static_cast<double>(dots.size());
    std::vector<FaceInfo> info(nf);
    std::vector<Vec3> centres(nf);
    for (int F = 0; F < nf; ++F) {
        FaceInfo& fi = info[F];
        const Probe& pr = f.probes[F];
        fi.P = pr.centre;
        centres[F] = pr.centre;
        const Vec3 a0 = f.a[pr.atom[0]], a1 = f.a[pr.atom[1]], a2 = f.a[pr.atom[2]];
        fi.normal = unit3(cross(a0 - a2, a1 - a2));
        fi.h = dot(fi.normal, fi.P - a2);
        for (int k = 0; k < 3; ++k) {
            const ConcaveEdge& e = f.cedges[f.cfaces[F].edge[k]];
            // Points out of the face: a direction D from the probe centre lies within the face's
            // cone when its dot product with all three normals is zero or less.
            fi.m[k] = unit3(cross(f.vertices[e.v1].pos - fi.P, f.vertices[e.v2].pos - fi.P));
            fi.torus[k] = e.torus;
            fi.flip[k] = e.torus != NONE && f.tori[e.torus].a != f.vertices[e.v1].atom;
        }
    }
    // Two spheres of radius p can meet only when their centres are within 2p, so cells of that
    // width hold every possible partner.
    const CellHash grid(2.0 * p, centres);
    std::vector<int> cand;
    auto vtx = [&](int F, int k, int which) {
        const ConcaveEdge& e = f.cedges[f.cfaces[F].edge[k]];
        return f.vertices[which == 0 ? e.v1 : e.v2].pos;
    };
    // Whether X lies within edge k's arc of face F on both sides.
    auto in_arc = [&](int F, int k, Vec3 X) {
        const FaceInfo& fi = info[F];
        return triple3(vtx(F, k, 0) - fi.P, X - fi.P, fi.m[k]) >= 0.0 &&
               triple3(X - fi.P, vtx(F, k, 1) - fi.P, fi.m[k]) >= 0.0;
    };
    for (int F = 0; F < nf; ++F) {
        grid.near(info[F].P, cand);
        for (int G : cand) {
            // Takes each pair once, and leaves out the face itself.
            if (G <= F)
                continue;
            FaceInfo& fF = info[F];
            FaceInfo& fG = info[G];
            const double d2 = dist2(fG.P, fF.P);
            if (d2 > 4.0 * p * p || (fF.h > p && fG.h > p))
                continue;
            const double d = std::sqrt(d2);
            // Faces at the same probe position have no circle of intersection, and d = 0 would
            // break the division below.
            if (!(d > 0.0))
                continue;
            const Vec3 mc = 0.5 * (fF.P + fG.P);
            const Vec3 w = (1.0 / d) * (fG.P - fF.P);
            // Radius of the circle where the two spheres meet: with p = 5 and d = 6, rc = 4 and
            // sin(psi) = 0.6.
            const double rc = std::sqrt(std::max(0.0, p * p - 0.25 * d2));
            const double psi = std::asin(std::clamp(d / (2.0 * p), -1.0, 1.0));
            int shared_k[3] = {NONE, NONE, NONE};
            double sigma[3] = {0, 0, 0}, lambda[3] = {0, 0, 0};
            bool any_shared = false;
            // Places the intersection circle against the three edge planes of face A: enclosed
            // when its centre is inside all of them, crossed when it meets at least one. With
            // record set, it also notes the crossed edges whose torus both faces share.
            auto test_face = [&](int A, int B, bool record, bool& enclosed, bool& crossed) {
                enclosed = true;
                crossed = false;
                for (int k = 0; k < 3; ++k) {
                    bool inner;
                    Vec3 x1, x2;
                    const bool meets = circle_plane(mc, rc, w, info[A].P, info[A].m[k], inner, x1, x2);
                    enclosed = enclosed && inner;
                    crossed = crossed || meets;
                    if (!record || !meets)
                        continue;
                    const int t = info[A].torus[k];
                    // Only a torus no wider than the probe lets the probe reach the axis; above p
                    // the point q below would not exist.
                    if (t == NONE || f.tori[t].radius > p)
                        continue;
                    int l = -1;
                    for (int ll = 0; ll < 3; ++ll)
                        if (info[B].torus[ll] == t)
                            l = ll;
                    if (l < 0)
                        continue;
                    info[A].shared[k] = t;
                    info[B].shared[l] = t;
                    ++info[A].nshared[k];
                    ++info[B].nshared[l];
                    shared_k[k] = t;
                    any_shared = true;
                    const Torus& tt = f.tori[t];
                    const Vec3 u = info[A].flip[k] ? -1.0 * tt.axis : tt.axis;
                    const double tq = std::acos(std::clamp(tt.radius / p, -1.0, 1.0));
                    // Point where the probe sphere meets the torus axis. It lies p from both probe
                    // centres, so it is on the intersection circle, and sigma and lambda are
                    // measured there.
                    const Vec3 q = tt.centre - (std::sin(tq) * p) * u;
                    sigma[k] = std::acos(std::clamp(dot((1.0 / rc) * (q - mc), cross(u, w)), -1.0, 1.0));
                    const Vec3 qp = (1.0 / p) * (q - info[A].P);
                    lambda[k] = PI - std::acos(std::clamp(dot(unit3(cross(qp, info[A].m[k])), unit3(cross(w, qp))),
                                                          -1.0, 1.0));
                }
            };
            bool encF, crossF, encG, crossG;
            test_face(F, G, true, encF, crossF);
            // Runs without recording, as the first call already entered the shared edges for both
            // faces; recording again would double the nshared counts.
            test_face(G, F, false, encG, crossG);
            // Either the whole circle lies within both faces, or it is cut by edge planes of both
            // and they share a torus. Other pairs get no analytic lens.
            const bool overlap = (encF && encG && !crossF && !crossG) || (crossF && crossG && any_shared);
            if (!overlap)
                continue;
            ++fF.overlaps;
            ++fG.overlaps;
            // Cusp marks.
            auto cusp_test = [&](int A, int B, const int* sharedA, const int* sharedB) {
                for (int k = 0; k < 3; ++k) {
                    if (sharedA[k] == NONE)
                        continue;
                    for (int l = 0; l < 3; ++l) {
                        if (sharedB[l] == sharedA[k])
                            continue;
                        bool inner;
                        Vec3 x1, x2;
                        if (!circle_plane(info[A].P, p, info[A].m[k], info[B].P, info[B].m[l], inner, x1, x2))
                            continue;
                        for (const Vec3& X : {x1, x2})
                            if (in_arc(A, k, X) && in_arc(B, l, X)) {
                                info[A].cusp = true;
                                break;
                            }
                    }
                }
            };
            // Restates the shared tori by G's edge numbers, since the same torus may be edge 0 of
            // F and edge 2 of G.
            int sharedG[3] = {NONE, NONE, NONE};
            for (int l = 0; l < 3; ++l)
                for (int k = 0; k < 3; ++k)
                    if (shared_k[k] != NONE && fG.torus[l] == shared_k[k])
                        sharedG[l] = shared_k[k];
            cusp_test(F, G, shared_k, sharedG);
            cusp_test(G, F, sharedG, shared_k);
            double Lam = 0.0, S = 0.0, K = 0.0;
            for (int k = 0; k < 3; ++k) {
                if (shared_k[k] == NONE)
                    continue;
                Lam += PI - lambda[k];
                S += sigma[k] - PI;
                K += std::sin(sigma[k]) * std::cos(sigma[k]);
            }
            const double sp = std::sin(psi);
            // Area cut from one face. With no shared edges it is the full cap 2 pi p^2 (1 -
            // sin(psi)): for p = 5 and d = 6, that is 20 pi.
            const double la = 2.0 * p * p * (PI - Lam - sp * (S + PI));
            // Volume of one face's half of the lens: the cone over la, less the part between the
            // probe centre and the circle's plane. In the same example it is 100 pi/3 - 16 pi = 52
            // pi/3, and the two faces together make up the whole lens.
            const double lv = la * p / 3.0 - p * rc * rc * sp * (S + PI) / 3.0 + p * rc * rc * sp * K / 3.0;
            fF.area_corr += la;
            fF.vol_corr += lv;
            fG.area_corr += la;
            fG.vol_corr += lv;
        }
    }
    for (FaceInfo& fi : info)
        for (int k = 0; k < 3; ++k)
            if (fi.nshared[k] > 1)
                fi.shared_mark = true;
    const double delta = 0.05;
    double ws[20];
    // Volume of one sample: the dot's area scaled to the shell's mid radius, times the shell's
    // thickness p * delta. The 20 shells of 0.05 span the radius and sum to about p * dot_area /
    // 3, the cone under one dot.
    for (int s = 0; s < 20; ++s)
        ws[s] = p * dot_area * (s + 0.5) * (s + 0.5) * delta * delta * delta;
    std::vector<int> nearby;
    std::vector<char> seen;
    for (int F = 0; F < nf; ++F) {
        FaceInfo& fi = info[F];
        if (fi.overlaps > 0) {
            grid.near(fi.P, cand);
            nearby.clear();
            // A face of the same probe position (a position four or more
            // atoms share) is beside this one on the same sphere, not over it.
            for (int G : cand) {
                const double g2 = dist2(info[G].P, fi.P);
                if (G != F && g2 > 0.0 && g2 <= 4.0 * p * p && info[G].h <= p)
                    nearby.push_back(G);
            }
            seen.assign(nearby.size(), 0);
            double da = 0.0, dv = 0.0;
            int largest = 0;
            for (const Vec3& D : dots) {
                if (dot(fi.m[0], D) > 0.0 || dot(fi.m[1], D) > 0.0 || dot(fi.m[2], D) > 0.0)
                    continue;
                const Vec3 X0 = fi.P + D;
                for (int G : nearby)
                    if (dist2(X0, info[G].P) < p * p) {
                        // Counts a dot once, however many probes cover it.
                        da += dot_area;
                        break;
                    }
                for (int s = 0; s < 20; ++s) {
                    const Vec3 X = fi.P + ((s + 0.5) * delta) * D;
                    int c = 0;
                    for (std::size_t g = 0; g < nearby.size(); ++g) {
                        const FaceInfo& gi = info[nearby[g]];
                        const Vec3 rel = X - gi.P;
                        // The volume test needs the sample inside the other face's cone as well as
                        // its sphere; the area test above asks only for the sphere.
                        if (dot(rel, rel) < p * p && dot(gi.m[0], rel) <= 0.0 && dot(gi.m[1], rel) <= 0.0 &&
                            dot(gi.m[2], rel) <= 0.0) {
                            ++c;
                            seen[g] = 1;
                        }
                    }
                    if (c > 0)
                        dv += static_cast<double>(c) / (c + 1.0) * ws[s];
                    largest = std::max(largest, c);
                }
            }
            const int nseen = static_cast<int>(std::count(seen.begin(), seen.end(), 1));
            // The estimates replace the pair sums, never add to them. They are used when the dots
            // found more faces than the pairs did, when three or more faces overlap at one place,
            // or when an edge has several partners. A cusp alone replaces only the volume.
            if (nseen > fi.overlaps || largest > 1 || fi.shared_mark) {
                fi.area_corr = da;
                fi.vol_corr = dv;
            } else if (fi.cusp) {
                fi.vol_corr = dv;
            }
        }
        area_total += fi.area_corr;
        vol_total += fi.vol_corr;
    }
}

} // namespace
} // namespace surf

// Spreads dots over a sphere in rings of equal polar step, with fewer per ring near the poles. For
// n0 = 1000, e = 56, which gives 28 rings and m = 56 at the equator. n0 is an upper limit, not a
// promised count.
std::vector<Vec3> sphere_dots(int n0, double r, Vec3 c)
{
    std::vector<Vec3> out;
    const int e = static_cast<int>(std::floor(std::sqrt(n0 * surf::PI)));
    const int rings = std::max(1, e / 2);
    for (int i = 0; i < rings && static_cast<int>(out.size()) < n0; ++i) {
        const double phi = surf::PI * i / rings;
        const int m = std::max(1, static_cast<int>(std::floor(e * std::sin(phi))));
        for (int j = 0; j <= m - 2 && static_cast<int>(out.size()) < n0; ++j) {
            const double al = surf::TWO_PI * j / m;
            out.push_back(c + r * Vec3{std::sin(phi) * std::cos(al), std::sin(phi) * std::sin(al), std::cos(phi)});
        }
    }
    return out;
}

// A failed build does not stop the measuring, so a caller must look at message before relying on
// the totals.
SurfaceMeasure analytic_surface(const std::vector<Vec3>& centre, const std::vector<double>& radius, double p)
{
    using namespace surf;
    SurfaceMeasure out;
    Faces f;
    f.p = p;
    f.a = centre;
    f.r = radius;
    out.sphere_area.assign(centre.size(), 0.0);
    std::string why;
    if (!build_faces(f, why)) {
        // The faces made so far are still measured.
        out.message = why;
    }
    out.nconvex = static_cast<int>(f.xfaces.size());
    out.nsaddle = static_cast<int>(f.saddles.size());
    out.nconcave = static_cast<int>(f.cfaces.size());
    for (const ConvexFace& face : f.xfaces) {
        double a, v;
        measure_convex_face(f, face, a, v);
        out.convex_area += a;
        out.convex_volume += v;
        // Only convex faces count towards an atom's own area; saddle and concave area goes to the
        // totals alone.
        out.sphere_area[face.atom] += a;
    }
    for (const SaddleFace& s : f.saddles) {
        double a, v, la, lv;
        measure_saddle_face(f, s, a, v, la, lv);
        out.saddle_area += a;
        out.saddle_volume += v;
        out.lens_area += la;
        out.lens_volume += lv;
    }
    for (int k = 0; k < out.nconcave; ++k) {
        double a, v;
        measure_concave_face(f, k, a, v);
        out.concave_area += a;
        out.concave_volume += v;
        const Probe& pr = f.probes[k];
        const Vec3 a0 = f.a[pr.atom[0]], a1 = f.a[pr.atom[1]], a2 = f.a[pr.atom[2]];
        const Vec3 nrm = cross(a1 - a0, a2 - a0);
        // Signed prism between the triangle and the plane z = 0: mean height times projected area.
        // Triangles facing down subtract, so the sum over a closed polyhedron is its volume
        // wherever the origin lies.
        out.polyhedron_volume += (a0.z + a1.z + a2.z) / 3.0 * nrm.z / 2.0;
    }
    overlap_corrections(f, out.overlap_area, out.overlap_volume);
    out.area = out.convex_area + out.saddle_area + out.concave_area - out.lens_area - out.overlap_area;
    // Where two probes overlap, each concave face runs on inside the other
    // probe; the two runs bound the region both probes hold, facing into it,
    // so the faces' sum took that region away once too often: it is added
    // back.
    out.volume = out.convex_volume + out.saddle_volume + out.concave_volume + out.polyhedron_volume - out.lens_volume +
                 out.overlap_volume;
    return out;
}
