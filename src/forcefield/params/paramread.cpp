// Reader of the force-field parameter files: keyword lines into the parameter
// tables, unit constants and descriptors, with the table limits, the summary
// and a report of every line that cannot be stored.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "base/fileio.h"
#include "base/linereader.h"
#include "forcefield/ffield.h"
#include "forcefield/params/estimated.h"
#include "forcefield/params/params.h"
#include "forcefield/params/paramparse.h"
#include "forcefield/params/paramimage.h"
#include "forcefield/params/paramindex.h"
#include "base/filestate.h"

namespace {

constexpr const char* READ_CAPTION = "Read Parameter";

ParamReadEffects read_effects;   // of the read under way, then of the last one

enum Kw {
    KW_FORCEFIELD, KW_UNIT, KW_DIELECTRIC, KW_VDWTYPE, KW_RADIUSTYPE, KW_RADIUSSIZE,
    KW_RADIUSRULE, KW_EPSILONRULE,
    KW_ATOM, KW_ATOMOPLS,
    KW_BOND, KW_BOND3, KW_BOND4, KW_BOND5, KW_BONDDEL,
    KW_ELECTROI, KW_ELECTROJ,
    KW_PIATOM, KW_PIBOND, KW_PIBONDSPEC, KW_PICORRECT, KW_PIANGLE,
    KW_DIPOLE, KW_CHARGE, KW_MMFFCHRG, KW_OPLSCHRG, KW_AMBERCHRG, KW_BNDCHRG, KW_BNDCHRGDEL,
    KW_VDW, KW_VDWMMFF,
    KW_TORSION, KW_TORSION4, KW_TORSION5, KW_TORSIONDEL, KW_PITORSION, KW_IMPTORS, KW_IMPROPER,
    KW_UREYBRAD, KW_ANGLEF,
    KW_ANGLE, KW_ANGLE3, KW_ANGLE4, KW_ANGLE5, KW_ANGDEL, KW_ANGDEL2, KW_ANG3DEL, KW_ANG4DEL,
    KW_OPBEND, KW_STRBND, KW_ANGANG, KW_STRTORS, KW_VDWPR, KW_BDHF, KW_EVHF, KW_PIHF,
    KW_MMFFPROP, KW_BONDBADGER, KW_ANGLEDEF,
};

// Field patterns (see paramparse.h): T type 0..999, i int, r real, wN word of
// at most N characters, D description, N heat-of-formation name, R residue
// name; fields after '|' may be missing and then read as 0.
struct Keyword {
    const char* word;
    Kw id;
    const char* pattern;
    int sub;             // unit index, pi-bond special table, ...
};

const Keyword keywords[] = {
    {"forcefield", KW_FORCEFIELD, "w31", 0},
    {"bondunit", KW_UNIT, "r", 0},
    {"bond-cubic", KW_UNIT, "r", 1},
    {"bond-quartic", KW_UNIT, "r", 2},
    {"angleunit", KW_UNIT, "r", 3},
    {"angle-cubic", KW_UNIT, "r", 4},
    {"angle-quartic", KW_UNIT, "r", 5},
    {"angle-pentic", KW_UNIT, "r", 6},
    {"angle-sextic", KW_UNIT, "r", 7},
    {"str-bndunit", KW_UNIT, "r", 8},
    {"ang-angunit", KW_UNIT, "r", 9},
    {"torsionunit", KW_UNIT, "r", 10},
    {"str-torunit", KW_UNIT, "r", 11},
    {"vdw-14-scale", KW_UNIT, "r", 12},
    {"a-expterm", KW_UNIT, "r", 13},
    {"b-expterm", KW_UNIT, "r", 14},
    {"c-expterm", KW_UNIT, "r", 15},
    {"chg-14-scale", KW_UNIT, "r", 16},
    {"chg-13-scale", KW_UNIT, "r", 17},
    {"dielectric", KW_DIELECTRIC, "r", 0},
    {"vdwtype", KW_VDWTYPE, "w19", 0},
    {"radiustype", KW_RADIUSTYPE, "w19", 0},
    {"radiussize", KW_RADIUSSIZE, "w19", 0},
    {"radiusrule", KW_RADIUSRULE, "w19", 0},
    {"epsilonrule", KW_EPSILONRULE, "w19", 0},
    {"atom", KW_ATOM, "Tw3Diriiiii", 0},
    {"atomopls", KW_ATOMOPLS, "iTw3Diri", 0},
    {"bond", KW_BOND, "TTrr", 0},
    {"bond3", KW_BOND3, "TTrr", 0},
    {"bond4", KW_BOND4, "TTrr", 0},
    {"bond5", KW_BOND5, "TTrr", 0},
    {"bonddel", KW_BONDDEL, "TTrr", 0},
    {"electroi", KW_ELECTROI, "iiir", 0},
    {"electroj", KW_ELECTROJ, "iiir", 0},
    {"piatom", KW_PIATOM, "Trrrrrrrri", 0},
    {"pibond", KW_PIBOND, "TTrrrrrr", 0},
    {"pibond44i", KW_PIBONDSPEC, "TTrrrrrr", PIB_44I},
    {"pibond45i", KW_PIBONDSPEC, "TTrrrrrr", PIB_45I},
    {"pibond46i", KW_PIBONDSPEC, "TTrrrrrr", PIB_46I},
    {"pibond55i", KW_PIBONDSPEC, "TTrrrrrr", PIB_55I},
    {"pibond56i", KW_PIBONDSPEC, "TTrrrrrr", PIB_56I},
    {"pibond66i", KW_PIBONDSPEC, "TTrrrrrr", PIB_66I},
    {"pibond44o", KW_PIBONDSPEC, "TTrrrrrr", PIB_44O},
    {"pibond45o", KW_PIBONDSPEC, "TTrrrrrr", PIB_45O},
    {"pibond46o", KW_PIBONDSPEC, "TTrrrrrr", PIB_46O},
    {"pibond55o", KW_PIBONDSPEC, "TTrrrrrr", PIB_55O},
    {"pibond56o", KW_PIBONDSPEC, "TTrrrrrr", PIB_56O},
    {"pibond66o", KW_PIBONDSPEC, "TTrrrrrr", PIB_66O},
    {"pibond40", KW_PIBONDSPEC, "TTrrrrrr", PIB_40},
    {"pibond50", KW_PIBONDSPEC, "TTrrrrrr", PIB_50},
    {"pibond60", KW_PIBONDSPEC, "TTrrrrrr", PIB_60},
    {"picorrect", KW_PICORRECT, "rrrr", 0},
    {"piangle", KW_PIANGLE, "TTTrr|rr", 0},
    {"dipole", KW_DIPOLE, "TTr", 0},
    {"charge", KW_CHARGE, "Tr", 0},
    {"mmffchrg", KW_MMFFCHRG, "Trrr", 0},
    {"oplschrg", KW_OPLSCHRG, "Trw24", 0},
    {"amberchrg", KW_AMBERCHRG, "irw3R", 0},
    {"bndchrg", KW_BNDCHRG, "TTr", 0},
    {"bndchrgdel", KW_BNDCHRGDEL, "TTr", 0},
    {"vdw", KW_VDW, "Trr|iii", 0},
    {"vdwmmff", KW_VDWMMFF, "Trrrrw1", 0},
    {"torsion", KW_TORSION, "TTTT|riririririri", 0},
    {"torsion4", KW_TORSION4, "TTTT|riririririri", 0},
    {"torsion5", KW_TORSION5, "TTTT|riririririri", 0},
    {"torsiondel", KW_TORSIONDEL, "iTTTT|riririririri", 0},
    {"pitorsion", KW_PITORSION, "TTTT|ririri", 0},
    {"imptors", KW_IMPTORS, "TTTT|ririri", 0},
    {"improper", KW_IMPROPER, "TTTTrr", 0},
    {"ureybrad", KW_UREYBRAD, "TTTrr", 0},
    {"anglef", KW_ANGLEF, "TTTrrrrrrrr", 0},
    {"angle", KW_ANGLE, "TTTrr|rr", 0},
    {"angle3", KW_ANGLE3, "TTTrr|rr", 0},
    {"angle4", KW_ANGLE4, "TTTrr|rr", 0},
    {"angle5", KW_ANGLE5, "TTTrr|rr", 0},
    {"angdel", KW_ANGDEL, "TTTrr|rr", 0},
    {"angdel2", KW_ANGDEL2, "TTTrr|rr", 0},
    {"ang3del", KW_ANG3DEL, "TTTrr|rr", 0},
    {"ang4del", KW_ANG4DEL, "TTTrr|rr", 0},
    {"opbend", KW_OPBEND, "TTTTr", 0},
    {"strbnd", KW_STRBND, "TTTrrr|i", 0},
    {"angang", KW_ANGANG, "Trrr", 0},
    {"strtors", KW_STRTORS, "TTr", 0},
    {"vdwpr", KW_VDWPR, "TTrr", 0},
    {"BDHF", KW_BDHF, "TTNrrr", 0},
    {"EVHF", KW_EVHF, "iTTTTNrr", 0},
    {"PIHF", KW_PIHF, "TTNrrrr", 0},
    {"mmffprop", KW_MMFFPROP, "Tiiiiiii|i", 0},
    {"bondbadger", KW_BONDBADGER, "iirr", 0},
    {"angledef", KW_ANGLEDEF, "iTr", 0},
};

double* const unit_fields[] = {
    &ffunits.bondunit, &ffunits.bond_cubic, &ffunits.bond_quartic, &ffunits.angleunit,
    &ffunits.angle_cubic, &ffunits.angle_quartic, &ffunits.angle_pentic, &ffunits.angle_sextic,
    &ffunits.strbndunit, &ffunits.angangunit, &ffunits.torsionunit, &ffunits.strtorunit,
    &ffunits.vdw14scale, &ffunits.aexpterm, &ffunits.bexpterm, &ffunits.cexpterm,
    &ffunits.chg14scale, &ffunits.chg13scale,
};

// Box text (nullptr: no box) and output line of a table found full.
struct LimitText {
    const char* box;
    const char* out;
};

LimitText limit_text(Kw id)
{
    switch (id) {
    case KW_ATOM:
    case KW_ATOMOPLS:
        return {"Error - Too many atom types", "Maximum number of atom types exceeded. Others will be ignored\n"};
    case KW_BOND:
        return {"Error - Too many bond constants", "Maximum number of bond constants exceeded. Others will be ignored\n"};
    case KW_BOND3:
        return {"Error - Too many bond3 constants", "Maximum number of bond3 constants exceeded. Others will be ignored\n"};
    case KW_BOND4:
        return {"Error - Too many bond4 constants", "Maximum number of bond4 constants exceeded. Others will be ignored\n"};
    case KW_BOND5:
        return {"Error - Too many bond5 constants", "Maximum number of bond5 constants exceeded. Others will be ignored\n"};
    case KW_BONDDEL:
        return {"Error - Too many delocalized bond constants",
                "Maximum number of delocalized bond constants exceeded. Others will be ignored\n"};
    case KW_PIATOM:
        return {"Error - Too many piatom constants", "Maximum number of piatom constants exceeded. Others will be ignored\n"};
    case KW_DIPOLE:
        return {"Error - Too many bond dipoles", "Maximum number of bond dipole constants exceeded. Others will be ignored\n"};
    case KW_CHARGE:
    case KW_MMFFCHRG:
        return {"Error - Too many atom charges", "Maximum number of atom charge constants exceeded. Others will be ignored\n"};
    case KW_OPLSCHRG:
        return {"Error - Too many opls charges", "Maximum number of opls charge constants exceeded. Others will be ignored\n"};
    case KW_AMBERCHRG:
        return {"Error - Too many amber charges", "Maximum number of amber charge constants exceeded. Others will be ignored\n"};
    case KW_BNDCHRG:
    case KW_BNDCHRGDEL:
        return {"Error - Too many bond charges", "Maximum number of bond charge constants exceeded. Others will be ignored\n"};
    case KW_VDW:
    case KW_VDWMMFF:
        return {"Error - Too many vdw constants", "Maximum number of vdw constants exceeded. Others will be ignored\n"};
    case KW_TORSION:
        return {"Error - Too many torsion constants", "Maximum number of torsion constants exceeded. Others will be ignored\n"};
    case KW_TORSION4:
        return {"Error - Too many torsion 4 constants", "Maximum number of torsion 4 constants exceeded. Others will be ignored\n"};
    case KW_TORSION5:
        return {"Error - Too many torsion 5 constants", "Maximum number of torsion 5 constants exceeded. Others will be ignored\n"};
    case KW_TORSIONDEL:
        return {"Error - Too many delocalized torsion  constants",
                "Maximum number of delocalized torsion  constants exceeded. Others will be ignored\n"};
    case KW_IMPTORS:
    case KW_IMPROPER:
        return {"Error - Too many improper torsion constants",
                "Maximum number of improper torsion constants exceeded. Others will be ignored\n"};
    case KW_UREYBRAD:
        return {"Error - Too many UreyBrad constants", "Maximum number of ureybradley constants exceeded. Others will be ignored\n"};
    case KW_ANGLE:
        return {"Error - Too many angle constants", "Maximum number of angle constants exceeded. Others will be ignored\n"};
    case KW_ANGLE3:
        return {"Error - Too many angle 3 constants", "Maximum number of angle 3 constants exceeded. Others will be ignored\n"};
    case KW_ANGLE4:
        return {"Error - Too many angle 4 constants", "Maximum number of angle 4 constants exceeded. Others will be ignored\n"};
    case KW_ANGLE5:
        return {"Error - Too many angle 5 constants", "Maximum number of angle 5 constants exceeded. Others will be ignored\n"};
    case KW_ANGDEL:
    case KW_ANGDEL2:
    case KW_ANG3DEL:
    case KW_ANG4DEL:
        return {"Error - Too many delocalized angle constants",
                "Maximum number of delocalized angle constants exceeded. Others will be ignored\n"};
    case KW_OPBEND:
        return {"Error - Too many out of plane bending constants",
                "Maximum number of out of plane bend constants exceeded. Others will be ignored\n"};
    case KW_STRBND:
        return {"Error - Too many str bend constants", "Maximum number of str bend constants exceeded. Others will be ignored\n"};
    case KW_ANGANG:
        return {"Error - Too many ang ang constants", "Maximum number of ang ang constants exceeded. Others will be ignored\n"};
    case KW_STRTORS:
        return {"Error - Too many str tor constants", "Maximum number of str tor constants exceeded. Others will be ignored\n"};
    case KW_VDWPR:
        return {"Error - Too many vdwpr constants", "Maximum number of vdwpr constants exceeded. Others will be ignored\n"};
    case KW_BDHF:
        return {nullptr, "Maximum number of BDHF constants exceeded. Others will be ignored\n"};
    case KW_EVHF:
        return {nullptr, "Maximum number of EVHF constants exceeded. Others will be ignored\n"};
    case KW_PIHF:
        return {nullptr, "Maximum number of PIHF constants exceeded. Others will be ignored\n"};
    default:
        return {nullptr, nullptr};
    }
}

// Row count against capacity for the tables whose fullness ends the reading;
// -1 for the keywords without such a test.
int limit_room(Kw id)
{
    auto room = [](int count, int cap) { return count >= cap ? 0 : 1; };
    switch (id) {
    case KW_ATOM:
    case KW_ATOMOPLS: return room(ntypes, MAXPRMTYPE);
    case KW_BOND: return room(bondprm.count, bondprm.capacity);
    case KW_BOND3: return room(bond3prm.count, bond3prm.capacity);
    case KW_BOND4: return room(bond4prm.count, bond4prm.capacity);
    case KW_BOND5: return room(bond5prm.count, bond5prm.capacity);
    case KW_BONDDEL: return room(bonddelprm.count, bonddelprm.capacity);
    case KW_PIATOM: return room(piatomprm.count, piatomprm.capacity);
    case KW_DIPOLE: return room(dipoleprm.count, dipoleprm.capacity);
    case KW_CHARGE:
    case KW_MMFFCHRG: return room(chargeprm.count, MAXCHARGEPRM);
    case KW_OPLSCHRG: return room(oplschrgprm.count, oplschrgprm.capacity);
    case KW_AMBERCHRG: return room(amberchrgprm.count, amberchrgprm.capacity);
    case KW_BNDCHRG: return room(bndchrgprm.count, bndchrgprm.capacity);
    case KW_BNDCHRGDEL: return room(bndchrgdelprm.count, bndchrgdelprm.capacity);
    case KW_VDW:
    case KW_VDWMMFF: return room(nvdw, MAXPRMTYPE);
    case KW_TORSION: return room(torsionprm.count, torsionprm.capacity);
    case KW_TORSION4: return room(torsion4prm.count, torsion4prm.capacity);
    case KW_TORSION5: return room(torsion5prm.count, torsion5prm.capacity);
    case KW_TORSIONDEL: return room(torsiondelprm.count, torsiondelprm.capacity) && room(torsiondel2prm.count, torsiondel2prm.capacity);
    case KW_IMPTORS:
    case KW_IMPROPER: return room(improperprm.count, improperprm.capacity);
    case KW_UREYBRAD: return room(ureybradprm.count, ureybradprm.capacity);
    case KW_ANGLE: return room(angleprm.count, angleprm.capacity);
    case KW_ANGLE3: return room(angle3prm.count, angle3prm.capacity);
    case KW_ANGLE4: return room(angle4prm.count, angle4prm.capacity);
    case KW_ANGLE5: return room(angle5prm.count, angle5prm.capacity);
    case KW_ANGDEL: return room(angdelprm.count, angdelprm.capacity);
    case KW_ANGDEL2: return room(angdel2prm.count, angdel2prm.capacity);
    case KW_ANG3DEL: return room(ang3delprm.count, ang3delprm.capacity);
    case KW_ANG4DEL: return room(ang4delprm.count, ang4delprm.capacity);
    case KW_OPBEND: return room(opbendprm.count, opbendprm.capacity);
    case KW_STRBND: return room(strbndprm.count, strbndprm.capacity);
    case KW_ANGANG: return room(angangprm.count, angangprm.capacity);
    case KW_STRTORS: return room(strtorsprm.count, strtorsprm.capacity);
    case KW_VDWPR: return room(vdwprprm.count, vdwprprm.capacity);
    case KW_BDHF: return room(hfprm.bond.count, hfprm.bond.capacity);
    case KW_EVHF: return room(hfprm.strct.count, hfprm.strct.capacity);
    case KW_PIHF: return room(hfprm.pi.count, hfprm.pi.capacity);
    default: return -1;
    }
}

// Room in the tables the format gives no limit test: a full one refuses the
// line (reported) and the reading goes on.
int unbounded_room(Kw id, int sub)
{
    switch (id) {
    case KW_ELECTROI: return electroprm.itab.count < electroprm.itab.capacity;
    case KW_ELECTROJ: return electroprm.jtab.count < electroprm.jtab.capacity;
    case KW_PIBOND: return pibondprm.count < pibondprm.capacity;
    case KW_PIBONDSPEC: return pibondspecprm[sub].count < pibondspecprm[sub].capacity;
    case KW_PIANGLE: return piangleprm.count < piangleprm.capacity;
    case KW_PITORSION: return pitorsionprm.count < pitorsionprm.capacity;
    case KW_ANGLEF: return anglefprm.count < anglefprm.capacity;
    case KW_BONDBADGER: return mmffrules.nbadger < MAXBADGERPRM;
    default: return 1;
    }
}

int forcefield_code(const char* name)
{
    struct Name {
        const char* word;
        int code;
    };
    static const Name names[] = {
        {"AMBER95", FF_AMBER},   {"QFX", FF_QFX},          {"MM2-1991", FF_MM2TEST},
        {"MM2-PLUS", FF_MM2TEST}, {"MM3-1992", FF_MM3},    {"MM3-1996", FF_MM3},
        {"CHARMM22-PROTEIN", FF_CHARMM22}, {"MMFF94", FF_MMFF94}, {"OPLSAA", FF_OPLSAA},
        {"OPLSUA", FF_OPLSUA},
    };
    for (const Name& n : names)
        if (std::strcmp(n.word, name) == 0)
            return n.code;
    return FF_OTHER;
}

void key2(char* out, int a, int b)
{
    const int t[2] = {a, b};
    make_type_key(out, t, 2);
}

void key3(char* out, int a, int b, int c)
{
    const int t[3] = {a, b, c};
    make_type_key(out, t, 3);
}

void key4(char* out, const int* t) { make_type_key(out, t, 4); }

int residue_code(const char* name)
{
    struct Res {
        const char* name;
        int code;
    };
    static const Res residues[] = {
        {"Glycine", 9},        {"Alanine", 1},        {"Valine", 21},        {"Leucine", 12},
        {"Isoleucine", 11},    {"Serine", 17},        {"Threonine", 18},     {"Cysteine (-SH", 5},
        {"Cystine (-SS", 6},   {"Proline", 16},       {"Phenylalanine", 15}, {"Tyrosine", 20},
        {"Tryptophan", 19},    {"Histidine", 39},     {"Histidine (HD", 10}, {"Histidine (HE", 38},
        {"Aspartic Acid", 4},  {"Asparagine", 3},     {"Glutamic Acid", 8},  {"Glutamine", 7},
        {"Methionine", 14},    {"Lysine", 13},        {"Arginine", 2},
    };
    for (const Res& r : residues)
        if (std::strcmp(r.name, name) == 0)
            return r.code;
    return 31;
}

// Cuts a 25-character residue name after its last letter among positions 2 to 25.
void cut_residue_name(char* name)
{
    for (int i = 24; i >= 1; --i) {
        if (std::isalpha(static_cast<unsigned char>(name[i]))) {
            name[i + 1] = '\0';
            return;
        }
    }
}

template <typename Row, int Cap>
Row& append_row(ParamTable<Row, Cap>& t)
{
    // Callers test the room first; this guards the index all the same.
    Row* r = new_param_row(t);
    if (r == nullptr)
        std::abort();
    return *r;
}

template <int Cap>
void append_bond(ParamTable<BondPrm, Cap>& t, const ParsedLine& f)
{
    fill_bond_row(append_row(t), f);
}

template <int Cap>
void append_angle(ParamTable<AnglePrm, Cap>& t, const ParsedLine& f)
{
    fill_angle_row(append_row(t), f);
}

template <int Cap>
void append_torsion3(ParamTable<Torsion3Prm, Cap>& t, const ParsedLine& f, int firsttype, int sortcount)
{
    Torsion3Prm& r = append_row(t);
    torsion_terms(f, firsttype + 4, sortcount, 3, r.v, r.phase);
    key4(r.key, &f.iv[firsttype]);
}

template <int Cap>
void append_pibond(ParamTable<PiBondPrm, Cap>& t, const ParsedLine& f)
{
    PiBondPrm& r = append_row(t);
    key2(r.key, f.iv[0], f.iv[1]);
    for (int k = 0; k < 6; ++k)
        r.p[k] = f.rv[k];
}

template <typename Row, int Cap>
void append_bndchrg(ParamTable<Row, Cap>& t, const ParsedLine& f)
{
    Row& r = append_row(t);
    r.key = f.iv[0] * 100 + f.iv[1];
    r.incr = f.rv[0];
}

// Stores one parsed line.
// A row whose note after '!' begins with "estimated" is flagged in its table
// (the row just stored, the last of the table).
void note_estimated(const Keyword& kw, const char* rest)
{
    const char* bang = std::strchr(rest, '!');
    if (bang == nullptr)
        return;
    const char* p = bang + 1;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (std::strncmp(p, "estimated", 9) != 0)
        return;
    switch (kw.id) {
    case KW_BOND: mark_row_estimated(EST_BOND, bondprm.count - 1); break;
    case KW_BOND3: mark_row_estimated(EST_BOND3, bond3prm.count - 1); break;
    case KW_BOND4: mark_row_estimated(EST_BOND4, bond4prm.count - 1); break;
    case KW_ANGLE: mark_row_estimated(EST_ANGLE, angleprm.count - 1); break;
    case KW_ANGLE3: mark_row_estimated(EST_ANGLE3, angle3prm.count - 1); break;
    case KW_ANGLE4: mark_row_estimated(EST_ANGLE4, angle4prm.count - 1); break;
    case KW_TORSION: mark_row_estimated(EST_TORSION, torsionprm.count - 1); break;
    case KW_OPLSCHRG: mark_row_estimated(EST_OPLSCHRG, oplschrgprm.count - 1); break;
    default: break;
    }
}

// One of the van der Waals words, noted as set by this read.
void set_word(char (&word)[20], const char* value, int bit)
{
    copy_field(word, sizeof word, value);
    read_effects.vdw_words |= bit;
}

void store_line(const Keyword& kw, ParsedLine& f)
{
    switch (kw.id) {
    case KW_FORCEFIELD:
        copy_field(ffname, sizeof ffname, f.sv[0]);
        ffchoice.ffparm = forcefield_code(ffname);
        read_effects.forcefield = ffchoice.ffparm;
        read_effects.vdw_words |= 32;
        break;
    case KW_UNIT:
        *unit_fields[kw.sub] = static_cast<double>(f.rv[0]);
        break;
    case KW_DIELECTRIC:
        if (ffchoice.dielc_user == 0)
            ffchoice.dielectric = static_cast<double>(f.rv[0]);
        read_effects.dielectric = 1;
        read_effects.dielectric_value = static_cast<double>(f.rv[0]);
        break;
    case KW_VDWTYPE:
        copy_field(vdwtype, sizeof vdwtype, f.sv[0]);
        read_effects.vdw_words |= 1;
        if (std::strcmp(vdwtype, "LENNARD-JONES") == 0)
            ffterms.use_lj = read_effects.use_lj = 1;
        else if (std::strcmp(vdwtype, "BUCKINGHAM") == 0)
            ffterms.use_buck = read_effects.use_buck = 1;
        else if (std::strcmp(vdwtype, "BUFFERED-14-7") == 0)
            ffterms.use_mmffvdw = read_effects.use_mmffvdw = 1;
        else if (std::strcmp(vdwtype, "BGAUSSIAN") == 0)
            ffterms.use_bgauss = read_effects.use_bgauss = 1;
        break;
    case KW_RADIUSTYPE: set_word(radiustype, f.sv[0], 2); break;
    case KW_RADIUSSIZE: set_word(radiussize, f.sv[0], 4); break;
    case KW_RADIUSRULE: set_word(radiusrule, f.sv[0], 8); break;
    case KW_EPSILONRULE: set_word(epsilonrule, f.sv[0], 16); break;
    case KW_ATOM: {
        AtomPrm& a = atomprm[f.iv[0]];
        a.type = f.iv[0];
        copy_field(a.symbol, sizeof a.symbol, f.sv[0]);
        copy_field(a.description, sizeof a.description, f.sv[1]);
        a.atnum = f.iv[1];
        a.mass = f.rv[0];
        a.valence = f.iv[2];
        a.aux = f.iv[3];
        a.tclass = f.iv[4];
        a.eqclass = f.iv[5];
        a.oplsclass = f.iv[6];
        ++ntypes;
        break;
    }
    case KW_ATOMOPLS: {
        AtomPrm& a = atomprm[f.iv[1]];
        a.type = f.iv[1];
        copy_field(a.symbol, sizeof a.symbol, f.sv[0]);
        copy_field(a.description, sizeof a.description, f.sv[1]);
        a.atnum = f.iv[2];
        a.mass = f.rv[0];
        a.oplsclass = f.iv[0];
        ++ntypes;
        break;
    }
    case KW_BOND: append_bond(bondprm, f); break;
    case KW_BOND3: append_bond(bond3prm, f); break;
    case KW_BOND4: append_bond(bond4prm, f); break;
    case KW_BOND5: append_bond(bond5prm, f); break;
    case KW_BONDDEL: append_bond(bonddelprm, f); break;
    case KW_ELECTROI:
    case KW_ELECTROJ: {
        ElectroPrm& r = append_row(kw.id == KW_ELECTROI ? electroprm.itab : electroprm.jtab);
        r.lead = f.iv[0];
        r.key = f.iv[1];
        r.cls = f.iv[2];
        r.corr = f.rv[0];
        break;
    }
    case KW_PIATOM: {
        PiAtomPrm& r = append_row(piatomprm);
        r.type = f.iv[0];
        for (int k = 0; k < 8; ++k)
            r.p[k] = f.rv[k];
        r.nval = f.iv[1];
        break;
    }
    case KW_PIBOND:
        append_pibond(pibondprm, f);
        pibond_present[0] = 1;
        break;
    case KW_PIBONDSPEC:
        append_pibond(pibondspecprm[kw.sub], f);
        pibond_present[1 + kw.sub] = 1;
        break;
    case KW_PICORRECT:
        for (int k = 0; k < 4; ++k)
            picorrect[k] = f.rv[k];
        break;
    case KW_PIANGLE: append_angle(piangleprm, f); break;
    case KW_DIPOLE: {
        DipolePrm& r = append_row(dipoleprm);
        key2(r.key, f.iv[0], f.iv[1]);
        r.bmom = f.rv[0];
        break;
    }
    case KW_CHARGE: {
        ChargePrm& r = chargeprm.row[chargeprm.count++];
        r.type = f.iv[0];
        r.charge = f.rv[0];
        break;
    }
    case KW_MMFFCHRG: store_mmffchrg(f); break;
    case KW_MMFFPROP: {
        MmffTypeProp& m = mmffrules.prop[static_cast<std::size_t>(f.iv[0])];
        m.set = 1;
        m.crd = f.iv[1];
        m.val = f.iv[2];
        m.pilp = f.iv[3];
        m.mltb = f.iv[4];
        m.arom = f.iv[5];
        m.lin = f.iv[6];
        m.sbmb = f.iv[7];
        m.eq3 = f.iv[8];
        break;
    }
    case KW_BONDBADGER: {
        BadgerPrm& r = mmffrules.badger[static_cast<std::size_t>(mmffrules.nbadger++)];
        r.z1 = std::min(f.iv[0], f.iv[1]);
        r.z2 = std::max(f.iv[0], f.iv[1]);
        r.r0 = f.rv[0];
        r.kb = f.rv[1];
        break;
    }
    case KW_ANGLEDEF:
        // An angle type outside MMFF's nine is not one of its rows.
        if (f.iv[0] >= 0 && f.iv[0] < NMMFFANGLETYPES)
            mmffrules.angdef[static_cast<std::size_t>(f.iv[0])][static_cast<std::size_t>(f.iv[1])] = f.rv[0];
        break;
    case KW_OPLSCHRG: {
        OplsChrgPrm& r = append_row(oplschrgprm);
        r.type = f.iv[0];
        r.charge = f.rv[0];
        copy_field(r.pattern, sizeof r.pattern, f.sv[0]);
        break;
    }
    case KW_AMBERCHRG: {
        AmberChrgPrm& r = append_row(amberchrgprm);
        r.lead = f.iv[0];
        r.charge = f.rv[0];
        copy_field(r.atname, sizeof r.atname, f.sv[0]);
        cut_residue_name(f.sv[1]);
        r.rescode = residue_code(f.sv[1]);
        break;
    }
    case KW_BNDCHRG: append_bndchrg(bndchrgprm, f); break;
    case KW_BNDCHRGDEL: append_bndchrg(bndchrgdelprm, f); break;
    case KW_VDW: {
        VdwPrm& v = vdwprm[f.iv[0]];
        v.radius = f.rv[0];
        v.epsilon = f.rv[1];
        v.hbclass = f.iv[1];
        v.hbdonor = f.iv[2];
        v.hbdonor2 = f.iv[3];
        ++nvdw;
        break;
    }
    case KW_VDWMMFF:
        store_vdwmmff(f);
        ++nvdw;
        break;
    case KW_TORSION: {
        TorsionPrm& r = append_row(torsionprm);
        torsion_terms(f, 4, 6, 6, r.v, r.phase);
        key4(r.key, &f.iv[0]);
        break;
    }
    case KW_TORSION4: append_torsion3(torsion4prm, f, 0, 6); break;
    case KW_TORSION5: append_torsion3(torsion5prm, f, 0, 6); break;
    case KW_TORSIONDEL:
        // The leading number is MMFF's torsion type: 2 (a delocalised outer
        // bond) has a table of its own; any other value is the delocalised one.
        if (f.iv[0] == 2)
            append_torsion3(torsiondel2prm, f, 1, 6);
        else
            append_torsion3(torsiondelprm, f, 1, 6);
        break;
    case KW_PITORSION: append_torsion3(pitorsionprm, f, 0, 3); break;
    case KW_IMPTORS: {
        ImproperPrm& r = append_row(improperprm);
        torsion_terms(f, 4, 3, 3, r.v, r.phase);
        key4(r.key, &f.iv[0]);
        break;
    }
    case KW_IMPROPER: {
        ImproperPrm& r = append_row(improperprm);
        key4(r.key, &f.iv[0]);
        r.k = f.rv[0];
        r.phi0 = f.rv[1];
        break;
    }
    case KW_UREYBRAD: {
        UreyBradPrm& r = append_row(ureybradprm);
        key3(r.key, f.iv[0], f.iv[1], f.iv[2]);
        r.k = f.rv[0];
        r.dist = f.rv[1];
        break;
    }
    case KW_ANGLEF: {
        AngleFPrm& r = append_row(anglefprm);
        key3(r.key, f.iv[0], f.iv[1], f.iv[2]);
        for (int k = 0; k < 8; ++k)
            r.c[k] = f.rv[k];
        break;
    }
    case KW_ANGLE: append_angle(angleprm, f); break;
    case KW_ANGLE3: append_angle(angle3prm, f); break;
    case KW_ANGLE4: append_angle(angle4prm, f); break;
    case KW_ANGLE5: append_angle(angle5prm, f); break;
    case KW_ANGDEL: append_angle(angdelprm, f); break;
    case KW_ANGDEL2: append_angle(angdel2prm, f); break;
    case KW_ANG3DEL: append_angle(ang3delprm, f); break;
    case KW_ANG4DEL: append_angle(ang4delprm, f); break;
    case KW_OPBEND: {
        OpBendPrm& r = append_row(opbendprm);
        key4(r.key, &f.iv[0]);
        r.k = f.rv[0];
        break;
    }
    case KW_STRBND: {
        StrBndPrm& r = append_row(strbndprm);
        key3(r.key, f.iv[0], f.iv[1], f.iv[2]);
        for (int k = 0; k < 3; ++k)
            r.k[k] = f.rv[k];
        r.sbclass = f.iv[3];
        break;
    }
    case KW_ANGANG: {
        AngAngPrm& r = append_row(angangprm);
        r.type = f.iv[0];
        for (int k = 0; k < 3; ++k)
            r.k[k] = f.rv[k];
        break;
    }
    case KW_STRTORS: {
        StrTorsPrm& r = append_row(strtorsprm);
        key2(r.key, f.iv[0], f.iv[1]);
        r.k = f.rv[0];
        break;
    }
    case KW_VDWPR: fill_vdwpr_row(append_row(vdwprprm), f); break;
    case KW_BDHF: {
        BdhfPrm& r = append_row(hfprm.bond);
        r.key = f.iv[0] * 100 + f.iv[1];
        copy_field(r.name, sizeof r.name, f.sv[0]);
        for (int k = 0; k < 3; ++k)
            r.v[k] = f.rv[k];
        break;
    }
    case KW_EVHF: {
        EvhfPrm& r = append_row(hfprm.strct);
        r.lead = f.iv[0];
        key4(r.key, &f.iv[1]);
        copy_field(r.name, sizeof r.name, f.sv[0]);
        r.v[0] = f.rv[0];
        r.v[1] = f.rv[1];
        break;
    }
    case KW_PIHF: {
        PihfPrm& r = append_row(hfprm.pi);
        r.key = f.iv[0] * 100 + f.iv[1];
        copy_field(r.name, sizeof r.name, f.sv[0]);
        for (int k = 0; k < 4; ++k)
            r.v[k] = f.rv[k];
        break;
    }
    }
}

// Torsion-like lines carry whole pairs only: an amplitude without its
// periodicity is a malformed line.
bool pairs_complete(const Keyword& kw, const ParsedLine& f)
{
    switch (kw.id) {
    case KW_TORSION:
    case KW_TORSION4:
    case KW_TORSION5:
    case KW_PITORSION:
    case KW_IMPTORS: return f.ni - 4 == f.nr;
    case KW_TORSIONDEL: return f.ni - 5 == f.nr;
    default: return true;
    }
}

// Every line's first word is looked up, comments included; a hash keeps
// that cheap for the long files.
const Keyword* find_keyword(const char* word)
{
    static const std::unordered_map<std::string_view, const Keyword*> index = [] {
        std::unordered_map<std::string_view, const Keyword*> m;
        for (const Keyword& k : keywords)
            m.emplace(k.word, &k);
        return m;
    }();
    auto it = index.find(word);
    return it == index.end() ? nullptr : it->second;
}

} // namespace

void print_param_summary()
{
    std::printf(" field : %s\n", ffname);
    std::printf(" Atom Types: %d\n", ntypes);
    std::printf(" Bonds: %d Bond3: %d Bond4: %d Bond5: %d\n", bondprm.count, bond3prm.count,
                bond4prm.count, bond5prm.count);
    std::printf(" Angle: %d Angle3: %d Angle4: %d Angle5: %d\n", angleprm.count, angle3prm.count,
                angle4prm.count, angle5prm.count);
    std::printf(" Torsion: %d  Torsion4: %d Torsion5: %d\n", torsionprm.count, torsion4prm.count,
                torsion5prm.count);
    std::printf(" Vdw: %d OOP: %d Dipole: %d Charge: %d Improper: %d\n", nvdw, opbendprm.count,
                dipoleprm.count, chargeprm.count, improperprm.count);
    std::printf(" STBN: %d ANGANG: %d STRTOR: %d VDWPR: %d\n", strbndprm.count, angangprm.count,
                strtorsprm.count, vdwprprm.count);
}

const ParamReadEffects& last_param_read_effects() { return read_effects; }

void sort_torsion_terms(int count, float* v, int* n)
{
    float amp[6];
    int order[6];
    float sign[6];
    if (count > 6)
        count = 6;
    for (int i = 0; i < count; ++i) {
        amp[i] = v[i];
        // |INT_MIN| is no int; no table has a term of that periodicity anyway.
        order[i] = n[i] == INT_MIN ? 0 : (n[i] < 0 ? -n[i] : n[i]);
        sign[i] = n[i] > 0 ? 1.0f : -1.0f;
        v[i] = 0.0f;
        n[i] = 0;
    }
    for (int i = 0; i < count; ++i) {
        int k = order[i];
        if (k >= 1 && k <= count) {
            v[k - 1] = amp[i];
            n[k - 1] = static_cast<int>(sign[i]);
        }
    }
}

namespace {

// Whether the stream holds at least one line the reader stores: a known
// keyword whose fields read.
bool has_parameter_line(FILE* fp)
{
    char line[LINE_MAX_CHARS + 1];
    int cut = 0;
    while (read_line_checked(fp, line, &cut)) {
        char word[24];
        const char* rest = first_word(line, word, sizeof word);
        if (rest == nullptr || cut)
            continue;
        const Keyword* kw = find_keyword(word);
        if (kw == nullptr)
            continue;
        ParsedLine f;
        if (parse_fields(rest, kw->pattern, f) == PARSE_OK && pairs_complete(*kw, f))
            return true;
    }
    return false;
}

void report_unopened(const char* path, Status& st)
{
    char msg[600];
    std::snprintf(msg, sizeof msg,
                  "Unable to open the data file %s.\nPlease check that this file was installed\n"
                  " and is in the same directory as VRXWIN",
                  path);
    st.warn(msg, READ_CAPTION);
    std::printf("%s\n", msg);
}

// The path of a parameter file in the program's folder; false when too long.
bool program_file_path(const char* name, char* path, size_t size)
{
    int len = progdir[0] == '\0' ? std::snprintf(path, size, "%s", name)
                                  : std::snprintf(path, size, "%s%c%s", progdir, PATH_SEP, name);
    return len >= 0 && len < static_cast<int>(size);
}

} // namespace

bool check_parameter_file(const char* path, Status& st)
{
    FILE* fp = std::fopen(path, "rb");
    if (fp == nullptr) {
        report_unopened(path, st);
        return false;
    }
    skip_byte_order_mark(fp);
    const bool good = has_parameter_line(fp);
    std::fclose(fp);
    if (!good) {
        char msg[600];
        std::snprintf(msg, sizeof msg,
                      "The parameter file %s holds no line this program can read.\n"
                      "The parameters loaded before are kept.",
                      path);
        st.warn(msg, READ_CAPTION);
        std::printf("%s\n", msg);
    }
    return good;
}

int replace_parameters(const char* name, Status& st)
{
    char path[261];
    if (!program_file_path(name, path, sizeof path)) {
        report_unopened(name, st);
        return 0;
    }
    if (load_param_image(path))
        return 1;   // the tables as the file's last clean read left them
    if (!check_parameter_file(path, st))
        return 0;
    clear_parameters();
    st.take(read_parameter(path));
    save_param_image(path);
    return 1;
}

Status load_parameter_file(const char* name)
{
    Status st;
    char path[261];
    int len = progdir[0] == '\0' ? std::snprintf(path, sizeof path, "%s", name)
                                  : std::snprintf(path, sizeof path, "%s%c%s", progdir, PATH_SEP, name);
    if (len < 0 || len >= static_cast<int>(sizeof path)) {
        // Too long a path cannot name the file; report it as not found.
        char msg[600];
        std::snprintf(msg, sizeof msg,
                      "Unable to open the data file %s.\nPlease check that this file was installed\n"
                      " and is in the same directory as VRXWIN",
                      name);
        st.warn(msg, READ_CAPTION);
        std::printf("%s\n", msg);
        return st;
    }
    st.take(read_parameter(path));
    return st;
}

Status read_parameter(const char* path)
{
    Status st;
    if (!check_parameter_file(path, st))
        return st;   // nothing readable: the tables stay as they are
    FILE* fp = std::fopen(path, "rb");
    if (fp == nullptr) {
        report_unopened(path, st);
        return st;
    }
    skip_byte_order_mark(fp);
    st.take(read_parameter_stream(fp, path));
    std::fclose(fp);
    return st;
}

Status read_parameter_stream(FILE* fp, const char* name)
{
    Status st;
    LineReport report(name, st);
    read_effects = ParamReadEffects{};
    char line[LINE_MAX_CHARS + 1];
    int lineno = 0;
    int cut = 0;
    while (read_line_checked(fp, line, &cut)) {
        ++lineno;
        char word[24];
        const char* rest = first_word(line, word, sizeof word);
        if (rest == nullptr)
            continue;   // blank line or a first word too long for any keyword
        const Keyword* kw = find_keyword(word);
        if (kw == nullptr)
            continue;   // comment, header or a word in other case

        int room = limit_room(kw->id);
        if (room == 0) {
            LimitText t = limit_text(kw->id);
            if (t.box != nullptr)
                st.warn(t.box, READ_CAPTION);
            std::printf("%s", t.out);
            build_param_indexes();
            report.finish();
            return st;
        }
        if (cut) {
            report.skip(lineno, word, "line too long");
            continue;
        }
        if (!unbounded_room(kw->id, kw->sub)) {
            report.skip(lineno, word, "table full");
            continue;
        }
        ParsedLine f;
        ParseStatus st = parse_fields(rest, kw->pattern, f);
        if (st == PARSE_OK && !pairs_complete(*kw, f))
            st = PARSE_MALFORMED;
        if (st != PARSE_OK) {
            report.skip(lineno, word, parse_status_text(st));
            continue;
        }
        store_line(*kw, f);
        note_estimated(*kw, rest);
    }
    build_param_indexes();
    read_effects.clean = report.skipped() == 0;
    report.finish();
    print_param_summary();
    return st;
}
