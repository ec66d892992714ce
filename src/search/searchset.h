// Settings of the scans: the rotational-energy scan and the dihedral-driver
// run switches, with the resets to their start values.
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

void reset_rotescan();
void reset_ddrunflags();
