// Records of the calculations that the shell, the view and the files read
// and write: energy totals, molecular properties and the settings blocks
// touched from outside. (Restraints and centroids: model/restraints.h.)
#pragma once

#include "calc/pi/pioptions.h"

// Energy component totals, kcal/mol, and the virial diagonal (x, y, z).
struct Energies {
    double total, str, bnd, strbnd, vdw14, vdw, tor, qq, oop, aa, strtor, hb, imptor, solv;
    double improp, urey;   // harmonic impropers, Urey-Bradley
    double vir[3];
};
extern Energies energies;

// Molecular properties; all 0 until computed, except the boiling point.
struct MolProps {
    double dipole, molweight, exactmass, heatform, strain, ix, iy, iz;
    double dipx, dipy, dipz;   // dipole components, debye
    double boilpt;             // estimated boiling point; 198.0 until the first estimate
    int hfmissing;             // 1 when the last heat of formation lacked increments
};
extern MolProps molprops;

// The calculation whose figures the Output window shows: the force field it
// ran under (0: none since the structure was read, drawn anew or emptied),
// whether it gave a heat of formation and whether the dipole moment in
// molprops is the structure's (computed, or read from a quantum-chemistry
// output). A set-up sets the field and clears the others; the heat of
// formation and the dipole set theirs; clear_molprops forgets all three.
struct ShownCalc {
    int ff;
    int heat;
    int dipole = 0;
};
extern ShownCalc shown_calc;

// The caution the Output window and the printed page carry under a heat of
// formation that lacked increments, as the log's report ends with it.
constexpr const char* HEAT_CAUTION_LINE = "CAUTION - delta hf is not correct";
inline bool heat_lacks_increments() { return shown_calc.heat != 0 && molprops.hfmissing == 1; }

// Pi-electron options (pistuf): calc/pi/pioptions.h.

// Dynamics settings, in the order the restart file stores them.
struct DynSettings {
    int runlength;      // steps of the run: run time / time step
    int reserved1, reserved2;
    int sample;         // 1: snapshots during the run
    int sampletime;     // snapshot interval, fs
    int running;        // 1 while a dynamics run prints progress
    float timestep;     // ps
    float viscosity;
    float bathtemp;     // K
    float inittemp;     // K: starting and target temperature
    float heattransfer; // ps
    float equiltime;    // ps
};
extern DynSettings dynset;

extern int minmethod;    // minimizer method, 3 at start-up

// Every record above back to its start-up value.
void reset_calc_records();
// The properties a new structure starts without: dipole, weight, heat of
// formation and moments of inertia (the exact mass and strain are kept).
void clear_molprops();
// The SCF kind, Hueckel start and planar switch back to their start values
// (the PIPR option is kept).
void reset_pi_run_options();
// No dynamics run printing progress.
void stop_dynamics_progress();
