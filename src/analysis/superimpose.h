// Superposition of one substructure of the current structure onto paired
// fixed atoms, by the best turn about the origin.
#pragma once

// Turns every atom of substructure sub (0..31) about the origin so that the
// moving atoms pairs[k][1] come as close as possible, in the least-squares
// sense, to the fixed atoms pairs[k][0], k = 1..npairs (a matrix of
// alloc_imat with columns 0 and 1). It does not translate: callers move both
// sets so that the centroids of their paired atoms lie at the origin first.
// Paired moving atoms outside sub count in the fit but are not moved; with
// no pairs nothing moves.
void superimpose_structures(int sub, int npairs, int** pairs);
