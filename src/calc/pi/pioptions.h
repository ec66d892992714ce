// Options of the pi-electron calculation that the dialogs, the native files
// and the calculation share, and the quiet switch of the calculation log.
#pragma once

// Pi-electron options touched outside the pi calculation.
struct PiOptions {
    int scf;        // 1 RHF, 2 UHF
    int huckel;     // Hueckel start
    int planar;     // planar switch
    int pipr;       // PIPR option
    int mult;       // multiplicity entered in the options dialog (kept, not read by the SCF)
};
extern PiOptions pistuf;   // defined with the other calculation records (calc/calc.h)

// Non-zero while a search minimizes many structures in a row: no log lines,
// no boxes. Defined by the calculation set-up (calc/setup.h).
extern int quietflag;
