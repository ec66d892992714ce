// CML and C3XML readers and the CML writer, without an XML library: the CML
// reader walks the tags of the file (a tag may span lines; atoms and bonds
// may be single elements, attribute arrays, or the older form whose values
// stand in <string builtin="...">, <float ...> and <integer ...> children or
// in stringArray/floatArray/integerArray children), the C3XML reader
// its one-attribute lines. Atoms are named by id; every id a bond names must
// be an atom of the molecule, or the file is refused.
#include "formats/cml.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/fileformats.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "forcefield/setup/hydrogens.h"
#include "formats/convent.h"
#include "formats/record.h"
#include "model/atoms.h"
#include "model/elements.h"

namespace {

const char* const CAPTION = "Error";
const char* const NOT_XML = "This does not appear to be an XML file";
constexpr size_t MAX_FILE_ATOMS = 20000;

struct Tag {
    std::string name;                            // "atom", "/atom", "bond", ...
    std::map<std::string, std::string> attr;
    bool empty = false;                          // <atom ... />
    int line = 0;
    std::string text;                            // character data after the tag, up to the next tag
};

bool first_word_is_xml(const char* line)
{
    while (*line == ' ' || *line == '\t')
        ++line;
    // A byte-order mark before the declaration is allowed.
    if (static_cast<unsigned char>(line[0]) == 0xEF && static_cast<unsigned char>(line[1]) == 0xBB &&
        static_cast<unsigned char>(line[2]) == 0xBF)
        line += 3;
    return std::strncmp(line, "<?xml", 5) == 0;
}

// The whole file as text, with no width on its lines (a CML writer may put a
// molecule's atom arrays on one line); false with a fault over 64 MB.
bool read_whole_file(FILE* f, std::string& text, ReadFault* fault)
{
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
        text.append(chunk, got);
        if (text.size() > (size_t{64} << 20)) {
            fault->what = "The file is too large";
            return false;
        }
    }
    return true;
}

// The tags of the text one at a time, so that a file of many small tags
// never holds more than the tag being read.
class TagScanner {
public:
    explicit TagScanner(const std::string& text) : text_(text) {}
    // The next tag into t; false at the end of the text (fault->what empty)
    // or on a tag that does not close or whose attributes cannot be read.
    // keep = false checks the tag without keeping its attributes and text.
    bool next(Tag& t, ReadFault* fault, bool keep = true);

private:
    int line_of(size_t pos)
    {
        for (; counted_ < pos && counted_ < text_.size(); ++counted_)
            if (text_[counted_] == '\n')
                ++line_;
        return line_;
    }
    const std::string& text_;
    size_t p_ = 0;
    size_t counted_ = 0;   // the newlines before this offset are in line_
    int line_ = 1;
};

bool TagScanner::next(Tag& t, ReadFault* fault, bool keep)
{
    const std::string& text = text_;
    size_t& p = p_;
    fault->what.clear();
    while ((p = text.find('<', p)) != std::string::npos) {
        const int line = line_of(p);
        if (text.compare(p, 4, "<!--") == 0) {
            size_t e = text.find("-->", p + 4);
            if (e == std::string::npos) {
                fault->what = "A comment does not end";
                fault->line = line;
                return false;
            }
            p = e + 3;
            continue;
        }
        if (text.compare(p, 2, "<?") == 0 || text.compare(p, 2, "<!") == 0) {
            size_t e = text.find('>', p);
            if (e == std::string::npos) {
                fault->what = "A declaration does not end";
                fault->line = line;
                return false;
            }
            p = e + 1;
            continue;
        }
        t = Tag();
        t.line = line;
        size_t q = p + 1;
        while (q < text.size() && !std::isspace(static_cast<unsigned char>(text[q])) && text[q] != '>' &&
               !(text[q] == '/' && q > p + 1))
            t.name += text[q++];
        // Namespace prefixes (cml:atom) are dropped.
        if (size_t colon = t.name.find(':'); colon != std::string::npos)
            t.name = (t.name[0] == '/' ? "/" : "") + t.name.substr(colon + 1);
        for (;;) {
            while (q < text.size() && std::isspace(static_cast<unsigned char>(text[q])))
                ++q;
            if (q >= text.size()) {
                fault->what = "A tag does not end";
                fault->line = line;
                return false;
            }
            if (text[q] == '>') {
                ++q;
                break;
            }
            if (text[q] == '/' && q + 1 < text.size() && text[q + 1] == '>') {
                t.empty = true;
                q += 2;
                break;
            }
            std::string name;
            while (q < text.size() && text[q] != '=' && text[q] != '>' && !std::isspace(static_cast<unsigned char>(text[q])) &&
                   text[q] != '/')
                name += text[q++];
            while (q < text.size() && std::isspace(static_cast<unsigned char>(text[q])))
                ++q;
            if (name.empty() || q >= text.size() || text[q] != '=') {
                fault->what = "An attribute of a tag could not be read";
                fault->line = line;
                return false;
            }
            ++q;
            while (q < text.size() && std::isspace(static_cast<unsigned char>(text[q])))
                ++q;
            if (q >= text.size() || (text[q] != '"' && text[q] != '\'')) {
                fault->what = "An attribute value is not quoted";
                fault->line = line;
                return false;
            }
            const char quote = text[q++];
            size_t e = text.find(quote, q);
            if (e == std::string::npos) {
                fault->what = "An attribute value does not end";
                fault->line = line;
                return false;
            }
            if (size_t colon = name.find(':'); colon != std::string::npos && name.compare(0, 5, "xmlns") != 0)
                name = name.substr(colon + 1);
            if (keep)
                t.attr[name] = xml_unescape(text.substr(q, e - q));
            q = e + 1;
        }
        if (keep) {
            size_t next = text.find('<', q);
            t.text = text.substr(q, (next == std::string::npos ? text.size() : next) - q);
        }
        p = q;
        return true;
    }
    p = text.size();
    return false;
}

bool real_attr(const Tag& t, const char* name, double* v)
{
    auto it = t.attr.find(name);
    if (it == t.attr.end())
        return true;
    std::string s = it->second;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    return parse_real(s.substr(b), v);
}

std::string trimmed(std::string s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.pop_back();
    size_t b = 0;
    while (b < s.size() && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    return s.substr(b);
}

std::string element_symbol_of(const std::string& e)
{
    if (e.empty() || e.size() > 2)
        return "";
    std::string s(1, static_cast<char>(std::toupper(static_cast<unsigned char>(e[0]))));
    if (e.size() == 2)
        s += static_cast<char>(std::tolower(static_cast<unsigned char>(e[1])));
    return element_number(s.c_str()) > 0 ? s : "";
}

// A CML bond order: S, D, T, A (aromatic, placed later) or 1..3.
bool bond_order_of(const std::string& o, int* order, bool* aromatic)
{
    *aromatic = false;
    *order = 1;
    if (o == "S" || o == "s")
        *order = 1;
    else if (o == "D" || o == "d")
        *order = 2;
    else if (o == "T" || o == "t")
        *order = 3;
    else if (o == "A" || o == "a")
        *aromatic = true;
    else
        return parse_int(o, 1, 3, order);
    return true;
}

// The words of an attribute value, split at any white space (an array
// value may run over several lines).
std::vector<std::string> words_of(const std::string& v)
{
    std::vector<std::string> words;
    size_t b = 0;
    while (b < v.size()) {
        size_t e = b;
        while (e < v.size() && !std::isspace(static_cast<unsigned char>(v[e])))
            ++e;
        if (e > b)
            words.push_back(v.substr(b, e - b));
        b = e + 1;
    }
    return words;
}

// The words of an array attribute into words (none when it is absent);
// false when it is there with another number of words than n.
bool array_words(const Tag& t, const char* name, size_t n, std::vector<std::string>& words)
{
    words.clear();
    auto it = t.attr.find(name);
    if (it == t.attr.end())
        return true;
    words = words_of(it->second);
    return words.size() == n;
}

// Atoms given as arrays on an atomArray tag: elementType="C C O" with
// atomID, x3/y3/z3 (or x2/y2), formalCharge and hydrogenCount of as many
// words. hcount gets each atom's hydrogen count (-1 when not given).
// Returns the fault, or nullptr.
const char* read_atom_arrays(const Tag& t, Record& rec, std::map<std::string, int>& ids, std::vector<int>& hcount,
                             std::vector<char>& placed)
{
    std::vector<std::string> el, id, x, y, z, q, h;
    auto e = t.attr.find("elementType");
    if (e != t.attr.end())
        el = words_of(e->second);
    const size_t n = el.size();
    if (n == 0)
        return "Atoms given as arrays have no element types";
    if (rec.atoms.size() + n > MAX_FILE_ATOMS)
        return "Too many atoms";
    if (!array_words(t, "atomID", n, id))
        return "The atom arrays do not have one entry per atom";
    const char* const xs[] = {"x3", "y3", "z3"};
    const char* const xs2[] = {"x2", "y2", nullptr};
    std::vector<std::string>* cols[] = {&x, &y, &z};
    for (int c = 0; c < 3; ++c) {
        if (!array_words(t, xs[c], n, *cols[c]))
            return "The atom arrays do not have one entry per atom";
        if (cols[c]->empty() && xs2[c] != nullptr && !array_words(t, xs2[c], n, *cols[c]))
            return "The atom arrays do not have one entry per atom";
    }
    if (!array_words(t, "formalCharge", n, q) || !array_words(t, "hydrogenCount", n, h))
        return "The atom arrays do not have one entry per atom";
    for (size_t k = 0; k < n; ++k) {
        RecAtom a;
        a.symbol = element_symbol_of(el[k]);
        if (a.symbol.empty())
            return "An atom's element type is not an element";
        double* v[] = {&a.x, &a.y, &a.z};
        for (int c = 0; c < 3; ++c)
            if (!cols[c]->empty() && !parse_real((*cols[c])[k], v[c]))
                return "An atom coordinate could not be read";
        if (!q.empty()) {
            int fc = 0;
            if (!parse_int(q[k], -15, 15, &fc))
                return "A formal charge could not be read";
            a.fcharge = static_cast<float>(fc);
        }
        int nh = -1;
        if (!h.empty() && !parse_int(h[k], 0, MAXIAT, &nh))
            return "A hydrogen count could not be read";
        rec.atoms.push_back(a);
        hcount.push_back(nh);
        placed.push_back(!x.empty() ? 1 : 0);
        if (!id.empty() && !ids.emplace(id[k], static_cast<int>(rec.atoms.size())).second)
            return "Two atoms have the same id";
    }
    return nullptr;
}

// Bonds given as arrays on a bondArray tag: atomRef1="a1 a2" atomRef2="a2
// a3" and order of as many words (single bonds without it).
const char* read_bond_arrays(const Tag& t, Record& rec, const std::map<std::string, int>& ids,
                             std::vector<bool>& aromatic)
{
    std::vector<std::string> r1, r2, order;
    auto it = t.attr.find("atomRef1");
    if (it == t.attr.end() || t.attr.count("atomRef2") == 0)
        return "A bond does not name two atoms";
    r1 = words_of(it->second);
    const size_t n = r1.size();
    if (!array_words(t, "atomRef2", n, r2) || !array_words(t, "order", n, order))
        return "The bond arrays do not have one entry per bond";
    for (size_t k = 0; k < n; ++k) {
        auto a = ids.find(r1[k]), b = ids.find(r2[k]);
        if (a == ids.end() || b == ids.end())
            return "A bond names an atom that is not in the molecule";
        RecBond bond;
        bond.a = a->second;
        bond.b = b->second;
        bool ar = false;
        if (!order.empty() && !bond_order_of(order[k], &bond.order, &ar))
            return "A bond order could not be read";
        rec.bonds.push_back(bond);
        aromatic.push_back(ar);
    }
    return nullptr;
}

// The attribute a builtin child stands for: atomId and atomID name the ids
// of an atom array, the rest as written.
std::string builtin_name(const std::string& b)
{
    std::string lower;
    for (char c : trimmed(b))
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "atomid")
        return "atomID";
    return trimmed(b);
}

// One atom from its attributes (and builtin children): elementType, x2/y2
// or x3/y3/z3, formalCharge, hydrogenCount, id.
const char* read_one_atom(const Tag& t, Record& rec, std::map<std::string, int>& ids, std::vector<int>& hcount,
                          std::vector<char>& placed)
{
    RecAtom a;
    auto e = t.attr.find("elementType");
    if (e == t.attr.end())
        return "An atom has no element type";
    a.symbol = element_symbol_of(trimmed(e->second));
    if (a.symbol.empty())
        return "An atom's element type is not an element";
    if (!real_attr(t, "x2", &a.x) || !real_attr(t, "y2", &a.y) || !real_attr(t, "x3", &a.x) ||
        !real_attr(t, "y3", &a.y) || !real_attr(t, "z3", &a.z))
        return "An atom coordinate could not be read";
    auto q = t.attr.find("formalCharge");
    if (q != t.attr.end()) {
        int fc = 0;
        if (!parse_int(trimmed(q->second), -15, 15, &fc))
            return "A formal charge could not be read";
        a.fcharge = static_cast<float>(fc);
    }
    int nh = -1;
    auto h = t.attr.find("hydrogenCount");
    if (h != t.attr.end() && !parse_int(trimmed(h->second), 0, MAXIAT, &nh))
        return "A hydrogen count could not be read";
    rec.atoms.push_back(a);
    hcount.push_back(nh);
    placed.push_back(t.attr.count("x3") != 0 || t.attr.count("x2") != 0 ? 1 : 0);
    if (rec.atoms.size() > MAX_FILE_ATOMS)
        return "Too many atoms";
    auto id = t.attr.find("id");
    if (id == t.attr.end())
        id = t.attr.find("atomID");
    if (id != t.attr.end() && !ids.emplace(trimmed(id->second), static_cast<int>(rec.atoms.size())).second)
        return "Two atoms have the same id";
    return nullptr;
}

// One bond from its attributes (and builtin children): atomRefs2, or
// atomRef1 and atomRef2, and order (single without it).
const char* read_one_bond(const Tag& t, Record& rec, const std::map<std::string, int>& ids, std::vector<bool>& aromatic)
{
    std::vector<std::string> refs;
    if (auto r = t.attr.find("atomRefs2"); r != t.attr.end())
        refs = words_of(r->second);
    else if (t.attr.count("atomRef1") != 0 && t.attr.count("atomRef2") != 0)
        refs = {trimmed(t.attr.at("atomRef1")), trimmed(t.attr.at("atomRef2"))};
    if (refs.size() != 2)
        return "A bond does not name two atoms";
    auto a = ids.find(refs[0]), b = ids.find(refs[1]);
    if (a == ids.end() || b == ids.end())
        return "A bond names an atom that is not in the molecule";
    RecBond bond;
    bond.a = a->second;
    bond.b = b->second;
    bool ar = false;
    if (!bond_order_of(t.attr.count("order") != 0 ? trimmed(t.attr.at("order")) : "1", &bond.order, &ar))
        return "A bond order could not be read";
    rec.bonds.push_back(bond);
    aromatic.push_back(ar);
    return nullptr;
}

// A hydrogenCount counts every hydrogen of the atom; those the file does
// not give as atoms are added, bonded to it, at its place (placed once the
// atoms are made). Returns the fault, or nullptr.
const char* add_counted_hydrogens(Record& rec, const std::vector<int>& hcount, std::vector<bool>& aromatic)
{
    const size_t n = rec.atoms.size();
    std::vector<int> have(n + 1, 0);
    for (const RecBond& b : rec.bonds) {
        if (b.a < 1 || b.b < 1 || static_cast<size_t>(b.a) > n || static_cast<size_t>(b.b) > n)
            continue;
        if (rec.atoms[static_cast<size_t>(b.b - 1)].symbol == "H")
            ++have[static_cast<size_t>(b.a)];
        if (rec.atoms[static_cast<size_t>(b.a - 1)].symbol == "H")
            ++have[static_cast<size_t>(b.b)];
    }
    for (size_t k = 0; k < n && k < hcount.size(); ++k) {
        const int missing = hcount[k] - have[k + 1];
        if (missing <= 0 || rec.atoms[k].symbol == "H")
            continue;
        for (int m = 0; m < missing; ++m) {
            if (rec.atoms.size() >= MAX_FILE_ATOMS)
                return "Too many atoms";
            RecAtom h;
            h.symbol = "H";
            h.x = rec.atoms[k].x;
            h.y = rec.atoms[k].y;
            h.z = rec.atoms[k].z;
            rec.atoms.push_back(h);
            rec.bonds.push_back({static_cast<int>(k + 1), static_cast<int>(rec.atoms.size()), 1});
            aromatic.push_back(false);
        }
    }
    return nullptr;
}

// Places the hydrogens made from atom `from` on from the geometry of their
// centres; every other atom keeps the place the file gave it.
void place_new_hydrogens(int from)
{
    std::vector<double> keep;
    keep.reserve(static_cast<size_t>(3 * from));
    for (int i = 1; i < from; ++i)
        keep.insert(keep.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
    place_hydrogens();
    for (int i = 1; i < from; ++i) {
        atoms[i].x = keep[static_cast<size_t>(3 * (i - 1))];
        atoms[i].y = keep[static_cast<size_t>(3 * (i - 1) + 1)];
        atoms[i].z = keep[static_cast<size_t>(3 * (i - 1) + 2)];
    }
}

} // namespace

std::string xml_escape(const std::string& s)
{
    std::string r;
    for (char c : s) {
        switch (c) {
        case '&': r += "&amp;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"': r += "&quot;"; break;
        case '\'': r += "&apos;"; break;
        default: r += c;
        }
    }
    return r;
}

std::string xml_unescape(const std::string& s)
{
    static const std::pair<const char*, char> ents[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string r;
    for (size_t k = 0; k < s.size();) {
        bool done = false;
        if (s[k] == '&')
            for (auto [e, c] : ents)
                if (s.compare(k, std::strlen(e), e) == 0) {
                    r += c;
                    k += std::strlen(e);
                    done = true;
                    break;
                }
        if (!done)
            r += s[k++];
    }
    return r;
}

int read_cml(int n, int merge)
{
    FilePtr f = open_input_file(CAPTION);
    if (!f)
        return 0;
    std::string text;
    ReadFault fault;
    if (!read_whole_file(f.get(), text, &fault)) {
        report_refused(CAPTION, fault);
        return 0;
    }
    f.reset();
    if (!first_word_is_xml(text.c_str())) {
        report_refused(CAPTION, {NOT_XML, 1});
        return 0;
    }
    TagScanner scanner(text);
    if (n < 1)
        n = 1;
    Tag t;
    bool found = false;
    for (int seen = 0; !found && scanner.next(t, &fault);)
        found = t.name == "molecule" && ++seen == n;
    if (!fault.what.empty()) {
        report_refused(CAPTION, fault);
        return 0;
    }
    if (!found) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "The file holds no molecule %d", n);
        report_refused(CAPTION, {msg, 0});
        return 0;
    }
    Record rec;
    auto title = t.attr.find("title");
    if (title != t.attr.end()) {
        rec.title = title->second;
        rec.has_title = true;
    }
    // <molecule/>: a molecule with nothing in it.
    const bool empty_molecule = t.empty;
    std::map<std::string, int> ids;
    std::vector<bool> aromatic;
    std::vector<int> hcount;   // per atom: the hydrogenCount given, -1 none
    std::vector<char> placed;  // per atom: the file gave its coordinates
    auto refuse = [&](const char* what, int line) {
        report_refused(CAPTION, {what, line});
        return 0;
    };
    // An atom or bond being collected (its attributes, with the values of
    // builtin children added), and the arrays of an atomArray or bondArray
    // given as stringArray/floatArray/integerArray children.
    enum { NONE, ATOM, BOND } elem = NONE, arrays = NONE;
    Tag one, many;
    auto finish_one = [&]() {
        const char* why = elem == ATOM ? read_one_atom(one, rec, ids, hcount, placed) : read_one_bond(one, rec, ids, aromatic);
        elem = NONE;
        return why;
    };
    int depth = 0;   // molecules nested inside this one are read with it
    while (!empty_molecule && scanner.next(t, &fault)) {
        if (t.name == "molecule" && !t.empty)
            ++depth;
        if (t.name == "/molecule") {
            if (depth == 0)
                break;
            --depth;
        }
        if (t.attr.count("builtin") != 0 && (elem != NONE || arrays != NONE)) {
            const bool is_array = t.name == "stringArray" || t.name == "floatArray" || t.name == "integerArray";
            const bool is_single = t.name == "string" || t.name == "float" || t.name == "integer";
            Tag* into = elem != NONE ? (is_single ? &one : nullptr) : (is_array ? &many : nullptr);
            if (into == nullptr)
                continue;
            std::string name = builtin_name(t.attr.at("builtin"));
            // The two ends of a bond are two values of the same name.
            if (name == "atomRef")
                name = into->attr.count("atomRef1") == 0 ? "atomRef1" : "atomRef2";
            if (!into->attr.emplace(name, t.empty ? std::string() : t.text).second)
                return refuse("A value is given twice", t.line);
            continue;
        }
        if (t.name == "name" && !rec.has_title && !t.empty) {
            rec.title = trimmed(t.text);
            rec.has_title = !rec.title.empty();
        } else if (t.name == "atomArray" && (t.attr.count("atomID") != 0 || t.attr.count("elementType") != 0)) {
            if (const char* why = read_atom_arrays(t, rec, ids, hcount, placed))
                return refuse(why, t.line);
        } else if (t.name == "bondArray" && (t.attr.count("atomRef1") != 0 || t.attr.count("atomRef2") != 0)) {
            if (const char* why = read_bond_arrays(t, rec, ids, aromatic))
                return refuse(why, t.line);
        } else if ((t.name == "atomArray" || t.name == "bondArray") && !t.empty) {
            if (elem != NONE || arrays != NONE)
                return refuse("An array begins inside another", t.line);
            arrays = t.name == "atomArray" ? ATOM : BOND;
            many = Tag();
            many.line = t.line;
        } else if (t.name == "/atomArray" || t.name == "/bondArray") {
            if (elem != NONE)
                return refuse(elem == ATOM ? "An atom does not end" : "A bond does not end", one.line);
            const bool atoms_end = t.name == "/atomArray";
            if (arrays != (atoms_end ? ATOM : BOND))
                continue;
            arrays = NONE;
            const char* why = nullptr;
            if (atoms_end && (many.attr.count("elementType") != 0 || many.attr.count("atomID") != 0))
                why = read_atom_arrays(many, rec, ids, hcount, placed);
            else if (!atoms_end && (many.attr.count("atomRef1") != 0 || many.attr.count("atomRef2") != 0))
                why = read_bond_arrays(many, rec, ids, aromatic);
            if (why != nullptr)
                return refuse(why, many.line);
        } else if (t.name == "atom" || t.name == "bond") {
            if (elem != NONE)
                return refuse(elem == ATOM ? "An atom does not end" : "A bond does not end", one.line);
            one = t;
            elem = t.name == "atom" ? ATOM : BOND;
            if (!t.empty)
                continue;   // values may follow as children
            if (const char* why = finish_one())
                return refuse(why, t.line);
        } else if (t.name == "/atom" || t.name == "/bond") {
            if (elem != (t.name == "/atom" ? ATOM : BOND))
                return refuse("An end tag does not match its element", t.line);
            if (const char* why = finish_one())
                return refuse(why, one.line);
        }
    }
    // The rest of the file must be whole too: its tags are read and dropped.
    if (fault.what.empty())
        for (Tag rest; scanner.next(rest, &fault, false);) {
        }
    if (!fault.what.empty()) {
        report_refused(CAPTION, fault);
        return 0;
    }
    if (elem != NONE)
        return refuse(elem == ATOM ? "An atom does not end" : "A bond does not end", one.line);
    // An atom without coordinates among atoms with them would sit at the
    // origin, bonded to whatever is there.
    if (std::count(placed.begin(), placed.end(), 1) != 0 && std::count(placed.begin(), placed.end(), 0) != 0)
        return refuse("An atom has no coordinates", 0);
    const size_t given = rec.atoms.size();
    if (const char* why = add_counted_hydrogens(rec, hcount, aromatic))
        return refuse(why, 0);
    kekulize(rec, aromatic);
    if (!check_record(rec, &fault)) {
        report_refused(CAPTION, fault);
        return 0;
    }
    const int first = commit_record(rec, merge);
    if (rec.atoms.size() > given)
        place_new_hydrogens(first + static_cast<int>(given));
    return 1;
}

int write_cml()
{
    std::vector<int> number;
    writer_atom_numbers(number, false);
    // The XML declaration starts the file: a structure added to a file
    // that holds nothing yet starts it too, or the file would not read back.
    bool fresh = get_append_flag() == 0;
    if (!fresh) {
        char path[2 * FILE_NAME_CHARS + 2];
        join_path(outdir, outname, path, sizeof path);
        FILE* old = std::fopen(path, "rb");
        fresh = old == nullptr || std::fgetc(old) == EOF;
        if (old != nullptr)
            std::fclose(old);
    }
    SaveFile f = open_output_file(CAPTION);
    if (!f)
        return 0;
    FILE* out = f.get();
    std::string name = title;
    if (size_t lf = name.find_first_of("\r\n"); lf != std::string::npos)
        name.resize(lf);
    if (fresh)
        std::fprintf(out, "<?xml version=\"1.0\"?>\n");
    std::fprintf(out, "<molecule title=\"%s\">\n<atomArray>\n", xml_escape(name).c_str());
    for (int i = 1; i <= natom; ++i) {
        if (number[i] == 0)
            continue;
        const char* sym = atoms[i].atnum > 0 ? element_symbol(atoms[i].atnum - 1) : "Du";
        const int q = static_cast<int>(std::lround(atoms[i].fcharge));
        char charge[40] = "";
        if (q != 0)
            std::snprintf(charge, sizeof charge, " formalCharge=\"%d\"", q);
        std::fprintf(out, "<atom id=\"a%d\" elementType=\"%s\" x3=\"%f\" y3=\"%f\" z3=\"%f\"%s></atom>\n", number[i], sym,
                     atoms[i].x, atoms[i].y, atoms[i].z, charge);
    }
    std::fprintf(out, "</atomArray>\n<bondArray>\n");
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (number[i] == 0 || j <= i || j > natom || number[j] == 0 || atoms[i].bo[k] == 9)
                continue;
            std::fprintf(out, "<bond atomRefs2=\"a%d a%d\" order=\"%d\"></bond>\n", number[i], number[j], atoms[i].bo[k]);
        }
    std::fprintf(out, "</bondArray>\n</molecule>\n");
    return f.commit() ? 1 : 0;
}

// ---- C3XML -------------------------------------------------------------------

int read_c3xml(int, int merge)
{
    FilePtr f = open_input_file(CAPTION);
    if (!f)
        return 0;
    LineSource src(f.get());
    if (!src.next() || !first_word_is_xml(src.text())) {
        report_refused(CAPTION, {src.overlong() ? "A line is longer than 1000 characters" : NOT_XML, src.lineno()});
        return 0;
    }
    auto refuse = [&](const char* what) {
        report_refused(CAPTION, {src.overlong() ? "A line is longer than 1000 characters" : what, src.lineno()});
        return 0;
    };
    Record rec;
    std::map<std::string, int> ids;
    std::map<std::string, int> lone_pairs;   // ids of dropped lone pairs: their bonds are dropped too
    enum { NONE, ATOM, BOND } in = NONE;
    std::string id, symbol, b1, b2;
    bool lone_pair = false;
    bool ended = false;   // the </model> line was read
    while (src.next()) {
        std::string line = trimmed(src.text());
        // An atom ends with its coordinates and a bond with its order: one
        // still open when the next element (or the end) begins lacks them.
        const bool closes = line == "><atom" || line == "/><atom" || line == "/><bond" || line == "/>" ||
                            line == "</model>" || line == "/></model>";
        if (closes && in == ATOM)
            return refuse("An atom has no coordinates");
        if (closes && in == BOND)
            return refuse("A bond has no order");
        if (line == "</model>" || line == "/></model>")
            ended = true;
        if (line == "><atom" || line == "/><atom") {
            in = ATOM;
            id.clear();
            symbol.clear();
            lone_pair = false;
            continue;
        }
        if (line == "/><bond") {
            in = BOND;
            b1.clear();
            b2.clear();
            continue;
        }
        size_t eq = line.find('=');
        if (in == NONE || eq == std::string::npos)
            continue;
        const std::string name = line.substr(0, eq);
        size_t q1 = line.find('"', eq), q2 = q1 == std::string::npos ? q1 : line.find('"', q1 + 1);
        if (q2 == std::string::npos)
            return refuse("An attribute value is not quoted");
        const std::string value = xml_unescape(line.substr(q1 + 1, q2 - q1 - 1));
        if (in == ATOM) {
            if (name == "id") {
                id = value;
            } else if (name == "symbol") {
                lone_pair = value == "Lp";
                symbol = lone_pair ? "" : element_symbol_of(value);
                if (!lone_pair && symbol.empty())
                    return refuse("An atom symbol is not an element");
            } else if (name == "cartCoords") {
                std::vector<std::string> w = split_words(value.c_str());
                RecAtom a;
                if (w.size() != 3 || !parse_real(w[0], &a.x) || !parse_real(w[1], &a.y) || !parse_real(w[2], &a.z))
                    return refuse("Atom coordinates could not be read");
                if (lone_pair) {
                    lone_pairs[id] = 1;
                } else {
                    if (symbol.empty())
                        return refuse("An atom has no symbol");
                    a.symbol = symbol;
                    rec.atoms.push_back(a);
                    if (rec.atoms.size() > MAX_FILE_ATOMS)
                        return refuse("Too many atoms");
                    if (!id.empty() && !ids.emplace(id, static_cast<int>(rec.atoms.size())).second)
                        return refuse("Two atoms have the same id");
                }
                in = NONE;
            }
        } else {
            if (name == "bondAtom1") {
                b1 = value;
            } else if (name == "bondAtom2") {
                b2 = value;
            } else if (name == "bondOrder") {
                RecBond b;
                if (!parse_int(trimmed(value), 1, 3, &b.order))
                    return refuse("A bond order could not be read");
                auto a = ids.find(b1), c = ids.find(b2);
                if (lone_pairs.count(b1) != 0 || lone_pairs.count(b2) != 0) {
                    in = NONE;
                    continue;
                }
                if (a == ids.end() || c == ids.end())
                    return refuse("A bond names an atom that is not in the file");
                b.a = a->second;
                b.b = c->second;
                rec.bonds.push_back(b);
                in = NONE;
            }
        }
    }
    if (src.overlong())
        return refuse("A line is longer than 1000 characters");
    if (rec.atoms.empty())
        return refuse("The file holds no atoms");
    if (in != NONE || !ended)
        return refuse("The file ends before </model>: it is cut short");
    ReadFault fault;
    if (!check_record(rec, &fault)) {
        report_refused(CAPTION, fault);
        return 0;
    }
    f.reset();
    commit_record(rec, merge);
    return 1;
}
