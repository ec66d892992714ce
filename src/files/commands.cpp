// File-menu commands: saving the structure and reading back the backup file
// the calculations leave in the working directory.
#include "files/commands.h"

#include <cstdio>

#include "../resources/resource.h"
#include "base/filestate.h"
#include "files/dispatch.h"
#include "graphics/view.h"

namespace {

void save_command(int) { save_structure_file(); }

void read_backup_command(int)
{
    infmt = FMT_VRX;
    std::snprintf(indir, sizeof indir, "%s", workdir);
    std::snprintf(inname, sizeof inname, "%s", "voran.bak");
    read_structure_file(0);
    dirty |= REDRAW_ALL;
}

constexpr CommandEntry FILE_COMMANDS[] = {
    {CMD_SAVE, save_command},
    {CMD_READ_BAK, read_backup_command},
};

} // namespace

CommandTable file_commands() { return FILE_COMMANDS; }
