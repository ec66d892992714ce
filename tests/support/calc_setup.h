// The calculation set-up as a command runs it: the status's messages shown
// through the seam (the headless log keeps them for the test to read), 1
// when the structure is ready for energies, else 0.
#pragma once

#include "base/status.h"
#include "calc/setup.h"

inline int run_setup(int first_energy = 1)
{
    const Status st = setup_calculation(first_energy);
    show_status(st);
    return st.ok() ? 1 : 0;
}
