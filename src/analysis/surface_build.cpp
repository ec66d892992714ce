// Construction of the analytical molecular surface in six phases:
// neighbours, tori, probe positions, kept tori, saddle faces, convex faces.
// Works on the tables of surf::Faces only; radii and probe come with them.
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <span>

#include "analysis/surface_faces.h"

namespace surf {

namespace {

constexpr double TWO_PI = 6.283185307179586;

// What is known of a temporary torus (a pair of neighbours i < j): whether
// the spheres make one, whether no probe position lies on its circle (a
// whole ring so far) and whether no position that no atom holds does.
// T_ONE: one atom holds its whole circle, told by the short test alone
// (with its wide margin), so every probe position on the circle lies deep
// inside that atom.
enum : unsigned char { T_MADE = 1, T_FREE = 2, T_BURIED = 4, T_ONE = 8 };

// Points in cubic cells of one width over their bounding box, each cell's
// points contiguous: the points near a place are read from the few cells
// about it without hashing.
class CellGrid {
public:
    CellGrid(double width, const std::vector<Vec3>& pts, const std::vector<char>& skip) : w_(width)
    {
        const int n = static_cast<int>(pts.size());
        bool any = false;
        Vec3 lo{0, 0, 0}, hi{0, 0, 0};
        for (int i = 0; i < n; ++i) {
            if (skip[i])
                continue;
            if (!any) {
                lo = hi = pts[i];
                any = true;
            }
            lo = {std::min(lo.x, pts[i].x), std::min(lo.y, pts[i].y), std::min(lo.z, pts[i].z)};
            hi = {std::max(hi.x, pts[i].x), std::max(hi.y, pts[i].y), std::max(hi.z, pts[i].z)};
        }
        lo_ = lo;
        // Far-flung points (a box of more cells than points, many times
        // over) fold into a coarser grid: the cells stay few.
        auto cells_along = [&](double span) { return std::floor(span / w_) + 1.0; };
        const double most = 8.0 * n + 64.0;
        while (!(cells_along(hi.x - lo.x) * cells_along(hi.y - lo.y) * cells_along(hi.z - lo.z) <= most) &&
               std::isfinite(w_))
            w_ *= 2.0;
        if (!std::isfinite(w_))
            w_ = std::numeric_limits<double>::max();
        nx_ = static_cast<int>(std::clamp(cells_along(hi.x - lo.x), 1.0, most));
        ny_ = static_cast<int>(std::clamp(cells_along(hi.y - lo.y), 1.0, most));
        nz_ = static_cast<int>(std::clamp(cells_along(hi.z - lo.z), 1.0, most));
        start_.assign(static_cast<std::size_t>(nx_) * ny_ * nz_ + 1, 0);
        std::vector<int> cell_of(n, -1);
        for (int i = 0; i < n; ++i) {
            if (skip[i])
                continue;
            cell_of[i] = cell(pts[i]);
            ++start_[cell_of[i] + 1];
        }
        for (std::size_t c = 1; c < start_.size(); ++c)
            start_[c] += start_[c - 1];
        items_.resize(start_.back());
        std::vector<int> fill(start_.begin(), start_.end() - 1);
        for (int i = 0; i < n; ++i)
            if (cell_of[i] >= 0)
                items_[fill[cell_of[i]]++] = i;
    }
    double width() const { return w_; }
    // Calls visit(j) for every point in the cells within reach of q (in
    // no particular order).
    template <typename F>
    void near(Vec3 q, double reach, F&& visit) const
    {
        int lo[3], hi[3];
        const double qc[3] = {q.x - lo_.x, q.y - lo_.y, q.z - lo_.z};
        const int dims[3] = {nx_, ny_, nz_};
        for (int d = 0; d < 3; ++d) {
            lo[d] = index((qc[d] - reach) / w_, dims[d]);
            hi[d] = index((qc[d] + reach) / w_, dims[d]);
        }
        for (int x = lo[0]; x <= hi[0]; ++x)
            for (int y = lo[1]; y <= hi[1]; ++y) {
                const std::size_t row = (static_cast<std::size_t>(x) * ny_ + y) * nz_;
                for (int k = start_[row + lo[2]], e = start_[row + hi[2] + 1]; k < e; ++k)
                    visit(items_[k]);
            }
    }

private:
    double w_;
    Vec3 lo_{};
    int nx_ = 1, ny_ = 1, nz_ = 1;
    std::vector<int> start_, items_;
    // The cell along one axis holding v (in cells from the box's corner),
    // those beyond the box (or not a number) in its end cells.
    static int index(double v, int n)
    {
        const double c = std::floor(v);
        if (!(c >= 0.0))
            return 0;
        return c >= n - 1 ? n - 1 : static_cast<int>(c);
    }
    int cell(Vec3 q) const
    {
        return (index((q.x - lo_.x) / w_, nx_) * ny_ + index((q.y - lo_.y) / w_, ny_)) * nz_ +
               index((q.z - lo_.z) / w_, nz_);
    }
};

struct Builder {
    Faces& f;
    const int n;
    const double p;
    std::vector<char> excluded;
    // Neighbours of each atom, ascending, in one array: those of atom i at
    // nbr_start[i] .. nbr_start[i + 1], those below i first (nbr_start[i]
    // .. nbr_above[i]).
    std::vector<int> nbr_start, nbr_above, nbr_list;
    std::span<const int> nbr(int i) const
    {
        return {nbr_list.data() + nbr_start[i], static_cast<std::size_t>(nbr_start[i + 1] - nbr_start[i])};
    }
    // The temporary tori: one for each neighbour above an atom, numbered in
    // the order of the lists (by first atom, then second), so the torus of i
    // and its neighbour at place k of nbr_list (k >= nbr_above[i]) is
    // k + torus_base[i]; temp holds its T_ bits (T_MADE clear where the
    // spheres make none).
    std::vector<int> torus_base;
    std::vector<unsigned char> temp;
    int ntemp = 0;
    std::vector<char> torus_free_atom;
    std::vector<std::pair<int, int>> temp_edges;   // (temporary torus, concave edge), in the order made

    explicit Builder(Faces& faces) : f(faces), n(static_cast<int>(faces.a.size())), p(faces.p) {}

    // Phase 1.
    void find_neighbours()
    {
        excluded.assign(n, 0);
        double rmax = 0.0;
        for (int i = 0; i < n; ++i) {
            if (!(f.r[i] > 0.0))
                excluded[i] = 1;
            rmax = std::max(rmax, f.r[i]);
        }
        const double reach = std::max(2.0 * (rmax + p), 1e-6);
        {
            // One sphere inside another: the smaller is dropped; the second
            // of two atoms at one place too. Pairs taken for each atom in
            // ascending order of the second, as a dropped atom still drops
            // those inside it.
            const CellGrid all(0.5 * reach, f.a, excluded);
            std::vector<int> inside;
            for (int i = 0; i < n; ++i) {
                if (excluded[i])
                    continue;
                inside.clear();
                const Vec3 ai = f.a[i];
                const double ri = f.r[i];
                all.near(ai, rmax, [&](int j) {
                    if (j <= i)
                        return;
                    const double d2 = dist2(ai, f.a[j]);
                    const double dr = ri - f.r[j];
                    if (d2 < dr * dr || d2 <= 0.0)
                        inside.push_back(j);
                });
                std::sort(inside.begin(), inside.end());
                for (int j : inside) {
                    if (excluded[j])
                        continue;
                    const double d2 = dist2(f.a[i], f.a[j]);
                    const double dr = f.r[i] - f.r[j];
                    if (d2 < dr * dr) {
                        if (f.r[i] < f.r[j])
                            excluded[i] = 1;
                        else
                            excluded[j] = 1;
                    } else if (d2 <= 0.0) {
                        excluded[j] = 1;
                    }
                }
            }
        }
        // Each pair is measured once, from its lower atom. Whether j is i's
        // neighbour and whether i is j's are told apart all the same: the
        // reach r_i + 2p + r_j rounds by the order of its sums, and each
        // atom's list holds those its own reach takes in.
        const CellGrid kept(0.5 * reach, f.a, excluded);
        // Each atom j > i near i, once: 4 j + 1 when j is i's neighbour,
        // + 2 when i is j's; by i, and ascending for each i.
        std::vector<int> pair_start(n + 1, 0), pairs;
        std::vector<int> down_count(n, 0), up_count(n, 0);
        pairs.reserve(static_cast<std::size_t>(n) * 32);
        std::vector<double> grown(n);   // r + 2p
        for (int i = 0; i < n; ++i)
            grown[i] = f.r[i] + 2.0 * p;
        for (int i = 0; i < n; ++i) {
            pair_start[i] = static_cast<int>(pairs.size());
            if (excluded[i])
                continue;
            const Vec3 ai = f.a[i];
            const double si = grown[i], ri = f.r[i];
            // No atom further than si + rmax is a neighbour either way: the
            // reach of the pair rounds within a few units in the last place
            // of it, far inside the margin.
            const double far = si + rmax;
            const double far2 = far * far * (1.0 + 1e-12);
            kept.near(ai, far, [&](int j) {
                if (j <= i)
                    return;
                const Vec3 d = f.a[j] - ai;
                const double d2 = dot(d, d);
                if (d2 > far2)
                    return;
                const double sij = si + f.r[j];
                const double sji = grown[j] + ri;
                const double ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
                const int to_j = ax <= sij && ay <= sij && az <= sij && d2 <= sij * sij;
                const int to_i = ax <= sji && ay <= sji && az <= sji && d2 <= sji * sji;
                if (to_j | to_i) {
                    pairs.push_back(4 * j + to_j + 2 * to_i);
                    up_count[i] += to_j;
                    down_count[j] += to_i;
                }
            });
            std::sort(pairs.begin() + pair_start[i], pairs.end());
        }
        pair_start[n] = static_cast<int>(pairs.size());
        // Atom j's list: those below j (in ascending order, as they were
        // found), then those above.
        nbr_start.assign(n + 1, 0);
        nbr_above.resize(n);
        torus_base.resize(n);
        int tori = 0;
        for (int j = 0; j < n; ++j) {
            nbr_above[j] = nbr_start[j] + down_count[j];
            nbr_start[j + 1] = nbr_above[j] + up_count[j];
            torus_base[j] = tori - nbr_above[j];
            tori += up_count[j];
        }
        ntemp = tori;
        nbr_list.resize(nbr_start[n]);
        std::vector<int> fill(nbr_start.begin(), nbr_start.end() - 1);
        for (int i = 0; i < n; ++i) {
            int* up = nbr_list.data() + nbr_above[i];
            for (int k = pair_start[i]; k < pair_start[i + 1]; ++k) {
                const int j = pairs[k] >> 2;
                if (pairs[k] & 1)
                    *up++ = j;
                if (pairs[k] & 2)
                    nbr_list[fill[j]++] = i;
            }
        }
    }

    // Torus of atoms i and j: centre, radius and unit axis from i to j.
    bool torus_geometry(int i, int j, Vec3& t, double& rho, Vec3& u) const
    {
        const Vec3 ij = f.a[j] - f.a[i];
        const double d2 = dot(ij, ij);
        if (!torus_made(i, j, d2))
            return false;
        const double d = std::sqrt(d2);
        const double ri = f.r[i] + p, rj = f.r[j] + p;
        u = (1.0 / d) * ij;
        t = f.a[i] + (0.5 * (1.0 + (ri * ri - rj * rj) / d2)) * ij;
        const double A = (f.r[i] + f.r[j] + 2.0 * p) * (f.r[i] + f.r[j] + 2.0 * p) - d2;
        const double B = d2 - (f.r[i] - f.r[j]) * (f.r[i] - f.r[j]);
        rho = std::sqrt(A * B) / (2.0 * d);
        return true;
    }

    // Whether atoms i and j at square distance d2 make a torus: apart, and
    // their spheres grown by the probe meet without one inside the other.
    bool torus_made(int i, int j, double d2) const
    {
        if (!(d2 > 0.0))
            return false;
        const double A = (f.r[i] + f.r[j] + 2.0 * p) * (f.r[i] + f.r[j] + 2.0 * p) - d2;
        if (A < 0.0)
            return false;
        const double B = d2 - (f.r[i] - f.r[j]) * (f.r[i] - f.r[j]);
        return !(B < 0.0);
    }

    int torus_of(int i, int j) const
    {
        if (i > j)
            std::swap(i, j);
        const int* const v = nbr_list.data();
        const int* const it = std::lower_bound(v + nbr_above[i], v + nbr_start[i + 1], j);
        if (it == v + nbr_start[i + 1] || *it != j)
            return NONE;
        const int t = static_cast<int>(it - v) + torus_base[i];
        return temp[t] & T_MADE ? t : NONE;
    }

    // Phase 2.
    void find_tori()
    {
        torus_free_atom.assign(n, 1);
        temp.assign(ntemp, 0);
        for (int i = 0; i < n; ++i) {
            if (excluded[i] || n < 2)
                continue;
            for (int k = nbr_above[i]; k < nbr_start[i + 1]; ++k) {
                const int j = nbr_list[k];
                if (!torus_made(i, j, dist2(f.a[i], f.a[j])))
                    continue;
                temp[k + torus_base[i]] = T_MADE | T_FREE | T_BURIED;
                torus_free_atom[i] = torus_free_atom[j] = 0;
            }
        }
    }

    // A probe position no atom holds, found on temporary torus (i, j), and
    // the band of its ties (tied when one was decided).
    struct Found {
        Vec3 P;
        double band;
        int torus, i, j, k;
        bool tied;
    };

    void add_probe(Vec3 P, int i, int j, int k)
    {
        const Vec3 di = f.a[i] - P, dj = f.a[j] - P, dk = f.a[k] - P;
        const double D = triple3(di, dj, dk);
        f.probes.push_back(Probe{P, {i, D <= 0.0 ? j : k, D <= 0.0 ? k : j}});
    }

    // Each probe position's vertices, concave edges and face, in the order
    // of the positions (all counted first: the tables are made at their size).
    void make_concave_faces()
    {
        const std::size_t np = f.probes.size();
        f.vertices.reserve(3 * np);
        f.cedges.reserve(3 * np);
        f.cfaces.reserve(np);
        temp_edges.reserve(3 * np);
        for (std::size_t probe = 0; probe < np; ++probe) {
            const Vec3 P = f.probes[probe].centre;
            const int* const order = f.probes[probe].atom;
            const int v0 = static_cast<int>(f.vertices.size());
            for (int e = 0; e < 3; ++e) {
                const int m = order[e];
                f.vertices.push_back(Vertex{P + (p / (f.r[m] + p)) * (f.a[m] - P), m, static_cast<int>(probe)});
            }
            ConcaveFace face;
            for (int e = 0; e < 3; ++e) {
                face.edge[e] = static_cast<int>(f.cedges.size());
                f.cedges.push_back(ConcaveEdge{v0 + e, v0 + (e + 1) % 3, NONE});
                const int t = torus_of(order[e], order[(e + 1) % 3]);
                if (t != NONE)
                    temp_edges.emplace_back(t, face.edge[e]);
            }
            f.cfaces.push_back(face);
        }
    }

    // Whether atom l holds the probe position P touching atoms i, j and k,
    // when P lies on l's sphere grown by the probe to within band (of the
    // square distance): four or more centres equally far from one
    // position, as in lattices and symmetric molecules. Each such tie is
    // decided as if every radius were grown by its own vanishing amount,
    // a later atom's infinitely more than an earlier's, so that all of them
    // together are the decisions of one slightly changed arrangement: of
    // four spheres through one position, two triangles of their
    // quadrilateral keep it, not none and not all four, and the tori and
    // faces built on them agree. With the growths e_m the position moves by
    // d, (P - a_m).d = R_m e_m for m = i, j, k, and its power about l,
    // |P - a_l|^2 - R_l^2, becomes 2 (sum of lam_m R_m e_m) - 2 R_l e_l,
    // where P - a_l = sum of lam_m (P - a_m): the sign is that of the
    // term of the latest atom whose factor is not zero.
    bool held_in_tie(Vec3 P, int l, int i, int j, int k) const
    {
        const Vec3 d[3] = {P - f.a[i], P - f.a[j], P - f.a[k]};
        const Vec3 dl = P - f.a[l];
        const double D = triple3(d[0], d[1], d[2]);
        const double scale = norm(d[0]) * norm(d[1]) * norm(d[2]);
        if (!(std::fabs(D) > 1e-9 * scale))
            return true;   // P on the plane of the three centres as well: held, as it always was
        const int atom[3] = {i, j, k};
        double lam[3];
        lam[0] = triple3(dl, d[1], d[2]) / D;
        lam[1] = triple3(d[0], dl, d[2]) / D;
        lam[2] = triple3(d[0], d[1], dl) / D;
        const double dll = norm(dl);
        // From the latest atom down: l's own term is -R_l e_l, never zero.
        int order[3] = {0, 1, 2};
        std::sort(order, order + 3, [&](int x, int y) { return atom[x] > atom[y]; });
        for (int o : order) {
            if (atom[o] < l)
                return true;
            if (std::fabs(lam[o]) * norm(d[o]) > 1e-9 * dll)
                return lam[o] < 0.0;
        }
        return true;
    }

    // A tie decided (and marked in tied): out of line, as it is rare.
    [[gnu::noinline]] bool decide_tie(Vec3 P, int l, int i, int j, int k)
    {
        tied = true;
        return held_in_tie(P, l, i, j, k);
    }
    // Set when a tie was decided.
    bool tied = false;
    // The probe positions kept where ties were decided: the positions of
    // other triples of the same spheres, which differ from them only in the
    // rounding, are made the very same, so the edges and vertices they
    // share meet exactly and their angles about tori and circles are zero.
    std::vector<Vec3> tie_positions;
    Vec3 tie_position(Vec3 P, double band)
    {
        for (const Vec3& q : tie_positions)
            if (dist2(P, q) <= band)
                return q;
        tie_positions.push_back(P);
        return P;
    }

    // Phase 3. For each torus (i, j), every atom k near both: whether k
    // buries the torus, and for k > j the probe positions touching i, j
    // and k that no other atom near both holds.
    void place_probes()
    {
        int most = 0;   // the most neighbours of any atom
        for (int i = 0; i < n; ++i)
            most = std::max(most, nbr_start[i + 1] - nbr_start[i]);
        // The atoms near both atoms of a torus (the first nm) and their
        // places in the two lists.
        std::vector<int> mutual(most + 1), at_i(most + 1), at_j(most + 1);
        std::vector<double> reach2(n);   // (r + p)^2
        for (int l = 0; l < n; ++l)
            reach2[l] = (f.r[l] + p) * (f.r[l] + p);
        // place_in_i[l]: 1 + the place in nbr_list of l among the
        // neighbours of the torus's first atom, 0 when l is not there. The
        // tori come in order of their first atom, so the marks and the
        // tori below change once per atom.
        std::vector<int> place_in_i(n, 0);
        // The tori of the first atom i with each of its neighbours, axis
        // from i (made = 0 where the spheres make none), each made when
        // first asked for (ready).
        std::vector<Vec3> gc(most + 1), gu(most + 1);
        std::vector<double> gr(most + 1);
        std::vector<char> made(most + 1), ready(most + 1);
        // Each neighbour l of i seen from i's centre: w = a_l - a_i, w.w,
        // and the plane w.x = pl of the circle where the two spheres meet
        // (a point x of i's sphere lies in l's when w.x >= pl), and that
        // plane moved into l by a margin (held): a point beyond it is in
        // l's sphere for certain, whatever the rounding of either reckoning.
        std::vector<Vec3> wv(most + 1);
        std::vector<double> ww(most + 1), pl(most + 1), held(most + 1);
        // The loops below read through plain pointers held in locals: the
        // stores of the marks and lists would otherwise make the compiler
        // read every table's place again after each.
        const Vec3* const A = f.a.data();
        const double* const R2 = reach2.data();
        const int* const NS = nbr_start.data();
        const int* const NL = nbr_list.data();
        const int* const NA = nbr_above.data();
        const int* const TB = torus_base.data();
        int* const IN_I = place_in_i.data();
        int* const MU = mutual.data();
        int* const AI = at_i.data();
        int* const AJ = at_j.data();
        Vec3* const GC = gc.data();
        Vec3* const GU = gu.data();
        double* const GR = gr.data();
        char* const MADE = made.data();
        char* const READY = ready.data();
        Vec3* const WV = wv.data();
        double* const WW = ww.data();
        double* const PL = pl.data();
        double* const HELD = held.data();
        unsigned char* const T = temp.data();
        int marked = -1;
        // How near a probe position must lie to a sphere (in its power
        // about it) to be taken as on it: far below the margin, far above
        // the rounding of the exact position.
        double tie = 0.0;
        int burier = -1;   // the atom that buried a torus last
        // The tori from the last back, so that those of each triple's other
        // two pairs, (i, k) and (j, k) for k > j, have been looked at: where
        // one atom buries either, the triple's positions are held, and only
        // what the triple tells of the tori's being whole rings is asked.
        // The positions are made in the order of the tori all the same.
        std::vector<Found> found;
        for (int i = n - 1; i >= 0; --i) {
            for (int yj = NS[i + 1] - 1, ye = NA[i]; yj >= ye; --yj) {
                const int ti = yj + TB[i];
                if (!(T[ti] & T_MADE))
                    continue;
                const int j = NL[yj];
                const int si = NS[i];
                if (i != marked) {
                    if (marked >= 0)
                        for (int x = NS[marked], e = NS[marked + 1]; x < e; ++x)
                            IN_I[NL[x]] = 0;
                    const Vec3 a0 = A[i];
                    // The margin: far above the rounding of the positions and
                    // products below, whose errors grow with the distance from
                    // the origin, and far below the depth of nearly every probe
                    // position inside an atom.
                    const double margin = 1e-8 * (R2[i] + dot(a0, a0));
                    tie = 1e-3 * margin;
                    for (int x = si, e = NS[i + 1]; x < e; ++x) {
                        const int l = NL[x];
                        IN_I[l] = x + 1;
                        const int g = x - si;
                        WV[g] = A[l] - a0;
                        WW[g] = dot(WV[g], WV[g]);
                        MADE[g] = torus_made(i, l, WW[g]);
                        READY[g] = 0;
                        PL[g] = 0.5 * (R2[i] + WW[g] - R2[l]);
                        HELD[g] = PL[g] + margin;
                    }
                    marked = i;
                }
                auto geometry = [&](int g) {
                    if (!READY[g]) {
                        torus_geometry(i, NL[si + g], GC[g], GR[g], GU[g]);
                        READY[g] = 1;
                    }
                };
                const int gj = yj - si;
                geometry(gj);
                const Vec3 tij = GC[gj], uij = GU[gj];
                const double rij = GR[gj];
                const Vec3 ai = A[i];
                const double rpi2 = R2[i];
                // Where the sphere of the atom at place gk among i's neighbours
                // meets the torus's circle: 0 when i and it make no torus, 1
                // when it misses the circle (it buries the torus if it holds the
                // circle's centre, grown by the radius), 2 with the two probe
                // positions b +- h nrm.
                auto meet = [&](int gk, Vec3& b, double& h, Vec3& nrm) {
                    if (!MADE[gk])
                        return 0;
                    geometry(gk);
                    const Vec3 tc = GC[gk], uik = GU[gk];
                    const double c = std::clamp(dot(uij, uik), -1.0, 1.0);
                    const double s = std::sqrt((1.0 - c) * (1.0 + c));
                    if (s == 0.0)
                        return 1;
                    const double inv = 1.0 / s;
                    nrm = inv * cross(uij, uik);
                    const Vec3 v = cross(nrm, uij);
                    b = tij + (dot(uik, tc - tij) * inv) * v;
                    const double h2 = rpi2 - dist2(ai, b);
                    if (h2 < 0.0)
                        return 1;
                    h = std::sqrt(h2);
                    return 2;
                };
                // The circle of the torus seen from i's centre, and the short
                // reckoning of where the sphere of the atom at place gk among
                // i's neighbours meets it: x = al wj + be wk +- gam (wj x wk)
                // lies on both planes and on i's sphere. 1 when the sphere
                // surely misses the circle, 2 when it surely cuts it, 0 when
                // only the exact reckoning (meet) can tell: too near a tangent
                // or a line of the three centres.
                const Vec3 wj = WV[gj];
                const double wwj = WW[gj], plj = PL[gj];
                const double near_flat = 1e-4 * rpi2;
                // (al, be and gam^2 times det, the values the caller divides
                // by det where it needs the positions.)
                auto cut = [&](int gk, double& al, double& be, double& g2, double& det) {
                    const Vec3 wk = WV[gk];
                    const double wwk = WW[gk], plk = PL[gk];
                    const double jk = dot(wj, wk);
                    det = wwj * wwk - jk * jk;
                    if (!(det > 1e-4 * wwj * wwk))
                        return 0;
                    al = plj * wwk - plk * jk;
                    be = plk * wwj - plj * jk;
                    g2 = rpi2 * det - (al * plj + be * plk);
                    const double band = near_flat * det;
                    return g2 < -band ? 1 : g2 > band ? 2 : 0;
                };
                // 1 when the atom of place gk buries the torus: the short test,
                // and the exact one near a tangent.
                // (T_ONE when the short test tells it, T_BURIED when only
                // the exact one does, 0 when the atom does not bury it.)
                auto buries = [&](int gk) -> unsigned char {
                    double al, be, g2, det;
                    const int how = cut(gk, al, be, g2, det);
                    if (how != 0)
                        return how == 1 ? T_ONE : 0;
                    Vec3 b, nrm;
                    double h;
                    return meet(gk, b, h, nrm) == 1 ? T_BURIED : 0;
                };
                // Half the tori are buried by one atom, most by the atom that
                // buried the torus before: that atom is asked first, before the
                // atoms near both are gathered (it must be one of them, as it is
                // when gathered).
                if (burier >= 0 && burier != j && IN_I[burier] != 0) {
                    const int gk = IN_I[burier] - 1 - si;
                    const double rad2 = R2[burier] - rij * rij;
                    if (MADE[gk] && rad2 > 0.0 && dist2(A[burier], tij) <= rad2 &&
                        std::binary_search(NL + NS[j], NL + NS[j + 1], burier)) {
                        if (const unsigned char how = buries(gk)) {
                            T[ti] |= T_BURIED | how;
                            T[ti] &= ~T_FREE;
                            continue;
                        }
                    }
                }
                // The atoms near both, ascending, with their places in the two lists.
                // Each written and kept by the count, without a branch (half
                // of j's neighbours are i's, in no order a predictor learns).
                std::size_t nm = 0;
                for (int y = NS[j], e = NS[j + 1]; y < e; ++y) {
                    const int l = NL[y];
                    const int x = IN_I[l];
                    MU[nm] = l;
                    AI[nm] = x - 1;
                    AJ[nm] = y;
                    nm += x != 0;
                }
                if (nm == 0) {
                    T[ti] &= ~T_BURIED;
                    continue;
                }
                // A torus an atom buries has no probe position that no atom
                // holds (each lies on its circle, inside that atom): the tori
                // and atoms its positions touch are marked from the other tori
                // those positions lie on.
                // An atom that holds the circle's centre grown by its radius
                // buries the torus when its sphere misses the circle. The
                // deepest atom (the most of (r + p)^2 - rho^2 less its square
                // distance from the circle's centre) is the first tried against
                // the probe positions below.
                std::size_t deepest_m = 0;
                double deepest = -std::numeric_limits<double>::infinity();
                const double rij2 = rij * rij;
                unsigned char buried_torus = 0;
                for (std::size_t m = 0; m < nm; ++m) {
                    const int k = MU[m];
                    const double rad2 = R2[k] - rij2;
                    const double d2 = dist2(A[k], tij);
                    const double depth = rad2 - d2;
                    deepest_m = depth > deepest ? m : deepest_m;
                    deepest = std::max(deepest, depth);
                    if (!(rad2 > 0.0 && d2 <= rad2))
                        continue;
                    const int gk = AI[m] - si;
                    if (!MADE[gk])
                        continue;
                    buried_torus = buries(gk);
                    if (buried_torus) {
                        burier = k;
                        break;
                    }
                }
                if (buried_torus) {
                    T[ti] |= T_BURIED | buried_torus;
                    T[ti] &= ~T_FREE;
                    continue;
                }
                // The probe positions over i, j and each atom k > j near both.
                // Each is first reckoned from i's centre, in the planes of the
                // circles, and asked with the margin whether an atom near both
                // holds it for certain (nearly all are held): only one that
                // none holds for certain, or one too near a tangent or a line
                // of the three centres for the short reckoning, is made as the
                // faces take it and asked exactly.
                // The neighbours that last held a position, the latest first,
                // tried before the others: three for the short test (places
                // among i's neighbours), two for the exact one (atoms).
                int held_last = AI[deepest_m] - si, held_other = -1, held_third = -1;
                int last_collider = MU[deepest_m], other_collider = -1;
                auto held_for_certain = [&](Vec3 x, int gk) {
                    if (held_last != gk && dot(x, WV[held_last]) >= HELD[held_last])
                        return true;
                    if (held_other >= 0 && held_other != gk && dot(x, WV[held_other]) >= HELD[held_other]) {
                        std::swap(held_last, held_other);
                        return true;
                    }
                    if (held_third >= 0 && held_third != gk && dot(x, WV[held_third]) >= HELD[held_third]) {
                        std::swap(held_third, held_other);
                        std::swap(held_last, held_other);
                        return true;
                    }
                    for (std::size_t q = 0; q < nm; ++q) {
                        const int g = AI[q] - si;
                        if (g != gk && dot(x, WV[g]) >= HELD[g]) {
                            held_third = held_other;
                            held_other = held_last;
                            held_last = g;
                            return true;
                        }
                    }
                    return false;
                };
                const std::size_t after_j = static_cast<std::size_t>(std::upper_bound(MU, MU + nm, j) - MU);
                for (std::size_t m = after_j; m < nm; ++m) {
                    const int k = MU[m];
                    const int gk = AI[m] - si;
                    if (!MADE[gk])
                        continue;
                    // i < j < k: both tori are in the lists.
                    const int tik = T[AI[m] + TB[i]] & T_MADE ? AI[m] + TB[i] : NONE;
                    const int tjk = T[AJ[m] + TB[j]] & T_MADE ? AJ[m] + TB[j] : NONE;
                    const unsigned char fik = tik != NONE ? T[tik] : 0, fjk = tjk != NONE ? T[tjk] : 0;
                    const bool held = ((fik | fjk) & T_ONE) != 0;
                    if (held && !((T[ti] | fik | fjk) & T_FREE))
                        continue;
                    double al = 0.0, be = 0.0, g2 = 0.0, det = 0.0;
                    const int quick = cut(gk, al, be, g2, det);
                    if (quick == 1)
                        continue;
                    Vec3 b{}, nrm{};
                    double h = 0.0;
                    bool exact = false;
                    if (quick == 0) {
                        if (meet(gk, b, h, nrm) != 2)
                            continue;
                        exact = true;
                    }
                    T[ti] &= ~T_FREE;
                    if (tik != NONE)
                        T[tik] &= ~T_FREE;
                    if (tjk != NONE)
                        T[tjk] &= ~T_FREE;
                    if (held)
                        continue;
                    Vec3 base{}, nvec{};
                    double gam = 0.0;
                    if (quick == 2) {
                        const double inv = 1.0 / det;
                        gam = std::sqrt(g2) * inv;
                        base = (al * inv) * wj + (be * inv) * WV[gk];
                        nvec = cross(wj, WV[gk]);
                    }
                    for (int sign = 1; sign >= -1; sign -= 2) {
                        // The sign of the cross product is that of nrm: the same
                        // position as the exact one of this sign.
                        if (quick == 2 && held_for_certain(base + (sign * gam) * nvec, gk))
                            continue;
                        if (!exact) {
                            if (meet(gk, b, h, nrm) != 2)
                                break;   // cannot be: the margin is far wider than the rounding
                            exact = true;
                        }
                        Vec3 P = b + (sign * h) * nrm;
                        // Whether atom l holds P: inside its sphere grown by
                        // the probe, a tie (within the band) decided apart.
                        auto holds = [&](Vec3 Q, int l) {
                            const double pw = dist2(Q, A[l]) - R2[l];
                            return pw < -tie || (!(pw > tie) && decide_tie(Q, l, i, j, k));
                        };
                        bool collides = false;
                        tied = false;
                        if (last_collider >= 0 && last_collider != k &&
                            holds(P, last_collider))
                            collides = true;
                        if (!collides && other_collider >= 0 && other_collider != k &&
                            holds(P, other_collider)) {
                            collides = true;
                            std::swap(last_collider, other_collider);
                        }
                        for (std::size_t q = 0; q < nm && !collides; ++q) {
                            const int l = MU[q];
                            if (l == k)
                                continue;
                            if (holds(P, l)) {
                                collides = true;
                                other_collider = last_collider;
                                last_collider = l;
                            }
                        }
                        if (collides)
                            continue;
                        T[ti] &= ~T_BURIED;
                        if (tik != NONE)
                            T[tik] &= ~T_BURIED;
                        if (tjk != NONE)
                            T[tjk] &= ~T_BURIED;
                        found.push_back(Found{P, tie, ti, i, j, k, tied});
                    }
                }
            }
        }
        std::stable_sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.torus < y.torus; });
        f.probes.reserve(found.size());
        for (Found& q : found)
            add_probe(q.tied ? tie_position(q.P, q.band) : q.P, q.i, q.j, q.k);
    }

    // Phase 4.
    void keep_tori()
    {
        // Each torus's concave edges, in the order they were made (a later
        // edge has a greater number).
        std::sort(temp_edges.begin(), temp_edges.end());
        std::size_t kept = 0;
        for (unsigned char& tt : temp) {
            if (tt & T_FREE)
                tt &= ~T_BURIED;
            kept += (tt & (T_MADE | T_BURIED)) == T_MADE;
        }
        f.tori.reserve(kept);
        torus_edge_start.reserve(kept + 1);
        torus_edge_start.assign(1, 0);
        torus_edge_list.reserve(temp_edges.size());
        std::size_t next = 0;
        for (int i = 0; i < n; ++i)
            for (int k = nbr_above[i]; k < nbr_start[i + 1]; ++k) {
                const int ti = k + torus_base[i];
                const std::size_t from = next;
                while (next < temp_edges.size() && temp_edges[next].first == ti)
                    ++next;
                if ((temp[ti] & (T_MADE | T_BURIED)) != T_MADE)
                    continue;
                Torus t{};
                t.a = i;
                t.b = nbr_list[k];
                torus_geometry(t.a, t.b, t.centre, t.radius, t.axis);
                t.free = (temp[ti] & T_FREE) != 0;
                for (std::size_t e = from; e < next; ++e) {
                    torus_edge_list.push_back(temp_edges[e].second);
                    f.cedges[temp_edges[e].second].torus = static_cast<int>(f.tori.size());
                }
                torus_edge_start.push_back(static_cast<int>(torus_edge_list.size()));
                f.tori.push_back(t);
            }
    }

    int add_circle(int atom, int torus)
    {
        const Torus& t = f.tori[torus];
        const double fr = f.r[atom] / (f.r[atom] + p);
        f.circles.push_back(Circle{f.a[atom] + fr * (t.centre - f.a[atom]), fr * t.radius, atom, torus});
        return static_cast<int>(f.circles.size()) - 1;
    }

    int add_xedge(int circle, int v1, int v2)
    {
        f.xedges.push_back(ConvexEdge{circle, v1, v2});
        return static_cast<int>(f.xedges.size()) - 1;
    }

    // Each kept torus's concave edges in the order made: those of torus t at
    // torus_edge_list[torus_edge_start[t]] .. [torus_edge_start[t + 1]].
    std::vector<int> torus_edge_start, torus_edge_list;
    std::span<const int> torus_edges(std::size_t t) const
    {
        return {torus_edge_list.data() + torus_edge_start[t],
                static_cast<std::size_t>(torus_edge_start[t + 1] - torus_edge_start[t])};
    }

    // Each atom's convex edges in the order made: those of atom i at
    // edge_list[edge_start[i]] .. edge_list[edge_start[i + 1]].
    std::vector<int> edge_start, edge_list;

    // Phase 5.
    void build_saddle_faces(std::vector<char>& buried)
    {
        buried.assign(n, 1);
        // At most one face for a free torus, and for any other one face for
        // each concave edge that starts one: two circles, two convex edges
        // a face.
        std::size_t faces = 0;
        for (std::size_t ti = 0; ti < f.tori.size(); ++ti)
            faces += f.tori[ti].free ? 1 : (torus_edges(ti).size() + 1) / 2;
        f.circles.reserve(2 * f.tori.size());
        f.saddles.reserve(faces);
        f.xedges.reserve(2 * faces);
        std::vector<std::pair<double, int>> order;
        for (std::size_t ti = 0; ti < f.tori.size(); ++ti) {
            const Torus& t = f.tori[ti];
            const int i = t.a, j = t.b;
            const int ci = add_circle(i, static_cast<int>(ti));
            buried[i] = 0;
            const int cj = add_circle(j, static_cast<int>(ti));
            buried[j] = 0;
            if (t.free) {
                SaddleFace s{{NONE, NONE}, {NONE, NONE}, static_cast<int>(ti)};
                s.xedge[0] = add_xedge(cj, NONE, NONE);
                s.xedge[1] = add_xedge(ci, NONE, NONE);
                f.saddles.push_back(s);
                continue;
            }
            // Edges ordered by their angle about the axis from the first;
            // equal angles put the later edge first.
            const std::span<const int> edges = torus_edges(ti);
            const int m = static_cast<int>(edges.size());
            if (m == 0)
                continue;
            auto is_start = [&](int e) { return f.vertices[f.cedges[e].v1].atom == i; };
            auto centre_of = [&](int k) { return f.probes[f.vertices[f.cedges[edges[k]].v1].probe].centre; };
            const Vec3 p0 = centre_of(0);
            const Vec3 e0 = unit3(p0 - t.centre);
            order.clear();
            for (int k = 0; k < m; ++k) {
                double ang = 0.0;
                const Vec3 pk = centre_of(k);
                if (k > 0 && !(pk.x == p0.x && pk.y == p0.y && pk.z == p0.z)) {
                    const Vec3 e = unit3(pk - t.centre);
                    ang = std::acos(std::clamp(dot(e0, e), -1.0, 1.0));
                    if (triple3(e0, e, t.axis) < 0.0)
                        ang = TWO_PI - ang;
                }
                order.emplace_back(ang, k);
            }
            // At one probe position (four or more atoms about it) the face
            // between the edges there is the sliver the probe passes
            // through: the starting edge goes first, the first edge's
            // fellows included.
            // Otherwise equal angles put the first edge first and then the
            // later edge first.
            std::sort(order.begin(), order.end(), [&](const auto& x, const auto& y) {
                if (x.first != y.first)
                    return x.first < y.first;
                const bool sx = is_start(edges[x.second]), sy = is_start(edges[y.second]);
                if (sx != sy)
                    return sx;
                const int rx = x.second == 0 ? -m : -x.second, ry = y.second == 0 ? -m : -y.second;
                return rx < ry;
            });
            std::vector<int> ordered(m);
            for (int k = 0; k < m; ++k)
                ordered[k] = edges[order[k].second];
            // Start and closing edges alternate; two probes at one angle may
            // put two starts together: the following two then change places.
            for (int k = 0; k + 1 < m; ++k)
                if (is_start(ordered[k]) && is_start(ordered[k + 1]) && k + 2 < m)
                    std::swap(ordered[k + 1], ordered[k + 2]);
            int k = 0;
            while (k < m) {
                const int S = ordered[k];
                if (!is_start(S)) {
                    ++k;
                    continue;
                }
                const int qk = (k + 1) % m;
                const int Q = ordered[qk];
                SaddleFace s{{S, Q}, {NONE, NONE}, static_cast<int>(ti)};
                s.xedge[0] = add_xedge(cj, f.cedges[S].v2, f.cedges[Q].v1);
                s.xedge[1] = add_xedge(ci, f.cedges[Q].v2, f.cedges[S].v1);
                f.saddles.push_back(s);
                if (qk == 0)
                    break;
                k = qk + 1;
            }
        }
        edge_start.assign(n + 1, 0);
        for (const ConvexEdge& e : f.xedges)
            ++edge_start[f.circles[e.circle].atom + 1];
        for (int i = 0; i < n; ++i)
            edge_start[i + 1] += edge_start[i];
        edge_list.resize(f.xedges.size());
        std::vector<int> fill(edge_start.begin(), edge_start.end() - 1);
        for (std::size_t e = 0; e < f.xedges.size(); ++e)
            edge_list[fill[f.circles[f.xedges[e].circle].atom]++] = static_cast<int>(e);
    }

    // Whether the point P of atom x's sphere lies inside the cycle (seen
    // along d): the turning of the cycle's edges projected from P.
    bool point_in_cycle(Vec3 P, Vec3 d, const std::vector<int>& cycle) const
    {
        for (int e : cycle) {
            const Circle& c = f.circles[f.xedges[e].circle];
            const Torus& t = f.tori[c.torus];
            const int y = t.a == c.atom ? t.b : t.a;
            if (dot(f.a[y] - f.a[c.atom], P - c.centre) >= 0.0)
                return false;
        }
        const int m = static_cast<int>(cycle.size());
        if (m <= 2)
            return true;
        std::vector<Vec3> img(m);
        for (int k = 0; k < m; ++k) {
            const ConvexEdge& e = f.xedges[cycle[k]];
            const double rx = f.r[f.circles[e.circle].atom];
            const Vec3 q = f.vertices[e.v1].pos - P;
            const double s = dot(q, d);
            if (s == 0.0)
                return true;
            const double fk = 2.0 * rx / s;
            if (fk < 1.0)
                return true;
            img[k] = P + fk * q;
        }
        std::vector<Vec3> dir(m);
        std::vector<char> zero(m, 0);
        for (int k = 0; k < m; ++k) {
            const Vec3 v = img[(k + 1) % m] - img[k];
            const double l = norm(v);
            zero[k] = !(l > 0.0);
            dir[k] = zero[k] ? v : (1.0 / l) * v;
        }
        if (zero[0])
            dir[0] = dir[m - 1];
        for (int k = 1; k < m; ++k)
            if (zero[k])
                dir[k] = dir[k - 1];
        double turn = 0.0;
        for (int k = 0; k < m; ++k) {
            const Vec3 a = dir[k], b = dir[(k + 1) % m];
            double ang = std::acos(std::clamp(dot(a, b), -1.0, 1.0));
            if (dot(cross(a, b), d) > 0.0)
                ang = -ang;
            turn += ang;
        }
        return turn > 0.0;
    }

    // Phase 6.
    bool build_convex_faces(std::vector<char>& buried, std::string& why)
    {
        for (int i = 0; i < n; ++i)
            if (torus_free_atom[i])
                buried[i] = 0;
        for (int i = 0; i < n; ++i) {
            if (excluded[i] || buried[i])
                continue;
            if (torus_free_atom[i]) {
                f.xfaces.push_back(ConvexFace{i, {}});
                continue;
            }
            const std::span<const int> edges(edge_list.data() + edge_start[i],
                                             static_cast<std::size_t>(edge_start[i + 1] - edge_start[i]));
            if (edges.empty()) {
                why = "No Edges for non atoms";
                return false;
            }
            const int m = static_cast<int>(edges.size());
            std::vector<char> taken(m, 0);
            std::vector<std::vector<int>> cycles;
            for (int s = 0; s < m; ++s) {
                if (taken[s])
                    continue;
                taken[s] = 1;
                std::vector<int> cyc{edges[s]};
                while (f.xedges[cyc.back()].v2 != NONE) {
                    const int v = f.xedges[cyc.back()].v2;
                    int found = -1;
                    for (int k = 0; k < m; ++k)
                        if (!taken[k] && f.xedges[edges[k]].v1 == v) {
                            found = k;
                            break;
                        }
                    if (found < 0)
                        break;
                    taken[found] = 1;
                    cyc.push_back(edges[found]);
                }
                cycles.push_back(std::move(cyc));
            }
            const int nc = static_cast<int>(cycles.size());
            std::vector<std::vector<char>> M(nc, std::vector<char>(nc, 0)), E(nc, std::vector<char>(nc, 0));
            for (int k = 0; k < nc; ++k)
                for (int j = 0; j < nc; ++j) {
                    if (k == j || cycles[k].size() <= 2) {
                        M[k][j] = 1;
                        continue;
                    }
                    bool same_circle = false;
                    for (int ej : cycles[j])
                        for (int ek : cycles[k])
                            if (f.xedges[ej].circle == f.xedges[ek].circle)
                                same_circle = true;
                    if (same_circle)
                        continue;
                    const Circle& c = f.circles[f.xedges[cycles[j][0]].circle];
                    const Torus& t = f.tori[c.torus];
                    const int b = t.a == i ? t.b : t.a;
                    const Vec3 u = unit3(f.a[b] - f.a[i]);
                    M[k][j] = point_in_cycle(f.a[i] + f.r[i] * u, -1.0 * u, cycles[k]);
                }
            for (int j = 0; j < nc; ++j)
                for (int k = 0; k < nc; ++k)
                    E[j][k] = M[j][k] && M[k][j];
            // M[k][j]: cycle j lies on the side of cycle k its face takes.
            // Two cycles bound one face only when no cycle has one of them
            // on its face's side and not the other: such a cycle parts them.
            // (A third face beside both, such as a patch left free between
            // other spheres, is on the side of both and parts nothing.)
            for (int a = 0; a < nc; ++a)
                for (int b = 0; b < nc; ++b) {
                    if (a == b)
                        continue;
                    for (int c = 0; c < nc; ++c)
                        if (M[c][a] != M[c][b])
                            E[a][b] = E[b][a] = 0;
                }
            for (int a = 0; a < nc; ++a)
                for (int b = a + 1; b < nc; ++b)
                    for (int c = b + 1; c < nc; ++c)
                        if (E[b][a] && E[c][b])
                            E[c][a] = E[a][c] = 1;
            std::vector<char> placed(nc, 0);
            for (int c = 0; c < nc; ++c) {
                if (placed[c])
                    continue;
                ConvexFace face{i, {}};
                for (int d = 0; d < nc; ++d)
                    if (!placed[d] && E[d][c]) {
                        placed[d] = 1;
                        face.cycles.push_back(cycles[d]);
                    }
                f.xfaces.push_back(std::move(face));
            }
        }
        return true;
    }
};

} // namespace

CellHash::CellHash(double width, const std::vector<Vec3>& pts, const std::vector<char>* skip) : w_(width)
{
    for (std::size_t i = 0; i < pts.size(); ++i) {
        if (skip && (*skip)[i])
            continue;
        cells_[key(idx(pts[i].x), idx(pts[i].y), idx(pts[i].z))].push_back(static_cast<int>(i));
    }
}

long long CellHash::idx(double v) const { return static_cast<long long>(std::floor(v / w_)) & 0x1FFFFF; }

void CellHash::near(Vec3 q, std::vector<int>& out) const
{
    out.clear();
    const long long ci = static_cast<long long>(std::floor(q.x / w_)), cj = static_cast<long long>(std::floor(q.y / w_)),
                    ck = static_cast<long long>(std::floor(q.z / w_));
    for (long long di = -1; di <= 1; ++di)
        for (long long dj = -1; dj <= 1; ++dj)
            for (long long dk = -1; dk <= 1; ++dk) {
                const auto it = cells_.find(key((ci + di) & 0x1FFFFF, (cj + dj) & 0x1FFFFF, (ck + dk) & 0x1FFFFF));
                if (it != cells_.end())
                    out.insert(out.end(), it->second.begin(), it->second.end());
            }
    std::sort(out.begin(), out.end());
}

double oriented_angle(Vec3 a, Vec3 b, Vec3 axis, int hand)
{
    double c = dot(a, b);
    const double l = norm(a) * norm(b);
    if (l != 0.0)
        c /= l;
    const double theta = std::acos(std::clamp(c, -1.0, 1.0));
    return hand * triple3(a, b, axis) < 0.0 ? TWO_PI - theta : theta;
}

bool build_faces(Faces& f, std::string& why)
{
    Builder b(f);
    b.find_neighbours();
    b.find_tori();
    b.place_probes();
    b.make_concave_faces();
    b.keep_tori();
    std::vector<char> buried;
    b.build_saddle_faces(buried);
    return b.build_convex_faces(buried, why);
}

} // namespace surf
