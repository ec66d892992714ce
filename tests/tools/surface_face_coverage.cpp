// Checks the excluded-surface construction against its own probe positions:
// dots on every concave face and samples of every saddle face are tested
// against the other concave probes and against probe positions swept along
// every saddle arc (0.1 A apart). Concave area inside another concave probe
// should equal the overlap correction; nothing else should be covered.
// Build and run (from the source tree):
//   g++ -O2 -std=c++20 -Isrc -o /tmp/surface_face_coverage tests/tools/surface_face_coverage.cpp \
//       src/analysis/surface_build.cpp
//   /tmp/surface_face_coverage tests/data/analysis/surface_proteins.ref 5dpv
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "analysis/surface_faces.h"
using namespace surf;
// Reads one record, has build_faces fill the probes, tori, saddles and concave faces, then
// measures by sampling. The saddle loop goes first because it also gathers the swept probe centres
// in arcq, which the concave block after it tests against.
int main(int argc, char** argv)
{
    std::ifstream in(argv[1]);
    std::string line, want = argv[2];
    Faces f; f.p = 1.4;
    bool on = false;
    while (std::getline(in, line)) {
        std::istringstream s(line);
        // A "mol" line switches collecting on or off by its name, so the atom count in it is not
        // needed.
        if (line.rfind("mol ", 0) == 0) { std::string t, n; s >> t >> n; on = n == want; continue; }
        if (!on) continue;
        double x, y, z, r; s >> x >> y >> z >> r;
        f.a.push_back({x, y, z}); f.r.push_back(r);
    }
    std::string why;
    if (!build_faces(f, why)) { std::printf("fail %s\n", why.c_str()); return 1; }
    const double p = f.p;
    const int NPHI = 30, NTH = 30;
    std::vector<Vec3> pc;
    for (const Probe& pr : f.probes) pc.push_back(pr.centre);
    // A probe that covers a sample lies within p of it, and the sample lies p from its own probe
    // centre P, so one search about P has to reach 2p.
    CellHash hash(2 * p, pc);
    CellHash ahash(2 * (1.9 + p), f.a);
    double total = 0, covered = 0, skipped = 0, beyond = 0, beyond_cov = 0, cov_arc = 0, conc_cov_arc = 0;
    std::vector<Vec3> arcq; std::vector<int> arcs_of;
    std::vector<int> nb, an;
    // The first pass only fills arcq; the second samples the faces. A face can be covered by the
    // arc of a later saddle, so the arcs must be complete before testing starts.
    for (int pass = 0; pass < 2; ++pass) {
    CellHash qhash(2 * p, pass == 1 ? arcq : std::vector<Vec3>{});
    int sidx = -1;
    for (const SaddleFace& s : f.saddles) {
        ++sidx;
        const Torus& T = f.tori[s.torus];
        const Vec3 u = T.axis, t = T.centre;
        const double rho = T.radius;
        Vec3 A = f.a[T.a], B = f.a[T.b];
        // frame
        Vec3 e1, e2;
        double phi0 = 0, phi1 = 2 * M_PI;
        // Captures e1 and e2 by reference, so it may be called only after the frame is set below.
        auto ang = [&](Vec3 P) { Vec3 d = P - t; return std::atan2(dot(d, e2), dot(d, e1)); };
        Vec3 any = std::fabs(u.x) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
        e1 = unit3(cross(u, any)); e2 = cross(u, e1);
        auto probe_at = [&](double ph) { return t + rho * (std::cos(ph) * e1 + std::sin(ph) * e2); };
        // True when a probe centred at P overlaps no atom besides the torus's own two. The 1e-9
        // margin lets a probe that just touches a third atom pass.
        auto free_at = [&](Vec3 P) {
            an.clear(); ahash.near(P, an);
            for (int i : an) if (i != T.a && i != T.b && dist2(P, f.a[i]) < (f.r[i] + p) * (f.r[i] + p) * (1 - 1e-9)) return false;
            return true;
        };
        // A saddle without edges keeps the full circle; otherwise the probes at its two edges
        // bound the arc.
        if (s.cedge[0] != NONE) {
            Vec3 P1 = f.probes[f.vertices[f.cedges[s.cedge[0]].v1].probe].centre;
            Vec3 P2 = f.probes[f.vertices[f.cedges[s.cedge[1]].v1].probe].centre;
            double a1 = ang(P1), a2 = ang(P2);
            // Brings the counter-clockwise sweep into 0 to 2 pi: a1 = 3 and a2 = -3 give -6, then
            // 0.283.
            double d = a2 - a1; while (d < 0) d += 2 * M_PI;
            // arc a1 -> a1 + d (ccw) or a1 -> a1 - (2pi - d)
            bool ccw_free = free_at(probe_at(a1 + d / 2));
            bool cw_free = free_at(probe_at(a1 - (2 * M_PI - d) / 2));
            // The midpoint of each candidate arc decides which one the probe rolls along. If both
            // or neither are free, the face is left out.
            if (ccw_free == cw_free) { skipped += 1; continue; }
            // The clockwise arc is stored as a counter-clockwise one from a2, so phi1 stays above
            // phi0.
            if (ccw_free) { phi0 = a1; phi1 = a1 + d; } else { phi0 = a2; phi1 = a2 + 2 * M_PI - d; }
        }
        const double dphi = (phi1 - phi0) / NPHI;
        if (pass == 0) {
            // Steps are at most 0.1 long and both ends are included: rho = 2 over a full circle
            // gives 126 steps and 127 points.
            int nq = std::max(2, (int)std::ceil(rho * (phi1 - phi0) / 0.1));
            for (int i = 0; i <= nq; ++i) { arcq.push_back(probe_at(phi0 + (phi1 - phi0) * i / nq)); arcs_of.push_back(sidx); }
            continue;
        }
        for (int i = 0; i < NPHI; ++i) {
            Vec3 P = probe_at(phi0 + (i + 0.5) * dphi);
            Vec3 wa = unit3(A - P), wb = unit3(B - P);
            // Clamped because rounding can push the dot product past 1, where acos returns NaN.
            double full = std::acos(std::max(-1.0, std::min(1.0, dot(wa, wb))));
            Vec3 n = unit3(cross(wa, wb));
            double dth = full / NTH;
            nb.clear(); hash.near(P, nb);
            for (int j = 0; j < NTH; ++j) {
                double th = (j + 0.5) * dth;
                // Turns wa towards wb in their common plane: th = 0 gives wa, th = full gives wb.
                Vec3 w = std::cos(th) * wa + std::sin(th) * cross(n, wa);
                Vec3 X = P + p * w;
                Vec3 rad = X - t - dot(X - t, u) * u;
                Vec3 prad = P - t;
                double r = norm(rad);
                // The strip's length depends on the sample's own distance r from the axis, not on
                // rho.
                double dA = p * dth * r * dphi;
                std::vector<int> qn; qhash.near(X, qn);
                bool byarc = false;
                for (int q : qn) if (dist2(X, arcq[q]) < p * p * (1 - 1e-6)) { byarc = true; break; }
                // When rho < p the tube can cross the axis: with rho = 1 and p = 1.4, a sample
                // straight towards it lands 0.4 beyond. Such area is tallied apart and stays out
                // of total.
                if (dot(rad, prad) <= 0) { beyond += dA; if (byarc) beyond_cov += dA; continue; }
                total += dA;
                if (byarc) cov_arc += dA;
                for (int g : nb) if (dist2(X, pc[g]) < p * p * (1 - 1e-9)) { covered += dA; break; }
            }
        }
    }
    }
    {
        CellHash qh(2 * p, arcq);
        const int N = 2000;
        std::vector<Vec3> dots;
        const double ga = M_PI * (3.0 - std::sqrt(5.0));
        // Golden-angle spiral with equal steps in z, which cut equal areas from a sphere, so each
        // dot carries the same weight da, about 0.0123 for p = 1.4.
        for (int i = 0; i < N; ++i) {
            double z = 1.0 - 2.0 * (i + 0.5) / N, rr = std::sqrt(1 - z * z);
            dots.push_back({p * rr * std::cos(ga * i), p * rr * std::sin(ga * i), p * z});
        }
        const double da = 4 * M_PI * p * p / N;
        double ctot = 0, cprobe = 0, carc_only = 0;
        std::vector<int> q1, q2;
        for (size_t fi = 0; fi < f.cfaces.size(); ++fi) {
            const ConcaveFace& cf = f.cfaces[fi];
            // Relies on concave face fi belonging to probe fi.
            const Vec3 P = f.probes[fi].centre;
            Vec3 V[3], m[3];
            for (int k = 0; k < 3; ++k) V[k] = f.vertices[f.cedges[cf.edge[k]].v1].pos - P;
            for (int k = 0; k < 3; ++k) m[k] = unit3(cross(V[k], V[(k + 1) % 3]));
            // m[0] is normal to V[0] and V[1], so the sign tells on which side V[2] lies. It makes
            // the inside test work for either winding of the edges.
            double sg = dot(m[0], V[0] + V[1] + V[2]) > 0 ? 1.0 : -1.0;
            q1.clear(); hash.near(P, q1); q2.clear(); qh.near(P, q2);
            for (const Vec3& d : dots) {
                bool in = true;
                for (int k = 0; k < 3; ++k) if (sg * dot(m[k], d) < 0) { in = false; break; }
                if (!in) continue;
                ctot += da;
                Vec3 X = P + d;
                bool byp = false, bya = false;
                for (int g : q1) if (g != (int)fi && dist2(X, pc[g]) < p * p * (1 - 1e-9)) { byp = true; break; }
                // Counted once and not tested against the arcs, so the two covered figures do not
                // overlap.
                if (byp) { cprobe += da; continue; }
                for (int q : q2) if (dist2(X, arcq[q]) < p * p * (1 - 1e-6)) { bya = true; break; }
                if (bya) carc_only += da;
            }
        }
        std::printf("concave area %.1f: inside another concave probe %.1f, inside only a swept probe %.1f\n", ctot, cprobe, carc_only);
    }
    std::printf("beyond-axis area %.1f (covered by swept probes %.1f); saddle area covered by swept probes %.1f\n", beyond, beyond_cov, cov_arc);
    std::printf("%s saddles %zu (arc undecided %g): sampled area %.1f, inside a concave probe %.1f\n",
                want.c_str(), f.saddles.size(), skipped, total, covered);
}
