// Hybridisation class of an atom from its QFX type.
#pragma once

// 2 (sp2) for QFX types 2, 3, 7, 9, 25, 26, 29, 30, 37, 38, 40 and 57;
// 3 (sp) for types 4 and 10; 1 for every other type.
int hybridisation_class(int atom);
