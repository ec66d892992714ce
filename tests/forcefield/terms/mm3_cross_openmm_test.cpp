// MM3 stretch-torsion and projected out-of-plane bending of five small
// molecules (propene, acetone, N-methylacetamide, 2-butanone, ethanol; each
// displaced from its ideal geometry so that every bond and centre is
// strained) against OpenMM's CustomCompoundBondForce re-expression of the
// same forms with the same parameters, Reference platform, double
// precision. The out-of-plane angle there goes through OpenMM's angle and
// dihedral functions, not through a projection. The structures go through
// the whole MM3 set-up (reader, typing, lists, parameters); the terms run
// from the term table.
// tests/tools/mm3_cross_openmm.py wrote tests/data/mm3/mm3_cross.{sdf,ref}.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/setup.h"
#include "calc/terms.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/crossprm.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/ecross.h"
#include "forcefield/terms/eoop.h"
#include "forcefield/terms/frame.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "support/calc_setup.h"

namespace {

// VX_TEST_DATA is a string macro set by the build; the reference files lie under it, and the
// program's own data directory is reached by going two levels up from it.
const std::string MM3_DIR = std::string(VX_TEST_DATA) + "/mm3";
const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";

// One reference term. The atom numbers are compared directly with the program's own lists, so both
// count atoms the same way. s3 and r0 are read for both kinds of term but checked only for
// stretch-torsion.
struct Entry {
    int a[4];
    double k, s3, r0, energy;
};
// Reference data for one kind of term: single entries in list order, their total energy, and one
// gradient row per atom, with row 0 belonging to atom 1.
struct Family {
    std::vector<Entry> entries;
    double energy = 0.0;
    std::vector<std::array<double, 3>> grad;
};
struct Molecule {
    std::string name;
    std::vector<int> types;
    std::vector<std::array<double, 3>> xyz;
    Family strtor, oop;
};

// Reads the file line by line, the first word deciding what the rest means. Lines depend on those
// before them: a molecule line must come first, and a term line must precede its entry, energy and
// grad lines. A file that cannot be opened gives an empty list, which the test's count of five
// then rejects.
std::vector<Molecule> read_refs()
{
    std::vector<Molecule> out;
    std::ifstream f(MM3_DIR + "/mm3_cross.ref");
    std::string line;
    // Points into the last molecule. Adding another may move the vector's storage, so the pointer
    // holds only until the next molecule line, and a term line has to set it again before it is
    // used.
    Family* fam = nullptr;
    while (std::getline(f, line)) {
        std::istringstream s(line);
        std::string w;
        s >> w;
        if (w == "molecule") {
            out.emplace_back();
            s >> out.back().name;
        } else if (w == "types") {
            int t;
            // The stream holds just this one line, so the loop ends with the line and takes as
            // many types as it lists.
            while (s >> t)
                out.back().types.push_back(t);
        } else if (w == "atom") {
            std::array<double, 3> p{};
            s >> p[0] >> p[1] >> p[2];
            out.back().xyz.push_back(p);
        } else if (w == "term") {
            s >> w;
            // Any word other than strtor selects the out-of-plane family.
            fam = w == "strtor" ? &out.back().strtor : &out.back().oop;
        } else if (w == "entry") {
            Entry e{};
            s >> e.a[0] >> e.a[1] >> e.a[2] >> e.a[3] >> e.k >> e.s3 >> e.r0 >> e.energy;
            fam->entries.push_back(e);
        } else if (w == "energy") {
            s >> fam->energy;
        } else if (w == "grad") {
            std::array<double, 3> g{};
            s >> g[0] >> g[1] >> g[2];
            fam->grad.push_back(g);
        }
    }
    return out;
}

class Mm3CrossOpenmm : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        // The buffers are fixed-size global arrays, so sizeof gives their full capacity and
        // snprintf cuts off a path that is too long instead of overrunning them.
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        quietflag = 1;
    }
    void TearDown() override
    {
        // Also needed when a failed ASSERT leaves the test body before its own end_calculation
        // call. It comes before the base class TearDown, while the scratch directory still exists.
        end_calculation();
        StateTest::TearDown();
    }

    // Record n read and typed as File Open does, then the MM3 set-up, then
    // the reference coordinates at full precision.
    static void set_up(int n, const Molecule& m)
    {
        load_ff_params(FF_QFX);
        copy_qfx_types();
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", MM3_DIR.c_str());
        std::snprintf(inname, sizeof inname, "%s", "mm3_cross.sdf");
        // Records count from 1, so refs[0] belongs to record 1.
        ASSERT_EQ(read_sdf(n, 0), 1);
        type_atoms();
        // The force field has to be chosen before run_setup, which builds the lists and parameters
        // the test inspects.
        ffchoice.ffsel = FF_MM3;
        ASSERT_EQ(run_setup(), 1);
        // The loop below indexes m.xyz by natom, so the counts must agree first.
        ASSERT_EQ(natom, static_cast<int>(m.xyz.size()));
        // Atoms count from 1 and the reference rows from 0: atom 1 takes xyz[0].
        for (int i = 1; i <= natom; ++i) {
            atoms[i].x = m.xyz[static_cast<std::size_t>(i - 1)][0];
            atoms[i].y = m.xyz[static_cast<std::size_t>(i - 1)][1];
            atoms[i].z = m.xyz[static_cast<std::size_t>(i - 1)][2];
        }
        set_all_active();
    }

    // The term table's rows of one energy slot: their energy and gradient.
    static void run_slot(double Energies::*slot, double& energy, double& genergy,
                         std::vector<std::array<double, 3>>& grad)
    {
        // Two sums are kept because the energy routine and the gradient routine each return an
        // energy, and compare checks both against the reference.
        energy = genergy = 0.0;
        grad.assign(static_cast<std::size_t>(natom), {0.0, 0.0, 0.0});
        for (int t = 0; t < nenergy_terms; ++t) {
            const EnergyTerm& e = energy_terms[t];
            // Rows are picked by comparing member pointers. If no row matches or is in force, the
            // energies and gradient stay zero, which the ethanol case relies on.
            if (e.slot != slot || !term_in_force(e))
                continue;
            energy += e.energy();
            double vir[3] = {0.0, 0.0, 0.0};
            genergy += e.gradient(vir);
            // The row names its own gradient matrix through a member pointer; its atoms count from
            // 1, while grad counts from 0.
            WorkMatrix<double>& g = gradients.*e.grad;
            for (int i = 1; i <= natom; ++i)
                for (int c = 0; c < 3; ++c)
                    grad[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(c)] += g[i][c];
        }
    }

    static void compare(const char* what, const Family& ref, double energy, double genergy,
                        const std::vector<std::array<double, 3>>& grad, double& worst_e, double& worst_g)
    {
        SCOPED_TRACE(what);
        // The 1e-300 floor avoids dividing by zero. With a zero reference, an exact zero still
        // gives 0, but a stray 1e-12 gives 1e288 and fails.
        const double de = std::fabs(energy - ref.energy) / std::max(std::fabs(ref.energy), 1e-300);
        EXPECT_LE(de, 1e-9) << energy << " against " << ref.energy;
        EXPECT_LE(std::fabs(genergy - ref.energy) / std::max(std::fabs(ref.energy), 1e-300), 1e-9);
        ASSERT_EQ(grad.size(), ref.grad.size());
        // The largest error is divided by the largest reference component, not each error by its
        // own component, so values near zero do not fail on rounding. With gmax 20 and gdiff 1e-8
        // the ratio is 5e-10, which passes.
        double gmax = 0.0, gdiff = 0.0;
        for (std::size_t i = 0; i < grad.size(); ++i)
            for (std::size_t c = 0; c < 3; ++c) {
                gmax = std::max(gmax, std::fabs(ref.grad[i][c]));
                gdiff = std::max(gdiff, std::fabs(grad[i][c] - ref.grad[i][c]));
            }
        // Guards the division below and rejects a reference whose gradient is all zero, which
        // would prove nothing.
        ASSERT_GT(gmax, 0.0);
        EXPECT_LE(gdiff / gmax, 1e-9) << "largest component " << gmax;
        worst_e = std::max(worst_e, de);
        worst_g = std::max(worst_g, gdiff / gmax);
    }

    // Members are built before SetUp runs, so the three SavedValue objects see the globals before
    // SetUp overwrites them. The scratch directory is declared first and so is destroyed last.
    vxtest::ScratchDir work_{"mm3cross"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
};

TEST_F(Mm3CrossOpenmm, StretchTorsionAndOutOfPlaneEqualOpenMM)
{
    const std::vector<Molecule> refs = read_refs();
    ASSERT_EQ(refs.size(), 5u);
    // Largest relative differences over all molecules, in the order strtor energy, strtor
    // gradient, oop energy, oop gradient.
    double worst[4] = {};
    int nst = 0, noop = 0;
    for (std::size_t n = 0; n < refs.size(); ++n) {
        const Molecule& m = refs[n];
        SCOPED_TRACE(m.name);
        set_up(static_cast<int>(n) + 1, m);
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(atoms[i].type, m.types[static_cast<std::size_t>(i - 1)]) << "atom " << i;

        // The entries the set-up built are the ones the oracle evaluated,
        // with the same parameters, and each has the oracle's energy.
        ASSERT_EQ(nstrtor, static_cast<int>(m.strtor.entries.size()));
        ASSERT_GT(nstrtor, 0);
        std::vector<double> each(static_cast<std::size_t>(nstrtor));
        for (int e = 0; e < nstrtor; ++e) {
            const Entry& r = m.strtor.entries[static_cast<std::size_t>(e)];
            const StrTor& st = strtors[static_cast<std::size_t>(e)];
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(torsions[st.torsion][k], r.a[k]);
            // Parameters are compared exactly, with no tolerance, so a later energy difference
            // points to the arithmetic and not to the input.
            EXPECT_EQ(static_cast<double>(strtor_k[static_cast<std::size_t>(e)]), r.k);
            EXPECT_EQ(torsion_sign[2][static_cast<std::size_t>(st.torsion)], static_cast<int>(r.s3));
            EXPECT_EQ(bond_r0[static_cast<std::size_t>(st.bond)], r.r0);
        }
        // Counts flagged angles and doubles as the index into the reference entries, which hold
        // flagged angles only. If angles 0, 1, 2 and 5 are flagged, angle 5 is checked against
        // entry 3.
        int flagged = 0;
        for (int e = 0; e < angles.nangle; ++e) {
            if (angles.angle_oop[static_cast<std::size_t>(e)] != 1)
                continue;
            // Stops before reading past the reference list when too many angles are flagged; the
            // check after the loop catches too few.
            ASSERT_LT(flagged, static_cast<int>(m.oop.entries.size()));
            const Entry& r = m.oop.entries[static_cast<std::size_t>(flagged)];
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(angles.a[e][k], r.a[k]);
            EXPECT_EQ(static_cast<double>(angle_oop_k[static_cast<std::size_t>(e)]), r.k);
            ++flagged;
        }
        EXPECT_EQ(flagged, static_cast<int>(m.oop.entries.size()));
        nst += nstrtor;
        noop += flagged;

        // Entry by entry through the kernels, for tracing a miss to a term.
        std::vector<int> tors(static_cast<std::size_t>(nstrtor)), bond(static_cast<std::size_t>(nstrtor));
        // The kernel takes separate torsion and bond index arrays, so the pairs are split here.
        // stt keeps only pointers, so both vectors must outlive the call.
        for (int e = 0; e < nstrtor; ++e) {
            tors[static_cast<std::size_t>(e)] = strtors[static_cast<std::size_t>(e)].torsion;
            bond[static_cast<std::size_t>(e)] = strtors[static_cast<std::size_t>(e)].bond;
        }
        const StrTorTerms stt{tors.data(), bond.data(), strtor_k.data(), nstrtor, torsions[0].data(),
                              torsions.cols(), torsion_sign[2].data(), bond_r0.data()};
        // Sized for the longer of the two lists, so the same scratch arrays serve both kernel
        // calls.
        std::vector<double> shown(static_cast<std::size_t>(std::max(nstrtor, angles.nangle)));
        std::vector<int> counted(shown.size());
        estrtor_energy_kernel(frame_xyz(), stt, ffunits.strtorunit, frame_active(), nullptr, each.data(),
                              shown.data(), counted.data());
        for (int e = 0; e < nstrtor; ++e) {
            const double want = m.strtor.entries[static_cast<std::size_t>(e)].energy;
            // The tolerance is relative down to 1e-3 and absolute below that: an energy of 0.5
            // allows 5e-10, one of 1e-6 allows 1e-12.
            EXPECT_NEAR(each[static_cast<std::size_t>(e)], want, 1e-9 * std::max(std::fabs(want), 1e-3))
                << "stretch-torsion entry " << e;
        }
        const OopTerms ot{angles.a.data(), angles.nangle, angles.angle_oop.data(), angle_oop_k.data()};
        const AngleUnits au{ffunits.angleunit, ffunits.angle_cubic, ffunits.angle_quartic, ffunits.angle_pentic,
                            ffunits.angle_sextic};
        // The second kernel's results are indexed by angle, not by stretch-torsion entry, so the
        // array is resized and cleared.
        each.assign(static_cast<std::size_t>(angles.nangle), 0.0);
        eoop_energy_kernel(frame_xyz(), ot, au, frame_active(), nullptr, each.data(), shown.data(), counted.data());
        // e walks every angle while f advances only on flagged ones, the same pairing as in the
        // parameter check.
        for (int e = 0, f = 0; e < angles.nangle; ++e) {
            if (angles.angle_oop[static_cast<std::size_t>(e)] != 1)
                continue;
            const double want = m.oop.entries[static_cast<std::size_t>(f++)].energy;
            EXPECT_NEAR(each[static_cast<std::size_t>(e)], want, 1e-9 * std::max(std::fabs(want), 1e-3))
                << "out-of-plane entry " << e;
        }

        double energy, genergy;
        std::vector<std::array<double, 3>> grad;
        run_slot(&Energies::strtor, energy, genergy, grad);
        compare("strtor", m.strtor, energy, genergy, grad, worst[0], worst[1]);
        run_slot(&Energies::oop, energy, genergy, grad);
        // compare demands a non-zero reference gradient, which a molecule without such terms
        // cannot supply, so only a zero energy is checked.
        if (m.oop.entries.empty())   // no trigonal centre (ethanol): no term, nothing computed
            EXPECT_EQ(energy, 0.0);
        else
            compare("oop", m.oop, energy, genergy, grad, worst[2], worst[3]);
        // Each molecule's calculation is ended and its state cleared before the next record is
        // loaded.
        end_calculation();
        headless::clear();
    }
    // Printed for information only; compare has already tested the limits.
    std::printf("[ mm3   ] %d stretch-torsion, %d out-of-plane terms; largest relative difference from OpenMM: "
                "strtor energy %.1e gradient %.1e, oop energy %.1e gradient %.1e\n",
                nst, noop, worst[0], worst[1], worst[2], worst[3]);
}

} // namespace
