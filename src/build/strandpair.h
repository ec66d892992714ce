// Strand pairing: two built nucleic-acid strands brought into a double helix
// by moving each as a rigid body (centre and three Euler angles) under
// distance restraints between facing phosphorus atoms and between the
// hydrogen-bonding atoms of facing bases. The inner geometry of each strand
// never changes.
#pragma once

#include <functional>
#include <vector>

constexpr int MAX_RIGID_BODIES = 32;
constexpr int MAX_RIGID_VARS = 20;   // the variable-metric matrix is 20 x 20

// Rigid bodies: per body the centre (Angstrom) and Euler angles (radians) of
// R = Rz(a) Ry(b) Rx(c); per atom the body coordinates (components along
// the body's axes) and the body it moves with (-1 none).
struct RigidBodies {
    int count;
    double x[MAX_RIGID_BODIES], y[MAX_RIGID_BODIES], z[MAX_RIGID_BODIES];
    double a[MAX_RIGID_BODIES], b[MAX_RIGID_BODIES], c[MAX_RIGID_BODIES];
    std::vector<double> lx, ly, lz;
    std::vector<int> body;
};
extern RigidBodies rigid;

// Rotation matrix of the angles (row-major m[3][3]).
void rotation_matrix(double a, double b, double c, double m[3][3]);

// Angles a, b, c whose rotation equals m.
void euler_angles(const double m[3][3], double* a, double* b, double* c);

// Eigenvalues ascending into d and eigenvector k in row k of v of the
// symmetric 3 x 3 matrix a (n must be 3; a is left as it was), by the
// program's 3 x 3 Jacobi solver. Returns 0 after "Error in Jacobi" when the
// solver does not converge.
int Jacobi(int n, std::vector<std::vector<double>>& a, std::vector<double>& d, std::vector<std::vector<double>>& v);

// Two bodies from the atoms' bodies (rigid.body, set by the caller): centre,
// principal axes and angles of each, and the body coordinates.
void setup_rigid_bodies();
// Every body atom placed from its body's current variables.
void apply_rigid_bodies();

// Energy and gradient callback of the minimizer: E(v), g = dE/dv.
using RigidEnergy = std::function<double(const std::vector<double>& v, std::vector<double>& g)>;

// Variable-metric minimization of f over v (n <= MAX_RIGID_VARS) until the
// scaled gradient norm falls below tol; v holds the result. Returns the
// number of iterations.
int minimize_rigid(int n, std::vector<double>& v, double tol, const RigidEnergy& f);

// The restraint atoms of a base record: the glycosidic nitrogen N of a base
// with the given code gives its two hydrogen-bonding atoms.
void base_pair_atoms(int code, int n, int* first, int* second);

// Pairs strand 1 (atoms first..natom in no substructure but 0) with strand 2
// (the atoms of substructure body1) as two rigid bodies: n bases per strand,
// form 1 A, 2 B, 3 Z, the codes of both strands (strand 2 read 5' to 3').
// Earlier fixed distances are dropped. The minimization runs from the built
// placement and again from the superposition of the second strand's
// restrained hydrogen-bond atoms on their partners; the clearly lower
// restraint energy wins. Returns 1 when the pairing ran.
int pair_strands(int n, int form, const int* codes1, const int* codes2, int body1, int first);
