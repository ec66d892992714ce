// A protein-sized test structure made here: one chain of ideal peptide
// geometry (helices of 14 residues joined by loops whose torsions are drawn
// from a seeded generator, each loop kept only when no atom comes within
// 3.2 A of an earlier one), written as PDB ATOM records. Residues cycle
// through ALA, GLY, SER, PHE and ALA; the chain ends with an OXT oxygen.
#pragma once

#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace vxtest {

struct FixtureAtom {
    std::string name, res;
    int resno;
    std::array<double, 3> p;
};

namespace detail {

using P3 = std::array<double, 3>;
inline P3 sub(P3 a, P3 b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline P3 cross(P3 a, P3 b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }
inline P3 unit(P3 a)
{
    const double l = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    return {a[0] / l, a[1] / l, a[2] / l};
}
// The point d with |cd| = len, angle b-c-d = ang and torsion a-b-c-d = tor (degrees).
inline P3 place(P3 a, P3 b, P3 c, double len, double ang, double tor)
{
    const double d2r = 3.14159265358979323846 / 180.0;
    const P3 bc = unit(sub(c, b));
    const P3 n = unit(cross(sub(b, a), bc));
    const P3 m = cross(n, bc);
    const double x = -len * std::cos(ang * d2r), y = len * std::sin(ang * d2r) * std::cos(tor * d2r),
                 z = len * std::sin(ang * d2r) * std::sin(tor * d2r);
    return {c[0] + x * bc[0] + y * m[0] + z * n[0], c[1] + x * bc[1] + y * m[1] + z * n[1],
            c[2] + x * bc[2] + y * m[2] + z * n[2]};
}

struct Grid {
    std::unordered_map<long long, std::vector<P3>> cells;
    static long long key(P3 p)
    {
        const long long x = static_cast<long long>(std::floor(p[0] / 4.0)) + 100000,
                        y = static_cast<long long>(std::floor(p[1] / 4.0)) + 100000,
                        z = static_cast<long long>(std::floor(p[2] / 4.0)) + 100000;
        return (x * 200003 + y) * 200003 + z;
    }
    bool clash(P3 p, double r) const
    {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    auto it = cells.find(key({p[0] + 4.0 * dx, p[1] + 4.0 * dy, p[2] + 4.0 * dz}));
                    if (it == cells.end())
                        continue;
                    for (const P3& q : it->second) {
                        const P3 d = sub(p, q);
                        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < r * r)
                            return true;
                    }
                }
        return false;
    }
    void add(P3 p) { cells[key(p)].push_back(p); }
};

} // namespace detail

// The atoms of a chain of nres residues (heavy atoms only).
inline std::vector<FixtureAtom> make_protein(int nres, unsigned seed = 7)
{
    using namespace detail;
    static const char* names[5] = {"ALA", "GLY", "SER", "PHE", "ALA"};
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> phi_d(-150.0, -60.0), psi_d(-60.0, 170.0);
    std::vector<FixtureAtom> out;
    Grid grid;
    // Backbone atoms of each residue: N, CA, C.
    P3 n{0.0, 0.0, 0.0}, ca{1.458, 0.0, 0.0};
    P3 c = place({0.0, 1.0, 0.0}, n, ca, 1.525, 111.2, -60.0);
    std::vector<std::array<P3, 3>> bb;
    bb.push_back({n, ca, c});
    std::vector<std::pair<double, double>> tors;   // phi, psi per residue
    double psi = -47.0;
    tors.push_back({-57.0, psi});
    int r = 1;
    while (r < nres) {
        const bool helix = (r % 18) < 14;
        bool placed = false;
        for (int attempt = 0; attempt < 200 && !placed; ++attempt) {
            const double phi = helix ? -57.0 : phi_d(gen);
            const double psi_next = helix ? -47.0 : psi_d(gen);
            const double psi_prev = tors.back().second;
            const auto& prev = bb.back();
            const P3 n1 = place(prev[0], prev[1], prev[2], 1.329, 116.2, psi_prev);
            const P3 ca1 = place(prev[1], prev[2], n1, 1.458, 121.7, 180.0);
            const P3 c1 = place(prev[2], n1, ca1, 1.525, 111.2, phi);
            // Keep the new residue clear of all but the last few residues;
            // a helix residue has one position only.
            if (helix && attempt > 0)
                break;
            placed = !grid.clash(n1, 3.2) && !grid.clash(ca1, 3.2) && !grid.clash(c1, 3.2);
            if (placed) {
                bb.push_back({n1, ca1, c1});
                tors.push_back({phi, psi_next});
            }
        }
        if (!placed) {
            // A dead end: go back a random stretch (so the loops before it
            // are drawn again) and make the obstacles those residues leave.
            std::uniform_int_distribution<int> back_d(4, 40);
            const int back = std::min(r - 1, back_d(gen));
            bb.resize(bb.size() - back);
            tors.resize(tors.size() - back);
            r -= back;
            grid.cells.clear();
            for (size_t k = 0; k + 3 < bb.size(); ++k)
                for (const P3& q : bb[k])
                    grid.add(q);
            continue;
        }
        // Residues three behind become obstacles for the next ones.
        if (bb.size() > 3)
            for (const P3& q : bb[bb.size() - 4])
                grid.add(q);
        ++r;
    }
    // Backbone and side chains but the rings; then each benzene ring at the
    // first of three side-chain turns that keeps it 2.6 A from every other
    // atom (a residue whose ring fits nowhere keeps only its CB).
    Grid all;
    std::vector<std::pair<int, P3>> ring_sites;   // residue, CB
    for (int i = 0; i < nres; ++i) {
        const auto& b = bb[i];
        const char* res = names[i % 5];
        const double psi_i = tors[i].second;
        auto add = [&](const char* nm, const char* rn, P3 p) {
            out.push_back({nm, rn, i + 1, p});
            all.add(p);
        };
        add("N", res, b[0]);
        add("CA", res, b[1]);
        add("C", res, b[2]);
        add("O", res, place(b[0], b[1], b[2], 1.231, 120.5, psi_i + 180.0));
        if (res[0] != 'G') {
            const P3 cb = place(b[2], b[0], b[1], 1.530, 110.5, -122.5);
            add("CB", res, cb);
            if (res[0] == 'S')
                add("OG", res, place(b[0], b[1], cb, 1.417, 111.1, 60.0));
            if (res[0] == 'P')
                ring_sites.push_back({i, cb});
        }
        if (i == nres - 1)
            add("OXT", res, place(b[0], b[1], b[2], 1.25, 117.0, psi_i));
    }
    std::vector<std::vector<FixtureAtom>> rings(static_cast<size_t>(nres));
    for (const auto& [i, cb] : ring_sites) {
        const auto& b = bb[i];
        for (double chi1 : {-60.0, 180.0, 60.0}) {
            const P3 cg = place(b[0], b[1], cb, 1.502, 113.8, chi1);
            const P3 cd1 = place(b[1], cb, cg, 1.389, 120.0, 90.0);
            const P3 cd2 = place(b[1], cb, cg, 1.389, 120.0, -90.0);
            const P3 ce1 = place(cb, cg, cd1, 1.389, 120.0, 180.0);
            const P3 ce2 = place(cb, cg, cd2, 1.389, 120.0, 180.0);
            const P3 cz = place(cg, cd1, ce1, 1.389, 120.0, 0.0);
            const P3 ring[6] = {cg, cd1, cd2, ce1, ce2, cz};
            bool clear = true;
            for (const P3& q : ring) {
                // Clear of everything but its own CB.
                const P3 d = sub(q, cb);
                const bool near_cb = d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < 9.0;
                if (!near_cb && all.clash(q, 2.6))
                    clear = false;
            }
            if (!clear)
                continue;
            const char* nm[6] = {"CG", "CD1", "CD2", "CE1", "CE2", "CZ"};
            for (int k = 0; k < 6; ++k) {
                rings[static_cast<size_t>(i)].push_back({nm[k], "PHE", i + 1, ring[k]});
                all.add(ring[k]);
            }
            break;
        }
    }
    // Rings go after their residue's other atoms; a residue without one is ALA.
    std::vector<FixtureAtom> ordered;
    for (size_t k = 0; k < out.size(); ++k) {
        FixtureAtom a = out[k];
        const size_t r = static_cast<size_t>(a.resno - 1);
        if (a.res == "PHE" && rings[r].empty())
            a.res = "ALA";
        ordered.push_back(a);
        if (k + 1 == out.size() || out[k + 1].resno != a.resno)
            for (const FixtureAtom& ra : rings[r])
                ordered.push_back(ra);
    }
    out = std::move(ordered);
    return out;
}

inline std::string protein_pdb(const std::vector<FixtureAtom>& atoms)
{
    std::string s;
    char line[100];
    int serial = 0;
    for (const FixtureAtom& a : atoms) {
        const char el = a.name[0];
        std::snprintf(line, sizeof line, "ATOM  %5d  %-3s %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00           %c\n",
                      ++serial, a.name.c_str(), a.res.c_str(), a.resno % 10000, a.p[0], a.p[1], a.p[2], el);
        s += line;
    }
    s += "TER\nEND\n";
    return s;
}

} // namespace vxtest
