// Definitions of the structure tables and their empty state.
#include "model/atoms.h"

#include <cassert>
#include <cstdio>
#include <cstring>

#include "ui/msgbox.h"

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

bool atoms_fit(int adding)
{
    return adding >= 0 && adding <= MAXATOM_READ && natom >= 0 && natom <= MAXATOM_READ - adding;
}

void atom_limit_text(int adding, char* out, int size)
{
    if (natom > 0)
        std::snprintf(out, static_cast<size_t>(size),
                      "The file holds %d atoms; with the %d already present that is more than the %d a "
                      "structure can hold. The file was not read.",
                      adding, natom, MAXATOM_READ);
    else
        std::snprintf(out, static_cast<size_t>(size),
                      "The file holds %d atoms, more than the %d a structure can hold. The file was not read.",
                      adding, MAXATOM_READ);
}

bool check_atom_room(int adding, const char* caption)
{
    if (atoms_fit(adding))
        return true;
    char msg[200];
    atom_limit_text(adding, msg, sizeof msg);
    show_error(msg, caption);
    return false;
}
