// Residue list from atom codes or from the peptide backbone of the bond
// graph, with side-chain recognition of the amino acids.
#include "model/residueperc.h"

#include <cstddef>

#include "model/atoms.h"
#include "model/residues.h"

namespace {

// Fills the residue list, either from residue codes already on the atoms or by walking a peptide
// backbone through the bond graph. The walk finds a starting nitrogen, then steps from nitrogen to
// alpha carbon to carbonyl carbon to the next nitrogen, and each residue found is identified by
// its side chain and appended. Identification has a side effect: the atoms it visits get a working
// mark in their restype field, which is turned into the final code before the next residue is
// handled. Both routes share the global atom table and reslist, and stop appending at MAXRES
// entries.
constexpr int ORDER_COORD = 9;
// When a residue is finished, record_residue gives its code to every atom holding this value,
// wherever the atom sits in the table, so old codes have to be cleared before a walk.
constexpr int MARK = RES_UNK;   // working mark of the residue being recognised

// QFX types the backbone and side chains are recognised by.
constexpr int Q_SP3C = 1, Q_SP2C = 2, Q_CARBONYL = 3, Q_H = 5, Q_SP3O = 6, Q_AMINE = 8, Q_AMIDE = 9,
              Q_AMMONIUM = 41, Q_CARBOXYLATE_O = 66;

// Used to follow the backbone. mark and counts look at the raw slots instead, so they include
// coordinated neighbours.
bool slot_used(int i, int s) { return atoms[i].iat[s] != 0 && atoms[i].bo[s] != ORDER_COORD; }

// Reads the type_qfx column, not the active type, because the Q_ constants are QFX numbers.
int qfx(int i) { return atoms[i].type_qfx; }

// Neighbour counts of an atom by element, over all its occupied slots.
struct Counts {
    int h = 0, c = 0, n = 0, o = 0, s = 0;
};

Counts counts(int i)
{
    Counts k;
    for (int s = 0; s < MAXIAT; ++s) {
        const int j = atoms[i].iat[s];
        if (j == 0)
            continue;
        switch (atoms[j].atnum) {
        case 1: ++k.h; break;
        case 6: ++k.c; break;
        case 7: ++k.n; break;
        case 8: ++k.o; break;
        case 16: ++k.s; break;
        default: break;
        }
    }
    return k;
}

// Gives every neighbour of i the working mark.
void mark(int i)
{
    // Accepting 0 lets callers pass on the result of carbon_neighbour without testing it. Atom i
    // itself is not marked here; it gets its mark when one of its neighbours is passed in.
    if (i <= 0)
        return;
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[i].iat[s] != 0)
            atoms[atoms[i].iat[s]].restype = MARK;
}

// The last (or first) carbon neighbour of i other than not1 and not2; 0 = none.
int carbon_neighbour(int i, int not1, int not2, bool last)
{
    int found = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        const int j = atoms[i].iat[s];
        if (j == 0 || j == not1 || j == not2 || atoms[j].atnum != 6)
            continue;
        found = j;
        if (!last)
            break;
    }
    return found;
}

// Whether a carbon carries three hydrogens of QFX type 5.
bool methyl(int c)
{
    int h = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        const int j = atoms[c].iat[s];
        if (j != 0 && qfx(j) == Q_H)
            ++h;
    }
    return h == 3;
}

// A beta carbon with one hydrogen: threonine (an oxygen on it), valine (two
// methyl groups) or isoleucine (one); 0 when it is none of them.
int beta_branched(int ca, int b, const Counts& nb)
{
    // Threonine needs no further marking: its oxygen and methyl carbon are direct neighbours of b,
    // which the caller has already marked around.
    if (nb.o == 1 && nb.c == 2)
        return RES_THR;
    // Three carbons are the alpha carbon and two gamma carbons.
    if (nb.c != 3)
        return 0;
    int g1 = 0, g2 = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        const int j = atoms[b].iat[s];
        if (j == 0 || j == ca || atoms[j].atnum != 6)
            continue;
        (g1 == 0 ? g1 : g2) = j;
    }
    if (g1 == 0 || g2 == 0 || qfx(g1) != Q_SP3C || qfx(g2) != Q_SP3C)
        return 0;
    mark(g1);
    mark(g2);
    if (methyl(g1) && methyl(g2))
        return RES_VAL;
    // Isoleucine: the ethyl group's CH3 is marked too.
    const int ethyl = methyl(g1) ? g2 : g1;
    // The ethyl carbon's neighbour other than b is the end carbon; marking around it reaches its
    // hydrogens.
    mark(carbon_neighbour(ethyl, b, 0, false));
    return RES_ILE;
}

// The side chain from gamma carbon g (beta carbon b); 0 = no decision.
int from_gamma(int ca, int b, int g)
{
    // The gamma carbon's type splits the cases: a carbonyl means Asp or Asn, sp2 an aromatic ring,
    // sp3 a longer or branched chain.
    switch (qfx(g)) {
    case Q_CARBONYL: {
        mark(g);
        const Counts k = counts(g);
        // An aspartate gamma carbon sees two oxygens, an asparagine one sees one oxygen and a
        // nitrogen.
        if (k.o == 2)
            return RES_ASP;
        if (k.o == 1)
            return RES_ASN;
        return 0;
    }
    case Q_SP2C: {
        mark(g);
        // The histidine gamma carbon has one ring nitrogen beside it; in Phe, Tyr and Trp both
        // ring neighbours are carbons.
        if (counts(g).n == 1) {
            // The imidazole ring: its far atoms too.
            for (int s = 0; s < MAXIAT; ++s) {
                const int d = atoms[g].iat[s];
                if (d != 0 && d != b)
                    mark(d);
            }
            return RES_HIS;
        }
        int d1 = 0, d2 = 0;
        for (int s = 0; s < MAXIAT; ++s) {
            const int j = atoms[g].iat[s];
            if (j == 0 || j == b)
                continue;
            if (d1 == 0)
                d1 = j;
            else if (d2 == 0)
                d2 = j;
        }
        if (d1 == 0 || d2 == 0)
            return 0;
        mark(d1);
        mark(d2);
        // The 1 taken off is g itself. In Phe each delta carbon has one other carbon, so both
        // counts are 1. In Trp the delta carbon next to the ring nitrogen gives 0 and the one
        // shared by the two rings gives 2.
        const int c1 = counts(d1).c - 1, c2 = counts(d2).c - 1;
        if ((c1 == 0 && c2 == 2) || (c1 == 2 && c2 == 0)) {
            // Indole: the rest of the six-membered ring is marked as well.
            const int fused = c1 == 2 ? d1 : d2;
            // Two steps out from the shared carbon, with marking at each, cover the far side of
            // the six-membered ring; g is skipped because its surroundings are done.
            for (int s = 0; s < MAXIAT; ++s) {
                const int e = atoms[fused].iat[s];
                if (e != 0 && e != g) {
                    mark(e);
                    for (int t = 0; t < MAXIAT; ++t)
                        if (atoms[e].iat[t] != 0 && atoms[e].iat[t] != fused)
                            mark(atoms[e].iat[t]);
                }
            }
            return RES_TRP;
        }
        const int e1 = carbon_neighbour(d1, g, 0, false), e2 = carbon_neighbour(d2, g, 0, false);
        // The ring is followed along one side only: d1, then e1, then the para carbon z, whose
        // oxygen tells Tyr from Phe.
        const int z = e1 != 0 ? carbon_neighbour(e1, d1, 0, false) : 0;
        mark(e1);
        mark(e2);
        mark(z);
        if (z != 0 && counts(z).o == 1) {
            for (int s = 0; s < MAXIAT; ++s)
                if (atoms[z].iat[s] != 0 && atoms[atoms[z].iat[s]].atnum == 8)
                    mark(atoms[z].iat[s]);
            return RES_TYR;
        }
        return RES_PHE;
    }
    case Q_SP3C: {
        mark(g);
        const Counts k = counts(g);
        const int d = carbon_neighbour(g, b, 0, true);
        // Tested ahead of the delta carbon, since in methionine the gamma carbon is followed by
        // sulfur and d is 0.
        if (k.s == 1) {
            for (int s = 0; s < MAXIAT; ++s)
                if (atoms[g].iat[s] != 0 && atoms[atoms[g].iat[s]].atnum == 16)
                    mark(atoms[g].iat[s]);
            mark(carbon_neighbour(d, g, 0, false));
            return RES_MET;
        }
        // A single hydrogen means the chain branches here, as in leucine; the unbranched chains
        // below carry two.
        if (k.h == 1) {
            for (int s = 0; s < MAXIAT; ++s) {
                const int j = atoms[g].iat[s];
                if (j != 0 && j != b && atoms[j].atnum == 6)
                    mark(j);
            }
            return RES_LEU;
        }
        if (d == 0)
            return 0;
        // Marking around d already covers the oxygens of Glu and Gln, so only the amide nitrogen
        // of Gln needs another call, for its hydrogens.
        mark(d);
        const Counts kd = counts(d);
        if (qfx(d) == Q_CARBONYL) {
            if (kd.o == 1 && kd.n == 1) {
                for (int s = 0; s < MAXIAT; ++s)
                    if (atoms[d].iat[s] != 0 && atoms[atoms[d].iat[s]].atnum == 7)
                        mark(atoms[d].iat[s]);
                return RES_GLN;
            }
            if (kd.o == 2)
                return RES_GLU;
            return 0;
        }
        int nz = 0;
        for (int s = 0; s < MAXIAT; ++s) {
            const int j = atoms[d].iat[s];
            if (j != 0 && atoms[j].atnum == 7)
                nz = j;
        }
        // No nitrogen on the delta carbon means the chain runs on to an epsilon carbon, as in
        // lysine.
        if (kd.n == 0) {
            const int e = carbon_neighbour(d, g, 0, false);
            if (e != 0) {
                mark(e);
                for (int s = 0; s < MAXIAT; ++s)
                    if (atoms[e].iat[s] != 0 && atoms[atoms[e].iat[s]].atnum == 7)
                        mark(atoms[e].iat[s]);
            }
            return RES_LYS;
        }
        if (kd.n == 1) {
            // Proline and arginine both have one nitrogen on the delta carbon. Inside a chain
            // proline's has no hydrogen, while arginine's has one and is not bonded to ca.
            const int h = counts(nz).h;
            // The ring closes on the residue's own backbone nitrogen, which
            // carries hydrogens at a free N-terminus.
            bool own = false;
            for (int s = 0; s < MAXIAT; ++s)
                own = own || atoms[nz].iat[s] == ca;
            // A proline nitrogen is not marked: its neighbours include the
            // carbonyl carbon of the residue before.
            if (h == 0 || own)
                return RES_PRO;
            mark(nz);
            if (h == 1) {
                const int cz = carbon_neighbour(nz, d, 0, false);
                if (cz != 0) {
                    mark(cz);
                    // Marking around each nitrogen on the guanidinium carbon brings in the
                    // hydrogens of both end groups.
                    for (int s = 0; s < MAXIAT; ++s)
                        if (atoms[cz].iat[s] != 0 && atoms[atoms[cz].iat[s]].atnum == 7)
                            mark(atoms[cz].iat[s]);
                }
                return RES_ARG;
            }
        }
        return 0;
    }
    default: return 0;
    }
}

// Records one residue: its backbone atoms and side chain get the code, and
// so do the hydrogens on them.
void record_residue(int n, int ca, int cc)
{
    // Leaving before anything is marked keeps stray marks out of the atom table when the list is
    // full.
    if (reslist.count >= MAXRES)
        return;
    atoms[n].restype = MARK;
    // Needed for glycine: with no beta carbon to mark around, nothing else marks the alpha carbon.
    atoms[ca].restype = MARK;
    atoms[cc].restype = MARK;
    const int code = identify_residue(ca);
    reslist.index[reslist.count] = reslist.count;
    reslist.restype[reslist.count] = code;
    reslist.first_atom[reslist.count] = n;
    for (int k = 1; k <= natom; ++k) {
        const int h = atoms[k].iat[0];
        // A hydrogen is judged by its first slot only. Matching the code as well also picks up
        // hydrogens of earlier residues of the same kind, which simply receive the same code
        // again.
        if (atoms[k].atnum == 1 && h != 0 && (atoms[h].restype == MARK || atoms[h].restype == code))
            atoms[k].restype = MARK;
    }
    // Has to follow the hydrogen pass, which hands out further marks.
    for (int k = 1; k <= natom; ++k)
        if (atoms[k].restype == MARK)
            atoms[k].restype = code;
    ++reslist.count;
}

} // namespace

void residues_from_atoms()
{
    if (natom < 1)
        return;
    int a = atoms[1].restype;
    auto append = [](int type, int first) {
        if (reslist.count >= MAXRES)
            return;
        reslist.index[reslist.count] = reslist.count;
        reslist.restype[reslist.count] = type;
        reslist.first_atom[reslist.count] = first;
        ++reslist.count;
    };
    if (a > 0)
        append(a, 1);
    // A new entry starts where the code changes: codes 5 5 7 7 5 on heavy atoms give three
    // entries. Atoms without a code do not end a run, so 5 0 5 gives one.
    for (int i = 2; i <= natom; ++i) {
        const int b = atoms[i].restype;
        if (b < 1 || b == a)
            continue;
        // A hydrogen never opens an entry here, and a is left as it was, so first_atom is a heavy
        // atom for these entries.
        if (atoms[i].atnum <= 1)
            continue;
        append(b, i);
        a = b;
    }
}

// Returns 1 with the next amide nitrogen in *next, or 0 with the terminal oxygen there. If neither
// is found *next stays 0, and *ca and *cc may then hold a candidate that led nowhere or be
// untouched.
int next_residue(int n, int* ca, int* cc, int* next)
{
    *next = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        const int d = atoms[n].iat[s];
        // The alpha carbon must be numbered above its nitrogen. Proline's delta carbon can pass
        // this test too, but it has no carbonyl neighbour, so the search goes on to the next slot.
        if (!slot_used(n, s) || d <= n || qfx(d) != Q_SP3C)
            continue;
        *ca = d;
        for (int t = 0; t < MAXIAT; ++t) {
            const int g = atoms[d].iat[t];
            if (!slot_used(d, t) || g == n || qfx(g) != Q_CARBONYL)
                continue;
            *cc = g;
            for (int u = 0; u < MAXIAT; ++u) {
                const int m = atoms[g].iat[u];
                if (!slot_used(g, u) || m == d)
                    continue;
                if (qfx(m) == Q_AMIDE) {
                    *next = m;
                    return 1;
                }
                // The carboxyl end: the acid's OH, or the charged end's
                // carboxylate oxygen as a zwitterion or a PDB file has it.
                if (qfx(m) == Q_SP3O || qfx(m) == Q_CARBOXYLATE_O) {
                    *next = m;
                    return 0;
                }
            }
        }
    }
    return 0;
}

int identify_residue(int ca)
{
    // Marks the backbone neighbours, the beta carbon and the alpha hydrogens in one go.
    mark(ca);
    for (int s = 0; s < MAXIAT; ++s) {
        if (!slot_used(ca, s))
            continue;
        const int j = atoms[ca].iat[s];
        // Slots are read in order and the first decision wins, so the beta carbon has to sit in an
        // earlier slot than the alpha hydrogen; otherwise the answer is glycine.
        if (qfx(j) == Q_H)
            return RES_GLY;
        if (qfx(j) != Q_SP3C)
            continue;
        const int b = j;
        mark(b);
        const Counts k = counts(b);
        if (k.h == 3)
            return RES_ALA;
        if (k.s == 1) {
            for (int t = 0; t < MAXIAT; ++t)
                if (atoms[b].iat[t] != 0 && atoms[atoms[b].iat[t]].atnum == 16)
                    mark(atoms[b].iat[t]);
            return RES_CYS;
        }
        if (k.h == 1) {
            const int code = beta_branched(ca, b, k);
            if (code != 0)
                return code;
            continue;
        }
        // Threonine also has one oxygen here, but its single beta hydrogen has already sent it to
        // the branch above.
        if (k.o == 1) {
            for (int t = 0; t < MAXIAT; ++t)
                if (atoms[b].iat[t] != 0 && atoms[atoms[b].iat[t]].atnum == 8)
                    mark(atoms[b].iat[t]);
            return RES_SER;
        }
        const int g = carbon_neighbour(b, ca, 0, true);
        if (g == 0)
            continue;
        const int code = from_gamma(ca, b, g);
        if (code != 0)
            return code;
    }
    return RES_UNK;
}

void perceive_peptide_backbone()
{
    // Returns before anything is cleared, so a small structure keeps its list and codes.
    if (natom < 10)
        return;
    reslist.count = 0;
    for (int i = 1; i <= natom; ++i)
        atoms[i].restype = 0;
    int start = 0, sa = 0, sc = 0;
    // Looks for nitrogen, sp3 carbon, carbonyl carbon, amide nitrogen in a row. The
    // lowest-numbered nitrogen that fits is the start, and a single amino acid, having no
    // following amide, gives none. The inner break leaves one loop only; the start == 0 conditions
    // end the others.
    for (int i = 1; i <= natom && start == 0; ++i) {
        if (qfx(i) != Q_AMINE && qfx(i) != Q_AMIDE && qfx(i) != Q_AMMONIUM)
            continue;
        for (int s = 0; s < MAXIAT && start == 0; ++s) {
            const int a = atoms[i].iat[s];
            if (!slot_used(i, s) || qfx(a) != Q_SP3C)
                continue;
            for (int t = 0; t < MAXIAT && start == 0; ++t) {
                const int c = atoms[a].iat[t];
                if (!slot_used(a, t) || c == i || qfx(c) != Q_CARBONYL)
                    continue;
                for (int u = 0; u < MAXIAT; ++u) {
                    const int n = atoms[c].iat[u];
                    if (slot_used(c, u) && n != a && qfx(n) == Q_AMIDE) {
                        start = i;
                        sa = a;
                        sc = c;
                        break;
                    }
                }
            }
        }
    }
    if (start == 0)
        return;
    // The start nitrogen is stored under the current nchain, which is not advanced here.
    if (chaintab.nchain >= 0 && chaintab.nchain < MAXCHAIN)
        chaintab.chainend[static_cast<std::size_t>(chaintab.nchain)] = start;
    // The first residue is recorded from the search result, which does not demand an alpha carbon
    // numbered above the nitrogen as next_residue does.
    record_residue(start, sa, sc);
    // The walk goes on from the amide nitrogen after the first carbonyl.
    int n = 0;
    for (int u = 0; u < MAXIAT; ++u) {
        const int m = atoms[sc].iat[u];
        if (slot_used(sc, u) && m != sa && qfx(m) == Q_AMIDE) {
            n = m;
            break;
        }
    }
    // Each pass either appends an entry or breaks, so the MAXRES test bounds the walk even if the
    // bonds lead back to an earlier nitrogen.
    while (n > 0 && n <= natom && reslist.count < MAXRES) {
        int ca = 0, cc = 0, next = 0;
        const int e = next_residue(n, &ca, &cc, &next);
        // With e = 0 a nonzero next is the terminal oxygen: the last residue is complete and is
        // recorded before the loop ends. If next is 0 too, ca and cc are not usable and nothing is
        // added.
        if (e == 1 || next != 0)
            record_residue(n, ca, cc);
        if (e != 1)
            break;
        n = next;
    }
}

void fill_residue_list()
{
    // An existing list is kept; reslist.count has to be 0 for a rebuild.
    if (reslist.count > 0 || natom < 1)
        return;
    // Atom 1 alone decides. If it has no code, perception clears the codes of all other atoms,
    // provided there are at least 10 atoms.
    if (atoms[1].restype > 0)
        residues_from_atoms();
    else
        perceive_peptide_backbone();
}
