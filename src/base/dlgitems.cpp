// The portable half of dialog-item access: text to number conversions and
// radio groups.
#include "ui/dlgitems.h"

#include <cassert>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/fileio.h"
#include "base/filestate.h"

namespace {

constexpr int DLG_TEXT_CHARS = 255;   // 254 characters are read and converted

} // namespace

int dlg_text_to_int(const char* text)
{
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = (*p++ == '-');
    long long v = 0;
    while (*p >= '0' && *p <= '9') {
        if (v <= static_cast<long long>(INT_MAX) + 1)
            v = v * 10 + (*p - '0');
        ++p;
    }
    if (negative)
        v = -v;
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double dlg_text_to_double(const char* text)
{
    // Only decimal notation is taken: the runtime would also read "nan",
    // "inf" and hexadecimal forms, none of which is a value for a dialog field.
    char digits[DLG_TEXT_CHARS];
    int n = 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t')
        ++p;
    for (; *p != '\0' && n < DLG_TEXT_CHARS - 1; ++p) {
        char c = *p;
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            break;
        digits[n++] = c;
    }
    digits[n] = '\0';
    double v = std::strtod(digits, nullptr);
    return std::isfinite(v) ? v : 0.0;
}

int get_dlg_int(DlgHandle dlg, int id)
{
    char text[DLG_TEXT_CHARS];
    get_dlg_text(dlg, id, text, sizeof text);
    return dlg_text_to_int(text);
}

double get_dlg_double(DlgHandle dlg, int id)
{
    char text[DLG_TEXT_CHARS];
    get_dlg_text(dlg, id, text, sizeof text);
    return dlg_text_to_double(text);
}

int check_radio(DlgHandle dlg, const int* ids, int chosen, int count)
{
    for (int i = 0; i < count; ++i)
        if (ids[i] != 0)
            set_dlg_check(dlg, ids[i], ids[i] == chosen ? 1 : 0);
    return chosen;
}
