// Sybyl Mol2 and Sybyl MOL readers and writers. A molecule is parsed and
// checked whole before any atom is made, so a damaged file leaves the
// structure as it was. Aromatic bonds are read as a Kekule structure, and
// the writer gives real Sybyl atom types, which other programs read back.
#include "formats/mol2.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/linereader.h"
#include "formats/convent.h"
#include "formats/record.h"
#include "forcefield/typing/makeatom.h"
#include "model/atoms.h"
#include "model/elements.h"
#include "ui/msgbox.h"

namespace {

// Reads and writes Mol2 files and Sybyl MOL files and steps through the coordinates of a
// many-molecule Mol2 file. Both readers fill a Record, let check_record pass it, and only then
// call commit_record; a fault in the content ends in report_refused. Both writers number the atoms
// with writer_atom_numbers, check that the coordinates fit their columns, and then open the file.
// write_mol2 works out aromatic rings and atom types for itself, while the stepping functions
// share the open stream mol2stream and store coordinates straight into atoms.
const char* const CAPTION = "Mol2 File";
const char* const SYBYL_CAPTION = "Error reading file";
constexpr int MAX_MOL2_ATOMS = 20000;

// tag must be given in upper case; the line may be in either. Only blanks and tabs may follow, so
// a longer record name is no match for a shorter one. A line shorter than the tag stops at its
// closing zero, which differs from the tag's character.
bool is_record(const char* line, const char* tag)
{
    size_t n = std::strlen(tag);
    for (size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(line[k])) != tag[k])
            return false;
    for (const char* p = line + n; *p != '\0'; ++p)
        if (*p != ' ' && *p != '\t')
            return false;
    return true;
}

bool is_any_record(const char* line) { return std::strncmp(line, "@<TRIPOS>", 9) == 0 || std::strncmp(line, "@<tripos>", 9) == 0; }

// Element of a Mol2 atom: the part of the Sybyl type before its point when
// that is an element symbol, else the atom name's leading letters (the
// first three characters up to a digit; only the first when the second is an
// upper-case letter or a point).
std::string mol2_element(const std::string& name, const std::string& type)
{
    // "C.ar" gives C and "CL" gives Cl, since the case is set here. A type Du does not settle the
    // element, so the name is asked next, while a lone pair is returned at once.
    std::string t = type.substr(0, type.find('.'));
    if (!t.empty() && t.size() <= 2) {
        std::string s(1, static_cast<char>(std::toupper(static_cast<unsigned char>(t[0]))));
        if (t.size() == 2)
            s += static_cast<char>(std::tolower(static_cast<unsigned char>(t[1])));
        if (s != "Du" && s != "Lp" && element_number(s.c_str()) > 0)
            return s;
        if (s == "Lp" || s == "LP")
            return "Lp";
    }
    // The second letter's case decides: "CA1" gives C, "Cl2" gives Cl. A name that begins with a
    // digit gives nothing and becomes Du.
    std::string s;
    for (size_t k = 0; k < name.size() && k < 3; ++k) {
        if (std::isdigit(static_cast<unsigned char>(name[k])))
            break;
        s += name[k];
    }
    if (s.size() >= 2 && (std::isupper(static_cast<unsigned char>(s[1])) || s[1] == '.'))
        s.resize(1);
    return s.empty() ? std::string("Du") : s;
}

// Parses the molecule whose MOLECULE record line src has just read.
bool parse_mol2_molecule(LineSource& src, Record& rec, ReadFault* fault)
{
    auto fail = [&](const char* what) {
        fault->what = what;
        fault->line = src.lineno();
        return false;
    };
    // For lines that must exist. An overlong line also makes next fail, so it is told apart here
    // from the end of the file.
    auto need_line = [&](const char* what) {
        if (src.next())
            return true;
        fault->what = src.overlong() ? "A line is longer than 1000 characters" : what;
        fault->line = src.lineno();
        return false;
    };
    if (!need_line("The file ends inside the molecule record"))
        return false;
    rec.title = std::string(src.text()).substr(0, 60);
    rec.has_title = true;
    if (!need_line("The file ends inside the molecule record"))
        return false;
    std::vector<std::string> w = split_words(src.text());
    int na = 0, nb = 0;
    if (w.empty() || !parse_int(w[0], 0, 1000000000, &na) || (w.size() > 1 && !parse_int(w[1], 0, 1000000000, &nb)))
        return fail("The molecule record holds no atom and bond counts");
    if (na > MAX_MOL2_ATOMS)
        return fail("Too many atoms in Mol2 File");
    if (nb > MAXIAT * MAX_MOL2_ATOMS)
        return fail("Too many bonds in Mol2 File");
    // Ids may have gaps and need not start at 1, so bonds and charges find their atom through this
    // map.
    std::map<int, int> position;   // atom id -> 1-based position
    // Runs parallel to rec.bonds, one entry per bond; kekulize takes both.
    std::vector<bool> aromatic;
    std::map<int, int> charges;    // atom id -> formal charge (UNITY_ATOM_ATTR)
    bool atoms_seen = false, bonds_seen = false;
    bool again = false;   // the current line ended a record and starts the next
    // When again is set, next is not called, so the record line that ended the attributes is
    // examined and not skipped.
    while (again || src.next()) {
        again = false;
        const char* s = src.text();
        if (is_record(s, "@<TRIPOS>MOLECULE"))
            break;
        if (is_record(s, "@<TRIPOS>ATOM")) {
            if (atoms_seen)
                return fail("The molecule has two atom records");
            atoms_seen = true;
            rec.atoms.resize(static_cast<size_t>(na));
            for (int i = 0; i < na; ++i) {
                if (!need_line("The file ends inside the atom record"))
                    return false;
                w = split_words(src.text());
                RecAtom& a = rec.atoms[static_cast<size_t>(i)];
                int id = 0;
                // A record line in place of an atom means fewer atoms than the header promised.
                // Six words are required (id, name, x, y, z, type); the charge is the ninth and
                // may be left out.
                if (w.size() < 6 || is_any_record(src.text()) || !parse_int(w[0], -1000000000, 1000000000, &id) ||
                    !parse_real(w[2], &a.x) || !parse_real(w[3], &a.y) || !parse_real(w[4], &a.z) ||
                    (w.size() >= 9 && !parse_real(w[8], &a.charge)))
                    return fail("An atom line could not be read");
                if (!position.emplace(id, i + 1).second)
                    return fail("Two atoms have the same number");
                a.symbol = mol2_element(w[1], w[5]);
                if (a.symbol != "Du" && !makeatom_knows_symbol(a.symbol.c_str()))
                    return fail("An atom's type and name give no element");
                // The type implies the charge only for now: a charge attribute for this atom
                // replaces it after the loop.
                if (w[5] == "N.4")
                    a.fcharge = 1;
            }
        } else if (is_record(s, "@<TRIPOS>BOND")) {
            if (bonds_seen)
                return fail("The molecule has two bond records");
            bonds_seen = true;
            for (int i = 0; i < nb; ++i) {
                if (!need_line("The file ends inside the bond record"))
                    return false;
                w = split_words(src.text());
                int id = 0, o = 0, t = 0;
                if (w.size() < 4 || is_any_record(src.text()) || !parse_int(w[0], -1000000000, 1000000000, &id) ||
                    !parse_int(w[1], -1000000000, 1000000000, &o) || !parse_int(w[2], -1000000000, 1000000000, &t))
                    return fail("A bond line could not be read");
                // Looks the ids up in what has been read so far, so the atom record has to come
                // before the bond record.
                auto po = position.find(o), pt = position.find(t);
                if (po == position.end() || pt == position.end())
                    return fail("A bond names an atom that is not in the molecule");
                std::string type = w[3];
                for (char& c : type)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                RecBond b;
                b.a = po->second;
                b.b = pt->second;
                bool ar = false;
                if (type == "ar") {
                    ar = true;
                } else if (type == "am" || type == "un") {
                    b.order = 1;
                } else if (type == "du") {
                    // Order 9 is what the writer turns back into du; the atom typing and the ring
                    // search pass over such bonds.
                    b.order = 9;
                } else if (type == "nc") {
                    // Nothing is added to either rec.bonds or aromatic, which keeps the two in
                    // step.
                    continue;
                } else if (!parse_int(type, 1, 3, &b.order)) {
                    return fail("A bond has a type this program does not know");
                }
                rec.bonds.push_back(b);
                aromatic.push_back(ar);
            }
        } else if (is_record(s, "@<TRIPOS>UNITY_ATOM_ATTR")) {
            // Per atom: "id count", then count lines "name value"; the
            // formal charge is the attribute "charge".
            while (src.next()) {
                w = split_words(src.text());
                if (w.empty())
                    continue;
                if (is_any_record(src.text()))
                    break;
                int id = 0, count = 0;
                if (w.size() < 2 || !parse_int(w[0], -1000000000, 1000000000, &id) || !parse_int(w[1], 0, 100, &count))
                    return fail("An atom attribute line could not be read");
                // All count lines are consumed, whatever their name; only charge is used, and the
                // last one given for an atom holds.
                for (int k = 0; k < count; ++k) {
                    if (!need_line("The file ends inside the atom attributes"))
                        return false;
                    std::vector<std::string> a = split_words(src.text());
                    int q = 0;
                    if (a.size() >= 2 && a[0] == "charge") {
                        if (!parse_int(a[1], -15, 15, &q))
                            return fail("A formal charge could not be read");
                        charges[id] = q;
                    }
                }
            }
            if (src.overlong())
                break;
            // A record line ended the attributes: look at it again.
            again = is_any_record(src.text());
        }
    }
    if (src.overlong()) {
        fault->what = "A line is longer than 1000 characters";
        fault->line = src.lineno();
        return false;
    }
    if (na > 0 && !atoms_seen)
        return fail("The molecule has no atom record");
    if (nb > 0 && !bonds_seen)
        return fail("The molecule has no bond record");
    // Applied after all records are read, because the attributes may come before the atoms; this
    // also lets them override the charge from N.4.
    for (auto [id, q] : charges) {
        auto p = position.find(id);
        if (p == position.end())
            return fail("A formal charge names an atom that is not in the molecule");
        rec.atoms[static_cast<size_t>(p->second - 1)].fcharge = static_cast<float>(q);
    }
    // Runs last, when every bond is known, since the choice of double bonds depends on the whole
    // ring system.
    kekulize(rec, aromatic);
    return true;
}

// Fills in the sum of the bond orders, the highest order and the number of neighbours above
// hydrogen. Bonds of order 9 and neighbours with atomic number 0 are left out, so lone pairs do
// not alter an atom's type.
int count_neighbours(int i, int* sum, int* maxorder, int* heavy)
{
    int n = 0;
    *sum = *maxorder = *heavy = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        int j = atoms[i].iat[k];
        if (j == 0 || j > natom || atoms[i].bo[k] == 9 || atoms[j].atnum == 0)
            continue;
        ++n;
        *sum += atoms[i].bo[k];
        *maxorder = std::max(*maxorder, atoms[i].bo[k]);
        *heavy += atoms[j].atnum > 1;
    }
    return n;
}

bool double_bonded_to(int i, int element)
{
    for (int k = 0; k < MAXIAT; ++k) {
        int j = atoms[i].iat[k];
        if (j != 0 && j <= natom && atoms[i].bo[k] == 2 && atoms[j].atnum == element)
            return true;
    }
    return false;
}

// Terminal oxygens of a neighbour j of atom i (i itself included).
int terminal_oxygens(int j)
{
    int n = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        int o = atoms[j].iat[k];
        if (o == 0 || o > natom || atoms[o].atnum != 8)
            continue;
        int s = 0, m = 0, h = 0;
        // A hydroxyl oxygen has its hydrogen as a second neighbour and is not counted.
        if (count_neighbours(o, &s, &m, &h) == 1)
            ++n;
    }
    return n;
}

} // namespace

namespace {

// The type with the aromatic atoms given by aromatic (indexed by atom), or
// by the atoms' aromatic flags when it is null.
const char* sybyl_type_of(int i, const std::vector<char>* aromatic)
{
    // write_mol2 passes the atoms it found itself; sybyl_atom_type passes null and gets the flags
    // stored in the structure.
    auto is_arom = [aromatic](int j) {
        return aromatic != nullptr ? (*aromatic)[static_cast<size_t>(j)] != 0 : (atoms[j].flags & AF_AROM) != 0;
    };
    const Atom& a = atoms[i];
    int sum = 0, maxorder = 0, heavy = 0;
    const int n = count_neighbours(i, &sum, &maxorder, &heavy);
    const bool arom = is_arom(i);
    // Within each element the tests run from the special to the general and the first match wins,
    // so their order matters. Aromatic comes first because the Kekule double bond would otherwise
    // give C.2 or N.2.
    switch (a.atnum) {
    case 6:
        if (arom)
            return "C.ar";
        // The middle carbon of an allene has two neighbours and an order sum of 2 + 2 = 4, and so
        // counts as linear like a triple-bonded one.
        if (maxorder == 3 || (maxorder == 2 && n == 2 && sum == 4))
            return "C.1";
        if (maxorder == 2)
            return "C.2";
        if (n == 3 && a.fcharge > 0.5f)
            return "C.cat";
        return "C.3";
    case 7: {
        if (arom)
            return "N.ar";
        if (maxorder == 3)
            return "N.1";
        if (n == 4 || (a.fcharge > 0.5f && n == 4))
            return "N.4";
        // Three neighbours with a double bond, as in a nitro group drawn with one N=O double and
        // one single bond, are planar; with fewer the nitrogen is N.2.
        if (maxorder == 2)
            return n == 3 ? "N.pl3" : "N.2";
        // The amide test has to come before the wider one: its carbon has a double bond too and
        // would give N.pl3.
        if (n == 3) {
            // Amide nitrogen: bonded to a carbon that carries C=O.
            for (int k = 0; k < MAXIAT; ++k) {
                int j = a.iat[k];
                if (j != 0 && j <= natom && atoms[j].atnum == 6 && (double_bonded_to(j, 8) || double_bonded_to(j, 16)))
                    return "N.am";
            }
            for (int k = 0; k < MAXIAT; ++k) {
                int j = a.iat[k];
                if (j == 0 || j > natom)
                    continue;
                int s = 0, m = 0, h = 0;
                count_neighbours(j, &s, &m, &h);
                if (m == 2 || is_arom(j))
                    return "N.pl3";
            }
        }
        return "N.3";
    }
    case 8: {
        if (n == 1) {
            int j = 0;
            for (int k = 0; k < MAXIAT && j == 0; ++k)
                if (a.iat[k] != 0 && a.bo[k] != 9)
                    j = a.iat[k];
            // Carboxylate and phosphate oxygens share their double bond.
            if (j != 0 && ((atoms[j].atnum == 6 && terminal_oxygens(j) == 2) ||
                           (atoms[j].atnum == 15 && terminal_oxygens(j) >= 2)) &&
                (a.fcharge < -0.5f || maxorder == 2)) {
                // Both oxygens of a charged carboxylate get O.co2, the C=O one too, as long as one
                // of the pair carries the negative charge. In a neutral acid charged stays 0 and
                // the types are O.2 and O.3.
                int charged = 0;
                for (int k = 0; k < MAXIAT; ++k) {
                    int o = atoms[j].iat[k];
                    if (o != 0 && o <= natom && atoms[o].atnum == 8 && atoms[o].fcharge < -0.5f)
                        ++charged;
                }
                if (charged > 0 && atoms[j].atnum == 6)
                    return "O.co2";
            }
        }
        return maxorder == 2 ? "O.2" : "O.3";
    }
    case 15: return "P.3";
    case 16: {
        // One S=O with three neighbours is a sulfoxide, two with four a sulfone; other sulphurs
        // fall through to the tests below.
        int oxo = 0;
        for (int k = 0; k < MAXIAT; ++k) {
            int j = a.iat[k];
            if (j != 0 && j <= natom && atoms[j].atnum == 8 && a.bo[k] == 2)
                ++oxo;
        }
        if (oxo == 1 && n == 3)
            return "S.O";
        if (oxo == 2 && n == 4)
            return "S.O2";
        if (maxorder == 2 && n == 1)
            return "S.2";
        return "S.3";
    }
    case 0: return a.type_qfx == 20 ? "LP" : "Du";
    default: return element_symbol(a.atnum - 1);
    }
}

// The atom's one double bond partner, 0 when it has none, -1 when it has
// more than one double bond or a triple bond.
int double_partner(int i)
{
    // Gives up with -1 on a triple or second double bond, so a positive result is the one and only
    // double bond: 0 for a pyrrole nitrogen, -1 for the middle of an allene.
    int partner = 0;
    for (int k = 0; k < MAXIAT; ++k) {
        const int j = atoms[i].iat[k];
        if (j == 0 || j > natom || atoms[i].bo[k] == 9)
            continue;
        if (atoms[i].bo[k] == 3 || (atoms[i].bo[k] == 2 && partner != 0))
            return -1;
        if (atoms[i].bo[k] == 2)
            partner = j;
    }
    return partner;
}

// Aromatic 5- and 6-rings of the structure as written, with no table to
// fill: every ring of 5 or 6 atoms is found by a bounded walk from its
// lowest-numbered atom (so the cost grows with the atom count alone). A
// 6-ring is aromatic when each of its atoms carries one double bond that is
// a bond of some 5- or 6-ring (a Kekule ring of a benzenoid system); a
// 5-ring when four of its atoms do and the fifth is a nitrogen, oxygen,
// sulphur or selenium without a double bond (pyrrole, furan, thiophene and
// their fused forms).
void aromatic_rings(std::set<std::pair<int, int>>& bonds, std::vector<char>& aromatic)
{
    // Works in three steps: collect the rings, collect all their bonds, then judge each ring. The
    // second must be complete first, because an atom's double bond may lie in a neighbouring ring.
    aromatic.assign(static_cast<size_t>(natom) + 1, 0);
    std::vector<std::vector<int>> rings;
    std::vector<int> path;
    std::vector<char> on_path(static_cast<size_t>(natom) + 1, 0);
    auto neighbours = [](int v, std::vector<int>& out) {
        out.clear();
        for (int k = 0; k < MAXIAT; ++k) {
            const int w = atoms[v].iat[k];
            if (w != 0 && w <= natom && atoms[v].bo[k] != 9 && atoms[w].atnum > 0)
                out.push_back(w);
        }
    };
    // Neighbour lists are built once, without order-9 bonds and atoms of atomic number 0; an atom
    // with fewer than two entries cannot be in a ring.
    std::vector<std::vector<int>> nb(static_cast<size_t>(natom) + 1);
    for (int v = 1; v <= natom; ++v)
        if (atoms[v].atnum > 0)
            neighbours(v, nb[static_cast<size_t>(v)]);
    for (int start = 1; start <= natom; ++start) {
        if (nb[static_cast<size_t>(start)].size() < 2)
            continue;
        // Depth-first over atoms above start, at most 6 deep.
        path.assign(1, start);
        // next holds, for each atom on path, the index of the neighbour to try next; the two grow
        // and shrink together and take the place of recursion.
        std::vector<size_t> next(1, 0);
        on_path[static_cast<size_t>(start)] = 1;
        while (!path.empty()) {
            const int v = path.back();
            const auto& list = nb[static_cast<size_t>(v)];
            if (next.back() >= list.size()) {
                on_path[static_cast<size_t>(v)] = 0;
                path.pop_back();
                next.pop_back();
                continue;
            }
            const int w = list[next.back()++];
            // Each ring is met in both directions; path[1] < v keeps one. For ring 1-2-3-4-5-6 the
            // path 1,2,3,4,5,6 has 2 < 6 and is stored, 1,6,5,4,3,2 has 6 > 2 and is not. Rings of
            // 3 and 4 fail the size test.
            if (w == start && path.size() >= 5 && path[1] < v) {
                rings.push_back(path);
                continue;
            }
            // Keeping to atoms above start means a ring is found only from its lowest atom. The
            // last test stops the walk at six atoms.
            if (w <= start || on_path[static_cast<size_t>(w)] != 0 || path.size() >= 6)
                continue;
            path.push_back(w);
            next.push_back(0);
            on_path[static_cast<size_t>(w)] = 1;
        }
    }
    // Pairs are stored smaller number first, so a bond is found from either end; the modulo adds
    // the closing bond from the last atom to the first.
    std::set<std::pair<int, int>> ring_bonds;
    for (const auto& r : rings)
        for (size_t k = 0; k < r.size(); ++k)
            ring_bonds.insert(std::minmax(r[k], r[(k + 1) % r.size()]));
    // A double bond out of the rings, such as a quinone's C=O, does not count. In naphthalene each
    // atom's double bond lies in one of the two rings, so both rings come to six whichever way it
    // is drawn.
    auto ring_double = [&](int v) {
        const int p = double_partner(v);
        return p > 0 && ring_bonds.count(std::minmax(v, p)) != 0;
    };
    for (const auto& r : rings) {
        int with_double = 0, hetero = 0;
        for (int v : r) {
            if (ring_double(v))
                ++with_double;
            else if (double_partner(v) == 0 &&
                     (atoms[v].atnum == 7 || atoms[v].atnum == 8 || atoms[v].atnum == 16 || atoms[v].atnum == 34))
                ++hetero;
        }
        // Benzene gives with_double 6. Furan gives 4 and hetero 1; cyclopentadiene gives 4 and
        // hetero 0, its CH2 carbon being no hetero atom, and is rejected.
        const bool arom = r.size() == 6 ? with_double == 6 : with_double == 4 && hetero == 1;
        if (!arom)
            continue;
        for (size_t k = 0; k < r.size(); ++k) {
            aromatic[static_cast<size_t>(r[k])] = 1;
            bonds.insert(std::minmax(r[k], r[(k + 1) % r.size()]));
        }
    }
}

} // namespace

const char* sybyl_atom_type(int i) { return sybyl_type_of(i, nullptr); }

int read_mol2(int n, int merge)
{
    FilePtr f = open_input_file(CAPTION);
    if (!f)
        return 0;
    if (n < 1)
        n = 1;
    LineSource src(f.get());
    int seen = 0;
    // seen is tested before next, so the loop stops on the wanted MOLECULE line, which is where
    // parse_mol2_molecule expects src to be.
    while (seen < n && src.next())
        if (is_record(src.text(), "@<TRIPOS>MOLECULE"))
            ++seen;
    // Tested first, since an overlong line ends the loop above as well and would look like a
    // missing molecule.
    if (src.overlong()) {
        report_refused(CAPTION, {"A line is longer than 1000 characters", src.lineno()});
        return 0;
    }
    if (seen < n) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "The file holds no molecule %d", n);
        report_refused(CAPTION, {msg, 0});
        return 0;
    }
    Record rec;
    ReadFault fault;
    if (!parse_mol2_molecule(src, rec, &fault) || !check_record(rec, &fault)) {
        report_refused(CAPTION, fault);
        return 0;
    }
    f.reset();
    commit_record(rec, merge);
    return 1;
}

int write_mol2()
{
    std::vector<int> number;
    const int nwritten = writer_atom_numbers(number);
    // Aromatic 5- and 6-rings: their bonds are written "ar", which other
    // programs take as the aromatic flag, and their atoms C.ar and N.ar.
    // Found here for the writer alone, so that the structure in memory and
    // the typing's ring tables stay as they were, whatever the size.
    std::set<std::pair<int, int>> aromatic;
    std::vector<char> arom_atom;
    aromatic_rings(aromatic, arom_atom);
    // Counts under the same conditions as the bond loop at the end; if the two differed, the
    // header would promise a wrong number of lines.
    int nbonds = 0;
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (number[i] != 0 && j != 0 && j < i && number[j] != 0)
                ++nbonds;
        }
    if (!coordinates_fit(number, 10, 4)) {
        show_error("A coordinate is too large for a Mol2 file. The file was not written.", CAPTION);
        return 0;
    }
    SaveFile f = open_output_file(CAPTION);
    if (!f)
        return 0;
    FILE* out = f.get();
    char name[101];
    std::snprintf(name, sizeof name, "%s", title);
    // A line break inside the title would shift the counts off the line where readers look for
    // them.
    if (char* lf = std::strpbrk(name, "\r\n"))
        *lf = '\0';
    std::fprintf(out, "@<TRIPOS>MOLECULE\n%s\n", name[0] != '\0' ? name : "Untitled");
    // The charge column holds the atoms' partial charges; a structure
    // without any (none computed yet) says so instead of giving zeros as
    // charges.
    bool charged_atoms = false;
    for (int i = 1; i <= natom && !charged_atoms; ++i)
        charged_atoms = number[i] != 0 && atoms[i].charge != 0.0;
    std::fprintf(out, " %d %d 0 0 0\nSMALL\n%s\n\n", nwritten, nbonds,
                 charged_atoms ? "USER_CHARGES" : "NO_CHARGES");
    std::fprintf(out, "@<TRIPOS>ATOM\n");
    std::vector<std::pair<int, int>> charged;
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        const char* sym = atoms[i].atnum > 0 ? element_symbol(atoms[i].atnum - 1) : "Du";
        char aname[16];
        std::snprintf(aname, sizeof aname, "%s%d", sym, number[i]);
        const char* type = sybyl_type_of(i, &arom_atom);
        std::fprintf(out, "    %d %-s      %10.4f%10.4f%10.4f %-s  1  LIG  %7.3f \n", number[i], aname, atoms[i].x,
                     atoms[i].y, atoms[i].z, type, atoms[i].charge);
        const int q = static_cast<int>(std::lround(atoms[i].fcharge));
        // A reader takes N.4 for a +1 charge: a nitrogen of four neighbours
        // with another charge (none, in a structure drawn so) states it.
        if (q != 0 || std::strcmp(type, "N.4") == 0)
            charged.emplace_back(number[i], q);
    }
    if (!charged.empty()) {
        std::fprintf(out, "@<TRIPOS>UNITY_ATOM_ATTR\n");
        for (auto [id, q] : charged)
            std::fprintf(out, "%d 1\ncharge %d\n", id, q);
    }
    std::fprintf(out, "@<TRIPOS>BOND\n");
    // Each bond is listed at both atoms and written from the higher one. aromatic is looked up by
    // table index, while the line carries file numbers; the order-9 test comes first.
    int b = 0;
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (number[i] == 0 || j == 0 || j >= i || number[j] == 0)
                continue;
            if (atoms[i].bo[k] == 9)
                std::fprintf(out, "%d %d %d du \n", ++b, number[i], number[j]);
            else if (aromatic.count(std::minmax(i, j)) != 0)
                std::fprintf(out, "%d %d %d ar \n", ++b, number[i], number[j]);
            else
                std::fprintf(out, "%d %d %d %d \n", ++b, number[i], number[j], atoms[i].bo[k]);
        }
    return f.commit() ? 1 : 0;
}

// ---- Sequential coordinates ------------------------------------------------

namespace {
// Stays open between calls so that each read goes on where the last one stopped.
FilePtr mol2stream;
}

int step_mol2_file(int k, int merge)
{
    // -1 closes the stream and 0 starts over from the beginning of the file; another k reads the
    // next molecule's coordinates. The old stream is closed before the file is opened again.
    if (k == -1) {
        mol2stream.reset();
    } else if (k == 0) {
        mol2stream.reset();
        mol2stream = open_input_file(CAPTION);
    } else {
        read_mol2_coords(k, merge);
    }
    return 1;
}

// Neither argument is used: the position in mol2stream alone decides which molecule is read.
int read_mol2_coords(int, int)
{
    if (!mol2stream)
        return 0;
    LineSource src(mol2stream.get());
    while (src.next() && !is_record(src.text(), "@<TRIPOS>MOLECULE")) {
    }
    if (src.overlong() || !src.next() || !src.next())
        return 0;
    std::vector<std::string> w = split_words(src.text());
    int na = 0;
    // Coordinates are assigned by order of lines, not by atom id, so a molecule with another atom
    // count cannot be used.
    if (w.empty() || !parse_int(w[0], 0, MAX_MOL2_ATOMS, &na) || na != natom)
        return 0;
    while (src.next() && !is_record(src.text(), "@<TRIPOS>ATOM")) {
    }
    // Collected first, so that a line that cannot be read leaves the structure's coordinates as
    // they were. Atom 2 takes entries 3, 4 and 5.
    std::vector<double> xyz(3 * static_cast<size_t>(na));
    for (int i = 0; i < na; ++i) {
        if (!src.next())
            return 0;
        w = split_words(src.text());
        if (w.size() < 6 || !parse_real(w[2], &xyz[3 * i]) || !parse_real(w[3], &xyz[3 * i + 1]) ||
            !parse_real(w[4], &xyz[3 * i + 2]))
            return 0;
    }
    for (int i = 1; i <= na; ++i) {
        atoms[i].x = xyz[3 * (i - 1)];
        atoms[i].y = xyz[3 * (i - 1) + 1];
        atoms[i].z = xyz[3 * (i - 1) + 2];
    }
    return 1;
}

// ---- Sybyl MOL ---------------------------------------------------------------

namespace {

// Indexed by QFX type, 0 to 63; write_sybyl uses 26 for a type outside this range. Several types
// share a value, so a type does not always come back as itself: 2 is written as 2, which
// SYBYL_TO_QFX turns into 3.
constexpr int QFX_TO_SYBYL[64] = {0,  1,  2,  2,  4,  13, 8,  9,  5,  28, 7,  16, 15, 14, 17, 10,
                                  10, 29, 30, 27, 20, 13, 4,  13, 13, 12, 26, 26, 13, 2,  2,  26,
                                  26, 26, 26, 26, 26, 6,  18, 26, 3,  31, 8,  26, 26, 13, 8,  12,
                                  2,  1,  1,  2,  1,  8,  17, 5,  26, 26, 26, 26, 26, 26, 26, 26};
// Indexed by the type number in the file; read_sybyl accepts only 0 to 64, which matches the 65
// entries.
constexpr int SYBYL_TO_QFX[65] = {26, 1,  3,  40, 4,  8,  37, 10, 6,  7,  15, 37, 25, 5,  13, 12, 11,
                                  14, 38, 9,  20, 44, 56, 57, 59, 60, 63, 19, 9,  17, 18, 41, 8,  41,
                                  41, 41, 41, 41, 59, 60, 8,  5,  21, 23, 24, 45, 45, 61, 62, 15, 15,
                                  63, 15, 29, 59, 60, 11, 12, 13, 14, 19, 62, 62, 20, 63};

} // namespace

int read_sybyl(int merge, int* status)
{
    if (status != nullptr)
        *status = 0;
    FilePtr f = open_input_file(SYBYL_CAPTION);
    if (!f)
        return 0;
    LineSource src(f.get());
    Record rec;
    ReadFault fault;
    // An overlong line makes next fail like the end of the file, so its own message takes
    // precedence over the one passed in. Returns 0 for the caller to return.
    auto refuse = [&](const char* what) {
        report_refused(SYBYL_CAPTION, {src.overlong() ? "A line is longer than 1000 characters" : what, src.lineno()});
        return 0;
    };
    if (!src.next())
        return refuse("Error reading number of atoms. File will not be read. Please check file type");
    const std::string head = src.text();
    std::vector<std::string> w = split_words(head.c_str());
    int na = 0;
    if (w.size() < 2 || !parse_int(w[0], 1, MAX_MOL2_ATOMS, &na) || w[1] != "mol")
        return refuse("Error reading number of atoms. File will not be read. Please check file type");
    if (merge == 0) {
        // Skips "mol" and one blank and takes 20 characters: in "  12 mol benzene" at is 5 and the
        // title starts at 9. The length test keeps substr from throwing on a line that ends with
        // mol.
        size_t at = head.find("mol");
        rec.title = at + 4 <= head.size() ? head.substr(at + 4, 20) : std::string();
        while (!rec.title.empty() && rec.title.back() == ' ')
            rec.title.pop_back();
        rec.has_title = true;
    }
    for (int i = 0; i < na; ++i) {
        if (!src.next())
            return refuse("The file ends inside the atom lines");
        w = split_words(src.text());
        RecAtom a;
        int id = 0, t = 0;
        // The id must be exactly i + 1, because the bond lines name atoms by number and no map is
        // kept. The type range is that of the table.
        if (w.size() < 5 || !parse_int(w[0], i + 1, i + 1, &id) || !parse_int(w[1], 0, 64, &t) ||
            !parse_real(w[2], &a.x) || !parse_real(w[3], &a.y) || !parse_real(w[4], &a.z))
            return refuse("An atom line could not be read");
        a.type = SYBYL_TO_QFX[t];
        if (w.size() >= 6 && element_number(w[5].c_str()) > 0)
            a.symbol = w[5];
        rec.atoms.push_back(a);
    }
    if (!src.next())
        return refuse("The file ends before the bond count");
    w = split_words(src.text());
    int nb = 0;
    if (w.empty() || !parse_int(w[0], 0, MAXIAT * MAX_MOL2_ATOMS, &nb))
        return refuse("The bond count could not be read");
    for (int i = 0; i < nb; ++i) {
        if (!src.next())
            return refuse("The file ends inside the bond lines");
        w = split_words(src.text());
        int id = 0;
        RecBond b;
        // "%4d%4d%4d": numbers of four digits touch, so the columns come first.
        const char* t = src.text();
        // With four-digit numbers a line may begin "100010011002", which is one word but three
        // columns. The order is taken from whatever follows column 12.
        std::vector<std::string> rest = std::strlen(t) > 12 ? split_words(t + 12) : std::vector<std::string>();
        const bool by_columns = parse_int_cols_checked(t, 0, 3, &id) && parse_int_cols_checked(t, 4, 7, &b.a) &&
                                parse_int_cols_checked(t, 8, 11, &b.b) && !rest.empty() &&
                                parse_int(rest[0], 1, 5, &b.order) && b.a >= 1 && b.a <= na && b.b >= 1 && b.b <= na;
        if (!by_columns &&
            (w.size() < 4 || !parse_int(w[0], -1000000000, 1000000000, &id) || !parse_int(w[1], 1, na, &b.a) ||
             !parse_int(w[2], 1, na, &b.b) || !parse_int(w[3], 1, 5, &b.order)))
            return refuse("A bond line could not be read");
        // Record bonds get only orders 1 to 3; 5 is stored as 2 and 4 as 1.
        if (b.order == 5)
            b.order = 2;
        else if (b.order == 4)
            b.order = 1;
        rec.bonds.push_back(b);
    }
    if (src.overlong())
        return refuse("A line is longer than 1000 characters");
    if (!check_record(rec, &fault)) {
        report_refused(SYBYL_CAPTION, fault);
        return 0;
    }
    f.reset();
    // The Sybyl type gives the QFX type; a symbol on the line, the element.
    commit_record(rec, merge);
    return 1;
}

int write_sybyl()
{
    std::vector<int> number;
    const int nwritten = writer_atom_numbers(number, false);
    int nbonds = 0;
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k)
            nbonds += atoms[i].iat[k] > i && atoms[i].iat[k] <= natom && atoms[i].bo[k] != 9;
    // Numbers are written in four columns.
    if (nwritten > 9999 || nbonds > 9999) {
        show_error("A Sybyl MOL file holds at most 9999 atoms and 9999 bonds. The file was not written.",
                   SYBYL_CAPTION);
        return 0;
    }
    if (!coordinates_fit(number, 9, 4)) {
        show_error("A coordinate is too large for a Sybyl MOL file. The file was not written.", SYBYL_CAPTION);
        return 0;
    }
    SaveFile f = open_new_output_file(SYBYL_CAPTION);   // a Sybyl MOL file holds one structure
    if (!f)
        return 0;
    FILE* out = f.get();
    char name[21];
    std::snprintf(name, sizeof name, "%.20s", title);
    if (char* lf = std::strpbrk(name, "\r\n"))
        *lf = '\0';
    std::fprintf(out, "%4d mol %-20s\n", nwritten, name);
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        // The Sybyl type of the QFX type (the active type is another
        // field's number while its file is loaded).
        const int t = atoms[i].type_qfx;
        const int st = (t >= 0 && t < 64) ? QFX_TO_SYBYL[t] : 26;
        std::fprintf(out, "%4d%4d%9.4f%9.4f%9.4f %2s \n", number[i], st, atoms[i].x, atoms[i].y, atoms[i].z,
                     atoms[i].atnum > 0 ? element_symbol(atoms[i].atnum - 1) : "Du");
    }
    // Counted anew under the very conditions of the loop below, left-out atoms passed over, so
    // that the number on this line matches the bond lines that follow.
    int nb = 0;
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            nb += number[i] != 0 && j != 0 && j < i && number[j] != 0 && atoms[i].bo[k] != 9;
        }
    std::fprintf(out, "%4d mol\n", nb);
    int b = 0;
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            // The three numbers fill columns 1-12, where read_sybyl looks first; nine blanks keep
            // the order apart from them.
            if (number[i] != 0 && j != 0 && j < i && number[j] != 0 && atoms[i].bo[k] != 9)
                std::fprintf(out, "%4d%4d%4d         %4d \n", ++b, number[i], number[j], atoms[i].bo[k]);
        }
    // read_sybyl stops after the bonds and does not read this closing line.
    std::fprintf(out, "%4d \n", 0);
    return f.commit() ? 1 : 0;
}
