// What a force field's set-up took out of the structure, and putting it back.
#include "calc/fieldatoms.h"

#include <cmath>
#include <utility>
#include <vector>

#include "base/superpose.h"
#include "forcefield/setup/hydrogens.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/renumber.h"

namespace {

struct Taken {
    bool held = false;
    std::vector<Atom> before;   // before[i] is atom i before the strip (index 0 unused)
    std::vector<Atom> after;    // the same right after it
    std::vector<int> newnum;    // newnum[i]: atom i's number after the strip, 0 when taken
};
Taken taken;

// The structure is still the one the strip left: the same atoms with the
// same bonds (positions, types and marks may have changed).
bool still_stripped()
{
    const int n = static_cast<int>(taken.after.size()) - 1;
    if (n != natom)
        return false;
    for (int i = 1; i <= n; ++i) {
        const Atom& a = atoms[i];
        const Atom& b = taken.after[static_cast<size_t>(i)];
        if (a.atnum != b.atnum)
            return false;
        for (int s = 0; s < MAXIAT; ++s)
            if (a.iat[s] != b.iat[s] || a.bo[s] != b.bo[s])
                return false;
    }
    return true;
}

Vec3 pos(const Atom& a) { return Vec3{a.x, a.y, a.z}; }

} // namespace

struct FieldAtomsCopy {
    Taken kept;
};

std::shared_ptr<const FieldAtomsCopy> copy_field_atoms() { return std::make_shared<const FieldAtomsCopy>(FieldAtomsCopy{taken}); }

void put_back_field_atoms(const std::shared_ptr<const FieldAtomsCopy>& copy)
{
    taken = copy ? copy->kept : Taken{};
}

void strip_for_field(const std::function<void()>& strip)
{
    // A structure stripped before and not changed since is whole again
    // first, so that what is kept is always the whole structure.
    restore_field_atoms();
    std::vector<Atom> before(atoms.begin(), atoms.begin() + natom + 1);
    const int n0 = natom;
    // The strip keeps the atoms it leaves in order and carries their records
    // whole: each is stamped with its old number to be found again.
    for (int i = 1; i <= n0; ++i)
        atoms[i].serial = i;
    strip();
    std::vector<int> newnum(static_cast<size_t>(n0) + 1, 0);
    bool plain = natom < n0;
    for (int j = 1; j <= natom; ++j) {
        const int i = atoms[j].serial;
        if (i < 1 || i > n0 || newnum[static_cast<size_t>(i)] != 0) {
            plain = false;
            continue;
        }
        newnum[static_cast<size_t>(i)] = j;
        atoms[j].serial = before[static_cast<size_t>(i)].serial;
    }
    if (!plain) {
        // Nothing taken, or not a plain removal: nothing is kept to put back.
        taken = Taken{};
        return;
    }
    taken.held = true;
    taken.before = std::move(before);
    taken.after.assign(atoms.begin(), atoms.begin() + natom + 1);
    taken.newnum = std::move(newnum);
}

int restore_field_atoms()
{
    if (!taken.held)
        return 0;
    if (!still_stripped()) {
        taken = Taken{};
        return 0;
    }
    const int n0 = static_cast<int>(taken.before.size()) - 1;
    const int n1 = natom;
    // How the kept atoms moved since the strip: as a rigid body (a turn of
    // the view, a shift) the taken ones follow exactly; otherwise they are
    // placed afresh around their centres.
    std::vector<Vec3> then, now;
    for (int i = 1; i <= n1; ++i) {
        then.push_back(pos(taken.after[static_cast<size_t>(i)]));
        now.push_back(pos(atoms[i]));
    }
    const Vec3 c_then = centroid(n1, then.data()), c_now = centroid(n1, now.data());
    std::vector<Vec3> a = then, b = now;
    centre_points(a.data(), n1);
    centre_points(b.data(), n1);
    double r[3][3];
    best_rotation(b.data(), a.data(), nullptr, n1, r);
    double worst = 0.0;
    for (int k = 0; k < n1; ++k) {
        const Vec3 q = rotate(r, a[static_cast<size_t>(k)]);
        const Vec3 d{q.x - b[static_cast<size_t>(k)].x, q.y - b[static_cast<size_t>(k)].y,
                     q.z - b[static_cast<size_t>(k)].z};
        worst = std::fmax(worst, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
    }
    const bool rigid = worst < 1e-6;

    std::vector<Atom> whole(taken.before);
    std::vector<int> back(MAXATOM, 0);   // back[current number] = number in the whole structure
    for (int i = 1; i <= n0; ++i) {
        Atom& w = whole[static_cast<size_t>(i)];
        const int k = taken.newnum[static_cast<size_t>(i)];
        if (k != 0) {
            // A kept atom: where it is now, with the marks it has now; its
            // bonds and types those of the whole structure (the removal may
            // have retyped a carrier, a typing of the skeleton its columns).
            const Atom& cur = atoms[k];
            w.x = cur.x;
            w.y = cur.y;
            w.z = cur.z;
            w.flags = cur.flags;
            w.substr = cur.substr;
            w.charge = cur.charge;
            w.qcolor = cur.qcolor;
            w.color = cur.color;
            back[static_cast<size_t>(k)] = i;
        } else {
            const Vec3 p = rotate(r, Vec3{w.x - c_then.x, w.y - c_then.y, w.z - c_then.z});
            w.x = p.x + c_now.x;
            w.y = p.y + c_now.y;
            w.z = p.z + c_now.z;
        }
    }
    for (int i = 1; i <= n0; ++i)
        atoms[i] = whole[static_cast<size_t>(i)];
    natom = n0;
    renumber_atom_references(back);
    if (!rigid) {
        // The shape changed: the taken atoms go where their centres now ask
        // (place_hydrogens places every plain hydrogen and lone pair; the
        // others keep where they are).
        std::vector<Vec3> was(static_cast<size_t>(n0) + 1);
        for (int i = 1; i <= n0; ++i)
            was[static_cast<size_t>(i)] = pos(atoms[i]);
        place_hydrogens();
        for (int i = 1; i <= n0; ++i)
            if (taken.newnum[static_cast<size_t>(i)] != 0) {
                atoms[i].x = was[static_cast<size_t>(i)].x;
                atoms[i].y = was[static_cast<size_t>(i)].y;
                atoms[i].z = was[static_cast<size_t>(i)].z;
            }
    }
    rebuild_bond_list();
    taken = Taken{};
    return n0 - n1;
}

void forget_field_atoms() { taken = Taken{}; }
