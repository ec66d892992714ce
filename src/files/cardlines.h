// Line-by-line reading of card files for their parsers: each line is read
// whole or refused, and the first error is kept with its line number.
#pragma once

#include <cstdio>

#include "files/linereader.h"

class CardLines {
public:
    char msg[200] = "";   // why the file was refused

protected:
    CardLines(FILE* f, const char* kind) : f_(f), kind_(kind) {}
    FILE* f_;
    const char* kind_;    // "QFX", "MM3": names the file in messages
    int lineno_ = 0;
    char line_[LINE_MAX_CHARS + 1];

    bool fail(const char* what)
    {
        std::snprintf(msg, sizeof msg, "Error reading %s file - %s (line %d)", kind_, what, lineno_);
        return false;
    }
    // Reads the next line into line_; a missing or over-long line is an error.
    bool next(const char* what)
    {
        int cut = 0;
        if (!read_line_checked(f_, line_, &cut))
            return fail(what);
        ++lineno_;
        return cut ? fail("line too long") : true;
    }
};
