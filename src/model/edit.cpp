// Bond editing primitives: bonds kept symmetric in both atoms' neighbour
// slots, atom deletion, the bond-list rebuild and the quaternion rotation matrix.
#include "model/edit.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "model/atoms.h"
#include "model/elements.h"
#include "ui/msgbox.h"
#include "base/log.h"

namespace {

// Edits the atom table in place: a bond lives in the neighbour slots of both its atoms, and the
// functions here write both sides. make_bond creates or raises, break_bond lowers or removes, and
// delete_atom takes an atom's bonds apart through break_bond. These three leave the derived bond
// list alone, so rebuild_bond_list has to run before code reads that list again; clear_coord_bonds
// calls it itself. The rotation matrix and transform code deals with coordinates only.
constexpr int MAX_BOND_ATOM = 19999;   // highest atom number a bond may name

bool valid_atom(int a) { return a >= 1 && a <= MAX_BOND_ATOM; }

// A bond is made only between atoms that exist: a number beyond natom would
// leave a neighbour slot pointing at an empty record.
bool existing_atom(int a) { return valid_atom(a) && a <= natom; }

// Looking for 0 yields the first empty slot, which is how make_bond finds room for a new bond.
int slot_of(const Atom& at, int b)
{
    for (int s = 0; s < MAXIAT; ++s)
        if (at.iat[s] == b)
            return s;
    return -1;
}

} // namespace

int make_bond(int a, int b, int order)
{
    if (!existing_atom(a) || !existing_atom(b) || a == b)
        return BOND_BAD_ATOM;
    if (!(order >= 1 && order <= 4) && order != 9)
        return BOND_BAD_ATOM;
    Atom& A = atoms[a];
    Atom& B = atoms[b];
    int sa = slot_of(A, b);
    if (sa >= 0) {
        int o = A.bo[sa];
        int sb = slot_of(B, a);
        // The order of these tests matters: once 9 on 9 has returned, a request for 9 can only
        // meet a real bond, and a stored 9 can only meet a request for a real one.
        if (o == 9 && order == 9)
            return BOND_MADE;   // already coordinated: nothing to change
        if (o >= 1 && order == 9) {
            show_error("Real bond exists, delete before coordinating", "Error");
            return BOND_REFUSED;
        }
        if (o == 9) {
            show_error("Coordinated bond exists, delete before making real bond", "Error");
            return BOND_REFUSED;
        }
        if (o > 3) {
            show_error("Bond order > 3 check input file", "Error");
            return BOND_REFUSED;
        }
        // Order 1 on an existing bond adds one, so naming a pair twice turns a single bond into a
        // double; any other order replaces the old one. Stored 3 with order 1 gives 4, stored 1
        // with order 3 gives 3.
        int neworder = (order == 1) ? o + 1 : order;
        A.bo[sa] = neworder;
        if (sb >= 0)
            B.bo[sb] = neworder;
        return BOND_MADE;
    }
    // Both free slots are found before either atom is written, so a full atom leaves no half-made
    // bond behind.
    int fa = slot_of(A, 0);
    int fb = slot_of(B, 0);
    if (fa < 0 || fb < 0)
        return BOND_NO_SLOT;
    A.iat[fa] = b;
    A.bo[fa] = order;
    B.iat[fb] = a;
    B.bo[fb] = order;
    return BOND_MADE;
}

// Takes one order off the bond rather than removing it outright: a double bond becomes single, and
// a second call empties the slot. A coordinated bond goes in one call, since its 9 is a marker and
// not a count. Each side is looked up separately, and a side without the entry is skipped.
void break_bond(int a, int b)
{
    if (!valid_atom(a) || !valid_atom(b))
        return;
    for (int side = 0; side < 2; ++side) {
        Atom& at = atoms[side == 0 ? a : b];
        int other = side == 0 ? b : a;
        int s = slot_of(at, other);
        if (s < 0)
            continue;
        if (at.bo[s] == 9 || at.bo[s] <= 1) {
            at.iat[s] = 0;
            at.bo[s] = 0;
        } else {
            at.bo[s] -= 1;
        }
    }
}

void delete_atom(int atom)
{
    if (!valid_atom(atom))
        return;
    Atom& at = atoms[atom];
    at.type = 0;
    at.type_qfx = at.type_mm3 = at.type_mmff = at.type_amber = at.type_oplsaa = at.type_oplsua = 0;
    at.atnum = 0;
    at.x = at.y = at.z = 0.0;
    at.flags = 0;
    at.substr = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        int n = at.iat[s];
        if (n == 0)
            continue;
        if (valid_atom(n)) {
            Atom& nb = atoms[n];
            // Hydrogens and lone pairs go with their atom.
            if (nb.atnum == 1 || nb.atnum == 0) {
                nb.type = 0;
                nb.x = nb.y = nb.z = 0.0;
                nb.flags = 0;
            }
            // Read before the loop because break_bond lowers this same slot. A triple bond needs
            // three calls to go from 3 to 0, a coordinated one needs a single call.
            int times = (at.bo[s] == 9) ? 1 : at.bo[s];
            for (int k = 0; k < times; ++k)
                break_bond(atom, n);
        }
        at.iat[s] = 0;
        at.bo[s] = 0;
    }
    --natom;
}

void rebuild_bond_list()
{
    assert(natom >= 0 && natom < MAXATOM);
    // The entries in use; nbond too, for a list filled by hand.
    assert(bondlist.used >= 0 && bondlist.used <= MAXBOND);
    // After a reset nbond is -1 and bondlist.used still tells how far old entries reach, so the
    // larger of the two is cleared.
    int clear_to = bondlist.used > nbond ? bondlist.used : nbond;
    if (clear_to > MAXBOND)
        clear_to = MAXBOND;
    for (int k = 0; k < clear_to; ++k)
        bondlist.ia[k] = bondlist.ib[k] = bondlist.bo[k] = 0;
    nbond = 0;
    int dropped = 0;
    for (int i = 1; i <= natom; ++i) {
        const Atom& at = atoms[i];
        for (int s = 0; s < MAXIAT; ++s) {
            // Skips empty slots, which hold 0, and the copy of the bond kept by the higher atom,
            // so each bond is listed once with its lower atom first.
            int j = at.iat[s];
            if (j <= i)
                continue;
            if (nbond >= MAXBOND) {
                ++dropped;
                continue;
            }
            bondlist.ia[nbond] = i;
            bondlist.ib[nbond] = j;
            bondlist.bo[nbond] = at.bo[s];
            ++nbond;
        }
    }
    bondlist.used = nbond;
    if (dropped > 0 && outfile != nullptr)
        std::fprintf(outfile, "Bond list full: %d bonds kept, %d left out\n", nbond, dropped);
}

// Goes through a unit quaternion: rot[0] is the angle in degrees, halved and turned into radians,
// and rot[1..3] is the axis, which must have length 1 for a pure rotation. For 90 degrees about z,
// z and w are both about 0.707, so m[1] is -1 and m[4] is 1: with rows times column vectors, the x
// axis turns onto y.
void make_rotation_matrix(const float rot[4], float m[16])
{
    float h = static_cast<float>(rot[0] * 0.017453292519944 * 0.5);
    float s = std::sin(h);
    float w = std::cos(h);
    float x = s * rot[1];
    float y = s * rot[2];
    float z = s * rot[3];
    float xx = x * x, yy = y * y, zz = z * z;
    float xy = x * y, xz = x * z, yz = y * z;
    float xw = x * w, yw = y * w, zw = z * w;
    m[0] = 1.0f - 2.0f * (yy + zz);
    m[1] = 2.0f * (xy - zw);
    m[2] = 2.0f * (xz + yw);
    m[3] = 0.0f;
    m[4] = 2.0f * (xy + zw);
    m[5] = 1.0f - 2.0f * (xx + zz);
    m[6] = 2.0f * (yz - xw);
    m[7] = 0.0f;
    m[8] = 2.0f * (xz - yw);
    m[9] = 2.0f * (yz + xw);
    m[10] = 1.0f - 2.0f * (xx + yy);
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void transform_atoms(Matrix4 m, int bit)
{
    for (int i = 1; i <= natom; ++i) {
        Atom& a = atoms[i];
        if (bit != -1 && !(a.substr & (1u << bit)))
            continue;
        // All three old coordinates are copied first, since each new one depends on all of them.
        // The arithmetic is single precision, so the stored doubles are rounded to float even by
        // an identity matrix.
        float x = static_cast<float>(a.x), y = static_cast<float>(a.y), z = static_cast<float>(a.z);
        float nx = m[0][0] * x + m[0][1] * y + m[0][2] * z + m[0][3];
        float ny = m[1][0] * x + m[1][1] * y + m[1][2] * z + m[1][3];
        float nz = m[2][0] * x + m[2][1] * y + m[2][2] * z + m[2][3];
        a.x = nx;
        a.y = ny;
        a.z = nz;
    }
}

void clear_coord_bonds()
{
    for (int i = 1; i <= natom; ++i) {
        atoms[i].flags &= ~0xf8u;   // coordination and metal bits
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[i].bo[s] == 9) {
                atoms[i].iat[s] = 0;
                atoms[i].bo[s] = 0;
            }
    }
    // The list still names the bonds just dropped, so it is derived again from the slots.
    rebuild_bond_list();
}
