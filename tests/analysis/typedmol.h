// Molecules of tests/data/analysis/molecules.sdf read, QFX-typed, with the
// force-field rings and pi atoms perceived, as the analysis estimates see a
// structure after a calculation set-up.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "base/filestate.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "support/process_state.h"
#include "support/calc_setup.h"

namespace typedmol {

inline std::string sdf_path() { return std::string(VX_TEST_DATA) + "/analysis/molecules.sdf"; }

// Record number (from 1) of each title.
inline std::map<std::string, int> records()
{
    std::map<std::string, int> out;
    std::ifstream f(sdf_path());
    std::string line;
    int n = 1;
    bool first = true;
    while (std::getline(f, line)) {
        if (first) {
            out[line] = n;
            first = false;
        }
        if (line.rfind("$$$$", 0) == 0) {
            ++n;
            first = true;
        }
    }
    return out;
}

// The QFX parameter file of the program directory, loaded once per test.
inline void load_qfx()
{
    char saved[sizeof progdir];
    std::memcpy(saved, progdir, sizeof progdir);
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    load_ff_params(FF_QFX);
    std::memcpy(progdir, saved, sizeof progdir);
}

// Reads the named molecule, types it and builds the set-up's rings and pi
// marks. Returns false (with the reason in why) when any step fails.
inline bool load(const std::string& name, std::string& why)
{
    static const std::map<std::string, int> recs = records();
    const auto it = recs.find(name);
    if (it == recs.end()) {
        why = "no record " + name;
        return false;
    }
    free_calc_arrays();
    empty_structure_tables();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", sdf_path().c_str());
    if (read_sdf(it->second, 0) != 1) {
        why = "not read";
        return false;
    }
    type_atoms();
    if (run_shown(build_ff_bonds) == 0 || run_shown(get_angles) == 0) {
        why = "lists";
        return false;
    }
    alloc_calc_arrays();
    if (run_shown(torsion_setup) == 0) {
        why = "torsions";
        return false;
    }
    run_shown(ring_setup);
    find_pi_atoms();
    return true;
}

} // namespace typedmol
