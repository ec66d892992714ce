// XLogP: atom types by element, hybridisation (from the QFX type), neighbour
// counts and pi flags, with the coefficients of Wang, Fu and Lai's first
// XLOGP parameter set (J. Chem. Inf. Comput. Sci. 37 (1997) 615), plus the
// hydrophobic-carbon and halogen-pair corrections. Reads atoms (atnum,
// type_qfx, iat/bo); pi atoms and rings are perceived from the QFX types and
// the neighbour slots, so the estimate is the same under every force field.
#include "analysis/xlogp.h"

#include <cstdint>
#include <cstdio>
#include <vector>

#include "build/hybrid.h"
#include "analysis/smallrings.h"
#include "forcefield/typing/piatoms.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "model/qfxtypes.h"

// clang-format off
const float xlogp_coef[XLOGP_NTYPES] = {
    0.0f,
    0.484f, 0.168f, -0.181f, 0.358f, 0.009f, -0.344f, -0.439f, 0.051f, -0.138f, -0.417f,     // 1-10
    -0.454f, -0.378f, 0.223f, -0.598f, -0.396f, -0.699f, -0.362f, 0.395f, 0.236f, -0.166f,   // 11-20
    1.726f, 0.098f, -0.108f, 1.637f, 1.774f, 0.281f, 0.142f, 0.715f, 0.302f, -0.064f,        // 21-30
    0.079f, 0.200f, 0.869f, 0.316f, 0.054f, 0.347f, 0.046f, -0.399f, -0.029f, -0.330f,       // 31-40
    0.397f, 0.068f, 0.327f, -2.057f, 0.218f, -0.582f, -0.449f, -0.774f, 0.040f, -0.381f,     // 41-50
    0.443f, -0.117f, -2.052f, -1.716f, 0.321f, -0.921f, 0.0f, 0.119f, 1.192f, 0.0f,          // 51-60
    0.587f, 0.0f, -0.791f, -0.212f, 0.016f, 0.752f, 1.071f, 0.964f, -1.817f, -1.214f,        // 61-70
    -0.778f, 0.493f, 1.010f, 1.187f, 1.489f, -0.802f, -0.256f, 0.0f, 0.0f, 0.0f,             // 71-80
};
// clang-format on

namespace {

constexpr float HYDROPHOBIC_C = 0.19f;
constexpr float PAIR_WITH_F = 0.08f;
constexpr float PAIR_OTHER = -0.26f;

bool is_pi(int a) { return (atoms[a].flags & AF_PI) != 0; }
int atnum_of(int a) { return atoms[a].atnum; }

struct Counts {
    int nH = 0, nC = 0, nX = 0, nP = 0, nCp = 0, nXp = 0, nO = 0, nD = 0;
};

// Carbon's first count, and the nitrogen count: all 15 slots, pi neighbours
// of any element. Carbon's heteroatoms are N, O, P, S and the halogen types.
Counts count_all(int a, bool carbon)
{
    Counts c;
    for (int s = 0; s < MAXIAT; ++s) {
        const int b = atoms[a].iat[s];
        if (b == 0)
            continue;
        const int z = atnum_of(b), t = atoms[b].type_qfx;
        if (z == 1)
            ++c.nH;
        else if (z == 6)
            ++c.nC;
        else if (carbon ? (z == 7 || z == 8 || z == 15 || z == 16 || (t >= 11 && t <= 14)) : z > 6)
            ++c.nX;
        if (is_pi(b))
            ++c.nP;
    }
    return c;
}

// Neighbours in the first `slots` slots, with the pi ones among the carbons
// and the heavier atoms (nP = nCp + nXp).
Counts count_first_slots(int a, int slots)
{
    Counts c;
    for (int s = 0; s < slots; ++s) {
        const int b = atoms[a].iat[s];
        if (b == 0)
            continue;
        const int z = atnum_of(b);
        if (z == 1) {
            ++c.nH;
        } else if (z == 6) {
            ++c.nC;
            if (is_pi(b))
                ++c.nCp;
        } else if (z > 6) {
            ++c.nX;
            if (is_pi(b))
                ++c.nXp;
        }
    }
    c.nP = c.nCp + c.nXp;
    return c;
}

// A pi carbon recounted over its first three slots.
Counts count_pi_carbon(int a) { return count_first_slots(a, 3); }

int carbon_type(int a)
{
    const int hyb = hybridisation_class(a);
    const Counts c = count_all(a, true);
    if (hyb == 1) {
        if (c.nH == 3 && c.nC == 1) return c.nP == 0 ? 1 : 2;
        if (c.nH == 3 && c.nX == 1) return 3;
        if (c.nH == 2 && c.nC == 2) return c.nP == 0 ? 4 : 5;
        if (c.nH == 2 && c.nC == 1 && c.nX == 1) return 6;
        if (c.nH == 2 && c.nX == 2) return 7;
        if (c.nH == 1 && c.nC == 3) return c.nP == 0 ? 8 : 9;
        if (c.nH == 1 && c.nC == 2 && c.nX == 1) return 10;
        if ((c.nH == 1 && c.nC == 1 && c.nX == 2) || (c.nH == 1 && c.nX == 3)) return 11;
        if (c.nH == 0 && c.nC == 4) return c.nP == 0 ? 12 : 13;
        if (c.nH == 0 && c.nC == 3 && c.nX == 1) return 14;
        if (c.nH == 0 && c.nC == 2 && c.nX == 2) return 15;
        if (c.nH == 0 && c.nC == 1 && c.nX == 3) return 16;
        if (c.nH == 0 && c.nC == 0 && c.nX == 4) return 17;
        return 0;
    }
    if (hyb == 2) {
        int partner = 0;
        for (int s = 0; s < 4 && partner == 0; ++s)
            if (atoms[a].iat[s] != 0 && atoms[a].bo[s] == 2)
                partner = atoms[a].iat[s];
        if (partner == 0)
            return 0;
        if (c.nH == 2 && c.nC == 1) return 18;
        if (!is_pi(a)) {
            if (atnum_of(partner) == 6) {
                if (c.nH == 1 && c.nC == 2) return 19;
                if (c.nH == 1 && c.nX == 1) return 20;
                if (c.nH == 0 && c.nC == 3) return 22;
                if (c.nH == 0 && c.nX >= 1) return 23;
                return 0;
            }
            if (c.nH == 1) return 21;
            if (c.nC >= 1) return 24;
            if (c.nX == 3) return 25;
            return 0;
        }
        const Counts p = count_pi_carbon(a);
        if (p.nH == 1 && p.nC == 2) return 26;
        if (p.nH == 1 && p.nC == 1 && p.nX == 1) return 27;
        if (p.nH == 1 && p.nX == 2) return 28;
        if (p.nC == 3 && p.nP == 2) return 29;
        // A pi carbon between two carbons carrying a heteroatom that is not
        // itself pi (a ring carbon with a halogen): the type the coefficient
        // table holds for it, which a pi heteroatom would make type 31.
        if (p.nC == 2 && p.nX == 1 && p.nXp == 0) return 30;
        if (p.nC == 2 && p.nX == 1 && p.nXp == 1) return 31;
        if (p.nC == 1 && p.nX == 2 && p.nXp == 1 && p.nCp == 1) return 32;
        if (p.nC == 1 && p.nX == 2 && p.nXp == 2) return 33;
        if (p.nP == 3) return 34;
        return 0;
    }
    for (int s = 0; s < 4; ++s) {
        const int b = atoms[a].iat[s];
        if (b != 0 && atoms[a].bo[s] == 3 && atnum_of(b) == 7)
            return 77;
    }
    if (c.nH == 1) return 35;
    if (c.nC == 1) return 36;
    return 0;
}

int oxygen_type(int a)
{
    const Counts c = count_first_slots(a, 4);
    const int t = atoms[a].type_qfx;
    if (t == 6) {
        if (c.nH == 1 && c.nC == 1 && c.nP == 0) return 38;
        if (c.nH == 1 && c.nC == 1 && c.nP == 1) return 39;
        if (c.nH == 1 && c.nX == 1) return 40;
        if (c.nC == 2 && c.nP < 2) return 41;
        if ((c.nC == 1 && c.nX == 1) || c.nX == 2) return 42;
        if (c.nC == 2 && c.nP == 2) return 43;
        return 0;
    }
    if (t == 7) {
        if (c.nC == 1) return 44;
        if (c.nX == 1) return 45;
    }
    return 0;
}

int nitrogen_type(int a)
{
    const Counts c = count_all(a, false);
    const int t = atoms[a].type_qfx;
    if (t == 8) {
        if (c.nH == 2 && c.nC == 1) return c.nP == 0 ? 46 : 47;
        if (c.nH == 2 && c.nX == 1) return 48;
        if (c.nH == 1 && c.nC == 2) return 49;
        if ((c.nH == 1 && c.nC == 1 && c.nX == 1) || (c.nH == 1 && c.nX == 2)) return 50;
        if (c.nH == 0 && c.nC == 3) return 51;
        if (c.nH == 0 && c.nX >= 1) return 52;
        return 0;
    }
    if (t != 9)
        return 0;
    for (int s = 0; s < 4; ++s) {
        const int b = atoms[a].iat[s];
        if (b == 0 || atoms[a].bo[s] != 2)
            continue;
        if (atnum_of(b) == 6)
            return c.nX == 0 ? 53 : 54;
        if (atnum_of(b) > 6)
            return c.nC == 1 ? 55 : 56;
    }
    for (int s = 0; s < 4; ++s) {
        const int b = atoms[a].iat[s];
        if (b == 0 || atnum_of(b) != 6)
            continue;
        for (int u = 0; u < 4; ++u) {
            const int o = atoms[b].iat[u];
            if (o != 0 && atnum_of(o) == 8 && atoms[b].bo[u] == 2) {
                if (c.nH == 2 && c.nC == 1) return 63;
                if (c.nH == 1) return 64;
                return 65;
            }
        }
    }
    if (c.nH == 1 && c.nC == 2) return 58;
    if (c.nH == 1 && c.nX >= 1) return 59;
    if (c.nC == 3) return 61;
    return 0;
}

bool in_ring_3_to_6(int a) { return in_ring_of_3_to_6(a) != 0; }

int sulfur_type(int a)
{
    int nH = 0, nO = 0, nD = 0;
    for (int s = 0; s < MAXIAT; ++s) {
        const int b = atoms[a].iat[s];
        if (b == 0)
            continue;
        if (atnum_of(b) == 1) ++nH;
        if (atnum_of(b) == 8) ++nO;
        if (atoms[a].bo[s] == 2) ++nD;
    }
    if (nO == 2) return 71;
    if (nO == 1) return 70;
    if (nO == 0 && nD == 1) return 69;
    if (nH == 1) return 66;
    if (in_ring_3_to_6(a)) {
        const int b0 = atoms[a].iat[0], b1 = atoms[a].iat[1];
        return (b0 != 0 && b1 != 0 && is_pi(b0) && is_pi(b1)) ? 68 : 0;
    }
    return 67;
}

} // namespace

int xlogp_atom_type(int a)
{
    switch (atoms[a].atnum) {
    case 6: return carbon_type(a);
    case 1: return 37;
    case 8: return oxygen_type(a);
    case 7: return nitrogen_type(a);
    case 16: return sulfur_type(a);
    case 15: return 76;
    case 9: return 72;
    case 17: return 73;
    case 35: return 74;
    case 53: return 75;
    default: return 0;
    }
}

namespace {

float xlogp_sum()
{
    int count[XLOGP_NTYPES] = {};
    for (int i = 1; i <= natom; ++i)
        ++count[xlogp_atom_type(i)];
    count[0] = 0;
    float sum = 0.0f;
    for (int t = 0; t < XLOGP_NTYPES; ++t)
        sum += static_cast<float>(count[t]) * xlogp_coef[t];
    int hydrophobic = 0;
    for (int t : {1, 2, 4, 5, 8, 9, 12, 13, 18, 19, 22})
        hydrophobic += count[t];
    int with_f = 0, other = 0;
    for (int i = 1; i <= natom; ++i) {
        if (atoms[i].atnum != 6)
            continue;
        int nf = 0, nx = 0;
        for (int s = 0; s < MAXIAT; ++s) {
            const int b = atoms[i].iat[s];
            if (b == 0)
                continue;
            const int z = atoms[b].atnum;
            if (z == 9) ++nf;
            if (z == 17 || z == 35 || z == 53) ++nx;
        }
        if ((nf >= 1 && nx >= 1) || nf >= 2) ++with_f;
        if (nx >= 2 && nf == 0) ++other;
    }
    return HYDROPHOBIC_C * static_cast<float>(hydrophobic) + sum + PAIR_WITH_F * static_cast<float>(with_f) +
           PAIR_OTHER * static_cast<float>(other);
}

} // namespace

// The estimate is a property of the molecule, not of the force field in use:
// its pi atoms are always perceived by one rule over the QFX types, whatever
// marks a calculation or the user left, and the marks are put back as they
// were when the estimate is done.
struct PerceivedPi {
    std::vector<uint32_t> saved;
    PerceivedPi()
    {
        if (natom < 1)
            return;
        saved.resize(static_cast<size_t>(natom) + 1);
        for (int i = 1; i <= natom; ++i)
            saved[i] = atoms[i].flags;
        find_pi_atoms_by_qfx_types();
    }
    ~PerceivedPi()
    {
        for (size_t i = 1; i < saved.size(); ++i)
            atoms[i].flags = saved[i];
    }
    PerceivedPi(const PerceivedPi&) = delete;
    PerceivedPi& operator=(const PerceivedPi&) = delete;
};

float compute_xlogp()
{
    PerceivedPi pi;
    return xlogp_sum();
}

XlogpCheck check_xlogp()
{
    PerceivedPi pi;
    XlogpCheck r{};
    r.value = xlogp_sum();
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[i];
        if (a.type_qfx == LONE_PAIR)
            continue;
        if (is_metal_type(a.type_qfx) || is_metal_type(a.type)) {
            ++r.metals;
            continue;
        }
        if (a.atnum > 0 && a.type_qfx == 0)
            ++r.no_qfx;
        if (xlogp_atom_type(i) == 0 && ++r.untyped == 1)
            r.first_untyped = i;
        const int sum = order_sum(i);
        if ((a.atnum == 6 && sum < 4) || (a.atnum == 8 && a.type_qfx == 6 && sum < 2))
            ++r.missing_h;
    }
    return r;
}

void format_xlogp_line(char* buf, int size)
{
    const XlogpCheck r = check_xlogp();
    if (natom < 1)
        std::snprintf(buf, size, "XLogP = n/a: no atoms");
    else if (r.metals > 0)
        std::snprintf(buf, size, "XLogP = n/a: metal atoms");
    else if (r.no_qfx > 0)
        std::snprintf(buf, size, "XLogP = n/a: atoms not typed");
    else if (r.missing_h > 0)
        std::snprintf(buf, size, "XLogP = n/a: hydrogens missing");
    else if (r.untyped > 0) {
        // The atom the method has no contribution for, by element and number
        // as the labels show it (aniline's N, water's O, methane's C).
        const int a = r.first_untyped;
        const char* sym = element_symbol(atoms[a].atnum - 1);
        // Short enough for the Output window's width.
        if (r.untyped == 1)
            std::snprintf(buf, size, "XLogP = n/a: no value for %s%d", sym, a);
        else
            std::snprintf(buf, size, "XLogP = n/a: no value for %s%d (+%d)", sym, a, r.untyped - 1);
    }
    else
        std::snprintf(buf, size, "XLogP = %-8.3f", static_cast<double>(r.value));
}
