// PDB reader and writer. The reader checks a whole model before it makes any
// atom, so a damaged file leaves the structure and the residue tables as they
// were; the writer keeps the fixed columns that other programs read.
#include "formats/pdb.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "build/perceive.h"
#include "build/placement.h"
#include "calc/metaltype.h"
#include "base/linereader.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/typing.h"
#include "formats/convent.h"
#include "formats/record.h"
#include "model/colours.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "forcefield/typing/readcolumn.h"
#include "model/elements.h"
#include "model/qfxtypes.h"
#include "ui/msgbox.h"

namespace {

const char* const CAPTION = "PDB Setup";

// s into out (size bytes), at most most characters of it, cut to fit and
// ended, as snprintf's "%.<most>s" makes it: without its formatting cost,
// which reading a large file would pay several times over for each atom.
void copy_text(char* out, size_t size, const char* s, size_t most = static_cast<size_t>(-1))
{
    size_t n = 0;
    for (; n + 1 < size && n < most && s[n] != '\0'; ++n)
        out[n] = s[n];
    out[n] = '\0';
}

bool in(const char* s, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (std::strcmp(s, n) == 0)
            return true;
    return false;
}

bool begins(const char* name, std::initializer_list<const char*> prefixes)
{
    for (const char* p : prefixes)
        if (name[0] == p[0] && name[0] != '\0' && name[1] == p[1])
            return true;
    return false;
}

// The rules that type an atom name within a residue of the table; 0 when
// none fits, -2 for an atom of ACE that is accepted without a type.
int type_in_residue(const char* nm, const char* rs)
{
    if (in(nm, {"N"}))
        return 8;
    if (in(nm, {"C"}))
        return 3;
    if (in(nm, {"CA"}))
        return 1;
    if (begins(nm, {"CG"}) && in(rs, {"ASN", "ASP"}))
        return 3;
    if (begins(nm, {"CD"}) && in(rs, {"GLN", "GLU"}))
        return 3;
    if (begins(nm, {"CZ"}) && in(rs, {"ARG"}))
        return 2;
    if (begins(nm, {"CG", "CD", "CE"}) && in(rs, {"HIS"}))
        return 2;
    if (begins(nm, {"CG", "CD", "CE", "CZ"}) && in(rs, {"PHE", "TYR", "TRP"}))
        return 2;
    if (in(nm, {"CH2"}))
        return 2;
    if (in(nm, {"CH3"}))
        return 1;
    if (begins(nm, {"CB", "CG", "CD", "CE"}))
        return 1;
    if (in(nm, {"C1*", "C2*", "C3*", "C4*", "C5*"}))
        return 1;
    if (in(nm, {"C2"}) && in(rs, {"A", "G"}))
        return 2;
    if (in(nm, {"C4", "C5"}) && in(rs, {"A", "G"}))
        return 2;
    if (in(nm, {"C6"}) && in(rs, {"A"}))
        return 2;
    if (in(nm, {"C6"}) && in(rs, {"G"}))
        return 3;
    if (in(nm, {"C8"}) && in(rs, {"A", "G"}))
        return 2;
    if (in(nm, {"C2"}) && in(rs, {"C", "T", "U"}))
        return 3;
    if (in(nm, {"C5", "C6"}) && in(rs, {"C", "T", "U"}))
        return 2;
    if (in(nm, {"C4"}) && in(rs, {"C"}))
        return 2;
    if (in(nm, {"C4"}) && in(rs, {"T", "U"}))
        return 3;
    if (in(nm, {"C5M"}) || (in(nm, {"C7"}) && in(rs, {"T"})))
        return 1;
    if (begins(nm, {"NZ"}))
        return 8;
    if (begins(nm, {"NE"}) && in(rs, {"ARG"}))
        return 8;
    if (begins(nm, {"NE"}) && in(rs, {"HIS"}))
        return 37;
    if (begins(nm, {"NH"}))
        return 37;
    if (begins(nm, {"ND", "NE"}))
        return 9;
    if (in(nm, {"N7"}))
        return 37;
    if (in(nm, {"N9"}))
        return 9;
    if (in(nm, {"N3"}) && in(rs, {"A", "C"}))
        return 37;
    if (in(nm, {"N3"}) && in(rs, {"G", "T", "U"}))
        return 9;
    if (in(nm, {"N1"}) && in(rs, {"A", "C", "G", "T", "U"}))
        return 37;
    if (in(nm, {"N4", "N6", "N2"}))
        return 9;
    if (in(nm, {"O", "OW"}) && in(rs, {"HOH", "DOD"}))
        return 6;
    // Water hydrogens by the usual names (HW1, H1, DW1, D1): typing makes
    // them water hydrogens.
    if ((nm[0] == 'H' || nm[0] == 'D') && in(rs, {"HOH", "DOD"}))
        return 5;
    if (in(nm, {"O"}))
        return 7;
    if (in(nm, {"O1P", "O2P", "O3P", "OD1", "OE1"}))
        return 7;
    if (in(nm, {"OG1"}))
        return 6;
    if (begins(nm, {"OD", "OE", "OG", "OZ", "OH", "OX"}))
        return 6;
    if (in(nm, {"O2", "O4", "O6"}))
        return 7;
    // The C-terminal carboxylate oxygens as GROMACS (OC1, OC2; O1, O2 of
    // OPLS-AA), CHARMM (OT1, OT2) and others name them; OXT is taken above.
    if (in(nm, {"O1", "OC1", "OC2", "OT1", "OT2", "OT"}))
        return 7;
    if (in(nm, {"O2*", "O3*", "O4*", "O5*"}))
        return 6;
    if (in(nm, {"H", "D", "HN", "DN"}))
        return 23;
    if (nm[0] == 'H' || (std::isdigit(static_cast<unsigned char>(nm[0])) && nm[1] == 'H'))
        return 5;
    if (in(nm, {"SG", "SD", "S"}))
        return 15;
    if (in(nm, {"P"}))
        return 25;
    if (in(nm, {"CAY"}) && in(rs, {"ACE"}))
        return 1;
    if (in(nm, {"CY"}) && in(rs, {"ACE"}))
        return 3;
    if (in(nm, {"OY"}) && in(rs, {"ACE"}))
        return 7;
    if (in(rs, {"ACE"}))
        return -2;
    return 0;
}

// Residue names other programs write for the forms of a residue of the
// table (protonation states, bridged cysteines, water models): the name of
// the table they stand for.
const char* residue_alias(const char* rs)
{
    static const struct {
        const char* alias;
        const char* name;
    } aliases[] = {
        {"HID", "HIS"},  {"HIE", "HIS"},  {"HIP", "HIS"},  {"HSD", "HIS"},  {"HSE", "HIS"},  {"HSP", "HIS"},
        {"HISD", "HIS"}, {"HISE", "HIS"}, {"HISH", "HIS"}, {"HISA", "HIS"}, {"HISB", "HIS"}, {"HSC", "HIS"},
        {"CYX", "CYS"},  {"CYM", "CYS"},  {"CYS2", "CYS"}, {"CYN", "CYS"},  {"LYN", "LYS"},  {"LYP", "LYS"},
        {"LYSH", "LYS"}, {"LSN", "LYS"},  {"ASH", "ASP"},  {"ASPH", "ASP"}, {"ASPP", "ASP"}, {"GLH", "GLU"},
        {"GLUH", "GLU"}, {"GLUP", "GLU"}, {"ARGN", "ARG"}, {"WAT", "HOH"},  {"SOL", "HOH"},  {"TIP", "HOH"},
        {"TIP3", "HOH"}, {"T3P", "HOH"},  {"H2O", "HOH"},  {"SPC", "HOH"},  {"TP3", "HOH"},  {"D2O", "DOD"},
    };
    for (const auto& a : aliases)
        if (std::strcmp(rs, a.alias) == 0)
            return a.name;
    return nullptr;
}

// The table's name for a residue name of up to 4 characters: an alias, a
// name of the table, or a terminal form written with a leading N or C
// (NALA, CHIE); the name cut to 3 characters otherwise.
void canonical_residue(const char* rs4, char* out, size_t size)
{
    if (const char* a = residue_alias(rs4)) {
        copy_text(out, size, a);
        return;
    }
    if (std::strlen(rs4) == 4 && (rs4[0] == 'N' || rs4[0] == 'C')) {
        const char* inner = rs4 + 1;
        if (const char* a = residue_alias(inner)) {
            copy_text(out, size, a);
            return;
        }
        for (int r = 1; r <= RES_VAL; ++r)
            if (std::strcmp(inner, resnames[r]) == 0) {
                copy_text(out, size, inner);
                return;
            }
    }
    copy_text(out, size, rs4, 3);
}

// The element of a monatomic ion as force-field files name its atom and
// residue (NA in NA, CA in CA, Na+, CHARMM's SOD, POT, CLA, CAL): the atom
// names the ion itself, or the residue is a CHARMM ion. Empty when the atom
// is no such ion.
void ion_element(const char* name, const char* rs4, char* out, size_t size)
{
    out[0] = '\0';
    static const struct {
        const char* name;
        const char* element;
    } charmm[] = {{"SOD", "Na"}, {"POT", "K"}, {"CLA", "Cl"}, {"CAL", "Ca"}, {"CES", "Cs"},
                  {"LIT", "Li"}, {"RUB", "Rb"}, {"ZN2", "Zn"}, {"MG", "Mg"}, {"BAR", "Ba"}};
    for (const auto& c : charmm)
        if (std::strcmp(rs4, c.name) == 0 && std::strcmp(name, c.name) == 0) {
            std::snprintf(out, size, "%s", c.element);
            return;
        }
    // The atom named as its residue, but for a trailing charge sign or count.
    char bare[8] = "";
    size_t n = 0;
    for (const char* p = name; *p != '\0' && n + 1 < sizeof bare; ++p)
        if (std::isalpha(static_cast<unsigned char>(*p)))
            bare[n++] = *p;
        else if (*p != '+' && *p != '-' && !std::isdigit(static_cast<unsigned char>(*p)))
            return;
    bare[n] = '\0';
    char bres[8] = "";
    n = 0;
    for (const char* p = rs4; *p != '\0' && n + 1 < sizeof bres; ++p)
        if (std::isalpha(static_cast<unsigned char>(*p)))
            bres[n++] = *p;
    bres[n] = '\0';
    if (std::strlen(bare) < 1 || std::strlen(bare) > 2 || std::strcmp(bare, bres) != 0)
        return;
    char sym[3] = {bare[0], bare[1] != '\0' ? static_cast<char>(std::tolower(static_cast<unsigned char>(bare[1]))) : '\0',
                   '\0'};
    sym[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sym[0])));
    if (element_number(sym) > 0)
        std::snprintf(out, size, "%s", sym);
}

bool same_ignore_case(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

// The element-like part of a name: letters, "+" and "-" up to the first
// digit, at most two, the first upper case.
void element_part(const char* name, char* out)
{
    int n = 0;
    for (const char* p = name; *p != '\0' && n < 2; ++p) {
        if (std::isdigit(static_cast<unsigned char>(*p)))
            break;
        if (std::isalpha(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-')
            out[n++] = *p;
    }
    out[n] = '\0';
    if (n > 0)
        out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
}

// The type of a loaded parameter-file type name, 0 when none matches.
int type_named(const char* sym)
{
    if (sym[0] == '\0')
        return 0;
    for (int t = 1; t < MAXPRMTYPE; ++t)
        if (atomprm[t].symbol[0] != '\0' && same_ignore_case(atomprm[t].symbol, sym))
            return t;
    return 0;
}

// The record name: the leading letters of the line, upper-cased, as the
// keyword tokenizer reads it (a word ends where a digit begins).
void record_word(const char* line, char* out, size_t size)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    size_t n = 0;
    while (*p != '\0' && std::isalpha(static_cast<unsigned char>(*p)) && n + 1 < size)
        out[n++] = static_cast<char>(std::toupper(static_cast<unsigned char>(*p++)));
    out[n] = '\0';
}

bool starts_nocase(const char* line, const char* word)
{
    size_t n = std::strlen(word);
    for (size_t k = 0; k < n; ++k) {
        if (line[k] == '\0')
            return false;
        if (std::toupper(static_cast<unsigned char>(line[k])) != word[k])
            return false;
    }
    return true;
}

// The element of a QFX type that the residue rules give; nullptr for any
// other type.
const char* residue_type_element(int t)
{
    switch (t) {
    case 1:
    case 2:
    case 3: return "C";
    case 5:
    case 23: return "H";
    case 6:
    case 7: return "O";
    case 8:
    case 9:
    case 37: return "N";
    case 15: return "S";
    case 25: return "P";
    default: return nullptr;
    }
}

// The element an atom-name field (columns 13-16) names by where the name
// stands: after a blank or a digit in column 13 a one-letter element in
// column 14 (" NBF" nitrogen, " CA " carbon, "1HB " hydrogen); a name from
// column 13 a two-letter element there ("FE  ", "ZN1 ", "CL1 "), else the
// element of its first letter ("C12 ", "OW  "). A name from column 13 that
// begins with H is a hydrogen, as many programs write hydrogen names there
// (HG21, HO1): a mercury or holmium atom is named by its element columns or
// its residue. Empty when the field names no element.
void field_element(const char* field, char* out, size_t size)
{
    out[0] = '\0';
    const auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
    const auto up = [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); };
    const char c0 = field[0];
    const char c1 = c0 != '\0' ? field[1] : '\0';
    if (c0 == ' ' || std::isdigit(static_cast<unsigned char>(c0))) {
        const char one[2] = {up(c1), '\0'};
        if (letter(c1) && element_number(one) > 0)
            std::snprintf(out, size, "%s", one);
        return;
    }
    if (!letter(c0))
        return;
    const char one[2] = {up(c0), '\0'};
    if (one[0] == 'H') {
        std::snprintf(out, size, "H");
        return;
    }
    const char two[3] = {up(c0), static_cast<char>(std::tolower(static_cast<unsigned char>(c1))), '\0'};
    if (letter(c1) && element_number(two) > 0)
        std::snprintf(out, size, "%s", two);
    else if (element_number(one) > 0)
        std::snprintf(out, size, "%s", one);
}

struct PdbAtom {
    int serial;
    char name[8];          // trimmed atom name
    PdbLabel label;        // the record's names as the file has them
    char element[4];       // element symbol when the type comes from it ("" = from the name)
    int rescode;
    int resno;             // residue number of the file
    int type;              // QFX type; -1 = from the name when made
    float x, y, z;
    int fcharge;           // formal charge of columns 79-80 ("2+", "1-"), 0 when blank
};

// The formal charge of columns 79-80: a digit and its sign ("2+", "1-"; the
// sign first is taken too). Anything else there, as other programs write,
// is no charge.
int charge_columns(const char* line)
{
    if (std::strlen(line) < 80)
        return 0;
    const char a = line[78], b = line[79];
    if (a >= '0' && a <= '9' && (b == '+' || b == '-'))
        return (b == '-' ? -1 : 1) * (a - '0');
    if (b >= '0' && b <= '9' && (a == '+' || a == '-'))
        return (a == '-' ? -1 : 1) * (b - '0');
    return 0;
}

struct PdbItem {
    int kind;              // 0 atom, 1 TER
    int atom;              // index into atoms of the model
};

struct PdbModel {
    std::vector<PdbAtom> atoms;
    std::vector<PdbItem> items;
    std::vector<std::pair<int, int>> conect;   // serial pairs, lower first
    std::vector<int> conect_own;               // serials that have a CONECT record of their own
    bool has_title = false;
    std::string title;
    bool named_by_molecule = false;   // title from a COMPND "MOLECULE:" item
    std::string title_record;         // the TITLE records, joined
    char altloc = ' ';     // the alternate location kept
    // Written by this program's older writer, which put the element symbol
    // as the atom name from column 14 and wrote no element columns.
    bool symbol_names = false;
};

void report_line(const char* what, int lineno)
{
    char msg[200];
    std::snprintf(msg, sizeof msg, "%s (line %d). The file was not read.", what, lineno);
    show_error(msg, CAPTION);
}

// One ATOM or HETATM record into the model; false when it cannot be read
// (after the message).
bool parse_atom_record(const char* line, int lineno, PdbModel& m)
{
    PdbAtom a{};
    // Of alternate locations only the first one named in the model is kept:
    // the others would put a second copy of the atoms in the same place.
    char alt = std::strlen(line) > 16 ? line[16] : ' ';
    if (alt != ' ') {
        if (m.altloc == ' ')
            m.altloc = alt;
        else if (alt != m.altloc)
            return true;
    }
    // The serial's own columns, so five-digit serials that touch the record
    // name still count; an unreadable serial becomes the atom number.
    if (!parse_int_cols_checked(line, 6, 10, &a.serial))
        a.serial = 0;
    char field[5];
    get_pdb_str4(line, 12, field);
    // The label keeps the field padded with blanks to four, as "%-4s" writes it.
    static_assert(sizeof a.label.name == 5);
    size_t len4 = 0;
    for (; len4 < 4 && field[len4] != '\0'; ++len4)
        a.label.name[len4] = field[len4];
    for (; len4 < 4; ++len4)
        a.label.name[len4] = ' ';
    a.label.name[4] = '\0';
    copy_text(a.name, sizeof a.name, field, sizeof field - 1);
    trim_pdb_name(a.name);
    // Residue name: columns 18-20, and 21 when a program writes four
    // characters there (TIP3, HISE, NALA).
    char res4[5];
    get_pdb_str4(line, 17, res4);
    if (res4[0] != '\0' && res4[1] == ' ')
        res4[1] = '\0';
    for (int k = 1; k < 4; ++k)
        if (res4[k] == ' ') {
            res4[k] = '\0';
            break;
        }

    a.resno = get_pdb_int4(line, 22);
    copy_text(a.label.resname, sizeof a.label.resname, res4);
    const size_t len = std::strlen(line);
    a.label.chain = len > 21 && line[21] != '\0' ? line[21] : ' ';
    a.label.icode = len > 26 && line[26] != '\0' ? line[26] : ' ';
    a.label.resseq = a.resno;
    a.label.hetatm = starts_nocase(line, "HETATM");
    if (!get_pdb_float8_checked(line, 30, &a.x) || !get_pdb_float8_checked(line, 38, &a.y) ||
        !get_pdb_float8_checked(line, 46, &a.z)) {
        report_line("An atom record holds no coordinates", lineno);
        return false;
    }
    // The element columns, when the file has them and they hold an element,
    // decide the element.
    char el[3] = "";
    int el_number = 0;   // of el while it names an element
    if (std::strlen(line) >= 78) {
        int n = 0;
        for (int k = 76; k <= 77; ++k)
            if (std::isalpha(static_cast<unsigned char>(line[k])))
                el[n++] = line[k];
        el[n] = '\0';
        if (n == 2)
            el[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(el[1])));
        el_number = element_number(el);
        if (el_number == 0)
            el[0] = '\0';
    }
    int type = 0;
    if (!match_pdb_atom_name(a.name, res4, &a.rescode, &type, lineno))
        return false;
    if (a.rescode != RES_UNK) {
        // In a residue of the table the name gives the type (CA is the alpha
        // carbon wherever it stands), unless the element columns name
        // another element.
        const char* by_name = type > 0 ? residue_type_element(type) : nullptr;
        if (by_name != nullptr && el[0] != '\0' && element_number(by_name) != el_number)
            type = -1;
    } else if (el[0] == '\0') {
        // Without element columns: an ion named as its residue (NA in NA),
        // an older file of this program's with the symbol as the name, or
        // the name field by its columns.
        ion_element(a.name, res4, el, sizeof el);
        if (el[0] == '\0' && m.symbol_names && element_number(a.name) > 0)
            std::snprintf(el, sizeof el, "%s", element_symbol(element_number(a.name) - 1));
        if (el[0] == '\0')
            field_element(field, el, sizeof el);
    }
    copy_text(a.element, sizeof a.element, el);
    a.type = type;
    a.fcharge = charge_columns(line);
    if (type == 0 && a.rescode != RES_UNK)
        return true;   // an unlisted atom of ACE: not made
    m.items.push_back({0, static_cast<int>(m.atoms.size())});
    m.atoms.push_back(a);
    return true;
}

// A CONECT record by its fixed 5-column fields: each partner listed k times
// in the record of the lower-numbered atom adds k bond orders.
void parse_conect(const char* line, PdbModel& m)
{
    int s = 0;
    const bool by_columns = parse_int_cols_checked(line, 6, 10, &s);
    if (by_columns)
        m.conect_own.push_back(s);
    if (!by_columns) {
        // Not in columns: blank-separated numbers up to the first other word.
        const char* p = line + 6;
        char* end = nullptr;
        long v = std::strtol(p, &end, 10);
        if (end == p || v < -99999999 || v > 99999999)
            return;
        s = static_cast<int>(v);
        m.conect_own.push_back(s);
        for (int k = 0; k < 15; ++k) {
            p = end;
            long t = std::strtol(p, &end, 10);
            if (end == p || (*end != '\0' && *end != ' ' && *end != '\t') || t < -99999999 || t > 99999999)
                break;
            if (s < t)
                m.conect.emplace_back(s, static_cast<int>(t));
        }
        return;
    }
    int len = static_cast<int>(std::strlen(line));
    for (int k = 0; k < 15; ++k) {
        int col = 11 + 5 * k;
        if (col >= len)
            break;
        int t = 0;
        if (!parse_int_cols_checked(line, col, col + 4, &t))
            break;
        if (s < t)
            m.conect.emplace_back(s, t);
    }
}

// The structure's title: the COMPND text (each record replacing the one
// before) or, in the keyed form of current PDB files, the first "MOLECULE:"
// value; without COMPND, the TITLE records joined. Cut at 60 characters.
void take_title_record(const char* word, const char* line, PdbModel& m)
{
    const char* p = line;
    while (*p == ' ' || *p == '\t')
        ++p;
    p += std::strlen(word);
    while (*p == ' ')
        ++p;
    // A continuation number ("COMPND   2 MOLECULE: ...", "TITLE    2 ...").
    const char* q = p;
    while (*q >= '0' && *q <= '9')
        ++q;
    if (q > p && *q == ' ' && p - line <= 10) {
        p = q;
        while (*p == ' ')
            ++p;
    }
    std::string text(p);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (std::strcmp(word, "TITLE") == 0) {
        if (!m.title_record.empty() && !text.empty())
            m.title_record += ' ';
        m.title_record += text;
        return;
    }
    // A key of the keyed form: capitals and underscores ending with ':'.
    size_t k = 0;
    while (k < text.size() && ((text[k] >= 'A' && text[k] <= 'Z') || text[k] == '_'))
        ++k;
    if (k > 0 && k < text.size() && text[k] == ':') {
        if (text.compare(0, k, "MOLECULE") != 0 || m.named_by_molecule)
            return;
        std::string value = text.substr(k + 1);
        while (!value.empty() && value.front() == ' ')
            value.erase(value.begin());
        while (!value.empty() && (value.back() == ';' || value.back() == ' '))
            value.pop_back();
        if (value.empty())
            return;
        text = value;
        m.named_by_molecule = true;
    } else if (m.named_by_molecule) {
        return;   // a continuation of a keyed record
    }
    m.title = text.substr(0, 60);
    m.has_title = true;
}

// Whether an AUTHOR record names this program as the file's writer.
bool written_here(const char* line) { return std::strstr(line, "GENERATED BY VORANEX") != nullptr; }

// Whether the file has MODEL records; the file is left where it was.
bool file_has_models(FILE* f, char* line)
{
    const long at = std::ftell(f);
    bool models = false;
    while (!models && read_line(f, line))
        models = starts_nocase(line, "MODEL");
    std::fseek(f, at, SEEK_SET);
    return models;
}

// Whether a record name (as record_word gives it, without digits) is one
// that PDB files use, or one of the records other programs add (AutoDock's).
bool known_record(const char* word)
{
    // In strcmp order, for a binary search.
    static const char* const known[] = {
        "ANISOU", "ATOM",   "AUTHOR", "BRANCH", "CAVEAT", "CISPEP", "COLOR",  "COMPND", "CONECT", "CRYST",
        "DBREF",  "END",    "ENDBRANCH", "ENDMDL", "ENDROOT", "EXPDTA", "FORMUL", "FTNOTE", "HEADER", "HELIX",
        "HET",    "HETATM", "HETNAM", "HETSYN", "HYDBND", "JRNL",   "KEYWDS", "LINK",   "MASTER", "MDLTYP",
        "MODEL",  "MODRES", "MTRIX",  "NUMMDL", "OBSLTE", "ORIGX",  "REMARK", "REVDAT", "ROOT",   "SCALE",
        "SEQADV", "SEQRES", "SHEET",  "SIGATM", "SIGUIJ", "SITE",   "SLTBRG", "SOURCE", "SPLIT",  "SPRSDE",
        "SSBOND", "TER",    "TITLE",  "TORSDOF", "TURN",  "TVECT",  "USER"};
    const auto less = [](const char* a, const char* b) { return std::strcmp(a, b) < 0; };
    const auto* end = std::end(known);
    const auto* it = std::lower_bound(std::begin(known), end, word, less);
    return it != end && std::strcmp(*it, word) == 0;
}

// Whether a line that is no atom record may be a damaged one: a blank line,
// a line that begins with no record name (the rest of a record broken in
// two), or a record whose name no PDB file uses but which holds an atom
// record's coordinates (its name lost).
bool damaged_record(const char* line, const char* word, bool known)
{
    if (word[0] == '\0')
        return true;   // blank, or no record name
    if (known)
        return false;
    float v = 0;
    return std::strlen(line) >= 54 && get_pdb_float8_checked(line, 30, &v) && get_pdb_float8_checked(line, 38, &v) &&
           get_pdb_float8_checked(line, 46, &v);
}

// Reads the chosen model's records. Returns false after a message when the
// model cannot be read whole.
bool parse_model(FILE* f, int n, PdbModel& m)
{
    static char line[LINE_MAX_CHARS + 1];
    int lineno = 0;
    // In a file of models (an NMR ensemble, a trajectory) the structures are
    // the models, whatever HEADER records stand before them; a file without
    // models is a series of entries, each opened by its HEADER.
    const bool by_models = n > 1 && file_has_models(f, line);
    // The lines from here on are read a block at a time.
    const auto lines = std::make_unique<BlockLineReader>(f);
    if (n > 1) {
        int headings = 0;
        bool found = false;
        while (lines->next(line)) {
            ++lineno;
            char head[20];
            record_word(line, head, sizeof head);
            if (std::strcmp(head, "HEADER") == 0) {
                // The entries of a concatenated file each name themselves.
                m.has_title = m.named_by_molecule = false;
                m.title.clear();
                m.title_record.clear();
            }
            if (std::strcmp(head, "COMPND") == 0 || std::strcmp(head, "TITLE") == 0)
                take_title_record(head, line, m);
            if (std::strcmp(head, "AUTHOR") == 0)
                m.symbol_names = m.symbol_names || written_here(line);
            // Model n starts after its MODEL record; entry n after the
            // end of entry n - 1.
            if (by_models ? starts_nocase(line, "MODEL") : starts_nocase(line, "HEADER")) {
                if (++headings == (by_models ? n : n - 1)) {
                    found = true;
                    break;
                }
            }
        }
        bool ended = by_models && found;
        while (found && !ended && lines->next(line)) {
            ++lineno;
            if (starts_nocase(line, "END")) {
                ended = true;
                break;
            }
        }
        if (!ended) {
            char msg[120];
            std::snprintf(msg, sizeof msg, "The file holds no structure %d. The file was not read.", n);
            show_error(msg, CAPTION);
            return false;
        }
    }
    bool atom_last = false;
    // The first line after an atom record that may be a damaged atom
    // record (blank, broken off, its record name lost); when another atom
    // record follows it, an atom is missing there.
    int odd_line = 0;
    bool last_known = true;   // the last line read is a whole record of a name PDB files use
    while (lines->next(line)) {
        ++lineno;
        if (std::strchr(line, NUL_STAND_IN) != nullptr) {
            report_line("A line holds a NUL byte: the file is damaged or is not a text file", lineno);
            return false;
        }
        char word[20];
        record_word(line, word, sizeof word);
        atom_last = std::strcmp(word, "ATOM") == 0 || std::strcmp(word, "HETATM") == 0;
        // Before the first atom record the heading records stand, and a
        // blank line among them (files edited by hand have them) is no
        // missing atom.
        const bool known = atom_last || known_record(word);
        if (!atom_last && odd_line == 0 && !m.atoms.empty() && damaged_record(line, word, known))
            odd_line = lineno;
        // A record name is six columns: a line of six or fewer is no whole
        // record but TER.
        last_known = atom_last || (known && (std::strlen(line) > 6 || std::strcmp(word, "TER") == 0));
        // An atom record whose name was lost is damaged wherever it stands.
        if (!atom_last && word[0] != '\0' && damaged_record(line, word, known)) {
            report_line("A record holds an atom record's coordinates under no record name PDB files use: it is damaged", lineno);
            return false;
        }
        if (atom_last && odd_line != 0) {
            report_line("Among the atom records a line is blank or damaged: an atom record is missing", odd_line);
            return false;
        }
        if (atom_last) {
            if (!parse_atom_record(line, lineno, m))
                return false;
        } else if (std::strcmp(word, "COMPND") == 0 || std::strcmp(word, "TITLE") == 0) {
            take_title_record(word, line, m);
        } else if (std::strcmp(word, "AUTHOR") == 0) {
            m.symbol_names = m.symbol_names || written_here(line);
        } else if (std::strcmp(word, "CONECT") == 0) {
            parse_conect(line, m);
        } else if (std::strcmp(word, "TER") == 0) {
            m.items.push_back({1, 0});
        } else if (std::strcmp(word, "END") == 0 || std::strcmp(word, "ENDMDL") == 0) {
            return true;
        }
    }
    // Without END, an atom record that the file ends inside may have lost
    // digits of its last coordinate.
    // So may a record the file ends inside whose name is cut short.
    if ((atom_last || !last_known) && last_line_cut(f)) {
        report_line("The file ends inside an atom record, without END: it is cut short", lineno);
        return false;
    }
    return true;
}

// Whether the loaded parameter file names its types by element symbols (the
// QFX files), so that a name outside the residue table finds its type there.
bool qfx_names_types() { return ffchoice.ffparm == FF_QFX || ffchoice.ffparm == FF_MM2TEST; }

void conect_atoms(int a, int b);

// A bond of the CONECT records between two atoms of the model (indices into
// PdbModel::atoms), with its order.
struct ConectBond {
    int a, b, order;
};

// The largest order CONECT records can give: a partner repeated more often
// than for a triple bond (as the writer writes it) still makes a triple bond.
constexpr int MAX_CONECT_ORDER = 3;

// The CONECT records as bonds between atoms of the model, in the order the
// records name them. A serial names the last atom that carries it (an atom
// without one carries its position in the model); a partner repeated k times
// gives order k, at most MAX_CONECT_ORDER. Partners that name no atom, or the
// atom itself, are left out; *missing gets the first serial that names no
// atom (0: none).
std::vector<ConectBond> resolve_conect(const PdbModel& m, int* missing)
{
    *missing = 0;
    std::vector<ConectBond> bonds;
    if (m.conect.empty())
        return bonds;
    // Only the serials the records name are looked for among the atoms
    // (-1: no atom carries it).
    std::unordered_map<int, int> by_serial;
    by_serial.reserve(m.conect.size() * 2);
    for (const auto& [s, t] : m.conect) {
        by_serial.emplace(s, -1);
        by_serial.emplace(t, -1);
    }
    for (size_t k = 0; k < m.atoms.size(); ++k) {
        auto it = by_serial.find(m.atoms[k].serial != 0 ? m.atoms[k].serial : static_cast<int>(k) + 1);
        if (it != by_serial.end())
            it->second = static_cast<int>(k);
    }
    std::unordered_map<long long, size_t> seen;
    for (const auto& [s, t] : m.conect) {
        const int a_at = by_serial.find(s)->second, b_at = by_serial.find(t)->second;
        if (*missing == 0 && (a_at < 0 || b_at < 0))
            *missing = a_at < 0 ? s : t;
        if (a_at < 0 || b_at < 0 || a_at == b_at)
            continue;
        const int a = std::min(a_at, b_at), b = std::max(a_at, b_at);
        const long long key = static_cast<long long>(a) * MAXATOM + b;
        auto [it, added] = seen.emplace(key, bonds.size());
        if (added)
            bonds.push_back({a, b, 1});
        else if (bonds[it->second].order < MAX_CONECT_ORDER)
            ++bonds[it->second].order;
    }
    return bonds;
}

// Whether every atom keeps its CONECT bonds within its neighbour slots; tells
// the user of the first that does not.
bool conect_fits(const PdbModel& m, const std::vector<ConectBond>& bonds)
{
    std::vector<int> degree(m.atoms.size(), 0);
    for (const ConectBond& c : bonds)
        for (int k : {c.a, c.b})
            if (++degree[static_cast<size_t>(k)] > MAXIAT) {
                char msg[160];
                std::snprintf(msg, sizeof msg,
                              "Atom %d would have more than %d bonds (CONECT records). The file was not read.",
                              m.atoms[static_cast<size_t>(k)].serial, MAXIAT);
                show_error(msg, CAPTION);
                return false;
            }
    return true;
}

// Two records of one residue: the same residue number, chain and insertion
// code. Ligands of two chains often share a number (ACP 501 of chain A,
// then of chain B) and are two residues all the same.
bool same_residue(const PdbAtom& a, const PdbAtom& b)
{
    return a.resno == b.resno && a.label.chain == b.label.chain && a.label.icode == b.label.icode;
}

// Makes the model's atoms, residues, chains and bonds. A merge appends its
// residues to those of the structure already there.
void commit_model(const PdbModel& m, const std::vector<ConectBond>& conect, int merge)
{
    if (merge != 1)
        reslist.count = 0;
    clear_chain_table();
    int offset = natom;
    uint32_t mask = read_substr_mask(merge);
    const PdbAtom* prev = nullptr;   // the first atom of the residue being read
    bool residues_dropped = false, no_atnum = false;
    // Atoms alone in their residue (between residue changes and TER
    // records): a metal or halide among them is an ion, which takes bonds
    // only from CONECT records, never from its distance to a neighbour.
    std::vector<char> alone(m.atoms.size(), 0);
    {
        int run_start = -1, run_len = 0;
        const PdbAtom* run_first = nullptr;
        auto close_run = [&]() {
            if (run_len == 1)
                alone[static_cast<size_t>(run_start)] = 1;
        };
        for (const PdbItem& it : m.items) {
            if (it.kind == 1) {
                close_run();
                run_len = 0;
                continue;
            }
            const PdbAtom& a = m.atoms[static_cast<size_t>(it.atom)];
            if (run_len == 0 || !same_residue(a, *run_first)) {
                close_run();
                run_start = it.atom;
                run_len = 0;
                run_first = &a;
            }
            ++run_len;
        }
        close_run();
    }
    std::vector<char> ion(static_cast<size_t>(MAXATOM), 0);
    reserve_pdb_labels(natom + static_cast<int>(m.atoms.size()));
    for (const PdbItem& it : m.items) {
        if (it.kind == 1) {
            // Entries 1..9 hold the TER records; further ones are not kept.
            if (chaintab.nchain < MAXCHAIN - 1) {
                ++chaintab.nchain;
                chaintab.chainend[chaintab.nchain] = reslist.count;
            }
            continue;
        }
        const PdbAtom& a = m.atoms[it.atom];
        if (prev == nullptr || !same_residue(a, *prev)) {
            if (reslist.count < MAXRES) {
                reslist.index[reslist.count] = a.resno;
                reslist.restype[reslist.count] = a.rescode;
                reslist.first_atom[reslist.count] = natom + 1;
                ++reslist.count;
            } else {
                residues_dropped = true;
            }
            prev = &a;
        }
        int type = a.type;
        const char* qfx_element = type > 0 ? residue_type_element(type) : nullptr;
        char elsym[4] = "";
        if (type < 0 && !qfx_names_types()) {
            // The type names of other parameter files are no element symbols
            // (AMBER's NA is a nitrogen): the element's QFX type instead.
            element_part(a.element[0] != '\0' ? a.element : a.name, elsym);
            const int an = element_number(elsym);
            if (an > 0 && element_default_type(an - 1) >= METAL_TYPE) {
                int t = 0, man = 0;
                float radius = 1.0f, mass = 0.0f;
                find_metal_type(element_symbol(an - 1), &t, &radius, &mass, &man);
                type = t;
            } else if (an > 0 && element_default_type(an - 1) > 0) {
                type = element_default_type(an - 1);
                std::snprintf(elsym, sizeof elsym, "%s", element_symbol(an - 1));
                qfx_element = elsym;
            }
        }
        if (type < 0) {
            const int el_an = a.element[0] != '\0' ? element_number(a.element) : 0;
            if (el_an > 0 && element_default_type(el_an - 1) == 0 && type_named(a.element) == 0) {
                // An element the parameters have no type for (argon): the
                // atom keeps its element and no type, never a new metal.
                type = 0;
                std::snprintf(elsym, sizeof elsym, "%s", element_symbol(el_an - 1));
                qfx_element = elsym;
            } else if (a.element[0] != '\0') {
                type = set_type_from_name(a.element);
            } else {
                // A carbon-like name that is not Ca, Cr, Cu or Co stands for
                // carbon, and any H name for hydrogen.
                char cut[8];
                std::snprintf(cut, sizeof cut, "%s", a.name);
                if ((cut[0] == 'C' || cut[0] == 'c') && cut[1] != 'a' && cut[1] != 'r' && cut[1] != 'u' &&
                    cut[1] != 'o')
                    cut[1] = '\0';
                else if (cut[0] == 'H')
                    cut[1] = '\0';
                // A two-letter start that is no element (OW, NZ) names its
                // first letter's element, never a new metal.
                char sym[4];
                element_part(cut, sym);
                if (sym[1] != '\0' && element_number(sym) == 0 && element_number(std::string(1, sym[0]).c_str()) != 0)
                    cut[1] = '\0';
                type = set_type_from_name(cut);
            }
        }
        int id = make_pdbatom(type, qfx_element, a.x, a.y, a.z, a.serial != 0 ? a.serial + offset : 0, a.rescode);
        if (id < 0)
            break;   // cannot happen: capacity was checked before
        set_pdb_label(id, a.label);
        if (residues_dropped)
            atoms[id].resnum = 0;
        if (type >= METAL_TYPE) {
            // The element the metal type was chosen for: the element-like
            // part of the element columns or of the name ("NB1" is niobium),
            // as set_type_from_name took it.
            char sym[4];
            element_part(a.element[0] != '\0' ? a.element : a.name, sym);
            int t = 0, an = 0;
            float radius = 0.0f, mass = 0.0f;
            find_metal_type(sym, &t, &radius, &mass, &an);
            std::snprintf(atoms[id].name, sizeof atoms[id].name, "%s", a.name);
            atoms[id].radius = radius;
            atoms[id].mass = mass;
            atoms[id].atnum = an;
        }
        if (atoms[id].atnum == 0 && type != LONE_PAIR)
            no_atnum = true;
        atoms[id].fcharge = static_cast<float>(a.fcharge);
        // A charged nitrogen or oxygen outside the residue tables starts as
        // the SD reader makes it (ammonium 41, oxide 42), so that the typing
        // takes a carboxylate oxygen for no hydroxyl lacking its hydrogen.
        if (a.rescode == RES_UNK && a.fcharge == 1 && atoms[id].type_qfx == 8)
            store_fftypes(id, 41, 0, 0, 0, 0);
        else if (a.rescode == RES_UNK && a.fcharge == -1 && atoms[id].type_qfx == 6)
            store_fftypes(id, 42, 0, 0, 0, 0);
        // A charged metal or halide is an ion wherever it stands.
        if (alone[static_cast<size_t>(it.atom)] != 0 || a.fcharge != 0) {
            const int an = atoms[id].atnum;
            ion[static_cast<size_t>(id)] = type >= METAL_TYPE || an == 9 || an == 17 || an == 35 || an == 53 ||
                                            (an >= 1 && element_default_type(an - 1) >= METAL_TYPE);
        }
        if (merge == 1)
            atoms[id].substr = mask;
    }
    if (m.has_title)
        set_title_from(m.title.c_str());
    else if (!m.title_record.empty())
        set_title_from(m.title_record.substr(0, 60).c_str());

    // Every atom of the model was made, in model order.
    for (const ConectBond& c : conect)
        if (!is_bonded(offset + 1 + c.a, offset + 1 + c.b))
            make_bond(offset + 1 + c.a, offset + 1 + c.b, c.order);
    if (merge == 1)
        place_merged_substructure();
    // A file this program wrote states every atom's bonds and their orders
    // in CONECT records (an atom without bonds has a record of its own):
    // its bonds are not guessed from distances, nor their orders from bond
    // lengths, which would make a phenoxide a quinone.
    bool stated = m.symbol_names && !m.atoms.empty();
    if (stated) {
        std::vector<int> own = m.conect_own;
        std::sort(own.begin(), own.end());
        for (const PdbAtom& a : m.atoms)
            stated = stated && std::binary_search(own.begin(), own.end(), a.serial);
    }
    if (!stated)
        bond_pdb_residues(offset + 1, natom, &ion);
    show_status(type_atoms());

    if (no_atnum)
        show_error("Problem assigning atomic number", "Make pdbatom");
    if (residues_dropped)
        show_error("The file has more than 1000 residues; the atoms beyond them carry no residue.", CAPTION);
}

// One more bond order between atoms a and b (both sides, up to a triple
// bond); a new bond when they are not bonded yet.
void conect_atoms(int a, int b)
{
    if (a == b)
        return;
    if (is_bonded(a, b)) {
        // Raised up to a triple bond; a coordinated bond stays one.
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[a].iat[k] == b && atoms[a].bo[k] < MAX_CONECT_ORDER)
                ++atoms[a].bo[k];
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[b].iat[k] == a && atoms[b].bo[k] < MAX_CONECT_ORDER)
                ++atoms[b].bo[k];
        return;
    }
    make_bond(a, b, 1);
}

int serial_lookup(int serial)
{
    int found = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].serial == serial)
            found = i;
    return found;
}

} // namespace

void trim_pdb_name(char* name)
{
    if (name[0] != '\0' && (std::isdigit(static_cast<unsigned char>(name[0])) || name[0] == ' '))
        std::memmove(name, name + 1, std::strlen(name));
    for (int k = 1; k < 5 && name[k - 1] != '\0'; ++k)
        if (name[k] == ' ') {
            name[k] = '\0';
            break;
        }
    if (name[0] == ' ')
        name[0] = '\0';
}

int match_pdb_atom_name(const char* name, const char* resname, int* rescode, int* type, int lineno)
{
    // The residue name as the last atom's (the atoms of a residue stand
    // together) is looked up once for them all.
    static bool any = false;
    static char last_name[8] = "", last_res[5] = "";
    static int last_code = RES_UNK;
    char res[5];
    if (!any || std::strlen(resname) >= sizeof last_name || std::strcmp(resname, last_name) != 0) {
        any = true;
        canonical_residue(resname, res, sizeof res);
        last_code = RES_UNK;
        for (int r = 1; r <= NRESNAMES; ++r)
            if (std::strcmp(res, resnames[r]) == 0) {
                last_code = r;
                break;
            }
        copy_text(last_name, sizeof last_name, resname);
        copy_text(last_res, sizeof last_res, res);
    } else {
        copy_text(res, sizeof res, last_res);
    }
    *rescode = last_code;
    if (*rescode == RES_UNK) {
        *type = -1;   // from the name's element, when the atom is made
        return 1;
    }
    // Nucleotide atoms as today's files name them (C1', OP1) stand for the
    // older names (C1*, O1P).
    char older[8];
    copy_text(older, sizeof older, name);
    for (char* p = older; *p != '\0'; ++p)
        if (*p == '\'')
            *p = '*';
    if (older[0] == 'O' && older[1] == 'P' && older[2] >= '1' && older[2] <= '3' && older[3] == '\0')
        std::snprintf(older, sizeof older, "O%cP", name[2]);
    // The rules give a name in a residue one type: each pair is ruled on once.
    static std::unordered_map<std::string, int> ruled;
    std::string key(older);
    key += '\0';
    key += res;
    auto it = ruled.find(key);
    if (it == ruled.end())
        it = ruled.emplace(std::move(key), type_in_residue(older, res)).first;
    const int t = it->second;
    if (t == 0) {
        char msg[120];
        if (lineno > 0)
            std::snprintf(msg, sizeof msg, "Atom name is not recognized: %s - %s (line %d). The file was not read.",
                          name, resname, lineno);
        else
            std::snprintf(msg, sizeof msg, "Atom name is not recognized: %s - %s", name, resname);
        show_error(msg, CAPTION);
        return 0;
    }
    *type = t < 0 ? 0 : t;
    return 1;
}

int set_type_from_name(const char* name)
{
    char sym[4];
    element_part(name, sym);
    int t = type_named(sym);
    if (t != 0)
        return t;
    int an = 0;
    float radius = 1.0f, mass = 0.0f;   // the type alone is wanted here
    find_metal_type(sym, &t, &radius, &mass, &an);
    return t;
}

int make_pdbatom(int type, const char* qfx_element, float x, float y, float z, int serial, int restype)
{
    if (!check_atom_room(1, CAPTION))
        return -1;
    int n = ++natom;
    clear_atom_record(n);
    Atom& at = atoms[n];
    if (serial == 0)
        serial = n;
    at.type = type;
    // The element of the atom: a residue-table type names it whatever
    // parameter file is loaded; a type of the loaded file by that file's row.
    if (type >= METAL_TYPE) {
        fill_types_from_qfx(n, type);
    } else if (qfx_element != nullptr) {
        fill_types_from_qfx(n, type);
        at.type = active_read_type(at);
    } else if (has_read_type_column(ffchoice.ffparm)) {
        fill_types_from_fftype(n, type, ffchoice.ffparm);
    } else {
        at.type_qfx = type;
    }
    if (qfx_element != nullptr) {
        int an = 0, deftype = 0;
        double mass = 0.0, covrad = 0.0;
        element_data(qfx_element, &an, &deftype, &mass, &covrad);
        at.atnum = an;
        at.mass = static_cast<float>(mass);
        copy_text(at.name, sizeof at.name, qfx_element);
        // The loaded file's row of the active type, when it is that element.
        if (at.type >= 1 && at.type < MAXPRMTYPE && atomprm[at.type].atnum == an) {
            const AtomPrm& p = atomprm[at.type];
            at.tclass = p.tclass;
            at.mass = p.mass;
            copy_text(at.name, sizeof at.name, p.symbol);
        }
    } else if (type >= 1 && type < MAXPRMTYPE) {
        const AtomPrm& p = atomprm[type];
        at.tclass = p.tclass;
        at.atnum = p.atnum;
        at.mass = p.mass;
        copy_text(at.name, sizeof at.name, p.symbol);
    }
    at.serial = serial;
    at.resnum = reslist.count;
    at.restype = restype;
    if (type == LONE_PAIR)
        at.color = COL_BLUE;
    else if (type >= METAL_TYPE)
        at.color = COL_GREY;
    else
        at.color = element_colour(at.atnum - 1);
    at.x = x;
    at.y = y;
    at.z = z;
    at.substr = 1;
    substr.used[0] = 1;
    at.active = 1;
    return n;
}

void read_pdb_conect(int s1, int s2)
{
    int a = serial_lookup(s1), b = serial_lookup(s2);
    if (a != 0 && b != 0)
        conect_atoms(a, b);
}

void bond_pdb_residues(int first, int last, const std::vector<char>* ions)
{
    // Each close pair is ruled on as the search finds it (by the lower atom,
    // then the higher), none of them kept: bonding changes no coordinates.
    visit_close_pairs(first, last, 3.0, [ions](int a, const std::vector<int>& partners) {
        if (ions != nullptr && (*ions)[static_cast<size_t>(a)] != 0)
            return;
        for (const int b : partners) {
            if (ions != nullptr && (*ions)[static_cast<size_t>(b)] != 0)
                continue;
            float dx = static_cast<float>(atoms[a].x - atoms[b].x);
            float dy = static_cast<float>(atoms[a].y - atoms[b].y);
            float dz = static_cast<float>(atoms[a].z - atoms[b].z);
            float r2 = dx * dx + dy * dy + dz * dz;
            if (!(r2 < 9.0f))
                continue;
            float r = std::sqrt(r2);
            float limit = static_cast<float>(element_covalent_radius(atoms[a].atnum - 1)) +
                          static_cast<float>(element_covalent_radius(atoms[b].atnum - 1)) + 0.21f;
            if (r < limit && !is_bonded(a, b))
                make_bond(a, b, 1);
        }
    });
    assign_multiple_bonds(1, natom);
}

int read_pdb(int n, int merge)
{
    FilePtr f = open_input_file(CAPTION);
    if (!f)
        return 0;
    PdbModel m;
    if (!parse_model(f.get(), n < 1 ? 1 : n, m))
        return 0;
    f.reset();
    // Everything is checked before the first atom is made.
    if (m.atoms.empty()) {
        show_error("The file holds no atom records (ATOM or HETATM). The file was not read.", CAPTION);
        return 0;
    }
    if (!check_atom_room(static_cast<int>(m.atoms.size()), CAPTION))
        return 0;
    int missing = 0;
    const std::vector<ConectBond> conect = resolve_conect(m, &missing);
    if (!conect_fits(m, conect))
        return 0;
    commit_model(m, conect, merge);
    if (missing != 0) {
        char msg[160];
        std::snprintf(msg, sizeof msg,
                      "A CONECT record names atom %d, which the file does not hold: its bonds were left out.", missing);
        show_error(msg, CAPTION);
    }
    return 1;
}

namespace {
// The atom-name field of an atom without a name of its own, its element
// symbol (a one-letter element starts in column 14, a two-letter one in 13),
// and the upper-case symbol for columns 77-78.
void element_field(int atnum, char* name, char* elem)
{
    std::snprintf(elem, 3, "%s", element_symbol(atnum - 1));
    for (char* p = elem; *p != '\0'; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    if (std::strlen(elem) == 1)
        std::snprintf(name, 5, " %-3s", elem);
    else
        std::snprintf(name, 5, "%-4s", elem);
}

// The names atom i is written with: its own record's, or for an atom without
// one in a residue that has one (a hydrogen added after the read), that
// residue's with the atom name given; an empty name when neither.
// Columns 79-80 of an atom record: the formal charge ("1-", "2+"), nothing
// for an uncharged atom.
std::string charge_text(const Atom& a)
{
    const long q = std::lround(a.fcharge);
    if (q == 0 || q < -9 || q > 9)
        return std::string();
    char t[3] = {static_cast<char>('0' + (q < 0 ? -q : q)), q < 0 ? '-' : '+', '\0'};
    return t;
}

PdbLabel written_label(int i, const char* name, const std::vector<PdbLabel>& residue_labels)
{
    const PdbLabel& own = pdb_label(i);
    if (own.name[0] != '\0')
        return own;
    const int r = atoms[i].resnum;
    if (r < 1 || static_cast<size_t>(r) >= residue_labels.size() || residue_labels[static_cast<size_t>(r)].name[0] == '\0')
        return PdbLabel{};
    PdbLabel l = residue_labels[static_cast<size_t>(r)];
    std::snprintf(l.name, sizeof l.name, "%-4s", name[0] != '\0' ? name : "X");
    return l;
}
} // namespace

int write_pdb()
{
    std::vector<int> number;
    int nwritten = writer_atom_numbers(number);
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        const Atom& a = atoms[i];
        if (!(a.x > -999.9995 && a.x < 9999.9995 && a.y > -999.9995 && a.y < 9999.9995 && a.z > -999.9995 &&
              a.z < 9999.9995)) {
            show_error("A coordinate is too large for a PDB file. The file was not written.", CAPTION);
            return 0;
        }
    }
    SaveFile f = open_output_file(CAPTION);
    if (!f)
        return 0;
    FILE* out = f.get();
    // Atoms added to a residue read from a file (hydrogens) go with the
    // residue's names.
    std::vector<PdbLabel> residue_labels(static_cast<size_t>(MAXRES) + 1, PdbLabel{});
    for (int i = 1; i <= natom; ++i) {
        const PdbLabel& l = pdb_label(i);
        if (l.name[0] != '\0' && atoms[i].resnum >= 1 && atoms[i].resnum <= MAXRES &&
            residue_labels[static_cast<size_t>(atoms[i].resnum)].name[0] == '\0')
            residue_labels[static_cast<size_t>(atoms[i].resnum)] = l;
    }
    // The records go residue by residue: the atoms of one residue together
    // (hydrogens made after the read or the build are listed last in the
    // table), and the residues a builder made in the order of their numbers
    // within their chain. An atom outside any residue keeps its place.
    struct Group {
        std::vector<int> members;
        PdbLabel label;   // empty name: an atom outside any residue
    };
    std::vector<Group> groups;
    std::vector<PdbLabel> written(static_cast<size_t>(natom) + 1, PdbLabel{});
    std::unordered_map<std::string, size_t> group_of;
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        char name[5], elem[3];
        element_field(atoms[i].atnum, name, elem);
        const PdbLabel label = written_label(i, name, residue_labels);
        written[static_cast<size_t>(i)] = label;
        if (label.name[0] == '\0') {
            groups.push_back({{i}, label});
            continue;
        }
        const std::string key = std::string(1, label.chain) + '|' + std::to_string(label.resseq) + '|' +
                                std::string(1, label.icode) + '|' + label.resname;
        auto it = group_of.find(key);
        if (it == group_of.end()) {
            group_of.emplace(key, groups.size());
            groups.push_back({{i}, label});
        } else {
            groups[it->second].members.push_back(i);
        }
    }
    for (char chain = ' '; chain <= 'z'; ++chain) {
        std::vector<size_t> slots;
        for (size_t g = 0; g < groups.size(); ++g)
            if (groups[g].label.built && groups[g].label.name[0] != '\0' && groups[g].label.chain == chain)
                slots.push_back(g);
        std::vector<Group> sorted;
        for (size_t g : slots)
            sorted.push_back(groups[g]);
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Group& a, const Group& b) { return a.label.resseq < b.label.resseq; });
        for (size_t k = 0; k < slots.size(); ++k)
            groups[slots[k]] = sorted[k];
    }
    int serial = 0;
    for (const Group& g : groups)
        for (int i : g.members)
            number[i] = ++serial;
    std::vector<size_t> group_index(static_cast<size_t>(natom) + 1, 0);
    for (size_t g = 0; g < groups.size(); ++g)
        for (int i : groups[g].members)
            group_index[static_cast<size_t>(i)] = g;
    const auto groups_bonded = [&](size_t a, size_t b) {
        for (int i : groups[a].members)
            for (int k = 0; k < MAXIAT; ++k) {
                const int j = atoms[i].iat[k];
                if (j >= 1 && j <= natom && number[j] != 0 && group_index[static_cast<size_t>(j)] == b)
                    return true;
            }
        return false;
    };

    std::fprintf(out, "HEADER    MOLECULE\n");
    std::fprintf(out, "COMPND    %s\n", title);
    std::fprintf(out, "AUTHOR    GENERATED BY VORANEX V%5.2f\n", VORANEX_FILE_VERSION);
    // A chain of ATOM records ends with a TER record: before an atom of
    // another chain or outside any residue, and before a HETATM residue not
    // bonded to the residue before it (a ligand or water, not a modified
    // residue or cap within the chain).
    bool in_chain = false;
    char chain_id = ' ';
    for (size_t g = 0; g < groups.size(); ++g) {
        const PdbLabel& label = groups[g].label;
        if (in_chain && (label.name[0] == '\0' || label.chain != chain_id || (label.hetatm && !groups_bonded(g - 1, g)))) {
            std::fprintf(out, "TER\n");
            in_chain = false;
        }
        for (int i : groups[g].members) {
            const Atom& a = atoms[i];
            char name[5], elem[3];
            element_field(a.atnum, name, elem);
            const PdbLabel& own = written[static_cast<size_t>(i)];
            if (own.name[0] != '\0') {
                // The atom's names: those of its own record as it was read or
                // as the builder gave them, with the chain and residue number.
                int resseq = own.resseq;
                if (resseq < -999 || resseq > 9999)
                    resseq = 0;
                std::fprintf(out, "%-6s%5d %4s %-3s%s%c%4d%c   %8.3f%8.3f%8.3f  1.00  0.00          %2s%s\n",
                             own.hetatm ? "HETATM" : "ATOM", number[i], own.name, own.resname,
                             std::strlen(own.resname) > 3 ? "" : " ", own.chain != '\0' ? own.chain : ' ', resseq,
                             own.icode != '\0' ? own.icode : ' ', a.x, a.y, a.z, elem, charge_text(a).c_str());
                continue;
            }
            bool residue = a.restype >= 1 && a.restype <= 36;
            char res[4];
            std::snprintf(res, sizeof res, "%s", residue ? resnames[a.restype] : "UNK");
            int resseq = residue ? a.resnum : 1;
            if (resseq < -999 || resseq > 9999)
                resseq = 0;
            std::fprintf(out, "%-6s%5d %4s %3s  %4d    %8.3f%8.3f%8.3f  1.00  0.00          %2s%s\n",
                         residue ? "ATOM" : "HETATM", number[i], name, res, resseq, a.x, a.y, a.z, elem,
                         charge_text(a).c_str());
        }
        if (label.name[0] != '\0' && !label.hetatm && label.chain != ' ') {
            in_chain = true;
            chain_id = label.chain;
        }
    }
    if (in_chain)
        std::fprintf(out, "TER\n");
    for (const Group& g : groups)
        for (int i : g.members) {
            // Partners repeated by bond order, four to a record.
            std::vector<int> partners;
            for (int k = 0; k < MAXIAT; ++k) {
                int j = atoms[i].iat[k];
                if (j < 1 || j > natom || number[j] == 0 || atoms[i].bo[k] == 9)
                    continue;
                int times = atoms[i].bo[k] == 2 ? 2 : atoms[i].bo[k] == 3 ? 3 : 1;
                for (int r = 0; r < times; ++r)
                    partners.push_back(number[j]);
            }
            size_t k = 0;
            do {
                std::fprintf(out, "CONECT%5d", number[i]);
                for (size_t e = k; e < partners.size() && e < k + 4; ++e)
                    std::fprintf(out, "%5d", partners[e]);
                std::fprintf(out, "\n");
                k += 4;
            } while (k < partners.size());
        }
    std::fprintf(out, "MASTER        0    0    0    0    0    0    0    0 ");
    std::fprintf(out, "%4d    0 %4d    0\n", nwritten, nwritten);
    std::fprintf(out, "END \n");
    std::fprintf(out, " \n");
    return f.commit() ? 1 : 0;
}
