// The skeleton of a structure: protein and nucleic-acid chains traced
// residue by residue through the bond graph, the guide points of the ribbon
// strands, the cubic splines through them, and the rings for the ring
// tubes. Everything here is portable; ribbons_win.cpp draws the results.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

// Chain arrays of the chain being traced (of every protein chain for the
// backbone): per residue k, protein: the backbone nitrogen, alpha carbon,
// carbonyl carbon and carbonyl oxygen; nucleic acid: the phosphorus in
// ch_N and its first doubly bonded or terminal oxygen in ch_C (ch_CA and
// ch_O 0). The arrays grow with the chain; chain_len is their length.
extern int chain_len;
extern std::vector<int> ch_N, ch_CA, ch_C, ch_O;
// Ribbon guide points: strand s (0..3), residue k.
extern std::array<std::vector<float>, 4> guide_x, guide_y, guide_z;
// Chains drawn so far in the current ribbon drawing.
extern int chain_no;
// Start index in the chain arrays of each protein chain that
// find_backbone_chains appended (chains are not joined to each other).
extern std::vector<int> backbone_starts;

// Empties the chain arrays (a new structure, or atoms renumbered).
void clear_backbone_chains();

// The first atom of residue r (atom order) of QFX type 8, 9 or 41 bonded to
// a QFX type 1 carbon that is bonded to a QFX type 3 carbon; 0 when none.
int find_chain_start(int r);
// One protein chain from residue r appended to the chain arrays; *next is
// the residue at which the search for the following chain goes on (always
// after r). A walk that comes back to a nitrogen it recorded stops there,
// except that with chain type 1 (cyclic protein) the ring is closed by
// recording its first two residues again.
void trace_protein_chain(int r, int* next);
// The phosphorus atoms of the nucleotides from residue r on as one chain,
// which ends where the next phosphorus is not within reach of the last one
// (the other strand of a duplex starts a chain of its own).
void trace_nucleic_chain(int r, int* next);

// Guide points of the chain arrays: proteins k = 0..chain_len - 2 from the
// peptide planes, nucleic acids k = 0..chain_len - 1 beside the phosphorus.
void protein_guide_points();
void nucleic_guide_points();

// Cubic spline through (t[k], v[k]), k = 0..n-1, with first derivatives yp1
// and ypn at the ends (a value above 9.9e29 makes that end natural): the
// second derivatives y2. splint evaluates it at x into *y (unchanged, with a
// log line, when two knots coincide).
void spline_coeffs(const float* t, const float* v, int n, float yp1, float ypn, float* y2);
void splint(const float* t, const float* v, const float* y2, int n, float x, float* y);

// Spline samples per residue along a ribbon strand.
constexpr int RIBBON_SAMPLES = 8;
// The polyline (x, y, z triples) of strand s of the chain arrays' guide
// points: a spline per axis through knots t = 1..n (n = chain_len, the last
// knot a straight continuation of the two before it), end slopes 0.5 and
// 20.0, sampled from t = 1 to t = n - 1 (so through every guide point it
// has) at RIBBON_SAMPLES points a residue. Empty for fewer than 3 residues.
std::vector<float> ribbon_strand(int s);

// One traced chain of the ribbon: its colour index and four strands.
struct RibbonChain {
    int colour;
    std::array<std::vector<float>, 4> strands;
};
// Every chain of the residue list traced and splined, as draw_ribbons draws
// them. With no residues dispset.ribbon is switched off and nothing is
// returned. A protein chain's residues are logged when the traced chains
// differ from those logged last.
std::vector<RibbonChain> trace_ribbons();

// All protein chains of the residue list into the chain arrays, one after
// another, with backbone_starts marking where each begins. The arrays keep
// their contents when the residue list is empty.
void find_backbone_chains();

// A hash of what the traces and rings depend on: the atom count, QFX types,
// neighbour slots and the residue list.
std::uint64_t bond_graph_key();
// find_backbone_chains again when the bonds or residues changed since the
// last time (or the arrays are empty).
void refresh_backbone_chains();

// The rings of the structure for the ring tubes, perceived into a store of
// their own (the shared ring store is left as it is) and kept while the
// bonds stay the same: each ring's atoms in ring order.
const std::vector<std::vector<int>>& tube_rings();
