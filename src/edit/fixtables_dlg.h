// Mark > Fix Distance, Fix Angle and Fix Torsions: the "FIX_DIST",
// "FIX_ANG" and "FIX_TOR" dialogs over the restraint tables (window build
// only).
#pragma once

void open_fix_distance_dialog();
void open_fix_angle_dialog();
void open_fix_torsion_dialog();
