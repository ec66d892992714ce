// Small-ring membership by a depth-limited walk over the neighbour slots.
#include "analysis/smallrings.h"

#include "model/atoms.h"

namespace {

// A simple path from start of depth atoms ending at a; true when it can be
// closed back onto start with a ring of at most six atoms.
bool walk(int start, int a, int depth, int* path)
{
    for (int s = 0; s < MAXIAT; ++s) {
        const int b = atoms[a].iat[s];
        if (b < 1 || b > natom)
            continue;
        if (b == start && depth >= 3)
            return true;
        if (depth >= 6)
            continue;
        bool on_path = false;
        for (int k = 0; k < depth; ++k)
            on_path = on_path || path[k] == b;
        if (on_path)
            continue;
        path[depth] = b;
        if (walk(start, b, depth + 1, path))
            return true;
    }
    return false;
}

} // namespace

int in_ring_of_3_to_6(int atom)
{
    if (atom < 1 || atom > natom)
        return 0;
    int path[7] = {atom};
    return walk(atom, atom, 1, path) ? 1 : 0;
}
