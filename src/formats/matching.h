// Maximum matching in a general graph, for placing the double bonds of a
// ring system of alternating bonds (a Kekule structure is a perfect
// matching of the atoms that need a double bond). Edmonds' blossom method:
// polynomial whatever the size of the fused system, where a search over the
// choices may run out of steps on a large sheet.
#pragma once

#include <vector>

// Enlarges the matching in mate (mate[v] the partner of vertex v, or -1; on
// entry a valid matching, often empty) to a maximum one over the edges of
// adj (adj[v] the neighbours of v, each edge listed from both ends).
// Vertices are started in index order, neighbours taken in list order, and
// an empty matching is first filled greedily in that order, so the result
// depends only on the numbering and the order of the lists. Returns the
// number of vertices left unmatched.
int maximum_matching(const std::vector<std::vector<int>>& adj, std::vector<int>& mate);
