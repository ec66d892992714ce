// The periodic box of copies of one molecule: the dimensions and edge the
// dialog shows, Build Cell, Relax Cell, Reset Cell, their refusals, OK and
// Cancel, and the PBC switch.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "build/build_fixture.h"
#include "edit/pbox.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/elements.h"
#include "platform/headless.h"

namespace {

using buildtest::BuildTest;

class PBox : public BuildTest {
protected:
    // Water as QFX types it (oxygen 6, hydroxyl hydrogens 21), no lone pairs.
    static void water(double ox, double oy, double oz)
    {
        const int o = makeatom(6, ox, oy, oz, "O");
        const int h1 = makeatom(21, ox + 0.757, oy + 0.586, oz, "H");
        const int h2 = makeatom(21, ox - 0.757, oy + 0.586, oz, "H");
        make_bond(o, h1, 1);
        make_bond(o, h2, 1);
        rebuild_bond_list();
    }
    // Three atoms spanning 2.4 x 1.6 x 1.6 A.
    static void spread_water()
    {
        const int o = makeatom(6, 0.0, -0.8, -0.8, "O");
        const int h1 = makeatom(21, -1.2, 0.8, 0.8, "H");
        const int h2 = makeatom(21, 1.2, 0.8, 0.8, "H");
        make_bond(o, h1, 1);
        make_bond(o, h2, 1);
        rebuild_bond_list();
    }
    static std::vector<double> coords()
    {
        std::vector<double> v;
        for (int i = 1; i <= natom; ++i) {
            v.push_back(atoms[i].x);
            v.push_back(atoms[i].y);
            v.push_back(atoms[i].z);
        }
        return v;
    }
    static double dist(int a, int b)
    {
        return std::sqrt(std::pow(atoms[a].x - atoms[b].x, 2) + std::pow(atoms[a].y - atoms[b].y, 2) +
                         std::pow(atoms[a].z - atoms[b].z, 2));
    }
    static double water_mass() { return element_mass(7) + 2.0 * element_mass(0); }
};

TEST_F(PBox, OpeningMeasuresTheMoleculeAndMovesNothing)
{
    spread_water();
    pbcbox.nmol = 0;
    const std::vector<double> before = coords();
    PBoxSession s;
    pbox_begin(&s);
    EXPECT_EQ(coords(), before);
    EXPECT_NEAR(s.mass, 18.015, 0.001);
    const double shown[3] = {4.8, 3.2, 3.2}, dim[3] = {3.0, 2.2, 2.2};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(s.shown[k], shown[k], 1e-12);
        EXPECT_NEAR(s.dim[k], dim[k], 1e-12);
    }
    EXPECT_NEAR(s.solutevol, 14.52, 1e-12);
    EXPECT_EQ(s.density, 1.0);
    EXPECT_EQ(s.nmol, 0);
    // 125 copies at 1.0 g/cm^3: 125 * 18.015 * 1.66113 + 14.52 = 3755.2 A^3.
    ASSERT_EQ(pbox_read_request(&s, "125", "1.0"), 1);
    const double v = 125 * s.mass * 1.6611295681063124 + 14.52;
    EXPECT_NEAR(v, 3755.2, 0.1);
    EXPECT_NEAR(s.edge, std::cbrt(v), 1e-12);
    EXPECT_NEAR(s.edge, 15.54, 0.005);
}

TEST_F(PBox, AFlatMoleculeCountsOneAngstromAcross)
{
    const int a = makeatom(1, 0.0, 0.0, 0.0, "C");
    const int b = makeatom(1, 1.5, 0.4, 0.5, "C");
    make_bond(a, b, 1);
    PBoxSession s;
    pbox_begin(&s);
    EXPECT_NEAR(s.shown[0], 3.0, 1e-12);   // 1.5 A along x
    EXPECT_NEAR(s.shown[1], 2.0, 1e-12);   // 0.4 A counts as 1.0
    EXPECT_NEAR(s.shown[2], 2.0, 1e-12);   // 0.5 A counts as 1.0
    EXPECT_NEAR(s.dim[2], 1.6, 1e-12);
}

TEST_F(PBox, RequestFieldsKeepThePreviousValueWhenUnusable)
{
    spread_water();
    PBoxSession s;
    pbox_begin(&s);
    struct Case {
        const char* nmol;
        const char* density;
        int ok;
        int nmol_after;
        double density_after;
    };
    const Case cases[] = {
        {"", "", 0, 0, 1.0},            // nothing entered yet
        {"64", "0.9", 1, 64, 0.9},
        {"0", "0.9", 1, 64, 0.9},       // 0 molecules: the 64 stay
        {"abc", "-2", 1, 64, 0.9},      // not a number, negative density
        {"1250000", "1.25", 1, 12500, 1.25},   // five characters are read
        {"27", "0.99999", 1, 27, 0.999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.nmol) + " / " + c.density);
        EXPECT_EQ(pbox_read_request(&s, c.nmol, c.density), c.ok);
        EXPECT_EQ(s.nmol, c.nmol_after);
        EXPECT_DOUBLE_EQ(s.density, c.density_after);
        if (c.ok)
            EXPECT_NEAR(s.edge, solvent_box_edge(c.nmol_after, s.mass, c.density_after, s.solutevol), 1e-12);
        else
            EXPECT_EQ(s.edge, 0.0);
    }
}

TEST_F(PBox, BuildCellFillsTheBoxWithCopies)
{
    water(3.0, -2.0, 1.0);
    PBoxSession s;
    pbox_begin(&s);
    ASSERT_EQ(pbox_read_request(&s, "27", "1.0"), 1);
    SolvResult res;
    std::string err;
    ASSERT_EQ(pbox_build(&s, &res, &err), 1) << err;
    EXPECT_EQ(res.requested, 27);
    EXPECT_GE(res.placed, 20);   // the filler may leave out a few
    EXPECT_LE(res.placed, 27);
    EXPECT_EQ(natom, 3 * res.placed);
    EXPECT_EQ(pbcbox.nmol, res.placed);
    EXPECT_DOUBLE_EQ(pbcbox.a, s.edge);
    EXPECT_DOUBLE_EQ(pbcbox.b, s.edge);
    EXPECT_DOUBLE_EQ(pbcbox.c, s.edge);
    EXPECT_NEAR(s.edge, std::cbrt(27 * water_mass() * 1.6611295681063124 + s.solutevol), 1e-9);
    EXPECT_NEAR(pbcbox.density, res.placed * water_mass() * 1.6611295681063124 / std::pow(s.edge, 3), 1e-9);
    // Every copy is a whole water: molecule m holds atoms 3m+1..3m+3 with
    // the template's bond lengths and angle.
    const double oh = std::sqrt(0.757 * 0.757 + 0.586 * 0.586), hh = 2 * 0.757;
    for (int m = 0; m < res.placed; ++m) {
        const int o = 3 * m + 1;
        SCOPED_TRACE(m);
        EXPECT_EQ(atoms[o].atnum, 8);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(atoms[o + k].molnum, m);
        EXPECT_NEAR(dist(o, o + 1), oh, 1e-9);
        EXPECT_NEAR(dist(o, o + 2), oh, 1e-9);
        EXPECT_NEAR(dist(o + 1, o + 2), hh, 1e-9);
        // Mass centre inside the box centred on the origin.
        const double w = water_mass();
        for (double c : {(atoms[o].x * element_mass(7) + (atoms[o + 1].x + atoms[o + 2].x) * element_mass(0)) / w,
                         (atoms[o].y * element_mass(7) + (atoms[o + 1].y + atoms[o + 2].y) * element_mass(0)) / w})
            EXPECT_LE(std::fabs(c), 0.5 * s.edge + 1e-9);
    }
    EXPECT_EQ(ffterms.use_pbc, 1);
    EXPECT_EQ(ffterms.use_minimage, 1);
    EXPECT_EQ(pbox_report(res).find(std::to_string(res.placed) + " of 27 molecules placed"), 0u);
}

TEST_F(PBox, BuildCellRefusalsLeaveTheStructure)
{
    struct Case {
        const char* what;
        int waters;          // water molecules in the structure
        int box_molecules;   // molnum spread over this many molecules, pbcbox.nmol set
        const char* nmol;
        const char* err;
    };
    const Case cases[] = {
        {"empty", 0, 0, "8", "There is no molecule to build a box from."},
        {"too many atoms", 167, 0, "8", "Build Cell takes a molecule of at most 499 atoms; this one has 501."},
        {"no count", 1, 0, "0", "Number of Molecules Not Set"},
        {"a box already", 2, 2, "8", "The structure is already a box of several molecules: Reset Cell first."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        empty_structure_tables();
        reset_pbcbox();
        for (int w = 0; w < c.waters; ++w)
            water(3.0 * (w % 12), 3.0 * (w / 12), 0.0);
        if (c.box_molecules > 0) {
            for (int i = 1; i <= natom; ++i)
                atoms[i].molnum = (i - 1) / 3;
            pbcbox.nmol = c.box_molecules;
            pbcbox.a = pbcbox.b = pbcbox.c = 20.0;
        }
        const std::vector<double> before = coords();
        const int n = natom, nmol = pbcbox.nmol;
        PBoxSession s;
        pbox_begin(&s);
        pbox_read_request(&s, c.nmol, "1.0");
        SolvResult res;
        std::string err;
        EXPECT_EQ(pbox_build(&s, &res, &err), 0);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(natom, n);
        EXPECT_EQ(coords(), before);
        EXPECT_EQ(pbcbox.nmol, nmol);
        EXPECT_FALSE(s.changed);
    }
}

TEST_F(PBox, ChargesThatCameWithTheStructureGoToEveryCopy)
{
    water(0.0, 0.0, 0.0);
    const double q[3] = {-0.834, 0.417, 0.417};
    for (int i = 1; i <= 3; ++i)
        atoms[i].charge = q[i - 1];
    const vxtest::SavedValue<int> keep(extcharges);
    extcharges = 1;
    PBoxSession s;
    pbox_begin(&s);
    pbox_read_request(&s, "8", "1.0");
    SolvResult res;
    std::string err;
    ASSERT_EQ(pbox_build(&s, &res, &err), 1) << err;
    ASSERT_GT(res.placed, 1);
    for (int i = 1; i <= natom; ++i)
        EXPECT_DOUBLE_EQ(atoms[i].charge, q[(i - 1) % 3]) << i;
}

TEST_F(PBox, ResetCellLeavesTheFirstCopy)
{
    water(1.0, 1.0, 1.0);
    PBoxSession s;
    pbox_begin(&s);
    std::string err;
    EXPECT_EQ(pbox_reset(&s, &err), 0);   // not a box yet
    EXPECT_EQ(err, "There is no box of several molecules to reset.");
    EXPECT_EQ(natom, 3);

    pbox_read_request(&s, "64", "1.0");
    SolvResult res;
    ASSERT_EQ(pbox_build(&s, &res, &err), 1) << err;
    ASSERT_GT(res.placed, 1);
    const double edge = pbcbox.a;
    const int placed = pbcbox.nmol;
    const double oh = dist(1, 2);
    ASSERT_EQ(pbox_reset(&s, &err), 1) << err;
    // The water of molecule 0, with the lone pairs QFX gives its oxygen.
    int o = 0, h = 0, lp = 0;
    for (int i = 1; i <= natom; ++i) {
        EXPECT_EQ(atoms[i].molnum, 0);
        o += atoms[i].atnum == 8;
        h += atoms[i].atnum == 1;
        lp += atoms[i].atnum == 0 && atoms[i].type_qfx == 20;
    }
    EXPECT_EQ(o, 1);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(natom, 3 + lp);
    ASSERT_EQ(atoms[1].atnum, 8);
    EXPECT_NEAR(dist(1, 2), oh, 1e-9);
    EXPECT_NEAR(dist(1, 3), oh, 1e-9);
    // Centred before the lone pairs came back: the three atoms' centroid is
    // at the origin.
    double c[3] = {0, 0, 0};
    for (int i = 1; i <= natom; ++i)
        if (atoms[i].atnum > 0) {
            c[0] += atoms[i].x / 3.0;
            c[1] += atoms[i].y / 3.0;
            c[2] += atoms[i].z / 3.0;
        }
    for (double v : c)
        EXPECT_NEAR(v, 0.0, 1e-5);   // the centroid is taken in single precision
    EXPECT_EQ(pbcbox.nmol, placed);   // the box record stays
    EXPECT_EQ(pbcbox.a, edge);
    // Build again from the first copy.
    const int per = natom;
    pbox_read_request(&s, "8", "1.0");
    ASSERT_EQ(pbox_build(&s, &res, &err), 1) << err;
    EXPECT_EQ(natom, per * res.placed);
}

TEST_F(PBox, CancelGivesBackTheStructureTheDialogFound)
{
    water(3.0, -2.0, 1.0);
    pbcbox.a = pbcbox.b = pbcbox.c = 0.0;
    const std::vector<double> before = coords();

    // Cancel after Build and Relax: the water is back where it was, no box.
    PBoxSession s;
    pbox_begin(&s);
    pbox_read_request(&s, "27", "1.0");
    SolvResult res;
    std::string err;
    ASSERT_EQ(pbox_build(&s, &res, &err), 1) << err;
    int relaxed = 0;
    EXPECT_EQ(pbox_relax(&s, [&] { return ++relaxed; }), 1);
    EXPECT_EQ(relaxed, 1);
    pbox_cancel(&s);
    EXPECT_EQ(natom, 3);
    EXPECT_EQ(coords(), before);
    EXPECT_EQ(pbcbox.nmol, 0);
    EXPECT_EQ(pbcbox.a, 0.0);

    // Cancel with no button pressed leaves edits made in the main window.
    pbox_begin(&s);
    atoms[1].x += 1.0;
    pbox_cancel(&s);
    EXPECT_EQ(atoms[1].x, before[0] + 1.0);

    // OK keeps the box.
    pbox_begin(&s);
    pbox_read_request(&s, "8", "1.0");
    ASSERT_EQ(pbox_build(&s, &res, &err), 1) << err;
    const int n = natom;
    pbox_ok(&s);
    EXPECT_EQ(natom, n);
    EXPECT_EQ(pbcbox.nmol, res.placed);
}

TEST_F(PBox, PbcSwitchPutsTheMoleculeInAOneMoleculeBox)
{
    spread_water();
    for (int i = 1; i <= natom; ++i)
        atoms[i].molnum = 5;   // left over from an earlier box
    const std::vector<double> before = coords();
    PbcControl c;
    pbc_control_begin(&c);
    EXPECT_FALSE(c.use);
    EXPECT_NEAR(c.mass, 18.015, 0.001);
    // The cube root of 3.0 * 2.2 * 2.2 is 2.44 A, shorter than the 3.0 A
    // the molecule spans along x: the edge is 3.0.
    for (double e : c.edge)
        EXPECT_NEAR(e, 3.0, 1e-12);
    EXPECT_EQ(coords(), before);

    // Cancel: nothing happens.
    pbc_control_toggle(&c);
    EXPECT_TRUE(c.use);
    EXPECT_EQ(coords(), before);
    EXPECT_EQ(pbcbox.nmol, 0);

    // OK with the tick: a one-molecule box about the mass centre.
    pbc_control_apply(c);
    EXPECT_EQ(pbcbox.nmol, 1);
    EXPECT_EQ(pbcbox.a, c.edge[0]);
    EXPECT_EQ(pbcbox.c, c.edge[2]);
    double m = 0.0, cx = 0.0;
    for (int i = 1; i <= natom; ++i) {
        EXPECT_EQ(atoms[i].molnum, 0);
        const double w = element_mass(atoms[i].atnum - 1);
        m += w;
        cx += w * atoms[i].y;
    }
    EXPECT_NEAR(cx / m, 0.0, 1e-12);

    // Opened again: ticked with the box's edges; OK without the tick ends it.
    ffterms.use_pbc = ffterms.use_minimage = ffterms.use_ewald = ffterms.use_lattice = 1;
    pbc_control_begin(&c);
    EXPECT_TRUE(c.use);
    EXPECT_EQ(c.edge[1], pbcbox.b);
    pbc_control_toggle(&c);
    pbc_control_apply(c);
    EXPECT_EQ(pbcbox.nmol, 0);
    EXPECT_EQ(ffterms.use_pbc, 0);
    EXPECT_EQ(ffterms.use_minimage, 0);
    EXPECT_EQ(ffterms.use_ewald, 0);
    EXPECT_EQ(ffterms.use_lattice, 0);
}

TEST_F(PBox, PbcSwitchBoxIsNeverShorterThanTheMolecule)
{
    // A chain 12.5 A long: the cube root of the padded extents (about 6 A)
    // would let it reach into its own images.
    buildtest::carbon_chain(11, 0.0, 0.0, 0);
    PbcControl c;
    pbc_control_begin(&c);
    const double along = 12.5 + 0.6;
    EXPECT_LT(std::cbrt(along * 1.6 * 1.6), along);   // 0.88 and 0 A count as 1.0
    for (double e : c.edge)
        EXPECT_NEAR(e, along, 1e-9);
}

} // namespace
