// Definitions of the force-field selection state and the term switches, and
// the choice of energy terms per force field.
#include "forcefield/ffield.h"

namespace {

constexpr FFChoice kChoiceStart{FF_QFX, FF_QFX, FF_QFX, FF_QFX, ELEC_QQ, 1.0, 0};
constexpr int kAddconstStart = 0;
constexpr int kHbondoptStart = 1;
constexpr int kExtchargesStart = 0;
constexpr int kGasteigerStart = 0;
constexpr GBSA kGbsaStart{GB_NONE, 78.3, 1.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
constexpr int kLptypeStart = 20;   // the lone-pair type of the QFX scheme
constexpr FFTerms kTermsStart{};

} // namespace

FFChoice ffchoice = kChoiceStart;
int addconst = kAddconstStart;
int hbondopt = kHbondoptStart;
int extcharges = kExtchargesStart;
int gasteiger = kGasteigerStart;
GBSA gbsa = kGbsaStart;
int lptype = kLptypeStart;
FFTerms ffterms = kTermsStart;

void reset_ffchoice()
{
    ffchoice = kChoiceStart;
}

void reset_typed_column()
{
    ffchoice.fftyped = kChoiceStart.fftyped;
}

void reset_ff_options()
{
    addconst = kAddconstStart;
    hbondopt = kHbondoptStart;
    extcharges = kExtchargesStart;
    gasteiger = kGasteigerStart;
    gbsa = kGbsaStart;
    lptype = kLptypeStart;
    ffterms = kTermsStart;
}

void clear_box_switches()
{
    ffterms.use_pbc = kTermsStart.use_pbc;
    ffterms.use_minimage = kTermsStart.use_minimage;
    ffterms.use_lattice = kTermsStart.use_lattice;
    ffterms.use_tordamp = kTermsStart.use_tordamp;
    // A structure without a box has no Ewald sum: left on, it would keep
    // the plain charge terms off.
    ffterms.use_ewald = kTermsStart.use_ewald;
}

void set_start_ffterms()
{
    set_ffterms();
    // The H-bond term is on at start-up whatever the loaded field.
    ffterms.use_hbond = 1;
    clear_box_switches();
}

void set_lone_pair_type()
{
    const int f = ffchoice.ffparm;
    lptype = (f == FF_QFX || f == FF_MM2TEST || f == FF_MM3) ? kLptypeStart : 0;
}

void clear_ffterms()
{
    FFTerms& t = ffterms;
    t.use_bond = t.use_angle = t.use_strbnd = t.use_urey = t.use_angang = t.use_oop = 0;
    t.use_improper = t.use_imptor = t.use_torsion = t.use_strtor = t.use_pitors = 0;
    t.use_lj = t.use_buck = t.use_mmffvdw = t.use_bgauss = 0;
    t.use_charge = t.use_mmffqq = t.use_dipole = t.use_gbsa = 0;
    t.use_fixdist = t.use_pi = t.use_hbond = t.use_coord = t.use_wilson = 0;
}

int field_elecmode(int ff)
{
    if (ff == FF_MM3)
        return ELEC_DPDP;
    if (ff == FF_QFX)
        return ffchoice.elecmode;
    return ELEC_QQ;
}

void set_ffterms()
{
    // Everything but the user's solvation choice and the box set-up's switches.
    FFTerms keep = ffterms;
    ffterms = FFTerms{};
    ffterms.use_gbsa = keep.use_gbsa;
    ffterms.use_pbc = keep.use_pbc;
    ffterms.use_minimage = keep.use_minimage;
    ffterms.use_lattice = keep.use_lattice;
    ffterms.use_tordamp = keep.use_tordamp;
    ffterms.use_ewald = keep.use_ewald;

    FFTerms& t = ffterms;
    const int qq = ffchoice.elecmode == ELEC_QQ ? 1 : 0;
    switch (ffchoice.ffparm) {
    case FF_QFX:
        t.use_bond = t.use_angle = t.use_strbnd = t.use_oop = t.use_torsion = 1;
        t.use_buck = 1;
        t.use_charge = qq;
        t.use_dipole = 1 - qq;
        t.use_hbond = hbondopt == 1 ? 1 : 0;
        break;
    case FF_MM2TEST:
        t.use_bond = t.use_angle = t.use_strbnd = t.use_oop = t.use_torsion = 1;
        t.use_lj = 1;
        t.use_charge = 1;
        break;
    case FF_MM3:
        t.use_bond = t.use_angle = t.use_strbnd = t.use_angang = t.use_oop = 1;
        t.use_torsion = t.use_strtor = 1;
        t.use_buck = 1;
        t.use_charge = qq;
        t.use_dipole = 1 - qq;
        break;
    case FF_MMFF94:
        t.use_bond = t.use_angle = t.use_strbnd = t.use_torsion = 1;
        t.use_mmffvdw = t.use_mmffqq = t.use_wilson = 1;
        break;
    case FF_AMBER:
    case FF_OPLSAA:
    case FF_OPLSUA:
        t.use_bond = t.use_angle = t.use_imptor = t.use_torsion = 1;
        t.use_lj = 1;
        t.use_charge = 1;
        break;
    default:
        break;   // FF_CHARMM22, FF_OTHER: no force-field term
    }
}
