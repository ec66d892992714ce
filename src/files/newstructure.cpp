// New: the sequence of the owners' resets that empties the structure.
#include "files/newstructure.h"

#include "analysis/dotsurface.h"
#include "files/changes.h"
#include "files/dispatch.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/derived.h"
#include "formats/qfxcard.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/typing/piatoms.h"
#include "graphics/display.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/residues.h"
#include "model/restraints.h"
#include "model/toolstate.h"
#include "ui/status.h"

void reset_run_flags()
{
    clear_hydrogens_added();
    reset_printlevel();
    clear_tsflag();
    reset_pi_run_options();
}

void forget_results()
{
    derived_changed(Change::EDIT);
    note_structure_edited();
}

void new_structure()
{
    forget_structure_file();
    reset_title();
    update_title();
    reset_view();
    clear_coord_bonds();
    clear_hbond_marks();
    clear_pi_marks();
    reset_drawing_tool();
    clear_structure_counts();
    reset_run_flags();
    clear_residues();
    clear_chain_table();
    // The old structure's dots would otherwise be drawn over the next one.
    drop_dot_surface();
    reset_dials();
    clear_box_switches();
    reset_pbcbox();
    // Results, run notes, restraints and driver entries, and the atoms kept
    // for another field: all the old structure's.
    derived_changed(Change::STRUCTURE);
    clear_atoms();
    clear_bond_marks();
    stop_dynamics_progress();
    // The type column the old structure was typed in goes with it; a new
    // structure is typed afresh.
    reset_typed_column();
    leave_strain_colouring();
    note_structure_read();
}
