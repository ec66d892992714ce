// The atom-typing driver: picks the typer for the force field of the loaded
// parameter file and makes one of the per-force-field type columns active.
#pragma once

#include "base/status.h"

// What type_atoms does for the current structure and ffparm, in order.
struct TypingPlan {
    int qfx_typing;     // 1: QFX typing from the bare structure (type_qfx_atoms)
    int remove_lp;      // 1: remove_lone_pairs(1) before the rules
    int rules;          // 1: the typing rules (apply_typing_rules)
    int activate;       // FF_* code passed to FField afterwards, 0 = none
    int unsupported;    // 1: no typing rules for ffparm; nothing changes
};

// Decides the route of type_atoms from ffparm and the atom table: the
// OPLS-UA route, the hydrogen-completeness test over the first sixteen
// carbon and oxygen atoms, the carbon-without-hydrogen test, and the force
// field switch.
TypingPlan plan_typing();

// Types every atom for ffparm and activates the column. The status carries
// the messages for the user ("No typing rules for this force field are
// implemented!", the small-ring tables', FField's) in the order they arose;
// the caller shows them (show_status) or passes them on.
Status type_atoms();

// Copies the type column of a force field into atoms.type and atoms.tclass
// (class from the type's own atom line, a type without one being its own
// class), notes the column in fftyped, then reports the first untyped atom
// in the status ("Error setting atom types in FField: ...").
Status FField(int ffcode);

// Column of an atom record that holds the types of an FF_* code, or nullptr
// for the codes without a column (MM2-Test, CHARMM22, other).
int* type_column(int atom, int ffcode);

// The same column of any atom record: QFX, MM3, AMBER, MMFF94, OPLS-UA and
// OPLS-AA have one; nullptr for the codes without (MM2-Test, which reads the
// QFX column, CHARMM22, other). The one choice of type column.
struct Atom;
int* ff_type_column(Atom& at, int ffcode);
const int* ff_type_column(const Atom& at, int ffcode);
