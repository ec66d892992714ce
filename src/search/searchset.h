// Settings of the scans that the shell gives their start values: the
// rotational-energy scan and the dihedral-driver run switches.
#pragma once

struct RotEScan {
    int steps;      // 10 at start-up
    int maxiter;    // 400 at start-up
};
extern RotEScan rotescan;

struct DDRunFlags {
    int flag1, flag2;   // 0 at start-up
};
extern DDRunFlags ddrunflags;
