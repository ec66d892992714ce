// Group-contribution property estimates (Joback and Reid, with the boiling
// point increments of Stein and Brown) and the molecular weight.
#pragma once

constexpr int NPROPGROUPS = 85;
constexpr float PROP_NO_VALUE = -999.0f;   // the table has no contribution

struct PropGroup {
    char name[16];
    float dtc, dpc, dtb, dtm, dhf, dgf, dhv;   // K-based terms; Hf, Gf kJ/mol; Hv cal/mol
    float a, b, c, d;                          // heat-capacity terms (no estimate uses them)
};
extern const PropGroup propgroups[NPROPGROUPS];

// The estimates of the last estimate_properties; a field whose groups lack
// a value is flagged as not estimated rather than given a number.
struct PropEstimates {
    int groups[NPROPGROUPS];   // count of each group
    double tb, tm, hf, gf, hv, tc, pc;   // K, K, kJ/mol, kJ/mol, kJ/mol, K, bar
    int has_tm, has_hf, has_gf, has_hv;  // 0 when a counted group has no value
    int unclassified;          // heavy atoms (not H, not lone pair) in no group
    int missing_h;             // carbons whose bond orders fall short of four
    int metals;
};
extern PropEstimates propest;

// Classifies, logs the groups and estimates to voran.out, stores the boiling
// point in molprops and calls compute_molecular_weight.
void estimate_properties();
// Molecular weight and exact mass into molprops (lone pairs left out,
// deuterium heavier), logged.
void compute_molecular_weight();
// The same two figures of the atoms now in the table, nothing stored or logged.
void molecular_weight(double* mw, double* exact);
// 1 when the atom lies in a ring of 3 to 6 atoms of the current structure.
int in_small_ring(int atom);
