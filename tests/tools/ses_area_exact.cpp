// Solvent-excluded (probe-rolled) surface area by direct quadrature with an
// exact distance test, as an oracle independent of the face construction.
//
// Let U be the union of the spheres grown by the probe p and C the closed
// region outside it (the allowed probe centres). A point y lies on the
// excluded surface when y is in U and its distance to C is exactly p. The
// point of C nearest to such a y lies inside a sphere face, inside an arc
// where two grown spheres meet, or at a vertex where three meet, so the
// surface is covered by three families of candidate points, each at
// distance p from its generator:
//   - atom sphere i: y = a_i + r_i n where a_i + R_i n lies in C (exact:
//     r_i^2/R_i^2 times the accessible area of i, integrated in slices with
//     the free arcs of each slice found in closed form);
//   - the tube round each arc: y = q + p n, n in the plane normal to the
//     circle at q (the free arcs of the circle in closed form, a midpoint
//     rule across the tube with the element p |rho + p cos psi|);
//   - the probe sphere at each vertex (slices of equal area).
// Each candidate is kept when no point of C lies closer than p (faces:
// radial foot; arcs: nearest point of the circle; vertices; a candidate
// point counts only when it lies in no other grown sphere), which takes off
// every part one probe covers in another without any model of the overlap.
//
// Build and run (from the source tree):
//   g++ -O2 -std=c++17 -pthread -o /tmp/ses_area_exact tests/tools/ses_area_exact.cpp
//   /tmp/ses_area_exact tests/data/analysis/surface_proteins.ref aurka_protein_2c6e 0.02
// Arguments: the reference file (records "mol NAME N ..." and N lines
// "x y z r Z"), the record name (or "all"), the sampling step in A (default
// 0.02), optionally "full" to sample the whole tube and probe sphere instead
// of only the cone between the atoms (a check of that short cut), and
// optionally "R x y z" to keep only the atoms within R of the point (x,y,z)
// from the record's centroid.
// Prints: name atoms step convex tube vertex total (A^2), the count of
// vertices, and the volume the surface encloses (A^3, one third of the flux
// of the position through it, each sample's outward normal known from its
// generator: away from the atom centre on a sphere, towards the probe
// centre elsewhere).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace {

struct V {
    double x, y, z;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator-(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V operator*(double s, V a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(V a) { return std::sqrt(dot(a, a)); }
V unit(V a) { return (1.0 / len(a)) * a; }

const double PI = 3.14159265358979323846;

// Points in cubic cells, looked up over the 27 cells about a point.
struct Cells {
    double size;
    std::unordered_map<long long, std::vector<int>> cell;
    long long key(long long i, long long j, long long k) const { return (i * 100003LL + j) * 100019LL + k; }
    long long ix(double v) const { return static_cast<long long>(std::floor(v / size)); }
    Cells(double s, const std::vector<V>& pts) : size(s)
    {
        for (int n = 0; n < static_cast<int>(pts.size()); ++n)
            cell[key(ix(pts[n].x), ix(pts[n].y), ix(pts[n].z))].push_back(n);
    }
    void near(V p, std::vector<int>& out) const
    {
        out.clear();
        const long long i = ix(p.x), j = ix(p.y), k = ix(p.z);
        for (long long a = i - 1; a <= i + 1; ++a)
            for (long long b = j - 1; b <= j + 1; ++b)
                for (long long c = k - 1; c <= k + 1; ++c) {
                    auto it = cell.find(key(a, b, c));
                    if (it != cell.end())
                        out.insert(out.end(), it->second.begin(), it->second.end());
                }
    }
};

struct Model {
    double p = 1.4;
    std::vector<V> a;
    std::vector<double> r, R;
    std::vector<V> vert;                 // points where three grown spheres meet, in C
    std::vector<int> vi, vj, vk;
    Cells* acell = nullptr;
    Cells* vcell = nullptr;
    V origin{0, 0, 0};   // of the volume's flux integral (the centroid)
};

const double INSIDE_TOL = 1e-10;   // squared-distance margin for "strictly inside"
const double DIST_TOL = 1e-7;      // a point of C nearer than p - this rejects

bool inside_other(const Model& m, V z, const std::vector<int>& cand, int s1, int s2, int s3)
{
    for (int k : cand) {
        if (k == s1 || k == s2 || k == s3)
            continue;
        const V d = z - m.a[k];
        if (dot(d, d) < m.R[k] * m.R[k] - INSIDE_TOL)
            return true;
    }
    return false;
}

// True when y lies in U and no point of C is nearer than p.
bool on_surface(const Model& m, V y, std::vector<int>& K, std::vector<int>& tmp)
{
    const double p = m.p, lim = p - DIST_TOL;
    m.acell->near(y, tmp);
    K.clear();
    bool in_u = false;
    for (int k : tmp) {
        const double d = len(y - m.a[k]);
        if (d < m.R[k] + p)
            K.push_back(k);
        if (d < m.R[k])
            in_u = true;
    }
    if (!in_u)
        return false;
    m.vcell->near(y, tmp);
    for (int v : tmp) {
        const V d = y - m.vert[v];
        if (dot(d, d) < lim * lim)
            return false;
    }
    for (int k : K) {
        const V d = y - m.a[k];
        const double l = len(d);
        if (std::fabs(l - m.R[k]) >= lim || l == 0)
            continue;
        const V z = m.a[k] + (m.R[k] / l) * d;
        if (!inside_other(m, z, K, k, -1, -1))
            return false;
    }
    for (size_t x = 0; x < K.size(); ++x)
        for (size_t w = x + 1; w < K.size(); ++w) {
            const int i = K[x], j = K[w];
            const V ab = m.a[j] - m.a[i];
            const double d = len(ab);
            if (d >= m.R[i] + m.R[j] || d <= std::fabs(m.R[i] - m.R[j]))
                continue;
            const V u = (1.0 / d) * ab;
            const double xt = (d * d + m.R[i] * m.R[i] - m.R[j] * m.R[j]) / (2 * d);
            const double rho = std::sqrt(std::max(0.0, m.R[i] * m.R[i] - xt * xt));
            const V o = m.a[i] + xt * u;
            const V yo = y - o;
            const double ax = dot(yo, u);
            V w2 = yo - ax * u;
            const double lw = len(w2);
            const double d2 = (lw - rho) * (lw - rho) + ax * ax;
            if (d2 >= lim * lim || lw == 0)
                continue;
            const V z = o + (rho / lw) * w2;
            if (!inside_other(m, z, K, i, j, -1))
                return false;
        }
    return true;
}

// Free angular intervals of a circle (centre c, radius rho, frame e1, e2)
// outside the grown spheres cand other than s1, s2: intervals in [0, 2 pi).
std::vector<std::pair<double, double>> free_arcs(const Model& m, V c, double rho, V e1, V e2,
                                                 const std::vector<int>& cand, int s1, int s2)
{
    std::vector<std::pair<double, double>> cover;
    for (int k : cand) {
        if (k == s1 || k == s2)
            continue;
        const V w = m.a[k] - c;
        const double c1 = dot(w, e1), c2 = dot(w, e2);
        const double A = std::sqrt(c1 * c1 + c2 * c2);
        const double rhs = (dot(w, w) + rho * rho - m.R[k] * m.R[k]) / (2 * rho);
        // inside k where A cos(phi - phi0) > rhs
        if (A <= rhs)
            continue;
        if (-A >= rhs)
            return {};
        const double half = std::acos(rhs / A), phi0 = std::atan2(c2, c1);
        double lo = phi0 - half, hi = phi0 + half;
        while (lo < 0) {
            lo += 2 * PI;
            hi += 2 * PI;
        }
        if (hi > 2 * PI) {
            cover.push_back({lo, 2 * PI});
            cover.push_back({0, hi - 2 * PI});
        } else {
            cover.push_back({lo, hi});
        }
    }
    std::sort(cover.begin(), cover.end());
    std::vector<std::pair<double, double>> out;
    double at = 0;
    for (auto& iv : cover) {
        if (iv.first > at)
            out.push_back({at, iv.first});
        at = std::max(at, iv.second);
    }
    if (at < 2 * PI)
        out.push_back({at, 2 * PI});
    return out;
}

void frame(V u, V& e1, V& e2)
{
    const V any = std::fabs(u.x) < 0.9 ? V{1, 0, 0} : V{0, 1, 0};
    e1 = unit(cross(u, any));
    e2 = cross(u, e1);
}

// Area of atom i's convex face; vol gets its share of the enclosed volume
// (one third of the flux of y - origin through the face).
double convex_area(const Model& m, int i, double h, std::vector<int>& cand, double& vol)
{
    // Accessible area of grown sphere i by slices along z: each slice of
    // height dz has area R dz times its free angle (Archimedes).
    const double R = m.R[i];
    m.acell->near(m.a[i], cand);
    std::vector<int> nb;
    for (int k : cand)
        if (k != i && len(m.a[k] - m.a[i]) < R + m.R[k])
            nb.push_back(k);
    const int ns = std::max(200, static_cast<int>(std::ceil(2 * R / (0.25 * h))));
    const double dz = 2 * R / ns;
    double sum = 0, flux = 0;
    const V ao = m.a[i] - m.origin;
    for (int s = 0; s < ns; ++s) {
        const double z = -R + (s + 0.5) * dz;
        const double rc = std::sqrt(std::max(0.0, R * R - z * z));
        const V c = m.a[i] + V{0, 0, z};
        double freeang = 0;
        for (auto& iv : free_arcs(m, c, rc, V{1, 0, 0}, V{0, 1, 0}, nb, -1, -1)) {
            const double span = iv.second - iv.first;
            freeang += span;
            // the outward normal n = (rc cos, rc sin, z)/R integrated over the arc
            const V nint{rc / R * (std::sin(iv.second) - std::sin(iv.first)),
                         rc / R * (std::cos(iv.first) - std::cos(iv.second)), z / R * span};
            flux += R * dz * (dot(ao, nint) + m.r[i] * span);
        }
        sum += R * dz * freeang;
    }
    const double f = (m.r[i] / R) * (m.r[i] / R);
    vol += f * flux / 3;
    return sum * f;
}

double tube_area(const Model& m, int i, int j, double h, bool full, std::vector<int>& cand, std::vector<int>& K,
                 std::vector<int>& tmp, double& vol)
{
    const V ab = m.a[j] - m.a[i];
    const double d = len(ab), p = m.p;
    const V u = (1.0 / d) * ab;
    const double xt = (d * d + m.R[i] * m.R[i] - m.R[j] * m.R[j]) / (2 * d);
    const double rho2 = m.R[i] * m.R[i] - xt * xt;
    if (rho2 <= 0)
        return 0;
    const double rho = std::sqrt(rho2);
    const V t = m.a[i] + xt * u;
    V e1, e2;
    frame(u, e1, e2);
    m.acell->near(t, tmp);
    cand.clear();
    for (int k : tmp)
        if (len(m.a[k] - t) < m.R[k] + rho)
            cand.push_back(k);
    const auto arcs = free_arcs(m, t, rho, e1, e2, cand, i, j);
    if (arcs.empty())
        return 0;
    // Angles in the (radial, axial) plane of the directions to the atoms.
    double psi0 = 0, psi1 = 2 * PI;
    if (!full) {
        double pi_ = std::atan2(-xt, -rho), pj = std::atan2(d - xt, -rho);
        if (pi_ < 0)
            pi_ += 2 * PI;
        if (pj < 0)
            pj += 2 * PI;
        psi0 = std::min(pi_, pj);
        psi1 = std::max(pi_, pj);
    }
    const int npsi = std::max(8, static_cast<int>(std::ceil((psi1 - psi0) * p / h)));
    const double dpsi = (psi1 - psi0) / npsi;
    double sum = 0;
    for (auto& iv : arcs) {
        const double span = iv.second - iv.first;
        const int nphi = std::max(2, static_cast<int>(std::ceil(span * rho / h)));
        const double dphi = span / nphi;
        for (int s = 0; s < nphi; ++s) {
            const double phi = iv.first + (s + 0.5) * dphi;
            const V er = std::cos(phi) * e1 + std::sin(phi) * e2;
            const V q = t + rho * er;
            for (int k = 0; k < npsi; ++k) {
                const double psi = psi0 + (k + 0.5) * dpsi;
                const double g = rho + p * std::cos(psi);
                const V y = q + p * (std::cos(psi) * er + std::sin(psi) * u);
                if (on_surface(m, y, K, tmp)) {
                    const double w = p * std::fabs(g) * dphi * dpsi;
                    sum += w;
                    // the surface faces the probe: outward normal (q - y)/p
                    vol += w * dot(y - m.origin, (1.0 / p) * (q - y)) / 3;
                }
            }
        }
    }
    return sum;
}

double vertex_area(const Model& m, int v, double h, bool full, std::vector<int>& K, std::vector<int>& tmp,
                   double& vol)
{
    const double p = m.p;
    const V c = m.vert[v];
    // The cone spanned by the directions to the three atoms: n = M^-1 ...
    const V d1 = unit(m.a[m.vi[v]] - c), d2 = unit(m.a[m.vj[v]] - c), d3 = unit(m.a[m.vk[v]] - c);
    const V c23 = cross(d2, d3), c31 = cross(d3, d1), c12 = cross(d1, d2);
    const double det = dot(d1, c23);
    const int ns = std::max(40, static_cast<int>(std::ceil(2 * p / h)));
    const double dz = 2.0 / ns;
    double sum = 0;
    for (int s = 0; s < ns; ++s) {
        const double z = -1 + (s + 0.5) * dz;
        const double rz = std::sqrt(std::max(0.0, 1 - z * z));
        const int nphi = std::max(8, static_cast<int>(std::ceil(2 * PI * p * rz / h)));
        const double dphi = 2 * PI / nphi;
        for (int k = 0; k < nphi; ++k) {
            const double phi = (k + 0.5) * dphi;
            const V n{rz * std::cos(phi), rz * std::sin(phi), z};
            if (!full) {
                // barycentric-like coefficients of n in d1, d2, d3
                const double l1 = dot(n, c23) / det, l2 = dot(n, c31) / det, l3 = dot(n, c12) / det;
                if (l1 < 0 || l2 < 0 || l3 < 0)
                    continue;
            }
            if (on_surface(m, c + p * n, K, tmp)) {
                sum += p * p * dz * dphi;
                vol -= p * p * dz * dphi * dot(c + p * n - m.origin, n) / 3;
            }
        }
    }
    return sum;
}

void find_vertices(Model& m)
{
    const int n = static_cast<int>(m.a.size());
    std::vector<int> cand;
    for (int i = 0; i < n; ++i) {
        m.acell->near(m.a[i], cand);
        std::vector<int> nb;
        for (int k : cand)
            if (k != i && len(m.a[k] - m.a[i]) < m.R[i] + m.R[k])
                nb.push_back(k);
        for (size_t x = 0; x < nb.size(); ++x)
            for (size_t y = 0; y < nb.size(); ++y) {
                const int j = nb[x], k = nb[y];
                if (!(i < j && j < k))
                    continue;
                if (len(m.a[k] - m.a[j]) >= m.R[j] + m.R[k])
                    continue;
                // Intersection points of three spheres.
                const V p1 = m.a[i], ex0 = m.a[j] - p1;
                const double dd = len(ex0);
                const V ex = (1.0 / dd) * ex0;
                const V p3 = m.a[k] - p1;
                const double ii = dot(ex, p3);
                const V ey0 = p3 - ii * ex;
                const double ly = len(ey0);
                if (ly < 1e-12)
                    continue;
                const V ey = (1.0 / ly) * ey0, ez = cross(ex, ey);
                const double jj = dot(ey, p3);
                const double X = (m.R[i] * m.R[i] - m.R[j] * m.R[j] + dd * dd) / (2 * dd);
                const double Y = (m.R[i] * m.R[i] - m.R[k] * m.R[k] + ii * ii + jj * jj) / (2 * jj) - ii / jj * X;
                const double z2 = m.R[i] * m.R[i] - X * X - Y * Y;
                if (z2 <= 0)
                    continue;
                const double Z = std::sqrt(z2);
                for (double sg : {-1.0, 1.0}) {
                    const V q = p1 + X * ex + Y * ey + (sg * Z) * ez;
                    if (!inside_other(m, q, nb, i, j, k)) {
                        m.vert.push_back(q);
                        m.vi.push_back(i);
                        m.vj.push_back(j);
                        m.vk.push_back(k);
                    }
                }
            }
    }
}

struct Rec {
    std::string name;
    std::vector<V> a;
    std::vector<double> r;
};

std::vector<Rec> read_file(const char* path)
{
    std::ifstream f(path);
    std::vector<Rec> out;
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        if (tag != "mol")
            continue;
        Rec rec;
        int n = 0;
        s >> rec.name >> n;
        for (int k = 0; k < n && std::getline(f, line); ++k) {
            std::istringstream row(line);
            V v;
            double r;
            row >> v.x >> v.y >> v.z >> r;
            if (r > 0) {
                rec.a.push_back(v);
                rec.r.push_back(r);
            }
        }
        out.push_back(rec);
    }
    return out;
}

template <class F> void parallel(int n, F f)
{
    const int nt = std::max(1, std::min(3, static_cast<int>(std::thread::hardware_concurrency())));
    std::atomic<int> next{0};
    std::vector<std::thread> th;
    for (int t = 0; t < nt; ++t)
        th.emplace_back([&] {
            for (int k; (k = next++) < n;)
                f(k);
        });
    for (auto& x : th)
        x.join();
}

void run(const Rec& rec, double h, bool full)
{
    Model m;
    m.a = rec.a;
    m.r = rec.r;
    for (double r : m.r)
        m.R.push_back(r + m.p);
    for (const V& v : m.a)
        m.origin = m.origin + v;
    m.origin = (1.0 / m.a.size()) * m.origin;
    const double rmax = *std::max_element(m.R.begin(), m.R.end());
    Cells ac(2 * rmax + 1e-6, m.a);
    m.acell = &ac;
    find_vertices(m);
    Cells vc(m.p, m.vert);
    m.vcell = &vc;
    const int n = static_cast<int>(m.a.size());
    std::vector<double> conv(n, 0), tube(n, 0), vtx(m.vert.size(), 0);
    std::vector<double> vconv(n, 0), vtube(n, 0), vvtx(m.vert.size(), 0);
    parallel(n, [&](int i) {
        std::vector<int> cand, K, tmp, c2;
        conv[i] = convex_area(m, i, h, cand, vconv[i]);
        m.acell->near(m.a[i], c2);
        for (int j : c2) {
            if (j <= i)
                continue;
            const double d = len(m.a[j] - m.a[i]);
            if (d >= m.R[i] + m.R[j] || d <= std::fabs(m.R[i] - m.R[j]))
                continue;
            tube[i] += tube_area(m, i, j, h, full, cand, K, tmp, vtube[i]);
        }
    });
    parallel(static_cast<int>(m.vert.size()), [&](int v) {
        std::vector<int> K, tmp;
        vtx[v] = vertex_area(m, v, h, full, K, tmp, vvtx[v]);
    });
    double sc = 0, st = 0, sv = 0, vol = 0;
    for (int k = 0; k < n; ++k)
        vol += vconv[static_cast<size_t>(k)] + vtube[static_cast<size_t>(k)];
    for (double x : vvtx)
        vol += x;
    for (double x : conv)
        sc += x;
    for (double x : tube)
        st += x;
    for (double x : vtx)
        sv += x;
    std::printf("%s atoms %d step %.4f%s convex %.4f tube %.4f vertex %.4f total %.4f vertices %zu volume %.4f\n",
                rec.name.c_str(), n, h, full ? " full" : "", sc, st, sv, sc + st + sv, m.vert.size(), vol);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REF NAME|all [STEP] [full] [R x y z]\n", argv[0]);
        return 2;
    }
    const double h = argc > 3 ? std::atof(argv[3]) : 0.02;
    int at = 4;
    bool full = false;
    if (argc > at && std::string(argv[at]) == "full") {
        full = true;
        ++at;
    }
    double cutR = 0;
    V off{0, 0, 0};
    if (argc > at + 3) {
        cutR = std::atof(argv[at]);
        off = {std::atof(argv[at + 1]), std::atof(argv[at + 2]), std::atof(argv[at + 3])};
    }
    for (Rec& rec : read_file(argv[1])) {
        if (std::string(argv[2]) != "all" && rec.name != argv[2])
            continue;
        if (cutR > 0) {
            V c{0, 0, 0};
            for (const V& v : rec.a)
                c = c + v;
            c = (1.0 / rec.a.size()) * c + off;
            Rec cut;
            cut.name = rec.name;
            for (size_t k = 0; k < rec.a.size(); ++k)
                if (len(rec.a[k] - c) < cutR) {
                    cut.a.push_back(rec.a[k]);
                    cut.r.push_back(rec.r[k]);
                }
            run(cut, h, full);
        } else {
            run(rec, h, full);
        }
    }
    return 0;
}
