// The structure's derived state and its one reset path.
#include "calc/derived.h"

#include "calc/calc.h"
#include "calc/fieldatoms.h"
#include "model/restraints.h"
#include "ui/status.h"

namespace {

RunNotes notes;

} // namespace

// Run notes go on every change, so store new ones after this call. CALCULATION keeps energies and
// properties; only STRUCTURE also drops restraints and field atoms.
void derived_changed(Change why)
{
    notes = RunNotes{};
    if (why != Change::CALCULATION) {
        energies = Energies{};
        clear_molprops();
    }
    if (why == Change::STRUCTURE) {
        reset_restraints();
        forget_field_atoms();
    }
    // Comes last so that the redraw follows the resets.
    repaint_output_window();
    update_status_bar();
}

// Refers to the live record: copy it before derived_changed() to hand it to restore_run_notes()
// later.
const RunNotes& run_notes() { return notes; }

void restore_run_notes(const RunNotes& kept) { notes = kept; }

void note_minimization_end(bool converged, double grms, double target, int stop)
{
    notes.min_short = !converged;
    notes.stop = converged ? 0 : stop;
    notes.grms = grms;
    notes.target = target;
}

void note_aromatic_without_pi(int count) { notes.aromatic_without_pi = count; }

void note_vibrations(const std::vector<double>& freqs) { notes.freqs = freqs; }
