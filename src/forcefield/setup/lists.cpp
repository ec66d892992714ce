// Builders of the interaction lists from the neighbour slots. A list that
// would pass its capacity logs and shows its message and makes the builder
// answer 0 so that the calculation stops while the program goes on.
#include "forcefield/setup/lists.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/ambertyping.h"
#include "forcefield/typing/oplsres.h"
#include "forcefield/typing/typerings.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"
#include "model/qfxtypes.h"
#include "base/log.h"

// The interaction lists are shared globals with fixed capacities. Each list's own counter says how
// many leading rows are valid, so rows at or past the counter are leftovers and must not be read.
FFBonds ffbonds{};
Angles angles{};
int ntors = 0;
int nallene = 0;
// Holds row numbers of the torsion list, not atom numbers: the first nallene entries name the rows
// that torsion_setup added across allene centres. Renumbering or compacting the torsions would
// make these entries point at the wrong rows.
std::array<int, MAXALLENE> allenetors{};
CoordBonds coordbonds{};
Impropers impropers{};

// Empties the lists by setting their counters to zero; the rows keep their old contents. The use_
// switches in ffterms are left as they were.
void clear_interaction_lists()
{
    ffbonds.nffbond = 0;
    angles.nangle = 0;
    angles.nmetalangle = 0;
    angles.nhicoord = 0;
    ntors = 0;
    nallene = 0;
    coordbonds.ncoordbond = 0;
    impropers.nimptor = 0;
}

namespace {


// Ordinary neighbours (occupied, not coordinated) in slot order.
int ordinary_neighbours(int a, int* out)
{
    // The caller's array needs room for MAXIAT entries, because every slot may be occupied. Atom
    // number 0 marks an empty slot, which is why structure atoms count from 1, and bond order 9
    // marks a coordinated bond. Gaps between slots are closed up in the result.
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] != 0 && atoms[a].bo[k] != 9)
            out[n++] = atoms[a].iat[k];
    return n;
}

// The ordinary neighbours of atoms 0..top in slot order (first[a] up to
// first[a + 1] in nbr), read once from the atom records for the walks of a
// list build instead of at every step. top reaches the neighbours of the
// structure's atoms and theirs (records past the structure are empty, but
// a walk may step on them).
struct NeighbourTable {
    // Flat storage: all neighbours stand one atom after another in nbr, and first gives each
    // atom's starting point. If atoms 0, 1 and 2 have 0, 2 and 1 neighbours, first begins 0, 0, 2,
    // 3, so atom 1 owns entries 0 and 1 and atom 2 owns entry 2.
    std::vector<int> first, nbr;
    int top = 0;
    int slot_top = 0;   // the highest atom held in a slot of atoms 1..natom
    void build()
    {
        // Starts from t, so the result does not fall below the given number unless the cap
        // applies. The cap keeps later reads inside atom records 0 to MAXATOM - 1.
        auto highest = [](int from, int to, int t) {
            for (int i = from; i <= to; ++i)
                for (int k = 0; k < MAXIAT; ++k)
                    t = std::max(t, atoms[i].iat[k]);
            return std::min(t, MAXATOM - 1);
        };
        // Two passes are needed because a slot may name an atom above natom, whose own slots may
        // reach higher still. With natom 10, if atom 4 holds 12 and atom 12 holds 15, slot_top
        // becomes 12 and top becomes 15.
        slot_top = highest(1, natom, natom);
        top = highest(natom + 1, slot_top, slot_top);
        // One entry per atom 0..top plus a closing one, hence top + 2. The closing entry, written
        // after the loop, lets end() and count() read first[a + 1] for the last atom too.
        first.resize(static_cast<std::size_t>(top) + 2);
        nbr.clear();
        int nb[MAXIAT];
        for (int a = 0; a <= top; ++a) {
            first[static_cast<std::size_t>(a)] = static_cast<int>(nbr.size());
            // The last argument calls ordinary_neighbours, which fills nb before insert starts
            // copying from it.
            nbr.insert(nbr.end(), nb, nb + ordinary_neighbours(a, nb));
        }
        first[static_cast<std::size_t>(top) + 1] = static_cast<int>(nbr.size());
    }
    // Atom a's neighbours, a in 0..top.
    const int* begin(int a) const { return nbr.data() + first[static_cast<std::size_t>(a)]; }
    const int* end(int a) const { return nbr.data() + first[static_cast<std::size_t>(a) + 1]; }
    // Coordinated bonds are not in the table, so this can be smaller than the number of occupied
    // slots.
    int count(int a) const { return first[static_cast<std::size_t>(a) + 1] - first[static_cast<std::size_t>(a)]; }
};

// One table serves both torsion_setup and build_13_14_lists, and each rebuilds it before walking,
// so changes to the bonds are picked up. Pointers from begin() and end() hold only until the next
// build.
NeighbourTable neighbour_table;

bool has_coordinated(int a)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] != 0 && atoms[a].bo[k] == 9)
            return true;
    return false;
}

// Reports the overflow in the log and in the status but does not stop anything itself: the calling
// builder has to return 0 afterwards. Rows stored before the overflow remain in the list.
void overflow(const char* box, const char* caption, const char* logline, Status& st)
{
    log_line("%s", logline);
    st.fail(box, caption);
}

bool is_pi_ligand_type(int t)
{
    return t == 2 || t == 4 || t == 29 || t == 30 || t == 40 || t == 48;
}

// Allene centres: QFX 4 with double bonds in its first two slots to QFX 2 atoms.
bool allene_centre(int m, int* p, int* q)
{
    // The slot order matters: both double bonds must sit in slots 0 and 1. The outputs p and q are
    // written only when the answer is true, so a caller must test the result before using them.
    const Atom& a = atoms[m];
    if (a.type_qfx != 4 || a.bo[0] != 2 || a.bo[1] != 2 || a.iat[0] == 0 || a.iat[1] == 0)
        return false;
    if (atoms[a.iat[0]].type_qfx != 2 || atoms[a.iat[1]].type_qfx != 2)
        return false;
    *p = a.iat[0];
    *q = a.iat[1];
    return true;
}

// The two atoms other than m among the first three slots of an end carbon.
int other_two(int end, int m, int* x)
{
    // Returns how many were found, at most 2. A result below 2 means x is only partly filled, and
    // torsion_setup then skips the whole allene centre.
    int n = 0;
    for (int k = 0; k < 3; ++k) {
        int v = atoms[end].iat[k];
        if (v != 0 && v != m && n < 2)
            x[n++] = v;
    }
    return n;
}

// Writes a right-aligned field of exactly three characters plus the terminator, so out needs four
// bytes. 7 gives two blanks and 7, 42 gives one blank and 42, and 105 gives 105. The sign is
// dropped and larger numbers become 999, which keeps the joined parameter keys at a fixed width.
void field3(int v, char* out)
{
    if (v < 0)
        v = -v;
    if (v > 999)
        v = 999;
    out[0] = v >= 100 ? static_cast<char>('0' + v / 100) : ' ';
    out[1] = v >= 10 ? static_cast<char>('0' + v / 10 % 10) : ' ';
    out[2] = static_cast<char>('0' + v % 10);
    out[3] = '\0';
}

} // namespace

// Either typing is enough: an atom counts as linear by its QFX type or by its MMFF type.
// torsion_setup uses this to keep such atoms out of the middle of a torsion, where a straight
// angle leaves the dihedral undefined.
int is_linear_atom(int a)
{
    return atoms[a].type_qfx == 4 || atoms[a].type_qfx == 10 || atoms[a].type_mmff == 53;
}

// Refuses a path whose first three or last three atoms run through QFX types 2-4-2. Both ends are
// tested because the same chain can be walked from either side.
int torsion_allowed(int a, int b, int c, int d)
{
    auto q = [](int i) { return atoms[i].type_qfx; };
    if (q(a) == 2 && q(b) == 4 && q(c) == 2)
        return 0;
    if (q(b) == 2 && q(c) == 4 && q(d) == 2)
        return 0;
    return 1;
}

void set_all_active()
{
    for (int i = 1; i <= natom; ++i)
        atoms[i].active = 1;
}

int build_ff_bonds(Status& st)
{
    ffbonds.nffbond = 0;
    int nb[MAXIAT];
    for (int i = 1; i <= natom; ++i) {
        int n = 0;
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            // Requiring j > i lists each bond once, from its lower-numbered atom, and also passes
            // over empty slots, whose number is 0.
            if (j > i && j <= natom && atoms[i].bo[k] != 9)
                nb[n++] = j;
        }
        // Sorting puts equal numbers side by side, which std::unique needs to remove repeats. Atom
        // 3 with slots 7, 5, 5 therefore yields the bonds 3-5 and 3-7, in that order.
        std::sort(nb, nb + n);
        n = static_cast<int>(std::unique(nb, nb + n) - nb);
        for (int k = 0; k < n; ++k) {
            if (ffbonds.nffbond >= MAXFFBOND) {
                overflow("Error - Too many bonds!", "Error", "Error - Too many bonds!\nProgram will now quit.\n", st);
                return 0;
            }
            ffbonds.b[ffbonds.nffbond][0] = i;
            ffbonds.b[ffbonds.nffbond][1] = nb[k];
            ++ffbonds.nffbond;
        }
    }
    return 1;
}

// Chooses the list by the number of ordinary neighbours and by whether the centre is a metal.
// Atoms with fewer than two neighbours give nothing. Returns 0 as soon as a list is full, leaving
// the rows found so far.
int get_angles(Status& st)
{
    angles.nangle = angles.nmetalangle = angles.nhicoord = 0;
    // The fourth number, d, is the remaining neighbour of a three-coordinate centre and 0 for
    // other centres. kimptors relies on it to recognise centres that can carry an improper
    // torsion.
    auto add_angle = [&st](int x, int c, int y, int d) {
        if (angles.nangle >= MAXANGLE) {
            overflow("Too many angles", "Error in Get Angles", "Too many angles\n", st);
            return false;
        }
        angles.a[angles.nangle] = {x, c, y, d};
        angles.angle_oop[angles.nangle] = 0;
        ++angles.nangle;
        return true;
    };
    auto add_metal = [&st](int x, int c, int y) {
        if (angles.nmetalangle >= MAXMETALANGLE) {
            overflow("Too many metal angles", "Error in Get Angles", "Too many metal angles\n", st);
            return false;
        }
        angles.metal[angles.nmetalangle++] = {x, c, y};
        return true;
    };
    auto add_hicoord = [](int x, int c, int y) {
        // The metal-angle list is the tighter one and is checked with it.
        if (angles.nhicoord >= MAXHICOORD)
            return true;
        angles.hicoord[angles.nhicoord++] = {x, c, y};
        return true;
    };
    int nbr[MAXIAT];
    for (int i = 1; i <= natom; ++i) {
        int nb = ordinary_neighbours(i, nbr);
        if (nb >= 3 && nb <= 5 && !has_coordinated(i))
            for (int k = 0; k < nb; ++k)
                nbr[k] = atoms[i].iat[k];
        bool metal = is_metal(i);
        bool ok = true;
        if (nb == 2) {
            ok = metal ? add_metal(nbr[0], i, nbr[1]) : add_angle(nbr[0], i, nbr[1], 0);
        } else if (nb == 3) {
            int p = nbr[0], q = nbr[1], r = nbr[2];
            // Neighbours p, q, r give the pairs pq, pr and qr. For a non-metal, each row also
            // carries the neighbour left out of its pair, so the three rows together name the same
            // four atoms.
            if (metal)
                ok = add_metal(p, i, q) && add_metal(p, i, r) && add_metal(q, i, r);
            else
                ok = add_angle(p, i, q, r) && add_angle(p, i, r, q) && add_angle(q, i, r, p);
        } else if (nb == 4) {
            for (int x = 0; x < 4 && ok; ++x)
                for (int y = x + 1; y < 4 && ok; ++y)
                    ok = metal ? add_metal(nbr[x], i, nbr[y]) : add_angle(nbr[x], i, nbr[y], 0);
        } else if (nb >= 5) {
            // With five or more neighbours, metal or not, every pair goes to both the
            // high-coordination and the metal list and none to the ordinary angles. Five
            // neighbours give 10 pairs, six give 15.
            for (int x = 0; x < nb && ok; ++x)
                for (int y = x + 1; y < nb && ok; ++y)
                    ok = add_hicoord(nbr[x], i, nbr[y]) && add_metal(nbr[x], i, nbr[y]);
        }
        if (!ok)
            return 0;
    }
    // The switch is only turned on here; an empty list leaves its earlier value standing.
    if (angles.nhicoord > 0)
        ffterms.use_hicoord = 1;
    return 1;
}

int count_torsions()
{
    // Counted in 64 bits so that the total cannot wrap before it is cut to MAXTORS + 1 for the int
    // result.
    long long count = 0;
    // The ordinary neighbours of every atom, found once: atom a's are
    // list[start[a]..start[a + 1]-1], in slot order (none for a number
    // outside the structure, whose record is empty).
    std::vector<int> start(static_cast<std::size_t>(natom) + 2, 0), list;
    list.reserve(static_cast<std::size_t>(natom) * 4);
    int nb[MAXIAT];
    for (int a = 1; a <= natom; ++a) {
        start[static_cast<std::size_t>(a)] = static_cast<int>(list.size());
        const int n = ordinary_neighbours(a, nb);
        list.insert(list.end(), nb, nb + n);
    }
    start[static_cast<std::size_t>(natom) + 1] = static_cast<int>(list.size());
    // For a number outside 1..natom both bounds are 0, so the loop over its neighbours is empty
    // instead of reading beyond start.
    auto first = [&](int a) { return a >= 1 && a <= natom ? start[static_cast<std::size_t>(a)] : 0; };
    auto last = [&](int a) { return a >= 1 && a <= natom ? start[static_cast<std::size_t>(a) + 1] : 0; };
    for (int a = 1; a <= natom; ++a)
        for (int x = first(a); x < last(a); ++x) {
            const int b = list[static_cast<std::size_t>(x)];
            for (int y = first(b); y < last(b); ++y) {
                const int c = list[static_cast<std::size_t>(y)];
                if (c == a)
                    continue;
                for (int z = first(c); z < last(c); ++z) {
                    const int d = list[static_cast<std::size_t>(z)];
                    if (d != b && a < d)
                        ++count;
                }
            }
        }
    // Each allene centre counts as two substituents on one end times two on the other. The total
    // can exceed the rows torsion_setup writes, because metal and linear middle atoms and
    // incomplete allene ends are not left out here.
    int p, q;
    for (int m = 1; m <= natom; ++m)
        if (allene_centre(m, &p, &q))
            count += 4;
    // Past the list's capacity the builder stops anyway; one more row lets it see that.
    return static_cast<int>(std::min<long long>(count, MAXTORS + 1));
}

int torsion_setup(Status& st)
{
    ntors = 0;
    nallene = 0;
    // The list is limited both by the rows allocated and by the fixed maximum, so the allocation
    // has to be made before this call.
    int cap = std::min(ntorsalloc, MAXTORS);
    auto too_many = [&st] {
        overflow("Too many torsions. VORANEX will now exit", "Torsion Setup", "Too many torsions in torsion setup.\n", st);
        return 0;
    };
    NeighbourTable& nt = neighbour_table;
    nt.build();
    // Atoms no torsion passes through as a middle atom.
    static std::vector<char> not_middle;
    not_middle.resize(static_cast<std::size_t>(nt.top) + 1);
    // Every flag from 0 to top is rewritten, since the vector is static and still holds the values
    // of the previous call.
    for (int x = 0; x <= nt.top; ++x)
        not_middle[static_cast<std::size_t>(x)] = is_metal(x) || is_linear_atom(x) ? 1 : 0;
    for (int a = 1; a <= natom; ++a) {
        for (const int* pb = nt.begin(a); pb != nt.end(a); ++pb) {
            const int b = *pb;
            if (not_middle[static_cast<std::size_t>(b)])
                continue;
            for (const int* pc = nt.begin(b); pc != nt.end(b); ++pc) {
                const int c = *pc;
                if (c == a || not_middle[static_cast<std::size_t>(c)])
                    continue;
                for (const int* pd = nt.begin(c); pd != nt.end(c); ++pd) {
                    const int d = *pd;
                    // The walk finds each chain from both ends, and a < d keeps one of the two.
                    // Ethane thus gives 3 x 3 = 9 rows, not 18. Equality is refused as well,
                    // because in a three-membered ring the path comes back to its first atom.
                    if (d == b || a >= d || !torsion_allowed(a, b, c, d))
                        continue;
                    if (ntors >= cap)
                        return too_many();
                    auto row = torsions[ntors];
                    row[0] = a;
                    row[1] = b;
                    row[2] = c;
                    row[3] = d;
                    ++ntors;
                }
            }
        }
    }
    int p, q;
    for (int m = 1; m <= natom; ++m) {
        if (!allene_centre(m, &p, &q))
            continue;
        // These rows join the substituents of the two end carbons directly: p and q stand in the
        // middle although they are bonded through m, not to each other. They are added here
        // because the walk above does not pass through the linear centre.
        int xs[2], ys[2];
        if (other_two(p, m, xs) < 2 || other_two(q, m, ys) < 2)
            continue;
        for (int x : xs)
            for (int y : ys) {
                if (ntors >= cap || nallene >= MAXALLENE) {
                    overflow("Too many allene torsions. VORANEX will now exit", "Torsion Setup",
                             "Too many allene torsions in torsion setup.\n", st);
                    return 0;
                }
                auto row = torsions[ntors];
                row[0] = x;
                row[1] = p;
                row[2] = q;
                row[3] = y;
                allenetors[nallene++] = ntors;
                ++ntors;
            }
    }
    return 1;
}

// Writes rows of metal, ligand atom and lone pair. A pi ligand gives one row with 0 as its lone
// pair; another ligand gives one row for each lone pair bonded to it, and none if it has none.
// use_coord is turned on only after a complete build with at least one row.
int build_coord_bonds(Status& st)
{
    coordbonds.ncoordbond = 0;
    ffterms.use_coord = 0;
    auto add = [&st](int m, int l, int lp) {
        if (coordbonds.ncoordbond >= MAXCOORDBOND) {
            overflow("Error - Too many coordinated bonds!", "Error",
                     "Error - Too many coordinated bonds!\nProgram will now quit.\n", st);
            return false;
        }
        coordbonds.c[coordbonds.ncoordbond++] = {m, l, lp};
        return true;
    };
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].type_qfx < METAL_TYPE)
            continue;
        for (int k = 0; k < MAXIAT; ++k) {
            int l = atoms[i].iat[k];
            if (l == 0 || atoms[i].bo[k] != 9)
                continue;
            if (is_pi_ligand_type(atoms[l].type_qfx)) {
                if (!add(i, l, 0))
                    return 0;
                continue;
            }
            for (int s = 0; s < MAXIAT; ++s) {
                int p = atoms[l].iat[s];
                if (p != 0 && atoms[p].type_qfx == LONE_PAIR && !add(i, l, p))
                    return 0;
            }
        }
    }
    if (coordbonds.ncoordbond > 0)
        ffterms.use_coord = 1;
    return 1;
}

// Needs count13 and count14 sized for index natom, since atoms count from 1. The 1-3 lists must be
// finished first: the second loop uses them to keep closer partners out of the 1-4 lists.
void build_13_14_lists()
{
    assert(static_cast<int>(count13.size()) >= natom + 1 && static_cast<int>(count14.size()) >= natom + 1);
    NeighbourTable& nt = neighbour_table;
    nt.build();
    // Marks per partner atom, stamped with the atom whose partners are being
    // made (so nothing is cleared between atoms): held as a 1-3 partner,
    // as a 1-4 partner, in a neighbour slot.
    const auto utop = static_cast<std::size_t>(nt.slot_top);
    static std::vector<int> is13, is14, slot;
    static std::vector<char> metal;
    is13.assign(utop + 1, 0);
    is14.assign(utop + 1, 0);
    slot.assign(utop + 1, 0);
    metal.resize(static_cast<std::size_t>(nt.top) + 1);
    for (int x = 0; x <= nt.top; ++x)
        metal[static_cast<std::size_t>(x)] = is_metal(x) ? 1 : 0;
    const char* const is_metal_atom = metal.data();
    // A partner reached along two paths (across a ring) is stored once.
    auto store = [](WorkMatrix<int>& table, std::vector<int>& count, std::vector<int>& held, int last, int i, int d) {
        // The stamp equals i only if d was already stored for this atom. Atom numbers start at 1,
        // so the initial zeros match no atom.
        if (held[static_cast<std::size_t>(d)] == i)
            return;
        if (count[i] > last)
            return;   // the table is full for this atom
        // The table is indexed by partner number first and atom second. Row last is still filled,
        // so an atom can hold last + 1 partners.
        table[count[i]][i] = d;
        ++count[i];
        held[static_cast<std::size_t>(d)] = i;
    };
    for (int i = 1; i <= natom; ++i) {
        count13[i] = 0;
        for (const int* pb = nt.begin(i); pb != nt.end(i); ++pb) {
            const int b = *pb;
            // Pairs joined only through a metal, or through a centre with seven or more ordinary
            // neighbours, are not stored as 1-3 partners.
            if (is_metal_atom[b] || nt.count(b) >= 7)
                continue;
            for (const int* pc = nt.begin(b); pc != nt.end(b); ++pc)
                if (*pc != i)
                    store(partners13, count13, is13, MAXPARTNER13, i, *pc);
        }
    }
    for (int i = 1; i <= natom; ++i) {
        count14[i] = 0;
        // Reads the raw slots, not the neighbour table, so coordinated partners count as directly
        // bound and stay out of the 1-4 list.
        for (int k = 0; k < MAXIAT; ++k) {
            const int s = atoms[i].iat[k];
            if (s >= 1)
                slot[static_cast<std::size_t>(s)] = i;
        }
        // The stamps must be renewed because later atoms overwrote them in the first loop. If
        // atoms 1 and 5 both have 3 as a 1-3 partner, is13[3] holds 5 by now, and atom 1 would no
        // longer recognise it.
        for (int k = 0; k < count13[i]; ++k)
            is13[static_cast<std::size_t>(partners13[k][i])] = i;
        for (const int* pb = nt.begin(i); pb != nt.end(i); ++pb) {
            const int b = *pb;
            if (is_metal_atom[b])
                continue;
            for (const int* pc = nt.begin(b); pc != nt.end(b); ++pc) {
                const int c = *pc;
                if (is_metal_atom[c])
                    continue;
                for (const int* pd = nt.begin(c); pd != nt.end(c); ++pd) {
                    const int d = *pd;
                    if (d == i)
                        continue;
                    // This also handles paths that turn back: when c is i, d is one of i's own
                    // neighbours, and when d is b it is in a slot too. In a five-membered ring,
                    // the atom three bonds away one way round is two away the other way, so it
                    // stays a 1-3 partner.
                    const bool near = slot[static_cast<std::size_t>(d)] == i || is13[static_cast<std::size_t>(d)] == i;
                    if (!near)
                        store(partners14, count14, is14, MAXPARTNER14, i, d);
                }
            }
        }
    }
}

// Answers from the slots directly, so it works without the partner lists. Unlike those lists, it
// does not leave out metals or crowded centres as the atom in between.
int is_13_pair(int a, int b)
{
    if (a <= 0 || a > natom || b <= 0 || b > natom)
        return 0;
    for (int k = 0; k < MAXIAT; ++k) {
        int m = atoms[a].iat[k];
        if (m == 0 || atoms[a].bo[k] == 9)
            continue;
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[m].iat[s] == b)
                return 1;
    }
    return 0;
}

int is_metal_pi_bond(int a, int b)
{
    auto pi_type = [](int t) { return is_pi_ligand_type(t); };
    for (int k = 0; k < MAXIAT; ++k)
        if (atoms[a].iat[k] == b && atoms[a].bo[k] == 9) {
            if ((atoms[a].type >= METAL_TYPE && pi_type(atoms[b].type)) || (atoms[b].type >= METAL_TYPE && pi_type(atoms[a].type)))
                return 1;
        }
    if ((atoms[a].type >= METAL_TYPE && (atoms[b].flags & AF_COORD)) || (atoms[b].type >= METAL_TYPE && (atoms[a].flags & AF_COORD)))
        return 1;
    return 0;
}

// Needs the angle list from get_angles, whose fourth atom marks the trigonal centres. For each
// centre it compares the six orders of the three neighbours with every improper parameter row and
// stores the matches.
void kimptors(Status& st)
{
    impropers.nimptor = 0;
    if (improperprm.count == 0) {
        ffterms.use_imptor = 0;
        return;
    }
    // Each trigonal centre has three angle records over the same four atoms;
    // only its first is used, so a centre is listed once per matching row.
    std::vector<char> done(natom + 1, 0);
    // Residues of the AMBER and OPLS-AA libraries keep their own atom order:
    // the energy depends on which neighbours come first.
    const std::vector<AmberTemplate>* library = ffchoice.ffparm == FF_AMBER    ? &amber_templates()
                                                : ffchoice.ffparm == FF_OPLSAA ? &oplsaa_templates()
                                                                               : nullptr;
    std::unique_ptr<AmberResidueMatch> amber_match;
    if (library != nullptr)
        amber_match = std::make_unique<AmberResidueMatch>(ffchoice.ffparm == FF_AMBER ? match_amber_residues()
                                                                                      : match_oplsaa_residues());
    for (int r = 0; r < angles.nangle; ++r) {
        int a = angles.a[r][0], b = angles.a[r][1], c = angles.a[r][2], d = angles.a[r][3];
        if (d == 0 || done[b])
            continue;
        // Set before any match is tried, so a centre without a matching row is not searched again
        // through its other two angle records.
        done[b] = 1;
        char fa[4], fb[4], fc[4], fd[4];
        field3(atoms[a].type, fa);
        field3(atoms[b].type, fb);
        field3(atoms[c].type, fc);
        field3(atoms[d].type, fd);
        const char* f[3] = {fa, fc, fd};
        const int at[3] = {a, c, d};
        // (a c b d), (a d b c), (c a b d), (c d b a), (d a b c), (d c b a)
        const int order[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
        char keys[6][KEY4];
        // The centre's type goes third in the key. Neighbours of types 2, 5 and 7 around a centre
        // of type 3 give the first key as the fields 2, 5, 3, 7, each padded to three characters.
        for (int k = 0; k < 6; ++k)
            std::snprintf(keys[k], KEY4, "%s%s%s%s", f[order[k][0]], f[order[k][1]], fb, f[order[k][2]]);
        for (int row = 0; row < improperprm.count; ++row) {
            const ImproperPrm& p = improperprm.row[row];
            for (int k = 0; k < 6; ++k) {
                if (std::strncmp(p.key, keys[k], KEY4 - 1) != 0)
                    continue;
                // A full list ends the search with a warning, not a failure, and the rows already
                // stored stay in use.
                if (impropers.nimptor >= MAXIMPTOR) {
                    std::printf("Too many improper torsions. Resize voranex\n");
                    st.warn("Too many improper torsions. Resize program", "Error");
                    return;
                }
                int n = impropers.nimptor++;
                // The centre is stored first, unlike in the key, followed by the neighbours in the
                // order that matched.
                impropers.t[n] = {b, at[order[k][0]], at[order[k][1]], at[order[k][2]]};
                std::array<int, 4> lib{};
                // The null test must come first, because amber_match is only created when a
                // library is in use. When the library knows this improper, its neighbour order
                // replaces the matched one, while the parameters still come from the matching row.
                if (library != nullptr && library_improper(*library, *amber_match, b, a, c, d, lib))
                    impropers.t[n] = {b, lib[0], lib[1], lib[3]};
                impropers.v[n] = {p.v[0], p.v[1], p.v[2], static_cast<float>(p.phase[0]),
                                  static_cast<float>(p.phase[1]), static_cast<float>(p.phase[2])};
                // Stops at the first order that fits, so neighbours of equal type do not store the
                // same parameter row several times. Later parameter rows are still tried and can
                // add further terms for this centre.
                break;
            }
        }
    }
    if (impropers.nimptor == 0)
        ffterms.use_imptor = 0;
}
