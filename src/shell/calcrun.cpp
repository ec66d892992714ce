// The calculation cycle of the Compute commands.
#include "shell/calcrun.h"

#include <cassert>

#include "analysis/xlogp.h"
#include "calc/drivers.h"
#include "calc/minimize.h"
#include "calc/report.h"
#include "calc/setup.h"
#include "files/keepstructure.h"
#include "forcefield/ffield.h"
#include "graphics/display.h"

int run_calculation(int mode)
{
    assert(mode == JOB_SINGLE_POINT || mode == JOB_MINIMIZE);
    jobmode = mode;
    // The set-up types atoms and removes lone pairs (and, for the
    // united-atom force field, hydrogens); a set-up that fails gives the
    // user back the structure they had.
    const KeptStructure kept;
    const int fftyped = ffchoice.fftyped;
    if (setup_calculation() == 0) {
        end_calculation();
        kept.restore();
        ffchoice.fftyped = fftyped;
        return 0;
    }
    if (report_first_energy() == 0) {
        // Minimize: the lowest structure reached stays in the atoms (also
        // when Escape stopped the run); the final report is its energy.
        minimize_structure();
        compute_energy();
        write_final_report(compute_xlogp());
    }
    end_calculation();
    color_by_charge();
    return 1;
}
