// MMFF94 bonded energies of molecules of Halgren's validation suite through
// the whole set-up (reader, typing, lists, parameter steps) and the term
// table, per term: against RDKit's MMFF94 on the same coordinates (energies
// and the gradient of the five terms), and
// against the suite's reference listing no farther than RDKit is (the
// listing was made from the unrounded geometry, the SD file has 4 decimals).
// tests/tools/mmff94_energies.py --fixtures wrote the fixtures; it also runs
// the comparison over the whole suite.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/terms.h"
#include "forcefield/assign/assign.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/commands.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/sdf_fixture.h"
#include "support/calc_setup.h"

namespace {

const char* const TERMS[5] = {"bond", "angle", "strbnd", "oop", "torsion"};
double Energies::*const SLOTS[5] = {&Energies::str, &Energies::bnd, &Energies::strbnd, &Energies::oop,
                                    &Energies::tor};

using Ref = vxtest::Mmff94EnergyRef;

std::map<std::string, Ref> read_refs(const std::string& path) { return vxtest::read_mmff94_energy_refs(path); }

// The coordinates of every record, parsed as doubles (the reader keeps
// floats), so the comparison with RDKit sees the file's digits.
std::vector<std::vector<double>> record_coords(const std::string& path) { return vxtest::read_sdf_coords(path); }

class Mmff94Energies : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        fftest::reset_ff_state();
        reset_ffchoice();
        char saved[sizeof progdir];
        std::memcpy(saved, progdir, sizeof progdir);
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        load_ff_params(FF_QFX);
        copy_qfx_types();
        clear_parameters();
        load_parameter_file(standard_parameter_file(FF_MMFF94));
        std::memcpy(progdir, saved, sizeof progdir);
    }
    static void TearDownTestSuite()
    {
        empty_structure_tables();
        fftest::reset_ff_state();
        reset_ffchoice();
        energies = Energies{};
    }

    // Reads, types and sets up record n; false (with the reason) when a step fails.
    static bool set_up(const std::string& path, int n, std::string& why)
    {
        headless::clear();
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", path.c_str());
        if (read_sdf(n, 0) != 1) {
            why = "not read";
            return false;
        }
        type_atoms();
        why = set_up_bonded();
        if (!why.empty())
            return false;
        set_all_active();
        return true;
    }
};

TEST_F(Mmff94Energies, EachTermMatchesRdkitAndTheListing)
{
    const std::string dir = std::string(VX_TEST_DATA) + "/forcefield/terms/";
    const std::string sdf = dir + "mmff94_energies.sdf";
    const std::map<std::string, Ref> refs = read_refs(dir + "mmff94_energies.ref");
    const std::vector<std::vector<double>> coords = record_coords(sdf);
    ASSERT_GE(coords.size(), 20u);
    // The listing's program bends with cb = -0.4 per radian, which the
    // shipped file carries (not the rounded -0.007 per degree).
    double worst[5] = {}, worst_grad = 0.0;
    int compared = 0;
    for (int n = 1; n <= static_cast<int>(coords.size()); ++n) {
        std::string why;
        const bool ok = set_up(sdf, n, why);
        const std::string name = title;
        SCOPED_TRACE(name.substr(0, name.find_last_not_of(' ') + 1));
        ASSERT_TRUE(ok) << why;
        const auto it = refs.find(name.substr(0, name.find_last_not_of(' ') + 1));
        ASSERT_NE(it, refs.end());
        const Ref& r = it->second;
        ASSERT_EQ(3 * (natom + 1), static_cast<int>(coords[n - 1].size()));
        for (int i = 1; i <= natom; ++i) {
            atoms[i].x = coords[n - 1][3 * i];
            atoms[i].y = coords[n - 1][3 * i + 1];
            atoms[i].z = coords[n - 1][3 * i + 2];
        }
        ASSERT_NEAR(ffunits.angle_cubic, -0.4 * 3.14159265358979323846 / 180.0, 1e-9);
        terms_energy();
        const double total = energies.total;
        const double gtotal = terms_gradient();
        // The gradient driver's energy is the energy driver's; its gradient is
        // RDKit's within the angle constant's 7e-6 and the float parameters.
        EXPECT_NEAR(gtotal, total, 1e-9 * std::max(1.0, std::fabs(total)));
        ASSERT_EQ(static_cast<int>(r.gradient.size()), 3 * natom);
        double gmax = 0.0, gdiff = 0.0;
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c) {
                gmax = std::max(gmax, std::fabs(r.gradient[3 * (i - 1) + c]));
                gdiff = std::max(gdiff, std::fabs(gradients.g[i][c] - r.gradient[3 * (i - 1) + c]));
            }
        EXPECT_LE(gdiff, 1e-4 + 2e-5 * gmax) << "gradient, largest component " << gmax;
        worst_grad = std::max(worst_grad, gdiff / std::max(gmax, 1.0));
        for (int t = 0; t < 5; ++t) {
            const double got = energies.*SLOTS[t];
            // RDKit's angle constant is 143.9325 (pi/180)^2 / 2, not the
            // listing's 0.043844 / 2: its angle term is the listing's form
            // evaluated with RDKit's parameters.
            const double want = t == 1 ? r.halgren_angle : r.rdkit[t];
            const double d = std::fabs(got - want);
            // The parameter tables keep floats (1.492 is 1.49199998), RDKit
            // doubles: that alone moves a term by up to ~1.5e-5 kcal/mol here.
            EXPECT_LE(d, 2e-5 + 1e-5 * std::fabs(want)) << TERMS[t] << " " << got << " against " << want;
            worst[t] = std::max(worst[t], d);
            // No farther from the listing than RDKit on the same coordinates,
            // within the listing's rounding.
            EXPECT_LE(std::fabs(got - r.listing[t]), std::fabs(want - r.listing[t]) + 1e-4)
                << TERMS[t] << " " << got << " listing " << r.listing[t];
        }
        free_calc_arrays();
        ++compared;
    }
    std::printf("[ mmff  ] %d molecules; largest |vxcalc - rdkit| bond %.1e angle %.1e strbnd %.1e oop %.1e "
                "torsion %.1e kcal/mol; gradient %.1e of its largest component\n",
                compared, worst[0], worst[1], worst[2], worst[3], worst[4], worst_grad);
}

} // namespace
