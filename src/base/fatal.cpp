// Fatal exit: message, log, backup, one exit code.
#include "base/fatal.h"

#include <cstdio>
#include <cstdlib>

#include "base/log.h"
#include "ui/msgbox.h"

namespace {
void (*backup_hook)() = nullptr;
}

void set_fatal_backup(void (*save)()) { backup_hook = save; }

void save_backup()
{
    if (backup_hook != nullptr)
        backup_hook();
}

void fatal_exit(const char* message, const char* caption, const char* logline)
{
    if (message != nullptr)
        show_error(message, caption);
    if (outfile != nullptr && logline != nullptr) {
        std::fputs(logline, outfile);
        std::fflush(outfile);
    }
    // Comes after the flush, so the log line has left the stream's buffer even if the backup
    // crashes.
    if (backup_hook != nullptr)
        backup_hook();
    // exit does not unwind the stack: destructors of the callers' local objects never run.
    std::exit(EXIT_FAILURE);
}
