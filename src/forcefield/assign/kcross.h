// The cross-term lists: stretch-bend (with MMFF94's default table),
// angle-angle and Urey-Bradley terms over the angle list.
#pragma once

// Each empties and refills its list (crossprm.h); run after kangle and kopbend.
void kstrbnd();
void kangang();
void kureybrad();

// The MMFF94 default stretch-bend constants for the periodic-table rows of
// end 1, centre and end 3: 1 and (f1, f2) when a row fits, else 0.
int mmff_default_strbnd(int r1, int r2, int r3, float* f1, float* f2);

// Periodic-table row used by the default table: 0 for atomic number 1 or
// less, 1 to 10 -> 1, to 18 -> 2, to 36 -> 3, to 54 -> 4; -1 beyond.
int mmff_table_row(int atnum);
