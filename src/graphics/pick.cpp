// Pick targets and the choice among GL selection hit records: the nearest
// target under the mouse wins, so an atom in front is not lost to one drawn
// earlier behind it.
#include "graphics/pick.h"

#include <cassert>

#include "graphics/styles.h"
#include "model/atoms.h"
#include "graphics/display.h"

namespace {

bool hidden_hydrogen(int i) { return hideh != 0 && atoms[i].atnum == 1; }

// Bond names count only for the pick kinds that ask for bonds.
bool bonds_wanted(int kind) { return kind == 1 || kind == 2; }

} // namespace

bool pick_atom_target(int i)
{
    assert(i >= 1 && i < MAXATOM);
    return !is_lone_pair(i) && !hidden_hydrogen(i);
}

bool pick_bond_target(int k)
{
    assert(k >= 0 && k < MAXBOND);
    const int a = bondlist.ia[k], b = bondlist.ib[k];
    if (a < 1 || a >= MAXATOM || b < 1 || b >= MAXATOM)
        return false;
    return !hidden_hydrogen(a) && !hidden_hydrogen(b);
}

int choose_pick_hit(const uint32_t* buf, int words, int nrecords, PickTargets targets, int kind, int nbonds,
                    int natoms, int out[4])
{
    for (int k = 0; k < 4; ++k)
        out[k] = 0;
    if (buf == nullptr || nrecords <= 0 || words <= 0)
        return PICKED_NOTHING;
    if (nbonds < 0)
        nbonds = 0;
    const long long limit = targets == PICK_ATOMS ? natoms : static_cast<long long>(natoms) + nbonds;

    int result = PICKED_NOTHING;
    uint32_t best = 0;
    int best_out[2] = {0, 0};
    long long pos = 0;
    for (int r = 0; r < nrecords; ++r) {
        if (pos + 3 > words)
            return PICKED_NOTHING;   // a record cut off by the end of the buffer
        const uint32_t count = buf[pos];
        const uint32_t zmin = buf[pos + 1];
        if (count > limit || pos + 3 + count > words)
            return PICKED_NOTHING;
        if (count >= 1) {
            const uint32_t name = buf[pos + 3];
            int kindfound = PICKED_NOTHING, a = 0, b = 0;
            if (targets != PICK_ATOMS && name < static_cast<uint32_t>(nbonds)) {
                if (bonds_wanted(kind) && name < static_cast<uint32_t>(MAXBOND)) {
                    kindfound = PICKED_BOND;
                    a = bondlist.ia[name];
                    b = bondlist.ib[name];
                }
            } else if (targets != PICK_BONDS) {
                const long long atom = targets == PICK_ATOMS ? name : static_cast<long long>(name) - nbonds;
                if (atom >= 1 && atom <= natoms && atom < MAXATOM) {
                    kindfound = PICKED_ATOM;
                    a = static_cast<int>(atom);
                }
            }
            if (kindfound != PICKED_NOTHING && (result == PICKED_NOTHING || zmin < best)) {
                result = kindfound;
                best = zmin;
                best_out[0] = a;
                best_out[1] = b;
            }
        }
        pos += 3 + count;
    }
    out[0] = best_out[0];
    out[1] = best_out[1];
    return result;
}
