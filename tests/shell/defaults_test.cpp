// New and a replacing read: what new_structure clears, what it keeps, and
// that its resets agree with the start state the program begins in.
#include <gtest/gtest.h>

#include <cstring>

#include "analysis/analysis.h"
#include "calc/calc.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/ffield.h"
#include "graphics/display.h"
#include "graphics/primitives.h"
#include "graphics/styles.h"
#include "graphics/view.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/restraints.h"
#include "model/toolstate.h"
#include "platform/headless.h"
#include "files/newstructure.h"
#include "support/process_state.h"

namespace {

class NewStructure : public vxtest::StateTest {
protected:
    // A structure with everything New must take away: atoms with a
    // coordinated bond, restraints, centroids, transition-state bonds, a box,
    // properties, a moved view and a current substructure.
    static void dirty_structure()
    {
        for (int i = 1; i <= 3; ++i) {
            ++natom;
            atoms[natom].atnum = 6;
            atoms[natom].type = atoms[natom].type_qfx = 1;
            atoms[natom].x = i;
            atoms[natom].substr = 1;
            atoms[natom].flags |= AF_HBH;
            selected[natom] = natom;
        }
        make_bond(1, 2, 1);
        make_bond(2, 3, 9);
        rebuild_bond_list();
        substr.used[0] = substr.used[1] = 1;
        substr.cur = 1;
        reslist.count = 2;
        std::snprintf(title, sizeof title, "%s", "Benzene");
        fixdist.count = 1;
        fixdist.a[0] = 1;
        fixang.count = 1;
        fixtor.count = 1;
        fixtor.a[0] = 1;
        tsbonds[0] = 0.5f;
        centroids.count = 2;
        centroids.nmember[0] = 3;
        pbcbox = PBCBox{};
        pbcbox.nmol = 4;
        pbcbox.density = 1.1;
        pbcbox.a = 10.0;
        pbcbox.b = 10.0;
        pbcbox.c = 10.0;
        ffterms.use_pbc = ffterms.use_minimage = ffterms.use_lattice = ffterms.use_tordamp = 1;
        molprops.dipole = 1.5;
        molprops.molweight = 36.0;
        energies.total = 12.5;
        energies.vdw = -3.0;
        ffchoice.fftyped = FF_MMFF94;
        toolstate.anchor = 3;
        toolstate.drawtype = 8;
        toolstate.hydrogens = 1;
        pistuf.scf = 2;
        pistuf.huckel = 1;
        pistuf.planar = 0;
        dynset.running = 1;
        zoom = 2.5f;
        viewquat[0] = 0.0f;
        viewquat[1] = 1.0f;
        hilite.atom = 2;
        hilite.query_atom = 1;
        bond_marks.a[0] = 1;
        bond_marks.b[0] = 2;
        labelmode = LBL_COLSTRAIN;
    }
};

TEST_F(NewStructure, ClearsTheStructureAndWhatBelongsToIt)
{
    dirty_structure();
    new_structure();

    EXPECT_EQ(natom, 0);
    EXPECT_EQ(nbond, -1);
    EXPECT_EQ(reslist.count, 0);
    for (int i = 0; i < MAXATOM; ++i) {
        ASSERT_EQ(atoms[i].atnum, 0) << i;
        ASSERT_EQ(atoms[i].flags, 0u) << i;
        ASSERT_EQ(selected[i], 0) << i;
    }
    for (int s = 0; s < MAXSUBSTR; ++s)
        EXPECT_EQ(substr.used[s], 0) << s;
    EXPECT_EQ(substr.cur, -1);
    EXPECT_STREQ(title, "Untitled");
    EXPECT_EQ(headless::last("title").text, "VORANEX v 9.30     Untitled");

    EXPECT_EQ(fixdist.count, 0);
    EXPECT_EQ(fixdist.a[0], 0);
    EXPECT_EQ(fixang.count, 0);
    EXPECT_EQ(fixtor.count, 0);
    EXPECT_EQ(fixtor.a[0], 0);
    EXPECT_EQ(tsbonds[0], 0.0f);
    EXPECT_EQ(centroids.count, 0);
    EXPECT_EQ(centroids.nmember[0], 0);
    EXPECT_EQ(pbcbox.nmol, 0);
    EXPECT_EQ(pbcbox.a, 0.0);
    EXPECT_EQ(ffterms.use_pbc + ffterms.use_minimage + ffterms.use_lattice + ffterms.use_tordamp, 0);
    EXPECT_EQ(molprops.dipole, 0.0);
    EXPECT_EQ(molprops.molweight, 0.0);
    EXPECT_EQ(energies.total, 0.0);   // no energy shown for a structure gone
    EXPECT_EQ(energies.vdw, 0.0);
    EXPECT_EQ(ffchoice.fftyped, FF_QFX);
    EXPECT_EQ(dynset.running, 0);
}

TEST_F(NewStructure, PutsTheToolTheViewAndTheRunFlagsBack)
{
    dirty_structure();
    new_structure();

    EXPECT_EQ(toolstate.anchor, 0);
    EXPECT_EQ(toolstate.drawtype, 1);
    EXPECT_EQ(toolstate.hydrogens, 0);
    EXPECT_EQ(pistuf.scf, 1);
    EXPECT_EQ(pistuf.huckel, 0);
    EXPECT_EQ(pistuf.planar, 1);
    EXPECT_EQ(zoom, 1.0f);
    EXPECT_EQ(viewquat[0], 1.0f);
    EXPECT_EQ(viewquat[1], 0.0f);
    EXPECT_EQ(hilite.atom, 0);
    EXPECT_EQ(hilite.query_atom, -1);
    EXPECT_EQ(bond_marks.a[0], 0);
    EXPECT_EQ(bond_marks.b[0], 0);
    // Colouring by strain needs energies the empty structure does not have.
    EXPECT_EQ(labelmode, LBL_BONDSONLY);
    // The dials rest at the middle of their range.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(viewstate.dial_angles[k], 180) << k;
}

TEST_F(NewStructure, KeepsTheUsersChoices)
{
    dispset.ball_stick = 1;
    dispset.stick = 0;
    labelmode = LBL_NUMBER;
    pistuf.pipr = 1;
    ffchoice.ffsel = FF_MM3;
    ffchoice.elecmode = ELEC_DPDP;
    toolstate.pickkind = 2;
    viewstate.pick_len = 0.4f;
    new_structure();
    EXPECT_EQ(dispset.ball_stick, 1);
    EXPECT_EQ(dispset.stick, 0);
    EXPECT_EQ(labelmode, LBL_NUMBER);
    EXPECT_EQ(pistuf.pipr, 1);
    EXPECT_EQ(ffchoice.ffsel, FF_MM3);
    EXPECT_EQ(ffchoice.elecmode, ELEC_DPDP);
    EXPECT_EQ(toolstate.pickkind, 2);
    EXPECT_EQ(viewstate.pick_len, 0.4f);
}

// Each partial reset of New gives the same values as the full reset of the
// record's owner: the start values are written in one place.
TEST_F(NewStructure, PartialResetsGiveTheStartValues)
{
    vxtest::reset_process_state();
    const ToolState tool = toolstate;
    const PiOptions pi = pistuf;
    const float z = zoom;
    const Hilite hl = hilite;
    const int label = labelmode;
    const float margin = viewstate.margin;
    dirty_structure();
    viewstate.margin = 0.9f;
    new_structure();
    EXPECT_EQ(toolstate.drawtype, tool.drawtype);
    EXPECT_EQ(toolstate.anchor, tool.anchor);
    EXPECT_EQ(toolstate.hydrogens, tool.hydrogens);
    EXPECT_EQ(pistuf.scf, pi.scf);
    EXPECT_EQ(pistuf.huckel, pi.huckel);
    EXPECT_EQ(pistuf.planar, pi.planar);
    EXPECT_EQ(zoom, z);
    EXPECT_EQ(hilite.atom, hl.atom);
    EXPECT_EQ(hilite.query_atom, hl.query_atom);
    EXPECT_EQ(labelmode, label);
    EXPECT_EQ(viewstate.margin, margin);
}

// The multi-structure query tolerances start at 0.1 A, 5 and 15 degrees
// and 0.1 Hz, every entry, and a reset gives those values back.
TEST_F(NewStructure, QueryTolerancesStartAtTheirValues)
{
    mquery.tol_angle[7] = 99.0f;
    vxtest::reset_process_state();
    for (int k = 0; k < 50; ++k) {
        EXPECT_FLOAT_EQ(mquery.tol_dist[k], 0.1f) << k;
        EXPECT_FLOAT_EQ(mquery.tol_angle[k], 5.0f) << k;
        EXPECT_FLOAT_EQ(mquery.tol_dihed[k], 15.0f) << k;
        EXPECT_FLOAT_EQ(mquery.tol_coupling[k], 0.1f) << k;
    }
    EXPECT_EQ(mquery.ndist + mquery.nangle + mquery.ndihed + mquery.ncoupling, 0);
}

} // namespace
