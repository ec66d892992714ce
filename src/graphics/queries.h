// Measurement queries placed with the drawing tool's query mode: up to four
// points each (atoms, or centroid points as negative numbers) and the model
// position of the label where the measured value is written.
#pragma once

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
