// PDB names of built residues. An amino-acid template's heavy atoms are
// matched against the residue's graph as PDB names it (N, CA, C, O, OXT and
// the side chain CB, CG, ... with its branches and ring closures); hydrogens
// take the name of their heavy atom (H, HA, HB2 and HB3 on a CH2, HB1 to HB3
// on a methyl, HD21 and HD22 on an amide NH2, HG on a hydroxyl, ...). Which
// of two hydrogens of a CH2 is HB2 and which HB3, and which branch of a valine
// or leucine is CG1 or CD1, follows the order of the atoms, not the
// prochirality.
#include "edit/pdbnames.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "edit/nucleic.h"
#include "edit/templates.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "model/residues.h"

namespace {

// One heavy atom of a residue: its name, atomic number, the atom it hangs on
// (index into the residue's list, -1 for the first) and whether that bond is
// double.
struct SpecAtom {
    std::string name;
    int z;
    int parent;
    bool dbl;
};

struct ResidueSpec {
    const char* resname;
    int rescode;
    bool hetatm;
    std::vector<SpecAtom> atoms;
    std::vector<std::pair<int, int>> closures;   // ring bonds beyond the tree
};

int element_of_name(const std::string& name)
{
    switch (name[0]) {
    case 'N': return 7;
    case 'O': return 8;
    case 'S': return 16;
    default: return 6;
    }
}

// A residue's heavy atoms as text: "NAME/PARENT" (with "=" for a double bond
// to the parent), the first atom without a parent; "+A-B" a ring bond.
ResidueSpec make_spec(const char* resname, int rescode, bool hetatm, const std::string& text)
{
    ResidueSpec r{resname, rescode, hetatm, {}, {}};
    auto index_of = [&r](const std::string& n) {
        for (size_t k = 0; k < r.atoms.size(); ++k)
            if (r.atoms[k].name == n)
                return static_cast<int>(k);
        return -1;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find(' ', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(pos, end - pos);
        pos = end + 1;
        if (item.empty())
            continue;
        if (item[0] == '+') {
            const size_t dash = item.find('-');
            r.closures.emplace_back(index_of(item.substr(1, dash - 1)), index_of(item.substr(dash + 1)));
            continue;
        }
        bool dbl = false;
        if (item.back() == '=') {
            dbl = true;
            item.pop_back();
        }
        const size_t slash = item.find('/');
        const std::string name = item.substr(0, slash);
        const int parent = slash == std::string::npos ? -1 : index_of(item.substr(slash + 1));
        r.atoms.push_back({name, element_of_name(name), parent, dbl});
    }
    return r;
}

const char* const BACKBONE = "N CA/N C/CA O/C= OXT/C ";
const char* const RING6 = "CB/CA CG/CB CD1/CG CD2/CG CE1/CD1 CE2/CD2 CZ/CE1 +CE2-CZ";

// The residue of a template code (amino acids 1..24 as the palette numbers
// them, caps 43..46); nullptr for any other.
const ResidueSpec* spec_of(int code)
{
    static const std::vector<std::pair<int, ResidueSpec>> table = [] {
        const std::string bb = BACKBONE;
        std::vector<std::pair<int, ResidueSpec>> t;
        auto aa = [&t, &bb](int code, const char* name, int rescode, const std::string& side) {
            t.emplace_back(code, make_spec(name, rescode, false, bb + side));
        };
        aa(1, "ALA", RES_ALA, "CB/CA");
        aa(2, "ARG", RES_ARG, "CB/CA CG/CB CD/CG NE/CD CZ/NE NH1/CZ NH2/CZ");
        aa(3, "ASN", RES_ASN, "CB/CA CG/CB OD1/CG= ND2/CG");
        aa(4, "ASP", RES_ASP, "CB/CA CG/CB OD1/CG= OD2/CG");
        aa(5, "CYS", RES_CYS, "CB/CA SG/CB");
        // The half-cystine: the methylthio group stands for its partner.
        aa(6, "CYS", RES_CYS, "CB/CA SG/CB SD/SG CE/SD");
        aa(7, "GLN", RES_GLN, "CB/CA CG/CB CD/CG OE1/CD= NE2/CD");
        aa(8, "GLU", RES_GLU, "CB/CA CG/CB CD/CG OE1/CD= OE2/CD");
        aa(9, "GLY", RES_GLY, "");
        aa(10, "HIS", RES_HIS, "CB/CA CG/CB ND1/CG CD2/CG CE1/ND1 NE2/CD2 +CE1-NE2");
        aa(11, "ILE", RES_ILE, "CB/CA CG1/CB CG2/CB CD1/CG1");
        aa(12, "LEU", RES_LEU, "CB/CA CG/CB CD1/CG CD2/CG");
        aa(13, "LYS", RES_LYS, "CB/CA CG/CB CD/CG CE/CD NZ/CE");
        aa(14, "MET", RES_MET, "CB/CA CG/CB SD/CG CE/SD");
        aa(15, "PHE", RES_PHE, RING6);
        aa(16, "PRO", RES_PRO, "CB/CA CG/CB CD/CG +CD-N");
        aa(17, "SER", RES_SER, "CB/CA OG/CB");
        aa(18, "THR", RES_THR, "CB/CA OG1/CB CG2/CB");
        aa(19, "TRP", RES_TRP,
           "CB/CA CG/CB CD1/CG CD2/CG NE1/CD1 CE2/CD2 CE3/CD2 CZ2/CE2 CZ3/CE3 CH2/CZ2 +NE1-CE2 +CZ3-CH2");
        aa(20, "TYR", RES_TYR, std::string(RING6) + " OH/CZ");
        aa(21, "VAL", RES_VAL, "CB/CA CG1/CB CG2/CB");
        // Beta-alanine and GABA (3-aminopropanoic and 4-aminobutanoic acid)
        // by their chemical-component names; trans-4-hydroxyproline.
        t.emplace_back(22, make_spec("BAL", RES_UNK, true, "N CB/N CA/CB C/CA O/C= OXT/C"));
        t.emplace_back(23, make_spec("ABU", RES_UNK, true, "N CG/N CB/CG CA/CB C/CA O/C= OXT/C"));
        t.emplace_back(24, make_spec("HYP", RES_HYP, true, bb + "CB/CA CG/CB CD/CG OD1/CG +CD-N"));
        // Caps, each with the hydroxyl or hydrogen its join replaces.
        t.emplace_back(CAP_ACET, make_spec("ACE", RES_ACE, true, "CH3 C/CH3 O/C= OXT/C"));
        t.emplace_back(CAP_FORM, make_spec("FOR", RES_FOR, true, "C O/C= OXT/C"));
        t.emplace_back(CAP_NME, make_spec("NME", RES_UNK, true, "N CH3/N"));
        t.emplace_back(CAP_NH2, make_spec("NH2", RES_UNK, true, "N"));
        return t;
    }();
    for (const auto& [c, s] : table)
        if (c == code)
            return &s;
    return nullptr;
}

bool bonded_with(int a, int b, int* order)
{
    for (int s = 0; s < MAXIAT; ++s)
        if (atoms[a].iat[s] == b) {
            *order = atoms[a].bo[s];
            return true;
        }
    return false;
}

// Depth-first match of the residue's atoms k.. onto the atoms first..last.
bool match_from(const ResidueSpec& r, size_t k, int first, int last, std::vector<int>& got, std::vector<char>& used)
{
    if (k == r.atoms.size()) {
        for (const auto& [a, b] : r.closures) {
            int order = 0;
            if (!bonded_with(got[static_cast<size_t>(a)], got[static_cast<size_t>(b)], &order))
                return false;
        }
        return true;
    }
    const SpecAtom& s = r.atoms[k];
    std::vector<int> candidates;
    if (s.parent < 0) {
        for (int i = first; i <= last; ++i)
            candidates.push_back(i);
    } else {
        const int p = got[static_cast<size_t>(s.parent)];
        for (int q = 0; q < MAXIAT; ++q) {
            const int i = atoms[p].iat[q];
            if (i < first || i > last)
                continue;
            int order = 0;
            bonded_with(p, i, &order);
            if (s.dbl && order != 2)
                continue;
            candidates.push_back(i);
        }
    }
    for (int i : candidates) {
        if (used[static_cast<size_t>(i - first)] || atoms[i].type == 0 || atoms[i].atnum != s.z)
            continue;
        got[k] = i;
        used[static_cast<size_t>(i - first)] = 1;
        if (match_from(r, k + 1, first, last, got, used))
            return true;
        used[static_cast<size_t>(i - first)] = 0;
    }
    return false;
}

std::string trimmed(const char* field)
{
    std::string s(field);
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return "";
    const size_t b = s.find_last_not_of(' ');
    return s.substr(a, b - a + 1);
}

std::string upper_symbol(int atnum)
{
    std::string s = atnum >= 1 ? element_symbol(atnum - 1) : "X";
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The names of the k hydrogens on the heavy atom `heavy` (an element with
// atomic number z), in the order they are given out.
std::vector<std::string> hydrogen_names(const std::string& heavy, int z, int k)
{
    std::vector<std::string> out;
    if (k <= 0)
        return out;
    if (heavy == "N") {
        if (k == 1)
            return {"H"};
        if (k == 2)
            return {"H", "H2"};
        for (int n = 1; n <= k; ++n)
            out.push_back("H" + std::to_string(n));
        return out;
    }
    if (heavy == "OXT")
        return {"HXT"};
    const std::string sym = upper_symbol(z);
    std::string suffix = heavy.compare(0, sym.size(), sym) == 0 ? heavy.substr(sym.size()) : heavy.substr(1);
    if (!heavy.empty() && heavy.back() == '\'') {
        // Sugar atoms: HO3' on O3', H5' and H5'' on C5'.
        if (z == 8)
            return {"HO" + suffix};
        out.push_back("H" + suffix);
        if (k >= 2)
            out.push_back("H" + suffix + "'");
        for (int n = 3; n <= k; ++n)
            out.push_back("H" + std::to_string(n));
        return out;
    }
    if (k == 1)
        return {"H" + suffix};
    // A CH2 has H?2 and H?3; a methyl, an NH2 or an NH3 H?1, H?2, ...
    const int from = z == 6 && k == 2 ? 2 : 1;
    for (int n = 0; n < k; ++n) {
        std::string name = "H" + suffix + std::to_string(from + n);
        if (name.size() > 4)
            name = "H" + std::to_string(from + n);
        out.push_back(name);
    }
    return out;
}

std::vector<int> hydrogens_on(int a)
{
    std::vector<int> h;
    for (int s = 0; s < MAXIAT; ++s) {
        const int q = atoms[a].iat[s];
        if (q >= 1 && q <= natom && atoms[q].type != 0 && atoms[q].atnum == 1)
            h.push_back(q);
    }
    return h;
}

} // namespace

char free_pdb_chain()
{
    bool used[26] = {};
    for (int i = 1; i <= natom; ++i) {
        const PdbLabel& l = pdb_label(i);
        if (l.name[0] != '\0' && l.chain >= 'A' && l.chain <= 'Z')
            used[l.chain - 'A'] = true;
    }
    for (int c = 0; c < 26; ++c)
        if (!used[c])
            return static_cast<char>('A' + c);
    return 'A';
}

void label_built_atom(int i, const char* name, const char* resname, char chain, int resseq, bool hetatm,
                      int rescode)
{
    PdbLabel l{};
    // A one-letter element's name starts in column 14 unless it fills all four.
    const bool one_letter = std::strlen(element_symbol(atoms[i].atnum - 1)) == 1;
    if (one_letter && std::strlen(name) < 4)
        std::snprintf(l.name, sizeof l.name, " %-3.3s", name);
    else
        std::snprintf(l.name, sizeof l.name, "%-4.4s", name);
    std::snprintf(l.resname, sizeof l.resname, "%.4s", resname);
    l.chain = chain;
    l.icode = ' ';
    l.hetatm = hetatm;
    l.resseq = resseq;
    l.built = true;
    set_pdb_label(i, l);
    atoms[i].restype = rescode;
}

bool name_amino_template(int first, int last, int code, char chain, int resseq)
{
    const ResidueSpec* r = spec_of(code);
    if (r == nullptr || first < 1 || last > natom || first > last)
        return false;
    int heavy = 0;
    for (int i = first; i <= last; ++i)
        heavy += atoms[i].type != 0 && atoms[i].atnum > 1 ? 1 : 0;
    if (heavy != static_cast<int>(r->atoms.size()))
        return false;
    std::vector<int> got(r->atoms.size(), 0);
    std::vector<char> used(static_cast<size_t>(last - first + 1), 0);
    if (!match_from(*r, 0, first, last, got, used))
        return false;
    for (size_t k = 0; k < got.size(); ++k) {
        const int a = got[k];
        label_built_atom(a, r->atoms[k].name.c_str(), r->resname, chain, resseq, r->hetatm, r->rescode);
        const std::vector<int> h = hydrogens_on(a);
        const std::vector<std::string> names = hydrogen_names(r->atoms[k].name, atoms[a].atnum, static_cast<int>(h.size()));
        for (size_t n = 0; n < h.size(); ++n)
            label_built_atom(h[n], names[n].c_str(), r->resname, chain, resseq, r->hetatm, r->rescode);
    }
    return true;
}

namespace {

void name_new_hydrogens_of(bool every, char chain, int resseq)
{
    for (int a = 1; a <= natom; ++a) {
        const PdbLabel& l = pdb_label(a);
        if (!l.built || atoms[a].type == 0 || atoms[a].atnum <= 1)
            continue;
        if (!every && (l.chain != chain || l.resseq != resseq))
            continue;
        const std::vector<int> h = hydrogens_on(a);
        std::vector<int> fresh;
        std::vector<std::string> taken;
        for (int q : h) {
            if (pdb_label(q).name[0] == '\0')
                fresh.push_back(q);
            else
                taken.push_back(trimmed(pdb_label(q).name));
        }
        if (fresh.empty())
            continue;
        const PdbLabel heavy = l;   // copied: labelling the hydrogens may move the table
        const std::string name = trimmed(heavy.name);
        size_t next = 0;
        for (const std::string& n : hydrogen_names(name, atoms[a].atnum, static_cast<int>(h.size()))) {
            if (next == fresh.size())
                break;
            bool is_taken = false;
            for (const std::string& t : taken)
                is_taken |= t == n;
            if (!is_taken)
                label_built_atom(fresh[next++], n.c_str(), heavy.resname, heavy.chain, heavy.resseq, heavy.hetatm,
                                 atoms[a].restype);
        }
    }
}

} // namespace

void name_new_hydrogens(char chain, int resseq) { name_new_hydrogens_of(false, chain, resseq); }

void name_all_new_hydrogens() { name_new_hydrogens_of(true, ' ', 0); }

const char* nucleotide_resname(int base)
{
    switch (base) {
    case BASE_A: return "A";
    case BASE_C: return "C";
    case BASE_G: return "G";
    case BASE_T: return "T";
    case BASE_U: return "U";
    default: return "";
    }
}
