// The dynamics run.
#include "shell/dynrun.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/log.h"
#include "calc/calc.h"
#include "calc/dynamics.h"
#include "calc/setup.h"
#include "files/dynrestart.h"
#include "forcefield/ffield.h"
#include "model/atoms.h"
#include "ui/abort.h"
#include "ui/msgbox.h"

// Carries one dynamics run from set-up to clean-up. A continuation reads its restart file before
// the calculation is set up; dynamics_loop then does the integration, with write_dynamics_snapshot
// installed as the hook for that call. Afterwards the restart files are written, the atoms' own
// masses put back and the shared run switches cleared.
int run_dynamics()
{
    int start = 1;
    const bool continuation = get_dynamics_restart() == 1;
    if (continuation) {
        int saved = 0;
        if (read_dynamics_restart(&saved) == 0) {
            show_error("Error reading dynamics restart file", "Dynam Error");
            set_dynamics_restart(0);
            return -1;
        }
        start = saved + 1;
    }
    const Status setup = setup_calculation();
    show_status(setup);
    if (!setup.ok()) {
        show_error("Error setting up calculation", "Error");
        end_calculation();
        if (!continuation)
            free_dynamics_arrays();
        return -1;
    }
    JobScope job;
    set_abort_flag(0);   // an Escape of an earlier job does not stop this one
    dynset.running = 1;
    const double dt = dynset.timestep;
    int nsample = 0;
    // Snapshot interval in steps: sampletime is in fs and dt in ps, so 10 fs at dt 0.002 gives 5.
    // It is held at 1 or more, because 0 is what a run without snapshots passes.
    if (dynset.sample == 1)
        nsample = std::max(1, static_cast<int>(std::lround(dynset.sampletime * 0.001 / dt)));
    dynstate.coupling = 1;
    dynstate.tautemp = 0.1;

    // Masses below 1 amu move as 1 amu for the run; the atom table keeps its own.
    std::vector<double> mass(static_cast<std::size_t>(natom + 1), 0.0);
    // Every mass is saved, not just the raised ones, so the restoring loop needs no test.
    for (int i = 1; i <= natom; ++i) {
        mass[static_cast<std::size_t>(i)] = atoms[i].mass;
        if (atoms[i].active != 0 && atoms[i].mass < 1.0)
            atoms[i].mass = 1.0;
    }
    setup_rattle(0);
    // A continuation skips this, so its velocities are not started anew.
    if (!continuation) {
        alloc_dynamics_arrays();
        init_velocities(dynset.inittemp);
    }
    log_line("Step   TotE         PE        KE        T          Pres\n");
    dynamics_snapshot = write_dynamics_snapshot;
    const int last = dynamics_loop(start, dynset.runlength, dt, dynset.inittemp, dynset.equiltime, nsample);
    dynamics_snapshot = nullptr;
    // The step written is never below the one resumed from: with start 501 it is at least 500.
    write_dynamics_restart(std::max(last, start - 1));
    for (int i = 1; i <= natom; ++i)
        atoms[i].mass = mass[static_cast<std::size_t>(i)];
    free_dynamics_arrays();
    end_calculation();
    dynset.running = 0;
    ffterms.use_tordamp = 0;
    set_dynamics_restart(0);
    return last;
}
