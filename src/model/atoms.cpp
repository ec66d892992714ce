// Definitions of the structure tables and their empty state.
#include "model/atoms.h"

#include <cassert>
#include <cstring>

std::array<Atom, MAXATOM> atoms{};
int natom = 0;
char title[101] = "Untitled";
BondList bondlist{};
int nbond = -1;
std::array<int, MAXATOM> selected{};
Substructures substr{{}, {}, -1};
ResidueList reslist{};

namespace {
constexpr int kColGrey = 7;
}

void clear_atom_record(int i)
{
    assert(i >= 0 && i < MAXATOM);
    atoms[i] = Atom{};
    atoms[i].qcolor = kColGrey;
}

void empty_structure_tables()
{
    for (int i = 0; i < MAXATOM; ++i)
        clear_atom_record(i);
    natom = 0;
    selected.fill(0);
    std::memset(&substr, 0, sizeof substr);
    substr.cur = -1;
    bondlist.ia.fill(0);
    bondlist.ib.fill(0);
    bondlist.bo.fill(0);
    nbond = -1;
    std::memset(&reslist, 0, sizeof reslist);
}

int order_sum(int atom)
{
    assert(atom >= 0 && atom < MAXATOM);
    int s = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[atom].iat[k] != 0 && atoms[atom].bo[k] != 9)
            s += atoms[atom].bo[k];
    return s;
}
