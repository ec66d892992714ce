// What the Reset Default Paths dialog does to the remembered paths of the
// external programs (exepaths): it shows them and empties the ones the user
// clears, so the program's file is asked for when next needed. Paths are only
// shown and emptied here; nothing named in them is run.
#pragma once

#include "ui/dlgitems.h"

// Control ids: edits 101..105 (Gaussian, Gamess, Lumivue, Oscivue, Mopac),
// the Clear button of each row 106..110.
enum { PATH_EDIT_FIRST = 101, PATH_CLEAR_FIRST = 106, PATH_ROWS = 5 };

void reset_path_init(DlgHandle dlg);
// Clear empties its row's path and edit; Dismiss (2, also the close box)
// ends the dialog.
int reset_path_command(DlgHandle dlg, int id);
