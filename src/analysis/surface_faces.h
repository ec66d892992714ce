// Face tables of the analytical surface, shared by its construction and its
// measuring (internal to the surface code). Indices are 0-based; NONE marks
// a missing edge, vertex or torus.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "base/vec3.h"

namespace surf {

constexpr int NONE = -1;

struct Torus {            // a kept torus: the probe's path touching atoms a < b
    int a, b;
    Vec3 centre, axis;    // axis unit, from a to b
    double radius;
    bool free;            // no probe position on it: a whole ring
};
struct Probe {            // a probe position touching three atoms, in face order
    Vec3 centre;
    int atom[3];
};
struct Vertex {           // where a probe touches an atom
    Vec3 pos;
    int atom, probe;
};
struct ConcaveEdge {
    int v1, v2;           // first and second vertex
    int torus;            // kept torus (filled when the tori are kept)
};
struct ConcaveFace {
    int edge[3];          // edge k joins vertex k to vertex k+1 of the probe
};
struct Circle {           // where a torus meets its atom's sphere
    Vec3 centre;
    double radius;
    int atom, torus;
};
struct ConvexEdge {
    int circle, v1, v2;   // vertices NONE on a whole circle
};
struct SaddleFace {
    int cedge[2];         // concave edges (NONE for a free torus)
    int xedge[2];         // convex edges: first on the torus's second atom's circle
    int torus;
};
struct ConvexFace {
    int atom;
    std::vector<std::vector<int>> cycles;   // each a ring of convex edges
};

struct Faces {
    double p = 0.0;
    std::vector<Vec3> a;             // atom centres
    std::vector<double> r;           // atom radii
    std::vector<Torus> tori;
    std::vector<Probe> probes;
    std::vector<Vertex> vertices;
    std::vector<ConcaveEdge> cedges;
    std::vector<ConcaveFace> cfaces;
    std::vector<Circle> circles;
    std::vector<ConvexEdge> xedges;
    std::vector<SaddleFace> saddles;
    std::vector<ConvexFace> xfaces;
};

// Builds every face (phases 1 to 6 of the construction). False, with a
// reason, when an atom that should carry convex edges has none.
bool build_faces(Faces& f, std::string& why);

// c = a.b / (|a||b|) clamped to -1..1, theta = acos c; 2 pi - theta when
// hand * (a x b).axis < 0.
double oriented_angle(Vec3 a, Vec3 b, Vec3 axis, int hand);
inline double triple3(Vec3 a, Vec3 b, Vec3 c) { return dot(cross(a, b), c); }
inline Vec3 unit3(Vec3 a)
{
    const double l = norm(a);
    return l > 0.0 ? (1.0 / l) * a : a;
}
inline double dist2(Vec3 a, Vec3 b) { return dot(a - b, a - b); }

// Points hashed into cubic cells of one width, so a search for the points
// within that width of a place looks at 27 cells only, however far apart
// the points lie.
class CellHash {
public:
    CellHash(double width, const std::vector<Vec3>& pts, const std::vector<char>* skip = nullptr);
    // Indices of the points in the 27 cells around q, ascending.
    void near(Vec3 q, std::vector<int>& out) const;

private:
    double w_;
    std::unordered_map<long long, std::vector<int>> cells_;
    long long key(long long i, long long j, long long k) const { return (i << 42) ^ (j << 21) ^ k; }
    long long idx(double v) const;
};

} // namespace surf
