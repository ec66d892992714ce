// The structure as last read or saved, kept as elements, bonds and
// coordinates; compared by interatomic distances, which a turn or shift of
// the view leaves as they are.
#include "files/changes.h"

#include <cmath>
#include <vector>

#include "files/dispatch.h"
#include "model/atoms.h"
#include "ui/msgbox.h"

namespace {

struct KeptAtom {
    int atnum;
    int iat[MAXIAT];
    int bo[MAXIAT];
    double x, y, z;
};

std::vector<KeptAtom> kept;   // kept[i - 1] is atom i; empty table at start
int reads = 0;

double distance(double ax, double ay, double az, double bx, double by, double bz)
{
    return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz));
}

// Distances between atoms close in number (i with i + 1 .. i + 3) and from
// every atom to the first three fix the shape up to a mirror image, in
// linear time.
bool same_shape()
{
    constexpr double TOL = 1e-4;   // Angstrom; far above the rounding of a view turn
    const int n = natom;
    auto differs = [&](int i, int j) {
        const KeptAtom& a = kept[static_cast<size_t>(i - 1)];
        const KeptAtom& b = kept[static_cast<size_t>(j - 1)];
        const double then = distance(a.x, a.y, a.z, b.x, b.y, b.z);
        const double now = distance(atoms[i].x, atoms[i].y, atoms[i].z, atoms[j].x, atoms[j].y, atoms[j].z);
        return std::fabs(now - then) > TOL;
    };
    for (int i = 1; i <= n; ++i) {
        for (int k = 1; k <= 3 && i + k <= n; ++k)
            if (differs(i, i + k))
                return false;
        for (int j = 1; j <= 3 && j < i; ++j)
            if (differs(i, j))
                return false;
    }
    return true;
}

} // namespace

void note_structure_kept()
{
    kept.resize(static_cast<size_t>(natom > 0 ? natom : 0));
    for (int i = 1; i <= natom; ++i) {
        KeptAtom& k = kept[static_cast<size_t>(i - 1)];
        k.atnum = atoms[i].atnum;
        for (int s = 0; s < MAXIAT; ++s) {
            k.iat[s] = atoms[i].iat[s];
            k.bo[s] = atoms[i].bo[s];
        }
        k.x = atoms[i].x;
        k.y = atoms[i].y;
        k.z = atoms[i].z;
    }
}

void note_structure_read()
{
    note_structure_kept();
    ++reads;
}

int structure_reads() { return reads; }

void note_structure_edited() { ++reads; }

int structure_changed()
{
    if (natom < 1)
        return 0;
    if (static_cast<int>(kept.size()) != natom)
        return 1;
    for (int i = 1; i <= natom; ++i) {
        const KeptAtom& k = kept[static_cast<size_t>(i - 1)];
        if (k.atnum != atoms[i].atnum)
            return 1;
        for (int s = 0; s < MAXIAT; ++s)
            if (k.iat[s] != atoms[i].iat[s] || k.bo[s] != atoms[i].bo[s])
                return 1;
    }
    return same_shape() ? 0 : 1;
}

namespace {

int offer_save(const char* caption)
{
    if (!structure_changed())
        return 1;
    switch (ask_save_changes("The structure has changed since it was read or saved.\n"
                             "Save the changes?",
                             caption)) {
    case SAVE_DONT: return 1;
    case SAVE_YES:
        // File > Save; a cancelled or failed save keeps the structure here.
        save_structure_file();
        return structure_changed() ? 0 : 1;
    default: return 0;
    }
}

} // namespace

int ask_leave_changed_structure() { return offer_save("Exit"); }

int offer_to_save_changes() { return offer_save("Save Changes"); }
