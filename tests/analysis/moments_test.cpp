// Dipole moments from charges and from bond dipoles, principal moments of
// inertia, the dipole-turned principal frame and the charge multipoles.
// The charge dipoles and moments are checked against numpy on 20 molecules
// of Halgren's MMFF94 suite with RDKit's MMFF94 and Gasteiger charges
// (tests/tools/analysis_moments_refs.py wrote tests/data/analysis/moments.ref).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/moments.h"
#include "base/numarray.h"
#include "calc/calc.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/ffield.h"
#include "forcefield/setup/lists.h"
#include "model/atoms.h"
#include "support/process_state.h"

namespace {

struct RefAtom {
    double x, y, z, mass, q_mmff, q_gast;
};
struct RefMol {
    std::string name;
    std::vector<RefAtom> atoms;
    double dip_mmff[3], dip_gast[3], inertia[3], pmi[3];
};

std::vector<RefMol> read_moment_refs()
{
    std::vector<RefMol> mols;
    std::ifstream f(std::string(VX_TEST_DATA) + "/analysis/moments.ref");
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "mol") {
            mols.emplace_back();
            in >> mols.back().name;
        } else if (key == "atom") {
            RefAtom a{};
            in >> a.x >> a.y >> a.z >> a.mass >> a.q_mmff >> a.q_gast;
            mols.back().atoms.push_back(a);
        } else if (key == "dipole") {
            std::string which;
            in >> which;
            double* d = which == "mmff94" ? mols.back().dip_mmff : mols.back().dip_gast;
            in >> d[0] >> d[1] >> d[2];
        } else if (key == "inertia") {
            in >> mols.back().inertia[0] >> mols.back().inertia[1] >> mols.back().inertia[2];
        } else if (key == "pmi") {
            in >> mols.back().pmi[0] >> mols.back().pmi[1] >> mols.back().pmi[2];
        }
    }
    return mols;
}

void load_atoms(const RefMol& m, bool gasteiger_charges)
{
    empty_structure_tables();
    natom = static_cast<int>(m.atoms.size());
    for (int i = 1; i <= natom; ++i) {
        const RefAtom& r = m.atoms[i - 1];
        atoms[i].x = r.x;
        atoms[i].y = r.y;
        atoms[i].z = r.z;
        atoms[i].mass = r.mass;
        atoms[i].charge = gasteiger_charges ? r.q_gast : r.q_mmff;
    }
}

// Atoms given as (x, y, z, mass, charge).
void put_atoms(const std::vector<std::array<double, 5>>& list)
{
    empty_structure_tables();
    natom = static_cast<int>(list.size());
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x = list[i - 1][0];
        atoms[i].y = list[i - 1][1];
        atoms[i].z = list[i - 1][2];
        atoms[i].mass = list[i - 1][3];
        atoms[i].charge = list[i - 1][4];
    }
}

class Moments : public vxtest::StateTest {};

TEST_F(Moments, ChargeDipolesAndInertiaEqualNumpyOnTwentySuiteMolecules)
{
    const std::vector<RefMol> mols = read_moment_refs();
    ASSERT_EQ(mols.size(), 20u);
    double worst_dip = 0.0, worst_rel_inertia = 0.0;
    for (const RefMol& m : mols) {
        SCOPED_TRACE(m.name);
        for (int g = 0; g < 2; ++g) {
            load_atoms(m, g == 1);
            ffterms.use_charge = g == 0;   // MMFF94 runs with use_mmffqq; either switch takes charges
            ffterms.use_mmffqq = 0;
            gasteiger = g;
            compute_dipole_moment();
            const double* ref = g == 0 ? m.dip_mmff : m.dip_gast;
            const double got[3] = {molprops.dipx, molprops.dipy, molprops.dipz};
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got[k], ref[k], 1e-8);
                worst_dip = std::max(worst_dip, std::fabs(got[k] - ref[k]));
            }
            EXPECT_NEAR(molprops.dipole, std::sqrt(ref[0] * ref[0] + ref[1] * ref[1] + ref[2] * ref[2]), 1e-8);
        }
        compute_moments_of_inertia();
        const double got[3] = {molprops.ix, molprops.iy, molprops.iz};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(got[k], m.inertia[k], 1e-9 * m.inertia[2]);
            EXPECT_NEAR(got[k], m.pmi[k], 1e-6 * m.inertia[2]);
            worst_rel_inertia = std::max(worst_rel_inertia, std::fabs(got[k] - m.inertia[k]) / m.inertia[2]);
        }
        EXPECT_LE(molprops.ix, molprops.iy);
        EXPECT_LE(molprops.iy, molprops.iz);
    }
    std::printf("[ figures  ] worst dipole component |diff| %.3g D; worst moment diff / Iz %.3g\n", worst_dip,
                worst_rel_inertia);
}

TEST_F(Moments, HydrogenFluorideClosedForm)
{
    // +-0.4 e 0.917 A apart: 0.4 * 0.917 * 4.8033324 = 1.7619 D, wherever the centre of mass lies.
    put_atoms({{0.0, 0.0, 0.0, 1.008, 0.4}, {0.917, 0.0, 0.0, 18.998, -0.4}});
    ffterms.use_charge = 1;
    compute_dipole_moment();
    EXPECT_NEAR(molprops.dipole, 0.4 * 0.917 * 4.8033324, 1e-12);
    EXPECT_LT(molprops.dipx, 0.0);
}

TEST_F(Moments, ChargeBondDipoleAndNoSwitchSelection)
{
    // Two bond dipoles of 1.5 D, H-O-H angle 104.5 degrees, both from H (first
    // end) to O: the sum has length 2 * 1.5 * cos(52.25 deg) along the bisector.
    const double half = 52.25 * 3.14159265358979323846 / 180.0;
    put_atoms({{0.0, 0.0, 0.0, 15.999, -0.8}, {0.96 * std::sin(half), 0.96 * std::cos(half), 0.0, 1.008, 0.4},
               {-0.96 * std::sin(half), 0.96 * std::cos(half), 0.0, 1.008, 0.4}});
    ffbonds.nffbond = 3;
    ffbonds.b[0] = {1, 2};
    ffbonds.b[1] = {1, 3};
    ffbonds.b[2] = {2, 3};
    bond_dipole.assign(3, 0.0);
    bond_dipole_ends.assign(3, {-1, -1});
    bond_dipole[0] = 1.5;
    bond_dipole_ends[0] = {2, 1};
    bond_dipole[1] = 1.5;
    bond_dipole_ends[1] = {3, 1};
    bond_dipole[2] = 0.0;          // no moment: skipped even though its ends are odd
    bond_dipole_ends[2] = {2, 2};

    struct Case {
        int use_charge, use_mmffqq, use_dipole, gast;
        const char* expect;   // "bond", "charge" or "zero"
    } cases[] = {
        {0, 0, 1, 0, "bond"},   {1, 0, 1, 0, "bond"},   {0, 0, 1, 1, "charge"}, {1, 0, 0, 0, "charge"},
        {0, 1, 0, 0, "charge"}, {0, 0, 0, 1, "charge"}, {0, 0, 0, 0, "zero"},
    };
    const double bond_len = 2.0 * 1.5 * std::cos(half);
    // Charge dipole about the centre of mass: the three charges sum to zero,
    // so it is 4.8033324 * 0.8 * (y of the H's) along -y... the O carries -0.8 at y=0.
    const double charge_y = 4.8033324 * (0.4 * 2 * 0.96 * std::cos(half));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        ffterms.use_charge = c.use_charge;
        ffterms.use_mmffqq = c.use_mmffqq;
        ffterms.use_dipole = c.use_dipole;
        gasteiger = c.gast;
        molprops.dipole = molprops.dipx = molprops.dipy = molprops.dipz = 99.0;
        compute_dipole_moment();
        if (std::string(c.expect) == "bond") {
            EXPECT_NEAR(molprops.dipole, bond_len, 1e-12);
            EXPECT_NEAR(molprops.dipy, -bond_len, 1e-12);   // from the H's towards O
        } else if (std::string(c.expect) == "charge") {
            EXPECT_NEAR(molprops.dipy, charge_y, 1e-12);
            EXPECT_NEAR(molprops.dipole, charge_y, 1e-12);
        } else {
            EXPECT_EQ(molprops.dipole, 0.0);
            EXPECT_EQ(molprops.dipx, 0.0);
        }
        EXPECT_NEAR(molprops.dipx, 0.0, 1e-12);
        EXPECT_NEAR(molprops.dipz, 0.0, 1e-12);
    }
    ffbonds.nffbond = 0;
}

TEST_F(Moments, IonDipoleAboutCentreOfMassFollowsTurnsNotShifts)
{
    put_atoms({{0.3, 0.1, -0.2, 14.007, -0.2}, {1.3, 0.1, -0.2, 1.008, 0.4}, {0.3, 1.2, -0.2, 1.008, 0.4},
               {0.3, 0.1, 0.9, 1.008, 0.4}});
    ffterms.use_charge = 1;
    compute_dipole_moment();
    const double d0[3] = {molprops.dipx, molprops.dipy, molprops.dipz};
    for (int i = 1; i <= natom; ++i) {
        atoms[i].x += 5.0;
        atoms[i].y -= 3.0;
        atoms[i].z += 11.0;
    }
    compute_dipole_moment();
    EXPECT_NEAR(molprops.dipx, d0[0], 1e-10);
    EXPECT_NEAR(molprops.dipy, d0[1], 1e-10);
    EXPECT_NEAR(molprops.dipz, d0[2], 1e-10);
    // A quarter turn about z: (x, y) -> (-y, x), and the dipole with it.
    for (int i = 1; i <= natom; ++i) {
        const double x = atoms[i].x;
        atoms[i].x = -atoms[i].y;
        atoms[i].y = x;
    }
    compute_dipole_moment();
    EXPECT_NEAR(molprops.dipx, -d0[1], 1e-10);
    EXPECT_NEAR(molprops.dipy, d0[0], 1e-10);
    EXPECT_NEAR(molprops.dipz, d0[2], 1e-10);
}

TEST_F(Moments, LinearSingleAtomEmptyAndZeroMass)
{
    put_atoms({{0, 0, -1.16, 15.999, 0}, {0, 0, 0, 12.011, 0}, {0, 0, 1.16, 15.999, 0}});
    compute_moments_of_inertia();
    EXPECT_NEAR(molprops.ix, 0.0, 1e-12);
    EXPECT_NEAR(molprops.iy, 2 * 15.999 * 1.16 * 1.16 * INERTIA_FACTOR, 1e-10);
    EXPECT_NEAR(molprops.iz, molprops.iy, 1e-10);

    put_atoms({{1, 2, 3, 12.0, 0.5}});
    compute_moments_of_inertia();
    EXPECT_EQ(molprops.ix, 0.0);
    EXPECT_EQ(molprops.iz, 0.0);

    empty_structure_tables();
    ffterms.use_charge = 1;
    molprops.dipole = molprops.ix = 7.0;
    compute_dipole_moment();
    compute_moments_of_inertia();
    EXPECT_EQ(molprops.dipole, 0.0);
    EXPECT_EQ(molprops.ix, 0.0);

    // Massless atoms (lone pairs only): no division by zero, finite results.
    put_atoms({{0, 0, 0, 0.0, 0.1}, {1, 0, 0, 0.0, -0.1}});
    compute_dipole_moment();
    compute_moments_of_inertia();
    EXPECT_TRUE(std::isfinite(molprops.dipole));
    EXPECT_NEAR(molprops.dipole, 0.1 * 4.8033324, 1e-12);
    EXPECT_EQ(molprops.iz, 0.0);
}

// Rows 1..natom of the atom table in a work matrix, index column 0 = atom.
struct Table {
    double** xyz;
    int** index;
    Table()
    {
        xyz = alloc_dmat(1, natom + 1, 0, 3);
        index = alloc_imat(0, natom + 1, 0, 2);
        for (int i = 1; i <= natom; ++i) {
            xyz[i][0] = atoms[i].x;
            xyz[i][1] = atoms[i].y;
            xyz[i][2] = atoms[i].z;
            index[i][0] = i;
        }
    }
    ~Table()
    {
        free_imat(index, 0, natom + 1, 0, 2);
        free_dmat(xyz, 1, natom + 1, 0, 3);
    }
};

TEST_F(Moments, DiagonalTensorIsReorderedByTurningNotMirroring)
{
    // Already principal with Ixx > Iyy > Izz: spread most along z... masses on
    // the axes at distances that make Izz smallest and Ixx largest.
    put_atoms({{0.5, 0, 0, 1.0, 0}, {-0.5, 0, 0, 1.0, 0}, {0, 1.0, 0, 1.0, 0}, {0, -1.0, 0, 1.0, 0},
               {0, 0, 2.0, 1.0, 0}, {0, 0, -2.0, 1.0, 0}});
    Table t;
    double i1, i2, i3;
    inertia_tensor(natom, 0, t.index, t.xyz, &i1, &i2, &i3);
    EXPECT_NEAR(i1, (2 * 0.25 + 2 * 1.0) * INERTIA_FACTOR, 1e-12);   // Izz
    EXPECT_NEAR(i3, (2 * 1.0 + 2 * 4.0) * INERTIA_FACTOR, 1e-12);    // Ixx
    for (int i = 1; i <= natom; ++i) {
        EXPECT_DOUBLE_EQ(t.xyz[i][0], atoms[i].z);
        EXPECT_DOUBLE_EQ(t.xyz[i][1], atoms[i].y);
        EXPECT_DOUBLE_EQ(t.xyz[i][2], -atoms[i].x);
    }
}

TEST_F(Moments, InertiaFrameIsRightHandedAndKeepsDistances)
{
    const std::vector<RefMol> mols = read_moment_refs();
    ASSERT_FALSE(mols.empty());
    for (const RefMol& m : {mols[0], mols[1], mols[4]}) {
        load_atoms(m, false);
        Table t;
        double i1, i2, i3;
        inertia_tensor(natom, 0, t.index, t.xyz, &i1, &i2, &i3);
        // Distances kept, and handedness: the signed volume of atoms 1-4 is unchanged.
        auto vol = [](const double* a, const double* b, const double* c, const double* d) {
            const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            const double w[3] = {d[0] - a[0], d[1] - a[1], d[2] - a[2]};
            return u[0] * (v[1] * w[2] - v[2] * w[1]) - u[1] * (v[0] * w[2] - v[2] * w[0]) +
                   u[2] * (v[0] * w[1] - v[1] * w[0]);
        };
        double before[5][3];
        for (int i = 1; i <= 4; ++i) {
            before[i][0] = atoms[i].x;
            before[i][1] = atoms[i].y;
            before[i][2] = atoms[i].z;
        }
        EXPECT_NEAR(vol(t.xyz[1], t.xyz[2], t.xyz[3], t.xyz[4]), vol(before[1], before[2], before[3], before[4]),
                    1e-9);
        // In the principal frame the tensor is diagonal with the moments on it.
        double ixy = 0, ixx = 0;
        for (int i = 1; i <= natom; ++i) {
            ixy -= atoms[i].mass * t.xyz[i][0] * t.xyz[i][1];
            ixx += atoms[i].mass * (t.xyz[i][1] * t.xyz[i][1] + t.xyz[i][2] * t.xyz[i][2]);
        }
        EXPECT_NEAR(ixy, 0.0, 1e-8);
        EXPECT_NEAR(ixx * INERTIA_FACTOR, i1, 1e-9);
    }
}

TEST_F(Moments, PrincipalFrameTurnsTheDipoleOntoPlusX)
{
    // An asymmetric mass frame (x smallest moment: long along x, z largest)
    // and a charge pair placed so that the dipole lies along each principal
    // axis in turn, pointing either way.
    struct Case {
        int axis;      // principal axis the dipole lies along
        double sign;   // its direction
    } cases[] = {{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}, {2, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " sign " << c.sign);
        std::vector<std::array<double, 5>> list = {
            {3.0, 0, 0, 10.0, 0}, {-3.0, 0, 0, 10.0, 0}, {0, 1.5, 0, 10.0, 0}, {0, -1.5, 0, 10.0, 0}};
        std::array<double, 5> plus{0, 0, 0, 1.0, 0.3}, minus{0, 0, 0, 1.0, -0.3};
        plus[c.axis] = 0.4 * c.sign;
        minus[c.axis] = -0.4 * c.sign;
        list.push_back(plus);
        list.push_back(minus);
        put_atoms(list);
        Table t;
        double dx, dy, dz;
        principal_frame(natom, 0, t.index, t.xyz, &dx, &dy, &dz);
        EXPECT_NEAR(dx, 4.8033324 * 0.3 * 0.8, 1e-10);
        EXPECT_NEAR(dy, 0.0, 1e-10);
        EXPECT_NEAR(dz, 0.0, 1e-10);
        // The positive charge ends on +x.
        EXPECT_GT(t.xyz[5][0], 0.0);
    }
}

TEST_F(Moments, MultipolesOfAGivenGeometry)
{
    // A cation: +1 on one of two equal masses 2a apart; second moments about
    // the centre of mass: Qxx = a^2, all others 0.
    put_atoms({{5.0, 5.0, 5.0, 0.0, 0.0}, {5.0, 5.0, 5.0, 0.0, 0.0}});   // the table's own coordinates are ignored
    atoms[1].mass = atoms[2].mass = 12.0;
    atoms[1].charge = 1.0;
    double** g = alloc_dmat(1, natom + 1, 0, 3);
    g[1][0] = 1.7 + 0.6;
    g[2][0] = 1.7 - 0.6;
    g[1][1] = g[2][1] = -2.0;
    g[1][2] = g[2][2] = 0.25;
    molprops.dipole = 3.0;
    compute_multipoles(g);
    EXPECT_NEAR(quadmom[0], 0.36, 1e-12);
    for (int k = 1; k < 9; ++k)
        EXPECT_NEAR(quadmom[k], 0.0, 1e-12);
    EXPECT_NEAR(molprops.dipx, 4.8033324 * 0.6, 1e-12);
    EXPECT_EQ(molprops.dipole, 3.0);   // the length field is left alone
    free_dmat(g, 1, natom + 1, 0, 3);

    // A neutral suite molecule: the dipole of compute_multipoles equals the
    // charge dipole, and both the dipole and the second moments are the same
    // after shifting the geometry.
    const std::vector<RefMol> mols = read_moment_refs();
    load_atoms(mols[2], false);
    ffterms.use_charge = 1;
    compute_dipole_moment();
    const double d[3] = {molprops.dipx, molprops.dipy, molprops.dipz};
    Table t;
    compute_multipoles(t.xyz);
    EXPECT_NEAR(molprops.dipx, d[0], 1e-10);
    EXPECT_NEAR(molprops.dipy, d[1], 1e-10);
    EXPECT_NEAR(molprops.dipz, d[2], 1e-10);
    const std::array<double, 9> q0 = quadmom;
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(q0[3 * k + (k + 1) % 3], q0[3 * ((k + 1) % 3) + k], 1e-12);   // symmetric
    }
    for (int i = 1; i <= natom; ++i)
        t.xyz[i][0] += 40.0;
    compute_multipoles(t.xyz);
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(quadmom[k], q0[k], 1e-9);
}

} // namespace
