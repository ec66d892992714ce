// The parameter tables of the loaded force field: one table per parameter-file
// keyword, the per-type atom, van der Waals and charge tables, the force-field
// descriptors and the unit constants. Filled by the parameter-file reader and
// the added-constants reader; everyone else only reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "base/status.h"

// ---------------------------------------------------------------------------
// Keys and capacities

constexpr int MAXPRMTYPE = 1000;   // type numbers 0..999 index atomprm, vdwprm, chargeprm
constexpr int KEY2 = 7;            // two 3-character type fields and a NUL
constexpr int KEY3 = 10;           // three fields and a NUL
constexpr int KEY4 = 13;           // four fields and a NUL

constexpr int MAXBONDPRM = 3000, MAXBOND3PRM = 100, MAXBOND4PRM = 200, MAXBOND5PRM = 300,
              MAXBONDDELPRM = 100;
constexpr int MAXELECTROPRM = 200;
constexpr int MAXANGLEPRM = 3000, MAXANGLE3PRM = 100, MAXANGLE4PRM = 200, MAXANGLE5PRM = 300,
              MAXANGDELPRM = 500, MAXANG3DELPRM = 100, MAXANG4DELPRM = 200;
constexpr int MAXANGLEFPRM = 3000, MAXPIANGLEPRM = 100, MAXUREYBRADPRM = 150,
              MAXSTRBNDPRM = 500, MAXANGANGPRM = 50;
constexpr int MAXOPBENDPRM = 48000;
constexpr int MAXTORSIONPRM = 4000, MAXTORSION4PRM = 500, MAXTORSION5PRM = 500,
              MAXTORSIONDELPRM = 200, MAXPITORSIONPRM = 300;
constexpr int MAXIMPROPERPRM = 48000;
constexpr int MAXSTRTORSPRM = 50;
constexpr int MAXVDWPRPRM = 3000;
constexpr int MAXDIPOLEPRM = 3000, MAXDIPOLE3PRM = 100, MAXDIPOLE4PRM = 200, MAXDIPOLE5PRM = 300;
constexpr int MAXBNDCHRGPRM = 3000;
constexpr int MAXCHARGEPRM = 1000;
constexpr int MAXOPLSCHRGPRM = 6000;
constexpr int MAXAMBERCHRGPRM = 1000;
constexpr int MAXPIATOMPRM = 50;
constexpr int MAXPIBONDPRM = 100, MAXPIBONDSPECPRM = 20;
constexpr int MAXBDHFPRM = 220, MAXEVHFPRM = 155, MAXPIHFPRM = 125;

// A keyed table: rows in file order, `count` of them in use, a fixed capacity.
// Lookups scan from row 0 and take the first row whose key is equal. Rows are
// written only through new_param_row, which appends at `count`. Rows `count`
// to `made` - 1 hold the blank state (blank_param_row); rows from `made` on
// have not been written since start-up and still hold the zero bytes of
// static storage: no reader looks past `count`, and new_param_row blanks
// such a row before handing it out. So a clear costs the rows a file has
// used, not the capacity (the 48,000-row tables are never touched in full).
template <typename Row, int Cap>
struct ParamTable {
    static constexpr int capacity = Cap;
    int count;                       // rows in use
    int made;                        // high-water mark of count since start-up
    std::array<Row, Cap> row;        // rows 0..count-1, in file order
};

// Fills a text field with blanks and a terminating NUL.
template <std::size_t N>
void blank_text(char (&s)[N])
{
    std::memset(s, ' ', N - 1);
    s[N - 1] = '\0';
}

// The blank state of a row: zero bytes (padding included), the key and the
// name of the increment tables blank, the OPLS pattern four blanks.
template <typename Row>
void blank_param_row(Row& r)
{
    static_assert(std::is_trivially_copyable_v<Row>);
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    if constexpr (requires { blank_text(r.key); })
        blank_text(r.key);
    if constexpr (requires { blank_text(r.name); })
        blank_text(r.name);
    if constexpr (requires { blank_text(r.pattern); }) {
        std::memset(r.pattern, ' ', 4);
        r.pattern[4] = '\0';
    }
}

// The next row of a table, blank, counted in; nullptr when the table is full.
template <typename Row, int Cap>
Row* new_param_row(ParamTable<Row, Cap>& t)
{
    if (t.count < 0 || t.count >= Cap)
        return nullptr;
    Row& r = t.row[static_cast<std::size_t>(t.count)];
    if (t.count >= t.made) {
        blank_param_row(r);
        t.made = t.count + 1;
    }
    ++t.count;
    return &r;
}

// ---------------------------------------------------------------------------
// Row records

struct BondPrm {            // "bond", "bond3", "bond4", "bond5", "bonddel"
    char key[KEY2];         // the two types in the order written
    float k;                // force constant
    float len;              // reference length
};

struct ElectroPrm {         // "electroi", "electroj"
    int lead;               // first integer of the line (not used)
    int key;                // lower class * 1000 + higher class
    int cls;                // class of the attached atom
    float corr;             // bond-length correction
};

struct AnglePrm {           // "angle", "angle3/4/5", "angdel", "ang3del", "ang4del", "piangle"
    char key[KEY3];
    float k;                // force constant
    float ang[3];           // reference angles, degrees (by hydrogens on the centre)
};

struct AngleFPrm {          // "anglef"
    char key[KEY3];
    float c[8];             // force constant, then the Fourier coefficients c0..c6
};

struct UreyBradPrm {        // "ureybrad"
    char key[KEY3];
    float k;                // force constant
    float dist;             // reference 1-3 distance
};

struct StrBndPrm {          // "strbnd"
    char key[KEY3];
    float k[3];             // the three stretch-bend constants
    int sbclass;            // stretch-bend class (0 when the line has none)
};

struct AngAngPrm {          // "angang" (keyed by an int type, no key string)
    int type;
    float k[3];
};

struct OpBendPrm {          // "opbend"
    char key[KEY4];
    float k;                // force constant
};

struct TorsionPrm {         // "torsion": terms of periodicity 1..6
    char key[KEY4];
    float v[6];             // V1..V6
    int phase[6];           // +1, -1, or 0 where no term was given
};

struct Torsion3Prm {        // "torsion4", "torsion5", "torsiondel", "pitorsion": periodicity 1..3
    char key[KEY4];
    float v[3];
    int phase[3];
};

struct ImproperPrm {        // "improper" and "imptors" share one table and count
    char key[KEY4];
    float k;                // "improper": force constant
    float phi0;             // "improper": reference angle, degrees
    float v[3];             // "imptors": V1..V3 (0 on an "improper" row)
    int phase[3];           // "imptors": phase signs
};

struct StrTorsPrm {         // "strtors"
    char key[KEY2];
    float k;                // stretch-torsion constant
};

struct VdwPrPrm {           // "vdwpr": pair-specific van der Waals
    char key[KEY2];
    int t1, t2;             // the two types, as written
    float radius;
    float epsilon;
};

struct DipolePrm {          // "dipole" and the ring bond-dipole tables
    char key[KEY2];
    float bmom;             // bond dipole moment, debye
};

struct BndChrgPrm {         // "bndchrg", "bndchrgdel"
    int key;                // t1 * 100 + t2 as written
    float incr;             // charge increment
};

struct ChargePrm {          // "charge" rows in file order; "mmffchrg" writes entry T directly
    int type;
    float charge;
    float mmff_fcadj;       // "mmffchrg": second real (formal-charge adjustment)
    float mmff_fcharge;     // "mmffchrg": third real (formal charge)
};

struct OplsChrgPrm {        // "oplschrg"
    int type;
    float charge;
    char pattern[25];       // environment pattern, at most 24 characters
};

struct AmberChrgPrm {       // "amberchrg", grouped by residue in file order
    int lead;               // leading integer of the line (not used)
    float charge;
    char atname[4];         // atom name, at most 3 characters (not used)
    int rescode;            // residue code (RES_* where one exists, 31 otherwise)
};

struct PiAtomPrm {          // "piatom"
    int type;
    float p[8];
    int nval;               // the trailing integer
};

struct PiBondPrm {          // "pibond" and its special tables
    char key[KEY2];
    float p[6];             // p[2] is the bond dipole of a pi bond
};

struct BdhfPrm {            // "BDHF": bond increments of the heat of formation
    int key;                // a * 100 + b
    char name[21];
    float v[3];             // normal, strainless, entropy increments
};

struct EvhfPrm {            // "EVHF": structural increments
    int lead;               // centre code (the leading integer)
    char key[KEY4];
    char name[21];
    float v[2];             // the first is the increment
};

struct PihfPrm {            // "PIHF": pi-bond increments
    int key;                // a * 100 + b
    char name[21];
    float v[4];             // contribution, aa, bb, cc
};

// ---------------------------------------------------------------------------
// Per-type tables, indexed directly by type number 0..999

struct AtomPrm {
    int type;               // the type itself, 0 in an empty entry
    char symbol[5];         // up to 4 characters; four blanks when empty
    char description[21];   // 20 characters of the "atom" line's description
    int atnum;              // atomic number
    float mass;             // atomic mass
    int valence;            // number of bonds the type takes
    int aux;                // the further integer of the "atom" line
    int tclass;             // class of the type (becomes atoms.tclass)
    int eqclass;            // second equivalence class (MMFF94 keys)
    int oplsclass;          // class used for OPLS-UA
};
extern std::array<AtomPrm, MAXPRMTYPE> atomprm;
extern int ntypes;          // "atom" and "atomopls" lines read

// The standard QFX types, copied once after the first parameter file and
// never touched by later loads (hydrogen addition reads valences here).
struct QfxTypePrm {
    int type;
    int aux;
    int atnum;
    int valence;
    float mass;
    char symbol[5];
};
extern std::array<QfxTypePrm, MAXPRMTYPE> qfxtypes;

struct VdwPrm {
    float radius;           // "vdw": van der Waals radius (also the display radius source)
    float epsilon;          // "vdw": well depth
    int hbclass;            // "vdw": hydrogen-bond/coordination code (acceptor side)
    int hbdonor;            // "vdw": hydrogen-bond code of a donor hydrogen
    int hbdonor2;           // "vdw": alternative donor code
    float alpha;            // "vdwmmff": atomic polarisability
    float n;                // "vdwmmff": effective number of valence electrons
    float a;                // "vdwmmff": scale of the minimum-energy separation
    float g;                // "vdwmmff": scale of the well depth
    char da;                // "vdwmmff": donor/acceptor mark; blank when empty
};
extern std::array<VdwPrm, MAXPRMTYPE> vdwprm;
extern int nvdw;            // "vdw" and "vdwmmff" lines read

// "charge" rows fill 0..count-1; "mmffchrg" writes entry T without counting.
struct ChargeTable {
    int count;
    std::array<ChargePrm, MAXCHARGEPRM> row;
};
extern ChargeTable chargeprm;

// ---------------------------------------------------------------------------
// Keyed tables

extern ParamTable<BondPrm, MAXBONDPRM> bondprm;
extern ParamTable<BondPrm, MAXBOND3PRM> bond3prm;
extern ParamTable<BondPrm, MAXBOND4PRM> bond4prm;
extern ParamTable<BondPrm, MAXBOND5PRM> bond5prm;
extern ParamTable<BondPrm, MAXBONDDELPRM> bonddelprm;

struct ElectroTables {
    ParamTable<ElectroPrm, MAXELECTROPRM> itab;   // "electroi"
    ParamTable<ElectroPrm, MAXELECTROPRM> jtab;   // "electroj"
};
extern ElectroTables electroprm;

extern ParamTable<AnglePrm, MAXANGLEPRM> angleprm;
extern ParamTable<AnglePrm, MAXANGLE3PRM> angle3prm;
extern ParamTable<AnglePrm, MAXANGLE4PRM> angle4prm;
extern ParamTable<AnglePrm, MAXANGLE5PRM> angle5prm;
extern ParamTable<AnglePrm, MAXANGDELPRM> angdelprm;
extern ParamTable<AnglePrm, MAXANGDELPRM> angdel2prm;   // "angdel2": MMFF94 angles with both bonds delocalised
extern ParamTable<AnglePrm, MAXANG3DELPRM> ang3delprm;
extern ParamTable<AnglePrm, MAXANG4DELPRM> ang4delprm;
extern ParamTable<AngleFPrm, MAXANGLEFPRM> anglefprm;
extern ParamTable<AnglePrm, MAXPIANGLEPRM> piangleprm;
extern ParamTable<UreyBradPrm, MAXUREYBRADPRM> ureybradprm;
extern ParamTable<StrBndPrm, MAXSTRBNDPRM> strbndprm;
extern ParamTable<AngAngPrm, MAXANGANGPRM> angangprm;
extern ParamTable<OpBendPrm, MAXOPBENDPRM> opbendprm;

extern ParamTable<TorsionPrm, MAXTORSIONPRM> torsionprm;
extern ParamTable<Torsion3Prm, MAXTORSION4PRM> torsion4prm;
extern ParamTable<Torsion3Prm, MAXTORSION5PRM> torsion5prm;
extern ParamTable<Torsion3Prm, MAXTORSIONDELPRM> torsiondelprm;
// "torsiondel" lines whose leading number is 2: MMFF94 torsions with a
// delocalised outer bond and an ordinary central one.
extern ParamTable<Torsion3Prm, MAXTORSIONDELPRM> torsiondel2prm;
extern ParamTable<Torsion3Prm, MAXPITORSIONPRM> pitorsionprm;
extern ParamTable<ImproperPrm, MAXIMPROPERPRM> improperprm;
extern ParamTable<StrTorsPrm, MAXSTRTORSPRM> strtorsprm;

extern ParamTable<VdwPrPrm, MAXVDWPRPRM> vdwprprm;
extern ParamTable<DipolePrm, MAXDIPOLEPRM> dipoleprm;
extern ParamTable<DipolePrm, MAXDIPOLE3PRM> dipole3prm;   // bonds in 3-rings (no keyword fills it)
extern ParamTable<DipolePrm, MAXDIPOLE4PRM> dipole4prm;   // 4-rings (no keyword fills it)
extern ParamTable<DipolePrm, MAXDIPOLE5PRM> dipole5prm;   // 5-rings (no keyword fills it)
extern ParamTable<BndChrgPrm, MAXBNDCHRGPRM> bndchrgprm;      // "bndchrg"
extern ParamTable<BndChrgPrm, MAXBNDCHRGPRM> bndchrgdelprm;   // "bndchrgdel"
extern ParamTable<OplsChrgPrm, MAXOPLSCHRGPRM> oplschrgprm;
extern ParamTable<AmberChrgPrm, MAXAMBERCHRGPRM> amberchrgprm;

extern ParamTable<PiAtomPrm, MAXPIATOMPRM> piatomprm;
extern ParamTable<PiBondPrm, MAXPIBONDPRM> pibondprm;          // "pibond"
// The special pi-bond tables, one per keyword, in this order.
enum {
    PIB_44I, PIB_45I, PIB_46I, PIB_55I, PIB_56I, PIB_66I,
    PIB_44O, PIB_45O, PIB_46O, PIB_55O, PIB_56O, PIB_66O,
    PIB_40, PIB_50, PIB_60,
    NPIBSPEC
};
extern std::array<ParamTable<PiBondPrm, MAXPIBONDSPECPRM>, NPIBSPEC> pibondspecprm;
extern const char* const pibond_keywords[NPIBSPEC];   // "pibond44i" .. "pibond60"
// Presence flags: [0] for "pibond", [1 + PIB_*] for the special tables.
extern std::array<int, NPIBSPEC + 1> pibond_present;

// What MMFF94's rules for interactions without a table row read: the type
// properties ("mmffprop"), the element-pair references of Badger's rule
// ("bondbadger") and the reference angles by angle type and centre type
// ("angledef").
struct MmffTypeProp {
    int set;                // 1 when the file gave the type a line
    int crd, val, pilp, mltb, arom, lin, sbmb;
    int eq3;                // equivalent type of step-down level 3 (0: none)
};
struct BadgerPrm {
    int z1, z2;             // atomic numbers, lower first
    float r0, kb;           // reference length and force constant
};
constexpr int MAXBADGERPRM = 100, NMMFFANGLETYPES = 9;
struct MmffRuleTables {
    std::array<MmffTypeProp, MAXPRMTYPE> prop;
    int nbadger;
    std::array<BadgerPrm, MAXBADGERPRM> badger;
    std::array<std::array<float, MAXPRMTYPE>, NMMFFANGLETYPES> angdef;   // 0 = no row
};
extern MmffRuleTables mmffrules;

struct HfTables {
    ParamTable<BdhfPrm, MAXBDHFPRM> bond;     // "BDHF"
    ParamTable<EvhfPrm, MAXEVHFPRM> strct;    // "EVHF"
    ParamTable<PihfPrm, MAXPIHFPRM> pi;       // "PIHF"
};
extern HfTables hfprm;

// Calls f on every keyed table above, in declaration order.
template <typename F>
void for_each_param_table(F&& f)
{
    f(bondprm), f(bond3prm), f(bond4prm), f(bond5prm), f(bonddelprm);
    f(electroprm.itab), f(electroprm.jtab);
    f(angleprm), f(angle3prm), f(angle4prm), f(angle5prm), f(angdelprm), f(angdel2prm), f(ang3delprm),
        f(ang4delprm), f(anglefprm), f(piangleprm), f(ureybradprm), f(strbndprm), f(angangprm), f(opbendprm);
    f(torsionprm), f(torsion4prm), f(torsion5prm), f(torsiondelprm), f(torsiondel2prm), f(pitorsionprm),
        f(improperprm), f(strtorsprm);
    f(vdwprprm), f(dipoleprm), f(dipole3prm), f(dipole4prm), f(dipole5prm), f(bndchrgprm), f(bndchrgdelprm),
        f(oplschrgprm), f(amberchrgprm);
    f(piatomprm), f(pibondprm);
    for (auto& t : pibondspecprm)
        f(t);
    f(hfprm.bond), f(hfprm.strct), f(hfprm.pi);
}

// ---------------------------------------------------------------------------
// Descriptors and unit constants

extern char ffname[32];          // first word of the "forcefield" line
extern char vdwtype[20];         // "vdwtype" word
extern char radiustype[20];      // "radiustype" word ("SIGMA" ...)
extern char radiussize[20];      // "radiussize" word ("DIAMETER" ...)
extern char radiusrule[20];      // "radiusrule" word
extern char epsilonrule[20];     // "epsilonrule" word
extern float picorrect[4];       // pi-electron corrections c0..c3

// Unit constants and scale factors, each set by the keyword of its name.
// The dielectric constant belongs with them but is declared in ffield.h.
struct FFUnits {
    double bondunit;        // "bondunit"
    double bond_cubic;      // "bond-cubic"
    double bond_quartic;    // "bond-quartic"
    double angleunit;       // "angleunit"
    double angle_cubic;     // "angle-cubic"
    double angle_quartic;   // "angle-quartic"
    double angle_pentic;    // "angle-pentic"
    double angle_sextic;    // "angle-sextic"
    double angangunit;      // "ang-angunit"
    double strbndunit;      // "str-bndunit"
    double ureyunit;        // no keyword
    double torsionunit;     // "torsionunit"
    double strtorunit;      // "str-torunit"
    double vdw14scale;      // "vdw-14-scale"
    double aexpterm;        // "a-expterm"
    double bexpterm;        // "b-expterm"
    double cexpterm;        // "c-expterm"
    double chg14scale;      // "chg-14-scale"
    double chg13scale;      // "chg-13-scale"
};
extern FFUnits ffunits;

constexpr double ANGLEUNIT_DEFAULT = 0.0003046174197867333;   // (pi/180)^2

// Directory and name of the added-constants file chosen by the user.
extern char addconst_dir[256];
extern char addconst_name[256];

// ---------------------------------------------------------------------------
// Routines

// Empties every table and resets ffunits (dielectric, ffname, ffparm and the
// van der Waals words and switches are left for the next file to set).
void clear_parameters();
// Times clear_parameters has run since start-up: a set-up that loaded a file
// knows by it whether anyone has touched the tables since.
extern int param_clears;
// The force-field name and the van der Waals words back to their start-up
// state (empty).
void reset_param_names();

// Clears the tables and loads the standard file of an FF_* code (QFX, MM3,
// MMFF94, AMBER, OPLS-AA); any other code, or a file that is refused, leaves
// the tables as they are. The status carries the reader's messages.
Status load_ff_params(int ffcode);

// Copies the symbol of the first atomprm entry 1..999 whose type number is
// type into out (5 characters); "" when none.
void type_name(int type, char* out);

// Copies the loaded QFX types into qfxtypes (start-up, after the first file).
void copy_qfx_types();

// Writes the key of n type numbers (3-character right-justified fields,
// sign dropped) into out, which must hold 3 * n + 1 characters. Returns 0
// when a type is outside 0..999, leaving out blank-padded.
int make_type_key(char* out, const int* types, int n);

// Index of the first row of a keyed table whose key equals key, or -1.
template <typename Row, int Cap>
int find_key_row(const ParamTable<Row, Cap>& t, const char* key)
{
    for (int i = 0; i < t.count; ++i)
        if (std::strcmp(t.row[i].key, key) == 0)
            return i;
    return -1;
}

// Parameter-file reader: progdir + name, then read_parameter on the path.
// A file that cannot be opened or holds no line the reader can store is
// refused with a message and leaves the tables as they are. The messages for
// the user (a refused file, skipped lines, a full table) come back in the
// status, for the caller to show.
Status load_parameter_file(const char* name);
Status read_parameter(const char* path);
// Whether path opens and holds a readable parameter line; the message for
// the user in st when not.
bool check_parameter_file(const char* path, Status& st);
// Replaces the loaded tables by the file name in the program's folder, once
// check_parameter_file accepts it; 0 (tables kept) when it does not. The
// reader's messages go to st.
int replace_parameters(const char* name, Status& st);

// Puts count amplitudes v[] under their periodicities: on entry n[] holds the
// signed periodicities, on return the phase signs (+1, -1, 0 = no term).
void sort_torsion_terms(int count, float* v, int* n);

// Applies the user's added-constants file (addconst_dir, addconst_name). The
// status carries the messages for the user: a file that cannot be opened,
// lines that were skipped.
Status read_added_constants();
