// Titles come from files of any origin; they must be printable before they
// reach the caption, the status bar and the structure lists.
#include "base/cleantitle.h"

#include <cstring>

void clean_title(char* text)
{
    size_t n = std::strlen(text);
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f)
            text[i] = ' ';
    }
    while (n > 0 && text[n - 1] == ' ')
        text[--n] = '\0';
}
