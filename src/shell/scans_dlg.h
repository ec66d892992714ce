// The menu commands of the torsion scans (window build only).
#pragma once

// Compute > Dihedral Driver: the DDRIVE dialog, then the run.
void dihedral_driver_command(int);
// Compute > Rot_E: the selection check, the ROT_E dialog, then the scan.
void rot_e_command_run(int);
// Analyze > Dihed Map.
void dihed_map_command(int);
