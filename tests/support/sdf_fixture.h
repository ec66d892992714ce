// Readers of the MMFF94 energy fixture (tests/data/forcefield/terms): the
// reference numbers written beside it by tests/tools/mmff94_energies.py
// --fixtures, and the SD file's coordinates as written.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace vxtest {

// One molecule's reference numbers, by source: the listing's five bonded
// terms (bond, angle, stretch-bend, out-of-plane, torsion), RDKit's five,
// the listing's angle term with RDKit's constant, and RDKit's gradient
// (x y z per atom, from atom 1).
struct Mmff94EnergyRef {
    double listing[5] = {};
    double rdkit[5] = {};
    double halgren_angle = 0.0;
    std::vector<double> gradient;
};

// By molecule name; lines starting with '#' are comments.
std::map<std::string, Mmff94EnergyRef> read_mmff94_energy_refs(const std::string& path);

// Every record's coordinates as doubles (the structure reader keeps
// floats): x[3 * i + c] for atom i from 1, entries 0..2 unused.
std::vector<std::vector<double>> read_sdf_coords(const std::string& path);

} // namespace vxtest
