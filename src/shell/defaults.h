// The program's start-up values and the reset of New: sequences of the reset
// routines each part of the state owns (model/, forcefield/, calc/, graphics/
// and the others give their own start values).
#pragma once

// The start-up values set by init_program before the registry is read (the
// parameter tables are loaded here too), and the fix-ups after it.
void set_program_defaults();
void apply_settings_fixups();
// The display and view part of the start-up values.
void set_view_defaults();
