// Force-field option commands: Use External Charges, Use Gasteiger Charges,
// Added Constants and Standard Constants, each with its menu check marks.
#include "forcefield/setup/commands.h"

#include <cstdio>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/params/params.h"
#include "forcefield/ffield.h"
#include "ui/filedialogs.h"
#include "model/atoms.h"
#include "ui/menu.h"
#include "ui/redraw.h"

const char* standard_parameter_file(int ff)
{
    switch (ff) {
    case FF_QFX: return "qfxconst.prm";
    case FF_MM3: return "mm3.prm";
    case FF_MMFF94: return "mmff94.prm";
    case FF_AMBER: return "amber.prm";
    case FF_OPLSAA: return "oplsaa.prm";
    case FF_OPLSUA: return "oplsua.prm";
    case FF_MM2TEST: return "mm2test.prm";
    default: return nullptr;
    }
}

namespace {

void ext_charges_command(int)
{
    extcharges = extcharges ? 0 : 1;
    check_menu_item(CMD_EXT_CHARGES, extcharges);
}

// Switched on, the charges of the structure in memory are Gasteiger charges
// at once, and every calculation set-up makes them in place of the force
// field's own; switched off, the charges stay as they are.
void gasteiger_command(int)
{
    gasteiger = gasteiger ? 0 : 1;
    check_menu_item(CMD_GASTEIGER, gasteiger);
    if (gasteiger != 0 && natom > 0) {
        gasteiger_charges();
        redraw_view();
    }
}

void added_constants_command(int)
{
    if (choose_program_file()) {
        addconst = 1;
        check_menu_item(CMD_STD_CONSTANTS, 0);
        check_menu_item(CMD_ADDED_CONSTANTS, 1);
        std::snprintf(addconst_dir, sizeof addconst_dir, "%s", indir);
        std::snprintf(addconst_name, sizeof addconst_name, "%s", inname);
    }
}

void std_constants_command(int)
{
    addconst = 0;
    check_menu_item(CMD_ADDED_CONSTANTS, 0);
    // Without a standard file of its own the loaded set stays as it is.
    const char* file = standard_parameter_file(ffchoice.ffparm);
    if (file != nullptr)
        replace_parameters(file);
}

// Items that do nothing in this design; the common tail still runs.
void no_action(int) {}

constexpr CommandEntry FORCEFIELD_COMMANDS[] = {
    {CMD_EXT_CHARGES, ext_charges_command},
    {CMD_GASTEIGER, gasteiger_command},
    {CMD_ADDED_CONSTANTS, added_constants_command},
    {CMD_STD_CONSTANTS, std_constants_command},
    {CMD_EQUIV_PI_BONDS, no_action},
    {CMD_EDIT_PBC, no_action},
};

} // namespace

CommandTable forcefield_commands() { return FORCEFIELD_COMMANDS; }
