// The query lists (kqfxset.querylist): distances, angles, dihedrals and
// vicinal H-H coupling constants that the scans, the searches and the
// multi-structure tools follow over many structures. Adding, removing,
// rebuilding from the measurements placed in the view, reading query.fil,
// and measuring every entry on the current structure.
#pragma once

#include <string>
#include <vector>

#include "search/kqfx.h"

// Rows of target and tol.
enum { QROW_DIST = 0, QROW_ANGLE = 1, QROW_DIHED = 2, QROW_PMR = 3 };

// The lists of the search settings.
KqfxQueries& querylist();

// Appends an entry (atoms as given, no check on them); false, with nothing
// changed, when the list already holds KQFX_MAXQUERY entries. The entry
// takes the target and tolerance its position already holds.
bool add_distance_query(KqfxQueries& q, int a, int b);
bool add_angle_query(KqfxQueries& q, int a, int b, int c);
bool add_dihedral_query(KqfxQueries& q, int a, int b, int c, int d);
bool add_coupling_query(KqfxQueries& q, int a, int b);

// Removes the first entry with these atoms in this order; later entries move
// up with their targets and tolerances and the freed last place is cleared
// (atoms 0, target 0, tolerance 0.1). Nothing happens for an atom 0, an
// empty list or an absent entry. Without a list: kqfxset's.
void remove_distance_query(int a, int b);
void remove_angle_query(int a, int b, int c);
void remove_dihedral_query(int a, int b, int c, int d);
void remove_coupling_query(int a, int b);
void remove_distance_query(KqfxQueries& q, int a, int b);
void remove_angle_query(KqfxQueries& q, int a, int b, int c);
void remove_dihedral_query(KqfxQueries& q, int a, int b, int c, int d);
void remove_coupling_query(KqfxQueries& q, int a, int b);

// Rebuilds kqfxset's lists from the measurements placed in the view
// (graphics/queries.h): with a measurement list (count not -1) every list is
// emptied, then each measurement whose label is placed adds its distance,
// angle or dihedral, and a coupling pair where it spans two vicinal
// hydrogens. Without a measurement list the lists stay as they are.
void evaluate_queries();

// Appends the DIST, ANG and DIHED lines of the text of a query file (other
// lines are ignored; targets are not read). Returns the number of entries
// added; a list that is full takes no more and *full is set.
int parse_query_text(const std::string& text, KqfxQueries& q, bool* full = nullptr);
// Reads "query.fil" in the input directory into kqfxset's lists. Empty on
// success, else the message (a missing file is reported, nothing changes).
std::string read_query_file();

// Values of every entry on the current coordinates: distances in Angstrom,
// angles and dihedrals (-180..180) in degrees, coupling constants in Hz
// (karplus_coupling over the hydrogens' first neighbours, its not-applicable
// values included). Negative atom numbers are centroid points; a point that
// names nothing measures 0.
struct QueryValues {
    std::vector<double> dist, ang, dihed, pmr;
};
QueryValues measure_queries(const KqfxQueries& q);

// A query table as the scans write it: one section per non-empty list, in
// the order distances, dihedrals, coupling constants, angles; a heading line,
// an atom line, one line per row, an empty line. rows[k] is the label of row
// k ("Ang %4d %4d" or "Ang %5d"), values[k] the values measured for it. The
// pads (spaces before the heading and atom lines) and the dihedral formats
// differ between the dihedral driver (the defaults) and the rotational scan.
struct QueryTable {
    int head_pad[4] = {13, 14, 14, 13};   // by QROW_*
    int atom_pad[4] = {13, 13, 12, 13};
    const char* dihed_heading = "   Dihd      ";
    const char* dihed_atoms = " %3d%3d%3d%3d";
    std::vector<std::string> rows;
    std::vector<QueryValues> values;
};
// The rotational scan's layout.
QueryTable rot_e_query_table();
std::string format_query_table(const KqfxQueries& q, const QueryTable& t);
// True when every list is empty.
bool query_lists_empty(const KqfxQueries& q);
