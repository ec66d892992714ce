// Property estimates by group contributions and the molecular weight.
// Group table: Joback and Reid, Chem. Eng. Commun. 57 (1987) 233, for the
// critical constants, melting point, heats and Gibbs energy (Hv in cal/mol);
// boiling-point increments of Stein and Brown, J. Chem. Inf. Comput. Sci. 34
// (1994) 581. Reads atoms (atnum, type_qfx, iat/bo); writes molprops and the
// log.
#include "analysis/properties.h"

#include <cstdio>
#include <vector>

#include "base/log.h"
#include "calc/calc.h"
#include "analysis/smallrings.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "model/qfxtypes.h"

// Sorts the atoms of the current structure into contribution groups, sums the table rows of those
// groups and turns the sums into boiling point, melting point, heats, Gibbs energy and critical
// constants. A first pass lets carbons take their double- or triple-bonded heteroatoms. A second
// pass hands the unclaimed atoms to a routine per element, and both passes write the same claim
// marks and group counts. The counts live in propest and must be cleared before classification
// starts. Metals, missing hydrogens or atoms without a group withhold the estimates, while the
// molecular weight is computed on its own from the atom table and logged either way.
const PropGroup propgroups[NPROPGROUPS] = {
#include "analysis/propgroups_table.inc"
};

// Overwritten as a whole by each estimate_properties run, so a caller that needs earlier results
// must copy them first.
PropEstimates propest{};

namespace {

// The values are row numbers: add raises count[g], and the summing loop pairs groups[g] with
// propgroups[g]. Reordering the table without these numbers would credit atoms with another
// group's contributions. Rows 43, 48 to 51 and 79 to 84 have no name here, so the classifier does
// not count them.
enum Group {
    METHYL = 0, CH2 = 1, CH2_RING = 2, CH = 3, CH_RING = 4, C4 = 5, C4_RING = 6, EQCH2 = 7, EQCH = 8,
    EQCH_RING = 9, EQC = 10, EQC_RING = 11, AACH = 12, AAC = 13, AAAC = 14, ALKYNEH = 15, ALKYNE = 16,
    OH = 17, OH1 = 18, OH2 = 19, OH3 = 20, PHOH = 21, ETHER = 22, ETHER_RING = 23, OOH = 24, CHO = 25,
    KETONE = 26, KETONE_RING = 27, ESTER = 28, ESTER_RING = 29, COOH = 30, CONH2 = 31, CONH = 32,
    CONH_RING = 33, CON = 34, CON_RING = 35, NH2 = 36, PHNH2 = 37, NH = 38, NH_RING = 39, N3 = 40,
    N3_RING = 41, NOH = 42, AAN = 44, EQNH = 45, EQN = 46, EQN_RING = 47, NO = 52, NO2 = 53, CN = 54,
    PHCN = 55, F = 56, PHF = 57, CL = 58, CL1 = 59, CL2 = 60, CL3 = 61, PHCL = 62, BR = 63, PHBR = 64,
    I = 65, PHI = 66, SH = 67, PHSH = 68, SULFIDE = 69, SULFIDE_RING = 70, SO = 71, SO2 = 72, CS = 73,
    CS_RING = 74, PH2 = 75, PH = 76, P3 = 77, PO = 78,
};

// The a > 0 test lets callers pass a neighbour slot straight in, since an empty slot holds 0.
bool aromatic(int a) { return a > 0 && (atoms[a].type_qfx == 2 || atoms[a].type_qfx == 40); }
// The zero test must come first, so that an empty slot is settled without looking up an atom.
bool skip_slot(int b) { return b == 0 || atoms[b].type_qfx == LONE_PAIR; }

// Looks at the first slots entries only, and compares the neighbour's atomic number without regard
// to the bond order.
int h_on(int a, int slots)
{
    int n = 0;
    for (int s = 0; s < slots; ++s)
        if (atoms[a].iat[s] != 0 && atoms[atoms[a].iat[s]].atnum == 1)
            ++n;
    return n;
}

// One instance serves a single run. claimed is indexed by atom number from 1, and count points at
// storage owned by the caller, so both must be set before any method is called.
struct Classifier {
    std::vector<char> claimed;
    int* count;

    // Raises the count once however many members are given, because a group such as COOH is one
    // contribution spread over three atoms. Members of 0 are ignored, so an empty slot can be
    // passed along.
    void add(int g, std::initializer_list<int> members)
    {
        ++count[g];
        for (int m : members)
            if (m > 0)
                claimed[m] = 1;
    }

    // The carbonyl, nitrile and thiocarbonyl groups, found from their
    // carbon before any other atom is visited, so that the heteroatoms of
    // the group are never counted a second time on their own. Only the
    // group's own heteroatoms are claimed: the carbons around it still
    // count as their own groups.
    bool carbon_group(int a)
    {
        const Atom& at = atoms[a];
        for (int s = 0; s < MAXIAT; ++s) {
            const int b = at.iat[s];
            // A heteroatom already claimed through another carbon cannot start a second group
            // here.
            if (skip_slot(b) || claimed[b])
                continue;
            const int z = atoms[b].atnum;
            if (z == 8 && at.bo[s] == 2) {
                // Collects up to two neighbours besides the doubly bonded oxygen. An entry left at
                // 0 fails each element test below, so a carbon with fewer neighbours needs no
                // special case.
                int xy[2] = {0, 0}, k = 0;
                for (int u = 0; u < 3 && k < 2; ++u)
                    if (at.iat[u] != 0 && at.iat[u] != b)
                        xy[k++] = at.iat[u];
                const int x = xy[0], y = xy[1];
                auto is = [](int n, int zz) { return n > 0 && atoms[n].atnum == zz; };
                const bool ring = in_small_ring(a) != 0;
                // The order of these tests sets the priority: hydrogen, then oxygen, then
                // nitrogen, then carbon. A carbonyl with both an O and an N beside it is therefore
                // an ester or acid, not an amide.
                if (is(x, 1) || is(y, 1)) {
                    add(CHO, {a, b});
                    return true;
                }
                if (is(y, 8) || is(x, 8)) {
                    const int o = is(y, 8) ? y : x;
                    // A hydrogen on the second oxygen separates acid from ester. In acetic acid
                    // h_on gives 1, so COOH is counted once and the carbon and both oxygens are
                    // claimed.
                    if (h_on(o, 4) > 0)
                        add(COOH, {a, b, o});
                    else
                        add(ring && in_small_ring(o) ? ESTER_RING : ESTER, {a, b, o});
                    return true;
                }
                if (is(y, 7) || is(x, 7)) {
                    const int n = is(y, 7) ? y : x;
                    const int nh = h_on(n, 4);
                    const bool both = ring && in_small_ring(n);
                    // The hydrogens on the nitrogen choose the group: acetamide has nh = 2 and
                    // gives CONH2, N-methylacetamide has nh = 1 and gives CONH. The ring variants
                    // need both the carbon and the nitrogen in a small ring.
                    add(nh == 2 ? CONH2 : nh == 1 ? (both ? CONH_RING : CONH) : (both ? CON_RING : CON), {a, b, n});
                    return true;
                }
                // Reached when neither collected neighbour is H, O or N. Acetone counts KETONE
                // once here, and its two methyl carbons stay unclaimed for the second pass, which
                // counts METHYL twice.
                if (is(x, 6) || is(y, 6)) {
                    add(ring ? KETONE_RING : KETONE, {a, b});
                    return true;
                }
            } else if (z == 7 && at.bo[s] == 3) {
                bool ph = false;
                // Looks at the carbon's other neighbours, so benzonitrile gives PHCN while its
                // ring carbon remains free to be counted as its own group.
                for (int u = 0; u < 3; ++u)
                    ph = ph || (at.iat[u] != b && aromatic(at.iat[u]));
                add(ph ? PHCN : CN, {a, b});
                return true;
            } else if (z == 16 && at.bo[s] == 2) {
                add(in_small_ring(a) ? CS_RING : CS, {a, b});
                return true;
            }
        }
        // No group was recorded, so the carbon goes to carbon() in the second pass.
        return false;
    }

    // Chooses by hydrogen count first, then by multiple bonds, ring membership and aromatic
    // neighbours. Ethene has nH = 2 and nD = 1 and gives EQCH2 per carbon; a cyclohexane carbon
    // has nH = 2 in a ring and gives CH2_RING.
    void carbon(int a)
    {
        const Atom& at = atoms[a];
        int nH = 0, nD = 0, nT = 0;
        for (int s = 0; s < MAXIAT; ++s) {
            const int b = at.iat[s];
            if (skip_slot(b))
                continue;
            if (atoms[b].atnum == 1) ++nH;
            if (at.bo[s] == 2) ++nD;
            if (at.bo[s] == 3) ++nT;
        }
        const bool ring = in_small_ring(a) != 0;
        int arom = 0;
        for (int u = 0; u < 3; ++u)
            arom += aromatic(at.iat[u]) ? 1 : 0;
        // Methane has nH = 4, which matches no branch, so g stays -1. The atom is left unclaimed,
        // is counted as unclassified, and the estimates are withheld.
        int g = -1;
        if (nH == 3) g = METHYL;
        else if (nH == 2) g = ring ? CH2_RING : nD == 1 ? EQCH2 : CH2;
        else if (nH == 1) g = nT == 1 ? ALKYNEH : nD == 1 ? (ring ? EQCH_RING : EQCH) : arom == 2 ? AACH : ring ? CH_RING : CH;
        else if (nH == 0) g = nT == 1 ? ALKYNE : nD == 1 ? (ring ? EQC_RING : EQC) : arom == 2 ? AAC : arom == 3 ? AAAC : ring ? C4_RING : C4;
        if (g >= 0)
            add(g, {a});
    }

    // Tests the triple bond first, then oxygens, then hydrogens, and last double bonds and
    // aromatic neighbours. Each path claims the nitrogen itself, so it does not end up
    // unclassified.
    void nitrogen(int a)
    {
        const Atom& at = atoms[a];
        int nH = 0, nO = 0, nD = 0, nT = 0, heavy = 0;
        for (int s = 0; s < 4; ++s) {
            const int b = at.iat[s];
            if (b == 0)
                continue;
            if (atoms[b].atnum == 1) ++nH;
            else if (heavy == 0) heavy = b;
            if (atoms[b].atnum == 8) ++nO;
            if (at.bo[s] == 2) ++nD;
            if (at.bo[s] == 3) ++nT;
        }
        const bool ring = in_small_ring(a) != 0;
        if (nT == 1) {
            const int c = at.iat[0];
            bool ph = false;
            for (int u = 0; u < 3; ++u)
                ph = ph || (atoms[c].iat[u] != a && aromatic(atoms[c].iat[u]) && atoms[c].bo[u] == 1);
            add(ph ? PHCN : CN, {a, c});
        } else if (nO == 2) {
            // Done by hand instead of through add because the oxygens have to be looked up in the
            // slots. Nitromethane raises NO2 by one and marks three atoms.
            claimed[a] = 1;
            ++count[NO2];
            for (int s = 0; s < 3; ++s)
                if (at.iat[s] != 0 && atoms[at.iat[s]].atnum == 8)
                    claimed[at.iat[s]] = 1;
        } else if (nO == 1) {
            int o = 0;
            for (int s = 0; s < 4; ++s)
                if (at.iat[s] != 0 && atoms[at.iat[s]].atnum == 8)
                    o = at.iat[s];
            add(h_on(o, 2) > 0 ? NOH : NO, {a, o});
        } else if (nH == 2) {
            // The first heavy neighbour decides, wherever the hydrogens stand.
            add(aromatic(heavy) ? PHNH2 : NH2, {a});
        } else if (nH == 1) {
            add(nD == 1 ? EQNH : ring ? NH_RING : NH, {a});
        } else {
            int arom = 0;
            for (int u = 0; u < 3; ++u)
                arom += aromatic(at.iat[u]) ? 1 : 0;
            // Without hydrogen or oxygen a double bond decides first. Trimethylamine has nD = 0
            // and arom = 0 and is in no ring, so it gives N3.
            add(nD == 1 ? (ring ? EQN_RING : EQN) : arom == 0 ? (ring ? N3_RING : N3) : AAN, {a});
        }
    }

    // Handles oxygens that no carbon group has claimed. An oxygen that fits no branch, such as
    // that of water with nH = 2, is left unclaimed and so blocks the estimates.
    void oxygen(int a)
    {
        const Atom& at = atoms[a];
        int nH = 0, seen = 0;
        for (int s = 0; s < MAXIAT && seen < 4; ++s)
            if (at.iat[s] != 0) {
                ++seen;
                if (atoms[at.iat[s]].atnum == 1)
                    ++nH;
            }
        const int n1 = at.iat[0], n2 = at.iat[1];
        auto is = [](int n, int z) { return n > 0 && atoms[n].atnum == z; };
        if (nH == 1) {
            const int p = is(n1, 6) ? n1 : is(n2, 6) ? n2 : 0;
            if (p == 0)
                return;   // an O-H on no carbon forms no alcohol group
            const int ph = h_on(p, 4);
            // The hydrogens on the carrying carbon grade the alcohol: methanol has 3 and gives OH,
            // ethanol 2 and OH1, 2-propanol 1 and OH2. With none left, an aromatic carbon gives
            // PHOH and any other OH3.
            add(ph == 3 ? OH : ph == 2 ? OH1 : ph == 1 ? OH2 : aromatic(p) ? PHOH : OH3, {a});
        } else if (is(n1, 6) && is(n2, 6)) {
            add(in_small_ring(a) ? ETHER_RING : ETHER, {a});
        } else if (is(n1, 8) || is(n2, 8)) {
            add(OOH, {a});
        }
    }

    void halogen(int a)
    {
        const int n = atoms[a].iat[0];
        switch (atoms[a].atnum) {
        case 9: add(aromatic(n) ? PHF : F, {a}); break;
        case 35: add(aromatic(n) ? PHBR : BR, {a}); break;
        case 53: add(aromatic(n) ? PHI : I, {a}); break;
        default: {
            const int h = n > 0 ? h_on(n, 4) : 0;
            // Chlorine alone among the halogens is graded by the hydrogens on its neighbour. In
            // chloroform the carbon has one, so each chlorine adds to CL2, three in all.
            add(h == 3 ? CL : h == 2 ? CL1 : h == 1 ? CL2 : aromatic(n) ? PHCL : CL3, {a});
        }
        }
    }

    // A double bond to carbon outranks oxygens, and oxygens outrank hydrogens. Hydrogen sulfide,
    // with nH = 2, matches nothing and stays unclaimed.
    void sulfur(int a)
    {
        const Atom& at = atoms[a];
        int nH = 0, nO = 0, nDC = 0;
        for (int s = 0; s < MAXIAT; ++s) {
            const int b = at.iat[s];
            if (b == 0)
                continue;
            if (atoms[b].atnum == 1) ++nH;
            if (atoms[b].atnum == 8) ++nO;
            if (at.bo[s] == 2 && atoms[b].atnum == 6) ++nDC;
        }
        // Marks the bonded oxygens without raising a count, since the SO or SO2 row already stands
        // for them.
        auto claim_o = [&]() {
            for (int s = 0; s < MAXIAT; ++s)
                if (at.iat[s] != 0 && atoms[at.iat[s]].atnum == 8)
                    claimed[at.iat[s]] = 1;
        };
        const bool ring = in_small_ring(a) != 0;
        if (nDC == 1)
            add(ring ? CS_RING : CS, {a, at.iat[0]});
        else if (nO == 1) {
            add(SO, {a});
            claim_o();
        } else if (nO == 2) {
            add(SO2, {a});
            claim_o();
        } else if (nH == 1)
            add(aromatic(at.iat[0]) ? PHSH : SH, {a});
        else if (nH == 0)
            add(ring ? SULFIDE_RING : SULFIDE, {a});
    }

    // A single oxygen decides before the hydrogens do. P3 is the fallback for the remaining
    // combinations, so a phosphorus always gets a group.
    void phosphorus(int a)
    {
        int nH = 0, nO = 0;
        for (int s = 0; s < MAXIAT; ++s) {
            const int b = atoms[a].iat[s];
            if (b == 0)
                continue;
            if (atoms[b].atnum == 1) ++nH;
            if (atoms[b].atnum == 8) ++nO;
        }
        add(nO == 1 ? PO : nH == 2 ? PH2 : nH == 1 ? PH : P3, {a});
    }
};

} // namespace

// Answers 0 for an index outside 1..natom. It tells that some small ring passes through the atom,
// not which one, so two atoms that both give 1 need not share a ring.
int in_small_ring(int a) { return in_ring_of_3_to_6(a); }

void molecular_weight(double* mw_out, double* exact_out)
{
    double mw = 0.0, exact = 0.0;
    for (int i = 1; i <= natom; ++i) {
        // Besides leaving out lone pairs, this keeps atnum - 1 from becoming a negative index into
        // the element tables, which start at 0.
        if (atoms[i].type_qfx == LONE_PAIR || atoms[i].atnum < 1)
            continue;
        mw += element_mass(atoms[i].atnum - 1);
        exact += element_isotope_mass(atoms[i].atnum - 1);
        // The element's own mass has been added just above, so these two figures are increments,
        // not whole masses.
        if (atoms[i].type_qfx == 36) {
            mw += 1.0062;
            exact += 1.006175;
        }
    }
    *mw_out = mw;
    *exact_out = exact;
}

void compute_molecular_weight()
{
    double mw = 0.0, exact = 0.0;
    molecular_weight(&mw, &exact);
    log_line("\nMol Wt: %f, Exact Mass: %f\n", mw, exact);
    molprops.molweight = mw;
    molprops.exactmass = exact;
}

void estimate_properties()
{
    // Clears the counts and flags of the previous run. The classifier writes straight into
    // propest.groups, so without this the old counts would be added to.
    propest = PropEstimates{};
    Classifier cl;
    // One extra entry because atoms are numbered from 1.
    cl.claimed.assign(static_cast<size_t>(natom) + 1, 0);
    cl.count = propest.groups;
    // This pass must finish before the next one starts. Otherwise a carbonyl oxygen with a lower
    // number than its carbon would reach oxygen() before being claimed.
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum == 6 && cl.carbon_group(i))
            cl.claimed[i] = 1;
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[i];
        if (a.type_qfx == LONE_PAIR || a.atnum < 1)
            continue;
        // Metals skip the rest of the loop, so they are counted once as metals and not again as
        // unclassified.
        if (is_metal_type(a.type_qfx) || is_metal_type(a.type)) {
            ++propest.metals;
            continue;
        }
        // Stands before the claimed test so that carbons of carbonyl and nitrile groups are
        // checked too. A methyl carbon lacking one hydrogen has an order sum of 3 and is counted.
        if (a.atnum == 6 && order_sum(i) < 4)
            ++propest.missing_h;
        if (cl.claimed[i])
            continue;
        switch (a.atnum) {
        case 6: cl.carbon(i); break;
        case 7: cl.nitrogen(i); break;
        case 8: cl.oxygen(i); break;
        case 9: case 17: case 35: case 53: cl.halogen(i); break;
        case 16: cl.sulfur(i); break;
        case 15: cl.phosphorus(i); break;
        default: break;
        }
        // Relies on the claim marks rather than on a return value, so a new branch in the
        // classifier must claim its atom. Hydrogens are exempt because they are part of their
        // neighbour's group.
        if (a.atnum != 1 && !cl.claimed[i])
            ++propest.unclassified;
    }

    log_line("\nGroups and Boiling Point Data\n");
    double stb = 0, stm = 0, stc = 0, spc = 0, shf = 0, sgf = 0, shv = 0;
    propest.has_tm = propest.has_hf = propest.has_gf = propest.has_hv = 1;
    int has_crit = 1;
    for (int g = 0; g < NPROPGROUPS; ++g) {
        const int n = propest.groups[g];
        if (n <= 0)
            continue;
        const PropGroup& r = propgroups[g];
        // A contribution the table lacks is listed as "none", never as a number.
        char tm[16], hf[16], gf[16], hv[16];
        auto cell = [](char* out, float v) {
            if (v == PROP_NO_VALUE)
                std::snprintf(out, 16, "none");
            else
                std::snprintf(out, 16, "%f", static_cast<double>(v));
        };
        cell(tm, r.dtm);
        cell(hf, r.dhf);
        cell(gf, r.dgf);
        cell(hv, r.dhv);
        log_line("%d  %s - %f %f %f %s %s %s %s\n", n, r.name, r.dtc, r.dpc, r.dtb, tm, hf, gf, hv);
        stb += n * static_cast<double>(r.dtb);
        stc += n * static_cast<double>(r.dtc);
        spc += n * static_cast<double>(r.dpc);
        // Zero tc and pc increments alone may be real values; together with an absent melting term
        // they are taken to mean that the row has no critical data.
        if (r.dtc == 0.0f && r.dpc == 0.0f && r.dtm == PROP_NO_VALUE)
            has_crit = 0;
        // The marker is kept out of the sum, since adding -999 would give a plausible-looking
        // wrong number. One group without a value cancels that property for the whole molecule but
        // leaves the others alone.
        if (r.dtm == PROP_NO_VALUE) propest.has_tm = 0; else stm += n * static_cast<double>(r.dtm);
        if (r.dhf == PROP_NO_VALUE) propest.has_hf = 0; else shf += n * static_cast<double>(r.dhf);
        if (r.dgf == PROP_NO_VALUE) propest.has_gf = 0; else sgf += n * static_cast<double>(r.dgf);
        if (r.dhv == PROP_NO_VALUE) propest.has_hv = 0; else shv += n * static_cast<double>(r.dhv);
    }
    // Counts hydrogens as well as heavy atoms, but not lone pairs, for the pressure formula below.
    int nreal = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].type_qfx != LONE_PAIR && atoms[i].atnum >= 1)
            ++nreal;
    propest.tb = 198.0 + stb;
    propest.tm = 122.0 + stm;
    propest.hf = 68.29 + shf;
    propest.gf = 53.88 + sgf;
    // The table gives Hv in cal/mol, so the sum is converted to kJ/mol: 1000 cal/mol adds 4.184 to
    // 15.30.
    propest.hv = 15.30 + shv * 4.184 / 1000.0;
    // Depends on tb from above, so an error there carries over. With tb = 350 and stc = 0.05 the
    // divisor is 0.62975 and tc is about 555.8 K.
    propest.tc = propest.tb / (0.584 + 0.965 * stc - stc * stc);
    // With 10 atoms and spc = 0 this is 0.113 + 0.032 = 0.145, and the pressure becomes about 47.6
    // bar.
    const double pden = 0.113 + 0.0032 * nreal - spc;
    propest.pc = 1.0 / (pden * pden);

    const bool unusable = natom < 1 || propest.metals > 0 || propest.missing_h > 0 || propest.unclassified > 0;
    if (unusable) {
        // A number built from part of the molecule would look like a result.
        log_line("\nNo property estimates: ");
        // Only the first reason that applies is logged, in this order, even when several hold.
        if (natom < 1)
            log_line("no atoms\n");
        else if (propest.metals > 0)
            log_line("%d metal atoms have no groups\n", propest.metals);
        else if (propest.missing_h > 0)
            log_line("hydrogens missing on %d carbons\n", propest.missing_h);
        else
            log_line("%d atoms fit no group\n", propest.unclassified);
        // The numeric fields of propest keep what was computed above. Code reading tb, tc or pc,
        // which have no flag, has to look at metals, missing_h and unclassified itself.
        propest.has_tm = propest.has_hf = propest.has_gf = propest.has_hv = 0;
        molprops.boilpt = 0.0;
    } else {
        log_line("\nBoiling Point: %6.1f K   %6.1f C\n", propest.tb, propest.tb - 273.15);
        molprops.boilpt = propest.tb;
        if (propest.has_tm)
            log_line("\nMelting Point: %6.1f K   %6.1f C\n", propest.tm, propest.tm - 273.15);
        else
            log_line("\nMelting Point: no estimate (a group has no value)\n");
        if (propest.has_hf) log_line("\nHf: %6.1f kJ/mol\n", propest.hf); else log_line("\nHf: no estimate (a group has no value)\n");
        if (propest.has_gf) log_line("\nGf: %6.1f kJ/mol\n", propest.gf); else log_line("\nGf: no estimate (a group has no value)\n");
        if (propest.has_hv) log_line("\nHv: %6.1f kJ/mol\n", propest.hv); else log_line("\nHv: no estimate (a group has no value)\n");
        // has_crit is local, so the lack of critical data shows in the log but not in propest.
        if (has_crit) {
            log_line("\nCritical Temperature: %6.1f K\n", propest.tc);
            log_line("\nCritical Pressure: %6.1f bar\n", propest.pc);
        } else {
            log_line("\nCritical Temperature: no estimate (a group has no value)\n");
            log_line("\nCritical Pressure: no estimate (a group has no value)\n");
        }
    }
    // Outside the branch above, so weight and exact mass are stored even when no estimate is
    // given.
    compute_molecular_weight();
}
