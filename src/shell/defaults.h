// Program defaults set at start-up and the resets that return parts of the
// state to them: the empty structure of New and of a replacing read, the
// display and view resets, and the mark and restraint clears.
#pragma once

// The start-up values set by init_program before the registry is read (the
// parameter tables are loaded here too), and the fix-ups after it.
void set_program_defaults();
void apply_settings_fixups();
// The display and view part of the start-up values.
void set_view_defaults();

void new_structure();
void reset_run_flags();
void reset_display();
void reset_view();
void clear_display_marks();
void clear_hbond_marks();
void reset_substructures();
void clear_dihedral_drivers();
void clear_coord_bonds();
void clear_fixed_distances();
void clear_fixed_angles();
void clear_atoms();
