// Backbone perception and ribbon strands: the cubic splines against SciPy,
// strands through their guide points, the trace of a 1,000-residue protein
// read from PDB records, cyclic and branched amide rings, a DNA strand, a
// structure without residues, and the ring store of the ring tubes.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/dispatch.h"
#include "forcefield/setup/rings.h"
#include "formats/format_test_util.h"
#include "formats/pdb.h"
#include "graphics/backbone.h"
#include "graphics/display.h"
#include "graphics/dispopts.h"
#include "model/atoms.h"
#include "model/residues.h"
#include "molecule_support.h"
#include "support/protein_fixture.h"
#include "support/scratch_dir.h"

using namespace fmttest;

namespace {

std::vector<float> numbers(const std::string& line)
{
    std::istringstream in(line);
    std::vector<float> v;
    double x;
    while (in >> x)
        v.push_back(static_cast<float>(x));
    return v;
}

// References: tests/data/graphics/spline_reference.txt, made by
// `/usr/bin/python3 tests/tools/spline_reference.py` with SciPy 1.10.1
// (CubicSpline, first-derivative ends 0.5 and 20.0, knots t = 1..n).
TEST(RibbonSpline, MatchesScipyAtKnotsAndBetween)
{
    std::ifstream in(std::string(VX_TEST_DATA) + "/graphics/spline_reference.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int cases = 0;
    while (std::getline(in, line)) {
        ASSERT_EQ(line.rfind("case ", 0), 0u) << line;
        const int n = std::stoi(line.substr(5));
        std::getline(in, line);
        const std::vector<float> v = numbers(line);
        std::getline(in, line);
        const std::vector<float> y2_ref = numbers(line);
        ASSERT_EQ(static_cast<int>(v.size()), n);
        std::vector<float> t(n), y2(n);
        for (int k = 0; k < n; ++k)
            t[k] = static_cast<float>(k + 1);
        spline_coeffs(t.data(), v.data(), n, 0.5f, 20.0f, y2.data());
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(y2[k], y2_ref[k], 2e-4 * (1.0 + std::fabs(y2_ref[k]))) << "case " << n << " knot " << k;
        for (int j = 0; j < (n - 1) * 8 + 1; ++j) {
            std::getline(in, line);
            const std::vector<float> xy = numbers(line);
            float y = -999.0f;
            splint(t.data(), v.data(), y2.data(), n, xy[0], &y);
            EXPECT_NEAR(y, xy[1], 1e-4 * (1.0 + std::fabs(xy[1]))) << "case " << n << " x " << xy[0];
        }
        ++cases;
    }
    EXPECT_EQ(cases, 3);
}

TEST(RibbonSpline, NaturalEndsAndCoincidentKnots)
{
    // Natural ends (slope above 9.9e29): zero second derivative there; a
    // straight line stays straight.
    const float t[4] = {1, 2, 3, 4}, v[4] = {2, 4, 6, 8};
    float y2[4];
    spline_coeffs(t, v, 4, 1e30f, 1e30f, y2);
    for (float d : y2)
        EXPECT_NEAR(d, 0.0f, 1e-6f);
    float y = 0.0f;
    splint(t, v, y2, 4, 2.5f, &y);
    EXPECT_NEAR(y, 5.0f, 1e-6f);
    // Two equal knots: y is left as it was.
    const float tt[2] = {1, 1}, vv[2] = {0, 1}, yy[2] = {0, 0};
    y = 42.0f;
    splint(tt, vv, yy, 2, 1.0f, &y);
    EXPECT_EQ(y, 42.0f);
}

class Backbone : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        reset_all();
        clear_backbone_chains();
        ribset.chaintype = 0;
        ribset.swapco = 0;
        dispset.ribbon = 1;
    }
    void read_pdb_text(const std::string& text)
    {
        const std::string path = dir_.write("chain.pdb", text);
        set_input(path);
        ASSERT_EQ(read_pdb(1, 0), 1);
    }
    vxtest::ScratchDir dir_{"backbone"};
};

TEST_F(Backbone, ThousandResidueProteinIsOneChainThroughItsGuidePoints)
{
    const std::vector<vxtest::FixtureAtom> fixture = vxtest::make_protein(1000);
    ASSERT_NO_FATAL_FAILURE(read_pdb_text(vxtest::protein_pdb(fixture)));
    ASSERT_EQ(reslist.count, 1000);
    // Only the bonds of the residues: no atom of one residue came close
    // enough to another's to be bonded to it (atoms keep the file's order).
    std::vector<int> res_of(fixture.size() + 1);
    for (size_t k = 0; k < fixture.size(); ++k)
        res_of[k + 1] = fixture[k].resno;
    ASSERT_EQ(natom, static_cast<int>(fixture.size()));
    for (int i = 1; i <= natom; ++i)
        for (int j = 0; j < MAXIAT && atoms[i].iat[j] != 0; ++j)
            ASSERT_LE(std::abs(res_of[i] - res_of[atoms[i].iat[j]]), 1) << i << " bonded to " << atoms[i].iat[j];
    // A benzene ring in most phenylalanines (those where it fits).
    int phe = 0;
    for (const vxtest::FixtureAtom& a : fixture)
        phe += a.name == "CZ";
    EXPECT_GT(phe, 100);
    EXPECT_EQ(static_cast<int>(tube_rings().size()), std::min(phe, 200));

    // Every residue is traced in order: N, CA, C and O by their names.
    const std::vector<RibbonChain> chains = trace_ribbons();
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(chains[0].colour, 2);   // the first chain is green
    // The last residue ends in a carboxylate (typed as such, not as an acid
    // oxygen): it ends the chain and is recorded too, 1,000 residues.
    find_backbone_chains();
    ASSERT_EQ(chain_len, 1000);
    ASSERT_EQ(backbone_starts, std::vector<int>{0});
    auto fixture_atom = [&](int resno, const char* name) {
        for (size_t k = 0; k < fixture.size(); ++k)
            if (fixture[k].resno == resno && fixture[k].name == name)
                return static_cast<int>(k) + 1;
        return 0;
    };
    for (int k = 0; k < chain_len; ++k) {
        ASSERT_EQ(ch_N[k], fixture_atom(k + 1, "N")) << k;
        ASSERT_EQ(ch_CA[k], fixture_atom(k + 1, "CA")) << k;
        ASSERT_EQ(ch_C[k], fixture_atom(k + 1, "C")) << k;
        if (k + 1 < chain_len) {
            ASSERT_EQ(ch_O[k], fixture_atom(k + 1, "O")) << k;
        }
    }
    // The carboxylate's oxygen, either of the two.
    EXPECT_TRUE(ch_O[999] == fixture_atom(1000, "O") || ch_O[999] == fixture_atom(1000, "OXT")) << ch_O[999];

    // Guide points: the middle of two alpha carbons, the strands at +1, 0,
    // -1 and -2 times the C=O length across the peptide plane.
    protein_guide_points();
    for (int k : {0, 1, 500, 997}) {
        const Atom &a = atoms[ch_CA[k]], &b = atoms[ch_CA[k + 1]];
        EXPECT_NEAR(guide_x[1][k], (a.x + b.x) / 2, 1e-4);
        EXPECT_NEAR(guide_y[1][k], (a.y + b.y) / 2, 1e-4);
        const Atom &c = atoms[ch_C[k]], &o = atoms[ch_O[k]];
        const double w = std::sqrt((o.x - c.x) * (o.x - c.x) + (o.y - c.y) * (o.y - c.y) + (o.z - c.z) * (o.z - c.z));
        const double dx = guide_x[0][k] - guide_x[1][k], dy = guide_y[0][k] - guide_y[1][k],
                     dz = guide_z[0][k] - guide_z[1][k];
        const double off = std::sqrt(dx * dx + dy * dy + dz * dz);
        EXPECT_GT(off, 0.5 * w) << k;
        EXPECT_LE(off, w + 1e-4) << k;
        EXPECT_NEAR(guide_x[3][k] - guide_x[1][k], -2.0 * dx, 1e-4);
    }

    // The strand passes through each guide point at the knots, and the
    // samples between follow the spline of those points.
    for (int s = 0; s < 4; ++s) {
        const std::vector<float> strand = ribbon_strand(s);
        ASSERT_EQ(strand.size(), static_cast<size_t>(3 * (998 * RIBBON_SAMPLES + 1)));
        for (int k = 0; k < chain_len - 1; ++k) {
            const size_t j = static_cast<size_t>(3 * k * RIBBON_SAMPLES);
            ASSERT_NEAR(strand[j], guide_x[s][k], 2e-3) << s << " " << k;
            ASSERT_NEAR(strand[j + 1], guide_y[s][k], 2e-3) << s << " " << k;
            ASSERT_NEAR(strand[j + 2], guide_z[s][k], 2e-3) << s << " " << k;
        }
        EXPECT_EQ(strand, chains[0].strands[s]);
    }
    // The swap flips the strand offsets on even residues only.
    std::vector<float> plain = guide_x[0];
    ribset.swapco = 1;
    protein_guide_points();
    EXPECT_NEAR(guide_x[0][0] - guide_x[1][0], -(plain[0] - guide_x[1][0]), 1e-4);
    EXPECT_FLOAT_EQ(guide_x[0][1], plain[1]);
}

TEST_F(Backbone, TraceIsLoggedOnlyWhenItChanges)
{
    ASSERT_NO_FATAL_FAILURE(read_pdb_text(vxtest::protein_pdb(vxtest::make_protein(12))));
    vxtest::ScratchDir logdir("backbone_log");
    const std::string path = logdir.file("voran.out");
    outfile = std::fopen(path.c_str(), "w");
    ASSERT_NE(outfile, nullptr);
    trace_ribbons();
    trace_ribbons();
    std::fclose(outfile);
    outfile = nullptr;
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string log = ss.str();
    // Every residue, the last (ended by its carboxylate) too.
    EXPECT_EQ(log.find("Residues : 12\n"), 0u) << log;
    EXPECT_EQ(log.find("Residues", 1), std::string::npos) << "logged twice";
    EXPECT_NE(log.find("\n0 - 1 2 3 4\n"), std::string::npos) << log;
}

TEST_F(Backbone, CarboxylEndResidueIsRecordedChargedOrNeutral)
{
    // Four residues ending in O and OXT: as read (a carboxylate), and with
    // OXT retyped as the acid oxygen of a neutral carboxyl group.
    const std::vector<vxtest::FixtureAtom> fixture = vxtest::make_protein(4);
    int oxt = 0, c4 = 0;
    for (size_t k = 0; k < fixture.size(); ++k) {
        if (fixture[k].name == "OXT")
            oxt = static_cast<int>(k) + 1;
        if (fixture[k].resno == 4 && fixture[k].name == "C")
            c4 = static_cast<int>(k) + 1;
    }
    ASSERT_GT(oxt, 0);
    for (bool neutral : {false, true}) {
        SCOPED_TRACE(neutral ? "acid" : "carboxylate");
        reset_all();
        ASSERT_NO_FATAL_FAILURE(read_pdb_text(vxtest::protein_pdb(fixture)));
        ASSERT_EQ(natom, static_cast<int>(fixture.size()));
        if (neutral)
            atoms[oxt].type_qfx = 6;
        else
            EXPECT_NE(atoms[oxt].type_qfx, 6);
        clear_backbone_chains();
        int next = 0;
        trace_protein_chain(0, &next);
        ASSERT_EQ(chain_len, 4);
        EXPECT_EQ(ch_C[3], c4);
        EXPECT_NE(ch_O[3], 0);
        EXPECT_EQ(next, 4);
    }
}

// A cyclic hexapeptide of glycines: amide nitrogens (QFX 9) round a ring.
void build_cyclic(int nres)
{
    using graphics_test::add_atom;
    const double pi = 3.14159265358979;
    std::vector<int> n(nres), ca(nres), c(nres);
    reslist.count = nres;
    for (int r = 0; r < nres; ++r) {
        const double a = 2 * pi * r / nres, R = 5.0;
        n[r] = add_atom(R * std::cos(a), R * std::sin(a), 0, 7, 9);
        ca[r] = add_atom(R * std::cos(a + 0.2), R * std::sin(a + 0.2), 0.5, 6, 1);
        c[r] = add_atom(R * std::cos(a + 0.4), R * std::sin(a + 0.4), 0, 6, 3);
        const int o = add_atom(R * 1.2 * std::cos(a + 0.4), R * 1.2 * std::sin(a + 0.4), 0, 8, 7);
        reslist.restype[r] = RES_GLY;
        reslist.first_atom[r] = n[r];
        reslist.index[r] = r + 1;
        auto bond = [](int x, int y) {
            int i = 0;
            while (atoms[x].iat[i] != 0)
                ++i;
            atoms[x].iat[i] = y;
            atoms[x].bo[i] = 1;
            int j = 0;
            while (atoms[y].iat[j] != 0)
                ++j;
            atoms[y].iat[j] = x;
            atoms[y].bo[j] = 1;
        };
        bond(n[r], ca[r]);
        bond(ca[r], c[r]);
        bond(c[r], o);
    }
    for (int r = 0; r < nres; ++r) {
        const int x = c[r], y = n[(r + 1) % nres];
        int i = 0;
        while (atoms[x].iat[i] != 0)
            ++i;
        atoms[x].iat[i] = y;
        int j = 0;
        while (atoms[y].iat[j] != 0)
            ++j;
        atoms[y].iat[j] = x;
    }
}

TEST_F(Backbone, CyclicPeptideClosesItsRingOnceAndOtherwiseStops)
{
    build_cyclic(6);
    // Cyclic protein: the ring and its first two residues again, then stop.
    ribset.chaintype = 1;
    int next = 0;
    trace_protein_chain(0, &next);
    ASSERT_EQ(chain_len, 8);
    EXPECT_EQ(ch_N[6], ch_N[0]);
    EXPECT_EQ(ch_N[7], ch_N[1]);
    EXPECT_GT(next, 0);
    // Any other chain type: the walk ends when it meets a recorded nitrogen
    // (never round and round the ring).
    clear_backbone_chains();
    ribset.chaintype = 0;
    trace_protein_chain(0, &next);
    EXPECT_EQ(chain_len, 6);
    // The ribbon (which traces as chain type 0) draws one closed-off chain.
    const std::vector<RibbonChain> chains = trace_ribbons();
    EXPECT_EQ(chains.size(), 1u);
}

TEST_F(Backbone, DnaStrandIsTracedThroughItsPhosphates)
{
    set_input(std::string(VX_TEST_DATA) + "/graphics/dna_strand.pdb");
    ASSERT_EQ(read_pdb(1, 0), 1);
    ASSERT_EQ(reslist.count, 12);
    EXPECT_EQ(reslist.restype[0], RES_A);
    EXPECT_EQ(reslist.restype[3], RES_T);
    const std::vector<RibbonChain> chains = trace_ribbons();
    ASSERT_EQ(chains.size(), 1u);
    EXPECT_EQ(ribset.chaintype, 2);
    // Traced again by hand: the 11 phosphorus atoms in order, each with an oxygen.
    clear_backbone_chains();
    int next = 0;
    trace_nucleic_chain(0, &next);
    ASSERT_EQ(chain_len, 11);
    EXPECT_EQ(next, 12);
    for (int k = 0; k < chain_len; ++k) {
        EXPECT_EQ(atoms[ch_N[k]].atnum, 15);
        EXPECT_EQ(atoms[ch_C[k]].atnum, 8);
    }
    // Guide points: halfway to that oxygen, strand s shifted by s A on every axis.
    nucleic_guide_points();
    const Atom &p = atoms[ch_N[4]], &o = atoms[ch_C[4]];
    EXPECT_NEAR(guide_x[0][4], p.x + 0.5 * (o.x - p.x), 1e-4);
    EXPECT_NEAR(guide_z[3][4], p.z + 3.0 + 0.5 * (o.z - p.z), 1e-4);
    EXPECT_EQ(chains[0].strands[2].size(), static_cast<size_t>(3 * (9 * RIBBON_SAMPLES + 1)));
}

TEST_F(Backbone, DuplexStrandsAreSeparateChains)
{
    // The same strand twice, the copy 25 A away: two chains, not one joined
    // across the gap.
    std::ifstream in(std::string(VX_TEST_DATA) + "/graphics/dna_strand.pdb");
    std::string line, text, copy;
    while (std::getline(in, line)) {
        if (line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0)
            continue;
        text += line + "\n";
        const double x = std::stod(line.substr(30, 8)) + 25.0;
        char xs[9];
        std::snprintf(xs, sizeof xs, "%8.3f", x);
        std::string moved = line;
        moved.replace(30, 8, xs);
        moved.replace(21, 1, "B");
        char resno[5];
        std::snprintf(resno, sizeof resno, "%4d", std::stoi(line.substr(22, 4)) + 20);
        moved.replace(22, 4, resno);
        copy += moved + "\n";
    }
    ASSERT_NO_FATAL_FAILURE(read_pdb_text(text + "TER\n" + copy + "END\n"));
    ASSERT_EQ(reslist.count, 24);
    const std::vector<RibbonChain> chains = trace_ribbons();
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(chains[1].colour, 3);   // the second chain is cyan
}

TEST_F(Backbone, WithoutResiduesTheRibbonSwitchesOff)
{
    using graphics_test::add_atom;
    for (int i = 0; i < 8; ++i)
        add_atom(i, 0, 0, 6, 1);
    reslist.count = 0;
    EXPECT_TRUE(trace_ribbons().empty());
    EXPECT_EQ(dispset.ribbon, 0);
    // Residue entries whose first atom is gone start no chain and end no loop.
    reslist.count = 3;
    for (int r = 0; r < 3; ++r) {
        reslist.restype[r] = r == 2 ? RES_A : RES_ALA;
        reslist.first_atom[r] = 0;
    }
    dispset.ribbon = 1;
    EXPECT_TRUE(trace_ribbons().empty());
    find_backbone_chains();
    EXPECT_EQ(chain_len, 0);
}

TEST_F(Backbone, RingTubesLeaveTheSharedRingStoreAlone)
{
    using graphics_test::add_atom;
    // Benzene carbons (bonded round) and a separate three-ring.
    const double pi = 3.14159265358979;
    int c[6];
    for (int i = 0; i < 6; ++i)
        c[i] = add_atom(1.4 * std::cos(pi * i / 3), 1.4 * std::sin(pi * i / 3), 0, 6, 2);
    int t[3];
    for (int i = 0; i < 3; ++i)
        t[i] = add_atom(10 + std::cos(2 * pi * i / 3), std::sin(2 * pi * i / 3), 0, 6, 1);
    auto ring_bonds = [](const int* a, int n) {
        for (int i = 0; i < n; ++i) {
            const int x = a[i], y = a[(i + 1) % n];
            int s = 0;
            while (atoms[x].iat[s] != 0)
                ++s;
            atoms[x].iat[s] = y;
            atoms[x].bo[s] = 1;
            s = 0;
            while (atoms[y].iat[s] != 0)
                ++s;
            atoms[y].iat[s] = x;
            atoms[y].bo[s] = 1;
        }
    };
    ring_bonds(c, 6);
    ring_bonds(t, 3);
    rings.nring = 1;
    rings.ringsize[0] = 4;
    const std::vector<std::vector<int>>& r = tube_rings();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].size(), 3u);   // smallest first
    EXPECT_EQ(r[1].size(), 6u);
    EXPECT_EQ(rings.nring, 1);
    EXPECT_EQ(rings.ringsize[0], 4);
    // Breaking a bond is seen at the next drawing.
    atoms[t[0]].iat[0] = atoms[t[0]].iat[1] = 0;
    atoms[t[1]].iat[0] = 0;
    atoms[t[2]].iat[1] = 0;
    EXPECT_EQ(tube_rings().size(), 1u);
}

} // namespace
