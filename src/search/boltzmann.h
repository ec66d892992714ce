// The Boltzmann population report of a conformer file (<jobname>.pkm):
// populations at BoltzTemp, averaged energy, heat of formation and dipole
// moment, every query in every conformer with its population average, a
// 36-bin histogram of each queried dihedral and the entropy of mixing.
#pragma once

#include <array>
#include <string>
#include <vector>

constexpr double BOLTZ_R = 0.001988;   // kcal/(mol K)

// Populations (fractions summing to 1) and averages of a set of conformers.
struct BoltzmannSums {
    std::vector<double> p;   // from the steric energies
    std::vector<double> q;   // from the heats of formation
    std::vector<double> pi;  // the ones reported: q when by heat, else p
    double avg_e = 0.0, avg_hf = 0.0, avg_dip = 0.0, avg_dip2 = 0.0;
    double s = 0.0;          // sum of pi ln pi (a population that underflows to 0 adds nothing)
};
// temperature in K (> 0); by_heat: the reported populations rest on the heats.
BoltzmannSums boltzmann_sums(const std::vector<double>& e, const std::vector<double>& hf,
                             const std::vector<double>& dip, double temperature, bool by_heat);

// Histogram bin 0..35 of a dihedral in degrees: bin k holds
// -180 + 10k <= phi < -170 + 10k; 170 and above (180 itself) go to bin 35.
int dihedral_bin(double phi);

// Writes the report for the conformers of indir\result2 to
// outdir\<pkmfile> (kqfxrun.pkmfile), reading each structure's
// coordinates into the atoms present. Empty on success, else the message
// (no report written).
std::string write_boltzmann_report();
