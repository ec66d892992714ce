// The charge dipole and second moments of a given geometry.
// Reads atoms (mass, charge, and x, y, z for the centre of the atom table);
// writes molprops.dipx/dipy/dipz and quadmom.
#include "calc/multipoles.h"

#include "calc/calc.h"
#include "model/atoms.h"

std::array<double, 9> quadmom{};

void reset_multipoles() { quadmom.fill(0.0); }

void centre_of_mass(double** coords, double c[3])
{
    double m = 0.0, s[3] = {0, 0, 0}, g[3] = {0, 0, 0};
    for (int i = 1; i <= natom; ++i) {
        const double r[3] = {coords ? coords[i][0] : atoms[i].x, coords ? coords[i][1] : atoms[i].y,
                             coords ? coords[i][2] : atoms[i].z};
        for (int k = 0; k < 3; ++k) {
            s[k] += atoms[i].mass * r[k];
            g[k] += r[k];
        }
        m += atoms[i].mass;
    }
    for (int k = 0; k < 3; ++k)
        c[k] = m > 0.0 ? s[k] / m : (natom > 0 ? g[k] / natom : 0.0);
}

void compute_multipoles(double** coords)
{
    double c[3];
    centre_of_mass(coords, c);
    double d[3] = {0, 0, 0};
    quadmom.fill(0.0);
    for (int i = 1; i <= natom; ++i) {
        const double q = atoms[i].charge;
        const double r[3] = {coords[i][0] - c[0], coords[i][1] - c[1], coords[i][2] - c[2]};
        for (int a = 0; a < 3; ++a) {
            d[a] += q * r[a];
            for (int b = 0; b < 3; ++b)
                quadmom[3 * a + b] += q * r[a] * r[b];
        }
    }
    molprops.dipx = DEBYE_PER_EA * d[0];
    molprops.dipy = DEBYE_PER_EA * d[1];
    molprops.dipz = DEBYE_PER_EA * d[2];
}
