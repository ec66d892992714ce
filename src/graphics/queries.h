// Measurement queries placed with the drawing tool's query mode: up to four
// points each (atoms, or centroid points as negative numbers) and the model
// position of the label where the measured value is written.
#pragma once

#include <vector>

#include <cstddef>

constexpr int MAXQUERY = 200;   // query entries, indices 0..199
constexpr int QUERYPTS = 4;     // points per query

struct ViewQueries {
    int count;                   // index of the last entry in use (the one being built); -1 = none
    int pts[MAXQUERY][QUERYPTS]; // atom number > 0, centroid point -k (group k, 1..10), 0 = no point
    float value[MAXQUERY];       // measured value kept by the query tool
    float labx[MAXQUERY];        // label position in model coordinates;
    float laby[MAXQUERY];        // labx and laby both 0 = label not placed yet
    float labz[MAXQUERY];
    int show;                    // non-zero: the frame draws the queries
};
extern ViewQueries viewqueries;

// Display switch 0, count -1, every entry cleared.
void clear_queries();

// What an entry measures, from its leading non-zero points.
enum { QUERY_NONE = 0, QUERY_ATOM = 1, QUERY_DISTANCE = 2, QUERY_ANGLE = 3, QUERY_DIHEDRAL = 4 };
int query_kind(int e);

// True once the label of entry e has been placed (labx and laby not both 0).
bool query_label_placed(int e);

// Model coordinates of a query point; false when it names no atom of the
// table (1..natom) and no centroid group in use (-1..-count).
bool query_point(int p, double out[3]);

// True when every point of entry e is 0 or a point query_point accepts.
bool query_points_valid(int e);

// The point whose y decides whether the texts of entry e go above or below
// the label: point 1 of a dihedral, point 3 of an angle, point 2 of a
// distance, the atom of an atom entry; 0 for an entry that draws nothing.
int query_reference_point(int e);

// The texts written at the label of a placed entry with valid points: the
// measured value, and for a trigonal atom's information the POAV line in
// text2 (else empty). Returns the kind; QUERY_NONE (both texts empty) for an
// entry that shows nothing, such as a lone centroid point.
int query_texts(int e, char* text, std::size_t ntext, char* text2, std::size_t ntext2);

// Draws the queries into the current frame (window code): grey balls on the
// atoms of an entry under construction, magenta lines from the points of a
// placed entry to its label and the measured value there.
void draw_viewqueries();

// Renumbers the measurement queries, the hover highlight and the marked
// bonds after the atom table was compacted (newnum as in model/renumber.h).
void renumber_view_references(const std::vector<int>& newnum);
// Registers renumber_view_references with the renumbering service; start-up
// calls it.
void install_view_renumbering();
