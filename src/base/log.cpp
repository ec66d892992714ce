// The log file handle, its print level and the formatted writer.
#include "base/log.h"

#include <cstdarg>

FILE* outfile = nullptr;
int printlevel = 0;

void log_line(const char* fmt, ...)
{
    if (outfile == nullptr)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(outfile, fmt, ap);
    va_end(ap);
}
