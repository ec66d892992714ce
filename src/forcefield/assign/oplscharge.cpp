// OPLS-AA charges from environment patterns: each atom's surroundings are
// written as a short text (element symbols, lower case for pi atoms; "[...]"
// ring members in canonical order; "=" and "#" before double and triple
// partners; "(...)" the second shell) and the pair (type, pattern) looked up
// in oplschrgprm, from the most detailed pattern down to "ALL"; a saturated
// carbon's last pattern is its number of hydrogens.
//
// The file holds, family by family, the functions that recognise a group
// and name it by a key (an acyl group's "coor", an amine's "nh2"), and at
// its end one ordered table of rules (rules()): for the elements a rule
// serves (a hydrogen's rules by its parent), the key of the atom and the
// row pattern the key goes into ("N(*)", "HC*"); one loop (describe())
// walks the table for each atom until a row is found. The last rule of each
// element describes the atom by its ring and first shell.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "forcefield/assign/kcharge.h"
#include "forcefield/params/estimated.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/typerings.h"
#include "model/atoms.h"
#include "model/elements.h"

namespace {

constexpr int MAXNEIGHBORS = 4;   // atoms written per shell

struct Neighbor {
    int atom;
    int atnum;
    int order;   // 2 or 3; every other order is 0
};
using Shell = std::vector<Neighbor>;

Atom& atom(int i) { return atoms[static_cast<std::size_t>(i)]; }

int recorded_order(int bo) { return bo == 2 || bo == 3 ? bo : 0; }

// Highest atomic number first; equal ones keep their slot order.
void sort_shell(Shell& s)
{
    std::stable_sort(s.begin(), s.end(), [](const Neighbor& a, const Neighbor& b) { return a.atnum > b.atnum; });
    if (s.size() > MAXNEIGHBORS)
        s.resize(MAXNEIGHBORS);
}

bool heavy(int i) { return atom(i).atnum > 1; }   // no hydrogens, no lone pairs

// First shell of x: its heavy neighbours, coordinated bonds left out.
Shell first_shell(int x)
{
    Shell s;
    if (x <= 0)
        return s;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(x).iat[k];
        if (y == 0 || atom(x).bo[k] == 9 || !heavy(y))
            continue;
        s.push_back({y, atom(y).atnum, recorded_order(atom(x).bo[k])});
    }
    sort_shell(s);
    return s;
}

// Second shell: the heavy neighbours of y other than the centre x.
Shell second_shell(int x, int y)
{
    Shell s;
    if (y <= 0)
        return s;
    for (int k = 0; k < MAXIAT; ++k) {
        const int z = atom(y).iat[k];
        if (z == 0 || z == x || !heavy(z))
            continue;
        s.push_back({z, atom(z).atnum, recorded_order(atom(y).bo[k])});
    }
    sort_shell(s);
    return s;
}

std::string plain(int x) { return element_symbol(atom(x).atnum - 1); }

// A pi atom as the lower-case first letter of its symbol.
std::string lower(int x)
{
    std::string s = plain(x);
    if ((atom(x).flags & AF_PI) != 0 && !s.empty())
        return std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(s[0]))));
    return s;
}

std::string lower_all(const Shell& s)
{
    std::string out;
    for (const Neighbor& n : s)
        out += lower(n.atom);
    return out;
}

std::string mark(int order) { return order == 2 ? "=" : order == 3 ? "#" : ""; }

// The ring from the centre in canonical order (5- and 6-rings): of the two
// directions from the centre, the one with the higher atomic number at the
// first place where they differ.
std::vector<int> canonical_ring(int centre, const int* ring, int size)
{
    std::vector<int> fwd(static_cast<std::size_t>(size));
    int start = 0;
    for (int k = 0; k < size; ++k)
        if (ring[k] == centre)
            start = k;
    for (int k = 0; k < size; ++k)
        fwd[static_cast<std::size_t>(k)] = ring[(start + k) % size];
    std::vector<int> rev(static_cast<std::size_t>(size));
    rev[0] = fwd[0];
    for (int k = 1; k < size; ++k)
        rev[static_cast<std::size_t>(k)] = fwd[static_cast<std::size_t>(size - k)];
    for (int k = 0; k < size; ++k) {
        const int a = atom(fwd[static_cast<std::size_t>(k)]).atnum, b = atom(rev[static_cast<std::size_t>(k)]).atnum;
        if (a != b)
            return a > b ? fwd : rev;
    }
    return fwd;
}

// With `mark_nh`, a pi nitrogen with three bonds (a pyrrole-type ring
// nitrogen) is written "h", so that the carbons on either side of an
// imidazole's or a pyrazole's hydrogen-bearing nitrogen differ.
std::string ring_members(int centre, int size, bool mark_nh = false, int index = 0)
{
    int r[6] = {};
    get_atom_ring(centre, size, index, r);
    const std::vector<int> c = canonical_ring(centre, r, size);
    std::string out = "[";
    for (std::size_t k = 1; k < c.size(); ++k) {
        const int x = c[k];
        const bool nh = mark_nh && atom(x).atnum == 7 && (atom(x).flags & AF_PI) != 0 &&
                        std::count_if(atom(x).iat, atom(x).iat + MAXIAT, [](int y) { return y != 0; }) == 3;
        out += nh ? std::string("h") : lower(x);
    }
    return out + "]";
}

bool in_ring(int x, const int* r, int size) { return std::find(r, r + size, x) != r + size; }

// Exocyclic first-shell atoms of a ring centre, "=" before a double partner.
std::string exocyclic(int centre, const Shell& n1, int size = 6, int index = 0)
{
    int r[6] = {};
    get_atom_ring(centre, size, index, r);
    std::string out;
    for (const Neighbor& n : n1)
        if (!in_ring(n.atom, r, size))
            out += (n.order == 2 ? "=" : "") + lower(n.atom);
    return out;
}

// The 3-ring part: the two other members in stored order, then the first
// shell outside the ring; symbols by the given form.
std::string ring3_part(int centre, const Shell& n1, std::string (*form)(int))
{
    int r[3] = {};
    get_atom_ring(centre, 3, 0, r);
    std::string out = "[";
    for (int k = 0; k < 3; ++k)
        if (r[k] != centre)
            out += form(r[k]);
    out += "]";
    for (const Neighbor& n : n1)
        if (!in_ring(n.atom, r, 3))
            out += form(n.atom);
    return out;
}

bool any_order(const Shell& s, int order)
{
    return std::any_of(s.begin(), s.end(), [order](const Neighbor& n) { return n.order == order; });
}

// The shell written with its second shells: y, then "(" marks and atoms ")".
std::string with_second_shells(int v, const Shell& n1, std::size_t limit)
{
    std::string out;
    for (std::size_t k = 0; k < n1.size() && k < limit; ++k) {
        const int y = n1[k].atom;
        out += lower(y);
        const Shell x = second_shell(v, y);
        if (x.empty())
            continue;
        out += "(";
        for (const Neighbor& z : x)
            out += mark(z.order) + lower(z.atom);
        out += ")";
    }
    return out;
}

// True when x is a carbon triple-bonded to a nitrogen.
bool nitrile_carbon(int x)
{
    if (atom(x).atnum != 6)
        return false;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(x).iat[k];
        if (y != 0 && atom(x).bo[k] == 3 && atom(y).atnum == 7)
            return true;
    }
    return false;
}

// The OPLS-AA type of the nitrogen an azide binds to its substituent: it
// carries no charge, so its carbon keeps the hydrocarbon value.
constexpr int AZIDE_N_ON_R = 94;

// The last resort of a saturated carbon: its hydrogens as "H" and their
// number, then "(x)" when it is bonded to a heteroatom other than an azide's
// (whose group's charge its carbons would share) or an aromatic ring's, else
// "(cn)" when bonded to a nitrile carbon, else "(ar)" when bonded to an
// aromatic atom.
std::string hydrogen_count(int v)
{
    int h = 0;
    bool hetero = false, aromatic = false, nitrile = false;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(v).iat[k];
        if (y == 0 || atom(v).bo[k] == 9)
            continue;
        const int z = atom(y).atnum;
        h += z == 1;
        const bool arom = (atom(y).flags & AF_AROM) != 0;
        hetero = hetero || (z != 1 && z != 6 && atom(y).type != AZIDE_N_ON_R && !arom);
        aromatic = aromatic || arom;
        nitrile = nitrile || nitrile_carbon(y);
    }
    return "H" + std::to_string(h) + (hetero ? "(x)" : nitrile ? "(cn)" : aromatic ? "(ar)" : "");
}

// OPLS-AA types of the heteroatoms whose saturated carbons carry a share of
// their group's charge by the carbon's number of hydrogens, and of the
// oxygens of carboxylic acids, esters and carboxylates.
constexpr int ALCOHOL_O = 44, ETHER_O = 47, AMINE_N = 53, RING_AMINE_N = 58, THIOL_S = 68, SULFIDE_S = 69;
constexpr int AMMONIUM_N = 56;   // alkylammonium cations
constexpr int ACID_OH = 46, CARBONYL_O = 49, CARBOXYLATE_O = 50, ESTER_O = 98;

bool paired_heteroatom(int x);   // bonds between heteroatoms

// True when x is a carbon with no double, triple or aromatic bond.
bool saturated_carbon(int x)
{
    if (paired_heteroatom(x))   // bonds between heteroatoms: the partner seen as an alkyl carbon
        return true;
    if (atom(x).atnum != 6 || (atom(x).flags & (AF_PI | AF_AROM)) != 0)
        return false;
    for (int k = 0; k < MAXIAT; ++k)
        if (atom(x).iat[k] != 0 && (atom(x).bo[k] == 2 || atom(x).bo[k] == 3))
            return false;
    return true;
}

// ---- thiocarbonyls -------------------------------------------------------
// A sulfur double-bonded to carbon c and bonded to nothing else: a
// thiocarbonyl's, whose C=S takes the charges of the C=O group it stands
// for (thioketones, thioamides, thioureas, thionoesters).
bool thiocarbonyl_slot(int c, int k)
{
    const int s = atom(c).iat[k];
    return s != 0 && atom(c).bo[k] == 2 && atom(s).atnum == 16 && first_shell(s).size() == 1;
}
// ---- end of thiocarbonyls ------------------------------------------------

// ---- phenyl esters ------------------------------------------------------
// True when x is a carbon of a benzene ring (an aromatic 6-ring of carbons).
bool benzene_carbon(int x)
{
    return atom(x).atnum == 6 && (atom(x).flags & AF_AROM) != 0 && count_atom_rings(6, x) > 0 &&
           ring_members(x, 6) == "[ccccc]";
}
// ---- end of phenyl esters -----------------------------------------------

// ---- dithio acids and dithiocarboxylates ----
// The sulfur of carbon c's slot k bonded to c alone by a single bond, or to
// c and one hydrogen: 1 a thiolate's, 2 a thiol's; else 0.
int acid_sulfur(int c, int k)
{
    const int s = atom(c).iat[k];
    if (s == 0 || atom(c).bo[k] != 1 || atom(s).atnum != 16)
        return 0;
    int heavy = 0, h = 0;
    for (int j = 0; j < MAXIAT; ++j) {
        const int y = atom(s).iat[j];
        if (y == 0)
            continue;
        ++(atom(y).atnum == 1 ? h : heavy);
    }
    return heavy == 1 && h == 0 ? 1 : heavy == 1 && h == 1 && atom(s).type == THIOL_S ? 2 : 0;
}

std::string acyl_group(int c);

// The group of a dithio acid's thiol sulfur or a dithiocarboxylate's
// thiolate sulfur s (bonded by a single bond to the carbon alone, besides a
// thiol's hydrogen): acyl_group's "cooh" or "coo"; else empty.
std::string dithio_acid_group(int s)
{
    const Shell n1 = first_shell(s);
    if (atom(s).atnum != 16 || n1.size() != 1 || n1[0].order != 0)
        return "";
    const std::string g = acyl_group(n1[0].atom);
    return g == "cooh" || g == "coo" ? g : "";
}

// "cooh" for a dithio acid's thiol sulfur.
std::string dithio_thiol_key(int s)
{
    return atom(s).type == THIOL_S && dithio_acid_group(s) == "cooh" ? "cooh" : "";
}

// ---- end of dithio acids and dithiocarboxylates ----

// The acid or carbonyl group of carbon c: "coo" a carboxylate (two
// carboxylate oxygens, or a dithiocarboxylate's thiocarbonyl and thiolate
// sulfurs), "cooh" a carboxylic acid (or a dithio acid, C(=S)SH), "coor"
// an ester whose alkoxy oxygen binds a saturated carbon, "co" a ketone and
// "cho" an aldehyde (a C=O carbon with only carbons and hydrogens besides,
// by single bonds); empty for any other carbon. A dithio acid's or
// dithiocarboxylate's third neighbour is a hydrogen or a carbon, on an
// aromatic ring only a benzene ring's.
std::string acyl_group(int c)
{
    if (c <= 0 || atom(c).atnum != 6)
        return "";
    int anion = 0, carbonyl = 0, acid = 0, ester = 0, aryl_ester = 0;
    int thione = 0, thiolate = 0, thiol = 0, other = 0;   // dithio acids and dithiocarboxylates
    for (int k = 0; k < MAXIAT; ++k) {
        const int o = atom(c).iat[k];
        carbonyl += thiocarbonyl_slot(c, k);   // thiocarbonyls
        thione += thiocarbonyl_slot(c, k);
        const int sulfur = acid_sulfur(c, k);
        thiolate += sulfur == 1;
        thiol += sulfur == 2;
        const bool aromatic = o != 0 && (atom(o).flags & AF_AROM) != 0;
        other += o != 0 && atom(c).bo[k] != 9 && !thiocarbonyl_slot(c, k) && sulfur == 0 &&
                 !(atom(c).bo[k] == 1 && (atom(o).atnum == 1 || atom(o).atnum == 6) &&
                   (!aromatic || benzene_carbon(o)));
        if (o == 0 || atom(o).atnum != 8 || atom(c).bo[k] == 9)
            continue;
        const int t = atom(o).type;
        anion += t == CARBOXYLATE_O;
        carbonyl += t == CARBONYL_O && atom(c).bo[k] == 2;
        acid += t == ACID_OH;
        if ((t == ETHER_O || t == ESTER_O) && atom(c).bo[k] == 1)
            for (int j = 0; j < MAXIAT; ++j) {
                const int r = atom(o).iat[j];
                ester += r != 0 && r != c && atom(o).bo[j] == 1 && saturated_carbon(r);
                aryl_ester += r != 0 && r != c && atom(o).bo[j] == 1 && benzene_carbon(r);   // phenyl esters
            }
    }
    if (anion == 2)
        return "coo";
    if (thione == 1 && thiolate + thiol == 1 && other == 0)   // dithio acids and dithiocarboxylates
        return thiolate == 1 ? "coo" : "cooh";
    if (carbonyl == 1 && acid == 1 && ester == 0)
        return "cooh";
    if (carbonyl == 1 && acid == 0 && ester == 1)
        return "coor";
    if (carbonyl == 1 && acid == 0 && ester == 0 && aryl_ester == 1 && anion == 0)
        return "coar";   // phenyl esters
    if (carbonyl != 1 || acid + ester + anion > 0)
        return "";
    // a ketone or an aldehyde: besides its oxygen, only hydrogens and carbons
    int nh = 0, nc = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(c).iat[k];
        if (y == 0 || atom(c).bo[k] == 9 || atom(y).atnum == 8 || thiocarbonyl_slot(c, k))
            continue;
        if (atom(c).bo[k] != 1 || (atom(y).atnum != 1 && atom(y).atnum != 6))
            return "";
        nh += atom(y).atnum == 1;
        nc += atom(y).atnum == 6;
    }
    return nh + nc != 2 ? "" : nc == 2 ? "co" : "cho";
}

// "ar" for each aromatic ring atom bonded to carbon c.
std::string aryl_marks(int c)
{
    std::string out;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(c).iat[k];
        if (y != 0 && atom(c).bo[k] != 9 && (atom(y).flags & AF_AROM) != 0)
            out += "ar";
    }
    return out;
}

// An acyl group's carbon: its group in parentheses, then "ar" for each
// aromatic ring atom on it, e.g. "(coor)".
std::string acyl_carbon_key(int c)
{
    const std::string g = acyl_group(c);
    return g.empty() ? "" : "(" + g + ")" + aryl_marks(c);
}

// The group of heteroatom y seen from its carbon v: "oh" an alcohol, "or" a
// dialkyl ether, "sh" a thiol, "sr" a dialkyl sulfide, "nh2", "nh" and "n"
// the primary, secondary and tertiary alkyl amines; empty for any other
// (y bonded to anything but hydrogens and saturated carbons); "nh3p",
// "nh2p", "nhp" and "np" the alkylammonium cations RNH3+, R2NH2+, R3NH+
// and R4N+.
std::string hetero_group(int y)
{
    int h = 0, c = 0;
    bool ester = false;
    for (int k = 0; k < MAXIAT; ++k) {
        const int z = atom(y).iat[k];
        if (z == 0 || atom(y).bo[k] == 9)
            continue;
        if ((atom(y).type == ETHER_O || atom(y).type == ESTER_O) && !ester && acyl_group(z) == "coor") {
            ester = true;
            continue;
        }
        if (atom(y).bo[k] != 1 || !(atom(z).atnum == 1 || saturated_carbon(z)))
            return "";
        h += atom(z).atnum == 1;
        c += atom(z).atnum == 6 || paired_heteroatom(z);   // bonds between heteroatoms
    }
    switch (atom(y).type) {
    case ALCOHOL_O: return h == 1 && c == 1 ? "oh" : "";
    case ETHER_O:
    case ESTER_O: return h == 0 && c == (ester ? 1 : 2) ? (ester ? "ocor" : "or") : "";
    case THIOL_S: return h == 1 && c == 1 ? "sh" : "";
    case SULFIDE_S: return h == 0 && c == 2 ? "sr" : "";
    case AMINE_N: return h + c == 3 ? (h == 2 ? "nh2" : h == 1 ? "nh" : "n") : "";
    case RING_AMINE_N: return h + c == 3 && h < 2 ? (h == 1 ? "nh" : "n") : "";
    case AMMONIUM_N:   // alkylammonium cations
        return h + c == 4 ? (h == 3 ? "nh3p" : h == 2 ? "nh2p" : h == 1 ? "nhp" : "np") : "";
    default: return "";
    }
}

std::string substituent_group(int y);
std::string imine_carbon(int c);   // imines
bool neutral_amidine_carbon(int c);   // neutral amidines and guanidines
std::string amidine_n(int n);
std::string nitro_group(int n);
std::string unsat_sulfide(int s, int* partner = nullptr);   // sulfides with an unsaturated partner
bool thioester_carbon(int c);   // sulfides with an unsaturated partner
int hydrogens_on(int x);

// ---- alkyl carbons on a neutral acyl group ------------------------------
std::string amide_carbon_group(int c);
// True when c is the carbonyl carbon of a group that is neutral by itself
// when an alkyl carbon with the hydrocarbon's charges stands on it: a
// carboxylic acid, an alkyl ester, a ketone, an aldehyde, an amide or a
// thioester (not on an aromatic ring). An alkyl carbon between such a carbon and a
// heteroatom group (an amino acid's alpha carbon) takes the heteroatom
// group's share as if the carbonyl carbon were an alkyl carbon.
bool neutral_acyl_carbon(int c)
{
    if (c <= 0 || atom(c).atnum != 6 || !aryl_marks(c).empty())
        return false;
    const std::string g = acyl_group(c);
    return g == "cooh" || g == "coor" || g == "co" || g == "cho" || amide_carbon_group(c) == "con" ||
           thioester_carbon(c);   // sulfides with an unsaturated partner
}
// ---- end of alkyl carbons on a neutral acyl group ------------------------

// ---- zwitterion alpha carbons -----------------------------------------------
// An alkylammonium group and a carboxylate on one saturated carbon (an
// amino acid's zwitterion): "zw" and the ammonium's group, e.g. "zwnh3p";
// else empty. The carbon carries what makes the two groups neutral
// together, also in a cyclopropane ring, whose other carbons are neutral
// with their hydrogens.
std::string zwitterion_group(int v)
{
    if (!saturated_carbon(v))
        return "";
    std::string ammonium;
    int carboxylates = 0;
    for (const Neighbor& y : first_shell(v)) {
        if (y.atnum == 7 && atom(y.atom).type == AMMONIUM_N) {
            if (!ammonium.empty() || (ammonium = hetero_group(y.atom)).empty())
                return "";
        } else if (y.atnum == 6 && acyl_group(y.atom) == "coo") {
            ++carboxylates;
        } else if (y.atnum != 6 || !saturated_carbon(y.atom)) {
            return "";
        }
    }
    return carboxylates == 1 && !ammonium.empty() ? "zw" + ammonium : "";
}
// ---- end of zwitterion alpha carbons ------------------------------------

// True when the six atoms of r are aromatic carbons.
bool benzene_ring(const int* r)
{
    return std::all_of(r, r + 6, [](int y) { return atom(y).atnum == 6 && (atom(y).flags & AF_AROM) != 0; });
}

bool in_benzene_ring(int x);   // heteroaromatic rings fused to a benzene ring

// The group of heteroatom y as a carbon on it sees it (hetero_group, else
// substituent_group); else empty.
std::string heteroatom_group(int y)
{
    const std::string g = hetero_group(y);
    return g.empty() ? substituent_group(y) : g;
}

// A saturated carbon outside three-rings bonded to hydrogens, saturated
// carbons (or carbonyl carbons of neutral acyl groups) and one heteroatom
// of a group above: "H" and its number of hydrogens, then the group in parentheses, e.g. "H2(or)"; else empty.
// A benzylic carbon (one neighbour a benzene-ring carbon) adds "ar", e.g.
// benzyl alcohol's "H2(oh)ar".
std::string alpha_group(int v)
{
    if (const std::string zw = zwitterion_group(v); !zw.empty())
        return "H" + std::to_string(hydrogens_on(v)) + "(" + zw + ")";   // zwitterion alpha carbons
    if (!saturated_carbon(v) || count_atom_rings(3, v) > 0)
        return "";
    int h = 0;
    bool aryl = false;   // benzylic carbons
    std::string group;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(v).iat[k];
        if (y == 0 || atom(v).bo[k] == 9)
            continue;
        const int z = atom(y).atnum;
        if (z == 1) {
            ++h;
        } else if (z != 6) {
            if (!group.empty())
                return "";
            group = heteroatom_group(y);
            if (group.empty())
                group = unsat_sulfide(y);   // sulfides with an unsaturated partner
            if (group.empty())
                return "";
        } else if (!saturated_carbon(y) && !neutral_acyl_carbon(y)) {   // alkyl carbons on a neutral acyl group
            if (!aryl && (atom(y).flags & AF_AROM) != 0 && in_benzene_ring(y)) {
                aryl = true;   // benzylic carbons
                continue;
            }
            if (!group.empty())
                return "";
            if (acyl_group(y) == "coo")
                group = "coo";
            else if (!imine_carbon(y).empty())
                group = "cim";   // imines
            else if (neutral_amidine_carbon(y))
                group = "camd";   // neutral amidines
            else
                return "";
        }
    }
    return group.empty() ? "" : "H" + std::to_string(h) + "(" + group + ")" + (aryl ? "ar" : "");
}

// ---- carbons between two heteroatom groups ---------------------------------
// A saturated carbon outside three-rings bonded to hydrogens, saturated
// carbons (or carbonyl carbons of neutral acyl groups) and two heteroatoms
// of the groups alpha_group names (an aminal's, an N,O- or N,S-acetal's
// carbon): "H" and its number of hydrogens, then both groups in sorted
// order, each in parentheses, e.g. "H1(n)(n)" for a CH on two dimethylamino
// groups; else empty.
std::string alpha_pair_group(int v)
{
    if (!saturated_carbon(v) || count_atom_rings(3, v) > 0)
        return "";
    std::vector<std::string> groups;
    for (const Neighbor& y : first_shell(v)) {
        if (y.atnum == 6) {
            if (!saturated_carbon(y.atom) && !neutral_acyl_carbon(y.atom))
                return "";
            continue;
        }
        const std::string group = heteroatom_group(y.atom);
        if (group.empty() || groups.size() == 2)
            return "";
        groups.push_back(group);
    }
    if (groups.size() != 2)
        return "";
    std::sort(groups.begin(), groups.end());
    return "H" + std::to_string(hydrogens_on(v)) + "(" + groups[0] + ")(" + groups[1] + ")";
}
// ---- end of carbons between two heteroatom groups --------------------------

// ---- benzylic carbons ----------------------------------------------------
// The group of a benzylic carbon c as its benzene-ring carbon sees it:
// "bz" and the group of alpha_group, e.g. "bzoh" for benzyl alcohol's
// CH2OH; else empty.
std::string benzylic_group(int c)
{
    if (c <= 0 || !saturated_carbon(c))
        return "";
    const std::string g = alpha_group(c);
    const std::size_t open = g.find('('), close = g.rfind(')');
    if (g.size() < 2 || g.compare(g.size() - 2, 2, "ar") != 0 || open == std::string::npos || close == std::string::npos)
        return "";
    return "bz" + g.substr(open + 1, close - open - 1);
}
// ---- end of benzylic carbons ----------------------------------------------

// True when oxygen o is bonded to a carboxylic acid's carbon.
bool acid_hydroxyl(int o)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atom(o).iat[k] != 0 && atom(o).bo[k] != 9 && acyl_group(atom(o).iat[k]) == "cooh")
            return true;
    return false;
}

// "cooh" for a carboxylic acid's hydroxyl oxygen.
std::string acid_hydroxyl_key(int o) { return atom(o).type == ACID_OH && acid_hydroxyl(o) ? "cooh" : ""; }

// The acid or carbonyl group of an oxygen's carbon, else empty.
std::string oxygen_acyl_group(int v)
{
    for (int k = 0; k < MAXIAT; ++k) {
        const int c = atom(v).iat[k];
        if (c == 0 || atom(v).bo[k] == 9)
            continue;
        if (const std::string g = acyl_group(c); !g.empty())
            return g;
    }
    return "";
}

// OPLS-AA types of an amide's nitrogen and of an aromatic ring carbon.
constexpr int AMIDE_N = 55, AROMATIC_C = 7;

// True when c is a carbon double-bonded to a carbonyl oxygen.
bool carbonyl_carbon(int c)
{
    if (c <= 0 || atom(c).atnum != 6)
        return false;
    for (int k = 0; k < MAXIAT; ++k) {
        const int o = atom(c).iat[k];
        if (o != 0 && atom(c).bo[k] == 2 && atom(o).type == CARBONYL_O)
            return true;
        if (thiocarbonyl_slot(c, k))   // thiocarbonyls
            return true;
    }
    return false;
}

// True when x is an aromatic carbon in a 5- or 6-ring.
bool aryl_carbon(int x)
{
    return atom(x).atnum == 6 && (atom(x).flags & AF_AROM) != 0 &&
           count_atom_rings(6, x) + count_atom_rings(5, x) > 0;
}

std::string sulfonyl_group(int x);

// The neighbours of a nitrogen n by single bonds: hydrogens, carbonyl
// carbons, sulfonamide sulfurs, saturated carbons and aromatic ring carbons;
// `other` counts any other neighbour or bond.
struct NitrogenCensus {
    int h = 0, acyl = 0, sulfonyl = 0, alkyl = 0, aryl = 0, other = 0;
};

NitrogenCensus nitrogen_census(int n)
{
    NitrogenCensus r;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(n).iat[k];
        if (y == 0 || atom(n).bo[k] == 9)
            continue;
        if (atom(n).bo[k] != 1)
            ++r.other;
        else if (atom(y).atnum == 1)
            ++r.h;
        else if (carbonyl_carbon(y))
            ++r.acyl;
        else if (sulfonyl_group(y) == "so2n")
            ++r.sulfonyl;
        else if (saturated_carbon(y))
            ++r.alkyl;
        else if (aryl_carbon(y))
            ++r.aryl;
        else
            ++r.other;
    }
    return r;
}

// ---- N-aryl thioamides ----
// The typing's aniline nitrogen, which an N-aryl thioamide's or thiourea's
// nitrogen carries.
constexpr int ANILINE_N = 54;

// True when nitrogen n is bonded by a single bond to a thiocarbonyl carbon.
bool thioamide_n(int n)
{
    for (int k = 0; k < MAXIAT; ++k) {
        const int c = atom(n).iat[k];
        if (c == 0 || atom(n).bo[k] != 1 || atom(c).atnum != 6)
            continue;
        for (int j = 0; j < MAXIAT; ++j)
            if (thiocarbonyl_slot(c, j))
                return true;
    }
    return false;
}
// ---- end of N-aryl thioamides ----

std::string phosphoryl_key(int p);

// ---- phosphoramides ----
// An amine-typed nitrogen outside 3- and 4-rings bonded by a single bond to
// one phosphorus, besides it only hydrogens and saturated carbons by
// single bonds; the phosphorus in `p`.
bool phosphoramide_candidate(int n, int* p = nullptr)
{
    if (n <= 0 || atom(n).atnum != 7 || atom(n).type != AMINE_N ||
        count_atom_rings(3, n) + count_atom_rings(4, n) > 0)
        return false;
    int ps = 0, at = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(n).iat[k];
        if (y == 0 || atom(n).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        if (atom(n).bo[k] != 1)
            return false;
        if (atom(y).atnum == 15) {
            ++ps;
            at = y;
        } else if (atom(y).atnum != 1 && !saturated_carbon(y)) {
            return false;
        }
    }
    if (ps != 1)
        return false;
    if (p != nullptr)
        *p = at;
    return true;
}

// The amide group a phosphoramide's nitrogen takes, its phosphoryl group
// standing for the C=O: "nh2co", "nhco" or "nco" by its hydrogens; empty
// for a nitrogen on no phosphoryl group.
std::string phosphoramide_group(int n)
{
    int p = 0;
    if (!phosphoramide_candidate(n, &p) || phosphoryl_key(p).empty())
        return "";
    const int h = hydrogens_on(n);
    return h == 2 ? "nh2co" : h == 1 ? "nhco" : "nco";
}
// ---- end of phosphoramides ----

// The group of an amide nitrogen n (one carbonyl carbon, besides it only
// hydrogens, saturated carbons and benzene-ring carbons, by single bonds):
// "nh2co", "nhco" and "nco" the primary, secondary and tertiary amide,
// "nhcoar" a secondary one on a benzene ring (an anilide); empty for any
// other nitrogen (imides, lactams in small rings included). A
// phosphoramide's nitrogen takes the amide's group (phosphoramide_group).
std::string amide_group(int n)
{
    if (const std::string g = phosphoramide_group(n); !g.empty())
        return g;   // phosphoramides

    // a lactam's N-H may carry the ring N-H nitrogen's type
    const bool ring_nh = n > 0 && atom(n).type == RING_AMINE_N && (atom(n).flags & AF_AROM) == 0;
    // a thioamide's nitrogen carries the amine type, on an aryl ring the aniline's
    const bool thio = n > 0 && (atom(n).type == AMINE_N || (atom(n).type == ANILINE_N && thioamide_n(n)));
    if (n <= 0 || (atom(n).type != AMIDE_N && !ring_nh && !thio) ||
        count_atom_rings(3, n) + count_atom_rings(4, n) > 0)
        return "";
    const NitrogenCensus r = nitrogen_census(n);
    if (r.acyl != 1 || r.sulfonyl + r.other != 0 || r.h + r.acyl + r.alkyl + r.aryl != 3)
        return "";
    return r.h == 2 ? "nh2co" : r.h == 0 ? "nco" : r.aryl == 1 ? "nhcoar" : "nhco";
}

// The amide group of carbonyl carbon c: "urea" for urea itself (two
// primary amide nitrogens), "con" for every other carbonyl carbon with an
// amide nitrogen whose other neighbours are hydrogens, carbons by single
// bonds or a second amide nitrogen; empty otherwise.
std::string amide_carbon_group(int c)
{
    if (!carbonyl_carbon(c))
        return "";
    int amides = 0, primary = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(c).iat[k];
        if (y == 0 || atom(c).bo[k] == 9 || (atom(c).bo[k] == 2 && atom(y).type == CARBONYL_O) ||
            thiocarbonyl_slot(c, k))
            continue;
        if (atom(c).bo[k] != 1)
            return "";
        if (const std::string g = amide_group(y); !g.empty()) {
            ++amides;
            primary += g == "nh2co";
        } else if (atom(y).atnum != 1 && atom(y).atnum != 6) {
            return "";
        }
    }
    return amides == 0 ? "" : primary == 2 ? "urea" : "con";
}

// An ether oxygen between a benzene-ring carbon and a saturated carbon (an
// anisole's): "oar"; else empty.
std::string aryl_ether_group(int o)
{
    if (o <= 0 || atom(o).type != ETHER_O)
        return "";
    int aryl = 0, alkyl = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(o).iat[k];
        if (y == 0 || atom(o).bo[k] == 9)
            continue;
        if (atom(o).bo[k] != 1)
            return "";
        aryl += aryl_carbon(y);
        alkyl += saturated_carbon(y);
    }
    return aryl == 1 && alkyl == 1 ? "oar" : "";
}

// The amide group of nitrogen n for its own charge and its hydrogens':
// urea's nitrogens are "urea", every other its amide group.
std::string amide_key(int n)
{
    const std::string g = amide_group(n);
    if (g != "nh2co")
        return g;
    for (int k = 0; k < MAXIAT; ++k) {
        const int c = atom(n).iat[k];
        if (c != 0 && carbonyl_carbon(c) && amide_carbon_group(c) == "urea")
            return "urea";
    }
    return g;
}

// An amide's carbon: its group in parentheses, then "ar" for each
// aromatic ring atom on it, e.g. "(con)ar".
std::string amide_carbon_key(int c)
{
    const std::string g = amide_carbon_group(c);
    return g.empty() ? "" : "(" + g + ")" + aryl_marks(c);
}

// A nitrogen by its amide group, else by the group it gives its carbon.
std::string nitrogen_group(int n)
{
    const std::string g = amide_key(n);
    return g.empty() ? substituent_group(n) : g;
}

// A thiocarbonyl's sulfur as its C=O group's oxygen: the carbon's amide or
// acyl group.
std::string thiocarbonyl_sulfur(int s)
{
    const Shell n1 = first_shell(s);
    if (atom(s).atnum != 16 || n1.size() != 1 || n1[0].order != 2)
        return "";
    const int c = n1[0].atom;
    const std::string g = amide_carbon_group(c);
    return g.empty() ? acyl_group(c) : g;
}

// An aryl amine's nitrogen (one aromatic ring carbon, besides it hydrogens
// and saturated carbons by single bonds): "anh2", "anh" and "an" as it
// carries two, one or no hydrogen; else empty.
std::string aryl_amine_key(int n)
{
    const NitrogenCensus r = nitrogen_census(n);
    if (r.aryl != 1 || r.acyl + r.sulfonyl + r.other != 0 || r.h + r.aryl + r.alkyl != 3)
        return "";
    return r.h == 2 ? "anh2" : r.h == 1 ? "anh" : "an";
}

// An aniline's nitrogen: its aryl amine key (aryl_amine_key); else empty.
std::string aniline_group(int n)
{
    if (n <= 0 || atom(n).type != ANILINE_N)
        return "";
    return aryl_amine_key(n);
}

// ---- dithiocarbamates ----
// True when sulfur s has one neighbour and no hydrogen (a thiolate's).
bool bare_sulfur(int s)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        n += atom(s).iat[k] != 0 && atom(atom(s).iat[k]).atnum != 0;
    return n == 1;
}

// The group of a dithiocarbamate or xanthate anion's carbon c (a
// thiocarbonyl sulfur and a second sulfur bonded to c alone by a single
// bond): "ncss" with an amide-type nitrogen (amide_group), "ocss" with an
// ester's alkoxy oxygen (acyl_group "coor"); else empty. Its carbon and both
// sulfurs take "C(g)" and "S(g)"; the nitrogen or the oxygen and what it
// carries keep the amide's or the ester's rows.
std::string dithiocarbamate_group(int c)
{
    if (c <= 0 || atom(c).atnum != 6)
        return "";
    int thione = 0, thiolate = 0, amide = 0, alkoxy = 0, n = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(c).iat[k];
        if (y == 0 || atom(c).bo[k] == 9)
            continue;
        ++n;
        if (thiocarbonyl_slot(c, k))
            ++thione;
        else if (atom(y).atnum == 16 && atom(c).bo[k] == 1 && bare_sulfur(y))
            ++thiolate;
        else if (atom(c).bo[k] == 1 && !amide_group(y).empty())
            ++amide;
        else if (atom(c).bo[k] == 1 && atom(y).atnum == 8)
            ++alkoxy;
    }
    if (n != 3 || thione != 1 || thiolate != 1)
        return "";
    return amide == 1 ? "ncss" : alkoxy == 1 && acyl_group(c) == "coor" ? "ocss" : "";
}

// A dithiocarbamate's or a xanthate's sulfur by its carbon's group.
std::string dithiocarbamate_sulfur(int s)
{
    const Shell n1 = first_shell(s);
    if (atom(s).atnum != 16 || n1.size() != 1)
        return "";
    return dithiocarbamate_group(n1[0].atom);
}

// ---- end of dithiocarbamates ----

// The neighbours of a sulfonyl sulfur or a nitro nitrogen x: oxygens bonded
// to x alone, nitrogens and saturated or aromatic carbons by single bonds
// (aromatic ones counted also apart); `other` counts any other neighbour.
struct OxoCentre {
    int o = 0, n = 0, c = 0, aryl = 0, other = 0;
};

OxoCentre oxo_centre(int x)
{
    OxoCentre r;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(x).iat[k];
        if (y == 0 || atom(x).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        const int z = atom(y).atnum;
        if (z == 8 && first_shell(y).size() == 1) {
            ++r.o;
        } else if (z == 7 && atom(x).bo[k] == 1) {
            ++r.n;
        } else if (z == 6 && atom(x).bo[k] == 1 && (saturated_carbon(y) || aryl_carbon(y))) {
            ++r.c;
            r.aryl += aryl_carbon(y);
        } else {
            ++r.other;
        }
    }
    return r;
}

// ---- Sulfonates and sulfoxides ----
// OPLS-AA types of a sulfonyl sulfur and its oxygens, a sulfoxide's sulfur
// and its oxygen (the typing's).
constexpr int SULFONYL_S = 111, SULFONYL_O = 112, SULFINYL_S = 113;

// True when x is a sulfonyl sulfur with three bare oxygens (a sulfonate's,
// not a sulfonic acid's).
bool sulfonate_sulfur(int x)
{
    if (atom(x).type != SULFONYL_S)
        return false;
    int bare = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(x).iat[k];
        bare += y != 0 && atom(x).bo[k] != 9 && atom(y).type == SULFONYL_O;
    }
    return bare == 3;
}

// A sulfoxide's sulfur (the typing's type, two carbons by single bonds):
// "so"; else empty.
std::string sulfinyl_group(int x)
{
    if (x <= 0 || atom(x).type != SULFINYL_S)
        return "";
    const OxoCentre r = oxo_centre(x);
    return r.o == 1 && r.c == 2 && r.n + r.other == 0 ? "so" : "";
}
// ---- end of sulfonates and sulfoxides ----

// A sulfonyl sulfur (two oxygens bonded to it alone): "so2n" with one
// nitrogen and one carbon besides (a sulfonamide's), "so2" with two
// carbons (a sulfone's), "so3" with three bare oxygens (a sulfonate's,
// also on a sulfur, a nitrogen or an ester oxygen), "so2r" any other
// sulfonyl sulfur of the typing's; else empty.
std::string sulfonyl_group(int x)
{
    if (x <= 0 || atom(x).atnum != 16)
        return "";
    const OxoCentre r = oxo_centre(x);
    if (r.o == 3 && sulfonate_sulfur(x))
        return "so3";
    if (r.o == 2 && r.other == 0 && r.n == 1 && r.c == 1)
        return "so2n";
    if (r.o == 2 && r.other == 0 && r.n == 0 && r.c == 2)
        return "so2";
    // any other sulfonyl sulfur of the typing's (on a vinyl carbon, a
    // halogen, an ester oxygen, a hydroxyl, two nitrogens)
    return atom(x).type == SULFONYL_S ? "so2r" : "";
}

// A sulfonamide's nitrogen (on a sulfonyl sulfur, besides it hydrogens and
// saturated carbons by single bonds): "nh2so2", "nhso2" and "nso2" as it
// carries two, one or no hydrogen; else empty.
std::string sulfonamide_group(int n)
{
    if (n <= 0 || atom(n).atnum != 7)
        return "";
    const NitrogenCensus r = nitrogen_census(n);
    if (r.sulfonyl != 1 || r.acyl + r.aryl + r.other != 0 || r.h + r.sulfonyl + r.alkyl != 3)
        return "";
    return r.h == 2 ? "nh2so2" : r.h == 1 ? "nhso2" : "nso2";
}

// The sulfonyl or nitro group of a terminal oxygen's sulfur or nitrogen,
// else empty.
std::string oxygen_sulfonyl_group(int v)
{
    const Shell n1 = first_shell(v);
    if (n1.size() != 1)
        return "";
    std::string g = sulfonyl_group(n1[0].atom);
    if (g.empty())
        g = sulfinyl_group(n1[0].atom);
    return g.empty() ? nitro_group(n1[0].atom) : g;
}

// A halogen on a saturated carbon that bears no other heteroatom: "f",
// "cl" or "br" (an alkyl fluoride's, chloride's or bromide's); else empty.
std::string alkyl_halide_group(int x)
{
    const int z = x > 0 ? atom(x).atnum : 0;
    if (z != 9 && z != 17 && z != 35)
        return "";
    const Shell n1 = first_shell(x);
    if (n1.size() != 1 || !saturated_carbon(n1[0].atom))
        return "";
    const int c = n1[0].atom;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(c).iat[k];
        if (y != 0 && y != x && atom(c).bo[k] != 9 && atom(y).atnum != 1 && atom(y).atnum != 6)
            return "";
    }
    return z == 9 ? "f" : z == 17 ? "cl" : "br";
}

// A nitro group's nitrogen (two oxygens bonded to it alone and one
// carbon): "no2ar" on an aromatic ring carbon, "no2" on any other; else
// empty.
std::string nitro_group(int n)
{
    if (n <= 0 || atom(n).atnum != 7)
        return "";
    const OxoCentre r = oxo_centre(n);
    if (r.o != 2 || r.c != 1 || r.n + r.other != 0)
        return "";
    return r.aryl == 1 ? "no2ar" : "no2";
}

// ---- imines --------------------------------------------------------------
// OPLS-AA type of an imine's (and an amidine's) nitrogen, the typing's.
constexpr int IMINE_N = 57;

// The carbon that nitrogen n is double-bonded to, else 0.
int imine_partner(int n)
{
    for (int k = 0; k < MAXIAT; ++k)
        if (atom(n).iat[k] != 0 && atom(n).bo[k] == 2 && atom(atom(n).iat[k]).atnum == 6)
            return atom(n).iat[k];
    return 0;
}

// An imine's nitrogen n (the typing's type, outside 3-rings, a double bond
// to a carbon whose other neighbours are hydrogens and saturated or
// aromatic ring carbons by single bonds, besides it one hydrogen or one such
// carbon by a single bond): "nhim" with the hydrogen, "nim" with the carbon;
// else empty (amidines, guanidines, oximes, hydrazones).
std::string imine_group(int n)
{
    if (n <= 0 || atom(n).atnum != 7 || atom(n).type != IMINE_N || count_atom_rings(3, n) > 0)
        return "";
    const int c = imine_partner(n);
    if (c == 0 || count_atom_rings(3, c) > 0)
        return "";
    const auto plain_neighbour = [](int x, int k, bool hydrogen) {
        const int y = atom(x).iat[k];
        return atom(x).bo[k] == 1 &&
               ((hydrogen && atom(y).atnum == 1) || saturated_carbon(y) || aryl_carbon(y));
    };
    int h = 0, rest = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(n).iat[k];
        if (y == 0 || y == c || atom(n).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        if (!plain_neighbour(n, k, true))
            return "";
        h += atom(y).atnum == 1;
        ++rest;
    }
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(c).iat[k];
        if (y == 0 || y == n || atom(c).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        if (!plain_neighbour(c, k, true))
            return "";
    }
    if (rest != 1)
        return "";
    return h == 1 ? "nhim" : "nim";
}

// An imine's carbon: "H" and its number of hydrogens, "(im)"; else empty.
std::string imine_carbon(int c)
{
    if (c <= 0 || atom(c).atnum != 6)
        return "";
    for (int k = 0; k < MAXIAT; ++k) {
        const int n = atom(c).iat[k];
        if (n != 0 && atom(c).bo[k] == 2 && atom(n).atnum == 7 && imine_partner(n) == c && !imine_group(n).empty())
            return "H" + std::to_string(hydrogens_on(c)) + "(im)";
    }
    return "";
}
// ---- end of imines -------------------------------------------------------

// ---- guanidinium --------------------------------------------------------
// A guanidinium carbon c: three nitrogens outside 3- to 6-rings, one of them by a
// double bond, each with besides c only hydrogens and saturated carbons by
// single bonds, the doubly bonded one with two of them (the cation, however
// its double bond is drawn).
bool guanidinium_carbon(int c)
{
    if (c <= 0 || atom(c).atnum != 6)
        return false;
    int n = 0, doubles = 0, cation = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(c).iat[k];
        if (y == 0 || atom(c).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        if (atom(y).atnum != 7 || (atom(c).bo[k] != 1 && atom(c).bo[k] != 2) || count_atom_rings(3, y) + count_atom_rings(4, y) + count_atom_rings(5, y) +
                                                                                         count_atom_rings(6, y) > 0)
            return false;
        int others = 0;
        for (int j = 0; j < MAXIAT; ++j) {
            const int z = atom(y).iat[j];
            if (z == 0 || z == c || atom(y).bo[j] == 9 || atom(z).atnum == 0)
                continue;
            if (atom(y).bo[j] != 1 || !(atom(z).atnum == 1 || saturated_carbon(z)))
                return false;
            ++others;
        }
        ++n;
        if (atom(c).bo[k] == 2) {
            ++doubles;
            cation += others == 2;
        }
    }
    return n == 3 && doubles == 1 && cation == 1;
}

// "gua" for a guanidinium carbon.
std::string guanidinium_key(int c) { return guanidinium_carbon(c) ? "gua" : ""; }

// A nitrogen of a guanidinium (or an amidinium) group: "guah" and its
// number of hydrogens, e.g. "guah2"; else empty.
bool amidinium_carbon(int c);   // amidinium cations

std::string guanidinium_n(int n)
{
    if (n <= 0 || atom(n).atnum != 7)
        return "";
    for (const Neighbor& y : first_shell(n))
        if (guanidinium_carbon(y.atom) || amidinium_carbon(y.atom))   // amidinium cations
            return "guah" + std::to_string(hydrogens_on(n));
    return "";
}

// A saturated carbon outside 3-rings whose only neighbours besides
// hydrogens are saturated carbons and, with `nitrogen`, one nitrogen of the
// group (`group_n`: a guanidinium's unless another test is given) and
// aromatic ring carbons (a benzyl group's).
bool guanidinium_chain(int c, bool nitrogen, bool (*group_n)(int) = [](int n) { return !guanidinium_n(n).empty(); })
{
    if (!saturated_carbon(c) || count_atom_rings(3, c) > 0)
        return false;
    int ns = 0;
    for (const Neighbor& y : first_shell(c)) {
        if (y.atnum == 7 && group_n(y.atom))
            ++ns;
        else if (y.atnum != 6 || !(saturated_carbon(y.atom) || (nitrogen && aryl_carbon(y.atom))))
            return false;
    }
    return ns == (nitrogen ? 1 : 0);
}

// The pattern of a carbon on a guanidinium nitrogen, "H" and its hydrogens,
// "(gua" and its number of beta carbons, then "ar" for each aromatic ring
// carbon, ")", e.g. "H2(gua1)"; of a beta carbon (a chain carbon bonded to
// one such carbon) "H" and its hydrogens, "(bgua)"; else empty.
std::string guanidinium_alkyl(int c, bool (*group_n)(int) = [](int n) { return !guanidinium_n(n).empty(); },
                              const std::string& name = "gua")
{
    if (guanidinium_chain(c, true, group_n)) {
        int beta = 0;
        std::string aryl;
        for (const Neighbor& y : first_shell(c)) {
            beta += y.atnum == 6 && guanidinium_chain(y.atom, false, group_n);
            if (y.atnum == 6 && aryl_carbon(y.atom))
                aryl += "ar";
        }
        return "H" + std::to_string(hydrogens_on(c)) + "(" + name + std::to_string(beta) + aryl + ")";
    }
    if (!guanidinium_chain(c, false, group_n))
        return "";
    int alpha = 0;
    for (const Neighbor& y : first_shell(c))
        alpha += guanidinium_chain(y.atom, true, group_n);
    return alpha == 1 ? "H" + std::to_string(hydrogens_on(c)) + "(b" + name + ")" : "";
}
// ---- end of guanidinium --------------------------------------------------

// ---- neutral amidines and guanidines -------------------------------------
// Every neighbour of x but `but` a hydrogen or a saturated carbon (with
// `aryl` also an aromatic ring carbon) by a single bond; their number in n.
bool plain_substituents(int x, int but, bool aryl, int& n)
{
    n = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(x).iat[k];
        if (y == 0 || y == but || atom(x).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        if (atom(x).bo[k] != 1 || !(atom(y).atnum == 1 || saturated_carbon(y) || (aryl && aryl_carbon(y))))
            return false;
        ++n;
    }
    return true;
}

bool small_ring_atom(int x)
{
    return count_atom_rings(3, x) + count_atom_rings(4, x) + count_atom_rings(5, x) + count_atom_rings(6, x) > 0;
}

// A neutral amidine's or guanidine's carbon c: one nitrogen by a double
// bond with one other neighbour (a hydrogen, a saturated or an aromatic
// ring carbon), one or two nitrogens by single bonds with only hydrogens
// and saturated carbons besides c, nitrogens outside 3- to 6-rings; the
// rest hydrogens, saturated and aromatic ring carbons.
bool neutral_amidine_carbon(int c)
{
    if (c <= 0 || atom(c).atnum != 6)
        return false;
    int doubled = 0, single = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(c).iat[k];
        if (y == 0 || atom(c).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        int n = 0;
        if (atom(y).atnum == 7 && atom(c).bo[k] == 2) {
            if (small_ring_atom(y) || !plain_substituents(y, c, true, n) || n != 1)
                return false;
            ++doubled;
        } else if (atom(y).atnum == 7 && atom(c).bo[k] == 1) {
            if (small_ring_atom(y) || !plain_substituents(y, c, false, n))
                return false;
            ++single;
        } else if (atom(c).bo[k] != 1 || !(atom(y).atnum == 1 || saturated_carbon(y) || aryl_carbon(y))) {
            return false;
        }
    }
    return doubled == 1 && single >= 1 && single <= 2;
}

// A nitrogen of such a group: "amd=h" and its hydrogens for the doubly
// bonded one, "amdh" and its hydrogens for the others; else empty.
std::string amidine_n(int n)
{
    if (n <= 0 || atom(n).atnum != 7)
        return "";
    for (int k = 0; k < MAXIAT; ++k) {
        const int c = atom(n).iat[k];
        if (c != 0 && atom(n).bo[k] != 9 && neutral_amidine_carbon(c))
            return (atom(n).bo[k] == 2 ? "amd=h" : "amdh") + std::to_string(hydrogens_on(n));
    }
    return "";
}

bool amidine_single_n(int n) { return amidine_n(n).rfind("amdh", 0) == 0; }

// The carbon's pattern: "(amd:" the hydrogens of its singly bonded
// nitrogens, most first, ")H" and its own hydrogens, e.g. "(amd:21)H0"
// (neutral arginine's); else empty.
std::string amidine_carbon_key(int c)
{
    if (!neutral_amidine_carbon(c))
        return "";
    std::string hs;
    for (const Neighbor& y : first_shell(c))
        if (y.atnum == 7 && y.order == 0)
            hs += std::to_string(hydrogens_on(y.atom));
    std::sort(hs.rbegin(), hs.rend());
    return "(amd:" + hs + ")H" + std::to_string(hydrogens_on(c));
}

// An alkyl carbon on a singly bonded nitrogen and the beta carbon beyond,
// as on a guanidinium's: "H2(amd1)", "H2(bamd)".
std::string amidine_alkyl(int c)
{
    return guanidinium_alkyl(c, amidine_single_n, "amd");
}
// ---- end of neutral amidines and guanidines ------------------------------

// ---- amidinium cations ---------------------------------------------------
// An amidinium carbon c: two nitrogens outside 3- and 4-rings and aromatic
// rings (an imidazolinium's in its ring), one of them by a double bond, each
// with besides c only hydrogens and saturated carbons by single bonds, the
// doubly bonded one with two of them (the cation); its third neighbour a
// hydrogen, a saturated carbon or a benzene-ring carbon. Its nitrogens and
// the carbons on them take the guanidinium's rows.
bool amidinium_carbon(int c)
{
    if (c <= 0 || atom(c).atnum != 6)
        return false;
    int n = 0, doubles = 0, cation = 0, rest = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(c).iat[k];
        if (y == 0 || atom(c).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        if (atom(y).atnum != 7) {
            if (atom(c).bo[k] != 1 || !(atom(y).atnum == 1 || saturated_carbon(y) || benzene_carbon(y)))
                return false;
            ++rest;
            continue;
        }
        int others = 0;
        if ((atom(c).bo[k] != 1 && atom(c).bo[k] != 2) || count_atom_rings(3, y) + count_atom_rings(4, y) > 0 ||
            (atom(y).flags & AF_AROM) != 0 || !plain_substituents(y, c, false, others))
            return false;
        ++n;
        if (atom(c).bo[k] == 2) {
            ++doubles;
            cation += others == 2;
        }
    }
    return n == 2 && doubles == 1 && cation == 1 && rest == 1;
}

// The carbon's pattern: "(amdp)H" and its hydrogens, e.g. "(amdp)H0"; else
// empty.
std::string amidinium_carbon_key(int c)
{
    return amidinium_carbon(c) ? "(amdp)H" + std::to_string(hydrogens_on(c)) : "";
}
// ---- end of amidinium cations --------------------------------------------

// ---- aromatic ring cations -----------------------------------------------
// An imidazolium or a pyridinium ring: an aromatic 5-ring of two nitrogens
// (at 1 and 3) and three carbons, or an aromatic 6-ring of one nitrogen and
// five carbons, in no other ring, each nitrogen with a hydrogen, a
// saturated carbon, a benzene-ring carbon (N-aryl) or an acyl carbon
// (ring_cation_acyl) besides its ring neighbours, each carbon with at most
// one group outside (ring_cation_substituent; of a pyridinium every one
// with one). For a ring atom x: "imp2" an imidazolium's C2, "imp4" its C4
// or C5, "imp" its nitrogens; "pyp2", "pyp3", "pyp4" a pyridinium's
// carbons by their place from the nitrogen, "pyp" its nitrogen; a carbon
// with a group other than a hydrogen (or an imidazolium's saturated carbon)
// the group after its place, e.g. "pyp2ar", "imp4no2ar"; else empty.
// True when c is the carbonyl carbon of an acyl group on a ring cation's
// nitrogen: a C=O oxygen and, besides it and the nitrogen, one hydrogen or
// saturated carbon by single bonds (an N-acetylpyridinium's).
bool ring_cation_acyl(int c, int n)
{
    if (c <= 0 || atom(c).atnum != 6 || (atom(c).flags & AF_AROM) != 0)
        return false;
    int o = 0, rest = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(c).iat[k];
        if (y == 0 || y == n || atom(c).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        if (atom(c).bo[k] == 2 && atom(y).type == CARBONYL_O)
            ++o;
        else if (atom(c).bo[k] == 1 && (atom(y).atnum == 1 || saturated_carbon(y)))
            ++rest;
        else
            return false;
    }
    return o == 1 && rest == 1;
}

// The group of z outside such a ring, bonded by a single bond to its
// carbon: "ar" an aromatic carbon of another ring (a biaryl's link), "C" a
// carbonyl carbon (acyl_group) or, on a pyridinium, a saturated carbon,
// an aryl substituent's heteroatom group ("anh2", "an", "no2ar", "oar", ...),
// on a pyridinium a halogen's symbol; "-" a hydrogen, "" an imidazolium's
// saturated carbon; "?" any other.
std::string ring_cation_substituent(int z, int order, int size)
{
    static const char* const groups[] = {"nhcoar", "nco", "anh2", "anh", "an", "oar", "so2n", "so2", "no2ar"};
    if (order != 1)
        return "?";
    if (atom(z).atnum == 1)
        return "-";
    if (aryl_carbon(z))
        return "ar";
    if (saturated_carbon(z))
        return size == 5 ? "" : "C";
    if (atom(z).atnum == 6) {
        const std::string a = acyl_group(z);
        return a == "coo" || a == "cooh" || a == "coor" || a == "co" || a == "cho" ? "C" : "?";
    }
    if (size == 6 && (atom(z).atnum == 9 || atom(z).atnum == 17 || atom(z).atnum == 35 || atom(z).atnum == 53))
        return atom(z).atnum == 9 ? "F" : atom(z).atnum == 17 ? "Cl" : atom(z).atnum == 35 ? "Br" : "I";
    const std::string g = substituent_group(z);
    for (const char* q : groups)
        if (g == q)
            return g;
    return "?";
}

std::string ring_cation(int x)
{
    if (x <= 0 || (atom(x).flags & AF_AROM) == 0 || count_atom_rings(3, x) + count_atom_rings(4, x) > 0)
        return "";
    const int size = count_atom_rings(5, x) == 1 && count_atom_rings(6, x) == 0   ? 5
                     : count_atom_rings(6, x) == 1 && count_atom_rings(5, x) == 0 ? 6
                                                                                    : 0;
    if (size == 0)
        return "";
    int r[6] = {};
    get_atom_ring(x, size, 0, r);
    int at = -1, nitrogens = 0;
    int npos[2] = {-1, -1};
    std::string link;
    for (int k = 0; k < size; ++k) {
        const int y = r[k];
        if (y == x)
            at = k;
        if ((atom(y).flags & AF_AROM) == 0 || count_atom_rings(5, y) + count_atom_rings(6, y) != 1)
            return "";
        if (atom(y).atnum != 6 && atom(y).atnum != 7)
            return "";
        int exo = 0;
        std::string group;
        for (int j = 0; j < MAXIAT; ++j) {
            const int z = atom(y).iat[j];
            if (z == 0 || atom(y).bo[j] == 9 || atom(z).atnum == 0 || in_ring(z, r, size))
                continue;
            if (atom(y).atnum == 7) {   // N-H, N-alkyl, N-aryl, N-acyl
                if (atom(y).bo[j] != 1 || !(atom(z).atnum == 1 || saturated_carbon(z) || benzene_carbon(z) ||
                                            ring_cation_acyl(z, y)))
                    return "";
            } else if ((group = ring_cation_substituent(z, atom(y).bo[j], size)) == "?") {
                return "";
            }
            ++exo;
        }
        if (exo > 1 || (atom(y).atnum == 7 && exo != 1) || (size == 6 && atom(y).atnum == 6 && exo != 1))
            return "";
        if (y == x && group != "-")
            link = group;
        if (atom(y).atnum == 7) {
            if (nitrogens == 2)
                return "";
            npos[nitrogens++] = k;
        }
    }
    const auto dist = [size](int a, int b) { return std::min((a - b + size) % size, (b - a + size) % size); };
    if (size == 5) {
        if (nitrogens != 2 || dist(npos[0], npos[1]) != 2)
            return "";
        if (atom(x).atnum == 7)
            return "imp";
        return (dist(at, npos[0]) == 1 && dist(at, npos[1]) == 1 ? "imp2" : "imp4") + link;
    }
    if (nitrogens != 1)
        return "";
    return atom(x).atnum == 7 ? "pyp" : "pyp" + std::to_string(dist(at, npos[0]) + 1) + link;
}

// A saturated carbon outside 3-rings on the nitrogen of such a ring, besides
// it with hydrogens, saturated carbons and aromatic ring carbons: "H" and
// its hydrogens, "(nrp", "ar" for each aromatic ring carbon, ")", e.g.
// "H2(nrp)"; else empty.
std::string ring_cation_alkyl(int c)
{
    if (!saturated_carbon(c) || count_atom_rings(3, c) > 0)
        return "";
    int ns = 0;
    std::string aryl;
    for (const Neighbor& y : first_shell(c)) {
        if (y.atnum == 7 && (ring_cation(y.atom) == "imp" || ring_cation(y.atom) == "pyp"))
            ++ns;
        else if (y.atnum == 6 && aryl_carbon(y.atom))
            aryl += "ar";
        else if (y.atnum != 6 || !saturated_carbon(y.atom))
            return "";
    }
    return ns == 1 ? "H" + std::to_string(hydrogens_on(c)) + "(nrp" + aryl + ")" : "";
}

// The charge of such a ring's carbon v: "c(" its place ")", e.g.
// "c(pyp3)". The rows of a carbon with a group of those added for it (an
// amino, nitro, alkoxy or acyl group, a halogen) sit under the aromatic
// carbon's type alone, the pattern naming the place: a carbon of another
// type takes them from there. True when a row was found.
bool ring_cation_carbon(int v, int t)
{
    const std::string g = ring_cation(v);
    if (g.empty())
        return false;
    const std::string pattern = "c(" + g + ")";
    if (find_opls_charge(v, t, pattern))
        return true;
    const std::size_t place = g.find_first_of("0123456789") + 1;
    const std::string group = g.substr(place);
    return !group.empty() && group != "ar" && find_opls_charge(v, AROMATIC_C, pattern);
}

// An atom outside such a ring on its nitrogen other than a hydrogen or a
// saturated carbon: "c(nrp)" a benzene-ring carbon (N-aryl), "C(nrpco)" an
// acyl group's carbon and "O(nrpco)" its oxygen (N-acyl); else empty.
std::string ring_cation_exo(int v)
{
    if (v <= 0)
        return "";
    int c = v;
    if (atom(v).atnum == 8) {
        c = 0;
        for (int k = 0; k < MAXIAT; ++k)
            if (atom(v).iat[k] != 0 && atom(v).bo[k] == 2 && atom(atom(v).iat[k]).atnum == 6)
                c = atom(v).iat[k];
        if (c == 0 || atom(v).type != CARBONYL_O)
            return "";
    }
    if (atom(c).atnum != 6)
        return "";
    for (int k = 0; k < MAXIAT; ++k) {
        const int n = atom(c).iat[k];
        if (n == 0 || atom(c).bo[k] != 1 || atom(n).atnum != 7 || (ring_cation(n) != "imp" && ring_cation(n) != "pyp"))
            continue;
        if (c == v && benzene_carbon(c))
            return "c(nrp)";
        if (ring_cation_acyl(c, n))
            return c == v ? "C(nrpco)" : "O(nrpco)";
    }
    return "";
}
// ---- end of aromatic ring cations ----------------------------------------

// ---- fused bicyclic aromatic rings --------------------------------------
// A ring atom of two fused 5- or 6-rings of pi atoms that share one bond
// and touch no other such ring (indole, quinoline, purine): the atom, then
// "{" the nine or ten ring atoms "}" in canonical order, then the atom's
// place in it, then its exocyclic heavy neighbours, e.g. "c{hcccccccc}1"
// (indole's C2). The order walks the rim from a fusion atom; of the four
// walks (two fusion atoms, two directions) the one whose letters (lower(),
// "h" for a pi nitrogen with three neighbours) compare highest, and the
// atom's lowest place among such walks, so that equivalent atoms share a
// pattern. Empty for any other atom.
std::string fused_ring_key(int v)
{
    if ((atom(v).flags & AF_PI) == 0)
        return "";
    // the rings of sizes 5 and 6 through an atom, all of pi atoms
    const auto rings_of = [](int x) {
        std::vector<std::vector<int>> out;
        for (int size : {5, 6})
            for (int k = 0; k < count_atom_rings(size, x); ++k) {
                std::vector<int> r(static_cast<std::size_t>(size));
                get_atom_ring(x, size, k, r.data());
                if (std::all_of(r.begin(), r.end(), [](int y) { return y > 0 && (atom(y).flags & AF_PI) != 0; }))
                    out.push_back(r);
            }
        return out;
    };
    const auto same = [](std::vector<int> a, std::vector<int> b) {
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        return a == b;
    };
    std::vector<std::vector<int>> sys = rings_of(v);
    if (sys.empty() || sys.size() > 2)
        return "";
    // grow the set of rings by shared atoms; a bicycle has two
    for (std::size_t i = 0; i < sys.size() && sys.size() <= 2; ++i)
        for (int x : std::vector<int>(sys[i]))
            for (const std::vector<int>& r : rings_of(x))
                if (std::none_of(sys.begin(), sys.end(), [&](const std::vector<int>& q) { return same(q, r); }))
                    sys.push_back(r);
    if (sys.size() != 2)
        return "";
    std::vector<int> fusion, all;
    for (int x : sys[0])
        if (std::find(sys[1].begin(), sys[1].end(), x) != sys[1].end())
            fusion.push_back(x);
    if (fusion.size() != 2)
        return "";
    all = sys[0];
    for (int x : sys[1])
        if (std::find(all.begin(), all.end(), x) == all.end())
            all.push_back(x);
    const auto member = [&](int x) { return std::find(all.begin(), all.end(), x) != all.end(); };
    const auto bonded = [](int a, int b) {
        for (int k = 0; k < MAXIAT; ++k)
            if (atom(a).iat[k] == b && atom(a).bo[k] != 9)
                return true;
        return false;
    };
    const auto letter = [](int x) {
        const bool nh = atom(x).atnum == 7 &&
                        std::count_if(atom(x).iat, atom(x).iat + MAXIAT, [](int y) { return y != 0; }) == 3;
        return nh ? std::string("h") : lower(x);
    };
    std::string best;
    int place = -1;
    for (int f = 0; f < 2; ++f) {
        const int start = fusion[static_cast<std::size_t>(f)], other = fusion[static_cast<std::size_t>(1 - f)];
        // the rim neighbours of the fusion atom other than its partner
        std::vector<int> first;
        for (int x : all)
            if (x != other && x != start && bonded(start, x))
                first.push_back(x);
        if (first.size() != 2)
            return "";
        for (int d = 0; d < 2; ++d) {
            std::vector<int> walk = {start};
            int prev = start, cur = first[static_cast<std::size_t>(d)];
            // around the rim: each atom's one other neighbour in the pair,
            // the second fusion atom's other than its partner
            while (cur != start && walk.size() <= all.size()) {
                walk.push_back(cur);
                int next = 0, choices = 0;
                for (int x : all)
                    if (x != prev && x != cur && bonded(cur, x) && !(cur == other && x == start)) {
                        next = x;
                        ++choices;
                    }
                if (choices != 1)
                    return "";
                prev = cur;
                cur = next;
            }
            if (walk.size() != all.size())
                return "";
            std::string text;
            for (int x : walk)
                text += letter(x);
            const int pos = static_cast<int>(std::find(walk.begin(), walk.end(), v) - walk.begin());
            if (text > best || (text == best && pos < place)) {
                best = text;
                place = pos;
            }
        }
    }
    std::string key = lower(v) + "{" + best + "}" + std::to_string(place);
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(v).iat[k];
        if (y != 0 && atom(v).bo[k] != 9 && heavy(y) && !member(y))
            key += lower(y);
    }
    return key;
}
// ---- end of fused bicyclic aromatic rings --------------------------------

// ---- polyhalogenated carbons ------------------------------------------
// A saturated carbon with two or more fluorines, chlorines or bromines and
// besides them only hydrogens and carbons (a CF3, CF2, CHCl2 or CCl4
// group): its halogens by element and number, "f3", "cl2", "f2cl1", then
// "ar" when one of its carbons is an aromatic ring atom; else empty. The
// groups OPLS-AA has (CF3, CF2, a CF3 on a benzene ring) are neutral by
// their rows, so their neighbours keep their own; any other has no row and
// takes bond increments with the atoms around it.
std::string polyhalo_group(int c)
{
    if (c <= 0 || !saturated_carbon(c))
        return "";
    int f = 0, cl = 0, br = 0;
    bool aryl = false;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(c).iat[k];
        if (y == 0 || atom(c).bo[k] == 9)
            continue;
        const int z = atom(y).atnum;
        if (atom(c).bo[k] != 1 || (z != 1 && z != 6 && z != 9 && z != 17 && z != 35))
            return "";
        f += z == 9;
        cl += z == 17;
        br += z == 35;
        aryl = aryl || (z == 6 && (atom(y).flags & AF_AROM) != 0);
    }
    if (f + cl + br < 2)
        return "";
    std::string g;
    if (f > 0)
        g += "f" + std::to_string(f);
    if (cl > 0)
        g += "cl" + std::to_string(cl);
    if (br > 0)
        g += "br" + std::to_string(br);
    return aryl ? g + "ar" : g;
}

// The number of hydrogens on atom x.
int hydrogens_on(int x)
{
    int h = 0;
    for (int k = 0; k < MAXIAT; ++k)
        h += atom(x).iat[k] != 0 && atom(x).bo[k] != 9 && atom(atom(x).iat[k]).atnum == 1;
    return h;
}

// The polyhalogenated carbon's pattern: "H" and its hydrogens, then the
// group, e.g. "H0(f3)"; empty for any other carbon.
std::string polyhalo_carbon(int c)
{
    const std::string g = polyhalo_group(c);
    return g.empty() ? "" : "H" + std::to_string(hydrogens_on(c)) + "(" + g + ")";
}

// A halogen by its alkyl halide group, e.g. "Cl(cl)".
std::string halide_key(int v)
{
    const std::string g = alkyl_halide_group(v);
    return g.empty() ? "" : plain(v) + "(" + g + ")";
}

// A halogen by the polyhalogenated carbon it is on, e.g. "F(f3)".
std::string polyhalo_halogen_key(int v)
{
    const std::string g = polyhalo_group(atom(v).iat[0]);
    return g.empty() ? "" : plain(v) + "(" + g + ")";
}
// ---- end of polyhalogenated carbons --------------------------------------

// ---- phosphoryl groups ---------------------------------------------------
// A phosphorus with four neighbours, one or more of them an oxygen bonded
// to it alone (phosphates, phosphonates, phosphinates and their esters and
// acids): "p", then by kind the number of its terminal oxygens "t", of its
// hydroxyls "oh", of its alkoxy oxygens (on a saturated carbon) "or", of
// its saturated carbons "c" and aromatic ring carbons "a", e.g. "pt2or2"
// (a dialkyl phosphate anion); empty for any other phosphorus. A sulfur
// bonded to the phosphorus alone (P=S) counts as a terminal oxygen and
// takes its row (thiophosphoryl_sulfur). An amino
// nitrogen (phosphoramide_candidate) counts with the ring carbons: its
// group takes an amide's N group's charges, which add up to 0 as the ring
// carbon's 0.
std::string phosphoryl_key(int p)
{
    if (p <= 0 || atom(p).atnum != 15)
        return "";
    int t = 0, oh = 0, alkoxy = 0, c = 0, a = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(p).iat[k];
        if (y == 0 || atom(p).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        const Shell ys = first_shell(y);
        if (atom(y).atnum == 16 && ys.size() == 1 && hydrogens_on(y) == 0) {
            ++t;   // a thiophosphoryl's sulfur counts as a terminal oxygen
        } else if (atom(y).atnum == 8 && ys.size() == 1) {
            const int h = hydrogens_on(y);
            t += h == 0;
            oh += h == 1;
            if (h > 1)
                return "";
        } else if (atom(y).atnum == 8 && ys.size() == 2 && atom(p).bo[k] == 1 && hydrogens_on(y) == 0 &&
                   saturated_carbon(ys[0].atom == p ? ys[1].atom : ys[0].atom)) {
            ++alkoxy;
        } else if (atom(y).atnum == 6 && atom(p).bo[k] == 1 && saturated_carbon(y)) {
            ++c;
        } else if (atom(y).atnum == 6 && atom(p).bo[k] == 1 && aryl_carbon(y)) {
            ++a;
        } else if (atom(p).bo[k] == 1 && phosphoramide_candidate(y)) {
            ++a;   // phosphoramides: the amide's N group, neutral as a ring carbon
        } else {
            return "";
        }
    }
    if (t == 0 || t + oh + alkoxy + c + a != 4)
        return "";
    std::string key = "pt" + std::to_string(t);
    for (const auto& [n, name] : {std::pair<int, const char*>{oh, "oh"}, {alkoxy, "or"}, {c, "c"}, {a, "a"}})
        if (n > 0)
            key += name + std::to_string(n);
    return key;
}

// True for a phosphine's phosphorus: three neighbours by single bonds,
// each a hydrogen, a saturated carbon or an aromatic ring carbon.
bool phosphine(int p)
{
    if (p <= 0 || atom(p).atnum != 15)
        return false;
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(p).iat[k];
        if (y == 0 || atom(p).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        if (atom(p).bo[k] != 1 || (atom(y).atnum != 1 && !saturated_carbon(y) && !aryl_carbon(y)))
            return false;
        ++n;
    }
    return n == 3;
}

// A phosphorus's group: its phosphoryl key, "pr3" for a phosphine; else empty.
std::string phosphorus_group(int p)
{
    const std::string g = phosphoryl_key(p);
    return !g.empty() ? g : phosphine(p) ? "pr3" : "";
}

// The phosphoryl group of an oxygen's phosphorus, else empty.
std::string oxygen_phosphoryl_key(int o)
{
    for (const Neighbor& n : first_shell(o))
        if (n.atnum == 15)
            return phosphoryl_key(n.atom);
    return "";
}

// A thiophosphoryl's sulfur, bonded to a phosphoryl group's phosphorus
// alone: the phosphoryl key, else empty.
std::string thiophosphoryl_sulfur(int s)
{
    if (s <= 0 || atom(s).atnum != 16 || hydrogens_on(s) != 0)
        return "";
    const Shell n1 = first_shell(s);
    return n1.size() == 1 && n1[0].atnum == 15 ? phosphoryl_key(n1[0].atom) : "";
}

// A saturated carbon on a phosphoryl group, by itself its one heteroatom
// besides hydrogens and carbons: "H" and its hydrogens, then "(o" and the
// group ")" on an alkoxy oxygen, "(c" and the group ")" on the phosphorus,
// e.g. "H3(opt2or2)", a phosphine's "pr3" (phosphorus_group) as a group
// too; an aromatic ring carbon of a benzene ring on the phosphorus "(p)";
// else empty (a carbon with one more heteroatom has no OPLS-AA group: it
// takes the bond increments).
std::string phosphoryl_carbon(int v)
{
    if (aryl_carbon(v)) {
        int ps = 0, other = 0;
        for (const Neighbor& n : first_shell(v))
            (n.atnum == 15 && !phosphorus_group(n.atom).empty() ? ps : other) += n.atnum != 6;
        return ps == 1 && other == 0 && ring_members(v, 6) == "[ccccc]" ? "(p)" : "";
    }
    if (!saturated_carbon(v) || count_atom_rings(3, v) > 0)
        return "";
    std::string g;
    for (const Neighbor& n : first_shell(v)) {
        if (n.atnum == 6)
            continue;
        if (!g.empty())
            return "";
        if (n.atnum == 15)
            g = "c" + phosphorus_group(n.atom);
        else if (n.atnum == 8 && hydrogens_on(n.atom) == 0)
            g = "o" + oxygen_phosphoryl_key(n.atom);
        if (g.size() < 2)
            return "";
    }
    return g.empty() ? "" : "H" + std::to_string(hydrogens_on(v)) + "(" + g + ")";
}

// "pr3" for a phosphine's phosphorus.
std::string phosphine_key(int p) { return phosphine(p) ? "pr3" : ""; }

// A carbon on a phosphoryl group, its own symbol first, e.g. "CH3(opt2or2)", "c(p)".
std::string phosphoryl_carbon_key(int v)
{
    const std::string g = phosphoryl_carbon(v);
    return g.empty() ? "" : lower(v) + g;
}
// ---- end of phosphoryl groups --------------------------------------------

// ---- amino groups on heteroaromatic rings --------------------------------
// An amino group on an aromatic ring carbon whose nitrogen the typing gives
// the amidine type (the ring carbon drawn with a C=N bond, as in an
// aminopyrimidine or a 2-aminothiazole): one aromatic ring carbon, besides
// it hydrogens and saturated carbons by single bonds. It takes an
// aniline's group keys, "anh2", "anh" and "an" as it carries two, one or
// no hydrogen, so that its charges do not depend on which Kekule structure
// was drawn; else empty.
std::string heteroaryl_amine_group(int n)
{
    if (n <= 0 || atom(n).atnum != 7 || atom(n).type != IMINE_N || count_atom_rings(3, n) > 0)
        return "";
    return aryl_amine_key(n);
}

// A ring atom of a fused bicycle (fused_ring_key) with an amino group in
// its hydrogen's place (an adenine's C6): the bicycle's key without its
// exocyclic atoms, then the group in parentheses, e.g.
// "c{cncnccnch}4(anh2)"; else empty.
std::string fused_amine_key(int v)
{
    std::string key = fused_ring_key(v);
    if (key.empty())
        return "";
    std::string group;   // a ring member is no such group: it has two ring carbons
    for (const Neighbor& y : first_shell(v)) {
        const std::string g = substituent_group(y.atom);
        if (g == "anh2" || g == "anh" || g == "an")
            group = g;
    }
    if (group.empty())
        return "";
    while (!key.empty() && std::isalpha(static_cast<unsigned char>(key.back())))
        key.pop_back();
    return key + "(" + group + ")";
}

bool aryl_substituent(int v, int t);

// The OPLS-AA types the typing gives carbons of five-membered aromatic
// rings (CA, CW, CV, C*, CR, CS, CU), by the place and the substituents of
// the carbon: an imidazole's C2 is CR with an N-H or an N-alkyl beside it
// and CA with a substituent of its own.
constexpr int AZOLE_C_TYPES[] = {7, 12, 13, 14, 15, 17, 18, 22, 23, 110, 119, 121, 122};

// A carbon of an aromatic five-membered ring whose own type has no row for
// its ring: the rows its ring's patterns have under another type of such
// carbons, since the pattern names the carbon's place. The patterns as the
// ring carbon's own (fused bicycle, group on the ring, the ring with its
// exocyclic atoms and without); true when one was found.
bool azole_carbon_other_type(int v, int t)
{
    const int* const end = AZOLE_C_TYPES + sizeof AZOLE_C_TYPES / sizeof AZOLE_C_TYPES[0];
    if ((atom(v).flags & AF_AROM) == 0 || count_atom_rings(5, v) == 0 || count_atom_rings(3, v) > 0 ||
        std::find(AZOLE_C_TYPES, end, t) == end)
        return false;
    const Shell n1 = first_shell(v);
    const std::string p = lower(v), ring = ring_members(v, 5), marked = ring_members(v, 5, true),
                      ex = exocyclic(v, n1, 5), fused = fused_ring_key(v);
    std::vector<std::string> pats;
    for (const std::string& r : {marked + ex, ring + ex, marked})
        if (r != ring)
            pats.push_back(p + r);
    pats.push_back(p + ring);
    for (const std::string& q : pats)
        if (find_opls_charge(v, t, q))
            return true;
    for (const int* other = AZOLE_C_TYPES; other != end; ++other) {
        if (*other == t)
            continue;
        if (!fused.empty() && find_opls_charge(v, *other, fused))
            return true;
        if (aryl_substituent(v, *other))
            return true;
        for (const std::string& q : pats)
            if (find_opls_charge(v, *other, q))
                return true;
    }
    return false;
}
// ---- end of amino groups on heteroaromatic rings -------------------------

// The group of a heteroatom substituent that shares its charge with the
// carbon it is bonded to: an amide's, an aniline's, a sulfonamide's or a
// nitro group's nitrogen, a sulfonyl sulfur, an alkyl halide's halogen or
// an anisole's oxygen.
std::string substituent_group(int y)
{
    if (const std::string g = amide_group(y); !g.empty())
        return g;
    if (const std::string g = aniline_group(y); !g.empty())
        return g;
    if (const std::string g = heteroaryl_amine_group(y); !g.empty())   // amino groups on heteroaromatic rings
        return g;
    if (const std::string g = sulfonamide_group(y); !g.empty())
        return g;
    if (const std::string g = sulfonyl_group(y); !g.empty())
        return g;
    if (const std::string g = sulfinyl_group(y); !g.empty())
        return g;
    if (const std::string g = nitro_group(y); !g.empty())
        return g;
    if (const std::string g = alkyl_halide_group(y); !g.empty())
        return g;
    if (const std::string g = polyhalo_group(y); !g.empty())   // polyhalogenated carbons
        return g;
    if (const std::string g = imine_group(y); !g.empty())   // imines
        return g;
    if (!imine_carbon(y).empty())   // imines: a ring carbon on the imine carbon
        return "cim";
    if (const std::string g = amidine_n(y); g.rfind("amd=", 0) == 0)   // neutral amidines and guanidines
        return g;
    if (neutral_amidine_carbon(y))   // neutral amidines: a ring carbon on the carbon
        return "camd";
    if (amidinium_carbon(y))   // amidinium cations: a ring carbon on the carbon
        return "camdp";
    if (y > 0 && atom(y).atnum == 8) {   // phenyl esters: the ester's alkoxy oxygen
        for (const Neighbor& n : first_shell(y))
            if (n.order == 0 && acyl_group(n.atom) == "coar")
                return "ocoar";
    }
    return aryl_ether_group(y);
}

// The group of an aromatic ring carbon's one exocyclic heavy neighbour: a
// heteroatom of those groups (an anilide's, an anisole's), or "ar" for an
// aromatic carbon outside the ring (a fusion carbon, a biaryl's); empty for
// any other carbon. `size` is the ring's, 6 before 5; `index` the ring's
// among those of that size.
std::string aryl_group(int v, int& size, int index = 0)
{
    size = count_atom_rings(6, v) > 0 ? 6 : count_atom_rings(5, v) > 0 ? 5 : 0;
    if (size == 0 || !aryl_carbon(v) || index >= count_atom_rings(size, v))
        return "";
    int r[6] = {};
    get_atom_ring(v, size, index, r);
    std::string group;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(v).iat[k];
        if (y == 0 || atom(v).bo[k] == 9 || atom(y).atnum == 1 || in_ring(y, r, size))
            continue;
        if (!group.empty())
            return "";
        group = (atom(y).flags & AF_AROM) != 0 && atom(y).atnum == 6 ? "ar" : substituent_group(y);
        if (group.empty())
            group = benzylic_group(y);   // benzylic carbons
        if (group.empty())
            return "";
    }
    return group;
}

// The charge of an aromatic ring carbon with such a group: on a benzene ring
// (an all-carbon 6-ring) "c(" the group ")", e.g. "c(anh2)" an aniline's;
// on another ring the carbon, its ring (for a 5-ring first with the
// hydrogen-bearing nitrogen marked) and the group, e.g. "c[ncccc](anh2)".
bool aryl_substituent_in(int v, int t, int index)
{
    int size = 0;
    const std::string g = aryl_group(v, size, index);
    if (g.empty())
        return false;
    const std::string ring = ring_members(v, size, false, index);
    if (size == 6 && ring == "[ccccc]")
        return atom(v).type == AROMATIC_C && find_opls_charge(v, t, "c(" + g + ")");
    const std::string marked = ring_members(v, size, true, index);
    return (marked != ring && find_opls_charge(v, t, lower(v) + marked + "(" + g + ")")) ||
           find_opls_charge(v, t, lower(v) + ring + "(" + g + ")");
}

// The group on v seen from each of its 6-rings (or 5-rings) in turn, in the
// atom's ring order, until one has a row: of a benzene ring fused to a
// saturated one (isochroman's carbon on the CH2-O), the ring whose one atom
// outside is the substituent; of a fusion carbon of two heteroaromatic rings
// (a pteridine's), the ring that has a row.
bool aryl_substituent(int v, int t)
{
    int rings = count_atom_rings(6, v);
    if (rings == 0)
        rings = count_atom_rings(5, v);
    for (int k = 0; k < rings; ++k)
        if (aryl_substituent_in(v, t, k))
            return true;
    return false;
}

// ---- heteroaromatic rings fused to a benzene ring ----------------------
// True when x lies in an aromatic 6-ring of carbons.
bool in_benzene_ring(int x)
{
    for (int k = 0; k < count_atom_rings(6, x); ++k) {
        int r[6] = {};
        get_atom_ring(x, 6, k, r);
        if (benzene_ring(r))
            return true;
    }
    return false;
}

// A fusion carbon of a benzene ring and a heteroaromatic 5- or 6-ring
// (benzofuran, benzimidazole, benzothiazole, quinoxaline): the carbon as
// seen from the heteroaromatic ring, whose one atom outside is the benzene
// ring's carbon, "c[nchc](ar)" (its C-H pair in that ring plus naphthalene's
// fusion carbon's 0 for the benzene ring), so that both rings stay neutral;
// also where the benzene ring sees an aromatic carbon (a benzofuran's C3a,
// which would otherwise take "c(ar)" and leave the furan ring short). True
// when a row was found (its own type first, then the other aromatic ring
// carbon types).
bool benzo_fused_carbon(int v, int t)
{
    if (atom(v).atnum != 6 || (atom(v).flags & AF_AROM) == 0 || !in_benzene_ring(v))
        return false;
    const Shell n1 = first_shell(v);
    if (n1.size() != 3)
        return false;
    const int* const end = AZOLE_C_TYPES + sizeof AZOLE_C_TYPES / sizeof AZOLE_C_TYPES[0];
    for (int size : {6, 5}) {
        for (int k = 0; k < count_atom_rings(size, v); ++k) {
            int r[6] = {};
            get_atom_ring(v, size, k, r);
            if (std::all_of(r, r + size, [](int y) { return atom(y).atnum == 6; }) ||
                !std::all_of(r, r + size, [](int y) { return (atom(y).flags & AF_AROM) != 0; }))
                continue;   // an all-carbon ring (the benzene ring itself) or one not aromatic
            int outside = 0, count = 0;
            for (const Neighbor& n : n1)
                if (!in_ring(n.atom, r, size)) {
                    outside = n.atom;
                    ++count;
                }
            if (count != 1 || atom(outside).atnum != 6 || (atom(outside).flags & AF_AROM) == 0 ||
                !in_benzene_ring(outside))
                continue;
            const std::string ring = ring_members(v, size, false, k), marked = ring_members(v, size, true, k);
            std::vector<std::string> pats;
            if (marked != ring)
                pats.push_back(lower(v) + marked + "(ar)");
            pats.push_back(lower(v) + ring + "(ar)");
            for (const std::string& q : pats)
                if (find_opls_charge(v, t, q))
                    return true;
            for (const int* other = AZOLE_C_TYPES; other != end; ++other)
                for (const std::string& q : pats)
                    if (*other != t && find_opls_charge(v, *other, q))
                        return true;
        }
    }
    return false;
}
// ---- end of heteroaromatic rings fused to a benzene ring ----------------

// The amide group of an oxygen's carbonyl carbon, else empty.
std::string oxygen_amide_group(int v)
{
    for (int k = 0; k < MAXIAT; ++k) {
        const int c = atom(v).iat[k];
        if (c != 0 && atom(v).bo[k] == 2)
            return amide_carbon_group(c);
    }
    return "";
}

// ---- azoles without rows of their own ------------------------------------
// Triazoles, tetrazoles, oxadiazoles, thiadiazoles and isothiazoles: their
// rows are written under one type per element (AZOLE_ROW_TYPE), keyed by the
// atom and its ring, both with a pyrrole-type nitrogen written "h", and
// "(azole)"; a ring carbon or nitrogen with a substituent adds "C" for a
// saturated carbon, the group of a benzene ring's substituent in
// parentheses, else "X".
int azole_row_type(int x)
{
    switch (atom(x).atnum) {
    case 1: return 34;
    case 6: return 7;
    case 7: return 59;
    case 8: return 47;
    case 16: return 69;
    default: return 0;
    }
}

bool pyrrole_type_n(int x)
{
    return atom(x).atnum == 7 && (atom(x).flags & AF_PI) != 0 &&
           std::count_if(atom(x).iat, atom(x).iat + MAXIAT, [](int y) { return y != 0; }) == 3;
}

// The key of an atom of an aromatic 5-ring fused to no 6-ring whose members
// are carbons, nitrogens, oxygens and sulfurs, two or more of them not
// carbons; else empty.
std::string azole_ring_key(int x)
{
    if (x <= 0 || (atom(x).flags & AF_AROM) == 0 || count_atom_rings(5, x) != 1 || count_atom_rings(6, x) != 0 ||
        count_atom_rings(3, x) != 0)
        return "";
    int r[6] = {};
    get_atom_ring(x, 5, 0, r);
    int het = 0;
    for (int k = 0; k < 5; ++k) {
        const int z = atom(r[k]).atnum;
        if (count_atom_rings(6, r[k]) != 0 || (z != 6 && z != 7 && z != 8 && z != 16) ||
            (atom(r[k]).flags & AF_PI) == 0)
            return "";
        het += z != 6;
    }
    if (het < 2)
        return "";
    return (pyrrole_type_n(x) ? std::string("h") : lower(x)) + ring_members(x, 5, true) + "(azole)";
}

// The substituent part of a ring carbon's or nitrogen's key.
std::string azole_substituent(int v)
{
    int r[6] = {};
    get_atom_ring(v, 5, 0, r);
    int y = 0, n = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int z = atom(v).iat[k];
        if (z != 0 && atom(v).bo[k] != 9 && heavy(z) && !in_ring(z, r, 5)) {
            y = z;
            ++n;
        }
    }
    if (n == 0)
        return "";
    if (n == 1 && saturated_carbon(y))
        return "C";
    int size = 0;
    if (const std::string g = atom(v).atnum == 6 ? aryl_group(v, size) : ""; !g.empty())
        return "(" + g + ")";
    return "X";
}

// The charge of such an atom or of a hydrogen on one; true when a row was found.
bool estimated_azole(int v)
{
    if (atom(v).atnum == 1) {
        const int h = atom(v).iat[0];
        const std::string key = azole_ring_key(h);
        return !key.empty() && find_opls_charge(v, azole_row_type(v), "H" + key);
    }
    const std::string key = azole_ring_key(v);
    if (key.empty())
        return false;
    const std::string sub = atom(v).atnum == 6 || atom(v).atnum == 7 ? azole_substituent(v) : "";
    return find_opls_charge(v, azole_row_type(v), key + sub) ||
           (sub.size() > 1 && find_opls_charge(v, azole_row_type(v), key + "X"));
}
// ---- end of azoles without rows of their own -----------------------------

// ---- bonds between heteroatoms and N-oxides ------------------------------
// A single bond between two nitrogens or oxygens (hydrazines, hydrazides,
// hydrazones, oximes and their ethers, hydroxylamines) or between a
// nitrogen or an oxygen and a polyhalogenated carbon (CF3O, CF2N): each
// such heteroatom is described by its group with its partner counted as an
// alkyl carbon (an amine's "nh2", an amide's "nhco", an imine's "nim", an
// alcohol's "oh"; a sulfonate ester's oxygen, its neutral sulfonyl group
// the partner), so that its other neighbours take that group's rows, and
// takes the group's charge plus the share the alkyl carbon would carry for
// each partner, "N(nh2-1)", so that each side of the bond is neutral. A
// heteroatom joins only when its partner's group has a row too. The
// polyhalogenated carbon takes its group's rows as on a carbon.

constexpr int ACETAL_O = 48;   // the typing's acetal oxygen

std::vector<char> paired;   // per atom: counted as an alkyl carbon by its heteroatom partners

bool paired_heteroatom(int x)
{
    return x > 0 && static_cast<std::size_t>(x) < paired.size() && paired[static_cast<std::size_t>(x)] != 0;
}

bool has_opls_row(int type, const std::string& pattern)
{
    for (int r = 0; r < oplschrgprm.count; ++r) {
        const OplsChrgPrm& row = oplschrgprm.row[static_cast<std::size_t>(r)];
        if (row.type == type && pattern == row.pattern)
            return true;
    }
    return false;
}

// True when x is a nitrogen or an oxygen outside aromatic rings and not a
// terminal oxygen (an N-oxide's): bonded to something besides one atom.
bool pair_candidate(int x)
{
    if (x <= 0 || (atom(x).atnum != 7 && atom(x).atnum != 8) || (atom(x).flags & AF_AROM) != 0)
        return false;
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k)
        n += atom(x).iat[k] != 0 && atom(x).bo[k] != 9 && atom(atom(x).iat[k]).atnum > 0;
    return atom(x).atnum == 7 || n >= 2;
}

// The halogens of a saturated carbon with two or more fluorines, chlorines
// or bromines, one nitrogen, oxygen or sulfur by a single bond and besides
// them only hydrogens and carbons, as polyhalo_group writes them ("f3"),
// the heteroatom in `anchor`; else empty.
std::string hetero_polyhalo_group(int c, int* anchor = nullptr)
{
    if (c <= 0 || atom(c).atnum != 6 || (atom(c).flags & (AF_PI | AF_AROM)) != 0)
        return "";
    int f = 0, cl = 0, br = 0, het = 0, at = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(c).iat[k];
        if (y == 0 || atom(c).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        const int z = atom(y).atnum;
        if (atom(c).bo[k] != 1)
            return "";
        f += z == 9;
        cl += z == 17;
        br += z == 35;
        if (z == 7 || z == 8 || z == 16) {
            ++het;
            at = y;
        } else if (z != 1 && z != 6 && z != 9 && z != 17 && z != 35) {
            return "";
        }
    }
    if (f + cl + br < 2 || het != 1)
        return "";
    if (anchor != nullptr)
        *anchor = at;
    std::string g;
    if (f > 0)
        g += "f" + std::to_string(f);
    if (cl > 0)
        g += "cl" + std::to_string(cl);
    if (br > 0)
        g += "br" + std::to_string(br);
    return g;
}

// The number of x's partners: paired heteroatoms by single bonds (a
// sulfonate ester's sulfur too) and polyhalogenated carbons it anchors.
int pair_partners(int x)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(x).iat[k];
        if (y == 0 || atom(x).bo[k] != 1)
            continue;
        int at = 0;
        if (paired_heteroatom(y) && pair_candidate(x))
            ++n;
        else if (!hetero_polyhalo_group(y, &at).empty() && at == x)
            ++n;
    }
    return n;
}

// The group of heteroatom x with its partners counted as alkyl carbons.
std::string pair_group(int x)
{
    if (atom(x).atnum == 7) {
        for (const std::string& g : {amide_key(x), aniline_group(x), sulfonamide_group(x), hetero_group(x),
                                     imine_group(x)})
            if (!g.empty())
                return g;
        return "";
    }
    if (atom(x).atnum == 8) {
        const std::string g = hetero_group(x);
        if (!g.empty())
            return g;
        // an ether oxygen the typing gives the acetal type (on a nitrogen)
        int c = 0;
        for (const Neighbor& y : first_shell(x))
            c += y.order == 0 && saturated_carbon(y.atom);
        return atom(x).type == ACETAL_O && c == 2 && hydrogens_on(x) == 0 ? "or" : aryl_ether_group(x);
    }
    return "";
}

std::string pair_key(int x)
{
    const int n = pair_partners(x);
    const std::string g = n > 0 ? pair_group(x) : "";
    return g.empty() ? "" : plain(x) + "(" + g + "-" + std::to_string(n) + ")";
}

// Marks the nitrogens and oxygens single-bonded to another one, then drops
// those whose key has no row and those left without a partner, until none
// changes.
void find_heteroatom_pairs()
{
    paired.assign(static_cast<std::size_t>(natom) + 2, 0);
    for (int v = 1; v <= natom; ++v)
        for (int k = 0; k < MAXIAT && pair_candidate(v); ++k) {
            const int y = atom(v).iat[k];
            if (y != 0 && atom(v).bo[k] == 1 && pair_candidate(y))
                paired[static_cast<std::size_t>(v)] = 1;
        }
    // a sulfonyl sulfur of the typing's other sulfonyl groups (its S and O
    // summing to 0, a sulfonate ester's) pairs with its ester oxygen
    const auto ester_oxygen = [](int s, int k) {
        const int o = atom(s).iat[k];
        return o != 0 && atom(s).bo[k] == 1 && atom(o).atnum == 8 && first_shell(o).size() == 2;
    };
    for (int v = 1; v <= natom; ++v)
        if (atom(v).atnum == 16 && sulfonyl_group(v) == "so2r")
            for (int k = 0; k < MAXIAT; ++k)
                if (ester_oxygen(v, k) && pair_candidate(atom(v).iat[k]))
                    paired[static_cast<std::size_t>(v)] = paired[static_cast<std::size_t>(atom(v).iat[k])] = 1;
    for (bool changed = true; changed;) {
        changed = false;
        for (int v = 1; v <= natom; ++v) {
            if (!paired_heteroatom(v))
                continue;
            if (atom(v).atnum == 16) {
                bool kept = false;
                for (int k = 0; k < MAXIAT; ++k)
                    kept = kept || (ester_oxygen(v, k) && paired_heteroatom(atom(v).iat[k]));
                if (!kept) {
                    paired[static_cast<std::size_t>(v)] = 0;
                    changed = true;
                }
                continue;
            }
            const std::string key = pair_key(v);
            if (key.empty() || !has_opls_row(atom(v).type, key)) {
                paired[static_cast<std::size_t>(v)] = 0;
                changed = true;
            }
        }
    }
}

// An N-oxide's nitrogen for its oxygen o (bonded to the nitrogen alone,
// without hydrogens; the nitrogen not a nitro group's), else 0.
int n_oxide_nitrogen(int o)
{
    if (o <= 0 || atom(o).atnum != 8)
        return 0;
    const Shell s = first_shell(o);
    if (s.size() != 1 || s[0].atnum != 7 || hydrogens_on(o) != 0 || !nitro_group(s[0].atom).empty())
        return 0;
    const int n = s[0].atom;
    int others = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(n).iat[k];
        if (y == 0 || y == o || atom(n).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        if (atom(y).atnum == 8 && first_shell(y).size() == 1)
            return 0;   // a second bare oxygen: a nitro or nitrite group
        ++others;
    }
    const bool ring = (atom(n).flags & AF_AROM) != 0 && others == 2;
    return ring || others == 3 ? n : 0;
}

// An amine oxide's nitrogen (besides its oxygen hydrogens and saturated
// carbons by single bonds): the amine's group by its hydrogens, "nh2", "nh"
// or "n"; else empty.
std::string amine_oxide_group(int n)
{
    if (n <= 0 || atom(n).atnum != 7 || (atom(n).flags & AF_AROM) != 0)
        return "";
    int h = 0, c = 0, o = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(n).iat[k];
        if (y == 0 || atom(n).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        if (atom(y).atnum == 8 && n_oxide_nitrogen(y) == n)
            ++o;
        else if (atom(n).bo[k] == 1 && atom(y).atnum == 1)
            ++h;
        else if (atom(n).bo[k] == 1 && saturated_carbon(y))
            ++c;
        else
            return "";
    }
    if (o != 1 || h + c != 3 || h == 3)
        return "";
    return h == 2 ? "nh2" : h == 1 ? "nh" : "n";
}

// A saturated carbon whose only heteroatom is an amine oxide's nitrogen,
// besides it hydrogens and saturated carbons: "H" and its hydrogens, then
// the amine's group, e.g. "H3(n)", so that it takes the amine's rows; else
// empty.
std::string amine_oxide_alpha(int v)
{
    if (!saturated_carbon(v) || count_atom_rings(3, v) > 0)
        return "";
    std::string g;
    for (const Neighbor& y : first_shell(v)) {
        if (y.atnum == 6 && saturated_carbon(y.atom))
            continue;
        const std::string a = y.atnum == 7 ? amine_oxide_group(y.atom) : "";
        if (a.empty() || !g.empty())
            return "";
        g = a;
    }
    return g.empty() ? "" : "H" + std::to_string(hydrogens_on(v)) + "(" + g + ")";
}

// A saturated carbon outside 3-rings whose only heteroatom is a paired
// one that alpha_group does not describe (an ether oxygen the typing gives
// the acetal type): "H" and its hydrogens, then the pair's group, e.g.
// "H3(or)"; else empty.
std::string pair_alpha(int v)
{
    if (!saturated_carbon(v) || count_atom_rings(3, v) > 0 || !alpha_group(v).empty())
        return "";
    std::string g;
    for (const Neighbor& y : first_shell(v)) {
        if (y.atnum == 6 && saturated_carbon(y.atom))
            continue;
        if (!g.empty() || y.atnum != 8 || pair_key(y.atom).empty())
            return "";
        g = pair_group(y.atom);
    }
    return g.empty() ? "" : "H" + std::to_string(hydrogens_on(v)) + "(" + g + ")";
}

// The keys of these groups' rows. A polyhalogenated carbon on a heteroatom
// by its group, "H" and its hydrogens, e.g. "H0(f3)", and its halogens,
// e.g. "F(f3)".
std::string hetero_polyhalo_carbon(int c)
{
    const std::string g = hetero_polyhalo_group(c);
    return g.empty() ? "" : "H" + std::to_string(hydrogens_on(c)) + "(" + g + ")";
}

std::string hetero_polyhalo_halogen(int v)
{
    const std::string g = hetero_polyhalo_group(atom(v).iat[0]);
    return g.empty() ? "" : plain(v) + "(" + g + ")";
}

// "nox" for an N-oxide's oxygen.
std::string n_oxide_key(int o) { return n_oxide_nitrogen(o) != 0 ? "nox" : ""; }

// A ring hydrogen's carbon next to a pyridine N-oxide's nitrogen: the
// carbon and its ring, then "(nox)".
std::string n_oxide_ring_carbon(int c)
{
    if ((atom(c).flags & AF_AROM) == 0 || count_atom_rings(6, c) == 0)
        return "";
    for (const Neighbor& y : first_shell(c))
        for (const Neighbor& o : first_shell(y.atom))
            if (y.atnum == 7 && n_oxide_nitrogen(o.atom) == y.atom)
                return lower(c) + ring_members(c, 6) + "(nox)";
    return "";
}

// A paired heteroatom's hydrogen by the heteroatom's group, e.g. "N(nh2)".
std::string pair_parent_key(int x) { return pair_key(x).empty() ? "" : plain(x) + "(" + pair_group(x) + ")"; }
// ---- end of bonds between heteroatoms and N-oxides -----------------------

// ---- carbonyl groups without a row ---------------------------------------
// A C=O whose carbon no group above describes (imides, acyl ureas, uracils,
// carbonates, anhydrides, lactones and lactams on a ring C=C, enamides): its
// oxygen takes the amide's, the imide's, the ester's or the ketone's value
// by the carbon's heteroatoms, and the carbon the rest of the C=O and of
// its neighbours' groups, so that the whole is neutral. Each nitrogen or
// oxygen on it is written as a token: "n" or "o", then the number k of
// carbonyl carbons on it (1 or 2), of hydrogens, of saturated carbons
// (which take a share of the group's charge by their rows) and of aromatic
// ring carbons (which lack a ring hydrogen's +0.115); a nitrogen of an amide
// group with rows of its own is "nd". The group's charge shared by its k
// carbons is in the carbon's row, e.g. "C(xn2100)" for an acetylurea's
// acetyl carbon.

constexpr int CX_CARBONYL_C = 5;

// True when x is a carbon of a C=C (not a carbonyl's) or of an aromatic ring.
bool cx_plain_sp2_carbon(int x)
{
    if (atom(x).atnum != 6)
        return false;
    if ((atom(x).flags & AF_AROM) != 0)
        return true;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(x).iat[k];
        if (y != 0 && atom(x).bo[k] == 2 && atom(y).atnum != 6)
            return false;
    }
    return !saturated_carbon(x) && !carbonyl_carbon(x);
}

// The C=O oxygen of carbonyl carbon c (the typing's carbonyl type, bonded
// to c alone), else 0.
int cx_oxygen(int c)
{
    for (int k = 0; k < MAXIAT; ++k) {
        const int o = atom(c).iat[k];
        if (o != 0 && atom(c).bo[k] == 2 && atom(o).type == CARBONYL_O && first_shell(o).size() == 1)
            return o;
    }
    return 0;
}

// The token of a nitrogen or an oxygen y on carbonyl carbons (see above):
// "n" or "o", k, hydrogens, saturated carbons, aromatic ring carbons;
// "nd" an amide nitrogen with rows; empty for any other atom.
std::string cx_token(int y)
{
    const int z = y > 0 ? atom(y).atnum : 0;
    if ((z != 7 && z != 8) || paired_heteroatom(y) || count_atom_rings(3, y) > 0)
        return "";
    if (z == 7 && !amide_key(y).empty())
        return "nd";
    int acyl = 0, h = 0, alkyl = 0, aryl = 0, n = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int x = atom(y).iat[k];
        if (x == 0 || atom(y).bo[k] == 9 || atom(x).atnum == 0)
            continue;
        ++n;
        if (atom(y).bo[k] != 1)
            return "";
        if (atom(x).atnum == 1)
            ++h;
        else if (saturated_carbon(x))
            ++alkyl;
        else if (carbonyl_carbon(x) && cx_oxygen(x) != 0)
            ++acyl;
        else if (aryl_carbon(x))
            ++aryl;
        else if (!cx_plain_sp2_carbon(x))
            return "";
    }
    if (acyl == 0 || acyl > 2 || n != (z == 7 ? 3 : 2) || (z == 8 && h > 0))
        return "";
    return std::string(z == 7 ? "n" : "o") + std::to_string(acyl) + std::to_string(h) + std::to_string(alkyl) +
           std::to_string(aryl);
}

// The key of a carbonyl carbon c of this rule: "C(x" + its heteroatoms'
// tokens in sorted order + ")" + "ar" per aromatic ring carbon on it; the
// oxygen's class in `cls`: "i" with an imide's nitrogen (k of 2 or more),
// "n" with another nitrogen, "o" with an oxygen, else "c". Empty when c is
// an acid, ester, ketone, aldehyde or amide carbon of the groups above, or
// bears anything but hydrogens, carbons and such heteroatoms.
std::string cx_carbon_key(int c, std::string* cls = nullptr)
{
    if (c <= 0 || atom(c).atnum != 6 || atom(c).type != CX_CARBONYL_C || cx_oxygen(c) == 0 ||
        !acyl_group(c).empty() || !amide_carbon_group(c).empty())
        return "";
    const int o = cx_oxygen(c);
    std::vector<std::string> tokens;
    std::string ar, kind = "c";
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(c).iat[k];
        if (y == 0 || y == o || atom(c).bo[k] == 9 || atom(y).atnum == 0)
            continue;
        if (atom(c).bo[k] != 1)
            return "";
        if (atom(y).atnum == 1 || atom(y).atnum == 6) {
            ar += (atom(y).flags & AF_AROM) != 0 ? "ar" : "";
            continue;
        }
        const std::string tok = cx_token(y);
        if (tok.empty())
            return "";
        tokens.push_back(tok);
        if (tok[0] == 'n')
            kind = tok != "nd" && tok[1] >= '2' ? "i" : kind == "i" ? "i" : "n";
        else if (kind == "c")
            kind = "o";
    }
    if (tokens.empty())
        return "";
    std::sort(tokens.begin(), tokens.end());
    if (cls != nullptr)
        *cls = kind;
    std::string key = "C(x";
    for (const std::string& tok : tokens)
        key += tok;
    return key + ")" + ar;
}

// True when nitrogen or oxygen y is a token atom on a carbon of this rule.
bool cx_hetero(int y)
{
    const std::string tok = cx_token(y);
    if (tok.empty() || tok == "nd")
        return false;
    for (int k = 0; k < MAXIAT; ++k) {
        const int c = atom(y).iat[k];
        if (c != 0 && atom(y).bo[k] == 1 && has_opls_row(atom(c).type, cx_carbon_key(c)))
            return true;
    }
    return false;
}

// The group of a token atom, "nx" or "ox" and k, e.g. "nx2"; its key
// "N(nx2)" or "O(ox1)".
std::string cx_group(int y)
{
    const std::string tok = cx_token(y);
    return std::string(atom(y).atnum == 7 ? "nx" : "ox") + (tok.size() > 1 && tok[1] == '2' ? "2" : "1");
}

std::string cx_hetero_key(int y) { return plain(y) + "(" + cx_group(y) + ")"; }

// A saturated carbon outside 3-rings whose only heteroatom is a token
// atom, besides it hydrogens and saturated carbons: "H" and its hydrogens,
// then the atom's group, e.g. "H3(nx2)"; else empty.
std::string cx_alpha(int v)
{
    if (!saturated_carbon(v) || paired_heteroatom(v) || count_atom_rings(3, v) > 0)
        return "";
    std::string g;
    for (const Neighbor& y : first_shell(v)) {
        if (y.atnum == 6 && saturated_carbon(y.atom))
            continue;
        if (!g.empty() || (y.atnum != 7 && y.atnum != 8) || !cx_hetero(y.atom))
            return "";
        g = cx_group(y.atom);
    }
    return g.empty() ? "" : "H" + std::to_string(hydrogens_on(v)) + "(" + g + ")";
}

// The keys of these groups' rows: the C=O oxygen by its class, e.g.
// "cxi" for "O(cxi)" (when its carbon's key has a row), and a token atom
// by its group, e.g. "N(nx2)".
std::string cx_oxygen_class(int v)
{
    const Shell n1 = first_shell(v);
    if (atom(v).atnum != 8 || n1.size() != 1 || n1[0].order != 2)
        return "";
    std::string cls;
    const int c = n1[0].atom;
    const std::string key = cx_carbon_key(c, &cls);
    return !key.empty() && cx_oxygen(c) == v && has_opls_row(atom(c).type, key) ? cls : "";
}

std::string cx_token_key(int y) { return cx_hetero(y) ? cx_hetero_key(y) : ""; }
// ---- end of carbonyl groups without a row --------------------------------

// ---- sulfides with an unsaturated partner --------------------------------
// ---- dithioesters and trithiocarbonates ----
// True when s is a sulfide sulfur bonded by single bonds to carbon c and to
// one saturated carbon.
bool alkyl_sulfide_on(int s, int c)
{
    if (atom(s).atnum != 16 || atom(s).type != SULFIDE_S)
        return false;
    int n = 0, sat = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(s).iat[k];
        if (y == 0)
            continue;
        if (++n > 2 || atom(s).bo[k] != 1)
            return false;
        sat += y != c && saturated_carbon(y);
    }
    return n == 2 && sat == 1;
}

// True when x is a carbon outside aromatic rings double-bonded to another
// such carbon (a dithioester's acyl side on an alkene: the alkene keeps its
// hydrocarbon charges, as an ester's acyl alkyl does).
bool alkene_carbon(int x)
{
    if (atom(x).atnum != 6 || (atom(x).flags & AF_AROM) != 0)
        return false;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(x).iat[k];
        if (y != 0 && atom(x).bo[k] == 2 && atom(y).atnum == 6 && (atom(y).flags & AF_AROM) == 0)
            return true;
    }
    return false;
}
// ---- end of dithioesters and trithiocarbonates ----

// A sulfide sulfur s bonded by single bonds to two carbons, one saturated and
// the other, its partner: "sar" an aryl sulfide (a benzene-ring carbon),
// "svi" a vinyl sulfide (a carbon double-bonded to a carbon, not aromatic),
// "cosr" a thioester (the carbonyl carbon of an acyl group with one hydrogen
// or saturated carbon besides), "cssr" a dithioester (a thiocarbonyl carbon
// with one hydrogen or saturated carbon besides), "scssr" a trithiocarbonate
// (a thiocarbonyl carbon with a second such sulfide), "ncssr" a
// dithiocarbamate ester (a thiocarbonyl carbon with an amide-type nitrogen,
// amide_group); empty for any other atom. The partner goes
// to *partner. The saturated carbon and its hydrogens take the group's rows
// through alpha_group ("CH3(sar)").
std::string unsat_sulfide(int s, int* partner)
{
    if (atom(s).atnum != 16 || atom(s).type != SULFIDE_S)
        return "";
    int sat = 0, other = 0, n = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(s).iat[k];
        if (y == 0)
            continue;
        if (++n > 2 || atom(s).bo[k] != 1 || atom(y).atnum != 6)
            return "";
        if (sat == 0 && saturated_carbon(y))
            sat = y;
        else if (other == 0)
            other = y;
    }
    if (sat == 0 || other == 0 || saturated_carbon(other))
        return "";
    if (partner != nullptr)
        *partner = other;
    if (benzene_carbon(other))
        return "sar";
    if ((atom(other).flags & AF_AROM) != 0)
        return "";
    int cc = 0, co = 0, cs = 0, sr = 0, amide = 0, rest = 0, vinyl = 0, heavy_n = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int y = atom(other).iat[k];
        if (y == 0 || y == s)
            continue;
        ++heavy_n;
        const int order = atom(other).bo[k];
        if (order == 2 && atom(y).atnum == 6 && (atom(y).flags & AF_AROM) == 0)
            ++cc;
        else if (order == 2 && atom(y).type == CARBONYL_O && first_shell(y).size() == 1)
            ++co;
        else if (thiocarbonyl_slot(other, k))   // dithioesters and trithiocarbonates
            ++cs;
        else if (order == 1 && (atom(y).atnum == 1 || saturated_carbon(y)))
            ++rest;
        else if (order == 1 && alkene_carbon(y))   // dithioesters on an alkene carbon
            ++vinyl;
        else if (order == 1 && alkyl_sulfide_on(y, other))   // trithiocarbonates
            ++sr;
        else if (order == 1 && !amide_group(y).empty())   // dithiocarbamate esters
            ++amide;
        else if (order != 1)
            return "";
    }
    if (cc == 1 && co + cs == 0)
        return "svi";
    if (co == 1 && cc + cs == 0 && rest == 1 && heavy_n == 2)
        return "cosr";
    // ---- dithioesters and trithiocarbonates ----
    if (cs == 1 && cc + co == 0 && rest + vinyl == 1 && heavy_n == 2)
        return "cssr";
    if (cs == 1 && cc + co == 0 && sr == 1 && heavy_n == 2)
        return "scssr";
    if (cs == 1 && cc + co == 0 && amide == 1 && heavy_n == 2)
        return "ncssr";
    // ---- end of dithioesters and trithiocarbonates ----
    return "";
}

// True when c is a thioester's or a dithioester's carbonyl carbon.
bool thioester_carbon(int c)
{
    for (int k = 0; k < MAXIAT; ++k) {
        const int s = atom(c).iat[k];
        int partner = 0;
        if (s == 0 || atom(s).atnum != 16)
            continue;
        const std::string g = unsat_sulfide(s, &partner);
        if ((g == "cosr" || g == "cssr") && partner == c)
            return true;
    }
    return false;
}

// The keys of these groups' rows: the sulfide sulfur itself ("S(sar)"),
// and the partner carbon of an aryl sulfide or a thioester ("C(sar)",
// "C(cosr)"), the thioester's carbonyl oxygen ("O(cosr)") and a
// dithioester's or a trithiocarbonate's C=S sulfur ("S=(cssr)"), by the
// group of the sulfide on carbon c. A vinyl sulfide's alkene carbon keeps
// its hydrocarbon value.
std::string unsat_sulfide_on(int v, int c)
{
    if (c == 0 || atom(c).atnum != 6)
        return "";
    const bool oxygen = atom(v).atnum == 8, thione = atom(v).atnum == 16;
    for (int k = 0; k < MAXIAT; ++k) {
        const int s = atom(c).iat[k];
        int partner = 0;
        if (s == 0 || s == v || atom(s).atnum != 16)
            continue;
        const std::string g = unsat_sulfide(s, &partner);
        if (partner != c || g.empty() || g == "svi" || (oxygen && g != "cosr") ||
            (thione && g != "cssr" && g != "scssr" && g != "ncssr"))
            continue;
        return g;
    }
    return "";
}

std::string unsat_sulfide_sulfur(int s) { return unsat_sulfide(s); }

std::string unsat_sulfide_carbon(int c) { return unsat_sulfide_on(c, c); }

std::string unsat_sulfide_oxygen(int o) { return unsat_sulfide_on(o, atom(o).iat[0]); }

std::string unsat_sulfide_thione(int s)
{
    const Shell n1 = first_shell(s);
    return n1.size() == 1 && n1[0].order == 2 ? unsat_sulfide_on(s, n1[0].atom) : "";
}
// ---- end of sulfides with an unsaturated partner -------------------------

// A row found by what an atom is in general, not by the group it is in: a
// saturated carbon's by its hydrogens.
bool find_generic(int v, int t, const std::string& pattern)
{
    if (!find_opls_charge(v, t, pattern))
        return false;
    opls_charge_source[static_cast<std::size_t>(v)] |= OPLS_ROW_GENERAL;
    return true;
}

// ---- atoms by their surroundings ------------------------------------------
// What an atom that no group describes is looked up with: its ring, its
// first shell and their bonds, down to its type's first row. Each ends the
// walk through the rules.

bool carbon_surroundings(int v, int t)
{
    const std::string p = lower(v);
    const Shell n1 = first_shell(v);
    // a saturated ring carbon no pattern serves: by its hydrogens as in a chain
    const auto last_resort = [&] {
        if (!saturated_carbon(v) || !find_generic(v, t, p + hydrogen_count(v)))
            find_opls_charge(v, t, "ALL");
    };
    if (count_atom_rings(3, v) > 0) {
        if (!find_opls_charge(v, t, p + ring3_part(v, n1, lower)))
            last_resort();
    } else if (count_atom_rings(5, v) > 0) {
        // the ring with its exocyclic atoms first, then the ring alone; each
        // ring in the atom's ring order (a fusion carbon of two five-rings)
        for (int k = 0; k < count_atom_rings(5, v); ++k) {
            const std::string ring = ring_members(v, 5, false, k), marked = ring_members(v, 5, true, k),
                              ex = exocyclic(v, n1, 5, k);
            for (const std::string& r : {marked + ex, ring + ex, marked})
                if (r != ring && find_opls_charge(v, t, p + r))
                    return true;
            if (find_opls_charge(v, t, p + ring))
                return true;
        }
        if (!find_opls_charge(v, t, p + lower_all(n1)))
            last_resort();
    } else if (count_atom_rings(6, v) > 0) {
        // each ring in the atom's ring order (a fusion carbon has two)
        for (int k = 0; k < count_atom_rings(6, v); ++k)
            if (find_opls_charge(v, t, p + ring_members(v, 6, false, k) + exocyclic(v, n1, 6, k)))
                return true;
        if (!find_opls_charge(v, t, p + lower_all(n1)))
            last_resort();
    } else if (any_order(n1, 3)) {
        std::string s = p + "#";
        bool first = true;
        for (const Neighbor& n : n1)
            if (n.order == 3 && first) {
                s += lower(n.atom);
                first = false;
            }
        for (const Neighbor& n : n1)
            if (n.order != 3)
                s += lower(n.atom);
        if (!find_opls_charge(v, t, s))
            find_opls_charge(v, t, "ALL");
    } else if (any_order(n1, 2)) {
        std::string s = p + "=";
        for (const Neighbor& n : n1)
            if (n.order == 2)
                s += lower(n.atom);
        for (const Neighbor& n : n1)
            if (n.order != 2)
                s += lower(n.atom);
        if (!find_opls_charge(v, t, s))
            find_opls_charge(v, t, "ALL");
    } else if (!find_opls_charge(v, t, p + with_second_shells(v, n1, MAXNEIGHBORS)) &&
               !find_opls_charge(v, t, p + lower_all(n1))) {
        find_generic(v, t, p + hydrogen_count(v));
    }
    return true;
}

// A nitrogen or an oxygen: its ring part, then its chain part.
bool n_or_o_surroundings(int v, int t)
{
    const bool nitrogen = atom(v).atnum == 7;
    std::string p = lower(v);
    const Shell n1 = first_shell(v);
    if (count_atom_rings(3, v) == 0) {
        const int size = count_atom_rings(5, v) > 0 ? 5 : count_atom_rings(6, v) > 0 ? 6 : 0;
        // A pi ring member (a heteroaromatic ring's nitrogen or oxygen) whose
        // ring, with its exocyclic atoms or without, has a row keeps it: the
        // chain part below would end in the type's first row.
        if (size != 0 && (atom(v).flags & AF_PI) != 0 &&
            (find_opls_charge(v, t, p + ring_members(v, size) + exocyclic(v, n1, size)) ||
             find_opls_charge(v, t, p + ring_members(v, size))))
            return true;
        if (size != 0 && !find_opls_charge(v, t, p + ring_members(v, size))) {
            p += lower_all(n1);
            if (!find_opls_charge(v, t, p))
                find_opls_charge(v, t, "ALL");
        }
    }
    if (any_order(n1, 2)) {
        // The double partners, then the second shell seen through one heavy
        // partner: each partner is asked, those with the most heavy
        // neighbours first (a nitro group's carbon before its oxygens), then
        // the double partners alone, so that the slot the file listed first
        // does not decide.
        std::string s = p + "=";
        for (const Neighbor& n : n1)
            if (n.order == 2)
                s += lower(n.atom);
        std::vector<std::pair<int, std::string>> keys;
        for (const Neighbor& x : n1) {
            std::string key = s;
            const Shell xs = second_shell(v, x.atom);
            for (const Neighbor& z : xs)
                key += nitrogen ? lower(z.atom) : "(" + lower(z.atom) + ")";
            keys.emplace_back(-static_cast<int>(xs.size()), key);
        }
        keys.emplace_back(0, s);   // the double partners alone, last
        std::sort(keys.begin(), keys.end());
        for (const auto& key : keys)
            if (find_opls_charge(v, t, key.second))
                return true;
        find_opls_charge(v, t, "ALL");
        return true;
    }
    if (nitrogen) {
        std::string shortp = p;
        for (std::size_t k = 0; k < n1.size() && k < 3; ++k)
            shortp += lower(n1[k].atom);
        if (!find_opls_charge(v, t, lower(v) + with_second_shells(v, n1, 3)) && !find_opls_charge(v, t, shortp))
            find_opls_charge(v, t, "ALL");
    } else if (!find_opls_charge(v, t, p + lower_all(n1))) {
        find_opls_charge(v, t, "ALL");
    }
    return true;
}

// A hydrogen by its parent h: h's ring, else h and h's first shell.
bool hydrogen_surroundings(int v, int t)
{
    const int h = atom(v).iat[0];
    const std::string p = "H" + lower(h);
    const Shell n1 = first_shell(h);
    if (count_atom_rings(3, h) > 0) {
        if (!find_opls_charge(v, t, p + ring3_part(h, n1, plain)))
            find_opls_charge(v, t, "ALL");
    } else if (count_atom_rings(5, h) > 0) {
        if (!find_opls_charge(v, t, p + ring_members(h, 5)) && !find_opls_charge(v, t, p + lower_all(n1)))
            find_opls_charge(v, t, "ALL");
    } else if (count_atom_rings(6, h) > 0) {
        if (!find_opls_charge(v, t, p + ring_members(h, 6) + exocyclic(h, n1)) &&
            !find_opls_charge(v, t, p + lower_all(n1)))
            find_opls_charge(v, t, "ALL");
    } else {
        std::string s = p;
        if (any_order(n1, 3)) {
            s += "#" + plain(n1[0].atom);
        } else if (any_order(n1, 2)) {
            s += "=";
            for (const Neighbor& n : n1)
                if (n.order == 2)
                    s += plain(n.atom);
            for (const Neighbor& n : n1)
                if (n.order != 2)
                    s += plain(n.atom);
        } else {
            // pi neighbours in lower case first (a phenol's hydroxyl)
            const std::string pi_form = s + lower_all(n1);
            for (const Neighbor& n : n1)
                s += plain(n.atom);
            if (pi_form != s && find_opls_charge(v, t, pi_form))
                return true;
        }
        if (!find_opls_charge(v, t, s) && !find_opls_charge(v, t, p))
            find_opls_charge(v, t, "ALL");
    }
    return true;
}

// A halogen: its atom and that atom's first shell in their plain symbols.
bool halogen_surroundings(int v, int t)
{
    const int x = atom(v).iat[0];
    std::string s = plain(v) + plain(x);
    for (const Neighbor& n : first_shell(x))
        s += plain(n.atom);
    if (!find_opls_charge(v, t, s))
        find_opls_charge(v, t, "ALL");
    return true;
}

// Boron, aluminium, phosphorus, sulfur and the other elements: a 5-ring
// member (thiophene's sulfur) by its ring, else the atom and its first
// shell, else the type's first row.
bool other_surroundings(int v, int t)
{
    if (count_atom_rings(5, v) > 0 && find_opls_charge(v, t, lower(v) + ring_members(v, 5)))
        return true;
    if (!find_opls_charge(v, t, lower(v) + lower_all(first_shell(v))))
        find_opls_charge(v, t, "ALL");
    return true;
}
// ---- end of atoms by their surroundings -----------------------------------

// ---- atoms without a partner, atoms on a 6-ring --------------------------
// A terminal atom on a 6-ring atom x: the atom, x and x's ring as the ring
// atom's own pattern writes it (so the two take their rows together); ""
// when x is in no 6-ring.
std::string on_ring6(int v, int x)
{
    if (x == 0 || count_atom_rings(6, x) == 0)
        return "";
    return plain(v) + lower(x) + ring_members(x, 6);
}

// A halogen or an iodine by the 6-ring atom it is on.
std::string terminal_on_ring6(int v) { return on_ring6(v, atom(v).iat[0]); }

// "-" for an iodine bonded to nothing (an iodide ion, as the other halides).
std::string iodide(int v) { return atom(v).atnum == 53 && atom(v).iat[0] == 0 ? "-" : ""; }

// A halogen bonded to nothing is a halide ion ("Cl-"), else the type's
// first row; it ends the walk.
bool free_halide(int v, int t)
{
    if (atom(v).iat[0] != 0)
        return false;
    if (!find_opls_charge(v, t, plain(v) + "-"))
        find_opls_charge(v, t, "ALL");
    return true;
}

// A hydrogen without a parent takes its type's first row.
bool lone_hydrogen(int v, int t)
{
    if (atom(v).iat[0] != 0)
        return false;
    find_opls_charge(v, t, "ALL");
    return true;
}

// ---- end of atoms without a partner, atoms on a 6-ring -------------------

// ---- the rule table -----------------------------------------------------
// Which atoms a rule serves, by element: the atom itself, or for a rule of
// hydrogens the hydrogen's parent (the atom in its first slot).
enum : unsigned {
    ON_C = 1u << 0,
    ON_N = 1u << 1,
    ON_O = 1u << 2,
    ON_HAL = 1u << 3,   // fluorine, chlorine, bromine
    ON_S = 1u << 4,
    ON_P = 1u << 5,
    ON_I = 1u << 6,
    ON_H = 1u << 7,
    ON_REST = 1u << 8,   // boron, aluminium, silicon, metals, ...
    ON_NO = ON_N | ON_O,
    ON_OTHER = ON_S | ON_P | ON_I | ON_REST,   // the elements described by their own first shell
    ON_ANY = ~0u,
};

unsigned element_class(int x)
{
    switch (atom(x).atnum) {
    case 1: return ON_H;
    case 6: return ON_C;
    case 7: return ON_N;
    case 8: return ON_O;
    case 9:
    case 17:
    case 35: return ON_HAL;
    case 15: return ON_P;
    case 16: return ON_S;
    case 53: return ON_I;
    default: return ON_REST;
    }
}

// One rule: for the atoms it serves, the key of the atom it describes (an
// empty key: the rule does not apply) and the row's pattern, in which "*"
// stands for the key; or a rule that makes its own lookups (`look`), true
// when the atom took a row (or the walk ends there).
struct Rule {
    bool hydrogen;   // a rule of hydrogens, keyed by their parent
    unsigned on;
    std::string (*key)(int x);
    const char* row;
    bool (*look)(int v, int t);
};

constexpr bool HYD = true, ATOM = false;

Rule keyed(bool hydrogen, unsigned on, std::string (*key)(int), const char* row)
{
    return {hydrogen, on, key, row, nullptr};
}

Rule looks(bool hydrogen, unsigned on, bool (*look)(int, int)) { return {hydrogen, on, nullptr, "", look}; }

// The rules in the order they are tried; the first that finds a row for an
// atom sets its charge. Each group's rules stand together, for every
// element it describes; the order of two rules matters only where both can
// describe one atom (an oxygen's acyl group before the phenyl ester's
// "ocoar" it also is; a pattern of an aromatic ring before the carbonyl group
// a ring carbon may carry).
const std::vector<Rule>& rules()
{
    static const std::vector<Rule> table = {
        // atoms without a partner: ions, a hydrogen bonded to nothing
        looks(HYD, ON_ANY, lone_hydrogen),
        looks(ATOM, ON_HAL, free_halide),
        keyed(ATOM, ON_I, iodide, "I*"),
        // dithiocarbamates and xanthates
        keyed(ATOM, ON_C, dithiocarbamate_group, "C(*)"),
        keyed(ATOM, ON_S, dithiocarbamate_sulfur, "S(*)"),
        // sulfides with an unsaturated partner
        keyed(ATOM, ON_C, unsat_sulfide_carbon, "C(*)"),
        keyed(ATOM, ON_O, unsat_sulfide_oxygen, "O(*)"),
        keyed(ATOM, ON_S, unsat_sulfide_sulfur, "S(*)"),
        keyed(ATOM, ON_S, unsat_sulfide_thione, "S=(*)"),
        // bonds between heteroatoms and N-oxides
        keyed(ATOM, ON_C, hetero_polyhalo_carbon, "C*"),
        keyed(ATOM, ON_C, amine_oxide_alpha, "C*"),
        keyed(ATOM, ON_C, pair_alpha, "C*"),
        keyed(ATOM, ON_O, n_oxide_key, "O(*)"),
        keyed(ATOM, ON_N, amine_oxide_group, "N(*ox)"),
        keyed(ATOM, ON_NO, pair_key, "*"),
        keyed(HYD, ON_C, hetero_polyhalo_carbon, "HC*"),
        keyed(HYD, ON_C, amine_oxide_alpha, "HC*"),
        keyed(HYD, ON_C, pair_alpha, "HC*"),
        keyed(HYD, ON_C, n_oxide_ring_carbon, "H*"),
        keyed(HYD, ON_N, amine_oxide_group, "HN(*)"),
        keyed(HYD, ON_NO, pair_parent_key, "H*"),
        keyed(ATOM, ON_HAL, hetero_polyhalo_halogen, "*"),
        // carbonyl groups without a row
        keyed(ATOM, ON_C, [](int c) { return cx_carbon_key(c); }, "*"),
        keyed(ATOM, ON_C, cx_alpha, "C*"),
        keyed(ATOM, ON_O, cx_oxygen_class, "O(cx*)"),
        keyed(ATOM, ON_NO, cx_token_key, "*"),
        keyed(HYD, ON_NO, cx_token_key, "H*"),
        keyed(HYD, ON_C, cx_alpha, "HC*"),
        // saturated carbons on heteroatom groups, and the amines themselves
        keyed(ATOM, ON_C, alpha_group, "C*"),
        keyed(HYD, ON_ANY, alpha_group, "HC*"),
        keyed(ATOM, ON_C, alpha_pair_group, "C*"),
        keyed(HYD, ON_ANY, alpha_pair_group, "HC*"),
        keyed(ATOM, ON_N, hetero_group, "N(*)"),
        keyed(HYD, ON_N, hetero_group, "HN(*)"),
        // imines
        keyed(ATOM, ON_C, imine_carbon, "C*"),
        keyed(HYD, ON_ANY, imine_carbon, "HC*"),
        // guanidinium
        keyed(ATOM, ON_C, guanidinium_key, "C(*)"),
        keyed(ATOM, ON_C, [](int c) { return guanidinium_alkyl(c); }, "C*"),
        keyed(ATOM, ON_N, guanidinium_n, "N(*)"),
        keyed(HYD, ON_ANY, guanidinium_n, "HN(*)"),
        keyed(HYD, ON_ANY, [](int c) { return guanidinium_alkyl(c); }, "HC*"),
        // amidinium cations
        keyed(ATOM, ON_C, amidinium_carbon_key, "C*"),
        keyed(HYD, ON_ANY, amidinium_carbon_key, "HC*"),
        // aromatic ring cations
        looks(ATOM, ON_C, ring_cation_carbon),
        keyed(ATOM, ON_C, ring_cation_alkyl, "C*"),
        keyed(ATOM, ON_C | ON_O, ring_cation_exo, "*"),
        keyed(ATOM, ON_N, ring_cation, "n(*)"),
        keyed(HYD, ON_N, ring_cation, "Hn(*)"),
        keyed(HYD, ON_ANY & ~ON_N, ring_cation, "Hc(*)"),
        keyed(HYD, ON_ANY, ring_cation_alkyl, "HC*"),
        // neutral amidines and guanidines
        keyed(ATOM, ON_C, amidine_carbon_key, "C*"),
        keyed(ATOM, ON_C, amidine_alkyl, "C*"),
        keyed(ATOM, ON_N, amidine_n, "N(*)"),
        keyed(HYD, ON_ANY, amidine_n, "HN(*)"),
        keyed(HYD, ON_ANY, amidine_carbon_key, "HC*"),
        keyed(HYD, ON_ANY, amidine_alkyl, "HC*"),
        // halogenated carbons and their halogens
        keyed(ATOM, ON_C, polyhalo_carbon, "C*"),
        keyed(ATOM, ON_HAL, halide_key, "*"),
        keyed(ATOM, ON_HAL, polyhalo_halogen_key, "*"),
        // fused bicyclic aromatic rings
        keyed(ATOM, ON_C | ON_NO, fused_ring_key, "*"),
        keyed(HYD, ON_ANY, fused_ring_key, "H*"),
        keyed(ATOM, ON_C, fused_amine_key, "*"),
        // sulfonyl, sulfinyl and nitro groups
        keyed(ATOM, ON_O, oxygen_sulfonyl_group, "O(*)"),
        keyed(ATOM, ON_S, sulfonyl_group, "S(*)"),
        keyed(ATOM, ON_OTHER, sulfinyl_group, "S(*)"),
        // phosphoryl groups and phosphines
        keyed(ATOM, ON_C, phosphoryl_carbon_key, "*"),
        keyed(HYD, ON_C, phosphoryl_carbon, "HC*"),
        keyed(ATOM, ON_O, oxygen_phosphoryl_key, "O(*)"),
        keyed(HYD, ON_O, oxygen_phosphoryl_key, "HO(*)"),
        keyed(ATOM, ON_P, phosphorus_group, "P(*)"),
        keyed(HYD, ON_P, phosphine_key, "HP(*)"),
        keyed(ATOM, ON_S, thiophosphoryl_sulfur, "S(*)"),
        // amides, and a nitrogen by the group it gives its carbon
        keyed(ATOM, ON_C, amide_carbon_key, "C*"),
        keyed(ATOM, ON_O, oxygen_amide_group, "O(*)"),
        keyed(ATOM, ON_N, nitrogen_group, "N(*)"),
        keyed(HYD, ON_N, nitrogen_group, "HN(*)"),
        // azoles without rows of their own
        looks(ATOM, ON_C | ON_NO | ON_S, [](int v, int) { return estimated_azole(v); }),
        looks(HYD, ON_ANY, [](int v, int) { return estimated_azole(v); }),
        // aromatic ring carbons with a substituent
        looks(ATOM, ON_C, benzo_fused_carbon),
        looks(ATOM, ON_C, aryl_substituent),
        // acids, esters, ketones, aldehydes; dithio acids; thiocarbonyls
        keyed(ATOM, ON_C, acyl_carbon_key, "C*"),
        keyed(ATOM, ON_O, oxygen_acyl_group, "O(*)"),
        keyed(HYD, ON_O, acid_hydroxyl_key, "HO(*)"),
        keyed(ATOM, ON_S, dithio_acid_group, "S(*)"),
        keyed(HYD, ON_S, dithio_thiol_key, "HS(*)"),
        keyed(ATOM, ON_S, thiocarbonyl_sulfur, "S(*)"),
        // an oxygen by the group it gives its carbon (an anisole's, a phenyl ester's)
        keyed(ATOM, ON_O, substituent_group, "O(*)"),
        // five-membered aromatic rings: another carbon type's rows
        looks(ATOM, ON_C, azole_carbon_other_type),
        // halogens and iodine on a 6-ring
        keyed(ATOM, ON_HAL | ON_I, terminal_on_ring6, "*"),
        // every atom by its surroundings, down to its type's first row
        looks(ATOM, ON_C, carbon_surroundings),
        looks(ATOM, ON_NO, n_or_o_surroundings),
        looks(HYD, ON_ANY, hydrogen_surroundings),
        looks(ATOM, ON_HAL, halogen_surroundings),
        looks(ATOM, ON_OTHER, other_surroundings),
    };
    return table;
}

// The walk: the rules for the atom's element (a hydrogen's: its parent's)
// in table order, until one takes a row.
void describe(int v)
{
    const int t = atom(v).type;
    const bool hydrogen = atom(v).atnum == 1;
    const int x = hydrogen ? atom(v).iat[0] : v;
    const unsigned on = x == 0 ? ON_ANY : element_class(x);
    for (const Rule& r : rules()) {
        if (r.hydrogen != hydrogen || (r.on & on) == 0)
            continue;
        if (r.look != nullptr) {
            if (r.look(v, t))
                return;
            continue;
        }
        const std::string key = r.key(x);
        if (key.empty())
            continue;
        std::string pattern = r.row;
        pattern.replace(pattern.find('*'), 1, key);
        if (find_opls_charge(v, t, pattern))
            return;
    }
}
// ---- end of the rule table -----------------------------------------------

} // namespace

std::vector<char> opls_charge_source;

int find_opls_charge(int at, int type, const std::string& pattern)
{
    const bool all = pattern == "ALL";
    for (int r = 0; r < oplschrgprm.count; ++r) {
        const OplsChrgPrm& row = oplschrgprm.row[static_cast<std::size_t>(r)];
        if (row.type != type || (!all && pattern != row.pattern))
            continue;
        atom(at).charge = row.charge;
        if (static_cast<std::size_t>(at) < opls_charge_source.size()) {
            // The first of a type's several rows, taken for want of a
            // pattern, is general; a type's only row is as specific as the
            // type, and so is a row found by its pattern.
            bool more = false;
            for (int s = r + 1; all && s < oplschrgprm.count && !more; ++s)
                more = oplschrgprm.row[static_cast<std::size_t>(s)].type == type;
            opls_charge_source[static_cast<std::size_t>(at)] =
                static_cast<char>((row_estimated(EST_OPLSCHRG, r) ? 2 : 1) | (more ? OPLS_ROW_GENERAL : 0));
        }
        return 1;
    }
    return 0;
}

Status opls_charges()
{
    Status st;
    std::vector<uint32_t> saved(static_cast<std::size_t>(natom) + 2, 0);
    for (int i = 1; i <= natom; ++i)
        saved[static_cast<std::size_t>(i)] = atom(i).flags;
    opls_charge_source.assign(static_cast<std::size_t>(natom) + 1, 0);
    find_pi_atoms();
    st.take(find_small_rings(0));
    find_heteroatom_pairs();   // bonds between heteroatoms
    for (int v = 1; v <= natom; ++v) {
        if (atom(v).atnum != 0)   // a lone pair has no charge of its own
            describe(v);
    }
    paired.clear();   // bonds between heteroatoms
    st.take(find_small_rings(0));
    for (int i = 1; i <= natom; ++i)
        atom(i).flags = saved[static_cast<std::size_t>(i)];
    return st;
}
