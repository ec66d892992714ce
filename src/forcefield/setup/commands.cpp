// Force-field option commands: Use External Charges, Added Constants and
// Standard Constants, each with its menu check marks.
#include "forcefield/setup/commands.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "../resources/resource.h"
#include "base/fileio.h"
#include "base/filestate.h"
#include "forcefield/params/params.h"
#include "forcefield/ffield.h"
#include "ui/filedialogs.h"
#include "ui/menu.h"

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

bool same_word(const char* a, const char* b)
{
    for (; *a != '\0' && *b != '\0'; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
    return *a == *b;
}

} // namespace

double standard_dielectric(int ff, double otherwise)
{
    struct Known {
        int ff;
        double value;
        bool found;
    };
    static std::vector<Known> known;
    for (const Known& k : known)
        if (k.ff == ff)
            return k.found ? k.value : otherwise;
    Known k{ff, 0.0, false};
    const char* name = standard_parameter_file(ff);
    char path[FILE_NAME_CHARS + 64];
    const int len = name == nullptr         ? -1
                    : progdir[0] == '\0'    ? std::snprintf(path, sizeof path, "%s", name)
                                            : std::snprintf(path, sizeof path, "%s%c%s", progdir, PATH_SEP, name);
    if (len >= 0 && len < static_cast<int>(sizeof path)) {
        if (FILE* f = std::fopen(path, "rb")) {
            char line[512], word[32];
            double v = 0.0;
            while (!k.found && std::fgets(line, sizeof line, f) != nullptr)
                if (std::sscanf(line, "%31s %lf", word, &v) == 2 && same_word(word, "dielectric")) {
                    k.value = v;
                    k.found = true;
                }
            std::fclose(f);
        }
    }
    known.push_back(k);
    return k.found ? k.value : otherwise;
}

namespace {

void ext_charges_command(int)
{
    extcharges = extcharges ? 0 : 1;
    check_menu_item(CMD_EXT_CHARGES, extcharges);
}

void added_constants_command(int)
{
    // The file dialog leaves its choice in the input file's name; the
    // structure's file name is put back, so that later commands still
    // act on the structure and not on the parameter file.
    char keep_dir[sizeof indir], keep_name[sizeof inname];
    std::snprintf(keep_dir, sizeof keep_dir, "%s", indir);
    std::snprintf(keep_name, sizeof keep_name, "%s", inname);
    if (choose_program_file()) {
        addconst = 1;
        check_menu_item(CMD_STD_CONSTANTS, 0);
        check_menu_item(CMD_ADDED_CONSTANTS, 1);
        std::snprintf(addconst_dir, sizeof addconst_dir, "%s", indir);
        std::snprintf(addconst_name, sizeof addconst_name, "%s", inname);
    }
    std::snprintf(indir, sizeof indir, "%s", keep_dir);
    std::snprintf(inname, sizeof inname, "%s", keep_name);
}

void std_constants_command(int)
{
    addconst = 0;
    check_menu_item(CMD_ADDED_CONSTANTS, 0);
    // Without a standard file of its own the loaded set stays as it is.
    const char* file = standard_parameter_file(ffchoice.ffparm);
    if (file != nullptr) {
        Status st;
        replace_parameters(file, st);
        show_status(st);
    }
}

// Items that do nothing in this design; the common tail still runs.
void no_action(int) {}

constexpr CommandEntry FORCEFIELD_COMMANDS[] = {
    {CMD_EXT_CHARGES, ext_charges_command},
    {CMD_ADDED_CONSTANTS, added_constants_command},
    {CMD_STD_CONSTANTS, std_constants_command},
    {CMD_EQUIV_PI_BONDS, no_action},
    {CMD_EDIT_PBC, no_action},
};

} // namespace

CommandTable forcefield_commands() { return FORCEFIELD_COMMANDS; }
