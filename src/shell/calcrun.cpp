// The calculation cycle of the Compute commands.
#include "shell/calcrun.h"

#include <cassert>
#include <vector>

#include "analysis/moments.h"
#include "analysis/properties.h"
#include "analysis/xlogp.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/derived.h"
#include "calc/drivers.h"
#include "calc/heat.h"
#include "calc/minimize.h"
#include "calc/pi/pistate.h"
#include "calc/report.h"
#include "calc/setup.h"
#include "calc/vibrations.h"
#include "files/keepstructure.h"
#include "formats/vrx.h"
#include "forcefield/ffield.h"
#include "graphics/display.h"
#include "model/atoms.h"
#include "ui/msgbox.h"
#include "shell/outwin.h"
#include "ui/status.h"

int run_calculation(int mode)
{
    assert(mode == JOB_SINGLE_POINT || mode == JOB_MINIMIZE || mode == JOB_VIBRATIONS);
    jobmode = mode;
    // The set-up types atoms and removes lone pairs (and, for the
    // united-atom force field, hydrogens); a set-up that fails gives the
    // user back the structure they had.
    const KeptStructure kept;
    const int fftyped = ffchoice.fftyped;
    const Status setup = setup_calculation();
    show_status(setup);
    if (!setup.ok()) {
        // The structure as it was, with the set-up's failure mark in place
        // of an energy.
        const double mark = energies.total;
        end_calculation();
        kept.restore();
        energies.total = mark;
        ffchoice.fftyped = fftyped;
        return 0;
    }
    // The dipole of the structure as it stands, shown before any minimization
    // (and all a Single Point gives).
    compute_dipole_moment();
    if (report_first_energy() == 0) {
        // Aromatic rings minimized without their pi atoms do not come out
        // aromatic: the user is told what happens and how to mark them.
        const int nopi = aromatic_atoms_without_pi();
        note_aromatic_without_pi(nopi);
        if (nopi > 0)
            log_line("%s\n", aromatic_without_pi_note(nopi).c_str());
        // Minimize: the lowest structure reached stays in the atoms (also
        // when Escape stopped the run); the final report is its energy.
        const MinResult r = minimize_structure(min_settings());
        log_min_result(r);
        note_minimization_end(r.converged, r.grms, r.target, r.stop);
        if (r.overflow) {
            // No result: the user gets the structure as it was.
            end_calculation();
            kept.restore();
            ffchoice.fftyped = fftyped;
            show_error("The energy or its gradient is not a number or overflowed: atoms lie on top of each other or "
                       "far apart. The minimization failed and the structure was not changed.",
                       "Error");
            return 0;
        }
        if (printlevel == 1)
            compute_energy_listing();
        else
            compute_energy();
        // The matrices of the last pi cycle; the bond orders stay in pmat
        // for the heat of formation.
        if (ffterms.use_pi)
            print_pi_results();
        if (ffchoice.ffsel == FF_QFX || ffchoice.ffsel == FF_MM3)
            report_heat_of_formation();
        // The properties of the minimized structure, for the Output window
        // and the final block; the structure also goes to voran.bak.
        const float logp = compute_xlogp();
        estimate_properties();
        compute_dipole_moment();
        compute_moments_of_inertia();
        refresh_output_window();
        VRXFOUT(2);
        if (mode == JOB_VIBRATIONS) {
            // The vibration file outdir\outname and the report; the
            // frequencies also go to the Output window.
            std::vector<double> freqs;
            show_status(analyze_vibrations(&freqs));
            note_vibrations(freqs);
            refresh_output_window();
        }
        write_final_report(logp);
    }
    end_calculation();
    color_by_charge();
    return 1;
}
