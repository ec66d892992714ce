// The template palettes of the Build menu and the drawing-tool palette: one
// modeless palette per library (rings, organometallics, transition states,
// functional groups, amino acids, sugars, nucleosides with the nucleic-acid
// builder) and the heterocycle list.
#pragma once

#include <windows.h>

extern HWND hwnd_rings, hwnd_orgmet, hwnd_transstate, hwnd_funcgroup, hwnd_aminoacids, hwnd_sugars,
    hwnd_nucleosides, hwnd_strlst;

// Each opens its palette over the main window, or focuses it when open.
void open_rings_dialog();
void open_aminoacids_dialog();
void open_sugars_dialog();
void open_nucleosides_dialog();
void open_orgmetallic_dialog();
void open_funcgroup_dialog();
void open_transstate_dialog();
void open_hetero_dialog();

// Opens the palette of a template button id (CMD_TPL_*); 0 for other ids.
int open_template_palette(int id);

// 1 to 24 for the amino-acid palette's residue buttons, 0 for any other id.
int residue_button_code(int id);
