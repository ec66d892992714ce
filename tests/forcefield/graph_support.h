// Helpers of the ring, list and lone-pair tests: atoms and bonds written
// straight into the atom table, SD records read from the fixtures, and an
// independent enumeration of paths in the bond graph.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "model/restraints.h"
#include "base/filestate.h"
#include "formats/qfx_types.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"

namespace graphtest {

inline std::string data(const std::string& rel) { return std::string(VX_TEST_DATA) + "/" + rel; }

inline void reset()
{
    empty_structure_tables();
    headless::clear();
    reset_restraints();
}

// A new atom with the same type in the active and QFX columns.
inline int put(int atnum, int qfx, double x = 0, double y = 0, double z = 0)
{
    int i = ++natom;
    clear_atom_record(i);
    atoms[i].atnum = atnum;
    atoms[i].type = qfx;
    atoms[i].type_qfx = qfx;
    atoms[i].x = x;
    atoms[i].y = y;
    atoms[i].z = z;
    return i;
}

inline void link(int a, int b, int order = 1)
{
    auto add = [](int x, int y, int o) {
        for (int k = 0; k < MAXIAT; ++k)
            if (atoms[x].iat[k] == 0) {
                atoms[x].iat[k] = y;
                atoms[x].bo[k] = o;
                return;
            }
        FAIL() << "no free slot on atom " << x;
    };
    add(a, b, order);
    add(b, a, order);
}

// A ring of n atoms of one type closed into a cycle; returns the first atom.
inline int cycle(int n, int atnum = 6, int qfx = 1)
{
    int first = natom + 1;
    for (int k = 0; k < n; ++k)
        put(atnum, qfx, k, k * 0.5, 0);
    for (int k = 0; k < n; ++k)
        link(first + k, first + (k + 1) % n);
    return first;
}

// Number of records ("$$$$" lines) of an SD file.
inline int sd_records(const std::string& path)
{
    std::ifstream in(path);
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (line.rfind("$$$$", 0) == 0)
            ++n;
    return n;
}

// Reads record n of an SD file into emptied tables; the active type column
// is left as the reader fills it.
inline bool read_record(const std::string& path, int n)
{
    reset();
    testqfx::load();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", path.c_str());
    return read_sdf(n, 0) == 1;
}

// Lines of a whitespace-separated reference file, '#' lines skipped.
inline std::vector<std::string> ref_lines(const std::string& path)
{
    std::vector<std::string> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#')
            out.push_back(line);
    return out;
}

} // namespace graphtest
