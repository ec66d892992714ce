// Process-wide switches of the shell: the chosen force field, the
// electrostatics kind, print level, constants, and the menu toggles.
#pragma once

enum { ELEC_DPDP = 1, ELEC_QQ = 4 };   // electrostatics kind (4 is the card-file code)

extern int ffsel;        // FF_* code chosen in the Force Field menu
extern int elecmode;     // ELEC_QQ (charges) or ELEC_DPDP (bond dipoles)
extern int printlevel;   // 0 "min", 1 "full"
extern int addconst;     // 1 = added constants switched on
extern int hbondopt;     // H-Bonds menu option
extern int hideh;        // hide hydrogens
extern int extcharges;   // external charges option
extern int gasteiger;    // Gasteiger charges option

// Drawing-tool state: the atom type the tool places, whether the structure
// carries hydrogens, and the anchor atom new atoms are drawn from.
struct ToolState {
    int atomtype;        // 1 = QFX carbon
    int hydrogens;       // 1 = hydrogens present
    int anchor;          // last atom drawn, picked or made by symbol in a native file; 0 = none
};
extern ToolState toolstate;
