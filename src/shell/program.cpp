// Start-up initialisation of the program state: the log voran.out in the
// working directory, the program directory, the title and the seed.
#include "shell/program.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "base/fileio.h"
#include "formats/vrx.h"
#include "graphics/queries.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "shell/defaults.h"
#include "ui/dlgitems.h"
#include "shell/settings.h"
#include "shell/outwin.h"


void command_line_file_name(const char* cmdline, char* out, size_t outsize)
{
    // The first 91 characters, quotation marks dropped.
    size_t n = 0;
    for (size_t i = 0; cmdline[i] != '\0' && i < 91; ++i) {
        if (cmdline[i] == '"')
            continue;
        if (n + 1 < outsize)
            out[n++] = cmdline[i];
    }
    if (outsize > 0)
        out[n] = '\0';
}

void program_dir_from_command_line(const char* cmdline, char* out, size_t outsize)
{
    char path[264];
    size_t n = 0;
    const char* p = cmdline;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (*p == '"') {
        ++p;
        while (*p != '\0' && *p != '"' && n < sizeof path - 1)
            path[n++] = *p++;
    } else {
        while (*p != '\0' && *p != ' ' && *p != '\t' && n < sizeof path - 1)
            path[n++] = *p++;
    }
    path[n] = '\0';
    char* slash = std::strrchr(path, '\\');
    if (slash == nullptr)
        slash = std::strrchr(path, '/');
    if (slash == nullptr) {
        // A bare program name: the program directory is the current one.
        std::snprintf(out, outsize, "%s", "");
        return;
    }
    *slash = '\0';
    std::snprintf(out, outsize, "%s", path);
}

void init_program()
{
    std::error_code ec;
    std::string cwd = std::filesystem::current_path(ec).string();
    std::snprintf(workdir, sizeof workdir, "%s", ec ? "." : cwd.c_str());
    outfile = open_file_or_exit(workdir, "voran.out", "w");
    install_fatal_backup();
    install_view_renumbering();

    // The program's folder is the one its file is in, wherever it was started
    // from (a shortcut, a file association, a bare name found on the path);
    // the command line's program path only where the system gives no file.
    const std::string module = process_module_path();
    if (!module.empty())
        program_dir_from_command_line(("\"" + module + "\"").c_str(), progdir, sizeof progdir);
    else
        program_dir_from_command_line(process_command_line(), progdir, sizeof progdir);
    if (progdir[0] == '\0')
        std::snprintf(progdir, sizeof progdir, "%s", workdir);
    std::fprintf(outfile, "Outfile: %s\n", workdir);
    std::fprintf(outfile, "Vrxwindir: %s %d\n", progdir, static_cast<int>(std::strlen(progdir)));
    std::fflush(outfile);

    reset_title();
    update_title();

    empty_structure_tables();
    set_program_defaults();
    load_settings();
    apply_settings_fixups();
    build_recent_menu();
    fit_view();

    std::srand(51277);
}
