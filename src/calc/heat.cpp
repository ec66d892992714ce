// Heat of formation and strain energy from bond, structural, ring and path
// increments over the final steric energy.
#include "calc/heat.h"

#include <cstring>
#include <vector>

#include "base/log.h"
#include "calc/calc.h"
#include "calc/pi/pistate.h"
#include "calc/setup.h"
#include "forcefield/assign/keys.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "model/atoms.h"

// Counts how often each row of the bond and structural increment tables occurs in the current
// structure, then multiplies the counts by the row values and adds the steric energy to get heat
// of formation, strain energy and entropy. Bonds, atom surroundings, small rings and four-atom
// paths are counted in turn into one Counters object, and only afterwards are the sums taken.
// Bonds joining two pi atoms are left out of the bond rows and make the report hand over to the pi
// part at its end, which is why the scheme flag below has to be settled first.
int hfpischeme = 0;

namespace {

// The log splits this total into 0, 0 and 2.4 with literals of its own, so a change here must be
// made there too.
constexpr float PFC = 2.4f;
// Marks a bond row without an entropy value; such a row still counts for enthalpy but adds 0 to
// the entropy sum.
constexpr float NO_ENTROPY = 999.0f;

// An occupied slot with bond order 9 is ignored in the bond, surroundings and path counts alike.
bool usable_slot(const Atom& a, int s) { return a.iat[s] != 0 && a.bo[s] != 9; }

bool is_pi(int i) { return (atoms[i].flags & AF_PI) != 0; }

// The type a bond row sees: pi atoms of types 29, 30 and 48 count as 2.
int bond_type(int i)
{
    // A pi atom of type 29 bonded to an atom of type 1 thus looks for key 102 instead of 129. The
    // atom table itself keeps its type.
    const int t = atoms[i].type;
    if (is_pi(i) && (t == 29 || t == 30 || t == 48))
        return 2;
    return t;
}

// The smaller type goes in front, so a bond gives the same key from either end: types 6 and 1 give
// 106 in both orders.
int pair_key(int t1, int t2) { return t1 < t2 ? t1 * 100 + t2 : t2 * 100 + t1; }

// Counts of matched increment rows, one per row of each table.
struct Counters {
    // Both run parallel to the rows of hfprm.bond and hfprm.strct, so the index of a count is also
    // the index of its row.
    std::vector<int> bond, strct;
};

void count_structure(Counters& c, int centre, int a, int b, int cc, int d, int add)
{
    // A row must match in both its lead number and its four-type key. Every matching row gets the
    // count, and a combination without a row is dropped silently: unlike a missing bond row, it
    // does not set hfmissing.
    const PKey key = make_key({a, b, cc, d});
    for (int r = 0; r < hfprm.strct.count; ++r) {
        const EvhfPrm& row = hfprm.strct.row[r];
        if (row.lead == centre && std::strcmp(row.key, key.s) == 0)
            c.strct[static_cast<std::size_t>(r)] += add;
    }
}

// Step: the pi part takes the bond-order scheme when the pi system holds one
// of the hetero pi bonds below.
void choose_pi_scheme()
{
    // These are pair_key values, smaller type first: 630 is types 6 and 30, 4142 is 41 and 42.
    // They are compared with the atoms' own types, not those from bond_type, which would turn 30
    // and 48 into 2.
    static const int hetero[] = {630, 930, 241, 741, 4142, 242, 342, 246, 348, 366};
    for (int k = 0; k < pisys.npi && k < static_cast<int>(pisys.piatom.size()); ++k) {
        const int p = pisys.piatom[static_cast<std::size_t>(k)];
        // The list may be shorter than npi and may hold numbers outside the atom table, so both
        // are checked before an atom is read.
        if (p < 1 || p > natom)
            continue;
        const Atom& a = atoms[p];
        for (int s = 0; s < MAXIAT; ++s) {
            const int q = a.iat[s];
            if (q == 0 || !is_pi(q))
                continue;
            const int key = pair_key(a.type, atoms[q].type);
            for (int h : hetero)
                if (key == h)
                    hfpischeme = 1;
        }
    }
}

// Bond rows for every bond not between two pi atoms; returns 1 when a bond
// between two pi atoms was met.
int count_bonds(Counters& c)
{
    int pibond = 0;
    for (int a = 1; a <= natom; ++a) {
        const int ta = bond_type(a);
        if (ta == 20)
            continue;
        const Atom& at = atoms[a];
        for (int s = 0; s < MAXIAT; ++s) {
            if (!usable_slot(at, s))
                continue;
            const int b = at.iat[s];
            const int tb = bond_type(b);
            // A bond is listed at both of its atoms; taking it only from the higher-numbered one
            // counts it once.
            if (b > a || tb == 20)
                continue;
            if (is_pi(a) && is_pi(b)) {
                pibond = 1;
                continue;
            }
            const int key = pair_key(ta, tb);
            bool found = false;
            for (int r = 0; r < hfprm.bond.count; ++r) {
                const int rk = hfprm.bond.row[r].key;
                // Key 0 marks a free row, which must not match even if both types were 0. The
                // search runs on after a hit, so rows sharing a key are all counted.
                if (rk != 0 && rk == key) {
                    ++c.bond[static_cast<std::size_t>(r)];
                    found = true;
                }
            }
            if (!found) {
                if (!quietflag)
                    log_line("Error - bond %d %d does not have programmed enthalpy increments\n", a, b);
                // Set in quiet runs too, so a caller can tell that the result is incomplete
                // although nothing was logged.
                molprops.hfmissing = 1;
            }
        }
    }
    return pibond;
}

// The structural row of one atom's surroundings.
void count_atom_structure(Counters& c, int a)
{
    const Atom& at = atoms[a];
    const int t = at.type;
    if (!(t == 1 || t == 2 || t == 4 || t == 6 || t == 8 || t == 22 || t == 29 || t == 30 || t == 56 || t == 57))
        return;
    // The tallies overlap on purpose of the rules below: a type 2 neighbour raises both nC and
    // nsp2, and a type 3 neighbour raises nC and sets carbonyl.
    int nC = 0, nsp2 = 0, nH = 0, nO = 0, nN = 0, nF = 0, nCl = 0, nS = 0;
    bool mark41 = false, carbonyl = false, sp = false;
    for (int s = 0; s < MAXIAT; ++s) {
        if (!usable_slot(at, s))
            continue;
        const int b = at.iat[s];
        const int tb = atoms[b].type;
        if (tb == 41)
            mark41 = true;
        // Neighbours across a pi-pi bond stay out of the tallies. The type 41 test stands before
        // this line, so that mark is set even across such a bond.
        if (is_pi(a) && is_pi(b))
            continue;
        if (tb == 1 || tb == 2 || tb == 3 || tb == 4 || tb == 22 || tb == 56 || tb == 57)
            ++nC;
        if (tb == 2 || tb == 57)
            ++nsp2;
        if (tb == 5 || tb == 36)
            ++nH;
        if (tb == 6)
            ++nO;
        if (tb == 8)
            ++nN;
        if (tb == 11)
            ++nF;
        if (tb == 12)
            ++nCl;
        if (tb >= 15 && tb <= 18)
            ++nS;
        if (tb == 3)
            carbonyl = true;
        if (tb == 4)
            sp = true;
    }

    auto add = [&](int centre, int k1, int k2, int k3, int k4) { count_structure(c, centre, k1, k2, k3, k4, 1); };
    switch (t) {
    case 8:
        if (nC == 2)
            add(8, 0, 1, 1, 23);
        else if (nC == 3)
            add(8, 0, 1, 1, 1);
        return;
    case 4:
        if (nC == 2 && nsp2 == 0)
            add(4, 1, 5, 5, 5);
        return;
    case 29:
        if (nC == 1)
            add(29, 0, 1, 5, 5);
        else if (nC == 2)
            add(29, 0, 1, 1, 5);
        else if (nC == 3)
            add(29, 0, 1, 1, 1);
        return;
    case 30:
        if (nC == 2)
            add(30, 0, 1, 1, 5);
        else if (nC == 3)
            add(30, 0, 1, 1, 1);
        return;
    case 2:
    case 57:
        if (mark41)
            add(2, 0, 2, 2, 41);
        else if (nC == 3)
            add(2, 0, 1, 1, 2);
        return;
    case 1:
    case 56:
        break;
    default:
        return;   // 6 and 22 have no row of their own
    }

    // Saturated carbon: the first rule that holds.
    const bool heteropair = (nO == 1 && nCl == 1) || (nO >= 1 && nN >= 1) || (nO >= 1 && nF >= 1) ||
                            (nO >= 1 && nS >= 1) || (nN >= 1 && nF >= 1);
    // The order of the rules decides, since several may hold for one carbon. With one oxygen and
    // two fluorines the mixed pair wins and the 11, 11 row is not reached.
    if (heteropair)
        add(1, 0, 0, 6, 6);
    else if (nF >= 2)
        add(1, 0, 0, 11, 11);
    else if (nS >= 2 || (nS >= 1 && nF >= 1))
        add(1, 0, 0, 6, 6);
    else if (nC == 1 && nH == 3 && at.iat[0] != 0 && atoms[at.iat[0]].type == 22)
        add(1, 5, 5, 5, 22);
    else if (nC == 1 && nH == 3 && !sp)
        add(1, 1, 5, 5, 5);
    else if (nC == 4 && nsp2 == 1)
        add(1, 1, 1, 1, 2);
    else if (nC == 1 && nH == 3 && sp)
        add(1, 4, 5, 5, 5);
    else if (carbonyl) {
        // Carbons next to a carbonyl use lead 301 to keep their rows apart from the plain ones.
        // Any with other counts than these two get no row; a methyl with one carbon and three
        // hydrogens was already taken by a rule above.
        if (nC == 3 && nH == 1)
            add(301, 1, 1, 1, 5);
        else if (nC == 4)
            add(301, 1, 1, 1, 1);
    } else {
        int k[4];
        // The general case spells out the first four neighbours by type_qfx, with 0 for an empty
        // slot. Sorting makes the key independent of slot order: 5, 1, 5, 1 becomes 1, 1, 5, 5,
        // and zeros move to the front.
        for (int s = 0; s < 4; ++s)
            k[s] = at.iat[s] != 0 ? atoms[at.iat[s]].type_qfx : 0;
        sort_four_ascending(k[0], k[1], k[2], k[3]);
        add(1, k[0], k[1], k[2], k[3]);
    }
}

void count_rings(Counters& c)
{
    // Every ring of three, four or five adds its size's row once, whatever its atoms are; the loop
    // below then adds further rows for three-membered rings by their types.
    const int n3 = ffrings.nring3;
    if (n3 > 0)
        count_structure(c, 0, 0, 22, 22, 22, n3);
    if (ffrings.nring4 > 0)
        count_structure(c, 0, 56, 56, 56, 56, ffrings.nring4);
    if (ffrings.nring5 > 0)
        count_structure(c, 0, 1, 1, 1, 1, ffrings.nring5);

    for (int r = 0; r < n3; ++r) {
        auto ring = ffrings.ring3[r];
        const int at[3] = {ring[0], ring[1], ring[2]};
        int p = 0, q = 0, dbl = 0;
        // Tallies type 2 atoms in p, type 37 atoms in q and double bonds in dbl; the modulo closes
        // the ring from the last atom to the first. Types 2, 2, 22 with a double bond give the 2,
        // 2, 22 row once, and without one the 2, 22, 22 row twice. A type 37 atom overrides these
        // cases.
        for (int k = 0; k < 3; ++k) {
            if (atoms[at[k]].type == 2)
                ++p;
            if (atoms[at[k]].type == 37)
                ++q;
            if (slot_order(at[k], at[(k + 1) % 3]) == 2)
                ++dbl;
        }
        if (q > 0)
            count_structure(c, 0, 0, 2, 22, 37, 1);
        else if (p == 1)
            count_structure(c, 0, 0, 2, 22, 22, 1);
        else if (p == 2 && dbl == 1)
            count_structure(c, 0, 0, 2, 2, 22, 1);
        else if (p == 2 && dbl == 0)
            count_structure(c, 0, 0, 2, 22, 22, 2);
        else if (p == 3 && dbl == 1) {
            count_structure(c, 0, 0, 2, 2, 22, 1);
            count_structure(c, 0, 0, 2, 22, 22, 1);
        } else if (p == 3 && dbl == 0)
            count_structure(c, 0, 0, 2, 22, 22, 3);
    }

    if (n3 > 1) {
        // Counts common atoms over each pair of three-membered rings, not pairs of rings: two
        // rings sharing an edge add 2, two sharing a single atom add 1.
        int shared = 0;
        for (int i = 0; i < n3; ++i)
            for (int j = i + 1; j < n3; ++j) {
                auto ri = ffrings.ring3[i];
                auto rj = ffrings.ring3[j];
                for (int a = 0; a < 3; ++a)
                    for (int b = 0; b < 3; ++b)
                        if (ri[a] == rj[b])
                            ++shared;
            }
        if (shared > 0)
            count_structure(c, 22, 22, 22, 22, 22, shared);
    }
}

// Paths W-X-Y-Z through usable slots that never step straight back.
void count_paths(Counters& c)
{
    auto t = [](int i) { return atoms[i].type; };
    auto sat = [&](int i) { return t(i) == 1 || t(i) == 56; };
    // Every path is walked from both ends. Patterns that read the same backwards, such as 6-1-1-6,
    // need w < z to count once; 1-1-2-2 and 6-1-1-8 match in one direction only and need no such
    // test.
    for (int w = 1; w <= natom; ++w) {
        const Atom& aw = atoms[w];
        for (int s1 = 0; s1 < MAXIAT; ++s1) {
            if (!usable_slot(aw, s1))
                continue;
            const int x = aw.iat[s1];
            const Atom& ax = atoms[x];
            for (int s2 = 0; s2 < MAXIAT; ++s2) {
                if (!usable_slot(ax, s2) || ax.iat[s2] == w)
                    continue;
                const int y = ax.iat[s2];
                const Atom& ay = atoms[y];
                for (int s3 = 0; s3 < MAXIAT; ++s3) {
                    if (!usable_slot(ay, s3) || ay.iat[s3] == x)
                        continue;
                    const int z = ay.iat[s3];
                    if (sat(w) && sat(x) && t(y) == 2 && t(z) == 2)
                        count_structure(c, 0, 1, 1, 2, 2, 1);
                    if (t(w) == 6 && t(x) == 1 && t(y) == 1 && t(z) == 6 && w < z)
                        count_structure(c, 0, 6, 1, 1, 6, 1);
                    if (t(w) == 6 && t(x) == 1 && t(y) == 1 && t(z) == 8)
                        count_structure(c, 0, 6, 1, 1, 8, 1);
                    if (t(w) == 8 && t(x) == 1 && t(y) == 1 && t(z) == 8 && w < z)
                        count_structure(c, 0, 8, 1, 1, 8, 1);
                    // Four type 2 atoms with bond orders 2, 1, 2 in a row; a path starting at a pi
                    // atom is not counted here.
                    if (t(w) == 2 && !is_pi(w) && t(x) == 2 && aw.bo[s1] == 2 && t(y) == 2 && y != w &&
                        ax.bo[s2] == 1 && t(z) == 2 && z != x && ay.bo[s3] == 2 && w < z)
                        count_structure(c, 0, 2, 2, 2, 2, 1);
                    if (t(w) == 15 && t(x) == 1 && t(y) == 1 && t(z) == 15 && w < z)
                        count_structure(c, 0, 15, 1, 1, 15, 1);
                }
            }
        }
    }
}

} // namespace

void sort_four_ascending(int& a, int& b, int& c, int& d)
{
    int* v[4] = {&a, &b, &c, &d};
    bool swapped = true;
    while (swapped) {
        swapped = false;
        // Passes repeat until one makes no swap. Equal values are not swapped, or the loop would
        // never end. From 4, 3, 2, 1 three passes sort the values and a fourth confirms it.
        for (int i = 0; i < 3; ++i)
            if (*v[i] > *v[i + 1]) {
                const int tmp = *v[i];
                *v[i] = *v[i + 1];
                *v[i + 1] = tmp;
                swapped = true;
            }
    }
}

void report_heat_of_formation()
{
    const bool quiet = quietflag != 0;
    Counters c;
    c.bond.assign(static_cast<std::size_t>(hfprm.bond.count) + 1, 0);
    c.strct.assign(static_cast<std::size_t>(hfprm.strct.count) + 1, 0);
    // Both flags are cleared for every report, so nothing carries over from the last structure;
    // the counting steps and the pi part may only raise them again.
    molprops.hfmissing = 0;
    hfpischeme = 0;
    shown_calc.heat = 1;
    if (!quiet)
        log_line("Heat of Formation, Strain Energies and Entropies at 300 k (units are kcal or eu.)\n");

    if (pisys.npi > 0)
        choose_pi_scheme();

    if (!quiet) {
        log_line("Bond Enthalpy (be) and Entropy:\n");
        log_line("#   Bond or Structure          Normal     Total      Strainless Tot    Tot S contrib.\n");
    }
    const int pibond = count_bonds(c);
    for (int a = 1; a <= natom; ++a)
        count_atom_structure(c, a);
    count_rings(c);
    count_paths(c);

    // be collects bond and structural increments, while sl, the strainless reference, and ssum
    // come from the bond rows alone.
    float be = 0.0f, sl = 0.0f, ssum = 0.0f;
    for (int r = 0; r < hfprm.bond.count; ++r) {
        const int p = c.bond[static_cast<std::size_t>(r)];
        if (p <= 0)
            continue;
        const BdhfPrm& row = hfprm.bond.row[r];
        const float tot = static_cast<float>(p) * row.v[0];
        const float totsl = static_cast<float>(p) * row.v[1];
        const float tots = row.v[2] == NO_ENTROPY ? 0.0f : static_cast<float>(p) * row.v[2];
        be += tot;
        sl += totsl;
        ssum += tots;
        if (!quiet)
            log_line("%-4d %s %11.3f  %9.3f  %9.3f %9.3f   %9.3f\n", p, row.name, static_cast<double>(row.v[0]),
                     static_cast<double>(tot), static_cast<double>(row.v[1]), static_cast<double>(totsl),
                     static_cast<double>(tots));
    }
    // Only rings of three and four enter the sum: two three-membered rings add 63.0. Larger rings
    // are left to the reader through the notes logged below.
    const float entropy = static_cast<float>(ffrings.nring3) * 31.5f + ssum + static_cast<float>(ffrings.nring4) * 29.0f;

    for (int r = 0; r < hfprm.strct.count; ++r) {
        const int n = c.strct[static_cast<std::size_t>(r)];
        if (n <= 0)
            continue;
        const EvhfPrm& row = hfprm.strct.row[r];
        const float tot = static_cast<float>(n) * row.v[0];
        be += tot;
        if (!quiet)
            log_line("%-4d %s %11.3f  %9.3f \n", n, row.name, static_cast<double>(row.v[0]), static_cast<double>(tot));
    }

    if (!quiet) {
        log_line("\n                             BE=%9.3f  S=%9.3f\n\n", static_cast<double>(be),
                 static_cast<double>(entropy));
        log_line(" 3 & 4 Ring corrections to entropy are included w/o symmetry corrections.\n");
        log_line("   for each 5-ring add 26 eu.; for each 6 &7-ring add 16 eu.\n");
        log_line("   for each 8-ring add 14 eu.; for higher rings add 12 eu. each.\n");
        log_line("   there are no symmetry corrections to the entropy.\n\n");
    }

    // With be = -20, a steric energy of 5 and sl = -22, the heat of formation is -20 + 5 + 2.4 =
    // -12.6 and the strain -20 + 5 + 22 = 7.
    molprops.heatform = static_cast<double>(be) + energies.total + static_cast<double>(PFC);
    molprops.strain = static_cast<double>(be) + energies.total - static_cast<double>(sl);

    // Skipped when a pi-pi bond was met, because heatform is then not final: the pi part replaces
    // it.
    if (pibond == 0 && !quiet) {
        log_line(" Heat of Formation Calculation\n");
        log_line(" Partition Function Contribution (PFC):\n");
        log_line(" Conformational Population Increment (POP): %7.3f\n", 0.0);
        log_line(" Torsional Contribution (TOR)             : %7.3f\n", 0.0);
        log_line(" Translation/Rotation Term (T/R)          : %7.3f\n", 2.4);
        log_line("                                PFC  =    : %7.3f\n", static_cast<double>(PFC));
        log_line("\n Heat of Formation (hf0) = energy + be + pfc  : %16.3f\n", molprops.heatform);
    }
    if (!quiet)
        log_line("\n Strain Energy (energy+environment corrs.)=   : %16.3f\n", molprops.strain);
    // Runs after the strain has been stored and logged, so what it does to be cannot alter that
    // figure. It must come before the caution, since it may set hfmissing itself.
    if (pibond == 1)
        report_pi_heat_of_formation(be);
    if (molprops.hfmissing == 1 && !quiet)
        log_line("CAUTION - delta hf is not correct because of missing parameters\n");
}
