// Three-dimensional coordinates for structures that come without them (a
// parsed SMILES line): distance bounds from reference bond lengths and ideal
// angles, cis/trans limits of 1-4 pairs, a random start refined against the
// bounds, the recorded chirality and the planarity of double-bond atoms;
// and, for an embedding that misses, a clean-up minimization under the
// chosen force field.
#pragma once

#include <vector>

// Ideal angle a-b-c (b the apex) in degrees from the loaded angle parameters
// (three-ring table first when a and c are bonded), keyed by the atoms' types
// of the loaded file's force field; 109.5 when none has the key.
float ideal_angle(int a, int b, int c);

// 1 when the atom lies in a 3- to 6-membered ring of the last typing, else 0.
int is_small_ring_atom(int atom);

// Coordinates for every atom of the table.
void embed_smiles_3d();

// The length (A) the embedding gives the bond a-b, from what kind of bond it
// is: the two elements, their hybridization (from their bonds and the
// aromatic mark), the order, 1.5 in an aromatic ring and for the shared
// charge of a carboxylate or nitro group; valence radii with bond-order and
// electronegativity corrections.
double embed_bond_length(int a, int b);

// Coordinates for the atoms of the list (a bonded piece); atoms outside it
// are not moved and not looked at. Reads the chirality and cis/trans records.
// Returns true when the result has every recorded centre and double bond as
// asked and no distance more than 0.3 A outside its bounds. Escape (the
// abort poll) stops it: the atoms keep their coordinates, the report says
// stopped and the result is false. Time and memory grow in proportion to the
// atoms of the list.
bool embed_atoms(const std::vector<int>& list);

// The clean-up after an embedding: the atoms of the list minimized under the
// force field chosen in the menu (the calculation's set-up and minimizer,
// without report lines), every other atom held. Only the list's coordinates
// change; types, charges and lone pairs stay as they were. When the set-up
// cannot run (no parameters, untyped atoms), Escape stops it, or the result
// would turn a recorded centre or double bond the wrong way, the coordinates
// stay as they were and the result is false. Fills the report's deviations afresh.
bool clean_up_embedding(const std::vector<int>& list);

// What the last embed_atoms (and clean_up_embedding) did, for tests and benchmarks.
struct EmbedReport {
    int starts = 0;             // random starts refined
    int stereo_wrong = 0;       // recorded centres and double bonds not as asked in the result
    double worst_bond = 0.0;    // largest |d - reference| of a bonded pair, A
    double worst_bound = 0.0;   // largest distance outside its bounds, A
    double worst_angle = 0.0;   // largest |angle - ideal|, degrees
    int bonds = 0, bonds_within = 0;     // bonds, and those within 0.1 A of their reference length
    int angles = 0, angles_within = 0;   // bond angles, and those within 10 degrees of their ideal
    bool minimized = false;     // the clean-up ran and its coordinates were kept
    bool stopped = false;       // Escape stopped the embedding or the clean-up
    double energy = 0.0;        // steric energy after the clean-up, kcal/mol
};
extern EmbedReport embed_report;
