// The calculation set-up as a command runs it: the status's messages shown
// through the seam (the headless log keeps them for the test to read), 1
// when the structure is ready for energies, else 0.
#pragma once

#include <type_traits>
#include <utility>

#include "base/status.h"
#include "calc/setup.h"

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

