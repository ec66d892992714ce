// The energy, gradient and listing drivers of a calculation. All three walk
// the one term table (calc/terms.h), so the energy they report is always the
// energy whose gradient the minimizers follow.
#pragma once

// The total steric energy of the current coordinates, also in
// energies.total, with the components in energies and each atom's share in
// atoms.energy.
double compute_energy();

// The same with every term's table written to the log: the print level is
// full while it runs and is put back afterwards.
double compute_energy_listing();

// The total energy and its Cartesian gradient (gradients.g), with the
// components in energies and the virial diagonal in energies.vir.
void compute_gradient();
