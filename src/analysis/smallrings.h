// Membership of an atom in a 3- to 6-membered ring, found from the neighbour
// slots of the current structure (the force-field ring lists belong to the
// last calculation set-up and may describe another structure, or be freed).
#pragma once

// 1 when some ring of 3 to 6 atoms passes through the atom, else 0.
int in_ring_of_3_to_6(int atom);
