// The sparse Hessian assembly walks each row's own candidates (neighbour
// lists, cell grids and pair sets made once per assembly) where the plain
// per-row driver scans every atom: on real set-ups of the families that do
// so -- MM3 hydrogen-bond van der Waals and bond dipoles, QFX hydrogen bonds
// and dipoles, GB/SA, Ewald real space -- the store must hold exactly the
// plain driver's rows, element for element, also where atoms lie beyond the
// cut-offs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/setup.h"
#include "calc/sparsehess.h"
#include "calc/terms.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/edd.h"
#include "forcefield/terms/emm3.h"
#include "forcefield/terms/esolv.h"
#include "forcefield/terms/eqqewald.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/plainhess.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/calc_setup.h"

namespace {

class HessianSweep : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        load_ff_params(FF_QFX);
        copy_qfx_types();
        empty_structure_tables();
        indir[0] = '\0';
        const std::string sdf = std::string(VX_TEST_DATA) + "/calc/water8.sdf";
        std::snprintf(inname, sizeof inname, "%s", sdf.c_str());
        ASSERT_EQ(read_sdf(1, 0), 1);
        ASSERT_EQ(natom, 24);
        type_atoms();
        headless::clear();
        for (int i = 1; i <= natom; ++i)
            atoms[i].molnum = (i - 1) / 3;   // O H H per water
    }
    void TearDown() override
    {
        end_calculation();
        reset_pbcbox();
        StateTest::TearDown();
    }
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
};

// Every element of the assembled store (cut-off 0) against the plain rows;
// also every non-zero plain element above the diagonal is in the store.
void expect_store_is_plain_rows()
{
    const int m = 3 * natom;
    const std::vector<double> ref = vxtest::plain_hessian_rows();
    SparseHessian h;
    ASSERT_TRUE(assemble_hessian(h, 0.0));
    int stored_nonzero = 0, ref_nonzero = 0;
    for (int r = 0; r < m; ++r) {
        EXPECT_EQ(h.hdiag[r], ref[static_cast<std::size_t>(r) * m + r]) << "diagonal " << r;
        for (int e = h.hinit[r]; e < h.hstop[r]; ++e) {
            EXPECT_EQ(h.hval[e], ref[static_cast<std::size_t>(r) * m + h.hindex[e]])
                << "row " << r << " column " << h.hindex[e];
            stored_nonzero += h.hval[e] != 0.0;
        }
        for (int c = r + 1; c < m; ++c)
            ref_nonzero += ref[static_cast<std::size_t>(r) * m + c] != 0.0;
    }
    EXPECT_EQ(stored_nonzero, ref_nonzero);
    EXPECT_GT(stored_nonzero, m) << "rows that say something";
}

// Moves water w (atoms 3w+1 .. 3w+3) by (dx, dy, 0).
void move_water(int w, double dx, double dy)
{
    for (int i = 3 * w + 1; i <= 3 * w + 3; ++i) {
        atoms[i].x += dx;
        atoms[i].y += dy;
    }
}

// Ends the last calculation and puts the eight waters back as they were
// read, water w moved by w * spread along x.
void restore_waters(const std::vector<Atom>& start, double spread)
{
    end_calculation();
    for (int i = 1; i <= 24; ++i)
        atoms[i] = start[static_cast<std::size_t>(i)];
    natom = 24;
    for (int w = 0; w < 8; ++w)
        move_water(w, w * spread, 0.0);
}

TEST_F(HessianSweep, MM3HydrogenBondsAndDipolesAndQfxDipolesBeyondTheCutOff)
{
    struct Case {
        const char* what;
        int ff;
        double spread;   // water w moved by w * spread along x
    };
    const Case cases[] = {
        {"MM3, compact", FF_MM3, 0.0},
        {"MM3, spread past the van der Waals cut-off", FF_MM3, 3.5},
        {"QFX, compact", FF_QFX, 0.0},
        {"QFX, spread", FF_QFX, 3.5},
    };
    const std::vector<Atom> start(atoms.begin(), atoms.begin() + natom + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore_waters(start, c.spread);
        ffchoice.ffsel = c.ff;
        ASSERT_EQ(run_setup(), 1);
        ASSERT_EQ(ffterms.use_dipole, 1);
        EXPECT_NE(edd(), 0.0);
        // The QFX hydrogen bonds need lone pairs, which this structure has
        // not (the rows of that family are checked on the term fixture, in
        // Terms.AssembledHessianHoldsThePlainDriverRowsExactly).
        if (c.ff == FF_MM3) {
            EXPECT_NE(evdw_mm3hb(), 0.0) << "hydrogen-bond pairs present";
        }
        terms_gradient();
        expect_store_is_plain_rows();
    }
}

TEST_F(HessianSweep, GbsaPolarRowsNearAndBeyondTheCutOff)
{
    struct Case {
        const char* what;
        int method;
        double spread;   // 60 A: the waters span 420 A, the pairs of the charge cut-off a few cells
    };
    const Case cases[] = {
        {"Still, compact", GB_STILL, 0.0},
        {"Still, spread over 420 A", GB_STILL, 60.0},
        {"HCT, spread over 420 A", GB_HCT, 60.0},
    };
    const std::vector<Atom> start(atoms.begin(), atoms.begin() + natom + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore_waters(start, c.spread);
        ffchoice.ffsel = FF_MMFF94;
        ffterms.use_gbsa = 1;
        gbsa.method = c.method;
        ASSERT_EQ(run_setup(), 1);
        ASSERT_EQ(ffterms.use_gbsa, 1);
        terms_gradient();
        EXPECT_NE(energies.solv, 0.0);
        expect_store_is_plain_rows();
        // The GB/SA rows alone as well: the other families' rows cannot hide
        // a missed or doubled pair of its own.
        const std::vector<int> saved = [] {
            std::vector<int> v;
            for (int t = 0; t < nenergy_terms; ++t)
                v.push_back(ffterms.*energy_terms[t].use);
            return v;
        }();
        for (int t = 0; t < nenergy_terms; ++t)
            ffterms.*energy_terms[t].use = 0;
        ffterms.use_gbsa = 1;
        expect_store_is_plain_rows();
        for (int t = 0; t < nenergy_terms; ++t)
            ffterms.*energy_terms[t].use = saved[static_cast<std::size_t>(t)];
    }
}

TEST_F(HessianSweep, EwaldRealSpaceRowsInABox)
{
    struct Case {
        const char* what;
        double edge;
    };
    const Case cases[] = {
        {"20 A box: nearest images, rows from the list", 20.0},
        {"9 A box: images beyond the nearest, rows scan every atom", 9.0},
    };
    const std::vector<Atom> start(atoms.begin(), atoms.begin() + natom + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restore_waters(start, 0.0);
        // Spread the waters over the box, so some pairs are beyond the cut-off
        // and some meet across a face.
        for (int w = 0; w < 8; ++w)
            move_water(w, (w % 4) * 0.22 * c.edge, (w / 4) * 0.45 * c.edge);
        pbcbox.nmol = 8;
        pbcbox.a = pbcbox.b = pbcbox.c = c.edge;
        ffchoice.ffsel = FF_MMFF94;
        ASSERT_EQ(run_setup(), 1);
        ASSERT_EQ(ffterms.use_ewald, 1);
        terms_gradient();
        expect_store_is_plain_rows();
    }
}

} // namespace
