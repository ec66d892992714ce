// Force-field codes, the force field of the loaded parameter file and the
// energy-term switches. The parameter tables themselves live in params.h.
#pragma once

// Force-field codes (FF_*), as stored in files and in ffparm/ffsel/fftyped.
enum {
    FF_QFX = 1,
    FF_MM2TEST = 2,
    FF_MM3 = 3,
    FF_AMBER = 5,
    FF_CHARMM22 = 6,
    FF_MMFF94 = 7,
    FF_OPLSUA = 8,
    FF_OPLSAA = 9,
    FF_OTHER = 10,
};

enum { ELEC_DPDP = 1, ELEC_QQ = 4 };   // electrostatics kind (4 is the card-file code)

// The force-field choice and what goes with it, in one record. Each field
// names a force field by its FF_* code.
struct FFChoice {
    int ffsel;           // chosen in the Force Field menu for the next calculation
    int ffparm;          // of the loaded parameter file
    int fftyped;         // of the type column active in atoms.type
    int filetypes;       // of the type numbers of the native file being read
    int elecmode;        // ELEC_QQ (charges) or ELEC_DPDP (bond dipoles)
    double dielectric;   // dielectric constant (a unit constant of the parameter file)
    int dielc_user;      // 1 when the user set the dielectric constant
};
extern FFChoice ffchoice;

// For the length of one read: a reader's numbered atom types are taken as
// those of field (ffparm names it while the reader makes the atoms, and is
// given back afterwards); field 0 leaves ffparm as it is. The readers that
// take a field argument use it, so that no caller changes ffparm around them.
class FieldForRead {
public:
    explicit FieldForRead(int field) : keep_(ffchoice.ffparm)
    {
        if (field != 0)
            ffchoice.ffparm = field;
    }
    ~FieldForRead() { ffchoice.ffparm = keep_; }
    FieldForRead(const FieldForRead&) = delete;
    FieldForRead& operator=(const FieldForRead&) = delete;

private:
    int keep_;
};

// The electrostatics a calculation under ff uses: bond dipoles for MM3
// (its set-up chooses them), the chosen kind for QFX, charges for the others.
int field_elecmode(int ff);

// Puts the record into its start-up state: QFX everywhere, charges,
// dielectric 1.0 not set by the user.
void reset_ffchoice();
// The type column back to QFX (a new structure is typed afresh).
void reset_typed_column();

// Calculation options of the Force Field and Options menus.
extern int addconst;     // 1 = added constants switched on
extern int hbondopt;     // H-Bonds menu option
extern int extcharges;   // external charges option
extern int gasteiger;    // Gasteiger charges option

// GB/SA solvation settings.
enum { GB_NONE = 0, GB_STILL = 1, GB_HCT = 2 };
struct GBSA {
    int method;
    double solvent_dielectric;   // 78.3 at start-up
    double internal_dielectric;  // 1.0 at start-up
    double offset;               // Born radius offset, Angstrom (set by the GB/SA set-up)
    double p1, p2, p3, p4, p5;   // Still's constants (set by the GB/SA set-up)
};
extern GBSA gbsa;

extern int lptype;          // lone-pair atom type of the loaded scheme (20 or 0)

// Energy-term switches, each 0 (off) or 1 (on), in their fixed order.
struct FFTerms {
    int use_bond, use_angle, use_strbnd, use_urey, use_angang, use_oop, use_improper,
        use_imptor, use_torsion, use_strtor, use_pitors, use_lj, use_buck, use_mmffvdw,
        use_bgauss, use_charge, use_mmffqq, use_dipole, use_gbsa, use_fixdist, use_pi,
        use_hbond, use_coord, use_wilson, use_pbc, use_minimage, use_lattice, use_tordamp,
        use_ewald, use_hicoord;
};
extern FFTerms ffterms;

// Sets the term switches of the loaded force field (ffparm), refined by the
// electrostatics kind and the H-bond option; the solvation, periodic-box,
// torsion-damping and Ewald switches keep their values.
void set_ffterms();

// The options above, the GB/SA settings, the lone-pair type and every term
// switch back to their start-up values.
void reset_ff_options();
// The periodic-box, minimum-image, lattice and torsion-damping switches off.
void clear_box_switches();
// The term switches of the start-up: set_ffterms, then the H-bond term on
// and the box switches off.
void set_start_ffterms();
// The lone-pair type of the loaded scheme (ffparm): 20 for QFX, MM2 test and
// MM3, else 0.
void set_lone_pair_type();

// Clears use_bond .. use_wilson (use_gbsa included); the periodic-box
// switches, use_tordamp and use_hicoord stay.
void clear_ffterms();
