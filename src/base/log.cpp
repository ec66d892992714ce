// The log file handle, its print level and the formatted writer.
#include "base/log.h"

#include <cstdarg>

namespace {
constexpr int kPrintlevelStart = 0;
} // namespace

FILE* outfile = nullptr;
int printlevel = kPrintlevelStart;

void reset_printlevel() { printlevel = kPrintlevelStart; }

void log_line(const char* fmt, ...)
{
    if (outfile == nullptr)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(outfile, fmt, ap);
    va_end(ap);
}
