// Reading the native structure format: structure n of a file into the atom
// table, replacing it or merged as a new substructure, and the sequential
// reader that loads only coordinates into the atoms already present.
//
// A structure is read whole before it counts: atoms are made as their lines
// come, but bonds, attach points, restraints and residues name atoms by their
// file numbers and are resolved at the closing "}". Any bad input (a bond or
// reference to a missing atom, a count that does not match, a cut line, a
// file that ends early, capacity) shows one message and puts every table back
// as it was before the read.
#include "formats/vrx.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "calc/calc.h"
#include "model/restraints.h"
#include "base/cleantitle.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "base/linereader.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/ffield.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"
#include "ui/msgbox.h"
#include "base/log.h"
#include "model/toolstate.h"

namespace {

constexpr const char* CAPTION = "VRX Setup";
constexpr double DEFAULT_DIELECTRIC = 1.5;
constexpr int TITLE_CHARS = 100;       // title holds 100 characters
constexpr int SHORT_TITLE_LINE = 65;   // shorter header lines give their title from the 6th character
constexpr int LONG_TITLE_CHARS = 60;
// Coordinates and box edges beyond this are no molecule's; refusing them keeps
// every line the writer makes from them well inside the line reader's limit.
constexpr double MAX_COORD = 1.0e9;
constexpr double MAX_ATOM_CHARGE = 100.0;   // elementary charges
constexpr double MAX_ATOM_RADIUS = 100.0;   // angstroms
constexpr int MAX_FORMAL_CHARGE = 8;

int o2_atom = 0;   // sugar link atoms of the last OTWO, OTHR and OSIX
int o3_atom = 0;
int o6_atom = 0;

FILE* vrx_stream = nullptr;   // the file of the sequential reader

// Everything a read may change apart from the records of the atoms it makes.
struct Snapshot {
    int natom;
    Substructures substr;
    ResidueList reslist;
    FixDist fixdist;
    FixAng fixang;
    FixTor fixtor;
    float tsbonds[15];
    Energies energies;
    MolProps molprops;
    PBCBox pbcbox;
    int elecmode;
    PiOptions pistuf;
    double dielectric;
    int filetypes;
    char title[sizeof ::title];
    ToolState toolstate;
    int o2, o3, o6;
};

void save_state(Snapshot& s)
{
    s.natom = natom;
    s.substr = substr;
    s.reslist = reslist;
    s.fixdist = fixdist;
    s.fixang = fixang;
    s.fixtor = fixtor;
    std::memcpy(s.tsbonds, tsbonds, sizeof s.tsbonds);
    s.energies = energies;
    s.molprops = molprops;
    s.pbcbox = pbcbox;
    s.elecmode = ffchoice.elecmode;
    s.pistuf = pistuf;
    s.dielectric = ffchoice.dielectric;
    s.filetypes = ffchoice.filetypes;
    std::memcpy(s.title, title, sizeof s.title);
    s.toolstate = toolstate;
    s.o2 = o2_atom;
    s.o3 = o3_atom;
    s.o6 = o6_atom;
}

void restore_state(const Snapshot& s)
{
    for (int i = s.natom + 1; i <= natom && i < MAXATOM; ++i)
        clear_atom_record(i);
    natom = s.natom;
    substr = s.substr;
    reslist = s.reslist;
    fixdist = s.fixdist;
    fixang = s.fixang;
    fixtor = s.fixtor;
    std::memcpy(tsbonds, s.tsbonds, sizeof s.tsbonds);
    energies = s.energies;
    molprops = s.molprops;
    pbcbox = s.pbcbox;
    ffchoice.elecmode = s.elecmode;
    pistuf = s.pistuf;
    ffchoice.dielectric = s.dielectric;
    ffchoice.filetypes = s.filetypes;
    std::memcpy(title, s.title, sizeof title);
    toolstate = s.toolstate;
    o2_atom = s.o2;
    o3_atom = s.o3;
    o6_atom = s.o6;
}


// ---------------------------------------------------------------------------
// Tokens of lintok.line

bool tok_next()
{
    next_token();
    return lintok.pos != TOK_EOL;
}

bool tok_is(const char* word) { return lintok.kind == TOK_WORD && std::strcmp(lintok.tok, word) == 0; }
bool tok_number() { return lintok.kind == TOK_NUM; }

int tok_int()
{
    errno = 0;
    long v = std::strtol(lintok.tok, nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

// The real number at the current token, read from the line itself so that an
// exponent (as %g writes small charges) and digits beyond the token's 19
// characters are kept; the scan goes on after the number. False when the
// value is not finite.
bool tok_real(double* out)
{
    // As long as the line: a number of 309 digits (an old save of 1e308 by
    // %f) is read whole, not as its first digits.
    char span[LINE_MAX_CHARS + 2];
    int n = 0;
    for (int i = lintok.start; i <= LINE_MAX_CHARS && n < static_cast<int>(sizeof span) - 1; ++i) {
        char c = lintok.line[i];
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            break;
        span[n++] = c;
    }
    span[n] = '\0';
    char* end = nullptr;
    double v = std::strtod(span, &end);
    int used = static_cast<int>(end - span);
    if (used > 0)
        lintok.pos = lintok.start + used + 1;
    else
        v = 0.0;
    if (!std::isfinite(v))
        return false;
    *out = v;
    return true;
}

bool starts_with(const char* s, const char* prefix) { return std::strncmp(s, prefix, std::strlen(prefix)) == 0; }

bool is_blank_line(const char* s)
{
    for (; *s != '\0'; ++s)
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n')
            return false;
    return true;
}

// ---------------------------------------------------------------------------
// Titles

// The title text of a header line: from its sixth character when the short
// form is allowed and the line is shorter than 65 characters, else the 60
// characters after "{VRX" and the blanks that follow it.
void header_title(const char* line, bool short_form, char* out, size_t outsize)
{
    size_t len = std::strlen(line);
    if (short_form && len < SHORT_TITLE_LINE) {
        std::snprintf(out, outsize, "%s", len > 5 ? line + 5 : "");
        return;
    }
    const char* p = len >= 4 ? line + 4 : line + len;
    while (*p == ' ' || *p == '\t')
        ++p;
    std::snprintf(out, outsize, "%.*s", LONG_TITLE_CHARS, p);
}

void set_title_from(const char* text, int name_chars)
{
    std::memset(title, ' ', TITLE_CHARS);
    title[TITLE_CHARS] = '\0';
    std::snprintf(title, sizeof title, "%s", text);
    clean_title(title);
    std::snprintf(substr.name[0], sizeof substr.name[0], "%.*s", name_chars, title);
}

// A merged structure names its substructure after the first word of its title.
void name_merged_substructure(int slot, const char* text)
{
    char* name = substr.name[slot];
    std::memset(name, ' ', sizeof substr.name[0] - 1);
    name[sizeof substr.name[0] - 1] = '\0';
    int n = 0;
    while (text[n] != '\0' && text[n] != ' ' && text[n] != '\t' && n < 30)
        ++n;
    std::snprintf(name, sizeof substr.name[0], "%.*s", n, text);
    clean_title(name);
}

// The header line of a structure being read: title and substructure names.
void take_header(const char* line, int merge, bool short_form, int name_chars)
{
    char text[LINE_MAX_CHARS + 1];
    if (!merge) {
        header_title(line, short_form, text, sizeof text);
        set_title_from(text, name_chars);
    } else if (natom == 0) {
        header_title(line, false, text, sizeof text);
        set_title_from(text, name_chars);
    } else {
        header_title(line, false, text, sizeof text);
        name_merged_substructure(substr.cur, text);
    }
}

// The current substructure that merged atoms join; the first free slot when
// the caller has chosen none. -1 when every slot is in use.
int merge_slot()
{
    if (substr.cur >= 0 && substr.cur < MAXSUBSTR)
        return substr.cur;
    for (int s = 0; s < MAXSUBSTR; ++s)
        if (!substr.used[s])
            return s;
    return -1;
}

// ---------------------------------------------------------------------------
// The structure reader

struct BondRef {
    int atom, neighbour, order, line;   // file atom numbers
    bool make;                          // listed on the lower atom's line: this entry makes the bond
};
struct FlagRef {
    int atom;          // file atom number
    uint32_t flag;
    int line;
};
struct LinkRef {
    int* target;       // o2_atom, o3_atom or o6_atom
    int atom;
    int line;
};
struct DistRef {
    int a, b;
    float r0, k;
    int line;
};
struct AngRef {
    int a, b, c;
    float theta0, k;
    int line;
};
struct TorRef {
    int a, b, c, d, start, end, step, line;
};
struct ResRef {
    int index, type, first, line;
};

struct Reader {
    int merge = 0;
    int offset = 0;
    int slot = 0;              // substructure of merged atoms
    int lineno = 0;            // line of the file being read
    bool failed = false;
    bool closed = false;       // the structure's "}" was read
    int na = -1;               // the NA count, -1 when the file gives none
    int made = 0;              // atoms made from this structure
    bool ignored = false;      // dispatch() passed over the line's first word
    int gap = 0;               // a blank or ignored line after an AT line
    int lost_row = 0;          // such a line with an AT line after it
    std::vector<int> filemap;  // file atom number -> atom number, 0 = no such atom
    std::vector<BondRef> bonds;
    std::vector<FlagRef> flags;
    std::vector<LinkRef> links;
    std::vector<DistRef> dists;
    std::vector<AngRef> angs;
    std::vector<TorRef> tors;
    std::vector<ResRef> residues;

    void fail(const char* fmt, ...)
    {
        if (failed)
            return;
        char msg[256];
        va_list ap;
        va_start(ap, fmt);
        std::vsnprintf(msg, sizeof msg, fmt, ap);
        va_end(ap);
        show_error(msg, CAPTION);
        failed = true;
    }
    void malformed(const char* record) { fail("Line %d is not a valid %s line", lineno, record); }

    // Atom number of a file atom, 0 when the structure has no such atom.
    int atom_of(int file_atom) const
    {
        if (file_atom < 1 || file_atom >= static_cast<int>(filemap.size()))
            return 0;
        return filemap[file_atom];
    }
    // As atom_of, with the message for a missing atom.
    int need_atom(int file_atom, int line)
    {
        int a = atom_of(file_atom);
        if (a == 0)
            fail("Line %d names atom %d, which is not in the structure", line, file_atom);
        return a;
    }

    bool next_int(int* v)
    {
        if (!tok_next() || !tok_number())
            return false;
        *v = tok_int();
        return true;
    }
    bool next_real(double* v)
    {
        if (!tok_next() || !tok_number())
            return false;
        return tok_real(v);
    }
    bool next_coord(double* v) { return next_real(v) && std::fabs(*v) <= MAX_COORD; }

    void read_at();
    void read_fl();
    void read_nmol();
    void read_fix();
    void read_dd();
    void read_attach_nt();
    void read_attach_ot();
    void read_mmenergy();
    void dispatch();
    void resolve();
};

void Reader::read_at()
{
    int k = 0;
    if (!next_int(&k)) {
        malformed("AT");
        return;
    }
    if (k > MAXATOM_READ - offset) {
        // Atom k means a file of at least k atoms.
        char msg[200];
        atom_limit_text(k, msg, sizeof msg);
        show_error(msg, CAPTION);
        log_line("atom read %d %d %d\n", k, offset, natom);
        failed = true;
        return;
    }
    if (k < 1) {
        fail("Line %d gives atom number %d; atoms are numbered from 1", lineno, k);
        return;
    }
    if (filemap[k] != 0) {
        fail("Line %d gives atom %d a second time", lineno, k);
        return;
    }

    // Type field: a number is a type of filetypes, a word an element or type symbol.
    if (!tok_next()) {
        malformed("AT");
        return;
    }
    int type = 0;
    char symbol[8] = "";
    if (tok_number() && lintok.tok[0] >= '0' && lintok.tok[0] <= '9') {
        type = tok_int();
    } else if (lintok.kind == TOK_WORD && lintok.tok[0] >= 'A' && lintok.tok[0] <= 'Z' &&
               std::strlen(lintok.tok) <= 4) {
        std::snprintf(symbol, sizeof symbol, "%.4s", lintok.tok);
        if (std::strlen(symbol) == 2 && symbol[1] >= 'A' && symbol[1] <= 'Z')
            symbol[1] = static_cast<char>(symbol[1] - 'A' + 'a');
    } else {
        malformed("AT");
        return;
    }

    double x = 0, y = 0, z = 0;
    if (!next_coord(&x) || !next_coord(&y) || !next_coord(&z)) {
        malformed("AT");
        return;
    }

    Status why;
    int a = (symbol[0] != '\0') ? makeatom(0, x, y, z, symbol, why)
                                 : makeatom_fftype(type, ffchoice.filetypes, x, y, z, "", why);
    if (a < 0) {
        show_status(why);
        failed = true;
        return;
    }
    if (symbol[0] != '\0')
        toolstate.anchor = a;
    filemap[k] = a;
    ++made;
    Atom& at = atoms[a];
    if (merge)
        at.substr = 1u << slot;

    bool have = tok_next();
    while (have && !failed) {
        if (tok_is("B")) {
            have = tok_next();
            while (have && tok_number()) {
                int nb = tok_int();
                int order = 1;
                have = tok_next();
                if (have && tok_number()) {
                    order = tok_int();
                    have = tok_next();
                } else {
                    std::fputs("missing a bondorder, assuming 1\n", stdout);
                }
                bonds.push_back({k, nb, order, lineno, k < nb});
            }
            continue;
        }
        if (tok_is("P")) {
            at.flags |= AF_PI;
            have = tok_next();
            continue;
        }
        if (tok_is("H")) {
            at.flags |= AF_HBH;
            have = tok_next();
            continue;
        }
        if (tok_is("D") || tok_is("N") || tok_is("ML")) {
            int* field = tok_is("D") ? &at.restype : tok_is("N") ? &at.resnum : &at.molnum;
            bool last = tok_is("ML");
            have = tok_next();
            if (have && tok_number()) {
                *field = tok_int();
                have = tok_next();
            }
            if (last && !(have && tok_is("FC")))
                break;   // nothing after ML is read but the formal charge
            continue;
        }
        if (tok_is("FC")) {
            int q = 0;
            if (!next_int(&q) || q < -MAX_FORMAL_CHARGE || q > MAX_FORMAL_CHARGE) {
                fail("Line %d gives atom %d no valid formal charge", lineno, k);
                return;
            }
            at.fcharge = static_cast<float>(q);
            have = tok_next();
            continue;
        }
        if (tok_is("M")) {
            have = tok_next();
            if (have && tok_number()) {
                int v = tok_int();
                at.flags |= (v == 0) ? AF_METAL1 : (v == 2) ? AF_METAL2 : (AF_METAL1 | AF_METAL2);
                have = tok_next();
                if (have && tok_number()) {
                    int w = tok_int();
                    at.flags |= (w == 0) ? AF_METAL3 : (w == 1) ? AF_METAL4 : (AF_METAL3 | AF_METAL4);
                    have = tok_next();
                }
            }
            continue;
        }
        if (tok_is("S")) {
            have = tok_next();
            if (have && tok_number()) {
                int s = tok_int();
                if (!merge) {
                    if (s < 0 || s >= MAXSUBSTR) {
                        fail("Line %d puts atom %d into substructure %d; there are 32, numbered 0 to 31",
                             lineno, k, s);
                        return;
                    }
                    at.substr = 1u << s;
                    substr.used[s] = 1;
                }
                have = tok_next();
            }
            continue;
        }
        if (tok_is("C") || tok_is("R")) {
            bool charge = tok_is("C");
            have = tok_next();
            if (have && tok_number()) {
                double v = 0;
                if (!tok_real(&v)) {
                    malformed("AT");
                    return;
                }
                // No atom carries more than a few elementary charges or has a
                // radius past a few angstroms: larger values are damage, and
                // would overflow every energy they enter.
                if (charge ? !(std::fabs(v) <= MAX_ATOM_CHARGE) : !(v >= 0.0 && v <= MAX_ATOM_RADIUS)) {
                    fail("Line %d gives atom %d the %s %g", lineno, k, charge ? "charge" : "radius", v);
                    return;
                }
                if (charge)
                    at.charge = v;
                else
                    at.radius = static_cast<float>(v);
                have = tok_next();
                continue;
            }
            // "C nan", "R inf" or a C without its value: the value cannot be kept.
            fail("Line %d gives atom %d no valid %s", lineno, k, charge ? "charge" : "radius");
            return;
        }
        break;   // any other word ends the line
    }
}

void Reader::read_fl()
{
    bool have = tok_next();
    while (have && lintok.kind == TOK_WORD) {
        char opt[TOK_MAX_CHARS + 1];
        std::snprintf(opt, sizeof opt, "%s", lintok.tok);
        bool known = !std::strcmp(opt, "EINT") || !std::strcmp(opt, "UV") || !std::strcmp(opt, "PIPL") ||
                     !std::strcmp(opt, "PIPR") || !std::strcmp(opt, "DIELC") || !std::strcmp(opt, "PRINT");
        if (!known)
            break;
        have = tok_next();
        if (!have || !tok_number())
            continue;   // no value: this word is the next option
        if (!std::strcmp(opt, "DIELC")) {
            double d = 0;
            if (tok_real(&d) && d > 0.0)
                ffchoice.dielectric = d;
        } else {
            int v = tok_int();
            if (!std::strcmp(opt, "EINT"))
                ffchoice.elecmode = v;
            else if (!std::strcmp(opt, "UV"))
                pistuf.scf = v;
            else if (!std::strcmp(opt, "PIPL"))
                pistuf.planar = v;
            else if (!std::strcmp(opt, "PIPR"))
                pistuf.pipr = v;
        }
        have = tok_next();
    }
}

void Reader::read_nmol()
{
    int n = 0;
    double d = 0, a = 0, b = 0, c = 0;
    bool ok = next_int(&n) && tok_next() && next_coord(&d) && tok_next() && next_coord(&a) && next_coord(&b) &&
              next_coord(&c);
    if (!ok || n < 0) {
        malformed("NMOL");
        return;
    }
    pbcbox.nmol = n;
    pbcbox.density = d;
    pbcbox.a = a;
    pbcbox.b = b;
    pbcbox.c = c;
}

void Reader::read_fix()
{
    if (!tok_next()) {
        malformed("FIX");
        return;
    }
    bool dis = tok_is("DIS");
    bool ang = tok_is("ANG");
    if (!dis && !ang)
        return;   // a restraint kind this program does not keep
    int a = 0, b = 0, c = 0;
    if (!next_int(&a) || !next_int(&b) || (ang && !next_int(&c))) {
        malformed("FIX");
        return;
    }
    double target = 0;
    bool have = tok_next();
    while (have) {
        bool is_target = dis ? tok_is("R") : tok_is("A");
        bool is_k = tok_is("K");
        if (!is_target && !is_k)
            break;
        double v = 0;
        if (!next_real(&v)) {
            malformed("FIX");
            return;
        }
        // Kept as a float and written back as one: a value past a float's
        // range would be saved as "inf", which no reader takes.
        if (!(std::fabs(v) <= static_cast<double>(FLT_MAX))) {
            malformed("FIX");
            return;
        }
        if (is_target) {
            target = v;
        } else {
            // K completes the entry.
            if (dis)
                dists.push_back({a, b, static_cast<float>(target), static_cast<float>(v), lineno});
            else
                angs.push_back({a, b, c, static_cast<float>(target), static_cast<float>(v), lineno});
            return;
        }
        have = tok_next();
    }
    // A restraint needs its force constant: one without K (or with a K that
    // is no number) would be lost without a word, and with it the next save.
    fail("Line %d gives a restraint without its force constant (K and a number)", lineno);
}

void Reader::read_dd()
{
    if (merge)
        return;
    if (!tok_next() || !tok_number())
        return;   // a first field that is not a number ignores the line
    TorRef t{};
    t.a = tok_int();
    t.line = lineno;
    if (!next_int(&t.b) || !next_int(&t.c) || !next_int(&t.d)) {
        malformed("DD");
        return;
    }
    bool have = tok_next();
    while (have) {
        int* field = tok_is("FROM") ? &t.start : tok_is("TO") ? &t.end : tok_is("BY") ? &t.step : nullptr;
        if (field == nullptr)
            break;
        bool by = tok_is("BY");
        if (!next_int(field)) {
            malformed("DD");
            return;
        }
        if (by) {
            tors.push_back(t);   // BY counts the entry
            return;
        }
        have = tok_next();
    }
}

void Reader::read_attach_nt()
{
    int a = 0;
    if (!next_int(&a)) {
        malformed("NT");
        return;
    }
    flags.push_back({a, AP_NTERM, lineno});
    if (tok_next() && tok_is("CT")) {
        int b = 0;
        if (!next_int(&b)) {
            malformed("NT");
            return;
        }
        flags.push_back({b, AP_CTERM, lineno});
    }
}

// OT a CT b OTWO c OTHR d OSIX e: each keyword is looked for at its own place;
// a pair whose keyword is not the expected one is skipped.
void Reader::read_attach_ot()
{
    int a = 0;
    if (!next_int(&a)) {
        malformed("OT");
        return;
    }
    flags.push_back({a, AP_NTERM, lineno});
    static const char* const keys[4] = {"CT", "OTWO", "OTHR", "OSIX"};
    int* const targets[4] = {nullptr, &o2_atom, &o3_atom, &o6_atom};
    for (int p = 0; p < 4; ++p) {
        if (!tok_next())
            return;
        bool match = tok_is(keys[p]);
        if (!tok_next())
            return;
        if (!match || !tok_number())
            continue;
        int v = tok_int();
        if (p == 0)
            flags.push_back({v, AP_CTERM, lineno});
        else
            links.push_back({targets[p], v, lineno});
    }
}

// mmenergy LABEL value: the digits joined to a label (MM3, MMFF94) belong to it.
void Reader::read_mmenergy()
{
    if (!tok_next())
        return;
    if (lintok.kind == TOK_WORD) {
        char after = lintok.line[lintok.pos - 1];
        if (after >= '0' && after <= '9' && !tok_next())
            return;
        if (!tok_next())
            return;
    }
    double v = 0;
    if (tok_number() && tok_real(&v))
        energies.total = v;
}

void Reader::dispatch()
{
    if (tok_is("AT")) {
        read_at();
    } else if (tok_is("NA")) {
        int n = 0;
        if (!next_int(&n) || n < 0) {
            malformed("NA");
            return;
        }
        if (n > MAXATOM_READ - offset) {
            char msg[200];
            atom_limit_text(n, msg, sizeof msg);
            show_error(msg, CAPTION);
            log_line(" unable to continue reading, more than Max atoms %d\n", MAXATOM_READ);
            failed = true;
            return;
        }
        na = n;
    } else if (tok_is("ATOMTYPES")) {
        int f = 0;
        if (!next_int(&f)) {
            malformed("ATOMTYPES");
            return;
        }
        ffchoice.filetypes = f;
    } else if (tok_is("SSNAME")) {
        if (merge)
            return;
        // The name is the rest of the line as written, so names keep their
        // case, digits and blanks.
        int slot = -1;
        for (int s = 0; s < MAXSUBSTR && slot < 0; ++s)
            if (!substr.used[s])
                slot = s;
        if (slot < 0)
            return;
        const char* p = lintok.line + lintok.pos - 1;
        while (*p == ' ' || *p == '\t')
            ++p;
        substr.used[slot] = 1;
        std::snprintf(substr.name[slot], sizeof substr.name[slot], "%s", p);
        clean_title(substr.name[slot]);
    } else if (tok_is("NT")) {
        read_attach_nt();
    } else if (tok_is("OT")) {
        read_attach_ot();
    } else if (tok_number() && (!std::strcmp(lintok.tok, "5") || !std::strcmp(lintok.tok, "3"))) {
        bool five = lintok.tok[0] == '5';
        int a = 0;
        if (!tok_next() || !tok_is("PRIME"))
            return;
        if (!next_int(&a)) {
            malformed(five ? "5PRIME" : "3PRIME");
            return;
        }
        flags.push_back({a, five ? AP_5PRIME : AP_3PRIME, lineno});
    } else if (tok_is("FG")) {
        int a = 0;
        if (!next_int(&a)) {
            malformed("FG");
            return;
        }
        flags.push_back({a, AP_FG, lineno});
    } else if (tok_is("START")) {
        int a = 0, b = 0;
        if (!next_int(&a) || !tok_next() || !next_int(&b)) {
            malformed("START");
            return;
        }
        flags.push_back({a, AP_FG, lineno});
        flags.push_back({b, AP_FG, lineno});
    } else if (tok_is("NMOL")) {
        read_nmol();
    } else if (tok_is("FL")) {
        read_fl();
    } else if (tok_is("FBND")) {
        for (int i = 0; i < 15; ++i) {
            double v = 0;
            if (!tok_next() || !tok_number())
                break;
            if (!tok_real(&v)) {
                malformed("FBND");
                return;
            }
            tsbonds[i] = static_cast<float>(v);
        }
    } else if (tok_is("FIX")) {
        read_fix();
    } else if (tok_is("MMENERGY")) {
        read_mmenergy();
    } else if (tok_is("DIPOLE_MOMENT") || tok_is("HEAT_FORMATION")) {
        const bool dipole = tok_is("DIPOLE_MOMENT");
        double* field = dipole ? &molprops.dipole : &molprops.heatform;
        double v = 0;
        if (!next_real(&v)) {
            // inf or nan would be kept as 0 and saved so: refused instead.
            malformed(dipole ? "dipole_moment" : "heat_formation");
            return;
        }
        *field = v;
    } else if (tok_is("MOMENT_INERTIA")) {
        double a = 0, b = 0, c = 0;
        if (!next_real(&a) || !next_real(&b) || !next_real(&c)) {
            malformed("moment_inertia");
            return;
        }
        molprops.ix = a;
        molprops.iy = b;
        molprops.iz = c;
    } else if (tok_is("RESIDUE")) {
        ResRef r{};
        r.line = lineno;
        if (!next_int(&r.index) || !next_int(&r.type) || !next_int(&r.first)) {
            malformed("Residue");
            return;
        }
        residues.push_back(r);
    } else if (tok_is("DD")) {
        read_dd();
    } else if (!tok_is("SS") && !tok_is("CO")) {
        // SS, CO and every other first word: the line is ignored.
        ignored = true;
    }
}

// Bonds, attach points, restraints and residues name file atoms: resolve them
// now that every atom of the structure is known.
void Reader::resolve()
{
    if (na >= 0 && na != made) {
        fail("The structure gives NA %d but holds %d atoms", na, made);
        return;
    }
    // Without a count, the AT lines stand together: a blank or unknown line
    // among them is an atom line that was lost or broken.
    if (na < 0 && lost_row > 0) {
        fail("Line %d, among the atom lines, is no AT line: an atom of the structure may be missing", lost_row);
        return;
    }
    auto pair_key = [](int lower, int higher) { return (static_cast<long long>(lower) << 32) | static_cast<unsigned>(higher); };
    std::unordered_set<long long> made_from_lower;
    bool told_one_sided = false;
    for (const BondRef& b : bonds)
        if (b.make)
            made_from_lower.insert(pair_key(b.atom, b.neighbour));
    for (const BondRef& b : bonds) {
        int a1 = need_atom(b.atom, b.line);
        int a2 = need_atom(b.neighbour, b.line);
        if (failed)
            return;
        if (a1 == a2) {
            fail("Line %d bonds atom %d to itself", b.line, b.atom);
            return;
        }
        // A bond is made from its lower atom's line only; one listed only on
        // the higher atom's line is not made, and the user is told once.
        if (!b.make) {
            if (made_from_lower.count(pair_key(b.neighbour, b.atom)) == 0 && !told_one_sided) {
                char msg[200];
                std::snprintf(msg, sizeof msg,
                              "Line %d lists a bond of atom %d to atom %d, whose own line does not list it: "
                              "the bond was not made.",
                              b.line, b.atom, b.neighbour);
                show_error(msg, CAPTION);
                told_one_sided = true;
            }
            continue;
        }
        if (!((b.order >= 1 && b.order <= 4) || b.order == 9)) {
            fail("Line %d gives bond %d-%d the order %d", b.line, b.atom, b.neighbour, b.order);
            return;
        }
        int r = make_bond(a1, a2, b.order);
        if (r == BOND_NO_SLOT) {
            fail("Line %d: atom %d or atom %d would have more than 15 bonds", b.line, b.atom, b.neighbour);
            return;
        }
        if (r == BOND_MADE && b.order == 9) {
            atoms[a1].flags |= AF_COORD;
            atoms[a2].flags |= AF_COORD;
        }
    }
    for (const FlagRef& r : flags) {
        int a = need_atom(r.atom, r.line);
        if (failed)
            return;
        atoms[a].flags |= r.flag;
    }
    for (const LinkRef& r : links) {
        int a = need_atom(r.atom, r.line);
        if (failed)
            return;
        *r.target = a;
    }
    if (fixdist.count + static_cast<int>(dists.size()) > MAXFIXDIST) {
        fail("The structure holds more than %d fixed distances", MAXFIXDIST);
        return;
    }
    for (const DistRef& d : dists) {
        int a = need_atom(d.a, d.line);
        int b = need_atom(d.b, d.line);
        if (failed)
            return;
        int i = fixdist.count++;
        fixdist.a[i] = a;
        fixdist.b[i] = b;
        fixdist.r0[i] = d.r0;
        fixdist.k[i] = d.k;
    }
    if (fixang.count + static_cast<int>(angs.size()) > MAXFIXANG) {
        fail("The structure holds more than %d fixed angles", MAXFIXANG);
        return;
    }
    for (const AngRef& g : angs) {
        int a = need_atom(g.a, g.line);
        int b = need_atom(g.b, g.line);
        int c = need_atom(g.c, g.line);
        if (failed)
            return;
        int i = fixang.count++;
        fixang.a[i] = a;
        fixang.b[i] = b;
        fixang.c[i] = c;
        fixang.theta0[i] = g.theta0;
        fixang.k[i] = g.k;
    }
    if (fixtor.count + static_cast<int>(tors.size()) > MAXFIXTOR) {
        fail("The structure holds more than %d fixed torsions", MAXFIXTOR);
        return;
    }
    for (const TorRef& t : tors) {
        // An entry of four zeros is an unused driver slot and stays one.
        int q[4] = {t.a, t.b, t.c, t.d};
        for (int& v : q)
            if (v != 0)
                v = need_atom(v, t.line);
        if (failed)
            return;
        int i = fixtor.count++;
        fixtor.a[i] = q[0];
        fixtor.b[i] = q[1];
        fixtor.c[i] = q[2];
        fixtor.d[i] = q[3];
        fixtor.start[i] = t.start;
        fixtor.target[i] = t.start;
        fixtor.end[i] = t.end;
        fixtor.step[i] = t.step;
    }
    if (reslist.count + static_cast<int>(residues.size()) > MAXRES) {
        fail("The structure holds more than %d residues", MAXRES);
        return;
    }
    for (const ResRef& r : residues) {
        int first = (r.first == 0) ? 0 : need_atom(r.first, r.line);
        if (failed)
            return;
        int i = reslist.count++;
        reslist.index[i] = r.index;
        reslist.restype[i] = r.type;
        reslist.first_atom[i] = first;
    }
}

void mark_hydrogens_present()
{
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].type_qfx == 5) {
            toolstate.hydrogens = 1;
            return;
        }
}

bool open_input_at(const char* path, FILE** f);

bool open_input(FILE** f)
{
    char path[2 * FILE_NAME_CHARS + 2];
    join_path(indir, inname, path, sizeof path);
    return open_input_at(path, f);
}

bool open_input_at(const char* path, FILE** f)
{
    *f = std::fopen(path, "r");
    if (*f != nullptr) {
        skip_byte_order_mark(*f);
        return true;
    }
    char msg[2 * FILE_NAME_CHARS + 64];
    std::snprintf(msg, sizeof msg, "Cannot open the file %s", path);
    show_error(msg, CAPTION);
    return false;
}

} // namespace

int get_o2_atom() { return o2_atom; }
int get_o3_atom() { return o3_atom; }
int get_o6_atom() { return o6_atom; }

int read_vrx_stream(FILE* f, int n, int merge)
{
    if (f == nullptr || n < 1)
        return 0;
    auto saved = std::make_unique<Snapshot>();
    save_state(*saved);

    Reader rd;
    rd.merge = merge ? 1 : 0;
    rd.offset = rd.merge ? natom : 0;
    if (rd.merge) {
        rd.slot = merge_slot();
        if (rd.slot < 0) {
            show_error("All 32 substructures are in use; the structure cannot be merged", CAPTION);
            return 0;
        }
        substr.cur = rd.slot;
    }

    // Find the header line of structure n: the n-th line that begins with
    // "{VRX". The first structure's header is the file's first line that is
    // not blank: a file that begins with anything else is no native file (a
    // damaged library, random bytes), and reading on would take its first
    // "}" for the end of an empty structure.
    int found = 0;
    int cut = 0;
    bool blank_only = true;
    while (found < n && read_line_checked(f, lintok.line, &cut)) {
        ++rd.lineno;
        if (starts_with(lintok.line, "{VRX")) {
            ++found;
        } else if (n == 1 && !is_blank_line(lintok.line)) {
            blank_only = false;
            break;
        }
    }
    if (found < n) {
        restore_state(*saved);
        char msg[160];
        if (n == 1 && !blank_only)
            std::snprintf(msg, sizeof msg,
                          "Line %d is not the header of a structure (a line beginning with {VRX). "
                          "The file was not read.",
                          rd.lineno);
        else if (n == 1)
            std::snprintf(msg, sizeof msg, "The file is empty. The file was not read.");
        else
            std::snprintf(msg, sizeof msg, "The file holds no structure %d. The file was not read.", n);
        show_error(msg, CAPTION);
        return 0;
    }

    if (!rd.merge)
        fixtor.count = 0;   // a merge keeps the restraints the structure has
    ffchoice.dielectric = DEFAULT_DIELECTRIC;
    if (rd.merge)
        substr.used[rd.slot] = 1;
    take_header(lintok.line, rd.merge, true, 20);

    rd.filemap.assign(MAXATOM + 1, 0);
    while (!rd.failed && read_line_checked(f, lintok.line, &cut)) {
        ++rd.lineno;
        if (cut) {
            rd.fail("Line %d is longer than %d characters", rd.lineno, LINE_MAX_CHARS);
            break;
        }
        lintok.pos = 1;
        if (!tok_next()) {
            if (rd.made > 0 && rd.gap == 0)
                rd.gap = rd.lineno;
            continue;
        }
        if (lintok.tok[0] == '}') {
            rd.closed = true;
            break;
        }
        if (tok_is("AT") && rd.gap > 0 && rd.lost_row == 0)
            rd.lost_row = rd.gap;
        rd.ignored = false;
        rd.dispatch();
        if (rd.ignored && rd.made > 0 && rd.gap == 0)
            rd.gap = rd.lineno;
    }
    if (!rd.failed && !rd.closed)
        rd.fail("The file ends before the end of the structure (its closing } is missing)");
    if (!rd.failed)
        rd.resolve();
    if (rd.failed) {
        restore_state(*saved);
        return 0;
    }
    mark_hydrogens_present();
    return 1;
}

int VRXFIN(int n, int merge)
{
    char path[2 * FILE_NAME_CHARS + 2];
    join_path(indir, inname, path, sizeof path);
    return read_vrx_file(path, n, merge, 0);
}

int read_vrx_file(const char* path, int n, int merge, int field)
{
    FILE* f = nullptr;
    if (!open_input_at(path, &f))
        return 0;
    const FieldForRead as(field);
    int r = read_vrx_stream(f, n, merge);
    std::fclose(f);
    return r;
}

// ---------------------------------------------------------------------------
// The sequential coordinate reader

namespace {

struct CoordRef {
    int atom;
    double x, y, z;
};

// The file of the sequential reader and the line of it read last.
std::string vrx_stream_path;
int vrx_stream_line = 0;

bool next_stream_line(int* cut)
{
    if (!read_line_checked(vrx_stream, lintok.line, cut))
        return false;
    ++vrx_stream_line;
    return true;
}

// Refuses the rest of the stream: one message naming the file and the line
// (0: none), and the stream is closed.
int coords_fail(const char* msg, int line)
{
    const MessageFile named(vrx_stream_path.c_str());
    char text[300];
    if (line > 0)
        std::snprintf(text, sizeof text, "%s (line %d). The structures that follow were not read.", msg, line);
    else
        std::snprintf(text, sizeof text, "%s. The structures that follow were not read.", msg);
    show_error(text, "Error");
    if (vrx_stream != nullptr) {
        std::fclose(vrx_stream);
        vrx_stream = nullptr;
    }
    return 1;
}

} // namespace

// A structure is read whole or refused: its coordinates go into the atoms
// only at its "}", after its AT lines proved to be every atom it holds (as
// many as its NA; without NA, numbered 1 to their count with no line lost
// among them) and atoms the table has. A file that ends inside a structure
// is refused, not taken for the end of the file.
int read_vrx_coords(int merge)
{
    if (vrx_stream == nullptr)
        return 1;
    int offset = merge ? natom : 0;
    int cut = 0;
    char msg[200];

    // The header line of the next structure: only blank lines come before
    // it (another line is a damaged header, and reading on would give this
    // structure the next one's coordinates).
    bool header = false;
    while (!header && next_stream_line(&cut)) {
        if (cut) {
            std::snprintf(msg, sizeof msg, "A line is longer than %d characters", LINE_MAX_CHARS);
            return coords_fail(msg, vrx_stream_line);
        }
        header = starts_with(lintok.line, "{VRX");
        if (!header && !is_blank_line(lintok.line))
            return coords_fail("The line is not the header of a structure (a line beginning with {VRX)",
                               vrx_stream_line);
    }
    if (!header)
        return 1;   // the end of the file, after the last structure
    const int header_line = vrx_stream_line;
    if (merge) {
        int slot = merge_slot();
        if (slot < 0)
            return coords_fail("All 32 substructures are in use; the structure cannot be merged", header_line);
        substr.cur = slot;
        substr.used[slot] = 1;
    }
    take_header(lintok.line, merge, false, 25);

    std::vector<CoordRef> coords;
    std::vector<char> seen;
    std::vector<FlagRef> attach;
    float fbnd[15];
    int nfbnd = 0;
    int na = -1, max_atom = 0, lost_row = 0;
    bool in_atoms = false;
    while (next_stream_line(&cut)) {
        const int line = vrx_stream_line;
        if (cut) {
            std::snprintf(msg, sizeof msg, "A line is longer than %d characters", LINE_MAX_CHARS);
            return coords_fail(msg, line);
        }
        lintok.pos = 1;
        if (!tok_next()) {
            if (in_atoms && lost_row == 0)
                lost_row = line;
            continue;
        }
        if (lintok.tok[0] == '}') {
            const int n = static_cast<int>(coords.size());
            if (na >= 0 && na != n) {
                std::snprintf(msg, sizeof msg, "The structure gives NA %d but holds %d atoms", na, n);
                return coords_fail(msg, line);
            }
            if (na < 0 && max_atom != n) {
                std::snprintf(msg, sizeof msg, "The structure's AT lines number its atoms up to %d but there are %d",
                              max_atom, n);
                return coords_fail(msg, line);
            }
            for (const CoordRef& c : coords) {
                atoms[c.atom].x = c.x;
                atoms[c.atom].y = c.y;
                atoms[c.atom].z = c.z;
            }
            for (const FlagRef& r : attach)
                atoms[r.atom].flags |= r.flag;
            for (int i = 0; i < nfbnd; ++i)
                tsbonds[i] = fbnd[i];
            return 0;
        }
        const bool at = tok_is("AT");
        if (in_atoms && !at && lost_row == 0)
            lost_row = line;   // the atom lines have ended, or one of them is lost or broken
        if (at && lost_row > 0 && na < 0) {
            std::snprintf(msg, sizeof msg,
                          "Line %d, among the atom lines, is no AT line: an atom of the structure may be missing",
                          lost_row);
            return coords_fail(msg, lost_row);
        }
        in_atoms = in_atoms || at;
        if (tok_is("NA")) {
            if (!tok_next() || !tok_number() || tok_int() < 0)
                return coords_fail("The NA line gives no atom count", line);
            if (tok_int() > MAXATOM_READ - offset) {
                log_line(" unable to continue reading, more than Max atoms %d\n", MAXATOM_READ);
                atom_limit_text(tok_int(), msg, sizeof msg);
                return coords_fail(msg, line);
            }
            na = tok_int();
        } else if (at) {
            if (!tok_next() || !tok_number())
                return coords_fail("An AT line has no atom number", line);
            int k = tok_int();
            if (k >= 1 && k >= MAXATOM - offset) {
                log_line("atom read %d %d %d\n", k, offset, natom);
                return coords_fail(" Maximum number of atoms exceeded in VRXFIN at atom read", line);
            }
            // Only the coordinates are read: the atom must be one the
            // structure in the table has.
            if (k < 1 || offset + k > natom) {
                std::snprintf(msg, sizeof msg, "The AT line names atom %d, which the structure does not have", k);
                return coords_fail(msg, line);
            }
            if (seen.size() <= static_cast<size_t>(k))
                seen.resize(static_cast<size_t>(k) + 1, 0);
            if (seen[static_cast<size_t>(k)]) {
                std::snprintf(msg, sizeof msg, "The AT line gives atom %d a second time", k);
                return coords_fail(msg, line);
            }
            seen[static_cast<size_t>(k)] = 1;
            double x = 0, y = 0, z = 0;
            bool ok = tok_next() && tok_next() && tok_number() && tok_real(&x) && tok_next() && tok_number() &&
                      tok_real(&y) && tok_next() && tok_number() && tok_real(&z) && std::fabs(x) <= MAX_COORD &&
                      std::fabs(y) <= MAX_COORD && std::fabs(z) <= MAX_COORD;
            if (!ok) {
                std::snprintf(msg, sizeof msg, "The AT line of atom %d is not valid", k);
                return coords_fail(msg, line);
            }
            coords.push_back({offset + k, x, y, z});
            max_atom = std::max(max_atom, k);
        } else if (tok_is("NT") || tok_is("OT") || tok_is("START")) {
            bool nt = tok_is("NT"), start = tok_is("START");
            uint32_t first = nt ? AP_NTERM : start ? AP_FG : AP_OTERM;
            uint32_t second = nt ? AP_CTERM : start ? AP_FG : AP_OCTERM;
            if (!tok_next() || !tok_number())
                continue;
            int a = tok_int();
            bool has_b = start ? (tok_next() && tok_next() && tok_number())
                               : (tok_next() && tok_is("CT") && tok_next() && tok_number());
            int b = has_b ? tok_int() : 1;
            bool bad_a = a < 1 || offset + a > natom;
            if (bad_a || b < 1 || offset + b > natom) {
                std::snprintf(msg, sizeof msg, "An attach point names atom %d, which cannot exist", bad_a ? a : b);
                return coords_fail(msg, line);
            }
            attach.push_back({offset + a, first, 0});
            if (has_b)
                attach.push_back({offset + b, second, 0});
        } else if (tok_is("FBND")) {
            nfbnd = 0;
            double v = 0;
            while (nfbnd < 15 && tok_next() && tok_number() && tok_real(&v))
                fbnd[nfbnd++] = static_cast<float>(v);
        }
    }
    if (cut) {
        std::snprintf(msg, sizeof msg, "A line is longer than %d characters", LINE_MAX_CHARS);
        return coords_fail(msg, vrx_stream_line + 1);
    }
    std::snprintf(msg, sizeof msg, "The file ends inside the structure that starts at line %d, before its \"}\"",
                  header_line);
    return coords_fail(msg, vrx_stream_line);
}

int step_vrx_file(int k, int merge)
{
    if (k < 0) {
        if (vrx_stream != nullptr)
            std::fclose(vrx_stream);
        vrx_stream = nullptr;
        return 0;
    }
    if (k == 0) {
        if (vrx_stream != nullptr)
            std::fclose(vrx_stream);
        vrx_stream = nullptr;
        char path[2 * FILE_NAME_CHARS + 2];
        join_path(indir, inname, path, sizeof path);
        vrx_stream_path = path;
        vrx_stream_line = 0;
        return open_input_at(path, &vrx_stream) ? 0 : 1;
    }
    return read_vrx_coords(merge);
}
