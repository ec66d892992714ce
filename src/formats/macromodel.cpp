// Reading and writing MacroModel structure files. A structure is parsed and
// checked whole before any atom is made; bonds are made once all atoms of
// the structure exist, from whichever of the two atom lines lists them.
#include "formats/macromodel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/cleantitle.h"
#include "base/linereader.h"
#include "formats/qfxcard.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "formats/convent.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "model/elements.h"
#include "model/qfxtypes.h"
#include "ui/msgbox.h"
#include "model/toolstate.h"

namespace {

constexpr const char* CAPTION = "MacroModel Setup";
// The atom line has room for exactly this many neighbour and bond order pairs. The writer pads
// unused pairs with zeros, and write_macromodel refuses an atom that has more.
constexpr int NEIGHBOURS = 6;
// 1 type + 2 * 6 pair fields + 3 coordinates = 16, so the coordinates are fields 13 to 15 counted
// from 0.
constexpr int FIELDS_MIN = 16;       // type, six pairs, x, y, z
constexpr int FIELDS_NAMED = 22;     // ... and six more, the last the atom name
constexpr int TITLE_CHARS = 60;

struct TypePair {
    int from, to;
};
// Several QFX types share one MacroModel type, so a written file does not always give back the
// type it came from: QFX 3 goes out as 2 and MM_TO_QFX reads 2 back as QFX 2.
constexpr TypePair QFX_TO_MM[] = {
    {1, 3},   {2, 2},   {3, 2},   {4, 1},   {5, 41},  {6, 16},  {7, 15},  {8, 26},  {9, 25},  {10, 24},
    {11, 56}, {12, 57}, {13, 58}, {14, 59}, {15, 49}, {16, 52}, {17, 52}, {18, 52}, {19, 60}, {20, 63},
    {21, 42}, {22, 14}, {23, 43}, {24, 44}, {25, 53}, {28, 42}, {29, 2},  {30, 2},  {36, 41}, {37, 25},
    {38, 52}, {41, 32}, {42, 18}, {44, 64}, {45, 41}, {46, 23}, {47, 53}, {48, 2},  {49, 3},  {50, 3},
    {51, 2},  {52, 14}, {53, 16}, {54, 59}, {56, 3},  {57, 2},
};
// A type missing here is not yet unknown: macromodel_atom_qfx_type goes on to try type families
// and then the atom name.
constexpr TypePair MM_TO_QFX[] = {
    {1, 4},   {2, 2},   {3, 1},   {14, 22}, {15, 7},  {16, 6},  {18, 42}, {21, 42}, {23, 46}, {24, 10},
    {25, 9},  {26, 8},  {32, 41}, {41, 5},  {42, 21}, {43, 23}, {44, 24}, {49, 15}, {52, 15}, {53, 25},
    {56, 11}, {57, 12}, {58, 13}, {59, 14}, {60, 19}, {63, 20}, {64, 44}, {70, 45},
};

// Linear search in which the first match wins. 0 means "not in the table", so no entry may map to
// 0.
template <size_t N>
int look_up(const TypePair (&t)[N], int v)
{
    for (const TypePair& p : t)
        if (p.from == v)
            return p.to;
    return 0;
}

} // namespace

int qfx_to_macromodel_type(int qfx) { return look_up(QFX_TO_MM, qfx); }
int macromodel_to_qfx_type(int mm) { return (mm >= 0 && mm <= 70) ? look_up(MM_TO_QFX, mm) : 0; }

// Tries three sources in order: the table, the families of MacroModel types that share one QFX
// type, and last the element name. The name counts only when the number says nothing, so a wrong
// name cannot override a known type. 0 when all three fail.
int macromodel_atom_qfx_type(int mm, const char* name)
{
    int q = macromodel_to_qfx_type(mm);
    if (q != 0)
        return q;
    if (mm >= 4 && mm <= 6)
        return 1;
    if (mm == 7 || mm == 8)
        return 2;
    if (mm == 9)
        return 4;
    if (mm == 17)
        return 6;
    if (mm == 19)
        return 60;
    if (mm == 27 || mm == 28 || (mm >= 31 && mm <= 37))
        return 8;
    if (mm == 30)
        return 9;
    if (mm == 44 || mm == 45)
        return 5;
    if (mm == 50 || mm == 51)
        return 15;
    // The name's leading letters, the first as written and the rest in lower
    // case, against the symbols of the loaded types.
    char sym[7] = {};
    // Stops at the first character that is not a letter, so "CL12" becomes "Cl". At most 6 letters
    // are taken, which leaves the last byte of sym as the terminator.
    for (int k = 0; k < 6 && name != nullptr && std::isalpha(static_cast<unsigned char>(name[k])); ++k)
        sym[k] = k == 0 ? name[k] : static_cast<char>(std::tolower(static_cast<unsigned char>(name[k])));
    if (sym[0] == '\0')
        return 0;
    // The lowest loaded type with this symbol wins, so the result depends on the parameters loaded
    // at the time.
    for (int t = 1; t < MAXPRMTYPE; ++t)
        if (atomprm[t].type != 0 && std::strcmp(atomprm[t].symbol, sym) == 0)
            return t;
    return 0;
}

// ---------------------------------------------------------------------------
// Writing

void write_macromodel_stream(FILE* f)
{
    // A blank between the count and the title, so that a title beginning
    // with a digit does not run into the count.
    std::fprintf(f, " %5d %-15s\n", natom, title);
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[i];
        // An atom without element or QFX type is a lone pair typed under a
        // force field that has none (MM3): MacroModel's lone pair.
        const int mm = a.atnum < 1 && a.type_qfx == 0 ? qfx_to_macromodel_type(LONE_PAIR)
                                                      : qfx_to_macromodel_type(a.type_qfx);
        std::fprintf(f, " %3d", mm);
        int written = 0;
        // Neighbour slots may have gaps, so the occupied ones are packed to the front. The stream
        // writer stops silently at six; write_macromodel makes the check that keeps bonds from
        // being lost.
        for (int s = 0; s < MAXIAT && written < NEIGHBOURS; ++s)
            if (a.iat[s] > 0) {
                std::fprintf(f, " %5d %1d", a.iat[s], a.bo[s]);
                ++written;
            }
        for (; written < NEIGHBOURS; ++written)
            std::fprintf(f, " %5d %1d", 0, 0);
        std::fprintf(f, " %11.6f %11.6f %11.6f %5d", a.x, a.y, a.z, 0);
        // The fields add up as 16 up to z, one after it, then 0, two reals, "X" and the name: 22,
        // which is FIELDS_NAMED. Type 0 has no QFX type on reading, so the name decides.
        if (mm == 0) {
            // No MacroModel type: the line carries all 22 fields, the last
            // the element, which the reader falls back on.
            const char* name = a.atnum >= 1 ? element_symbol(a.atnum - 1) : a.name;
            std::fprintf(f, " %5d %8.5f %8.5f %s %s\n", 0, 0.0, 0.0, "X", name[0] ? name : "Du");
        } else {
            // Such a line has only 17 fields, below FIELDS_NAMED, so the reader takes no name from
            // it and relies on the type alone.
            std::fprintf(f, "%c%c%c\n", ' ', ' ', ' ');
        }
    }
}

// Checks every atom before the output file is opened, so a refused structure writes nothing. 1
// only when the commit succeeds as well.
int write_macromodel()
{
    for (int i = 1; i <= natom; ++i) {
        // Neither an element nor a lone pair: nothing the reader could make.
        if (atoms[i].atnum < 1 && atoms[i].type_qfx != LONE_PAIR && atoms[i].type_qfx != 0) {
            char msg[160];
            std::snprintf(msg, sizeof msg, "Atom %d has no element (QFX type %d); a MacroModel file cannot hold it.",
                          i, atoms[i].type_qfx);
            show_error(msg, CAPTION);
            return 0;
        }
        int listed = 0;
        for (int s = 0; s < MAXIAT; ++s)
            listed += atoms[i].iat[s] > 0;
        if (listed > NEIGHBOURS) {
            char msg[160];
            std::snprintf(msg, sizeof msg,
                          "Atom %d has more than 6 neighbours; a MacroModel file cannot hold its bonds.", i);
            show_error(msg, CAPTION);
            return 0;
        }
    }
    SaveFile f = open_output_file(CAPTION);
    if (!f)
        return 0;
    write_macromodel_stream(f.get());
    return f.commit() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Reading

namespace {

// One parsed atom line. A 0 in nb marks an unused pair whose bo has no meaning; qfx of 0 means
// that the atom must be made from name.
struct ModAtom {
    int mmtype = 0, qfx = 0;
    int nb[NEIGHBOURS] = {}, bo[NEIGHBOURS] = {};
    double x = 0, y = 0, z = 0;
    char name[8] = {};
};

struct ModStructure {
    int count = 0;
    std::string title;
    // Slot 0 stays unused, so the neighbour numbers of the file index this vector directly.
    std::vector<ModAtom> at;   // 1-based
};

// Blank-separated fields of a line.
std::vector<std::string> fields(const char* line)
{
    std::vector<std::string> out;
    const char* p = line;
    while (*p) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        const char* s = p;
        while (*p && *p != ' ' && *p != '\t')
            ++p;
        out.emplace_back(s, static_cast<size_t>(p - s));
    }
    return out;
}

// The whole field must be a number: "12a" and "1.0" are refused. The limits lie inside the range
// of int, so the narrowing cast cannot overflow, and a value that strtol clamps is refused too.
bool to_int(const std::string& s, int* v)
{
    char* end = nullptr;
    long x = std::strtol(s.c_str(), &end, 10);
    if (end == s.c_str() || *end != '\0' || x < -99999999 || x > 99999999)
        return false;
    *v = static_cast<int>(x);
    return true;
}

// strtod accepts "inf" and "nan", hence the finite check. Magnitudes of 1e6 and above are refused.
// *v is overwritten even when the result is false.
bool to_real(const std::string& s, double* v)
{
    char* end = nullptr;
    *v = std::strtod(s.c_str(), &end);
    return end != s.c_str() && *end == '\0' && std::isfinite(*v) && std::fabs(*v) < 1e6;
}

// The leading atom count of a header line; false when there is none.
bool header_count(const char* line, int* count, const char** rest)
{
    // For "   12 3-hexanol" this gives 12 and leaves rest at " 3-hexanol". rest points into the
    // caller's line, so it must be used before the next line is read.
    char* end = nullptr;
    long v = std::strtol(line, &end, 10);
    if (end == line || v < 0 || v > 99999999)
        return false;
    *count = static_cast<int>(v);
    *rest = end;
    return true;
}

class ModParser {
public:
    ModParser(FILE* f, ModStructure& s) : f_(f), s_(s) {}
    // 1 read, 0 the structure has no atoms, -1 refused (msg says why).
    int parse(int n);
    char msg[200] = "";

private:
    FILE* f_;
    ModStructure& s_;
    int lineno_ = 0;
    char line_[LINE_MAX_CHARS + 1];
    int fail(const char* what)
    {
        std::snprintf(msg, sizeof msg, "Error reading MacroModel file - %s (line %d)", what, lineno_);
        return -1;
    }
    // A line too long for the buffer counts as a failure just like the end of the file, but it is
    // still counted, so that the message names it.
    bool next()
    {
        int cut = 0;
        if (!read_line_checked(f_, line_, &cut))
            return false;
        ++lineno_;
        return !cut;
    }
};

int ModParser::parse(int n)
{
    int count = 0;
    const char* rest = nullptr;
    for (int k = 1; k < n; ++k) {
        if (!next())
            return fail("structure not found");
        if (!header_count(line_, &count, &rest) || count >= MAXATOM)
            return fail("bad header line");
        for (int a = 0; a < count; ++a)
            if (!next())
                return fail("structure not found");
    }
    if (!next())
        return fail(n == 1 ? "the file is empty" : "structure not found");
    if (!header_count(line_, &count, &rest))
        return fail("bad header line");
    // Tested before the vector is sized, so a huge count in the file cannot cause a huge
    // allocation.
    if (count > MAXATOM_READ) {
        atom_limit_text(count, msg, sizeof msg);
        return -1;
    }
    while (*rest == ' ' || *rest == '\t')
        ++rest;
    char t[TITLE_CHARS + 1];
    copy_field(static_cast<int>(std::min<size_t>(TITLE_CHARS, std::strlen(rest))), rest, t);
    clean_title(t);
    s_.title = t;
    s_.count = count;
    if (count == 0)
        return 0;
    s_.at.assign(static_cast<size_t>(count) + 1, ModAtom{});
    for (int p = 1; p <= count; ++p) {
        if (!next())
            return fail("the file ends in the atom lines");
        std::vector<std::string> fl = fields(line_);
        if (static_cast<int>(fl.size()) < FIELDS_MIN)
            return fail("atom line with too few fields");
        ModAtom& a = s_.at[p];
        if (!to_int(fl[0], &a.mmtype) || a.mmtype < 0)
            return fail("bad atom type");
        for (int k = 0; k < NEIGHBOURS; ++k) {
            if (!to_int(fl[1 + 2 * k], &a.nb[k]) || !to_int(fl[2 + 2 * k], &a.bo[k]))
                return fail("bad neighbour field");
            // Keeps each neighbour number within 1 to count, or 0 for none. The bond order check
            // below indexes s_.at with it and depends on this.
            if (a.nb[k] < 0 || a.nb[k] > count || a.nb[k] == p)
                return fail("neighbour outside the structure");
            // The order is judged only where there is a neighbour, so the "0 0" padding passes.
            if (a.nb[k] != 0 && !((a.bo[k] >= 1 && a.bo[k] <= 4) || a.bo[k] == 9))
                return fail("bad bond order");
        }
        if (!to_real(fl[13], &a.x) || !to_real(fl[14], &a.y) || !to_real(fl[15], &a.z))
            return fail("bad coordinate");
        if (fl.size() >= FIELDS_NAMED) {
            char nm[8];
            std::snprintf(nm, sizeof nm, "%s", fl[FIELDS_NAMED - 1].c_str());
            norm_element(nm);
            std::snprintf(a.name, sizeof a.name, "%s", nm);
        }
        a.qfx = macromodel_atom_qfx_type(a.mmtype, a.name);
        // An atom without a type but with a name is let through; read_macromodel_stream then tries
        // to make it from the element.
        if (a.qfx <= 0 && a.name[0] == '\0') {
            char what[80];
            std::snprintf(what, sizeof what, "MacroModel type %d has no QFX type", a.mmtype);
            return fail(what);
        }
    }
    // A bond listed by both its atoms must carry one order.
    for (int p = 1; p <= count; ++p)
        for (int k = 0; k < NEIGHBOURS; ++k) {
            const int q = s_.at[p].nb[k];
            // Skips empty pairs and looks at each bond from its lower-numbered atom only. A bond
            // listed by just one of its atoms has nothing to disagree with and passes.
            if (q <= p)
                continue;
            for (int j = 0; j < NEIGHBOURS; ++j)
                if (s_.at[q].nb[j] == p && s_.at[q].bo[j] != s_.at[p].bo[k])
                    return fail("the two atoms of a bond give it different orders");
        }
    return 1;
}

} // namespace

// Parses first, then makes atoms, then bonds. A failure after the first atom is made goes through
// discard_atoms_after, which needs the atom count and substructures saved beforehand.
int read_macromodel_stream(FILE* f, int n, int merge)
{
    if (f == nullptr || n < 1)
        return 0;
    merge = merge ? 1 : 0;
    auto st = std::make_unique<ModStructure>();
    ModParser ps(f, *st);
    int r = ps.parse(n);
    if (r < 0) {
        show_error(ps.msg, CAPTION);
        return 0;
    }
    if (r == 0) {
        show_error("The structure holds no atoms (its atom count is 0). The file was not read.", CAPTION);
        return 0;
    }
    const ModStructure& s = *st;
    if (!check_atom_room(s.count, CAPTION))
        return 0;
    // New atoms go behind those already in the table: with old = 10, atom 3 of the file becomes 13
    // and its neighbour 5 becomes 15.
    const int old = natom;
    const Substructures substr_before = substr;   // makeatom marks slot 0 in use
    const uint32_t mask = read_substr_mask(merge);
    std::vector<CardBond> bonds;
    for (int p = 1; p <= s.count; ++p) {
        const ModAtom& a = s.at[p];
        int k = -1;
        Status why;
        if (a.qfx <= 0)
            k = makeatom(0, a.x, a.y, a.z, a.name, why);   // an element name without a type: its default type
        else if (a.mmtype < 200 || a.qfx < METAL_TYPE)
            k = makeatom_fftype(a.qfx, FF_QFX, a.x, a.y, a.z, "", why);
        else {
            k = makeatom(a.qfx, a.x, a.y, a.z, "", why);
            if (k > 0)
                atoms[k].radius = 0.0f;
        }
        // makeatom can return an atom that has neither element nor type for a name it does not
        // know; it is treated as a failure here.
        if (k == old + p && a.qfx <= 0 && atoms[k].atnum == 0 && atoms[k].type_qfx == 0)
            k = -1;   // neither a type nor a known element
        // Each atom must land exactly at old + p, because the bonds are numbered on that
        // assumption.
        if (k != old + p) {
            show_status(why);
            discard_atoms_after(old, substr_before);
            char msg[160];
            std::snprintf(msg, sizeof msg, "Error reading MacroModel file - atom %d could not be made", p);
            show_error(msg, CAPTION);
            return 0;
        }
        atoms[k].substr = mask;
        for (int j = 0; j < NEIGHBOURS; ++j)
            if (a.nb[j] != 0)
                add_card_bond(bonds, old + p, old + a.nb[j], a.bo[j]);
    }
    if (!make_card_bonds(bonds)) {
        discard_atoms_after(old, substr_before);
        show_error("Error reading MacroModel file - bonds that cannot be made", CAPTION);
        return 0;
    }
    // A merged structure leaves the main title alone; its own title names the current substructure
    // instead, cut to 20 characters.
    if (merge == 0)
        std::snprintf(title, sizeof title, "%s", s.title.c_str());
    else if (substr.cur >= 0 && substr.cur < MAXSUBSTR)
        std::snprintf(substr.name[substr.cur], sizeof substr.name[substr.cur], "%.20s", s.title.c_str());
    // Worked out again over the whole table, so atoms present before a merge count too. QFX types
    // 5 and 36 are both written as MacroModel type 41.
    toolstate.hydrogens = 0;
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].type_qfx == 5 || atoms[i].type_qfx == 36)
            toolstate.hydrogens = 1;
    return 1;
}

// Opens the input on every call, so structure n is reached by skipping the n - 1 before it each
// time.
int read_macromodel(int n, int merge)
{
    FilePtr f = open_input_file(CAPTION);
    if (!f)
        return 0;
    return read_macromodel_stream(f.get(), n, merge);
}
