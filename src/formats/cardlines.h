// Line-by-line reading of card files for their parsers: each line is read
// whole or refused, and the first error is kept with its line number.
#pragma once

#include <cstdio>

#include <vector>

#include "base/linereader.h"
#include "formats/qfxcard.h"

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
    // The connected-atom cards and attached-pair cards shared by the QFX and
    // MM3 formats, for a structure of count atoms; the bonds they name are
    // added to bonds.
    bool read_bond_cards(int ncards, int npairs, int count, std::vector<CardBond>& bonds)
    {
        auto atom_no = [count](int v, bool zero_ok) { return (zero_ok && v == 0) || (v >= 1 && v <= count); };
        for (int c = 0; c < ncards; ++c) {
            if (!next("the file ends in the connected-atom cards"))
                return false;
            // A zero breaks the chain; an atom alone between breaks bonds
            // nothing, so the card is damaged rather than read without it.
            int prev = 0, run = 0;
            for (int k = 0; k <= CARD_CHAIN_ATOMS; ++k) {
                int a = 0;
                if (k < CARD_CHAIN_ATOMS && (!card_int(line_, 1 + 5 * k, 5, &a) || !atom_no(a, true)))
                    return fail("bad connected-atom card");
                if (a == 0) {
                    if (run == 1)
                        return fail("connected-atom card with an atom bonded to nothing");
                    run = 0;
                } else {
                    ++run;
                }
                if (a != 0 && prev != 0) {
                    if (a == prev)
                        return fail("atom bonded to itself");
                    add_card_bond(bonds, prev, a, 1);
                }
                prev = a;
            }
        }
        for (int p = 0; p < npairs; ++p) {
            if (p % CARD_PAIRS == 0 && !next("the file ends in the attached-pair cards"))
                return false;
            int a = 0, b = 0, k = p % CARD_PAIRS;
            if (!card_int(line_, 1 + 10 * k, 5, &a) || !card_int(line_, 6 + 10 * k, 5, &b) || !atom_no(a, true) ||
                !atom_no(b, false) || a == b)
                return fail("bad attached pair");
            if (a != 0)
                add_card_bond(bonds, a, b, 1);
        }
        return true;
    }
};
