// Lone-pair and united-atom hydrogen removal, the AMBER charged side chains,
// and compaction of the atom table with renumbering of every atom reference
// (slots, selection, restraints, centroids, queries, highlight, marked bonds).
#include "forcefield/typing/lonepairs.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>
#include <vector>

#include "forcefield/typing/ambertyping.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/renumber.h"
#include "model/residues.h"
#include "model/toolstate.h"
#include "model/qfxtypes.h"

namespace {

constexpr int kLastRecord = MAXATOM - 1;   // records 1..19,999 are scanned
constexpr int kColGrey = 7;

bool is_metal_or_halogen(int q) { return (q >= 11 && q <= 14) || q >= METAL_TYPE; }

// A candidate stays when it hangs on nothing, on a halogen or on a metal.
bool candidate_stays(int i)
{
    const Atom& a = atoms[i];
    if (a.iat[0] == 0 && a.iat[1] == 0)
        return true;
    if (a.iat[0] != 0 && is_metal_or_halogen(atoms[a.iat[0]].type_qfx))
        return true;
    if (a.iat[1] != 0 && atoms[a.iat[1]].type_qfx >= METAL_TYPE)
        return true;
    return false;
}

// Per atom: 1 for an atom of a residue the AMBER library holds in its
// protonated acid form (ASH, GLH): the chemist chose that form, so its
// hydrogen stays; 2 for an atom of no library residue (a small molecule
// typed as drawn: a carboxylic acid is C, O, OH and HO, as in ASH).
std::vector<char> protonated_acid_atoms()
{
    std::vector<char> keep(static_cast<std::size_t>(natom) + 1, 0);
    const AmberResidueMatch m = match_amber_residues();
    const std::vector<AmberTemplate>& tpl = amber_templates();
    for (int i = 1; i <= natom; ++i)
        if (m.templ[i] < 0)
            keep[i] = 2;
        else if (std::strcmp(tpl[m.templ[i]].name, "ASH") == 0 || std::strcmp(tpl[m.templ[i]].name, "GLH") == 0)
            keep[i] = 1;
    return keep;
}

// True when carbon c bears oxygen o and another oxygen: a carboxyl group
// (tyrosine's ring carbon, also of AMBER type 2, bears one).
bool carboxyl_carbon(int c, int o)
{
    for (int k = 0; k < MAXIAT; ++k) {
        const int x = atoms[c].iat[k];
        if (x != 0 && x != o && atoms[x].atnum == 8)
            return true;
    }
    return false;
}

void amber_side_chains(int n)
{
    bool acid_hydrogens = false;
    for (int i = 1; i <= n && !acid_hydrogens; ++i)
        acid_hydrogens = atoms[i].type_amber == 31;
    const std::vector<char> keep = acid_hydrogens ? protonated_acid_atoms() : std::vector<char>();
    for (int i = 1; i <= n; ++i) {
        Atom& a = atoms[i];
        const bool kept = a.type_amber == 31 && keep[static_cast<std::size_t>(i)] == 1;
        const bool drawn = a.type_amber == 31 && keep[static_cast<std::size_t>(i)] == 2;
        if (a.type != 0 && (a.restype == RES_GLU || a.restype == RES_ASP) && a.type_amber == 31 && !kept) {
            if (a.iat[0] != 0)
                atoms[a.iat[0]].type_qfx = 42;
            delete_atom(i);
            continue;
        }
        if (a.type != 0 && a.restype == RES_LYS && a.type_amber == 19)
            a.type_qfx = 41;
        if (a.type != 0 && a.restype == RES_ARG && a.type_qfx == 37)
            a.type_qfx = 41;
        if (a.type_amber == 31 && a.iat[0] != 0 && !kept && !drawn) {
            int o = a.iat[0];
            bool on_carboxyl = false;
            for (int k = 0; k < MAXIAT; ++k) {
                int c = atoms[o].iat[k];
                if (c != 0 && atoms[c].atnum == 6 && atoms[c].type_amber == 2 && carboxyl_carbon(c, o))
                    on_carboxyl = true;
            }
            if (on_carboxyl) {
                atoms[o].type_qfx = 42;
                delete_atom(i);
            }
        }
    }
}

} // namespace

void remove_lone_pairs(int mode)
{
    if (mode != 0 && mode != 2)
        mode = 1;
    int n = natom;
    for (int i = 1; i <= n; ++i) {
        int q = atoms[i].type_qfx;
        if (q == 0 || atoms[i].type == 0)
            continue;
        bool candidate = (q == LONE_PAIR) || (mode == 0 && q == 5);
        if (!candidate || candidate_stays(i))
            continue;
        delete_atom(i);
    }
    if (mode == 2)
        amber_side_chains(n);
    compact_atoms();
    rebuild_bond_list();
}
