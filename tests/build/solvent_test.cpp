// Solvent boxes: the shipped library data/solv.sst (made by
// data/tools/make_solv.py), the record reader's checks on damaged records,
// and the filler: molecule counts, overlaps, density, and a solute that
// keeps its atoms, types and charges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "build/solvent.h"
#include "build_fixture.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/elements.h"
#include "support/scratch_dir.h"

namespace {

using buildtest::BuildTest;

std::string library() { return std::string(VX_TEST_DATA) + "/../../data/solv.sst"; }

double dist_min_image(int i, int j, double edge)
{
    double r2 = 0.0;
    const double d[3] = {atoms[i].x - atoms[j].x, atoms[i].y - atoms[j].y, atoms[i].z - atoms[j].z};
    for (double v : d) {
        if (edge > 0.0)
            v -= edge * std::floor(v / edge + 0.5);
        r2 += v * v;
    }
    return std::sqrt(r2);
}

// Closest pair of atoms in different molecules, nearest image.
double closest_between_molecules(double edge)
{
    double best = 1e30;
    for (int i = 1; i <= natom; ++i)
        for (int j = i + 1; j <= natom; ++j)
            if (atoms[i].molnum != atoms[j].molnum)
                best = std::min(best, dist_min_image(i, j, edge));
    return best;
}

SolvTemplate load(int record)
{
    SolvTemplate t;
    std::string err;
    EXPECT_EQ(read_solvent_entry(library(), record, &t, &err), 1) << err;
    EXPECT_EQ(centre_template(&t), 1);
    return t;
}

struct LibraryCase {
    int record;
    const char* name;
    int atoms;
    double molmass;   // g/mol from average element masses
    double density;   // g/cm^3 at 25 C
};

TEST_F(BuildTest, SolventLibraryHoldsTheCommonSolvents)
{
    std::vector<std::string> names;
    std::string err;
    ASSERT_EQ(solvent_library_names(library(), &names, &err), 1) << err;
    const std::vector<LibraryCase> cases = {
        {1, "WATER", 3, 18.015, 0.997},      {2, "METHANOL", 6, 32.042, 0.787},
        {3, "CHLOROFORM", 5, 119.37, 1.479}, {4, "DMSO", 10, 78.13, 1.095},
        {5, "BENZENE", 12, 78.11, 0.874},    {6, "HEXANE", 20, 86.17, 0.655},
    };
    ASSERT_EQ(names.size(), cases.size());
    for (const LibraryCase& c : cases) {
        SCOPED_TRACE(c.name);
        SolvTemplate t = load(c.record);
        std::string upper = names[static_cast<std::size_t>(c.record - 1)];
        for (char& ch : upper)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(upper, c.name);
        ASSERT_EQ(static_cast<int>(t.atom.size()), c.atoms);
        EXPECT_NEAR(t.mass, c.molmass, 0.02);
        EXPECT_DOUBLE_EQ(t.density, c.density);
        // Bonds both ways, sensible lengths, and no two unbonded atoms closer
        // than 1.5 A.
        int bonds = 0;
        for (int i = 0; i < c.atoms; ++i)
            for (int j = i + 1; j < c.atoms; ++j) {
                const SolvAtom& a = t.atom[static_cast<std::size_t>(i)];
                const SolvAtom& b = t.atom[static_cast<std::size_t>(j)];
                const double r = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
                bool ab = false, ba = false;
                for (int s = 0; s < MAXIAT; ++s) {
                    ab = ab || a.iat[s] == j + 1;
                    ba = ba || b.iat[s] == i + 1;
                }
                EXPECT_EQ(ab, ba);
                if (ab) {
                    ++bonds;
                    EXPECT_GT(r, 0.9);
                    EXPECT_LT(r, 1.85);
                } else {
                    EXPECT_GT(r, 1.5) << i + 1 << "-" << j + 1;
                }
            }
        // Every solvent here is one tree or one ring of bonds.
        const bool ring = c.record == 5;
        EXPECT_EQ(bonds, c.atoms - 1 + (ring ? 1 : 0));
        // Mass centre at the origin.
        double m[3] = {0, 0, 0};
        for (const SolvAtom& a : t.atom) {
            m[0] += a.mass * a.x;
            m[1] += a.mass * a.y;
            m[2] += a.mass * a.z;
        }
        for (double v : m)
            EXPECT_NEAR(v, 0.0, 1e-9);
    }
}

// Damaged records are refused with a reason; the template is left empty.
TEST_F(BuildTest, DamagedSolventRecordsAreRefused)
{
    struct Case {
        const char* what;
        const char* text;
    };
    const Case cases[] = {
        {"no count", "{VRX A\nAT 1 6 0 0 0\n}\n"},
        {"count above the table", "{VRX A\nNA 500\nAT 1 6 0 0 0\n}\n"},
        {"count of zero", "{VRX A\nNA 0\n}\n"},
        {"fewer atom lines than the count", "{VRX A\nNA 3\nAT 1 6 0 0 0 B 2 1\nAT 2 21 1 0 0 B 1 1\n}\n"},
        {"more atom lines than the count", "{VRX A\nNA 1\nAT 1 6 0 0 0\nAT 2 21 1 0 0\n}\n"},
        {"partner beyond the record", "{VRX A\nNA 2\nAT 1 6 0 0 0 B 3 1\nAT 2 21 1 0 0\n}\n"},
        {"partner far beyond the table", "{VRX A\nNA 2\nAT 1 6 0 0 0 B 70000 1\nAT 2 21 1 0 0\n}\n"},
        {"bond to itself", "{VRX A\nNA 2\nAT 1 6 0 0 0 B 1 1\nAT 2 21 1 0 0\n}\n"},
        {"negative partner", "{VRX A\nNA 2\nAT 1 6 0 0 0 B -2 1\nAT 2 21 1 0 0\n}\n"},
        {"bond order 7", "{VRX A\nNA 2\nAT 1 6 0 0 0 B 2 7\nAT 2 21 1 0 0\n}\n"},
        {"missing z", "{VRX A\nNA 1\nAT 1 6 0 0\n}\n"},
        {"type not a number", "{VRX A\nNA 1\nAT 1 O 0 0 0\n}\n"},
        {"type beyond the tables", "{VRX A\nNA 1\nAT 1 5000 0 0 0\n}\n"},
        {"coordinate not a number", "{VRX A\nNA 1\nAT 1 6 0 x 0\n}\n"},
        {"negative density", "{VRX A\nNA 1\nDENSITY -1\nAT 1 6 0 0 0\n}\n"},
        {"density of a vacuum", "{VRX A\nNA 1\nDENSITY 1e-7\nAT 1 6 0 0 0\n}\n"},
        {"density beyond any solid", "{VRX A\nNA 1\nDENSITY 30\nAT 1 6 0 0 0\n}\n"},
        {"sixteen bonds on one atom",
         "{VRX A\nNA 17\nAT 1 1 0 0 0 B 2 1 3 1 4 1 5 1 6 1 7 1 8 1 9 1 10 1 11 1 12 1 13 1 14 1 15 1 16 1 17 1\n"
         "AT 2 5 1 0 0\nAT 3 5 2 0 0\nAT 4 5 3 0 0\nAT 5 5 4 0 0\nAT 6 5 5 0 0\nAT 7 5 6 0 0\nAT 8 5 7 0 0\n"
         "AT 9 5 8 0 0\nAT 10 5 9 0 0\nAT 11 5 10 0 0\nAT 12 5 11 0 0\nAT 13 5 12 0 0\nAT 14 5 13 0 0\n"
         "AT 15 5 14 0 0\nAT 16 5 15 0 0\nAT 17 5 16 0 0\n}\n"},
    };
    vxtest::ScratchDir dir("solv");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.write("bad.sst", c.text);
        SolvTemplate t;
        t.name = "stale";
        std::string err;
        ::testing::internal::CaptureStdout();
        EXPECT_EQ(read_solvent_entry(path, 1, &t, &err), 0);
        ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(err.empty());
        EXPECT_TRUE(t.atom.empty());
        EXPECT_TRUE(t.name.empty());
    }
    // A missing file and a record number beyond the file.
    SolvTemplate t;
    std::string err;
    EXPECT_EQ(read_solvent_entry(dir.file("none.sst"), 1, &t, &err), 0);
    EXPECT_NE(err.find("cannot be read"), std::string::npos);
    std::vector<std::string> names;
    EXPECT_EQ(solvent_library_names(dir.file("none.sst"), &names, &err), 0);
    EXPECT_EQ(read_solvent_entry(library(), 7, &t, &err), 0);
    const std::string empty = dir.write("empty.sst", "no records here\n");
    EXPECT_EQ(solvent_library_names(empty, &names, &err), 0);
}

// The bond rules of the record lines: a bond is taken from its lower atom's
// line; a partner followed by a word takes order 1; a partner at the end of
// its line is dropped; one-value items such as ML are stepped over.
TEST_F(BuildTest, SolventRecordBondRules)
{
    vxtest::ScratchDir dir("solv");
    const std::string path = dir.write("rules.sst",
                                       "{VRX First\nNA 1\nAT 1 6 0 0 0\n}\n"
                                       "{VRX Second\r\nNA 4\r\nDENSITY 0.9\r\n"
                                       "AT 1 1 0 0 0 B 2 2 ML 3 B 3 H\r\n"
                                       "AT 2 1 1.5 0 0 B 1 2\r\n"
                                       "AT 3 1 0 1.5 0 B 4\r\n"
                                       "AT 4 1 0 0 1.5 B 1 1\r\n}\r\n");
    SolvTemplate t;
    std::string err;
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(read_solvent_entry(path, 2, &t, &err), 1) << err;
    const std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(said, "missing a bondorder, assuming 1\n");
    EXPECT_EQ(t.name, "Second");
    EXPECT_DOUBLE_EQ(t.density, 0.9);
    ASSERT_EQ(t.atom.size(), 4u);
    auto order = [&](int a, int b) {
        for (int s = 0; s < MAXIAT; ++s)
            if (t.atom[static_cast<std::size_t>(a - 1)].iat[s] == b)
                return t.atom[static_cast<std::size_t>(a - 1)].bo[s];
        return 0;
    };
    EXPECT_EQ(order(1, 2), 2);
    EXPECT_EQ(order(2, 1), 2);
    EXPECT_EQ(order(1, 3), 1);   // partner 3 followed by the word H
    EXPECT_EQ(order(3, 1), 1);
    EXPECT_EQ(order(3, 4), 0);   // partner at the end of the line
    EXPECT_EQ(order(1, 4), 0);   // listed only on atom 4's line
    EXPECT_DOUBLE_EQ(t.atom[3].z, 1.5);
}

TEST(SolventBox, EdgeAndRandomSequence)
{
    // 125 waters at 0.997 g/cm^3: 125 * 18.015 * 1.66113 / 0.997 = 3751.9 A^3.
    EXPECT_NEAR(solvent_box_edge(125, 18.015, 0.997, 0.0), std::cbrt(125 * 18.015 * 1.6611295681063124 / 0.997), 1e-12);
    EXPECT_NEAR(solvent_box_edge(125, 18.015, 0.997, 0.0), 15.539, 0.001);
    EXPECT_NEAR(solvent_box_edge(10, 18.0, 1.0, 1000.0), std::cbrt(10 * 18.0 * 1.6611295681063124 + 1000.0), 1e-12);
    EXPECT_EQ(solvent_box_edge(0, 18.0, 1.0, 0.0), 0.0);
    EXPECT_EQ(solvent_box_edge(10, 18.0, 0.0, 0.0), 0.0);
    // Densities no liquid has: no box (one of 1e-7 g/cm^3 would need 60 GB).
    for (double d : {1e-300, 1e-7, 1e-5, 0.0099, 25.1})
        EXPECT_EQ(solvent_box_edge(10, 18.0, d, 0.0), 0.0) << d;
    EXPECT_GT(solvent_box_edge(10, 18.0, 0.01, 0.0), 0.0);
    EXPECT_GT(solvent_box_edge(10, 18.0, 25.0, 0.0), 0.0);
    // The classic generator from seed 1 starts 16838, 5758, 10113.
    SolvRandom r(1);
    EXPECT_EQ(r.next(), 16838);
    EXPECT_EQ(r.next(), 5758);
    EXPECT_EQ(r.next(), 10113);
}

// Pure solvent boxes: how many molecules went in, that no two molecules
// overlap (nearest image), the density reached, and that every molecule
// keeps its shape.
TEST_F(BuildTest, PureSolventBoxes)
{
    struct Case {
        int record;
        int nmol;
        int least_placed;   // measured (214, 64, 47), with a small margin
    };
    const Case cases[] = {{1, 216, 212}, {3, 64, 64}, {6, 64, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        empty_structure_tables();
        reset_pbcbox();
        const SolvTemplate t = load(c.record);
        SolvRequest req;
        req.nmol = c.nmol;
        req.edge = solvent_box_edge(c.nmol, t.mass, t.density, 0.0);
        SolvResult res;
        ASSERT_EQ(fill_solvent_box(t, req, &res), 1);
        std::printf("record %d: %d of %d molecules, edge %.3f A, density %.4f g/cm^3\n", c.record, res.placed,
                    c.nmol, req.edge, res.density);
        EXPECT_GE(res.placed, c.least_placed);
        EXPECT_LE(res.placed, c.nmol);
        EXPECT_EQ(res.placed, res.solvent_added);
        EXPECT_EQ(pbcbox.nmol, res.placed);
        EXPECT_EQ(natom, res.placed * static_cast<int>(t.atom.size()));
        EXPECT_NEAR(res.density, t.density * res.placed / c.nmol, 1e-9);
        EXPECT_DOUBLE_EQ(pbcbox.density, res.density);
        EXPECT_DOUBLE_EQ(pbcbox.a, req.edge);
        EXPECT_GE(closest_between_molecules(req.edge), req.clash);
        // Shapes: every bond of every copy as long as in the template.
        for (int m = 0; m < res.placed; ++m) {
            const int base = m * static_cast<int>(t.atom.size());
            for (std::size_t k = 0; k < t.atom.size(); ++k)
                for (int s = 0; s < MAXIAT; ++s) {
                    const int q = t.atom[k].iat[s];
                    if (q == 0)
                        continue;
                    const SolvAtom& a = t.atom[k];
                    const SolvAtom& b = t.atom[static_cast<std::size_t>(q - 1)];
                    const double r0 = std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
                    EXPECT_NEAR(dist_min_image(base + static_cast<int>(k) + 1, base + q, 0.0), r0, 1e-9);
                }
            // Mass centre within the home box.
            double mc[3] = {0, 0, 0}, mt = 0;
            for (std::size_t k = 0; k < t.atom.size(); ++k) {
                const Atom& a = atoms[base + static_cast<int>(k) + 1];
                EXPECT_EQ(a.molnum, m);
                mc[0] += a.mass * a.x;
                mc[1] += a.mass * a.y;
                mc[2] += a.mass * a.z;
                mt += a.mass;
            }
            for (double v : mc)
                EXPECT_LE(std::fabs(v / mt), 0.5 * req.edge + 1e-9);
        }
    }
}

TEST_F(BuildTest, SameRequestGivesTheSameBox)
{
    const SolvTemplate t = load(2);
    SolvRequest req;
    req.nmol = 27;
    req.edge = solvent_box_edge(27, t.mass, t.density, 0.0);
    SolvResult res;
    ASSERT_EQ(fill_solvent_box(t, req, &res), 1);
    std::vector<double> first;
    for (int i = 1; i <= natom; ++i)
        first.insert(first.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
    empty_structure_tables();
    reset_pbcbox();
    ASSERT_EQ(fill_solvent_box(t, req, &res), 1);
    ASSERT_EQ(static_cast<std::size_t>(natom) * 3, first.size());
    for (int i = 1; i <= natom; ++i) {
        EXPECT_EQ(atoms[i].x, first[static_cast<std::size_t>(i - 1) * 3]);
        EXPECT_EQ(atoms[i].y, first[static_cast<std::size_t>(i - 1) * 3 + 1]);
        EXPECT_EQ(atoms[i].z, first[static_cast<std::size_t>(i - 1) * 3 + 2]);
    }
}

// A solute in water: it keeps its atom numbers, coordinates, types and
// charges; no water atom comes near it; the count placed is reported and
// is what the box holds.
TEST_F(BuildTest, SolvatingKeepsTheSolute)
{
    // A hexane-like chain with its hydrogens, centred on the origin.
    buildtest::carbon_chain(6, -3.1, -0.44, 1u);
    ::testing::internal::CaptureStdout();
    add_hydrogens();
    ::testing::internal::GetCapturedStdout();
    const int n0 = natom;
    ASSERT_GT(n0, 6);
    double c[3] = {0, 0, 0};
    for (int i = 1; i <= n0; ++i) {
        c[0] += atoms[i].x / n0;
        c[1] += atoms[i].y / n0;
        c[2] += atoms[i].z / n0;
    }
    for (int i = 1; i <= n0; ++i) {
        atoms[i].x -= c[0];
        atoms[i].y -= c[1];
        atoms[i].z -= c[2];
        atoms[i].charge = 0.01 * i - 0.1;   // charges as if read from a file
        atoms[i].type_amber = 900 + i;      // and a type the typing would not give
    }
    std::vector<Atom> before(atoms.begin() + 1, atoms.begin() + n0 + 1);

    const SolvTemplate t = load(1);
    SolvRequest req;
    req.nmol = 200;
    req.edge = solvent_box_edge(199, t.mass, t.density, 8.0 * 4.0 * 4.0);
    SolvResult res;
    ASSERT_EQ(fill_solvent_box(t, req, &res), 1);
    std::printf("solvated: %d of %d molecules (solute counted), edge %.3f A, density %.4f g/cm^3\n", res.placed,
                req.nmol, req.edge, res.density);
    EXPECT_LT(res.placed, req.nmol);   // lattice points inside the solute are lost
    EXPECT_GT(res.placed, 150);
    EXPECT_EQ(pbcbox.nmol, res.placed);
    EXPECT_EQ(natom, n0 + 3 * (res.placed - 1));
    for (int i = 1; i <= n0; ++i) {
        SCOPED_TRACE(i);
        const Atom& a = atoms[i];
        const Atom& b = before[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(a.x, b.x);
        EXPECT_EQ(a.y, b.y);
        EXPECT_EQ(a.z, b.z);
        EXPECT_EQ(a.charge, b.charge);
        EXPECT_EQ(a.type, b.type);
        EXPECT_EQ(a.type_qfx, b.type_qfx);
        EXPECT_EQ(a.type_amber, b.type_amber);
        EXPECT_EQ(a.molnum, 0);
        for (int s = 0; s < MAXIAT; ++s)
            EXPECT_EQ(a.iat[s], b.iat[s]);
    }
    double nearest = 1e30;
    for (int i = 1; i <= n0; ++i)
        for (int j = n0 + 1; j <= natom; ++j)
            nearest = std::min(nearest, dist_min_image(i, j, req.edge));
    EXPECT_GE(nearest, req.clash);
    EXPECT_GE(closest_between_molecules(req.edge), req.clash);
    // New atoms are typed water (QFX oxygen 6 with two hydroxyl hydrogens 21).
    for (int j = n0 + 1; j <= natom; j += 3) {
        EXPECT_EQ(atoms[j].type_qfx, 6);
        EXPECT_EQ(atoms[j + 1].type_qfx, 21);
        EXPECT_EQ(atoms[j + 2].type_qfx, 21);
    }
}

// The Solvation dialog's session: a missing or damaged library is a
// message and the structure stays; the request is checked before anything
// moves; OK centres the solute and fills the box.
TEST_F(BuildTest, SolvationSessionChecksBeforeTheStructureChanges)
{
    buildtest::carbon_chain(3, 10.0, 5.0, 1u);
    const int n0 = natom;
    const double x1 = atoms[1].x;
    vxtest::ScratchDir dir("solv");
    SolvationSession s;
    std::string err;
    EXPECT_EQ(solvation_begin(&s, dir.file("solv.sst"), &err), 0);
    EXPECT_NE(err.find("cannot be read"), std::string::npos);
    const std::string damaged = dir.write("damaged.sst", "{VRX Broken\nNA 2\nAT 1 6 0 0 0 B 9 1\nAT 2 21 1 0 0\n}\n");
    EXPECT_EQ(solvation_begin(&s, damaged, &err), 0);
    EXPECT_NE(err.find("partner 9"), std::string::npos) << err;
    EXPECT_EQ(natom, n0);
    EXPECT_EQ(atoms[1].x, x1);

    ASSERT_EQ(solvation_begin(&s, library(), &err), 1) << err;
    EXPECT_EQ(s.solvent, 0);
    EXPECT_DOUBLE_EQ(s.density, 0.997);
    EXPECT_EQ(s.solute_atoms, n0);
    SolvResult res;
    EXPECT_EQ(solvation_apply(&s, &res, &err), 0);
    EXPECT_EQ(err, "Number of Molecules Not Set");
    s.solvent = -1;
    s.nmol = 50;
    EXPECT_EQ(solvation_apply(&s, &res, &err), 0);
    EXPECT_EQ(err, "No Solvent Chosen");
    EXPECT_EQ(natom, n0);
    EXPECT_EQ(atoms[1].x, x1);
    EXPECT_EQ(solvation_choose(&s, 6, &err), 0);
    ASSERT_EQ(solvation_choose(&s, 2, &err), 1) << err;   // chloroform
    EXPECT_DOUBLE_EQ(s.density, 1.479);
    EXPECT_NEAR(s.edge, solvent_box_edge(50, s.tmpl.mass, 1.479, s.solutevol), 1e-12);

    // A density typed outside 0.01..25 g/cm^3 is refused before anything moves.
    for (double d : {1e-5, 1e-300, 40.0}) {
        s.density = d;
        EXPECT_EQ(solvation_apply(&s, &res, &err), 0);
        EXPECT_EQ(err, DENSITY_RANGE_MESSAGE);
        EXPECT_EQ(natom, n0);
        EXPECT_EQ(atoms[1].x, x1);
    }
    s.density = 1.479;
    ASSERT_EQ(solvation_apply(&s, &res, &err), 1) << err;
    EXPECT_EQ(res.requested, 50);
    EXPECT_EQ(pbcbox.nmol, res.placed);
    EXPECT_EQ(natom, n0 + 5 * res.solvent_added);
    const std::string said = solvation_report(res);
    EXPECT_NE(said.find(std::to_string(res.placed) + " of 50 molecules placed"), std::string::npos) << said;
    // The solute's mass centre is the box centre.
    double c[3] = {0, 0, 0}, m = 0;
    for (int i = 1; i <= n0; ++i) {
        const double w = element_mass(atoms[i].atnum - 1);
        c[0] += w * atoms[i].x;
        c[1] += w * atoms[i].y;
        c[2] += w * atoms[i].z;
        m += w;
    }
    for (double v : c)
        EXPECT_NEAR(v / m, 0.0, 1e-6);
}

} // namespace
