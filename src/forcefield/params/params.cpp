// Storage of the parameter tables and unit constants, their reset, type keys,
// type names, and loading the standard file of a force field by its code.
#include "forcefield/params/params.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

#include "forcefield/ffield.h"
#include "forcefield/params/estimated.h"
#include "forcefield/params/paramindex.h"

// Defines the global tables that the rest of the program reads, and returns them to a blank state
// between loads. A load by code picks a file name and hands it to replace_parameters;
// clear_parameters empties what a previous file left, going through the keyed tables with
// clear_table and resetting the per-type arrays in full. The keys built here are fixed-width
// strings, so find_key_row can compare them with strcmp. The qfxtypes copy lies outside the clear
// and so outlives later loads.
std::array<AtomPrm, MAXPRMTYPE> atomprm;
int ntypes = 0;
std::array<QfxTypePrm, MAXPRMTYPE> qfxtypes;
std::array<VdwPrm, MAXPRMTYPE> vdwprm;
int nvdw = 0;
ChargeTable chargeprm;

ParamTable<BondPrm, MAXBONDPRM> bondprm;
ParamTable<BondPrm, MAXBOND3PRM> bond3prm;
ParamTable<BondPrm, MAXBOND4PRM> bond4prm;
ParamTable<BondPrm, MAXBOND5PRM> bond5prm;
ParamTable<BondPrm, MAXBONDDELPRM> bonddelprm;
ElectroTables electroprm;
ParamTable<AnglePrm, MAXANGLEPRM> angleprm;
ParamTable<AnglePrm, MAXANGLE3PRM> angle3prm;
ParamTable<AnglePrm, MAXANGLE4PRM> angle4prm;
ParamTable<AnglePrm, MAXANGLE5PRM> angle5prm;
ParamTable<AnglePrm, MAXANGDELPRM> angdelprm;
ParamTable<AnglePrm, MAXANGDELPRM> angdel2prm;
ParamTable<AnglePrm, MAXANG3DELPRM> ang3delprm;
ParamTable<AnglePrm, MAXANG4DELPRM> ang4delprm;
ParamTable<AngleFPrm, MAXANGLEFPRM> anglefprm;
ParamTable<AnglePrm, MAXPIANGLEPRM> piangleprm;
ParamTable<UreyBradPrm, MAXUREYBRADPRM> ureybradprm;
ParamTable<StrBndPrm, MAXSTRBNDPRM> strbndprm;
ParamTable<AngAngPrm, MAXANGANGPRM> angangprm;
ParamTable<OpBendPrm, MAXOPBENDPRM> opbendprm;
ParamTable<TorsionPrm, MAXTORSIONPRM> torsionprm;
ParamTable<Torsion3Prm, MAXTORSION4PRM> torsion4prm;
ParamTable<Torsion3Prm, MAXTORSION5PRM> torsion5prm;
ParamTable<Torsion3Prm, MAXTORSIONDELPRM> torsiondelprm;
ParamTable<Torsion3Prm, MAXTORSIONDELPRM> torsiondel2prm;
ParamTable<Torsion3Prm, MAXPITORSIONPRM> pitorsionprm;
ParamTable<ImproperPrm, MAXIMPROPERPRM> improperprm;
ParamTable<StrTorsPrm, MAXSTRTORSPRM> strtorsprm;
ParamTable<VdwPrPrm, MAXVDWPRPRM> vdwprprm;
ParamTable<DipolePrm, MAXDIPOLEPRM> dipoleprm;
ParamTable<DipolePrm, MAXDIPOLE3PRM> dipole3prm;
ParamTable<DipolePrm, MAXDIPOLE4PRM> dipole4prm;
ParamTable<DipolePrm, MAXDIPOLE5PRM> dipole5prm;
ParamTable<BndChrgPrm, MAXBNDCHRGPRM> bndchrgprm;
ParamTable<BndChrgPrm, MAXBNDCHRGPRM> bndchrgdelprm;
ParamTable<OplsChrgPrm, MAXOPLSCHRGPRM> oplschrgprm;
ParamTable<AmberChrgPrm, MAXAMBERCHRGPRM> amberchrgprm;
ParamTable<PiAtomPrm, MAXPIATOMPRM> piatomprm;
ParamTable<PiBondPrm, MAXPIBONDPRM> pibondprm;
MmffRuleTables mmffrules;
std::array<ParamTable<PiBondPrm, MAXPIBONDSPECPRM>, NPIBSPEC> pibondspecprm;
// The order must match the PIB_* enum: "pibond40" is entry 12, as PIB_40 is, with its rows in
// pibondspecprm[12] and its flag in pibond_present[13].
const char* const pibond_keywords[NPIBSPEC] = {
    "pibond44i", "pibond45i", "pibond46i", "pibond55i", "pibond56i", "pibond66i",
    "pibond44o", "pibond45o", "pibond46o", "pibond55o", "pibond56o", "pibond66o",
    "pibond40",  "pibond50",  "pibond60",
};
std::array<int, NPIBSPEC + 1> pibond_present;
HfTables hfprm;

char ffname[32] = "";
char vdwtype[20] = "";
char radiustype[20] = "";
char radiussize[20] = "";
char radiusrule[20] = "";
char epsilonrule[20] = "";
float picorrect[4] = {0, 0, 0, 0};
// Positional values, in the field order of FFUnits. clear_parameters assigns the same defaults by
// name, so a new field or a changed default belongs in both places.
FFUnits ffunits = {1.0, 0, 0, ANGLEUNIT_DEFAULT, 0, 0, 0, 0, ANGLEUNIT_DEFAULT,
                   1.0, 1.0, 1.0, 1.0, 1.0, 0, 0, 0, 1.0, 1.0};

char addconst_dir[256] = "";
char addconst_name[256] = "";

namespace {

// Every row written since start-up back to the blank state; rows beyond
// the high-water mark were never written and are not touched. (A count set
// by hand, as some tests do, raises the mark first.)
template <typename Row, int Cap>
void clear_table(ParamTable<Row, Cap>& t)
{
    assert(t.count >= 0 && t.count <= Cap && t.made >= 0 && t.made <= Cap);
    if (t.count > t.made)
        t.made = t.count;
    // Runs to made, not count: new_param_row hands out rows below made without blanking them. If
    // one file used 120 rows and the next 80, made stays 120 and all 120 are blanked again.
    for (int i = 0; i < t.made; ++i)
        blank_param_row(t.row[static_cast<std::size_t>(i)]);
    t.count = 0;
}

} // namespace

// Builds a key of 3 * n characters, so types 5, 42 and -310 give "  5 42310". Fixed fields keep 1,
// 23 distinct from 12, 3.
int make_type_key(char* out, const int* types, int n)
{
    assert(n >= 1 && n <= 4);
    std::memset(out, ' ', static_cast<size_t>(3 * n));
    out[3 * n] = '\0';
    for (int i = 0; i < n; ++i) {
        // Widened before negating, since the lowest int has no positive counterpart in int.
        long long v = types[i];
        if (v < 0)
            v = -v;   // the sign does not enter a key
        // Fields already written stay and the rest remain blank: 5, 1200 leaves "  5   ",
        // terminated.
        if (v > 999)
            return 0;
        // Right-justified in three characters, blanks on the left.
        char* f = out + 3 * i;
        // The last digit is written unconditionally, so type 0 becomes "  0" and not an all-blank
        // field.
        f[2] = static_cast<char>('0' + v % 10);
        if (v >= 10)
            f[1] = static_cast<char>('0' + v / 10 % 10);
        if (v >= 100)
            f[0] = static_cast<char>('0' + v / 100);
    }
    return 1;
}

void reset_param_names()
{
    ffname[0] = '\0';
    vdwtype[0] = radiustype[0] = radiussize[0] = radiusrule[0] = epsilonrule[0] = '\0';
}

int param_clears = 0;

void clear_parameters()
{
    // Counted on each call, even when the tables were already empty, so a caller can compare a
    // saved value with the current one.
    ++param_clears;
    clear_estimated_rows();
    clear_param_indexes();
    pibond_present.fill(0);

    ffunits.bondunit = 1.0;
    ffunits.bond_cubic = 0.0;
    ffunits.bond_quartic = 0.0;
    ffunits.angleunit = ANGLEUNIT_DEFAULT;
    ffunits.angle_cubic = 0.0;
    ffunits.angle_quartic = 0.0;
    ffunits.angle_pentic = 0.0;
    ffunits.angle_sextic = 0.0;
    ffunits.angangunit = ANGLEUNIT_DEFAULT;
    ffunits.strbndunit = 1.0;
    ffunits.ureyunit = 1.0;
    ffunits.torsionunit = 1.0;
    ffunits.strtorunit = 1.0;
    ffunits.vdw14scale = 1.0;
    ffunits.aexpterm = 0.0;
    ffunits.bexpterm = 0.0;
    ffunits.cexpterm = 0.0;
    ffunits.chg14scale = 1.0;
    ffunits.chg13scale = 1.0;

    ntypes = 0;
    // All entries are reset, not just ntypes of them, because entries are indexed by type number
    // and may have gaps.
    for (AtomPrm& a : atomprm) {
        a = AtomPrm{};
        std::snprintf(a.symbol, sizeof a.symbol, "    ");
        std::memset(a.description, ' ', sizeof a.description - 1);
        a.description[sizeof a.description - 1] = '\0';
    }
    nvdw = 0;
    for (VdwPrm& v : vdwprm) {
        v = VdwPrm{};
        v.da = ' ';
    }
    // Every row is reset whatever the count, because "mmffchrg" writes entries without counting
    // them.
    chargeprm.count = 0;
    for (ChargePrm& c : chargeprm.row)
        c = ChargePrm{};

    // The generic lambda is instantiated for each row type and capacity; a keyed table left out of
    // for_each_param_table would keep its old rows.
    for_each_param_table([](auto& t) { clear_table(t); });
    for (MmffTypeProp& m : mmffrules.prop)
        m = MmffTypeProp{};
    // The badger rows keep their old contents; the zero count alone marks them unused.
    mmffrules.nbadger = 0;
    for (auto& row : mmffrules.angdef)
        row.fill(0.0f);
    for (float& c : picorrect)
        c = 0.0f;
}

Status load_ff_params(int ffcode)
{
    Status st;
    const char* name = nullptr;
    switch (ffcode) {
    case FF_MM3: name = "mm3.prm"; break;
    case FF_MMFF94: name = "mmff94.prm"; break;
    case FF_AMBER: name = "amber.prm"; break;
    case FF_OPLSAA: name = "oplsaa.prm"; break;
    case FF_QFX: name = "qfxconst.prm"; break;
    // An unknown code returns the default status before any table is touched.
    default: return st;
    }
    replace_parameters(name, st);
    return st;
}

void type_name(int type, char* out)
{
    out[0] = '\0';
    // The scan compares the stored type, so an entry that was not filled, whose type is 0, cannot
    // match a nonzero request.
    for (int i = 1; i < MAXPRMTYPE; ++i) {
        if (atomprm[i].type == type) {
            // The literal 5 is four symbol characters and the NUL; sizeof out would give the size
            // of a pointer.
            std::snprintf(out, 5, "%s", atomprm[i].symbol);
            return;
        }
    }
}

void copy_qfx_types()
{
    // Empty entries are copied too, so qfxtypes keeps the same index by type number as atomprm.
    // The call has to come while the QFX types are still loaded.
    for (int i = 0; i < MAXPRMTYPE; ++i) {
        QfxTypePrm& q = qfxtypes[i];
        const AtomPrm& a = atomprm[i];
        q.type = a.type;
        q.aux = a.aux;
        q.atnum = a.atnum;
        q.valence = a.valence;
        q.mass = a.mass;
        std::snprintf(q.symbol, sizeof q.symbol, "%s", a.symbol);
    }
}
