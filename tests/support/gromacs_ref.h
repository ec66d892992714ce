// Reader of the GROMACS reference files (tests/data/gromacs/*.ref) that
// tests/tools/gromacs_energies.py writes: per atom the GROMACS type, charge
// and (OPLS-AA) bond type; bond and angle parameters; per-term energies.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "calc/calc.h"

namespace vxtest {

struct GromacsRef {
    std::vector<std::string> type;       // per atom (0-based), GROMACS type name
    std::vector<std::string> bondtype;   // per atom, when the file gives one
    std::vector<double> charge;
    std::map<std::pair<int, int>, std::pair<double, double>> bonds;   // k, r0
    std::map<std::vector<int>, std::pair<double, double>> angles;     // ka, theta0
    std::map<std::string, double> energy;
};

inline GromacsRef read_gromacs_ref(const std::string& path)
{
    GromacsRef r;
    std::ifstream f(path);
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::string word;
        s >> word;
        if (word == "atom") {
            int i;
            std::string t, bt;
            double q;
            s >> i >> t >> q;
            r.type.push_back(t);
            r.charge.push_back(q);
            if (s >> bt)
                r.bondtype.push_back(bt);
        } else if (word == "bond") {
            int i, j;
            double k, r0;
            s >> i >> j >> k >> r0;
            r.bonds[{std::min(i, j), std::max(i, j)}] = {k, r0};
        } else if (word == "angle") {
            int i, j, k;
            double ka, t0;
            s >> i >> j >> k >> ka >> t0;
            r.angles[{std::min(i, k), j, std::max(i, k)}] = {ka, t0};
        } else if (word == "energy") {
            std::string key;
            double e;
            s >> key >> e;
            r.energy[key] = e;
        }
    }
    return r;
}

// Expects each term of `e` (the program's energies of the structure) to be
// the reference's within `tol` kcal/mol: bond, angle, proper and improper
// torsion, van der Waals with the 10 A cut-off (1-4 pairs included) and Coulomb.
inline void expect_gromacs_terms(const GromacsRef& ref, const Energies& e, double tol)
{
    EXPECT_NEAR(e.str, ref.energy.at("bond"), tol);
    EXPECT_NEAR(e.bnd, ref.energy.at("angle"), tol);
    EXPECT_NEAR(e.tor, ref.energy.at("torsion"), tol);
    EXPECT_NEAR(e.imptor, ref.energy.at("improper"), tol);
    EXPECT_NEAR(e.vdw + e.vdw14, ref.energy.at("vdw_cut"), tol);
    EXPECT_NEAR(e.qq, ref.energy.at("elec"), tol);
}

}  // namespace vxtest
