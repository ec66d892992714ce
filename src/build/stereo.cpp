// Stereo records of parsed structures: storage, reset and look-ups.
#include "build/stereo.h"

#include <cstddef>

#include "build/perceive.h"

// Holds the stereo tables as globals, the first three with a count of the entries in use, so
// emptying them only resets counters. Marks enter through add_cistrans and follow renumbered atoms
// through shift_stereo_records. fill_bondcistrans then asks cistrans_mark for each double bond, so
// it has to run again once the bond list or the atom numbers change.
RingClosures ringclosures = {};
ChiralRecords chiral = {};
CisTransList cistrans = {};
std::array<int, MAXBOND> bondcistrans = {};

void reset_stereo_records()
{
    ringclosures.count = 0;
    chiral.collecting = 0;
    chiral.nrecorded = 0;
    chiral.ncentres = 0;
    cistrans.count = 0;
    bondcistrans.fill(0);
}

int cistrans_mark(int a, int b, int ra, int rb)
{
    for (int k = 0; k < cistrans.count; ++k) {
        // A copy, so turning the record round for a bond asked as b=a leaves the list untouched.
        auto r = cistrans.rec[static_cast<std::size_t>(k)];
        if (r[0] == b && r[1] == a)
            r = {r[1], r[0], r[3], r[2], r[4]};
        if (r[0] != a || r[1] != b)
            continue;
        if (!is_bonded(a, ra) || !is_bonded(b, rb) || ra == b || rb == a)
            return 0;
        // Another substituent on one end turns cis into trans.
        int flips = (ra != r[2]) + (rb != r[3]);
        // With ra replaced and rb kept, flips is 1 and a CIS record answers TRANS; with both
        // replaced the two changes cancel.
        if (flips % 2 == 0)
            return r[4];
        return r[4] == CIS ? TRANS : CIS;
    }
    return 0;
}

bool add_cistrans(int a, int b, int ra, int rb, int mark)
{
    if (cistrans.count >= MAXCISTRANS)
        return false;
    cistrans.rec[static_cast<std::size_t>(cistrans.count++)] = {a, b, ra, rb, mark};
    return true;
}

void shift_stereo_records(int shift)
{
    // Only positive entries are atom numbers; 0 and negative ring-closure numbers must stay as
    // they are.
    auto move = [shift](int& v) {
        if (v > 0)
            v += shift;
    };
    for (int k = 0; k < ringclosures.count; ++k) {
        move(ringclosures.rec[static_cast<std::size_t>(k)][0]);
        move(ringclosures.rec[static_cast<std::size_t>(k)][1]);
    }
    for (int k = 0; k < chiral.ncentres; ++k) {
        move(chiral.centre[static_cast<std::size_t>(k)]);
        for (int& n : chiral.neighbours[static_cast<std::size_t>(k)])
            move(n);
        for (int& n : chiral.swap[static_cast<std::size_t>(k)])
            move(n);
    }
    for (int k = 0; k < cistrans.count; ++k)
        for (int j = 0; j < 4; ++j)
            move(cistrans.rec[static_cast<std::size_t>(k)][static_cast<std::size_t>(j)]);
}

namespace {
int lowest_other_neighbour(int a, int other)
{
    int best = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        int n = atoms[a].iat[s];
        if (n > 0 && n != other && (best == 0 || n < best))
            best = n;
    }
    return best;
}
} // namespace

void fill_bondcistrans()
{
    bondcistrans.fill(0);
    for (int k = 0; k < nbond && k < MAXBOND; ++k) {
        int a = bondlist.ia[static_cast<std::size_t>(k)], b = bondlist.ib[static_cast<std::size_t>(k)];
        if (bondlist.bo[static_cast<std::size_t>(k)] != 2)
            continue;
        // An end without a second neighbour gives 0, and the bond then keeps mark 0.
        int ra = lowest_other_neighbour(a, b), rb = lowest_other_neighbour(b, a);
        if (ra > 0 && rb > 0)
            bondcistrans[static_cast<std::size_t>(k)] = cistrans_mark(a, b, ra, rb);
    }
}
