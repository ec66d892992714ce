// Placement of a structure merged from a file beside the structure that was
// already there.
#pragma once

// Moves the atoms whose substructure mask is exactly the bit of substr.cur
// so that they lie to the right of the other atoms and share their y middle.
void place_merged_substructure();
