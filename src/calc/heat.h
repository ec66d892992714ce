// Heat of formation and strain energy of a minimized QFX or MM3 structure:
// bond-enthalpy and structural increments ("BDHF", "EVHF" rows of hfprm),
// ring and path increments, the entropy sum and a fixed partition-function
// contribution over the final steric energy, logged to voran.out. Bonds
// between two pi atoms are left to the pi part, which adds the pi energy
// of the last VESCF calculation (pisys) or, for hetero pi systems, the
// "PIHF" bond-order increments.
#pragma once

// 1 when the last report chose the bond-order scheme for its pi part (the
// pi system holds one of the hetero pi bonds that scheme is made for).
extern int hfpischeme;

// The report of the current structure. Reads the atom table, the final
// energies.total, ffrings (so it runs between the set-up and
// end_calculation) and pisys; fills molprops.heatform, molprops.strain and
// molprops.hfmissing. Nothing is written while quietflag is set.
void report_heat_of_formation();

// The pi part: called by report_heat_of_formation when a bond joins two pi
// atoms, with the bond and structural enthalpy sum be. Replaces
// molprops.heatform: the pi-energy scheme needs no rows; the bond-order
// scheme reports each pi bond without a "PIHF" row and sets
// molprops.hfmissing (so an empty table gives the caution); each class count
// multiplies the contribution of the row keyed by its class's pair, so a
// table may hold only the classes it has values for. In the bond-order
// scheme a free "PIHF" row (key 0) stands, for this report only, for the
// first pi bond met without a row of its own; the loaded table is not
// changed.
void report_pi_heat_of_formation(float& be);

// Sorts four ints ascending in place.
void sort_four_ascending(int& a, int& b, int& c, int& d);
