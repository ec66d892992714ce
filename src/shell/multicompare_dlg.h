// The comparisons of Compare and Extract (window build only).
#pragma once

// The "Compare" dialog of the RMS comparison of every pair of structures
// of the input file, or (two_files) of every structure of the first file
// against every structure of the second; modeless, raised when open.
void open_rms_compare_dialog(bool two_files);
// The dihedral comparison, over the dihedrals of the query list edited
// first ("Query Dihedrals"; Cancel ends it).
void run_dihedral_comparison(bool two_files);
// Before a two-file comparison: the input file becomes the first file and
// the user picks the second, which becomes the input file. False when the
// choice is cancelled.
bool take_second_file();
