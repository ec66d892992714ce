// What the program derives from the structure on screen, with the force
// field and the calculation it ran: the energies and properties, the notes of
// the last run the Output window shows (why a minimization stopped short,
// aromatic rings without pi marks, the frequency table), the restraints and
// dihedral-driver entries, and the atoms a field's set-up took out. One owner,
// reset along one path whenever the structure, the field or the calculation
// changes, so that no value shown belongs to another structure, field or run.
#pragma once

#include <vector>

enum class Change {
    CALCULATION,   // a calculation starts: the last run's notes go
    FIELD,         // another force field is chosen: its figures are not yet computed
    EDIT,          // the structure was edited into another (atoms, bonds, places)
    STRUCTURE,     // another structure replaced it (read, picked, New, Erase)
};

// The one reset path. Each change forgets what no longer belongs to the
// structure on screen (a wider change forgets what a narrower one does):
// CALCULATION the notes of the last run; FIELD also the energies, the
// properties and the calculation the Output window names; EDIT the same;
// STRUCTURE also the restraints, the dihedral-driver entries, the
// transition-state bond orders, the centroid groups and the atoms kept for
// another field. The Output window and the status bar are repainted.
void derived_changed(Change why);

// The notes of the last run, shown by the Output window until the next
// change that forgets them.
struct RunNotes {
    // A minimization that stopped before convergence: the gradient it
    // reached, the target and why it stopped (MinStop, calc/minimize.h).
    bool min_short = false;
    double grms = 0.0, target = 0.0;
    int stop = 0;
    // Atoms of aromatic rings minimized without pi marks (QFX, MM3 and
    // MM2-Test treat such rings as alternating single and double bonds).
    int aromatic_without_pi = 0;
    // The frequencies of the last vibrational analysis, cm-1 (imaginary ones negative).
    std::vector<double> freqs;
};
const RunNotes& run_notes();
// The notes of a structure put back as it was (a replacing read that failed).
void restore_run_notes(const RunNotes& kept);

void note_minimization_end(bool converged, double grms, double target, int stop = 0);
void note_aromatic_without_pi(int count);
void note_vibrations(const std::vector<double>& freqs);
