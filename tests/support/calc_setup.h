// The calculation set-up as a command runs it: the status's messages shown
// through the seam (the headless log keeps them for the test to read), 1
// when the structure is ready for energies, else 0.
#pragma once

#include <cstdio>
#include <string>
#include <type_traits>
#include <utility>

#include "base/filestate.h"
#include "base/status.h"
#include "calc/setup.h"
#include "forcefield/assign/assign.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "formats/sdf.h"
#include "model/atoms.h"

inline int run_setup(int first_energy = 1)
{
    const Status st = setup_calculation(first_energy);
    show_status(st);
    return st.ok() ? 1 : 0;
}

// Runs one step of the calculation that hands its messages back in a
// Status, then shows them as the command that runs it would, so a test
// reads them from the headless seam. Returns what the step returned.
template <typename Step, typename... Args>
auto run_shown(Step&& step, Args&&... args)
{
    Status st;
    if constexpr (std::is_void_v<decltype(step(std::forward<Args>(args)..., st))>) {
        step(std::forward<Args>(args)..., st);
        show_status(st);
    } else {
        auto r = step(std::forward<Args>(args)..., st);
        show_status(st);
        return r;
    }
}

// The list and bonded-parameter steps of the set-up for the typed structure
// in the atom table, in the program's order: term switches, bond and angle
// lists, work arrays, torsions, rings and the bonded parameters, each step's
// messages shown as a command shows them. Empty when every step succeeded,
// else the step that failed: "lists", "torsions" or "parameters missing".
inline std::string set_up_bonded()
{
    set_ffterms();
    if (run_shown(build_ff_bonds) == 0 || run_shown(get_angles) == 0)
        return "lists";
    alloc_calc_arrays();
    if (run_shown(torsion_setup) == 0)
        return "torsions";
    run_shown(ring_setup);
    if (run_shown(assign_bonded_params, nullptr) == 0)
        return "parameters missing";
    return "";
}

// MMFF94's parameters loaded beside the QFX cross-reference, the structure
// tables emptied and an SD file of the test data (a path below tests/data)
// read as the first record: what the reader returned.
inline int read_sdf_under_mmff94(const char* data_file)
{
    std::snprintf(progdir, sizeof progdir, "%s/../../data", VX_TEST_DATA);
    load_ff_params(FF_QFX);
    copy_qfx_types();
    load_ff_params(FF_MMFF94);
    empty_structure_tables();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s/%s", VX_TEST_DATA, data_file);
    return read_sdf(1, 0);
}
