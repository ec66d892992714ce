// Torsion parameter assignment: the Fourier amplitudes and signs of every
// torsion from the linear-angle rule, the four-ring, delocalised and
// five-ring tables, MMFF94's class-key passes and the plain table; and the
// MM3 stretch-torsion list.
#pragma once

#include <cstdio>

// Fills torsion_v and torsion_sign (sized to ntors here); missing torsions
// are written to errfile (may be null).
void ktorsion(FILE* errfile);

// Builds strtors from the stretch-torsion table; clears use_strtor when empty.
void kstrtors();
