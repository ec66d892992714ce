// Stereo records of a parsed structure: the ring closures the SMILES parser
// made, its chirality centres and the cis/trans marks of its double bonds.
// The parser fills them, the 3-D embedding reads them.
#pragma once

#include <array>

#include "model/atoms.h"

constexpr int MAXRINGCLOSURE = 255;   // ring closures kept per parse
constexpr int MAXCHIRAL = 4000;       // chirality centres
constexpr int CIS = 2;                // marks of bondcistrans and the cis/trans list
constexpr int TRANS = 3;

// Ring closures of the last parse: the atom that opened the ring number, the
// atom that closed it and the number.
struct RingClosures {
    int count;
    std::array<std::array<int, 3>, MAXRINGCLOSURE> rec;
};
extern RingClosures ringclosures;

// Chirality centres. The neighbours stand in the order the SMILES string
// wrote them; a 0 entry is a lone pair (a centre with three neighbours), a
// negative entry a ring-closure number not yet resolved.
struct ChiralRecords {
    int collecting;                                  // 1 while the parser records neighbours of the last centre
    int nrecorded;                                   // neighbours recorded for the last centre
    int ncentres;                                    // centres in use
    std::array<int, MAXCHIRAL> centre;               // atom number of each centre
    std::array<int, MAXCHIRAL> sign;                 // +1 for "@@", -1 for "@"
    std::array<std::array<int, 4>, MAXCHIRAL> neighbours;
    std::array<std::array<int, 2>, MAXCHIRAL> swap;  // two substituents whose exchange inverts the centre (0 = none)
};
extern ChiralRecords chiral;

// Cis/trans marks of double bonds: the bond a=b, one neighbour of each end
// (ra on a, rb on b) and whether those two lie cis or trans.
constexpr int MAXCISTRANS = 4000;
struct CisTransList {
    int count;
    std::array<std::array<int, 5>, MAXCISTRANS> rec;   // a, b, ra, rb, mark
};
extern CisTransList cistrans;

// One mark per entry of the bond list (0 none, CIS or TRANS), for the pair
// of lowest-numbered neighbours of the bond's two atoms. Filled from the
// cis/trans list by fill_bondcistrans after the bond list is rebuilt.
extern std::array<int, MAXBOND> bondcistrans;

// Every record empty.
void reset_stereo_records();

// The mark of the double bond a=b for the neighbours ra of a and rb of b:
// CIS or TRANS, 0 when the bond has no mark or ra, rb are not its neighbours.
int cistrans_mark(int a, int b, int ra, int rb);

// Adds a mark; false when the list is full.
bool add_cistrans(int a, int b, int ra, int rb, int mark);

// Adds to every atom number of the records at or above first the shift
// (records made on a fragment that is then placed after other atoms).
void shift_stereo_records(int shift);

// bondcistrans from the cis/trans list and the current bond list.
void fill_bondcistrans();
