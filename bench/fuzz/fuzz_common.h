// Shared set-up of the reader fuzz targets: the input goes to a file that the
// reader opens by name, a small structure is present before each read, and
// after it the neighbour slots must still be symmetric.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "files/filestate.h"
#include "files/formats.h"
#include "formats/qfx_types.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "shell/program.h"

namespace fuzzcommon {

inline std::string scratch(const char* stem)
{
    return std::string("/tmp/vx_fuzz_") + stem + "_" + std::to_string(::getpid());
}

inline void prepare(const std::string& in, const uint8_t* data, size_t size)
{
    static bool loaded = false;
    if (!loaded) {
        testqfx::load();
        loaded = true;
    }
    FILE* f = std::fopen(in.c_str(), "wb");
    if (f == nullptr)
        std::abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", in.c_str());
    // Clearing only the records in use keeps each run short.
    static bool emptied = false;
    if (!emptied) {
        empty_structure_tables();
        emptied = true;
    }
    for (int i = 0; i <= natom + 1 && i < MAXATOM; ++i)
        clear_atom_record(i);
    natom = 0;
    substr = Substructures{{}, {}, -1};
    reslist.count = 0;
    title[0] = '\0';
    headless::clear();
    makeatom(0, 0, 0, 0, "C");
    makeatom(0, 1.5, 0, 0, "O");
    make_bond(1, 2, 1);
}

// Bonds stored on both atoms with one order; atoms inside the table.
inline void check_tables()
{
    if (natom < 0 || natom >= MAXATOM)
        std::abort();
    for (int i = 1; i <= natom; ++i)
        for (int k = 0; k < MAXIAT; ++k) {
            int j = atoms[i].iat[k];
            if (j == 0)
                continue;
            if (j < 1 || j > natom)
                std::abort();
            int back = 0;
            for (int s = 0; s < MAXIAT; ++s)
                if (atoms[j].iat[s] == i && atoms[j].bo[s] == atoms[i].bo[k])
                    back = 1;
            if (!back)
                std::abort();
        }
}

} // namespace fuzzcommon
