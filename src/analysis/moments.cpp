// Dipole moment, principal moments of inertia, the dipole-turned principal
// frame of the comparison, and the charge multipoles of a given geometry.
// Reads atoms (x, y, z, mass, charge), the electrostatics switches, ffbonds
// with the bond dipoles; writes molprops and quadmom.
#include "analysis/moments.h"

#include <cmath>
#include <utility>

#include "base/numarray.h"
#include "calc/calc.h"
#include "calc/multipoles.h"
#include "calc/diagonalize.h"
#include "forcefield/assign/kcharge.h"
#include <cstddef>
#include "forcefield/ffield.h"
#include "forcefield/setup/lists.h"
#include "model/atoms.h"

namespace {

// D = 4.8033324 * sum q (r - c), c the centre of mass: debye.
void charge_dipole(double d[3])
{
    double c[3];
    centre_of_mass(nullptr, c);
    d[0] = d[1] = d[2] = 0.0;
    for (int i = 1; i <= natom; ++i) {
        const Atom& a = atoms[i];
        d[0] += a.charge * (a.x - c[0]);
        d[1] += a.charge * (a.y - c[1]);
        d[2] += a.charge * (a.z - c[2]);
    }
    for (int k = 0; k < 3; ++k)
        d[k] *= DEBYE_PER_EA;
}

// D = sum over bonds with a moment mu of mu * (head - tail) / |head - tail|:
// debye already. A dipole whose ends coincide or lie outside the table has
// no direction and is left out.
void bond_dipole_sum(double d[3])
{
    d[0] = d[1] = d[2] = 0.0;
    const int stored = static_cast<int>(bond_dipole.size());
    for (int k = 0; k < ffbonds.nffbond && k < stored; ++k) {
        const double mu = bond_dipole[static_cast<std::size_t>(k)];
        if (mu == 0.0)
            continue;
        const int tail = bond_dipole_ends[static_cast<std::size_t>(k)][0], head = bond_dipole_ends[static_cast<std::size_t>(k)][1];
        if (tail < 1 || tail > natom || head < 1 || head > natom)
            continue;
        const double v[3] = {atoms[head].x - atoms[tail].x, atoms[head].y - atoms[tail].y,
                             atoms[head].z - atoms[tail].z};
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (len == 0.0)
            continue;
        for (int c = 0; c < 3; ++c)
            d[c] += mu * v[c] / len;
    }
}

// Steps shared by inertia_tensor and principal_frame: centre the rows on
// their weighted centre, diagonalise the tensor, order the axes, turn the
// rows. Returns the ordered eigenvalues in amu*A^2.
void turn_to_principal(int n, int col, int** index, double** coords, double ev[3])
{
    struct Rows {
        int col;
        int** index;
    } rows{col, index};
    turn_to_principal_axes(
        n, coords,
        [](int i, const void* ctx) {
            const Rows& r = *static_cast<const Rows*>(ctx);
            return static_cast<double>(atoms[r.index[i][r.col]].mass);
        },
        &rows, ev);
}

void charge_sum(int n, int col, int** index, double** coords, double d[3])
{
    d[0] = d[1] = d[2] = 0.0;
    for (int i = 1; i <= n; ++i) {
        const double q = atoms[index[i][col]].charge;
        for (int k = 0; k < 3; ++k)
            d[k] += q * coords[i][k];
    }
}

} // namespace

void compute_dipole_moment()
{
    double d[3] = {0, 0, 0};
    if (ffterms.use_charge || ffterms.use_mmffqq || gasteiger)
        charge_dipole(d);
    if (ffterms.use_dipole && !gasteiger)
        bond_dipole_sum(d);
    molprops.dipx = d[0];
    molprops.dipy = d[1];
    molprops.dipz = d[2];
    molprops.dipole = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    shown_calc.dipole = 1;
}

void inertia_tensor(int n, int col, int** index, double** coords, double* I1, double* I2, double* I3)
{
    double ev[3];
    turn_to_principal(n, col, index, coords, ev);
    *I1 = ev[0] * INERTIA_FACTOR;
    *I2 = ev[1] * INERTIA_FACTOR;
    *I3 = ev[2] * INERTIA_FACTOR;
}

void compute_moments_of_inertia()
{
    if (natom < 1) {
        molprops.ix = molprops.iy = molprops.iz = 0.0;
        return;
    }
    double** xyz = alloc_dmat(1, natom + 1, 0, 3);
    int** index = alloc_imat(0, natom + 1, 0, 2);
    for (int i = 1; i <= natom; ++i) {
        xyz[i][0] = atoms[i].x;
        xyz[i][1] = atoms[i].y;
        xyz[i][2] = atoms[i].z;
        index[i][0] = i;
    }
    inertia_tensor(natom, 0, index, xyz, &molprops.ix, &molprops.iy, &molprops.iz);
    free_imat(index, 0, natom + 1, 0, 2);
    free_dmat(xyz, 1, natom + 1, 0, 3);
}

void principal_frame(int n, int col, int** index, double** coords, double* Dx, double* Dy, double* Dz)
{
    double ev[3];
    turn_to_principal(n, col, index, coords, ev);
    double d[3], pos[3] = {0, 0, 0}, neg[3] = {0, 0, 0};
    charge_sum(n, col, index, coords, d);
    for (int i = 1; i <= n; ++i) {
        const double q = atoms[index[i][col]].charge;
        for (int k = 0; k < 3; ++k) {
            if (q >= 0.0)
                pos[k] += q * coords[i][k];
            else
                neg[k] += -q * coords[i][k];
        }
    }
    double p[3];
    for (int k = 0; k < 3; ++k)
        p[k] = pos[k] - (pos[k] + neg[k]) / 2.0;
    const double ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
    for (int i = 1; i <= n; ++i) {
        double& x = coords[i][0];
        double& y = coords[i][1];
        double& z = coords[i][2];
        if (ax > ay && ax > az) {
            if (p[0] < 0.0) {
                x = -x;
                z = -z;
            }
        } else if (ay > ax && ay > az) {
            const double ox = x;
            if (p[1] > 0.0) {
                x = y;
                y = -ox;
            } else {
                x = -y;
                y = ox;
            }
        } else if (az > ax && az > ay) {
            const double ox = x;
            if (p[2] > 0.0) {
                x = z;
                z = -ox;
            } else {
                x = -z;
                z = ox;
            }
        }
    }
    charge_sum(n, col, index, coords, d);
    *Dx = DEBYE_PER_EA * d[0];
    *Dy = DEBYE_PER_EA * d[1];
    *Dz = DEBYE_PER_EA * d[2];
}
