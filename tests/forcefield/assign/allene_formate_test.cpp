// Two set-ups that once gave far-negative terms, each against an evaluation
// outside the program (tests/tools/allene_formate_refs.py wrote
// tests/data/assign/allene_formate.{sdf,ref}):
// - QFX torsions across an allene centre are the MM2 allene term
//   0.5 V2 (1 - cos 2 phi), V2 = -11.5: -11.5 each with the end planes at
//   right angles, less when twisted. Their phase is their own, not the one of
//   whatever row the four types matched: F-C=C=C-CH3 has no row for types
//   11 2 2 1 and its torsion was a constant -5.75 with no force.
// - MM3 methyl formate: four angles (H-C-O of the methyl, O=C-H) have no
//   published MM3 angle row. Stretch-bend and angle-angle terms on them
//   measured the angle from 0 degrees: -72.5 kcal/mol of angle-angle and -1.6
//   of stretch-bend. An angle without a reference couples to nothing; mm3.prm
//   now gives these four an estimated centre row, and the terms over every
//   angle with a reference equal a hand sum.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/setup.h"
#include "calc/terms.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/crossprm.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/etor.h"
#include "forcefield/terms/frame.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "support/calc_setup.h"

namespace {

const std::string DIR = std::string(VX_TEST_DATA) + "/assign";
const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";

struct Ref {
    std::string name;
    std::map<std::string, double> allene;   // "x p q y" -> energy
    double allene_total = 0.0;
    std::vector<int> types;
    int without_reference = -1;
    double strbnd = 0.0, angang = 0.0;
};

std::vector<Ref> read_refs()
{
    std::vector<Ref> out;
    std::ifstream f(DIR + "/allene_formate.ref");
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::string w;
        s >> w;
        if (w == "molecule") {
            int n;
            out.emplace_back();
            s >> n >> out.back().name;
        } else if (w == "allene") {
            int x, p, q, y;
            double e;
            s >> x >> p >> q >> y >> e;
            out.back().allene[std::to_string(x) + " " + std::to_string(p) + " " + std::to_string(q) + " " +
                              std::to_string(y)] = e;
        } else if (w == "allene_total") {
            s >> out.back().allene_total;
        } else if (w == "mm3types") {
            int t;
            while (s >> t)
                out.back().types.push_back(t);
        } else if (w == "angles_without_reference") {
            s >> out.back().without_reference;
        } else if (w == "strbnd") {
            s >> out.back().strbnd;
        } else if (w == "angang") {
            s >> out.back().angang;
        }
    }
    return out;
}

class AlleneFormate : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        quietflag = 1;
    }
    void TearDown() override
    {
        end_calculation();
        StateTest::TearDown();
    }
    // Record n read and typed as File Open does, then the set-up of ff.
    static void set_up(int n, int ff)
    {
        load_ff_params(FF_QFX);
        copy_qfx_types();
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", DIR.c_str());
        std::snprintf(inname, sizeof inname, "%s", "allene_formate.sdf");
        ASSERT_EQ(read_sdf(n, 0), 1);
        type_atoms();
        ffchoice.ffsel = ff;
        ASSERT_EQ(run_setup(), 1);
        set_all_active();
    }
    static double slot_energy(double Energies::*slot)
    {
        double e = 0.0;
        for (int t = 0; t < nenergy_terms; ++t)
            if (energy_terms[t].slot == slot && term_in_force(energy_terms[t]))
                e += energy_terms[t].energy();
        return e;
    }

    vxtest::ScratchDir work_{"allene"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
};

TEST_F(AlleneFormate, QfxAlleneTorsionsAreTheMm2AlleneTerm)
{
    const std::vector<Ref> refs = read_refs();
    ASSERT_EQ(refs.size(), 4u);
    for (int n = 0; n < 3; ++n) {
        const Ref& r = refs[static_cast<std::size_t>(n)];
        SCOPED_TRACE(r.name);
        set_up(n + 1, FF_QFX);
        ASSERT_EQ(nallene, 4);
        ASSERT_EQ(r.allene.size(), 4u);
        TorsionList tl{torsions[0].data(), static_cast<int>(torsions.cols()), ntors, {}, {}};
        for (std::size_t k = 0; k < 6; ++k) {
            tl.v[k] = torsion_v[k].data();
            tl.s[k] = torsion_sign[k].data();
        }
        std::vector<double> each(static_cast<std::size_t>(ntors)), phi(each.size());
        std::vector<int> counted(each.size());
        etor_energy_kernel(frame_xyz(), tl, ffunits.torsionunit, frame_active(), nullptr, each.data(), phi.data(),
                           counted.data());
        double total = 0.0;
        for (int k = 0; k < nallene; ++k) {
            const int e = allenetors[static_cast<std::size_t>(k)];
            const auto ue = static_cast<std::size_t>(e);
            const std::string key = std::to_string(torsions[e][0]) + " " + std::to_string(torsions[e][1]) + " " +
                                    std::to_string(torsions[e][2]) + " " + std::to_string(torsions[e][3]);
            ASSERT_EQ(r.allene.count(key), 1u) << key;
            EXPECT_EQ(torsion_v[1][ue], -11.5f);
            EXPECT_EQ(torsion_sign[1][ue], -1) << key;
            EXPECT_NEAR(each[ue], r.allene.at(key), 5e-6) << key;   // the angle in single precision
            total += each[ue];
        }
        EXPECT_NEAR(total, r.allene_total, 2e-5);
    }
    // The twist costs energy: 30 degrees off the right angle is about cos^2 30
    // of the minimum (the file's start is not exactly at right angles).
    EXPECT_NEAR(refs[1].allene_total / refs[0].allene_total, 0.75, 5e-3);
}

TEST_F(AlleneFormate, Mm3FormateCouplesOnlyAnglesWithAReference)
{
    const std::vector<Ref> refs = read_refs();
    ASSERT_EQ(refs.size(), 4u);
    const Ref& r = refs[3];
    set_up(4, FF_MM3);
    ASSERT_EQ(static_cast<std::size_t>(natom), r.types.size());
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].type, r.types[static_cast<std::size_t>(i - 1)]) << i;
    int without = 0;
    for (int e = 0; e < angles.nangle; ++e)
        without += angle_theta0[static_cast<std::size_t>(e)] <= 0.0f;
    EXPECT_EQ(without, r.without_reference);
    ASSERT_GT(nstrbnd, 0);
    for (int e = 0; e < nstrbnd; ++e)
        EXPECT_GT(angle_theta0[static_cast<std::size_t>(strbnds[static_cast<std::size_t>(e)].angle)], 0.0f);
    ASSERT_GT(nangang, 0);
    for (int e = 0; e < nangang; ++e) {
        EXPECT_GT(angle_theta0[static_cast<std::size_t>(angangs[static_cast<std::size_t>(e)].angle1)], 0.0f);
        EXPECT_GT(angle_theta0[static_cast<std::size_t>(angangs[static_cast<std::size_t>(e)].angle2)], 0.0f);
    }
    EXPECT_NEAR(slot_energy(&Energies::strbnd), r.strbnd, 1e-6);
    EXPECT_NEAR(slot_energy(&Energies::aa), r.angang, 1e-6);
}

} // namespace
