// Restraints and centroid groups attached to the current structure: read and
// written with it by the files, edited by the dialogs, read by the energy
// terms; atom numbers in them follow the atom table when it is renumbered.
#pragma once

constexpr int MAXFIXDIST = 300;
constexpr int MAXFIXANG = 10;
constexpr int MAXFIXTOR = 10;

struct FixDist {
    int count;
    int a[MAXFIXDIST], b[MAXFIXDIST];
    float r0[MAXFIXDIST], k[MAXFIXDIST];
};
extern FixDist fixdist;

struct FixAng {
    int count;
    int a[MAXFIXANG], b[MAXFIXANG], c[MAXFIXANG];
    float theta0[MAXFIXANG], k[MAXFIXANG];
};
extern FixAng fixang;

// Fixed-torsion and dihedral-driver entries; an entry whose first atom is 0 is unused.
struct FixTor {
    int count;
    int a[MAXFIXTOR], b[MAXFIXTOR], c[MAXFIXTOR], d[MAXFIXTOR];
    int start[MAXFIXTOR], target[MAXFIXTOR], end[MAXFIXTOR], step[MAXFIXTOR];  // whole degrees
};
extern FixTor fixtor;

extern float tsbonds[15];   // transition-state bond orders, 0 = unused

// Centroid groups; a query point -k means the centroid of group k - 1.
struct Centroids {
    int count;
    int nmember[10];
    int member[10][10];
    double x[10], y[10], z[10];
};
extern Centroids centroids;

// Clears of the tables above, each to its start-up (empty) state.
void clear_fixed_distances();
void clear_fixed_angles();
void clear_dihedral_drivers();
void clear_ts_bonds();
// No centroid groups: count, positions and member counts 0.
void clear_centroids();
// Every table above back to its start-up state.
void reset_restraints();
