// Shared body of the card-file and MacroModel fuzz targets: each input is
// read as structure n (replacing, or merged into a small structure) from a
// memory stream, the tables are checked, and a structure that was read must
// write a text that reads back and writes again unchanged.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/fuzz_common.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "shell/program.h"

namespace cardfuzz {

inline void reset_tables()
{
    static bool first = true;
    if (first) {
        testqfx::load();
        empty_structure_tables();
        first = false;
    }
    for (int i = 0; i <= natom + 1 && i < MAXATOM; ++i)
        clear_atom_record(i);
    natom = 0;
    substr = Substructures{{}, {}, -1};
    reslist.count = 0;
    std::snprintf(title, sizeof title, "Untitled");
    headless::clear();
}

// read(FILE*, n, merge) -> 1 when read; writable() -> whether the writer
// takes the structure; write(FILE*). With fmt, the read-back keeps the
// chemistry the format keeps (fuzzcommon::check_kept). Every read is whole
// or refused (fuzzcommon::whole_or_refused_text): the rows of what was read,
// blanked, split, damaged or cut, never read with atoms missing.
template <class Read, class Writable, class Write>
int run(const uint8_t* data, size_t size, Read read, Writable writable, Write write, int fmt = 0)
{
    if (size < 2)
        return 0;
    int n = 1 + data[0] % 3;
    int merge = data[1] % 2;
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    auto set_up = [&] {
        reset_tables();
        if (merge)
            fuzzcommon::place_merge_structure();
    };
    set_up();
    const fuzzcommon::TableBytes before;
    bool ran = false;
    int r = fuzzcommon::read_text(text, [&](FILE* f) {
        ran = true;
        return read(f, n, merge);
    });
    if (ran)
        fuzzcommon::check_read(before, r, MAXATOM_USABLE, merge);
    else
        fuzzcommon::check_bonds(MAXATOM_USABLE);
    if (r == 1 && natom > before.natom) {
        const int first = before.natom + 1;
        auto read_again = [&](const std::string& t) {
            set_up();
            return fuzzcommon::read_text(t, [&](FILE* f) { return read(f, n, merge); });
        };
        fuzzcommon::whole_or_refused_text(text, first, size > 2 ? data[2] : 0, read_again);
        if (read_again(text) != 1)
            std::abort();   // the same text reads the same way again
    }
    if (r != 1 || !writable())
        return 0;
    const fuzzcommon::Chemistry want;
    std::string a = fuzzcommon::write_text(write);
    reset_tables();
    if (fuzzcommon::read_text(a, [&](FILE* f) { return read(f, 1, 0); }) != 1)
        std::abort();   // what was read and written must read back
    fuzzcommon::check_bonds(MAXATOM_USABLE);
    if (fmt != 0)
        fuzzcommon::check_kept(want, fuzzcommon::Chemistry(), fmt);
    if (!writable())
        std::abort();
    std::string b = fuzzcommon::write_text(write);
    reset_tables();
    if (fuzzcommon::read_text(b, [&](FILE* f) { return read(f, 1, 0); }) != 1)
        std::abort();
    std::string c = fuzzcommon::write_text(write);
    if (b != c)
        std::abort();   // and writing it again changes nothing
    return 0;
}

} // namespace cardfuzz
