// Records of the calculations that the shell, the view and the files read
// and write: energy totals, molecular properties, restraints, transition-state
// bond orders, centroid groups and the settings blocks touched from outside.
#pragma once

// Energy component totals, kcal/mol.
struct Energies {
    double total, str, bnd, strbnd, vdw14, vdw, tor, qq, oop, aa, strtor, hb, imptor, solv;
};
extern Energies energies;

// Molecular properties; all 0 until computed.
struct MolProps {
    double dipole, molweight, exactmass, heatform, strain, ix, iy, iz;
};
extern MolProps molprops;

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

// Pi-electron options touched outside the pi calculation.
struct PiOptions {
    int scf;        // 1 RHF, 2 UHF
    int huckel;     // Hueckel start
    int planar;     // planar switch
    int pipr;       // PIPR option
};
extern PiOptions pistuf;

enum { GB_NONE = 0, GB_STILL = 1, GB_HCT = 2 };
struct GBSA {
    int method;
    double solvent_dielectric;   // 78.3 at start-up
    double internal_dielectric;  // 1.0 at start-up
};
extern GBSA gbsa;

struct DynSettings {
    int running;    // 1 while a dynamics run prints progress
};
extern DynSettings dynset;

extern int minmethod;    // minimizer method, 3 at start-up
extern int fftyped;      // FF_* code of the type column active in atoms.type
extern int dielc_user;   // 1 when the user set the dielectric constant

// 4 x 4 float matrices, row-major, column-vector convention (x' = M x).
using Matrix4 = float[4][4];
void set_identity_matrix4(Matrix4 m);
void make_shift_matrix4(Matrix4 m, float tx, float ty, float tz);
// Rotation about axis 1 (x), 2 (y) or 3 (z) by angle degrees; another axis gives the identity.
void make_rotation_matrix4(Matrix4 m, int axis, float angle);
void make_axis_rotation_matrix4(Matrix4 m, int axis, float sine, float cosine);
// out = b x a: successive calls append transforms applied later.
void multiply_matrix4(Matrix4 a, Matrix4 b, Matrix4 out);
// Applies m to every atom whose substructure mask has the bit (all atoms for -1).
void transform_atoms(Matrix4 m, int bit);
