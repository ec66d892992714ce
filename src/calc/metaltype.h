// Metal types of atoms read by element symbol: one type number per distinct
// metal name in the structure, from 300 up, with the element's data.
#pragma once

// type: the type of the first metal atom (type 300 or above, name not
// beginning with M) whose name equals symbol without regard to case, else 300
// plus the number of such atoms. When *radius is 0 on entry, radius, mass and
// atnum come from the element table (all 0 for a symbol that names no element).
void find_metal_type(const char* symbol, int* type, float* radius, float* mass, int* atnum);
