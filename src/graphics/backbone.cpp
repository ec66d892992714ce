// Backbone perception and ribbon strands: chains traced through the bond
// graph residue by residue, guide points from the peptide planes or beside
// the phosphates, and cubic splines through them; the private ring store of
// the ring tubes.
#include "graphics/backbone.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "base/log.h"
#include "forcefield/setup/rings.h"
#include "graphics/display.h"
#include "graphics/dispopts.h"
#include "model/residueperc.h"
#include "model/atoms.h"
#include "model/residues.h"

// Turns the bond graph and the residue list into data to draw: chains of backbone atoms, polylines
// for four ribbon strands, and lists of ring atoms. trace_ribbons handles one chain at a time: a
// trace fills the chain arrays, a guide-point function reads them, and ribbon_strand splines the
// guide points, so these steps must run in that order. find_backbone_chains puts all protein
// chains into the same arrays, which is why trace_ribbons saves them first and restores them at
// the end. refresh_backbone_chains and tube_rings repeat their work only when bond_graph_key
// changes or no result is held.
int chain_len = 0;
std::vector<int> ch_N, ch_CA, ch_C, ch_O;
std::array<std::vector<float>, 4> guide_x, guide_y, guide_z;
int chain_no = 0;
std::vector<int> backbone_starts;

namespace {

// QFX types read here.
enum {
    Q_SP3C = 1, Q_CARBONYL_C = 3, Q_SP3O = 6, Q_CARBONYL_O = 7, Q_AMINE_N = 8, Q_AMIDE_N = 9,
    Q_PHOSPHORUS = 25, Q_AMMONIUM_N = 41, Q_TERMINAL_O = 66,
};

// A nucleotide's phosphorus further than this from the previous one (about
// 7 A along a strand) belongs to another strand.
constexpr float MAX_PP_STEP = 9.0f;

int qfx(int a) { return atoms[a].type_qfx; }

bool valid_atom(int a) { return a >= 1 && a <= natom; }

// Atoms of residue r: first[r] up to the next residue's first atom - 1, the
// last residue up to natom. False for an entry whose first atom is gone.
bool residue_atoms(int r, int* first, int* last)
{
    if (r < 0 || r >= reslist.count || r >= MAXRES)
        return false;
    const int f = reslist.first_atom[r];
    if (!valid_atom(f))
        return false;
    // With residues starting at atoms 1, 8 and 15 and natom 20, residue 0 gets 1 to 7 and residue
    // 2 gets 15 to 20. A following residue whose first atom is invalid also lets the range run to
    // natom.
    int l = natom;
    if (r + 1 < reslist.count && r + 1 < MAXRES && valid_atom(reslist.first_atom[r + 1]))
        l = reslist.first_atom[r + 1] - 1;
    if (l < f)
        l = f;
    *first = f;
    *last = l;
    return true;
}

// The residue holding atom a (the last residue whose first atom is not after it).
int residue_of_atom(int a, int from)
{
    // The search only goes forward, so from must not lie after the wanted residue, and the first
    // atoms must ascend. An entry with first atom 0 or less stops it too.
    int r = from;
    while (r + 1 < reslist.count && r + 1 < MAXRES && reslist.first_atom[r + 1] <= a && reslist.first_atom[r + 1] > 0)
        ++r;
    return r;
}

// Returns the match in the lowest neighbour slot, skipping empty slots. Atom numbers start at 1,
// so 0 can mean that none was found; callers after a single type pass it twice.
int neighbour_of_type(int a, int t1, int t2)
{
    for (int j = 0; j < MAXIAT; ++j) {
        const int b = atoms[a].iat[j];
        if (b != 0 && (qfx(b) == t1 || qfx(b) == t2))
            return b;
    }
    return 0;
}

// Grows the four arrays together so that index k means the same residue in each. The oxygen stays
// 0 until trace_protein_chain looks it up after its walk.
void push_residue(int n, int ca, int cc)
{
    ch_N.push_back(n);
    ch_CA.push_back(ca);
    ch_C.push_back(cc);
    ch_O.push_back(0);
    ++chain_len;
}

struct V3 {
    float x, y, z;
};
V3 atom_point(int a) { return {static_cast<float>(atoms[a].x), static_cast<float>(atoms[a].y), static_cast<float>(atoms[a].z)}; }
V3 sub(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float length(V3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }
// A zero vector comes back as zero rather than as NaN, because its length is replaced by 1 before
// the division.
V3 unit(V3 a)
{
    float l = length(a);
    if (l == 0.0f)
        l = 1.0f;
    return {a.x / l, a.y / l, a.z / l};
}

void set_guide_size(size_t n)
{
    for (int s = 0; s < 4; ++s) {
        guide_x[s].assign(n, 0.0f);
        guide_y[s].assign(n, 0.0f);
        guide_z[s].assign(n, 0.0f);
    }
}

// The log lines of a traced protein chain.
void append_chain_log(std::string& text, int start)
{
    char line[96];
    std::snprintf(line, sizeof line, "Residues : %d\n", chain_len - start);
    text += line;
    for (int k = start; k < chain_len; ++k) {
        std::snprintf(line, sizeof line, "%d - %d %d %d %d\n", k - start, ch_N[k], ch_CA[k], ch_C[k], ch_O[k]);
        text += line;
    }
}

std::string last_logged;   // the ribbon trace written to the log last

// Copy of the chain arrays that trace_ribbons holds while it reuses them. The guide points are not
// part of it, so after a ribbon trace they are those of the last chain that had any.
struct BackboneArrays {
    int len;
    std::vector<int> n, ca, c, o, starts;
};
BackboneArrays save_arrays() { return {chain_len, ch_N, ch_CA, ch_C, ch_O, backbone_starts}; }
void restore_arrays(const BackboneArrays& b)
{
    chain_len = b.len;
    ch_N = b.n;
    ch_CA = b.ca;
    ch_C = b.c;
    ch_O = b.o;
    backbone_starts = b.starts;
}

} // namespace

void clear_backbone_chains()
{
    chain_len = 0;
    ch_N.clear();
    ch_CA.clear();
    ch_C.clear();
    ch_O.clear();
    set_guide_size(0);
    backbone_starts.clear();
}

// The carbonyl test on the neighbouring carbon tells a backbone nitrogen from one in a side chain:
// the nitrogen at the end of a lysine side chain sits on a carbon without a carbonyl neighbour and
// is passed over.
int find_chain_start(int r)
{
    int first = 0, last = 0;
    if (!residue_atoms(r, &first, &last))
        return 0;
    for (int a = first; a <= last; ++a) {
        const int t = qfx(a);
        if (t != Q_AMINE_N && t != Q_AMIDE_N && t != Q_AMMONIUM_N)
            continue;
        for (int j = 0; j < MAXIAT; ++j) {
            const int ca = atoms[a].iat[j];
            if (ca != 0 && qfx(ca) == Q_SP3C && neighbour_of_type(ca, Q_CARBONYL_C, Q_CARBONYL_C) != 0)
                return a;
        }
    }
    return 0;
}

// Steps from nitrogen to alpha carbon to carbonyl carbon and on to the next amide nitrogen. A
// residue is recorded only when its carbonyl carbon leads to an amide nitrogen or an acid oxygen,
// so nothing may be appended at all. Existing entries stay in place, which lets
// find_backbone_chains collect several chains.
void trace_protein_chain(int r, int* next)
{
    *next = r + 1;
    int n = find_chain_start(r);
    if (n <= 0 || n >= natom)
        return;
    const int start = chain_len;
    // Nitrogens recorded by this walk: a walk that comes back to one stops,
    // so a ring of amide bonds cannot be walked round and round.
    static std::vector<std::uint32_t> seen;
    // Each walk gets its own stamp, so marks of earlier walks count as unseen without clearing the
    // vector. Zero is the cleared value and must not serve as a stamp, hence the reset when the
    // counter wraps.
    static std::uint32_t stamp = 0;
    if (seen.size() < static_cast<size_t>(natom) + 1)
        seen.assign(static_cast<size_t>(natom) + 1, 0);
    if (++stamp == 0) {
        std::fill(seen.begin(), seen.end(), 0);
        stamp = 1;
    }
    int again = 0;   // residues recorded a second time (closing a cyclic protein)
    bool walking = true;
    while (walking) {
        walking = false;
        for (int i = 0; i < MAXIAT && !walking; ++i) {
            const int ca = atoms[n].iat[i];
            if (ca == 0 || qfx(ca) != Q_SP3C)
                continue;
            bool end_ca = false;
            for (int j = 0; j < MAXIAT && !walking && !end_ca; ++j) {
                const int cc = atoms[ca].iat[j];
                if (cc == 0)
                    break;
                if (qfx(cc) != Q_CARBONYL_C)
                    continue;
                for (int k = 0; k < MAXIAT && !walking; ++k) {
                    const int x = atoms[cc].iat[k];
                    if (x == 0) {
                        end_ca = true;
                        break;
                    }
                    if (qfx(x) == Q_AMIDE_N) {
                        // With chain type 1 a ring of residues A, B, C is recorded as A B C A B.
                        // Those five entries give four guide points, the last at the same A to B
                        // midpoint as the first, so the ribbon closes.
                        if (seen[n] == stamp)
                            ++again;
                        // Recording comes before the ring test, so chain_len already counts this
                        // residue. The first visit to the second residue gives a length of 2 and
                        // fails the test for more than 2; only its repeat can stop the walk.
                        push_residue(n, ca, cc);
                        seen[n] = stamp;
                        // A cyclic protein's ring is closed once its first two
                        // residues are recorded again.
                        if (ribset.chaintype == 1 && chain_len - start > 2 && n == ch_N[start + 1] &&
                            cc == ch_C[start + 1])
                            continue;
                        // Back at a recorded nitrogen: only a cyclic protein
                        // goes on (to close its ring); a walk round any other
                        // ring of amide bonds ends here.
                        if (seen[x] == stamp && (ribset.chaintype != 1 || again >= 2))
                            goto done;
                        // Setting walking ends all three slot loops at once, and the outer loop
                        // starts again from the new nitrogen.
                        n = x;
                        walking = true;
                    } else if (qfx(x) == Q_SP3O || qfx(x) == Q_TERMINAL_O) {
                        // The carboxyl end, neutral (the acid oxygen) or
                        // charged (a carboxylate oxygen), ends the chain with
                        // this residue.
                        push_residue(n, ca, cc);
                        seen[n] = stamp;
                        goto done;
                    }
                }
            }
        }
    }
done:
    // A carboxylate's oxygens may both be typed as terminal oxygens.
    for (int l = start; l < chain_len; ++l) {
        // When neither oxygen type is found the entry stays 0, and protein_guide_points then
        // carries on with the plane of the residue before.
        ch_O[l] = neighbour_of_type(ch_C[l], Q_CARBONYL_O, Q_CARBONYL_O);
        if (ch_O[l] == 0)
            ch_O[l] = neighbour_of_type(ch_C[l], Q_TERMINAL_O, Q_TERMINAL_O);
    }
    // The search resumes after the residue holding the last carbonyl carbon, so residues the walk
    // has just passed are not traced again as shorter chains.
    if (chain_len > start) {
        const int after = residue_of_atom(ch_C[chain_len - 1], r) + 1;
        *next = after > r ? after : r + 1;
    }
}

// Works by distance between phosphorus atoms, not by following bonds. Other residue types and
// nucleotides without a matching phosphorus are skipped without ending the chain; the next
// phosphorus is still measured against the last one recorded. If none is recorded, *next stays at
// r + 1.
void trace_nucleic_chain(int r, int* next)
{
    *next = r + 1;
    int last_res = -1;
    int prev_p = 0;
    for (int a = r; a < reslist.count && a < MAXRES; ++a) {
        const int t = reslist.restype[a];
        if (t < RES_A || t > RES_T)
            continue;
        int first = 0, last = 0;
        if (!residue_atoms(a, &first, &last))
            continue;
        for (int p = first; p <= last; ++p) {
            if (qfx(p) != Q_PHOSPHORUS)
                continue;
            const int o = neighbour_of_type(p, Q_CARBONYL_O, Q_TERMINAL_O);
            if (o == 0)
                continue;
            if (prev_p != 0 && length(sub(atom_point(p), atom_point(prev_p))) > MAX_PP_STEP) {
                // The next strand: it starts a chain of its own.
                *next = a > r ? a : r + 1;
                return;
            }
            ch_N.push_back(p);
            ch_CA.push_back(0);
            ch_C.push_back(o);
            ch_O.push_back(0);
            ++chain_len;
            prev_p = p;
            last_res = a;
        }
    }
    if (last_res >= 0)
        *next = last_res + 1;
}

// Places four points per pair of neighbouring residues, centred on the midpoint of their alpha
// carbons, which is why n residues give n - 1 points. Each strand is offset across the chain,
// within the peptide plane's direction.
void protein_guide_points()
{
    const int n = chain_len;
    set_guide_size(n > 1 ? static_cast<size_t>(n - 1) : 0);
    V3 d_prev{0.0f, 0.0f, 0.0f};
    float w_prev = 1.23f;
    for (int k = 0; k + 1 < n; ++k) {
        // Without an oxygen the previous normal and width are reused. If the first residue has
        // none, the normal is still zero, so all four strands meet at the midpoint.
        V3 d = d_prev;
        float w = w_prev;
        if (ch_O[k] != 0) {
            // Normal of the peptide plane of N, C and O.
            const V3 cc = atom_point(ch_C[k]);
            const V3 a = unit(sub(atom_point(ch_N[k]), cc));
            const V3 bp = sub(atom_point(ch_O[k]), cc);
            w = length(bp);
            d = cross(a, unit(bp));
        }
        d_prev = d;
        w_prev = w;
        const V3 ca0 = atom_point(ch_CA[k]), ca1 = atom_point(ch_CA[k + 1]);
        // Perpendicular to both the chain direction and the plane normal. The cross products are
        // not rescaled, so the strands move closer together as their input vectors become
        // parallel.
        const V3 p = cross(unit(sub(ca0, ca1)), d);
        const V3 m{(ca0.x + ca1.x) / 2.0f, (ca0.y + ca1.y) / 2.0f, (ca0.z + ca1.z) / 2.0f};
        for (int s = 0; s < 4; ++s) {
            // Strands 0 to 3 get offsets of w, 0, -w and -2w. With swapco set, even residues get
            // the opposite signs.
            float f = static_cast<float>(1 - s) * w;
            if (ribset.swapco != 0 && k % 2 == 0)
                f = static_cast<float>(s - 1) * w;
            guide_x[s][k] = m.x + f * p.x;
            guide_y[s][k] = m.y + f * p.y;
            guide_z[s][k] = m.z + f * p.z;
        }
    }
}

// Each strand starts from the midpoint between phosphorus and oxygen and is shifted by its number
// along x, y and z alike: strand 2 lies 2 units further on every axis. The shift follows the
// coordinate axes, not the chain.
void nucleic_guide_points()
{
    const int n = chain_len;
    set_guide_size(static_cast<size_t>(n));
    for (int k = 0; k < n; ++k) {
        const V3 p = atom_point(ch_N[k]), o = atom_point(ch_C[k]);
        for (int s = 0; s < 4; ++s) {
            const float f = static_cast<float>(s);
            guide_x[s][k] = p.x + f + 0.5f * (o.x - p.x);
            guide_y[s][k] = p.y + f + 0.5f * (o.y - p.y);
            guide_z[s][k] = p.z + f + 0.5f * (o.z - p.z);
        }
    }
}

// Solves the tridiagonal system of the cubic spline in one forward and one backward pass. The
// knots must increase strictly, as their differences are divisors. With n below 2, y2 is left
// untouched.
void spline_coeffs(const float* t, const float* v, int n, float yp1, float ypn, float* y2)
{
    if (n < 2)
        return;
    std::vector<float> u(static_cast<size_t>(n));
    if (yp1 > 9.9e29f) {
        y2[0] = 0.0f;
        u[0] = 0.0f;
    } else {
        y2[0] = -0.5f;
        u[0] = (3.0f / (t[1] - t[0])) * ((v[1] - v[0]) / (t[1] - t[0]) - yp1);
    }
    // During this pass y2 holds elimination factors, not second derivatives. With evenly spaced
    // knots sig is 0.5, so after a given start slope p is 1.75 and y2[1] is about -0.286.
    for (int i = 1; i < n - 1; ++i) {
        const float sig = (t[i] - t[i - 1]) / (t[i + 1] - t[i - 1]);
        const float p = sig * y2[i - 1] + 2.0f;
        y2[i] = (sig - 1.0f) / p;
        const float du = (v[i + 1] - v[i]) / (t[i + 1] - t[i]) - (v[i] - v[i - 1]) / (t[i] - t[i - 1]);
        u[i] = (6.0f * du / (t[i + 1] - t[i - 1]) - sig * u[i - 1]) / p;
    }
    float qn = 0.0f, un = 0.0f;
    if (ypn <= 9.9e29f) {
        qn = 0.5f;
        un = (3.0f / (t[n - 1] - t[n - 2])) * (ypn - (v[n - 1] - v[n - 2]) / (t[n - 1] - t[n - 2]));
    }
    y2[n - 1] = (un - qn * u[n - 2]) / (qn * y2[n - 2] + 1.0f);
    // Must run from the end downwards, since each value needs the finished one after it.
    for (int k = n - 2; k >= 0; --k)
        y2[k] = y2[k] * y2[k + 1] + u[k];
}

void splint(const float* t, const float* v, const float* y2, int n, float x, float* y)
{
    if (n < 2)
        return;
    int lo = 0, hi = n - 1;
    // Bisects to the interval around x; the knots must ascend. For knots 1 to 5 and x = 2.5 it
    // ends with lo = 1 and hi = 2, the knots 2 and 3. An x outside the knots uses the first or
    // last interval.
    while (hi - lo > 1) {
        const int k = (hi + lo) / 2;
        if (t[k] > x)
            hi = k;
        else
            lo = k;
    }
    const float h = t[hi] - t[lo];
    if (h == 0.0f) {
        log_line("Splint - bad xz input h = 0\n");
        return;
    }
    // The weights add up to 1. At a knot one is 1 and the other 0, the cubic terms vanish, and the
    // curve passes exactly through the value there.
    const float a = (t[hi] - x) / h, b = (x - t[lo]) / h;
    *y = a * v[lo] + b * v[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * (h * h) / 6.0f;
}

std::vector<float> ribbon_strand(int s)
{
    const int n = chain_len;
    std::vector<float> out;
    if (n < 3 || s < 0 || s > 3 || guide_x[s].size() < static_cast<size_t>(n - 1))
        return out;
    std::vector<float> t(n), y2(n);
    std::array<std::vector<float>, 3> v;
    const std::vector<float>* g[3] = {&guide_x[s], &guide_y[s], &guide_z[s]};
    for (int k = 0; k < n; ++k)
        t[k] = static_cast<float>(k + 1);
    // Five residues give 3 * 8 + 1 = 25 samples, from t = 1 to t = 4. The extra one is the end
    // point, and the extrapolated knot at t = 5 only shapes the curve.
    const int samples = (n - 2) * RIBBON_SAMPLES + 1;
    out.resize(static_cast<size_t>(samples) * 3);
    for (int axis = 0; axis < 3; ++axis) {
        std::vector<float>& va = v[axis];
        va.resize(n);
        for (int k = 0; k < n - 1; ++k)
            va[k] = (*g[axis])[k];
        // The last knot continues the two real guide points before it.
        va[n - 1] = va[n - 2] + (va[n - 2] - va[n - 3]);
        spline_coeffs(t.data(), va.data(), n, 0.5f, 20.0f, y2.data());
        for (int j = 0; j < samples; ++j) {
            const float x = 1.0f + static_cast<float>(j) / RIBBON_SAMPLES;
            // splint leaves its output alone when knots coincide, so y needs a value beforehand.
            float y = va[0];
            splint(t.data(), va.data(), y2.data(), n, x, &y);
            out[3 * static_cast<size_t>(j) + axis] = y;
        }
    }
    return out;
}

std::vector<RibbonChain> trace_ribbons()
{
    std::vector<RibbonChain> chains;
    fill_residue_list();
    if (reslist.count <= 0) {
        dispset.ribbon = 0;
        return chains;
    }
    // The ribbon traces chain by chain through the chain arrays; the
    // backbone's chains are kept for its own drawing.
    const BackboneArrays kept = save_arrays();
    chain_no = 0;
    std::string log_text;
    int r = 0;
    const int count = reslist.count < MAXRES ? reslist.count : MAXRES;
    while (r < count) {
        clear_backbone_chains();
        const int type = reslist.restype[r];
        int next = r + 1;
        // This test comes first so that the else branch below receives only types between RES_HYP
        // and RES_U.
        if (type >= RES_U) {
            r = next;
            continue;
        }
        if (type <= RES_HYP) {
            ribset.chaintype = 0;
            trace_protein_chain(r, &next);
            if (chain_len > 0)
                append_chain_log(log_text, 0);
        } else {
            ribset.chaintype = 2;
            trace_nucleic_chain(r, &next);
        }
        if (chain_len > 0) {
            ++chain_no;
            if (ribset.chaintype > 1)
                nucleic_guide_points();
            else
                protein_guide_points();
            RibbonChain c;
            // Chain 1 gets colour 2, chain 10 gets 11, and every later chain gets 7. Chains too
            // short for a strand still use up a number.
            c.colour = chain_no + 1 <= 11 ? chain_no + 1 : 7;
            for (int s = 0; s < 4; ++s)
                c.strands[s] = ribbon_strand(s);
            if (!c.strands[0].empty())
                chains.push_back(std::move(c));
        }
        // Forces progress by at least one residue, so the loop ends whatever the trace reports.
        r = next > r ? next : r + 1;
    }
    restore_arrays(kept);
    // The trace goes to the log when it changes, not at every frame.
    if (log_text != last_logged) {
        if (outfile != nullptr)
            std::fputs(log_text.c_str(), outfile);
        last_logged = std::move(log_text);
    }
    return chains;
}

void find_backbone_chains()
{
    fill_residue_list();
    if (reslist.count <= 0)
        return;
    clear_backbone_chains();
    const int count = reslist.count < MAXRES ? reslist.count : MAXRES;
    int r = 0;
    while (r < count) {
        const int start = chain_len;
        int next = r + 1;
        trace_protein_chain(r, &next);
        if (chain_len > start)
            backbone_starts.push_back(start);
        r = next > r ? next : r + 1;
    }
}

// Coordinates are left out on purpose of the key's use: moving atoms keeps traces and rings valid,
// as they hold atom numbers, not positions.
std::uint64_t bond_graph_key()
{
    // FNV-1a over the atom count, the neighbour slots and the QFX types.
    std::uint64_t key = 1469598103934665603ull;
    auto mix = [&key](std::uint64_t v) {
        key ^= v;
        key *= 1099511628211ull;
    };
    mix(static_cast<std::uint64_t>(natom));
    for (int a = 1; a <= natom; ++a) {
        mix(static_cast<std::uint64_t>(atoms[a].type_qfx));
        for (int j = 0; j < MAXIAT; ++j)
            mix(static_cast<std::uint64_t>(atoms[a].iat[j]));
    }
    mix(static_cast<std::uint64_t>(reslist.count));
    for (int r = 0; r < reslist.count && r < MAXRES; ++r)
        mix(static_cast<std::uint64_t>(reslist.first_atom[r]) * 64u + static_cast<std::uint64_t>(reslist.restype[r]));
    return key;
}

// The key starts at 0 and the arrays may have been cleared since, so the length is checked too. A
// structure without protein chains is therefore searched on every call.
void refresh_backbone_chains()
{
    static std::uint64_t traced_key = 0;
    const std::uint64_t key = bond_graph_key();
    if (key == traced_key && chain_len > 0)
        return;
    find_backbone_chains();
    traced_key = key;
}

// Returns a reference to a static list; a later call replaces its contents once the key has
// changed, so callers should not hold on to it across edits.
const std::vector<std::vector<int>>& tube_rings()
{
    static std::vector<std::vector<int>> cached;
    static std::uint64_t cached_key = 0;
    static bool have = false;
    const std::uint64_t key = bond_graph_key();
    if (have && key == cached_key)
        return cached;
    // perceive_rings writes into the shared store, so its contents are copied here and put back
    // once the new rings have been taken out.
    const RingStore shared = rings;
    show_status(perceive_rings());
    cached.clear();
    for (int k = 0; k < rings.nring && k < MAXRING; ++k) {
        std::vector<int> ring;
        for (int j = 0; j < rings.ringsize[k] && j < MAXRINGSIZE; ++j)
            ring.push_back(rings.ringatoms[k][j]);
        cached.push_back(std::move(ring));
    }
    rings = shared;
    cached_key = key;
    have = true;
    return cached;
}
