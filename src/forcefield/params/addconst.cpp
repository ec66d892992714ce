// The user's added-constants file: lines in parameter-file syntax that replace
// the row of the same key in the loaded tables or append a new one. Applied
// on every calculation, so a second pass finds and overwrites its own rows.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "base/fileio.h"
#include "base/linereader.h"
#include "forcefield/params/paramparse.h"
#include "forcefield/params/params.h"
#include "forcefield/params/paramindex.h"
#include "base/log.h"

namespace {

// Reads a text file of force-field constants and merges it into the parameter tables in memory.
// Each line's first word selects a row of addkeywords, whose pattern drives the parsing; the line
// is then echoed to the log, its types are range-tested, and apply_line overwrites the row with
// the same key or appends one. A line that fails is reported and skipped, so the lines before and
// after it still take effect. The parameter indexes are rebuilt once, after the last line. The
// tables are shared globals, so what is merged here stays there after the call.
enum AddKw {
    AK_BOND, AK_BOND3, AK_BOND4, AK_BOND5, AK_ANGLE, AK_ANGLE3, AK_ANGLE4, AK_ANGLE5,
    AK_TORSION, AK_TORSION4, AK_TORSION5, AK_VDWMMFF, AK_VDW, AK_VDWPR, AK_OPBEND, AK_STRBND,
    AK_CHARGE, AK_MMFFCHRG, AK_BNDCHRG, AK_BNDCHRGDEL, AK_DIPOLE,
};

// A new keyword needs an AddKw value, a row in addkeywords and a case in both echo_line and
// apply_line.
struct AddKeyword {
    const char* word;
    AddKw id;
    const char* pattern;     // as in paramparse.h; type fields are read as plain ints
    // Sets how many leading integers types_in_range tests and make_type_key puts into the key.
    // Later integers on the line, such as the last three of vdw, are not treated as types.
    int ntypes;              // leading type fields
    // The range test itself runs for every keyword. A nullptr here only changes the message: the
    // line goes to the line report as a bad type instead of raising a box of its own.
    const char* typeerror;   // box text when a type is out of range (nullptr: untested)
};

// Also used when a bond4 or bond5 line gives types but no values.
constexpr const char* BOND_ERR = "Error reading bond atom types in added constants file";
constexpr const char* ANGLE_ERR = "Error reading Angle atom types in added constants file";
constexpr const char* TORSION_ERR = "Error reading Torsion atom types in added constants file";

// The order of the rows is free, because find_addkeyword compares whole words and "bond" cannot
// match "bond3".
const AddKeyword addkeywords[] = {
    {"bond", AK_BOND, "ii|rr", 2, BOND_ERR},
    {"bond3", AK_BOND3, "ii|rr", 2, BOND_ERR},
    {"bond4", AK_BOND4, "ii|rr", 2, BOND_ERR},
    {"bond5", AK_BOND5, "ii|rr", 2, BOND_ERR},
    {"angle", AK_ANGLE, "iiir|rrr", 3, ANGLE_ERR},
    {"angle3", AK_ANGLE3, "iiir|rrr", 3, ANGLE_ERR},
    {"angle4", AK_ANGLE4, "iiir|rrr", 3, ANGLE_ERR},
    {"angle5", AK_ANGLE5, "iiir|rrr", 3, ANGLE_ERR},
    {"torsion", AK_TORSION, "iiii|ririri", 4, TORSION_ERR},
    {"torsion4", AK_TORSION4, "iiii|ririri", 4, TORSION_ERR},
    {"torsion5", AK_TORSION5, "iiii|ririri", 4, TORSION_ERR},
    {"vdwmmff", AK_VDWMMFF, "irrrrw1", 1, nullptr},
    {"vdw", AK_VDW, "irr|iii", 1, nullptr},
    {"vdwpr", AK_VDWPR, "iirr", 2, "Error reading VDWPR atom types in added constants file"},
    {"opbend", AK_OPBEND, "iiiir", 4, "Error reading Opbend atom types in added constants file"},
    {"strbnd", AK_STRBND, "iiirrr", 3, "Error reading Strbend atom types in added constants file"},
    {"charge", AK_CHARGE, "ir", 1, nullptr},
    {"mmffchrg", AK_MMFFCHRG, "irrr", 1, nullptr},
    {"bndchrg", AK_BNDCHRG, "iir", 2, nullptr},
    {"bndchrgdel", AK_BNDCHRGDEL, "iir", 2, nullptr},
    {"dipole", AK_DIPOLE, "iir", 2, "Error reading Dipole atom types in added constants file"},
};


// The echo of a handled line, written before any test.
void echo_line(const AddKeyword& kw, const ParsedLine& f)
{
    const int* t = f.iv;
    const float* r = f.rv;
    switch (kw.id) {
    case AK_BOND:
    case AK_BOND3:
    case AK_BOND4:
    case AK_BOND5: {
        // Indexed by the distance from AK_BOND, so the four bond ids must stay consecutive and in
        // this order in AddKw. The angle and torsion labels below rely on the same rule.
        static const char* const label[] = {"Bond:", "Bond3:", "Bond4:", "Bond5:"};
        log_line("%s AtomTypes %d %d   Bk   %f    Blen %f \n", label[kw.id - AK_BOND], t[0], t[1], r[0], r[1]);
        break;
    }
    case AK_ANGLE:
    case AK_ANGLE3:
    case AK_ANGLE4:
    case AK_ANGLE5: {
        static const char* const label[] = {"Angle:", "Angle3:", "Angle4:", "Angle5:"};
        // The line holds the force constant first and the angle second, so the echo prints r[1]
        // before r[0]. The second and third angles are not echoed.
        log_line("%s AtomTypes %d %d %d  Anat   %f    Acon %f \n", label[kw.id - AK_ANGLE], t[0], t[1], t[2],
                 r[1], r[0]);
        break;
    }
    case AK_TORSION:
    case AK_TORSION4:
    case AK_TORSION5: {
        static const char* const label[] = {"Torsion:", "Torsion4:", "Torsion5:"};
        log_line("%s AtomTypes %d %d %d %d  V1   %f    V2 %f    V3 %f\n", label[kw.id - AK_TORSION], t[0], t[1],
                 t[2], t[3], r[0], r[1], r[2]);
        break;
    }
    case AK_VDWMMFF:
        log_line("VDWMMFF: AtomTypes %d   Alpha   %f    Atmp %f Ntmp %f  Gtmp %f Symbol %s\n", t[0], r[0], r[1],
                 r[2], r[3], f.sv[0]);
        break;
    case AK_VDW: log_line("VDW: AtomTypes %d   Rad   %f    Eps %f \n", t[0], r[0], r[1]); break;
    case AK_VDWPR: log_line("VDWPR: AtomTypes %d %d  Rad   %f    Eps %f \n", t[0], t[1], r[0], r[1]); break;
    case AK_OPBEND:
        log_line("OPBEND: AtomTypes %d %d %d %d  Const  %f \n", t[0], t[1], t[2], t[3], r[0]);
        break;
    case AK_STRBND:
        log_line("STRBEND: AtomTypes %d %d Const  %f %f %f\n", t[0], t[1], r[0], r[1], r[2]);
        break;
    case AK_CHARGE: log_line("Charge  %d  %f\n", t[0], r[0]); break;
    case AK_MMFFCHRG: log_line("Mmffchrg %d %f %f %f\n ", t[0], r[0], r[1], r[2]); break;
    case AK_BNDCHRG: log_line("Bndchrg %d %d  %f\n", t[0], t[1], r[0]); break;
    case AK_BNDCHRGDEL: log_line("Bndchrgdel %d %d  %f\n", t[0], t[1], r[0]); break;
    case AK_DIPOLE: log_line("DIPOLE: AtomTypes %d %d  Bond Moment  %f \n", t[0], t[1], r[0]); break;
    }
}

// Accepts 0 to 999 inclusive: 0 and 999 pass, -1 and 1000 fail. apply_line uses a type directly as
// an array index for vdw, so this test has to come first.
bool types_in_range(const ParsedLine& f, int n)
{
    for (int i = 0; i < n; ++i)
        if (f.iv[i] < 0 || f.iv[i] > 999)
            return false;
    return true;
}

// ---- upserts: overwrite the first row with an equal key and return 1, or 0

template <int Cap>
int upsert_bond(ParamTable<BondPrm, Cap>& t, const char* key, float k, float len)
{
    int i = find_key_row(t, key);
    if (i < 0)
        return 0;
    // Only the two values change; the key already matches and is left as it is.
    t.row[i].k = k;
    t.row[i].len = len;
    return 1;
}

template <int Cap>
int upsert_angle(ParamTable<AnglePrm, Cap>& t, const char* key, float k, const float* ang)
{
    int i = find_key_row(t, key);
    if (i < 0)
        return 0;
    t.row[i].k = k;
    // All three angles are replaced, even when the line gives fewer, so the row never mixes angles
    // from two sources.
    for (int a = 0; a < 3; ++a)
        t.row[i].ang[a] = ang[a];
    return 1;
}

// Row is a template parameter here, unlike in the bond and angle helpers, so that torsion tables
// with different row types can share the code.
template <typename Row, int Cap>
int upsert_torsion(ParamTable<Row, Cap>& t, const char* key, const float* amp)
{
    int i = find_key_row(t, key);
    if (i < 0)
        return 0;
    for (int a = 0; a < 3; ++a)
        t.row[i].v[a] = amp[a];
    return 1;
}

int upsert_vdwpr(const char* key, float radius, float epsilon)
{
    int i = find_key_row(vdwprprm, key);
    if (i < 0)
        return 0;
    vdwprprm.row[i].radius = radius;
    vdwprprm.row[i].epsilon = epsilon;
    return 1;
}

int upsert_opbend(const char* key, float k)
{
    int i = find_key_row(opbendprm, key);
    if (i < 0)
        return 0;
    opbendprm.row[i].k = k;
    return 1;
}

int upsert_strbnd(const char* key, const float* k)
{
    int i = find_key_row(strbndprm, key);
    if (i < 0)
        return 0;
    for (int a = 0; a < 3; ++a)
        strbndprm.row[i].k[a] = k[a];
    return 1;
}

// Charges are keyed by a plain integer type and not by a text key, hence the scan over the rows in
// use. With an empty table the loop does not run and the caller appends.
int upsert_charge(int type, float charge)
{
    for (int i = 0; i < chargeprm.count; ++i) {
        if (chargeprm.row[i].type == type) {
            chargeprm.row[i].charge = charge;
            return 1;
        }
    }
    return 0;
}

// Serves both bond-charge tables, which have the same type; the caller chooses the table and
// builds the combined integer key.
int upsert_bndchrg(ParamTable<BndChrgPrm, MAXBNDCHRGPRM>& t, int key, float incr)
{
    for (int i = 0; i < t.count; ++i) {
        if (t.row[i].key == key) {
            t.row[i].incr = incr;
            return 1;
        }
    }
    return 0;
}

int upsert_dipole(const char* key, float bmom)
{
    int i = find_key_row(dipoleprm, key);
    if (i < 0)
        return 0;
    dipoleprm.row[i].bmom = bmom;
    return 1;
}

// Next free row of a table, or nullptr when it is full.
template <typename Row, int Cap>
Row* next_row(ParamTable<Row, Cap>& t)
{
    return new_param_row(t);
}

// The apply helpers share one scheme: try to overwrite, and append only if no row has the key. A
// full table therefore still accepts changes to rows it holds, and false means that an append
// found no room. Trying the overwrite first is also what keeps a repeated pass from adding the
// same row twice.
template <int Cap>
bool apply_bond(ParamTable<BondPrm, Cap>& t, const ParsedLine& f, const char* key)
{
    if (upsert_bond(t, key, f.rv[0], f.rv[1]))
        return true;
    BondPrm* r = next_row(t);
    if (r == nullptr)
        return false;
    fill_bond_row(*r, f);
    return true;
}

template <int Cap>
bool apply_angle(ParamTable<AnglePrm, Cap>& t, const ParsedLine& f, const char* key)
{
    // rv[0] is the force constant and the angles start at rv[1], so the pointer passed on must
    // skip the first value.
    if (upsert_angle(t, key, f.rv[0], &f.rv[1]))
        return true;
    AnglePrm* r = next_row(t);
    if (r == nullptr)
        return false;
    fill_angle_row(*r, f);
    return true;
}

template <typename Row, int Cap>
bool apply_torsion(ParamTable<Row, Cap>& t, const ParsedLine& f, const char* key, int keep)
{
    if (upsert_torsion(t, key, f.rv))
        return true;
    Row* r = next_row(t);
    if (r == nullptr)
        return false;
    // The pairs as written (at most three), completed with empty ones.
    torsion_terms(f, 4, 6, keep, r->v, r->phase);
    std::memcpy(r->key, key, KEY4);
    return true;
}

// Applies a parsed line whose types passed their test; false when the
// table it would append to is full.
bool apply_line(const AddKeyword& kw, const ParsedLine& f)
{
    // Sized for four types, the longest case. Tables keyed by three or two types copy only KEY3 or
    // KEY2 characters of it into their rows. The key is built for every keyword, although the
    // charge and bond-charge cases search by integer and do not use it.
    char key[KEY4];
    make_type_key(key, f.iv, kw.ntypes);
    switch (kw.id) {
    case AK_BOND: return apply_bond(bondprm, f, key);
    case AK_BOND3: return apply_bond(bond3prm, f, key);
    case AK_BOND4: return apply_bond(bond4prm, f, key);
    case AK_BOND5: return apply_bond(bond5prm, f, key);
    case AK_ANGLE: return apply_angle(angleprm, f, key);
    case AK_ANGLE3: return apply_angle(angle3prm, f, key);
    case AK_ANGLE4: return apply_angle(angle4prm, f, key);
    case AK_ANGLE5: return apply_angle(angle5prm, f, key);
    case AK_TORSION: return apply_torsion(torsionprm, f, key, 6);
    case AK_TORSION4: return apply_torsion(torsion4prm, f, key, 3);
    case AK_TORSION5: return apply_torsion(torsion5prm, f, key, 3);
    case AK_VDWMMFF: store_vdwmmff(f); return true;
    case AK_VDW: {
        // Indexed by type, with no search and no append, so this case cannot run out of room. The
        // index relies on the caller having run types_in_range.
        VdwPrm& v = vdwprm[f.iv[0]];
        v.radius = f.rv[0];
        v.epsilon = f.rv[1];
        v.hbclass = f.iv[1];
        v.hbdonor2 = f.iv[2];   // this file lists the two donor codes the other way round
        v.hbdonor = f.iv[3];
        return true;
    }
    case AK_VDWPR: {
        if (upsert_vdwpr(key, f.rv[0], f.rv[1]))
            return true;
        VdwPrPrm* r = next_row(vdwprprm);
        if (r == nullptr)
            return false;
        fill_vdwpr_row(*r, f);
        return true;
    }
    case AK_OPBEND: {
        if (upsert_opbend(key, f.rv[0]))
            return true;
        OpBendPrm* r = next_row(opbendprm);
        if (r == nullptr)
            return false;
        std::memcpy(r->key, key, KEY4);
        r->k = f.rv[0];
        return true;
    }
    case AK_STRBND: {
        if (upsert_strbnd(key, f.rv))
            return true;
        StrBndPrm* r = next_row(strbndprm);
        if (r == nullptr)
            return false;
        std::memcpy(r->key, key, KEY3);
        for (int a = 0; a < 3; ++a)
            r->k[a] = f.rv[a];
        // Set only on a new row; an overwritten row keeps its class, because upsert_strbnd touches
        // nothing but the three constants.
        r->sbclass = 0;
        return true;
    }
    case AK_CHARGE: {
        if (upsert_charge(f.iv[0], f.rv[0]))
            return true;
        // Capacity is tested before count is raised. The post-increment then hands out the old
        // count as the new row's index, so a refused line leaves the table unchanged.
        if (chargeprm.count >= MAXCHARGEPRM)
            return false;
        ChargePrm& r = chargeprm.row[chargeprm.count++];
        r.type = f.iv[0];
        r.charge = f.rv[0];
        return true;
    }
    case AK_MMFFCHRG: store_mmffchrg(f); return true;
    case AK_BNDCHRG:
    case AK_BNDCHRGDEL: {
        // Must be a reference: a copy would take the new row and be lost on return.
        auto& t = kw.id == AK_BNDCHRG ? bndchrgprm : bndchrgdelprm;
        // Packs both types into one integer in the order written: 12 and 37 give 1237, while 37
        // and 12 give 3712.
        int ikey = f.iv[0] * 100 + f.iv[1];
        if (upsert_bndchrg(t, ikey, f.rv[0]))
            return true;
        BndChrgPrm* r = next_row(t);
        if (r == nullptr)
            return false;
        r->key = ikey;
        r->incr = f.rv[0];
        return true;
    }
    case AK_DIPOLE: {
        if (upsert_dipole(key, f.rv[0]))
            return true;
        DipolePrm* r = next_row(dipoleprm);
        if (r == nullptr)
            return false;
        std::memcpy(r->key, key, KEY2);
        r->bmom = f.rv[0];
        return true;
    }
    }
    // Each AddKw value returns from its own case, so this line is not reached now. An id added
    // without a case would end here and count as applied.
    return true;
}

// The match is exact and case-sensitive. A nullptr result makes the reader pass over the line
// without a message.
const AddKeyword* find_addkeyword(const char* word)
{
    for (const AddKeyword& k : addkeywords)
        if (std::strcmp(k.word, word) == 0)
            return &k;
    return nullptr;
}

// Whole pairs only on torsion lines.
bool fields_complete(const AddKeyword& kw, const ParsedLine& f)
{
    // ni counts the four types as well as the integer of each pair. Two whole pairs give ni = 6
    // and nr = 2, so 6 - 4 == 2 passes; a third amplitude without its integer makes nr = 3 and
    // fails. Bond lines need both the constant and the length.
    switch (kw.id) {
    case AK_BOND:
    case AK_BOND3:
    case AK_BOND4:
    case AK_BOND5: return f.nr == 2;
    case AK_TORSION:
    case AK_TORSION4:
    case AK_TORSION5: return f.ni - 4 == f.nr;
    default: return true;
    }
}

} // namespace

// Opens and closes the file itself, while the reading is left to a function that takes any open
// stream. A file that cannot be opened leads to a warning and an early return, with the tables
// untouched.
Status read_added_constants()
{
    Status st;
    char path[520];
    join_path(addconst_dir, addconst_name, path, sizeof path);
    FILE* fp = std::fopen(path, "rb");
    if (fp == nullptr) {
        // The user's file may have gone since it was chosen; the calculation
        // goes on with the standard constants rather than ending the program.
        char msg[600];
        std::snprintf(msg, sizeof msg, "Unable to open the added constants file %s", path);
        st.warn(msg, "Error");
        log_line("%s\n", msg);
        return st;
    }
    // Merges the reader's messages into this status. The reader does not close fp, so the close
    // belongs here.
    st.take(read_added_constants_stream(fp, path));
    std::fclose(fp);
    return st;
}

// Line by line: a line that cannot be read or names a type above 999 is
// dropped and named (voran.out and one box, or the keyword's own box), the
// others take effect. The file is read again before every calculation, so
// the user is told each time until the file is mended.
Status read_added_constants_stream(FILE* fp, const char* name)
{
    Status said;
    log_line("\nThe Following Added Parameters were read:\n\n");
    LineReport report(name, said, "Error");
    char line[LINE_MAX_CHARS + 1];
    int lineno = 0;
    int cut = 0;
    while (read_line_checked(fp, line, &cut)) {
        // Counted before any test, so that blank lines and lines with other keywords count too and
        // a reported number matches the position in the file.
        ++lineno;
        char word[24] = "";
        const char* rest = first_word(line, word, sizeof word);
        if (rest == nullptr)
            continue;
        const AddKeyword* kw = find_addkeyword(word);
        if (kw == nullptr)
            continue;   // other keywords, "bonddel", "angdel" and "torsiondel" among them
        // Tested only after the keyword is known, so an overlong line with some other keyword is
        // passed over without a report.
        if (cut) {
            report.skip(lineno, word, "line too long");
            continue;
        }
        ParsedLine f;
        ParseStatus st = parse_fields(rest, kw->pattern, f);
        bool bond4or5 = kw->id == AK_BOND4 || kw->id == AK_BOND5;
        // Has to come before fields_complete, which would call nr == 0 malformed. A bond or bond3
        // line without values does take that path.
        if (st == PARSE_OK && bond4or5 && f.nr == 0) {
            // Only the types: reported as bad types, as these tables always were.
            echo_line(*kw, f);
            said.warn(BOND_ERR, "Error");
            continue;
        }
        // Runs only on PARSE_OK, so an earlier and more specific parse error is not replaced.
        if (st == PARSE_OK && !fields_complete(*kw, f))
            st = PARSE_MALFORMED;
        if (st != PARSE_OK) {
            report.skip(lineno, word, parse_status_text(st));
            continue;
        }
        // Precedes the range test, so the log also shows the values of a line that is then refused
        // for its types.
        echo_line(*kw, f);
        if (!types_in_range(f, kw->ntypes)) {
            if (kw->typeerror != nullptr)
                said.warn(kw->typeerror, "Error");
            else
                report.skip(lineno, word, parse_status_text(PARSE_BADTYPE));
            continue;
        }
        // Only an append can fail here. The line has already been echoed by then, so the log shows
        // it although the table did not take it.
        if (!apply_line(*kw, f))
            report.skip(lineno, word, "table full");
    }
    // Runs after the whole file because any line may have appended a row, and it runs even when
    // some lines were skipped.
    build_param_indexes();
    report.finish();
    return said;
}
