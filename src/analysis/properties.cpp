// Property estimates by group contributions and the molecular weight.
// Group table: Joback and Reid, Chem. Eng. Commun. 57 (1987) 233, for the
// critical constants, melting point, heats and Gibbs energy (Hv in cal/mol);
// boiling-point increments of Stein and Brown, J. Chem. Inf. Comput. Sci. 34
// (1994) 581. Reads atoms (atnum, type_qfx, iat/bo), ffrings; writes molprops
// and the log.
#include "analysis/properties.h"

#include <cstdio>
#include <vector>

#include "base/log.h"
#include "calc/calc.h"
#include "forcefield/setup/ffrings.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "model/qfxtypes.h"

// Rows 2, 4, 6, 9, 11-14 carry Joback's ring and aromatic values for Tm, Hf,
// Gf and Hv, and row 3 Joback's Hf of >CH- (29.89 kJ/mol).
// clang-format off
const PropGroup propgroups[NPROPGROUPS] = {
    {"Methyl", 0.0141f, -0.0012f, 21.98f, -5.1f, -76.45f, -43.96f, 567, 0, 0, 0, 0},
    {"CH2   ", 0.0189f, 0.0f, 24.22f, 11.27f, -20.64f, 8.42f, 532, 0, 0, 0, 0},
    {"CH2 ring", 0.01f, 0.0025f, 26.44f, 7.75f, -26.80f, -3.68f, 573, 0, 0, 0, 0},
    {"CH-", 0.0164f, 0.002f, 11.86f, 12.64f, 29.89f, 58.36f, 404, 0, 0, 0, 0},
    {"CH- ring", 0.0122f, 0.0004f, 21.66f, 19.88f, 8.67f, 40.99f, 464, 0, 0, 0, 0},
    {"C4", 0.0067f, 0.0043f, 4.5f, 46.43f, 82.23f, 116.02f, 152, 0, 0, 0, 0},
    {"C4 ring", 0.0042f, 0.0061f, 11.12f, 60.15f, 79.72f, 87.88f, 154, 0, 0, 0, 0},
    {"=CH2", 0.0113f, -0.0028f, 16.44f, -4.32f, -9.63f, 3.77f, 412, 0, 0, 0, 0},
    {"=CH-", 0.0129f, -0.0006f, 27.95f, 8.73f, 37.97f, 48.53f, 527, 0, 0, 0, 0},
    {"=CH ring", 0.0082f, 0.0011f, 28.03f, 8.13f, 2.09f, 11.30f, 608, 0, 0, 0, 0},
    {"=C-", 0.0117f, 0.0011f, 23.58f, 11.14f, 83.99f, 92.36f, 511, 0, 0, 0, 0},
    {"=C- ring", 0.0143f, 0.0008f, 28.19f, 37.02f, 46.43f, 54.05f, 731, 0, 0, 0, 0},
    {"aaCH", 0.0082f, 0.0011f, 28.53f, 8.13f, 2.09f, 11.30f, 608, 0, 0, 0, 0},
    {"aaC-", 0.0143f, 0.0008f, 30.76f, 37.02f, 46.43f, 54.05f, 731, 0, 0, 0, 0},
    {"aaaC", 0.0143f, 0.0008f, 45.46f, 37.02f, 46.43f, 54.05f, 731, 0, 0, 0, 0},
    {"alkyneH", 0.0027f, -0.0008f, 21.71f, -11.18f, 79.3f, 77.71f, 276, 0, 0, 0, 0},
    {"alkyne", 0.002f, 0.0016f, 32.99f, 64.32f, 115.51f, 109.82f, 789, 0, 0, 0, 0},
    {"-OH", 0.0741f, 0.0112f, 106.27f, 44.45f, -208.04f, -189.2f, 4021, 0, 0, 0, 0},
    {"1-OH", 0.0741f, 0.0112f, 88.46f, 44.45f, -208.04f, -189.2f, 4021, 0, 0, 0, 0},
    {"2-OH", 0.0741f, 0.0112f, 80.63f, 44.45f, -208.04f, -189.2f, 4021, 0, 0, 0, 0},
    {"3-OH", 0.0741f, 0.0112f, 69.32f, 44.45f, -208.04f, -189.2f, 4021, 0, 0, 0, 0},
    {"Ph-OH", 0.024f, 0.0184f, 70.48f, 44.45f, -208.04f, -189.2f, 4021, 0, 0, 0, 0},
    {"-O-", 0.0168f, 0.0015f, 25.16f, 22.23f, -132.22f, -105.0f, 576, 0, 0, 0, 0},
    {"-O- ring", 0.0098f, 0.0048f, 32.98f, 23.05f, -138.16f, -98.22f, 1119, 0, 0, 0, 0},
    {"-OOH-", 0.0909f, 0.0127f, 72.92f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-CHO", 0.0379f, 0.003f, 83.38f, 36.9f, -162.03f, -143.48f, 2173, 0, 0, 0, 0},
    {"-C=O", 0.038f, 0.0031f, 71.53f, 61.2f, -133.22f, -120.5f, 2144, 0, 0, 0, 0},
    {"-C=O r", 0.0284f, 0.0028f, 94.76f, 75.97f, -164.5f, -126.27f, 1588, 0, 0, 0, 0},
    {"-COO-", 0.0481f, 0.0005f, 78.85f, 53.6f, -337.92f, -301.95f, 2302, 0, 0, 0, 0},
    {"-COO- r", 0.0481f, 0.0005f, 172.49f, 53.6f, -337.92f, -301.95f, 2302, 0, 0, 0, 0},
    {"-COOH", 0.0791f, 0.0077f, 169.83f, 155.5f, -426.72f, -387.87f, 4669, 0, 0, 0, 0},
    {"-CONH2", 0.0623f, 0.014f, 230.39f, 155.5f, -426.72f, -387.87f, 4669, 0, 0, 0, 0},
    {"-CONH-", 0.0675f, 0.0108f, 225.09f, 155.5f, -426.72f, -387.87f, 4669, 0, 0, 0, 0},
    {"-CONH- r", 0.0414f, 0.0142f, 246.13f, 155.5f, -426.72f, -387.87f, 4669, 0, 0, 0, 0},
    {"-CON-", 0.0549f, 0.0105f, 142.77f, 155.5f, -426.72f, -387.87f, 4669, 0, 0, 0, 0},
    {"-CON- r", 0.0453f, 0.0102f, 180.22f, 155.5f, -426.72f, -387.87f, 4669, 0, 0, 0, 0},
    {"-NH2", 0.0243f, 0.0109f, 61.98f, 66.89f, -22.02f, 14.07f, 2578, 0, 0, 0, 0},
    {"Ph-NH2", 0.0243f, 0.0109f, 86.63f, 66.89f, -22.02f, 14.07f, 2578, 0, 0, 0, 0},
    {"-NH-", 0.0295f, 0.0077f, 45.28f, 52.66f, 53.47f, 89.39f, 1538, 0, 0, 0, 0},
    {"-NH- r", 0.013f, 0.0114f, 65.5f, 101.5f, 31.65f, 75.61f, 1656, 0, 0, 0, 0},
    {"-N-", 0.0169f, 0.0074f, 25.78f, 48.84f, 123.34f, 163.16f, 453, 0, 0, 0, 0},
    {"-N-  r", 0.0169f, 0.0074f, 32.77f, 48.84f, 123.34f, 163.16f, 453, 0, 0, 0, 0},
    {"-NOH", 0.091f, 0.0186f, 104.87f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-NNO", 0.0567f, 0.0076f, 184.68f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-aaN", 0.0085f, 0.0076f, 39.88f, 48.84f, 123.34f, 163.16f, 453, 0, 0, 0, 0},
    {"=NH", 0.0255f, -0.0099f, 73.4f, 68.4f, 55.52f, 79.93f, 1560, 0, 0, 0, 0},
    {"=N-", 0.0255f, -0.0099f, 31.32f, 68.4f, 55.52f, 79.93f, 1560, 0, 0, 0, 0},
    {"=N- r", 0.0085f, 0.0076f, 43.54f, 68.4f, 55.52f, 79.93f, 1560, 0, 0, 0, 0},
    {"=Nr-NrH", 0.0215f, 0.019f, 179.43f, 68.4f, 55.52f, 79.93f, 1560, 0, 0, 0, 0},
    {"-Nr=Cr-NrH", 0.0358f, 0.0198f, 284.16f, 68.4f, 55.52f, 79.93f, 1560, 0, 0, 0, 0},
    {"-N=NNH", 0.0805f, -0.0121f, 257.29f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-N=N-", 0.051f, -0.0198f, 90.87f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-NO", 0.0398f, 0.0002f, 30.91f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-NO2", 0.0437f, 0.0064f, 113.99f, 127.24f, -66.57f, -16.83f, 4000, 0, 0, 0, 0},
    {"-CN", 0.0496f, -0.0101f, 119.16f, 59.89f, 88.43f, 89.22f, 3071, 0, 0, 0, 0},
    {"Ph-CN", 0.0496f, -0.0101f, 95.43f, 59.89f, 88.43f, 89.22f, 3071, 0, 0, 0, 0},
    {"-F", 0.0111f, -0.0057f, 0.13f, -15.78f, -251.92f, -247.19f, -160, 0, 0, 0, 0},
    {"Ph-F", 0.0111f, -0.0057f, -7.81f, -15.78f, -251.92f, -247.19f, -160, 0, 0, 0, 0},
    {"-Cl", 0.0105f, -0.0049f, 34.08f, 13.55f, -71.55f, -64.31f, 1083, 0, 0, 0, 0},
    {"1-Cl", 0.0105f, -0.0049f, 62.63f, 13.55f, -71.55f, -64.31f, 1083, 0, 0, 0, 0},
    {"2-Cl", 0.0105f, -0.0049f, 49.41f, 13.55f, -71.55f, -64.31f, 1083, 0, 0, 0, 0},
    {"3-Cl", 0.0105f, -0.0049f, 36.23f, 13.55f, -71.55f, -64.31f, 1083, 0, 0, 0, 0},
    {"Ph-Cl", 0.0105f, -0.0049f, 36.79f, 13.55f, -71.55f, -64.31f, 1083, 0, 0, 0, 0},
    {"-Br", 0.0133f, 0.0057f, 76.28f, 43.43f, -29.48f, -38.06f, 1573, 0, 0, 0, 0},
    {"Ph-Br", 0.0133f, 0.0057f, 61.85f, 43.43f, -29.48f, -38.06f, 1573, 0, 0, 0, 0},
    {"-I", 0.0068f, -0.0034f, 111.67f, 41.69f, 21.06f, 5.74f, 2275, 0, 0, 0, 0},
    {"Ph-I", 0.0068f, -0.0034f, 99.93f, 41.69f, 21.06f, 5.74f, 2275, 0, 0, 0, 0},
    {"-SH", 0.0031f, 0.0084f, 81.71f, 20.09f, -17.33f, -22.99f, 1645, 0, 0, 0, 0},
    {"Ph-SH", 0.0031f, 0.0084f, 77.49f, 20.09f, -17.33f, -22.99f, 1645, 0, 0, 0, 0},
    {"-S-", 0.0119f, 0.0049f, 69.42f, 34.4f, 41.87f, 33.12f, 1629, 0, 0, 0, 0},
    {"-S- r", 0.0119f, 0.0051f, 69.0f, 79.93f, 39.1f, 27.26f, 1430, 0, 0, 0, 0},
    {"-SO", 0, 0, 154.5f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-SO2", 0, 0, 171.58f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-CS", 0, 0, 106.2f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-CS r", 0, 0, 179.26f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-PH2", 0, 0, 59.11f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-PH-", 0, 0, 40.54f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-P", 0, 0, 43.75f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-PO-", 0, 0, 107.23f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-SiH", 0, 0, 27.15f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-Si-", 0, 0, 8.21f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-Si- r", 0, 0, -12.16f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-B-", 0, 0, -27.27f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-Se-", 0, 0, 92.06f, -999, -999, -999, -999, 0, 0, 0, 0},
    {"-Sn-", 0, 0, 62.89f, -999, -999, -999, -999, 0, 0, 0, 0},
};
// clang-format on

PropEstimates propest{};

namespace {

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

bool aromatic(int a) { return a > 0 && (atoms[a].type_qfx == 2 || atoms[a].type_qfx == 40); }
bool skip_slot(int b) { return b == 0 || atoms[b].type_qfx == LONE_PAIR; }

int h_on(int a, int slots)
{
    int n = 0;
    for (int s = 0; s < slots; ++s)
        if (atoms[a].iat[s] != 0 && atoms[atoms[a].iat[s]].atnum == 1)
            ++n;
    return n;
}

struct Classifier {
    std::vector<char> claimed;
    int* count;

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
            if (skip_slot(b) || claimed[b])
                continue;
            const int z = atoms[b].atnum;
            if (z == 8 && at.bo[s] == 2) {
                int xy[2] = {0, 0}, k = 0;
                for (int u = 0; u < 3 && k < 2; ++u)
                    if (at.iat[u] != 0 && at.iat[u] != b)
                        xy[k++] = at.iat[u];
                const int x = xy[0], y = xy[1];
                auto is = [](int n, int zz) { return n > 0 && atoms[n].atnum == zz; };
                const bool ring = in_small_ring(a) != 0;
                if (is(x, 1) || is(y, 1)) {
                    add(CHO, {a, b});
                    return true;
                }
                if (is(y, 8) || is(x, 8)) {
                    const int o = is(y, 8) ? y : x;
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
                    add(nh == 2 ? CONH2 : nh == 1 ? (both ? CONH_RING : CONH) : (both ? CON_RING : CON), {a, b, n});
                    return true;
                }
                if (is(x, 6) || is(y, 6)) {
                    add(ring ? KETONE_RING : KETONE, {a, b});
                    return true;
                }
            } else if (z == 7 && at.bo[s] == 3) {
                bool ph = false;
                for (int u = 0; u < 3; ++u)
                    ph = ph || (at.iat[u] != b && aromatic(at.iat[u]));
                add(ph ? PHCN : CN, {a, b});
                return true;
            } else if (z == 16 && at.bo[s] == 2) {
                add(in_small_ring(a) ? CS_RING : CS, {a, b});
                return true;
            }
        }
        return false;
    }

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
        int g = -1;
        if (nH == 3) g = METHYL;
        else if (nH == 2) g = ring ? CH2_RING : nD == 1 ? EQCH2 : CH2;
        else if (nH == 1) g = nT == 1 ? ALKYNEH : nD == 1 ? (ring ? EQCH_RING : EQCH) : arom == 2 ? AACH : ring ? CH_RING : CH;
        else if (nH == 0) g = nT == 1 ? ALKYNE : nD == 1 ? (ring ? EQC_RING : EQC) : arom == 2 ? AAC : arom == 3 ? AAAC : ring ? C4_RING : C4;
        if (g >= 0)
            add(g, {a});
    }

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
            add(nD == 1 ? (ring ? EQN_RING : EQN) : arom == 0 ? (ring ? N3_RING : N3) : AAN, {a});
        }
    }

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
            add(h == 3 ? CL : h == 2 ? CL1 : h == 1 ? CL2 : aromatic(n) ? PHCL : CL3, {a});
        }
        }
    }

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

int in_small_ring(int a)
{
    return (atom_in_ring6(a) || atom_in_ring5(a) || atom_in_ring3(a) || atom_in_ring4(a)) ? 1 : 0;
}

void compute_molecular_weight()
{
    double mw = 0.0, exact = 0.0;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].type_qfx == LONE_PAIR || atoms[i].atnum < 1)
            continue;
        mw += element_mass(atoms[i].atnum - 1);
        exact += element_isotope_mass(atoms[i].atnum - 1);
        if (atoms[i].type_qfx == 36) {
            mw += 1.0062;
            exact += 1.006175;
        }
    }
    log_line("\nMol Wt: %f, Exact Mass: %f\n", mw, exact);
    molprops.molweight = mw;
    molprops.exactmass = exact;
}

void estimate_properties()
{
    propest = PropEstimates{};
    Classifier cl;
    cl.claimed.assign(static_cast<size_t>(natom) + 1, 0);
    cl.count = propest.groups;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum == 6 && cl.carbon_group(i))
            cl.claimed[i] = 1;
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[i];
        if (a.type_qfx == LONE_PAIR || a.atnum < 1)
            continue;
        if (is_metal_type(a.type_qfx) || is_metal_type(a.type)) {
            ++propest.metals;
            continue;
        }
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
        if (r.dtc == 0.0f && r.dpc == 0.0f && r.dtm == PROP_NO_VALUE)
            has_crit = 0;
        if (r.dtm == PROP_NO_VALUE) propest.has_tm = 0; else stm += n * static_cast<double>(r.dtm);
        if (r.dhf == PROP_NO_VALUE) propest.has_hf = 0; else shf += n * static_cast<double>(r.dhf);
        if (r.dgf == PROP_NO_VALUE) propest.has_gf = 0; else sgf += n * static_cast<double>(r.dgf);
        if (r.dhv == PROP_NO_VALUE) propest.has_hv = 0; else shv += n * static_cast<double>(r.dhv);
    }
    int nreal = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].type_qfx != LONE_PAIR && atoms[i].atnum >= 1)
            ++nreal;
    propest.tb = 198.0 + stb;
    propest.tm = 122.0 + stm;
    propest.hf = 68.29 + shf;
    propest.gf = 53.88 + sgf;
    propest.hv = 15.30 + shv * 4.184 / 1000.0;
    propest.tc = propest.tb / (0.584 + 0.965 * stc - stc * stc);
    const double pden = 0.113 + 0.0032 * nreal - spc;
    propest.pc = 1.0 / (pden * pden);

    const bool unusable = natom < 1 || propest.metals > 0 || propest.missing_h > 0 || propest.unclassified > 0;
    if (unusable) {
        // A number built from part of the molecule would look like a result.
        log_line("\nNo property estimates: ");
        if (natom < 1)
            log_line("no atoms\n");
        else if (propest.metals > 0)
            log_line("%d metal atoms have no groups\n", propest.metals);
        else if (propest.missing_h > 0)
            log_line("hydrogens missing on %d carbons\n", propest.missing_h);
        else
            log_line("%d atoms fit no group\n", propest.unclassified);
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
        if (has_crit) {
            log_line("\nCritical Temperature: %6.1f K\n", propest.tc);
            log_line("\nCritical Pressure: %6.1f bar\n", propest.pc);
        } else {
            log_line("\nCritical Temperature: no estimate (a group has no value)\n");
            log_line("\nCritical Pressure: no estimate (a group has no value)\n");
        }
    }
    compute_molecular_weight();
}
