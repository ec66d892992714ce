// 3-D embedding of parsed structures: ideal angles from the parameter
// tables, bond lengths and 1-4 distances within their bounds, cis/trans and
// chirality as recorded, the same coordinates on every read, and the
// stereo records' look-ups.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "base/filestate.h"
#include "base/vec3.h"
#include "build/embed3d.h"
#include "build/hybrid.h"
#include "build/perceive.h"
#include "build/stereo.h"
#include "calc/drivers.h"
#include "calc/setup.h"
#include "forcefield/assign/keys.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/qfxtyping.h"
#include "formats/smiles.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "ui/abort.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "support/calc_setup.h"
#include "base/status.h"

namespace {

class Embed : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        vxtest::StateTest::SetUp();
        const vxtest::SavedValue keep_progdir(progdir);
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        ::testing::internal::CaptureStdout();
        clear_parameters();
        ffchoice.ffparm = FF_QFX;
        show_status(load_parameter_file("qfxconst.prm"));
        ::testing::internal::GetCapturedStdout();
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
    }

    vxtest::ScratchDir work_{"embed"};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};

    // Parses and types one line as the reader does, without a file; the
    // atoms made, for the embedding.
    std::vector<int> make_typed(const char* smiles, bool hydrogens = false)
    {
        empty_structure_tables();
        SmilesMol m;
        std::string err;
        EXPECT_TRUE(parse_smiles_line(smiles, m, err)) << err;
        make_smiles_atoms(m, 0, hydrogens);
        show_status(type_qfx_atoms());
        std::vector<int> all;
        for (int i = 1; i <= natom; ++i)
            all.push_back(i);
        return all;
    }

    // Parses, types and embeds one line as the reader does, without a file.
    void build(const char* smiles)
    {
        make_typed(smiles);
        embed_smiles_3d();
    }
};

Vec3 p(int a) { return {atoms[a].x, atoms[a].y, atoms[a].z}; }
double dist(int a, int b) { return norm(p(a) - p(b)); }
double angle(int a, int b, int c)
{
    const Vec3 u = p(a) - p(b), w = p(c) - p(b);
    return std::acos(dot(u, w) / (norm(u) * norm(w))) * 180.0 / std::numbers::pi;
}

TEST_F(Embed, IdealAnglesFromTheTables)
{
    build("C1CC1");
    const float ring = ideal_angle(1, 2, 3);
    build("CCC");
    const float open = ideal_angle(1, 2, 3);
    // The three-ring table gives the ring its own angle.
    EXPECT_LT(ring, 70.0f);
    EXPECT_GT(open, 105.0f);
    // No parameters at all: the tetrahedral angle.
    clear_parameters();
    EXPECT_FLOAT_EQ(ideal_angle(1, 2, 3), 109.5f);
}

TEST_F(Embed, HybridisationClass)
{
    build("CC");
    const struct {
        int type, klass;
    } cases[] = {{1, 1}, {2, 2}, {3, 2}, {4, 3}, {10, 3}, {40, 2}, {57, 2}, {5, 1}, {8, 1}};
    for (const auto& c : cases) {
        atoms[1].type_qfx = c.type;
        EXPECT_EQ(hybridisation_class(1), c.klass) << c.type;
    }
}

TEST_F(Embed, BondsAnglesAndCisTrans)
{
    build("CCCC");
    for (int k = 1; k <= 3; ++k)
        EXPECT_NEAR(dist(k, k + 1), lookup_bond_length(k, k + 1), 0.05);
    EXPECT_NEAR(angle(1, 2, 3), ideal_angle(1, 2, 3), 5.0);
    // Butane's 1-4 pair lies between its cis and trans distances.
    EXPECT_GT(dist(1, 4), 2.4);
    EXPECT_LT(dist(1, 4), 4.0);

    build("C/C=C/C");
    const double trans = dist(1, 4);
    build("C/C=C\\C");
    const double cis = dist(1, 4);
    EXPECT_GT(trans, 3.5);
    EXPECT_LT(cis, 3.3);
    EXPECT_EQ(embed_report.stereo_wrong, 0);
    // The double bond is flat.
    EXPECT_LT(std::fabs(dihedral_rad(p(1), p(2), p(3), p(4))), 0.2);

    // Two atoms: both bounds the bond length, a triple bond's.
    build("C#N");
    EXPECT_GT(dist(1, 2), 1.1);
    EXPECT_LT(dist(1, 2), 1.2);
}

TEST_F(Embed, ChiralityAsRecorded)
{
    auto handed = [](int c) {
        // neighbours as written: N, H, methyl carbon, carboxyl carbon
        const int n1 = chiral.neighbours[0][0], n2 = chiral.neighbours[0][1];
        const int n3 = chiral.neighbours[0][2], n4 = chiral.neighbours[0][3];
        EXPECT_EQ(chiral.centre[0], c);
        return dot(p(n2) - p(n1), cross(p(n3) - p(n1), p(n4) - p(n1)));
    };
    build("N[C@@H](C)C(=O)O");
    ASSERT_EQ(chiral.ncentres, 1);
    EXPECT_GT(handed(2), 0.0);
    build("N[C@H](C)C(=O)O");
    EXPECT_LT(handed(2), 0.0);
    EXPECT_EQ(embed_report.stereo_wrong, 0);

    // A lone-pair centre: the three neighbours about the sulphur.
    build("C[S@](=O)CC");
    const double t1 = dot(p(1) - p(2), cross(p(3) - p(2), p(4) - p(2)));
    build("C[S@@](=O)CC");
    const double t2 = dot(p(1) - p(2), cross(p(3) - p(2), p(4) - p(2)));
    EXPECT_LT(t1 * t2, 0.0);

    // Centres with ring closures among their neighbours, first atoms of the
    // string and fused rings: the volume of the neighbours as recorded has
    // the recorded sign.
    for (const char* smi : {"C[C@H]1CCCC[C@@H]1C", "C[C@H]1CCCC[C@H]1C", "[C@@H]1(F)CCCC1Cl", "C[C@@]12CCC[C@H]1CCC2",
                            "O[C@H]1[C@H](O)[C@@H](O)[C@H](O)[C@@H](O)[C@@H]1O"}) {
        SCOPED_TRACE(smi);
        build(smi);
        ASSERT_GT(chiral.ncentres, 0);
        for (int k = 0; k < chiral.ncentres; ++k) {
            const auto& nb = chiral.neighbours[static_cast<size_t>(k)];
            const double v = dot(p(nb[1]) - p(nb[0]), cross(p(nb[2]) - p(nb[0]), p(nb[3]) - p(nb[0])));
            EXPECT_GT(v * chiral.sign[static_cast<size_t>(k)], 0.0) << "centre " << chiral.centre[static_cast<size_t>(k)];
        }
        EXPECT_EQ(embed_report.stereo_wrong, 0);
    }
}

// Each centre lies inside the tetrahedron of its four neighbours: with the
// centre in place of any one of them the volume keeps the recorded sign, so
// the bonds at the centre show the handedness (as a program reading the
// coordinates sees it), not only the four neighbours. The long line once
// embedded (heavy atoms and bracket hydrogens, then the clean-up) with its
// sixth atom beyond a face of its neighbours: read from the coordinates it
// was inverted although the volume of the four was right.
TEST_F(Embed, CentresSitInsideTheirNeighbours)
{
    const char* const lines[] = {
        "O=C([C@@H]1C[C@@H]([C@H](OC=2C=CC(\\C=C\\O/C=C/C=3C=CC(=CC3)O[C@@H]4[C@@H](C[C@@H](CC4)C(=O)O)O/C=C/"
        "C=5C=CC=CC5)=CC2)CC1)O/C=C/C=6C=CC=CC6)O",
        "O[C@H]1[C@H](O)[C@@H](O)[C@H](O)[C@@H](O)[C@@H]1O",
        "C[C@@]12CCC[C@H]1CCC2",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        const std::vector<int> all = make_typed(line);
        ASSERT_FALSE(all.empty()) << line;
        embed_atoms(all);
        clean_up_embedding(all);
        ASSERT_GT(chiral.ncentres, 0);
        for (int k = 0; k < chiral.ncentres; ++k) {
            const int c = chiral.centre[static_cast<size_t>(k)];
            const auto& nb = chiral.neighbours[static_cast<size_t>(k)];
            for (size_t f = 0; f < 4; ++f) {
                std::array<int, 4> q = nb;
                q[f] = c;
                const double v = dot(p(q[1]) - p(q[0]), cross(p(q[2]) - p(q[0]), p(q[3]) - p(q[0])));
                EXPECT_GT(v * chiral.sign[static_cast<size_t>(k)], 0.0) << "centre " << c << " face " << f;
            }
        }
        EXPECT_EQ(embed_report.stereo_wrong, 0);
    }
}

TEST_F(Embed, SameCoordinatesEveryTime)
{
    build("CC(C)Cc1ccc(cc1)[C@@H](C)C(=O)O");
    std::vector<Vec3> first;
    for (int i = 1; i <= natom; ++i)
        first.push_back(p(i));
    build("CC(C)Cc1ccc(cc1)[C@@H](C)C(=O)O");
    for (int i = 1; i <= natom; ++i) {
        EXPECT_EQ(atoms[i].x, first[static_cast<size_t>(i - 1)].x);
        EXPECT_EQ(atoms[i].z, first[static_cast<size_t>(i - 1)].z);
    }
}

TEST_F(Embed, RingsAndAromaticSystemsKeepTheirShape)
{
    build("c1ccc2ccccc2c1");
    EXPECT_LT(embed_report.worst_bond, 0.1);
    // Naphthalene is flat: every atom within 0.1 A of the plane of the first three.
    const Vec3 nrm = cross(p(2) - p(1), p(3) - p(1));
    for (int i = 4; i <= 10; ++i)
        EXPECT_LT(std::fabs(dot(p(i) - p(1), nrm)) / norm(nrm), 0.1) << i;
    build("C1CCCCC1");
    for (int k = 1; k <= 6; ++k)
        EXPECT_NEAR(angle(k, k % 6 + 1, (k + 1) % 6 + 1), 109.5, 10.0);
}

TEST_F(Embed, StereoRecordsFollowTheAtoms)
{
    reset_stereo_records();
    ASSERT_TRUE(add_cistrans(2, 3, 1, 4, TRANS));
    chiral.ncentres = 1;
    chiral.centre[0] = 2;
    chiral.neighbours[0] = {1, 0, 3, 4};
    ringclosures.count = 1;
    ringclosures.rec[0] = {1, 4, 1};
    shift_stereo_records(10);
    EXPECT_EQ(cistrans.rec[0][0], 12);
    EXPECT_EQ(cistrans.rec[0][3], 14);
    EXPECT_EQ(chiral.centre[0], 12);
    EXPECT_EQ(chiral.neighbours[0][1], 0);   // the lone pair stays a lone pair
    EXPECT_EQ(ringclosures.rec[0][1], 14);
    EXPECT_EQ(ringclosures.rec[0][2], 1);    // the ring number is no atom
    // The list refuses beyond its capacity.
    reset_stereo_records();
    for (int k = 0; k < MAXCISTRANS; ++k)
        ASSERT_TRUE(add_cistrans(1, 2, 3, 4, CIS));
    EXPECT_FALSE(add_cistrans(1, 2, 3, 4, CIS));
    reset_stereo_records();
}

TEST_F(Embed, BondListCarriesTheMarks)
{
    build("F/C=C/F");
    rebuild_bond_list();
    fill_bondcistrans();
    int marked = 0;
    for (int k = 0; k < nbond; ++k)
        if (bondlist.bo[static_cast<size_t>(k)] == 2) {
            EXPECT_EQ(bondcistrans[static_cast<size_t>(k)], TRANS);
            ++marked;
        } else {
            EXPECT_EQ(bondcistrans[static_cast<size_t>(k)], 0);
        }
    EXPECT_EQ(marked, 1);
}

// Steric energy and gradient RMS of the structure as it stands under the
// chosen force field; the atom table is left as it was.
std::pair<double, double> energy_and_grms()
{
    const std::vector<Atom> kept(atoms.begin(), atoms.begin() + natom + 1);
    const int n = natom;
    const vxtest::SavedValue<int> keep_quiet(quietflag);
    quietflag = 1;
    EXPECT_EQ(run_setup(), 1);
    const double e = compute_energy();
    compute_gradient();
    double gg = 0.0;
    for (int i = 1; i <= natom; ++i)
        for (int c = 0; c < 3; ++c)
            gg += gradients.g[i][c] * gradients.g[i][c];
    end_calculation();
    const double grms = std::sqrt(gg / natom);
    natom = n;
    std::copy(kept.begin(), kept.end(), atoms.begin());
    return {e, grms};
}

// The clean-up minimizes what the embedding made: a lower energy and a
// small gradient, every angle within 10 degrees of the reference, the
// recorded stereo kept, and nothing but coordinates changed. (Conjugated
// bonds settle between the single and double lengths the embedding aims
// at, so bonds are not held to 0.1 A of those here.)
TEST_F(Embed, CleanUpMinimizesUnderTheForceField)
{
    const char* const lines[] = {"CC(=O)Nc1ccc(O)cc1", "C[C@H](N)C(=O)O", "C/C=C/C(=O)OC", "C1CCC2CCCCC2C1",
                                 "c1ccc2ccccc2c1", "OC[C@H]1O[C@@H](O)[C@H](O)[C@@H](O)[C@@H]1O"};
    for (const char* line : lines) {
        const std::vector<int> all = make_typed(line);
        ASSERT_FALSE(all.empty()) << line;
        ASSERT_TRUE(embed_atoms(all)) << line;
        const auto [e0, g0] = energy_and_grms();
        std::vector<Atom> before(atoms.begin(), atoms.begin() + natom + 1);
        const int n = natom;
        ASSERT_TRUE(clean_up_embedding(all)) << line;
        EXPECT_TRUE(embed_report.minimized);
        EXPECT_EQ(embed_report.stereo_wrong, 0) << line;
        EXPECT_EQ(embed_report.angles_within, embed_report.angles) << line << " worst " << embed_report.worst_angle;
        ASSERT_EQ(natom, n) << line;
        for (int i = 1; i <= n; ++i) {
            EXPECT_EQ(atoms[i].type, before[static_cast<size_t>(i)].type) << line << " atom " << i;
            EXPECT_EQ(atoms[i].atnum, before[static_cast<size_t>(i)].atnum);
            EXPECT_EQ(atoms[i].active, before[static_cast<size_t>(i)].active);
            EXPECT_EQ(std::memcmp(atoms[i].iat, before[static_cast<size_t>(i)].iat, sizeof atoms[i].iat), 0);
        }
        // Aromatic atoms carry pi marks, so the clean-up runs the pi
        // calculation between minimization passes; a fresh set-up then takes
        // bond orders from the final geometry, which moves the constants a
        // little: the energy and gradient of that set-up are close, not equal.
        bool pi = false;
        for (int i = 1; i <= n; ++i)
            pi = pi || (atoms[i].flags & AF_PI) != 0;
        const auto [e1, g1] = energy_and_grms();
        EXPECT_LT(e1, e0 - 0.1) << line;
        EXPECT_NEAR(e1, embed_report.energy, (pi ? 1e-2 : 1e-3) * std::max(1.0, std::fabs(e1))) << line;
        EXPECT_LT(g1, pi ? 0.5 : 0.1) << line << " embedded " << g0;
    }
    EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
}

// Atoms outside the list do not move, whatever the new atoms' clean-up does.
TEST_F(Embed, CleanUpHoldsTheOtherAtoms)
{
    build("CCCO");
    const int n0 = natom;
    std::vector<Atom> old(atoms.begin(), atoms.begin() + natom + 1);
    SmilesMol m;
    std::string err;
    ASSERT_TRUE(parse_smiles_line("c1ccccc1C", m, err)) << err;
    const int first = make_smiles_atoms(m, 1);
    ASSERT_EQ(first, n0 + 1);
    show_status(type_qfx_atoms());
    std::vector<int> made;
    for (int i = first; i <= natom; ++i)
        made.push_back(i);
    ASSERT_TRUE(embed_atoms(made));
    for (int i : made)
        atoms[i].x += 8.0;   // beside the first molecule
    ASSERT_TRUE(clean_up_embedding(made));
    for (int i = 1; i <= n0; ++i) {
        EXPECT_EQ(atoms[i].x, old[static_cast<size_t>(i)].x) << i;
        EXPECT_EQ(atoms[i].y, old[static_cast<size_t>(i)].y) << i;
        EXPECT_EQ(atoms[i].z, old[static_cast<size_t>(i)].z) << i;
    }
    EXPECT_EQ(embed_report.angles_within, embed_report.angles);
}

// Without parameters to calculate with, the embedded coordinates stay (the
// set-up says what is missing).
TEST_F(Embed, CleanUpThatCannotRunLeavesTheCoordinates)
{
    build("CC(C)O");
    std::vector<int> all;
    for (int i = 1; i <= natom; ++i)
        all.push_back(i);
    ASSERT_TRUE(embed_atoms(all));
    std::vector<Atom> before(atoms.begin(), atoms.begin() + natom + 1);
    ::testing::internal::CaptureStdout();
    clear_parameters();
    ::testing::internal::GetCapturedStdout();
    EXPECT_FALSE(clean_up_embedding(all));
    EXPECT_FALSE(embed_report.minimized);
    for (int i = 1; i <= natom; ++i) {
        EXPECT_EQ(atoms[i].x, before[static_cast<size_t>(i)].x);
        EXPECT_EQ(atoms[i].type, before[static_cast<size_t>(i)].type);
    }
}

// Bond lengths follow the kind of bond: a single bond between two sp2 or
// aromatic atoms is longer than a double one (the parameter rows of the
// sp2 carbon and nitrogen types give their double-bond lengths to both),
// aromatic bonds lie between single and double, a nitro or carboxylate
// group's oxygens share the charge, and so does the amino group beside an
// aromatic cation's nitrogen; an aromatic N-O or N-N bond starts from the
// long single bond of two lone pairs. Reference: RDKit's MMFF94 minimum
// (RDKit 2022.09.3; AddHs, ETKDGv3 randomSeed 42, MMFFOptimizeMolecule
// maxIters 2000, the distance of the two atoms, numbered as written):
//   /usr/bin/python3 -c "from rdkit import Chem; from rdkit.Chem import AllChem;
//     m = Chem.AddHs(Chem.MolFromSmiles(S)); p = AllChem.ETKDGv3(); p.randomSeed = 42;
//     AllChem.EmbedMolecule(m, p); AllChem.MMFFOptimizeMolecule(m, maxIters=2000);
//     c = m.GetConformer(); print((c.GetAtomPosition(A-1) - c.GetAtomPosition(B-1)).Length())"
TEST_F(Embed, BondLengthsFollowTheKindOfBond)
{
    const struct {
        const char* smiles;
        int a, b;
        double mmff94;   // A
    } cases[] = {
        {"c1ccccc1-c1ccccc1", 6, 7, 1.472},   // biaryl
        {"c1ccccc1C=NC", 6, 7, 1.476},        // aryl-C(=N)
        {"c1ccccc1C=NC", 7, 8, 1.291},        // C=N
        {"C=CC=C", 2, 3, 1.442},              // the single bond of butadiene
        {"Cn1cnnc1", 4, 5, 1.378},            // 1,2,4-triazole N-N
        {"Cn1ccnn1", 5, 6, 1.327},            // 1,2,3-triazole N=N
        {"c1ccccc1", 1, 2, 1.395},            // benzene
        {"CC(=O)NC", 2, 4, 1.377},            // amide C-N
        {"CC(=O)NC", 2, 3, 1.226},            // amide C=O
        {"CC#N", 2, 3, 1.160},                // nitrile
        {"C[N+](=O)[O-]", 2, 3, 1.237},       // nitro N=O
        {"C[N+](=O)[O-]", 2, 4, 1.237},       // nitro N-O-
        {"CC(=O)[O-]", 2, 4, 1.262},          // carboxylate C-O-
        {"c1ccsc1", 4, 5, 1.712},             // thiophene C-S
        {"CS(=O)(=O)N", 2, 3, 1.443},         // sulfonyl S=O
        {"CS(=O)(=O)N", 2, 5, 1.676},         // sulfonamide S-N
        {"Clc1ccccc1", 1, 2, 1.721},          // aryl C-Cl
        {"CC(=S)N", 2, 3, 1.664},             // thioamide C=S
        {"COC(C)=O", 2, 3, 1.361},            // ester O-C(=O)
        {"CCCC", 2, 3, 1.529},                // alkane C-C
        {"Cc1ccon1", 5, 6, 1.384},            // isoxazole N-O
        {"c1ccc2nonc2c1", 5, 6, 1.386},       // benzofurazan N-O
        {"C[n+]1ccsc1N", 6, 7, 1.316},        // 2-aminothiazolium C-N, shared charge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.smiles) + " " + std::to_string(c.a) + "-" + std::to_string(c.b));
        const std::vector<int> all = make_typed(c.smiles, true);
        ASSERT_GE(static_cast<int>(all.size()), std::max(c.a, c.b));
        EXPECT_NEAR(embed_bond_length(c.a, c.b), c.mmff94, 0.06);
        EXPECT_DOUBLE_EQ(embed_bond_length(c.a, c.b), embed_bond_length(c.b, c.a));
        // The embedding puts the bond there.
        EXPECT_TRUE(embed_atoms(all));
        EXPECT_NEAR(dist(c.a, c.b), c.mmff94, 0.07);
    }
}

// Rings that SMILES writes aromatic but whose atoms carry a double bond out
// of the ring (pyridone, xanthone, 4-quinolone, thiones, pyridazinone) keep
// their Kekule bonds: the C(=O)-C bond is single between two sp2 atoms, not
// aromatic; a ring of aromatic atoms beside them (the benzo ring of the
// quinolone) stays aromatic. Reference: RDKit's MMFF94 minimum, made as for
// the test above (the same command, the atoms numbered as written).
TEST_F(Embed, RingsWithExocyclicDoubleBondsKeepTheirKekuleBonds)
{
    const struct {
        const char* smiles;
        int a, b;
        double mmff94;   // A
    } cases[] = {
        {"O=c1cccc[nH]1", 2, 3, 1.487},              // 2-pyridone C(=O)-C
        {"O=c1cccc[nH]1", 4, 5, 1.445},              // its diene's single bond
        {"O=c1cccc[nH]1", 3, 4, 1.341},              // and double bond
        {"O=c1c2ccccc2oc2ccccc12", 2, 3, 1.470},     // xanthone C(=O)-aryl
        {"O=c1c2ccccc2oc2ccccc12", 8, 9, 1.373},     // xanthone aryl-O
        {"O=c1cc[nH]c2ccccc12", 2, 11, 1.486},       // 4-quinolone C(=O)-aryl
        {"O=c1cc[nH]c2ccccc12", 3, 4, 1.337},        // 4-quinolone C=C
        {"O=c1cc[nH]c2ccccc12", 6, 11, 1.407},       // its benzo ring
        {"S=c1cccc[nH]1", 2, 3, 1.491},              // pyridine-2-thione C(=S)-C
        {"S=c1cccc[nH]1", 1, 2, 1.672},              // its C=S
        {"S=c1[nH]c2ccccc2[nH]1", 2, 3, 1.400},      // benzimidazole-2-thione C-N
        {"O=c1cccn[nH]1", 6, 7, 1.368},              // pyridazin-3-one N-N
        {"O=c1cccn[nH]1", 4, 5, 1.472},              // its C-C=N single bond
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.smiles) + " " + std::to_string(c.a) + "-" + std::to_string(c.b));
        const std::vector<int> all = make_typed(c.smiles, true);
        ASSERT_GE(static_cast<int>(all.size()), std::max(c.a, c.b));
        EXPECT_NEAR(embed_bond_length(c.a, c.b), c.mmff94, 0.07);
        EXPECT_TRUE(embed_atoms(all));
        EXPECT_NEAR(dist(c.a, c.b), c.mmff94, 0.1);
    }
}

// Flat rings close with their bonds at their lengths: a pyridazine's or
// cinnoline's six-ring angles add up to 720 degrees (the C-N-N row of the
// parameter file, made for pyrazoles, had squeezed the N-N bond to 1.25 A),
// and at the nitrogen shared by a five- and a six-ring the angle outside
// both rings takes what their angles leave (imidazo[1,2-a]pyridine,
// [1,2,4]triazolo[4,3-a]pyridine, imidazo[2,1-b][1,3,4]thiadiazole, whose
// five-ring with a sulfur opens its other angles to make up the 540
// degrees); at an atom of one five-ring the two angles outside it share
// what its ring angle leaves (an N-aryl azole's N-C bond had come out
// 1.31 A). Reference: RDKit's MMFF94 minimum, made as for the tests above.
TEST_F(Embed, FlatRingAnglesLeaveBondsTheirLength)
{
    const struct {
        const char* smiles;
        int a, b;
        double mmff94;   // A
    } cases[] = {
        {"c1ccnnc1", 4, 5, 1.361},          // pyridazine N-N
        {"c1ccnnc1", 3, 4, 1.349},          // pyridazine C-N
        {"c1ccc2nnccc2c1", 5, 6, 1.371},    // cinnoline N-N
        {"c1ccn2ccnc2c1", 3, 4, 1.393},     // imidazo[1,2-a]pyridine: the bridgehead N's bonds
        {"c1ccn2ccnc2c1", 4, 5, 1.371},
        {"c1ccn2ccnc2c1", 4, 8, 1.391},
        {"c1ccn2cnnc2c1", 4, 5, 1.366},     // triazolopyridine
        {"c1ccn2cnnc2c1", 5, 6, 1.315},
        {"c1cn2ncsc2n1", 3, 4, 1.353},      // imidazothiadiazole N-N
        {"c1cn2ncsc2n1", 5, 6, 1.781},      // its C-S
        {"c1ccn(-c2ccccc2)c1", 4, 5, 1.431},  // N-phenylpyrrole: the angles outside its five-ring
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.smiles) + " " + std::to_string(c.a) + "-" + std::to_string(c.b));
        const std::vector<int> all = make_typed(c.smiles, true);
        ASSERT_GE(static_cast<int>(all.size()), std::max(c.a, c.b));
        EXPECT_TRUE(embed_atoms(all));
        EXPECT_NEAR(dist(c.a, c.b), c.mmff94, 0.1);
        EXPECT_NEAR(dist(c.a, c.b), embed_bond_length(c.a, c.b), 0.04);
    }
}

// A long chain embeds within its bounds without the force-field clean-up:
// the free pairs (no bounds of their own) are found through the cell grid
// and kept apart as the full list of pairs kept them.
TEST_F(Embed, LongChainWithinItsBounds)
{
    const std::vector<int> all = make_typed(std::string(150, 'C').c_str(), true);
    ASSERT_EQ(all.size(), 452u);
    EXPECT_TRUE(embed_atoms(all));
    EXPECT_LT(embed_report.worst_bound, 0.3);
    EXPECT_LT(embed_report.worst_bond, 0.1);
    // No two atoms closer than the pairs' lower bounds allow, every pair looked at.
    double closest_cc = 1e9;
    for (int i = 1; i <= natom; ++i)
        for (int j = i + 1; j <= natom; ++j)
            if (atoms[i].atnum == 6 && atoms[j].atnum == 6 && !is_bonded(i, j))
                closest_cc = std::min(closest_cc, dist(i, j));
    EXPECT_GT(closest_cc, 2.3);
}

// Escape stops the embedding: the atoms keep their coordinates and the
// report says so; a poll after the end changes nothing.
TEST_F(Embed, EscapeStopsTheEmbedding)
{
    const std::vector<int> all = make_typed(std::string(60, 'C').c_str(), true);
    for (int a : all)
        atoms[a].x = atoms[a].y = atoms[a].z = 0.0;
    headless::script_escape_at_poll(3);
    EXPECT_FALSE(embed_atoms(all));
    EXPECT_TRUE(embed_report.stopped);
    set_abort_flag(0);
    for (int a : all)
        EXPECT_EQ(atoms[a].x, 0.0);
    headless::script_escape_at_poll(0);
    EXPECT_TRUE(embed_atoms(all));
    EXPECT_FALSE(embed_report.stopped);
}

// Drug-like lines with their hydrogens embed within their bounds and with
// their stereo, so the reader needs no force-field clean-up for them:
// thiophenes (the angle at sulfur in a five-membered ring, where the file
// has no row, once aimed at 120 degrees, which no five-ring can close),
// sulfonamides (a sulfonyl with two double bonds was taken for a linear
// centre), and a polycycle of 86 atoms that three random starts did not
// untangle. Angles where the file has no row, against RDKit's MMFF94
// minima (RDKit 2022.09.3, AddHs, ETKDG seed 42, MMFFOptimizeMolecule
// maxIters 2000, rdMolTransforms.GetAngleDeg): 2-methylthiophene C-S-C
// 92.1, benzenesulfonamide N-S-C 101.4.
TEST_F(Embed, DrugLikeLinesEmbedWithinTheirBounds)
{
    const struct {
        const char* smiles;
        std::array<int, 3> angle;   // atoms in the order written, 0: none
        double lo, hi;              // degrees
    } cases[] = {
        {"Cc1cc(-c2nnc(S)n2/N=C/c2ccc(Br)s2)[nH]n1", {13, 18, 16}, 86.0, 98.0},
        {"N#CC(C#N)=C(C#N)c1ccc(/C=C/c2ccc(N3CCCC3)s2)s1", {9, 25, 12}, 86.0, 98.0},
        {"COc1ccc(C[C@H](N)COc2nc(-c3ccncc3)nc3sc4c(c23)CCCC4)cc1", {0, 0, 0}, 0.0, 0.0},
        {"NS(=O)(=O)c1ccc(N/N=C2\\C(=O)Nc3ccc(Br)cc32)cc1", {1, 2, 5}, 98.0, 112.0},
        {"CC(C)C(=O)O[C@H]1CC[C@@]2(C)[C@@H]3CC[C@H]4[C@]5(O)C[C@H](O)[C@@]6(O)[C@@H](CN7C[C@@H](C)CC[C@H]7C6(C)O)"
         "[C@]5(O)C[C@@]42O[C@]13O",
         {0, 0, 0}, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        const std::vector<int> all = make_typed(c.smiles);
        ASSERT_FALSE(all.empty());
        EXPECT_TRUE(embed_atoms(all));
        EXPECT_EQ(embed_report.stereo_wrong, 0);
        EXPECT_LT(embed_report.worst_bound, 0.3);
        if (c.angle[0] > 0) {
            EXPECT_EQ(ideal_angle(c.angle[0], c.angle[1], c.angle[2]), 109.5f) << "the file has a row";
            EXPECT_GT(angle(c.angle[0], c.angle[1], c.angle[2]), c.lo);
            EXPECT_LT(angle(c.angle[0], c.angle[1], c.angle[2]), c.hi);
        }
    }
}

} // namespace
