// The Reset Default Paths dialog's effect on exepaths.
#include "shell/pathopts.h"

#include "calc/elecopts.h"
#include "shell/settings.h"

namespace {

// Shows the remembered program paths in the dialog's edits and empties one when its Clear button
// is pressed. The control id gives the row, and row_path turns the row into the buffer to change.
constexpr int ID_DISMISS = 2;

char* row_path(int row)
{
    switch (row) {
    case 0: return exepaths.gaussian;
    case 1: return exepaths.gamess;
    case 2: return exepaths.lumivue;
    case 3: return exepaths.oscivue;
    case 4: return exepaths.mopac;
    default: return nullptr;
    }
}

} // namespace

void reset_path_init(DlgHandle dlg)
{
    for (int r = 0; r < PATH_ROWS; ++r)
        set_dlg_text(dlg, PATH_EDIT_FIRST + r, row_path(r));
}

int reset_path_command(DlgHandle dlg, int id)
{
    if (id >= PATH_CLEAR_FIRST && id < PATH_CLEAR_FIRST + PATH_ROWS) {
        const int r = id - PATH_CLEAR_FIRST;
        // The range check keeps r within 0..4, so row_path never gives nullptr here; id 108, for
        // example, is row 2.
        row_path(r)[0] = '\0';
        set_dlg_text(dlg, PATH_EDIT_FIRST + r, "");
        return OPT_STAY;
    }
    return id == ID_DISMISS ? ID_DISMISS : OPT_STAY;
}
