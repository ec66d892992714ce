// The moves of the KQFX search (random torsion rotations with ring closure,
// random Cartesian kicks) and the screens a moved structure must pass before
// a minimization is spent on it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/log.h"
#include "build/rotbond.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/geometry.h"
#include "search/kqfx.h"

namespace {

// The geometry before the current move.
std::vector<double> savex, savey, savez;

// Reference data of the screens.
std::vector<int> chiral_sign;                 // per atom +1, -1 or 0
// One carbon-carbon double bond: s1 hangs on c1 and s2 on c2, so the dihedral s1-c1-c2-s2 tells
// the two states apart.
struct DoubleBondRec {
    int s1, c1, c2, s2, state;                // state 1 cis, 2 trans
};
std::vector<DoubleBondRec> dbrecs;
std::vector<std::pair<int, int>> contact_pairs;
// Close pairs of the reference structure; a moved one may have as many and still pass, whichever
// pairs they are.
int contacts_bad_at_start = 0;

double r01() { return kqfx_rand() / 32767.0; }

// Neighbours of atom i, coordinated bonds not counted.
int neighbour_count(int i)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[i].iat[k] != 0 && atoms[i].bo[k] != 9)
            ++n;
    return n;
}

double distance(int a, int b)
{
    const double dx = atoms[a].x - atoms[b].x, dy = atoms[a].y - atoms[b].y, dz = atoms[a].z - atoms[b].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The first neighbour of a, in slot order, other than b and not coordinated.
int first_other_neighbour(int a, int b)
{
    for (int k = 0; k < MAXIAT; ++k) {
        const int n = atoms[a].iat[k];
        if (n != 0 && n != b && atoms[a].bo[k] != 9)
            return n;
    }
    return 0;
}

} // namespace

// Must run before move_torsions, whose failed attempts are undone from this copy. Entry 0 stays
// unused because atoms are numbered from 1.
void kqfx_save_geometry()
{
    const auto n = static_cast<std::size_t>(natom) + 1;
    savex.resize(n);
    savey.resize(n);
    savez.resize(n);
    for (int i = 1; i <= natom; ++i) {
        savex[static_cast<std::size_t>(i)] = atoms[i].x;
        savey[static_cast<std::size_t>(i)] = atoms[i].y;
        savez[static_cast<std::size_t>(i)] = atoms[i].z;
    }
}

void kqfx_restore_geometry()
{
    if (savex.size() < static_cast<std::size_t>(natom) + 1)
        return;
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x = savex[static_cast<std::size_t>(i)];
        atoms[i].y = savey[static_cast<std::size_t>(i)];
        atoms[i].z = savez[static_cast<std::size_t>(i)];
    }
}

// Opens each ring at its closure bond, turns randomly chosen bonds and accepts the result once the
// opened ends are back near their closure distance; otherwise it starts again from the saved
// geometry. Without rings the first attempt is accepted.
void move_torsions()
{
    const KqfxSet& s = kqfxset;
    for (int r = 0; r < s.NumRings; ++r)
        break_bond(s.Clo_Bond[1][static_cast<std::size_t>(r)], s.Clo_Bond[2][static_cast<std::size_t>(r)]);
    double p = s.NumBonds <= 4 ? 1.0 : s.NumBonds <= 9 ? 0.8 : 0.6;
    if (kqfxrun.nfailures > 1000)
        p = 0.5;
    // Rings that cannot close again are given up after this many attempts
    // (the geometry is then the one before the move).
    constexpr int kMaxAttempts = 100000;
    int i = 0;
    bool closed = false;
    for (int attempt = 0; attempt < kMaxAttempts && !closed; ++attempt) {
        // After 10001 failed attempts the chance of turning a bond falls tenfold, for example from
        // 0.6 to 0.06. Fewer bonds then turn at once, so the attempts stay nearer the saved
        // geometry.
        if (i > 10000) {
            p *= 0.1;
            i = 0;
        }
        for (int b = 0; b < s.NumBonds; ++b) {
            const auto& bond = s.Bond[static_cast<std::size_t>(b)];
            if (r01() >= p)
                continue;
            const int a = bond[0], c = bond[1], step = bond[2];
            // With a step of 120 degrees n is 3, and a draw of 0.7 gives int(2.1) * 120 = 240. A
            // step of zero or less gives n = 0 and so no rotation.
            const int n = step > 0 ? 360 / step : 0;
            double angle = static_cast<int>(r01() * n) * step;
            if (angle > 360.0)
                angle -= 360.0;
            const int u = first_other_neighbour(a, c), v = first_other_neighbour(c, a);
            // The sign is drawn even for a zero angle, so a chosen bond uses up the same count of
            // random numbers whatever its angle.
            if (r01() > 0.5)
                angle = -angle;
            if (angle != 0.0 && u != 0 && v != 0)
                rotbond(v, c, a, u, dihedral_angle(u, a, c, v) + angle);
        }
        closed = true;
        for (int r = 0; r < s.NumRings; ++r) {
            const auto u = static_cast<std::size_t>(r);
            // A Clo_Dist of 1.5 accepts ends about 0.6 to 2.4 apart.
            if (std::fabs(distance(s.Clo_Bond[1][u], s.Clo_Bond[2][u]) - s.Clo_Dist[u]) > 0.9)
                closed = false;
        }
        if (!closed) {
            kqfx_restore_geometry();
            ++i;
        }
    }
    // The closure bonds come back whether or not the rings closed, since the loop can also end by
    // running out of attempts.
    for (int r = 0; r < s.NumRings; ++r)
        make_bond(s.Clo_Bond[1][static_cast<std::size_t>(r)], s.Clo_Bond[2][static_cast<std::size_t>(r)], 1);
    if (s.NumRings > 0)
        rebuild_bond_list();
    place_hydrogens();
}

void kick_atoms()
{
    int m = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].type != 0)
            ++m;
    double p = m <= 6 ? 1.0 : 0.5;
    if (kqfxrun.nfailures > 1000)
        p = 0.9;
    double amp = 0.7;
    if (kqfxrun.nminimized > 0) {
        // The fewer conformers found per minimization, the larger the kick: 4 of 100 give 3.0, 8
        // of 100 give 1.5, 20 of 100 give 0.7.
        const double q = static_cast<double>(kqfxrun.nfound) / kqfxrun.nminimized;
        amp = q < 0.05 ? 3.0 : q < 0.07 ? 2.0 : q < 0.1 ? 1.5 : 0.7;
    }
    // Every typed, active atom is a candidate (the count m only sets p).
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].type == 0 || atoms[i].active == 0)
            continue;
        if (r01() > p)
            continue;
        double d[3];
        for (double& di : d) {
            // amp keeps its sign from one component to the next, and each draw may flip it. The
            // size lies between half of amp and amp, since draws below 0.5 are raised: with 0.7 a
            // component is 0.35 to 0.7 either way.
            if (r01() > 0.5)
                amp = -amp;
            double r = r01();
            if (r < 0.5)
                r = 0.5;
            di = amp * r;
        }
        auto shift = [&](int a) {
            atoms[a].x += d[0];
            atoms[a].y += d[1];
            atoms[a].z += d[2];
        };
        shift(i);
        // Neighbours with no other bond ride along, which keeps their bond to i unstretched; one
        // that is itself a candidate may also get its own kick in its turn.
        for (int k = 0; k < MAXIAT; ++k) {
            const int n = atoms[i].iat[k];
            if (n != 0 && atoms[i].bo[k] != 9 && neighbour_count(n) == 1)
                shift(n);
        }
    }
    place_hydrogens();
}

// Mode -1 forgets the reference signs, mode 0 records them from the present geometry and other
// modes compare against them, returning 0 at the first centre that differs. Without a reference
// the comparison passes.
int check_chirality(int mode)
{
    if (mode == -1) {
        chiral_sign.clear();
        return 1;
    }
    if (mode == 0) {
        chiral_sign.assign(static_cast<std::size_t>(natom) + 1, 0);
        for (int i = 1; i <= natom; ++i) {
            const int t = atoms[i].type_qfx;
            if (t != 1 && t != 16 && t != 17 && t != 22 && t != 41)
                continue;
            const int* n = atoms[i].iat;
            bool skip = false;
            // The first three neighbours must be typed non-hydrogen atoms; the fourth only has to
            // exist, so a hydrogen may stand there.
            for (int k = 0; k < 3 && !skip; ++k)
                skip = n[k] == 0 || atoms[n[k]].atnum == 1 || atoms[n[k]].type_qfx == 20 || atoms[n[k]].type == 0;
            if (skip || n[3] == 0)
                continue;
            const int d = static_cast<int>(dihedral_angle(n[0], n[1], n[2], n[3]));
            // The angle has been cut to whole degrees: 35.2 records 1, while 5.8 becomes 5 and
            // records 0, so a nearly flat centre is not watched.
            chiral_sign[static_cast<std::size_t>(i)] = d > 5 ? 1 : d < -5 ? -1 : 0;
            if (chiral_sign[static_cast<std::size_t>(i)] != 0)
                log_line("Atom: %d %d %d %d : %f\n", n[0], n[1], n[2], n[3], dihedral_angle(n[0], n[1], n[2], n[3]));
        }
        return 1;
    }
    for (int i = 1; i <= natom && static_cast<std::size_t>(i) < chiral_sign.size(); ++i) {
        const int want = chiral_sign[static_cast<std::size_t>(i)];
        if (want == 0)
            continue;
        // The sign depends on the order of the neighbours, so they must sit in the slots they had
        // when it was recorded.
        const int* n = atoms[i].iat;
        const int d = static_cast<int>(dihedral_angle(n[0], n[1], n[2], n[3]));
        if ((d > 0 ? 1 : -1) != want)
            return 0;
    }
    return 1;
}

int check_double_bonds(int mode)
{
    if (mode == -1) {
        dbrecs.clear();
        return 1;
    }
    auto state_of = [](const DoubleBondRec& r) {
        const double d = dihedral_angle(r.s1, r.c1, r.c2, r.s2);
        // A dihedral of 12 degrees gives state 1, one of -170 state 2.
        return d >= -90.0 && d <= 90.0 ? 1 : 2;
    };
    if (mode == 0) {
        dbrecs.clear();
        rebuild_bond_list();
        auto substituent = [](int c, int other) {
            for (int k = 0; k < MAXIAT; ++k) {
                const int n = atoms[c].iat[k];
                if (n != 0 && n != other && atoms[c].bo[k] != 9 && atoms[n].atnum != 1 && atoms[n].type_qfx != 20)
                    return n;
            }
            return 0;
        };
        for (int k = 0; k < bondlist.used; ++k) {
            const auto u = static_cast<std::size_t>(k);
            const int a = bondlist.ia[u], b = bondlist.ib[u];
            if (a == 0 || bondlist.bo[u] != 2 || atoms[a].atnum != 6 || atoms[b].atnum != 6)
                continue;
            const int s1 = substituent(a, b), s2 = substituent(b, a);
            if (s1 == 0 || s2 == 0)
                continue;
            DoubleBondRec r{s1, a, b, s2, 0};
            r.state = state_of(r);
            dbrecs.push_back(r);
        }
        return 1;
    }
    for (const DoubleBondRec& r : dbrecs)
        if (state_of(r) != r.state)
            return 0;
    return 1;
}

int check_contacts(int mode)
{
    const double cut = kqfxset.contactcut;
    if (mode == -1) {
        contact_pairs.clear();
        return 1;
    }
    if (mode == 0) {
        contact_pairs.clear();
        contacts_bad_at_start = 0;
        // The same pair can be reached from more than one torsion, so it is stored once, smaller
        // number first; otherwise contacts_bad_at_start would count it twice.
        auto add = [&](int x, int y) {
            const std::pair<int, int> pr{std::min(x, y), std::max(x, y)};
            if (std::find(contact_pairs.begin(), contact_pairs.end(), pr) != contact_pairs.end())
                return;
            contact_pairs.push_back(pr);
            if (distance(pr.first, pr.second) < cut)
                ++contacts_bad_at_start;
            kqfxrun.ncontactbad = contacts_bad_at_start;
        };
        // A torsion a-b-c-d plus a further neighbour of either end gives a pair four bonds apart
        // along that path; only carbon pairs are taken.
        for (int t = 0; t < ntors; ++t) {
            const int a = torsions[t][0], b = torsions[t][1], c = torsions[t][2], d = torsions[t][3];
            if (atoms[a].atnum == 6)
                for (int k = 0; k < MAXIAT; ++k) {
                    const int n = atoms[d].iat[k];
                    if (n != 0 && n != c && atoms[n].atnum == 6)
                        add(a, n);
                }
            if (atoms[d].atnum == 6)
                for (int k = 0; k < MAXIAT; ++k) {
                    const int n = atoms[a].iat[k];
                    if (n != 0 && n != b && atoms[n].atnum == 6)
                        add(d, n);
                }
        }
        return 1;
    }
    if (mode == 2) {   // the count recorded at the start of a paused run
        contacts_bad_at_start = kqfxrun.ncontactbad;
        return 1;
    }
    int bad = 0;
    for (const auto& pr : contact_pairs)
        if (distance(pr.first, pr.second) < cut && ++bad > contacts_bad_at_start)
            return 0;
    return 1;
}

// The sum of the coordinate differences stands in for the distance and needs no square root:
// differences of 0.2, 0.2 and 0.1 add up to 0.5 and fail the structure.
int check_coincident_atoms()
{
    for (int i = 1; i <= natom; ++i)
        for (int j = i + 1; j <= natom; ++j)
            if (std::fabs(atoms[i].x - atoms[j].x) + std::fabs(atoms[i].y - atoms[j].y) +
                    std::fabs(atoms[i].z - atoms[j].z) <
                0.6)
                return 0;
    return 1;
}

// The comparisons need reference data recorded with mode 0 beforehand. The test over every atom
// pair comes last, so structures failing earlier skip its cost.
int precheck_structure()
{
    if (kqfxset.Chig == 1 && check_chirality(1) == 0)
        return 0;
    if (check_double_bonds(1) == 0)
        return 0;
    if (kqfxset.Bad15 == 1 && check_contacts(1) == 0)
        return 0;
    return check_coincident_atoms();
}
