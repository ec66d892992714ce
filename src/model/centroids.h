// Centroid groups made from the selection (Mark > Create Centroid), their
// centres, and the neighbour-slot look-up.
#pragma once

// Mark > Create Centroid: the selected atoms (slot order, at most 10) become
// a new group, its centre is computed, the selection is emptied and the view
// redrawn. An empty selection makes no group; with 10 groups in use a box
// says so and nothing changes. Returns the new group's index, or -1.
int mark_centroid();

// Recomputes the centre of every group in use: the plain mean of its atoms.
void update_centroids();

// The first of atom a's neighbour slots (0..14) that holds b; -1 when none
// does or a is not an atom of the table.
int neighbour_slot(int a, int b);
