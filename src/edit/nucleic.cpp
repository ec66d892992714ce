// The nucleic-acid builder. A strand is written as a Z-matrix from the 5'
// end (terminal phosphate, then per nucleotide the backbone with the helix
// form's torsions and the base), converted to coordinates, made into atoms,
// and its bonds perceived from the distances; the phosphates then get their
// P=O and anionic oxygens. Build Double builds the complementary strand the
// same way and pairs the two as rigid bodies.
#include "edit/nucleic.h"

#include <cmath>
#include <cstdio>

#include "build/perceive.h"
#include "build/strandpair.h"
#include "edit/pdbnames.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/hydrogens.h"
#include "forcefield/typing/lonepairs.h"
#include "forcefield/typing/makeatom.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/typing.h"
#include "formats/zmatrix.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/residues.h"
#include "model/toolstate.h"
#include "ui/msgbox.h"

namespace {

// Z-matrix type codes (QFX): carbon, hydrogen, oxygen, nitrogen, phosphorus.
enum { ZC = 1, ZH = 5, ZO = 6, ZN = 8, ZP = 25 };

// Backbone and glycosidic torsions of a residue (degrees) and its sugar set.
// The published torsions of the three forms, written with these rows' bond
// lengths and angles, give a helix off the fibre model's (A form 2.09 A a
// step against 2.56, Z form -55.4 degrees a dinucleotide against -60) whose
// complementary strands do not meet at Watson-Crick distances (the Z form's
// bases even overlap). The values below differ from the published ones by at
// most 2.7 degrees in the A form, 5.2 in the B form and 7.6 in the Z form
// (delta not at all, as the sugar ring hangs on it): the least change that
// gives each form its fibre rise and twist and pairs complementary strands
// with their hydrogen bonds at 1.9 A (tests/tools/nucleic_helix.py). The
// fibre models' rise and twist: A-DNA 2.56 A and 32.7 degrees, B-DNA 3.38 A
// and 36.0 degrees a step (Arnott and Hukins, Biochem. Biophys. Res. Commun.
// 47 (1972) 1504); Z-DNA 7.25 A and -60 degrees a dinucleotide (Arnott,
// Chandrasekaran, Birdsall, Leslie and Ratliff, Nature 283 (1980) 743).
struct Torsions {
    float alpha, beta, gamma, delta, epsilon, zeta, chi;
    int set;
};

Torsions form_torsions(int form, int code)
{
    switch (form) {
    case HELIX_A: return {-50.0f, 177.5f, 42.2f, 79.1f, -147.7f, -75.7f, -158.0f, 3};
    case HELIX_B: return {-44.6f, -145.0f, 31.2f, 156.5f, 157.3f, -91.6f, -98.9f, 2};
    default:
        if (code == BASE_A || code == BASE_G)   // Z form: purines syn
            return {46.8f, -177.3f, -171.1f, 100.0f, -104.3f, -65.6f, 64.2f, 3};
        return {-144.6f, -141.2f, 51.0f, 138.0f, -92.5f, 76.9f, -160.1f, 1};
    }
}

// Sugar-set values a..e (degrees); d and e, the C2' hydrogens' dihedrals
// from C4', are not used: those atoms are placed from C1'.
struct SugarSet {
    float a, b, c, d, e;
};

SugarSet sugar_set(int set)
{
    switch (set) {
    case 3: return {145.0f, 120.0f, 130.0f, 120.0f, -90.0f};
    case 2: return {107.0f, 115.0f, 110.0f, 120.0f, -90.0f};
    default: return {140.0f, 90.0f, 110.0f, 93.0f, -147.0f};
    }
}

int rows_per_base(int code)
{
    switch (code) {
    case BASE_A: return 51;
    case BASE_T: return 52;
    case BASE_C: return 49;
    case BASE_G: return 53;
    default: return 52;
    }
}

class Zmat {
public:
    Zmat(std::vector<NaZmatRow>& r, std::vector<NaRowName>* n) : rows(r), names(n) {}
    // Appends a row, the atom `name` of residue `residue` (from 0); returns
    // its number (1-based).
    int add_zmat_row(int type, float bond, float angle, float dihedral, int na, int nb, int nc, const char* name)
    {
        rows.push_back({type, bond, angle, dihedral, na, nb, nc});
        if (names != nullptr)
            names->push_back({name, residue});
        return static_cast<int>(rows.size());
    }
    void add_base_atoms(int code, int c1, int o4, int c2, float chi);
    int residue = 0;

private:
    std::vector<NaZmatRow>& rows;
    std::vector<NaRowName>* names;
};

// The base rows; the first is bonded to C1', chi is the dihedral of the second.
// Ring bonds and angles and those of the exocyclic heavy atoms are the
// standard base geometry (Clowney et al., J. Am. Chem. Soc. 118 (1996) 509;
// Parkinson et al., Acta Cryst. D52 (1996) 57), so that the ring bonds the
// rows do not hold (C8-N9 and C5-C6 of purines, C6-N1 of pyrimidines) close
// at their standard lengths too.
void Zmat::add_base_atoms(int code, int c1, int o4, int c2, float chi)
{
    auto r = [this](int t, float b, float a, float d, int na, int nb, int nc, const char* name) {
        return add_zmat_row(t, b, a, d, na, nb, nc, name);
    };
    switch (code) {
    case BASE_A: {
        const int n9 = r(ZN, 1.48f, 108.1f, -113.0f, c1, o4, c2, "N9");
        const int c4 = r(ZC, 1.374f, 126.0f, chi, n9, c1, o4, "C4");
        const int c5 = r(ZC, 1.383f, 105.8f, 180.0f, c4, n9, c1, "C5");
        const int n7 = r(ZN, 1.388f, 110.7f, 0.0f, c5, c4, n9, "N7");
        const int c8 = r(ZC, 1.311f, 103.9f, 0.0f, n7, c5, c4, "C8");
        const int n3 = r(ZN, 1.344f, 126.8f, 180.0f, c4, c5, n7, "N3");
        const int c2b = r(ZC, 1.331f, 110.6f, 0.0f, n3, c4, c5, "C2");
        const int n1 = r(ZN, 1.339f, 129.3f, 0.0f, c2b, n3, c4, "N1");
        const int c6 = r(ZC, 1.351f, 118.6f, 0.0f, n1, c2b, n3, "C6");
        r(ZH, 1.08f, 115.1f, 180.0f, c2b, n1, c6, "H2");
        const int n6 = r(ZN, 1.335f, 123.7f, 0.0f, c6, c5, n7, "N6");
        r(ZH, 1.0f, 120.1f, 0.0f, n6, c6, n1, "H61");
        r(ZH, 1.0f, 120.1f, 180.0f, n6, c6, c2b, "H62");    // H62 (as tabulated: dihedral with C2)
        r(ZH, 1.08f, 123.1f, 0.0f, c8, n9, c1, "H8");
        break;
    }
    case BASE_T: {
        const int n1 = r(ZN, 1.48f, 108.1f, -113.0f, c1, o4, c2, "N1");
        const int c2b = r(ZC, 1.376f, 117.0f, chi, n1, c1, o4, "C2");
        const int n3 = r(ZN, 1.373f, 114.6f, 180.0f, c2b, n1, c1, "N3");
        const int c4 = r(ZC, 1.382f, 127.2f, 0.0f, n3, c2b, n1, "C4");
        const int c5 = r(ZC, 1.445f, 115.2f, 0.0f, c4, n3, c2b, "C5");
        const int c6 = r(ZC, 1.339f, 118.0f, 0.0f, c5, c4, n3, "C6");
        r(ZO, 1.22f, 123.1f, 0.0f, c2b, n1, c1, "O2");
        r(ZH, 1.0f, 116.7f, 180.0f, n3, c2b, n1, "H3");
        r(ZO, 1.228f, 119.9f, 180.0f, c4, n3, c1, "O4");   // O4 (dihedral with C1' as tabulated)
        const int c7 = r(ZC, 1.496f, 119.0f, 180.0f, c5, c4, n3, "C7");
        const int h71 = r(ZH, 1.09f, 109.7f, 0.0f, c7, c5, c4, "H71");
        r(ZH, 1.09f, 109.1f, 109.0f, c7, c5, h71, "H72");
        r(ZH, 1.09f, 109.1f, -109.0f, c7, c5, h71, "H73");
        r(ZH, 1.08f, 119.1f, 180.0f, c6, c5, c4, "H6");
        break;
    }
    case BASE_C: {
        const int n1 = r(ZN, 1.48f, 108.1f, -113.0f, c1, o4, c2, "N1");
        const int c2b = r(ZC, 1.397f, 117.0f, chi, n1, c1, o4, "C2");
        const int n3 = r(ZN, 1.353f, 119.2f, 180.0f, c2b, n1, c1, "N3");
        const int c4 = r(ZC, 1.335f, 119.9f, 0.0f, n3, c2b, n1, "C4");
        const int c5 = r(ZC, 1.425f, 121.9f, 0.0f, c4, n3, c2b, "C5");
        const int c6 = r(ZC, 1.339f, 117.4f, 0.0f, c5, c4, n3, "C6");
        r(ZO, 1.24f, 118.9f, 0.0f, c2b, n1, c1, "O2");
        const int n4 = r(ZN, 1.335f, 118.0f, 180.0f, c4, n3, c2b, "N4");
        r(ZH, 1.0f, 120.1f, 0.0f, n4, c4, n3, "H41");
        r(ZH, 1.0f, 120.1f, 180.0f, n4, c4, n3, "H42");
        r(ZH, 1.08f, 121.7f, 180.0f, c5, c4, n3, "H5");
        r(ZH, 1.08f, 119.1f, 180.0f, c6, c5, c4, "H6");
        break;
    }
    case BASE_G: {
        const int n9 = r(ZN, 1.48f, 108.1f, -113.0f, c1, o4, c2, "N9");
        const int c4 = r(ZC, 1.375f, 125.6f, chi, n9, c1, o4, "C4");
        const int c5 = r(ZC, 1.379f, 105.4f, 180.0f, c4, n9, c1, "C5");
        const int n7 = r(ZN, 1.388f, 110.8f, 0.0f, c5, c4, n9, "N7");
        const int c8 = r(ZC, 1.305f, 104.3f, 0.0f, n7, c5, c4, "C8");
        const int n3 = r(ZN, 1.35f, 128.6f, 180.0f, c4, c5, n7, "N3");
        const int c2b = r(ZC, 1.323f, 111.9f, 0.0f, n3, c4, c5, "C2");
        const int n1 = r(ZN, 1.373f, 123.9f, 0.0f, c2b, n3, c4, "N1");
        const int c6 = r(ZC, 1.391f, 125.1f, 0.0f, n1, c2b, n3, "C6");
        const int n2 = r(ZN, 1.341f, 116.2f, 180.0f, c2b, n1, c6, "N2");
        r(ZH, 1.0f, 117.1f, 180.0f, n2, c2b, n1, "H21");
        r(ZH, 1.0f, 120.1f, 0.0f, n2, c2b, n1, "H22");
        r(ZO, 1.237f, 119.9f, 180.0f, c6, n1, c2b, "O6");
        r(ZH, 1.08f, 123.1f, 0.0f, c8, n9, c1, "H8");
        r(ZH, 1.08f, 117.1f, 180.0f, n1, c2b, n3, "H1");
        break;
    }
    default: {   // uracil
        const int n1 = r(ZN, 1.48f, 108.1f, -113.0f, c1, o4, c2, "N1");
        const int c2b = r(ZC, 1.381f, 117.0f, chi, n1, c1, o4, "C2");
        const int n3 = r(ZN, 1.373f, 114.9f, 180.0f, c2b, n1, c1, "N3");
        const int c4 = r(ZC, 1.38f, 127.0f, 0.0f, n3, c2b, n1, "C4");
        const int c5 = r(ZC, 1.431f, 114.6f, 0.0f, c4, n3, c2b, "C5");
        const int c6 = r(ZC, 1.337f, 119.7f, 0.0f, c5, c4, n3, "C6");
        r(ZO, 1.219f, 122.8f, 0.0f, c2b, n1, c1, "O2");
        r(ZO, 1.232f, 119.4f, 180.0f, c4, n3, c2b, "O4");
        r(ZH, 1.0f, 116.7f, 180.0f, n3, c2b, n1, "H3");
        r(ZH, 1.08f, 119.1f, 180.0f, c5, c4, n3, "H5");
        r(ZH, 1.08f, 119.1f, 180.0f, c6, c5, c4, "H6");
        break;
    }
    }
}

} // namespace

void nucleic_zmatrix(int count, int kind, int form, const int* codes, std::vector<NaZmatRow>& rows,
                     std::vector<NaRowName>* names)
{
    rows.clear();
    if (names != nullptr)
        names->clear();
    if (count < 2)
        return;
    std::size_t room = 3;
    for (int i = 0; i < count; ++i)
        room += static_cast<std::size_t>(rows_per_base(codes[i]));
    rows.reserve(room);
    Zmat z(rows, names);
    const bool rna = kind == STRAND_RNA;
    // Rows of the previous residue that the next one refers to.
    int prev_o3 = 0, prev_c3 = 0, prev_c4 = 0;
    float prev_eps = 0.0f, prev_zeta = 0.0f;
    for (int i = 0; i < count - 1; ++i) {
        z.residue = i;
        const Torsions t = form_torsions(form, codes[i]);
        const SugarSet s = sugar_set(t.set);
        int p = 0, o5 = 0, prev = 0;
        if (i == 0) {
            const int op3 = z.add_zmat_row(ZO, 0.0f, 0.0f, 0.0f, 0, 0, 0, "OP3");
            p = z.add_zmat_row(ZP, 1.61f, 0.0f, 0.0f, op3, 0, 0, "P");
            o5 = z.add_zmat_row(ZO, 1.61f, 104.0f, 0.0f, p, op3, 0, "O5'");
            prev = op3;
        } else {
            p = z.add_zmat_row(ZP, 1.61f, 116.0f, prev_eps, prev_o3, prev_c3, prev_c4, "P");
            o5 = z.add_zmat_row(ZO, 1.61f, 104.0f, prev_zeta, p, prev_o3, prev_c3, "O5'");
            prev = prev_o3;
        }
        const int c5 = z.add_zmat_row(ZC, 1.42f, 116.0f, t.alpha, o5, p, prev, "C5'");
        z.add_zmat_row(ZH, 1.09f, 109.5f, t.beta + 120.0f, c5, o5, p, "H5'");
        z.add_zmat_row(ZH, 1.09f, 109.5f, t.beta - 120.0f, c5, o5, p, "H5''");
        const int c4 = z.add_zmat_row(ZC, 1.532f, 108.0f, t.beta, c5, o5, p, "C4'");
        z.add_zmat_row(ZH, 1.09f, 109.5f, t.gamma + 120.0f, c4, c5, o5, "H4'");
        const int o4 = z.add_zmat_row(ZO, 1.46f, 108.9f, t.gamma - 120.0f, c4, c5, o5, "O4'");
        const int c1 = z.add_zmat_row(ZC, 1.42f, 109.8f, s.a, o4, c4, c5, "C1'");
        z.add_zmat_row(ZH, 1.09f, 109.8f, s.b, c1, o4, c4, "H1'");
        const int c3 = z.add_zmat_row(ZC, 1.53f, 115.9f, t.gamma, c4, c5, o5, "C3'");
        z.add_zmat_row(ZH, 1.09f, 109.5f, t.delta - 120.0f, c3, c4, c5, "H3'");
        const int c2 = z.add_zmat_row(ZC, 1.53f, 102.9f, t.delta + s.c, c3, c4, c5, "C2'");
        // The two other substituents of C2' stand at +-120 degrees from C1'
        // about C3'-C2' (the sugar sets' fixed dihedrals from C4' put H2''
        // of the B form 1.4 A from C1').
        z.add_zmat_row(ZH, 1.09f, 109.5f, 120.0f, c2, c3, c1, "H2'");
        if (!rna) {
            z.add_zmat_row(ZH, 1.09f, 109.5f, -120.0f, c2, c3, c1, "H2''");
        } else {
            const int o2 = z.add_zmat_row(ZO, 1.42f, 112.5f, -120.0f, c2, c3, c1, "O2'");
            z.add_zmat_row(ZH, 0.98f, 109.5f, 180.0f, o2, c2, c3, "HO2'");
        }
        const int o3 = z.add_zmat_row(ZO, 1.42f, 112.5f, t.delta, c3, c4, c5, "O3'");
        z.add_zmat_row(ZO, 1.42f, 106.5f, t.alpha + 120.0f, p, o5, c5, "OP1");
        z.add_zmat_row(ZO, 1.62f, 106.5f, t.alpha - 120.0f, p, o5, c5, "OP2");
        z.add_base_atoms(codes[i], c1, o4, c2, t.chi);
        prev_o3 = o3;
        prev_c3 = c3;
        prev_c4 = c4;
        prev_eps = t.epsilon;
        prev_zeta = t.zeta;
    }
}

int build_nucleic_acid(int count, int kind, int form, const int* codes)
{
    std::vector<NaZmatRow> rows;
    std::vector<NaRowName> names;
    nucleic_zmatrix(count, kind, form, codes, rows, &names);
    const int n = static_cast<int>(rows.size());
    if (n == 0)
        return 0;
    std::vector<float> r(n), a(n), d(n), x(n), y(n), z(n);
    std::vector<int> na(n), nb(n), nc(n);
    for (int i = 0; i < n; ++i) {
        r[i] = rows[i].bond;
        a[i] = rows[i].angle;
        d[i] = rows[i].dihedral;
        na[i] = rows[i].na;
        nb[i] = rows[i].nb;
        nc[i] = rows[i].nc;
    }
    zmat_to_cart(n, r.data(), a.data(), d.data(), na.data(), nb.data(), nc.data(), x.data(), y.data(), z.data());

    const int first = natom + 1;
    // The strand is a chain of its own, its residues numbered from 1 at the 5' end.
    const char chain = free_pdb_chain();
    int ok = 1;
    for (int i = 0; i < n; ++i) {
        Status why;
        const int id = makeatom_fftype(rows[i].type, FF_QFX, x[i], y[i], z[i], "", why);
        if (id < 0) {
            show_status(why);
            show_error("Error adding new atom", "Error");
            ok = 0;
            break;
        }
        const int base = codes[names[i].residue];
        static const int rescodes[] = {0, RES_A, RES_T, RES_C, RES_G, 0, 0, 0, RES_U};
        label_built_atom(id, names[i].name, nucleotide_resname(base), chain, names[i].residue + 1, false,
                         base >= 1 && base <= 8 ? rescodes[base] : 0);
    }
    if (natom < first)
        return 0;
    perceive_bonds(first, natom);

    // Phosphates of this strand: the short P-O is the double bond, a singly
    // bonded oxygen farther away is anionic. Phosphorus atoms of structures
    // already present are left as they are.
    for (int p = first; p <= natom; ++p) {
        if (atoms[p].atnum != 15)
            continue;
        for (int s = 0; s < 4; ++s) {
            const int o = atoms[p].iat[s];
            if (o <= 0)
                continue;
            const double dx = atoms[o].x - atoms[p].x, dy = atoms[o].y - atoms[p].y, dz = atoms[o].z - atoms[p].z;
            const float dist = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
            if (dist <= 1.45f) {
                if (bond_order(p, o) < 2)
                    make_bond(p, o, 2);
            } else if ((atoms[o].iat[0] != 0) + (atoms[o].iat[1] != 0) == 1) {
                store_fftypes(o, 42, 0, 0, 0, 0);
            }
        }
    }
    return ok;
}

void parse_base_sequence(const char* text, std::vector<int>& codes, std::string* refused)
{
    for (const char* p = text; p != nullptr && *p != '\0'; ++p) {
        int code = 0, res = 0;
        switch (*p) {
        case 'A': case 'a': code = BASE_A; res = RES_A; break;
        case 'T': case 't': code = BASE_T; res = RES_T; break;
        case 'C': case 'c': code = BASE_C; res = RES_C; break;
        case 'G': case 'g': code = BASE_G; res = RES_G; break;
        case 'U': case 'u': code = BASE_U; res = RES_U; break;
        default:
            if (refused != nullptr && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
                refused->push_back(*p);
            continue;
        }
        codes.push_back(code);
        if (reslist.count < MAXRES) {
            const int k = reslist.count++;
            reslist.index[k] = k + 1;
            reslist.restype[k] = res;
            reslist.first_atom[k] = natom;
        }
    }
}

std::vector<int> complementary_codes(const std::vector<int>& codes, int kind)
{
    std::vector<int> out;
    out.reserve(codes.size());
    for (auto it = codes.rbegin(); it != codes.rend(); ++it) {
        switch (*it) {
        case BASE_A: out.push_back(kind == STRAND_RNA ? BASE_U : BASE_T); break;
        case BASE_T: out.push_back(BASE_A); break;
        case BASE_C: out.push_back(BASE_G); break;
        case BASE_G: out.push_back(BASE_C); break;
        default: out.push_back(BASE_A); break;   // U pairs with A
        }
    }
    return out;
}

namespace {

// Parsed codes of the palette's text; a message names what was skipped.
bool parse_for_build(const char* text, std::vector<int>& codes)
{
    std::string refused;
    parse_base_sequence(text, codes, &refused);
    if (!refused.empty()) {
        char msg[200];
        std::snprintf(msg, sizeof msg, "These characters are not bases and were skipped: %.120s", refused.c_str());
        show_error(msg, "Nucleosides");
    }
    if (codes.size() > static_cast<std::size_t>(MAX_STRAND_BASES)) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "A strand holds at most %d bases; the sequence has %d.", MAX_STRAND_BASES,
                      static_cast<int>(codes.size()));
        show_error(msg, "Nucleosides");
        return false;
    }
    return !codes.empty();
}

void finish_strands()
{
    show_status(type_atoms());
    show_status(add_hydrogens());
    name_all_new_hydrogens();   // HO3' at the 3' end
    if (hbondopt == 1)
        mark_hbond_donors();
    toolstate.hydrogens = 1;
}

int strand_kind(int kind) { return kind == 1 ? STRAND_RNA : STRAND_DNA; }

} // namespace

int build_single_strand(const char* text, int kind, int helix)
{
    clear_residues();
    std::vector<int> codes;
    if (!parse_for_build(text, codes) || helix < HELIX_A || helix > HELIX_Z)
        return 0;
    codes.push_back(0);   // the entry after the last base, not built
    const int ok = build_nucleic_acid(static_cast<int>(codes.size()), strand_kind(kind), helix, codes.data());
    finish_strands();
    return ok;
}

int build_unpaired_strands(const char* text, int kind, int helix, StrandPair* sp)
{
    std::vector<int> codes;
    if (!parse_for_build(text, codes) || helix < HELIX_A || helix > HELIX_Z)
        return 0;
    const int n = static_cast<int>(codes.size());
    const int sk = strand_kind(kind);
    sp->start = natom + 1;
    sp->codes1 = codes;
    sp->codes2 = complementary_codes(codes, sk);
    std::vector<int> first = codes, second = sp->codes2;
    first.push_back(0);
    second.push_back(0);
    if (!build_nucleic_acid(n + 1, sk, helix, first.data()))
        return 0;
    const int end1 = natom;
    if (!build_nucleic_acid(n + 1, sk, helix, second.data()))
        return 0;

    // The second strand is a substructure of its own (and of no other), set
    // aside before the pairing moves both.
    int k = -1;
    for (int s = 1; s < MAXSUBSTR && k < 0; ++s)
        if (!substr.used[s])
            k = s;
    if (k < 0) {
        show_error("All 32 substructures are in use; the second strand cannot be paired", "Nucleosides");
        return 0;
    }
    substr.used[0] = 1;
    substr.used[k] = 1;
    for (int i = sp->start; i <= natom; ++i) {
        if (i <= end1) {
            atoms[i].substr = 1u;
            continue;
        }
        atoms[i].substr = 1u << k;
        atoms[i].x += 1.5;
        atoms[i].y += 1.5;
        atoms[i].z -= 1.5;
    }
    sp->body = k;
    return 1;
}

int build_double_strand(const char* text, int kind, int helix)
{
    StrandPair sp;
    if (!build_unpaired_strands(text, kind, helix, &sp))
        return 0;
    pair_strands(static_cast<int>(sp.codes1.size()), helix, sp.codes1.data(), sp.codes2.data(), sp.body, sp.start);
    finish_strands();
    selected[1] = 0;
    return 1;
}
