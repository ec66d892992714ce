// The nucleic-acid builder and strand pairing: Z-matrix rows, the helix
// forms against the fibre models, the bases against the standard base
// geometry, the phosphate step, sequence parsing, and double strands paired
// as two rigid bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "build/build_fixture.h"
#include "build/perceive.h"
#include "build/strandpair.h"
#include "edit/nucleic.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/residues.h"
#include "model/restraints.h"
#include "platform/headless.h"
#include "forcefield/typing/makeatom.h"

namespace {

using NucleicAcid = buildtest::BuildTest;

constexpr double kPi = 3.14159265358979323846;

struct V {
    double x, y, z;
};
V pos(int a) { return {atoms[a].x, atoms[a].y, atoms[a].z}; }
V sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
V scale(V a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V unit(V a) { return scale(a, 1.0 / std::sqrt(dot(a, a))); }
double dist(int a, int b) { return std::sqrt(dot(sub(pos(a), pos(b)), sub(pos(a), pos(b)))); }
double angle(int a, int b, int c)
{
    const V u = unit(sub(pos(a), pos(b))), w = unit(sub(pos(c), pos(b)));
    return std::acos(dot(u, w)) * 180.0 / kPi;
}

// Rows of the P atoms of a strand's Z-matrix (one per residue).
std::vector<int> p_rows(const std::vector<NaZmatRow>& rows)
{
    std::vector<int> p;
    for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        if (rows[i].type == 25)
            p.push_back(i);
    return p;
}

// Frame of a residue: origin C1', axes from O4' and C4'.
struct Frame {
    V o, e[3];
};
Frame frame(int c1, int o4, int c4)
{
    Frame f;
    f.o = pos(c1);
    f.e[0] = unit(sub(pos(o4), f.o));
    const V w = sub(pos(c4), f.o);
    f.e[1] = unit(sub(w, scale(f.e[0], dot(w, f.e[0]))));
    f.e[2] = cross(f.e[0], f.e[1]);
    return f;
}

// Rise (A) and twist (degrees, right-handed positive) of the screw taking frame a onto frame b.
void screw(const Frame& a, const Frame& b, double* rise, double* twist)
{
    // R = sum_k b.e[k] a.e[k]^T
    double R[3][3] = {};
    for (int k = 0; k < 3; ++k) {
        const double bk[3] = {b.e[k].x, b.e[k].y, b.e[k].z}, ak[3] = {a.e[k].x, a.e[k].y, a.e[k].z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                R[i][j] += bk[i] * ak[j];
    }
    const V ra = {R[0][0] * a.o.x + R[0][1] * a.o.y + R[0][2] * a.o.z, R[1][0] * a.o.x + R[1][1] * a.o.y + R[1][2] * a.o.z,
                  R[2][0] * a.o.x + R[2][1] * a.o.y + R[2][2] * a.o.z};
    const V t = sub(b.o, ra);
    const V w = {0.5 * (R[2][1] - R[1][2]), 0.5 * (R[0][2] - R[2][0]), 0.5 * (R[1][0] - R[0][1])};
    V u = unit(w);
    if (dot(t, u) < 0.0)
        u = scale(u, -1.0);
    const double c = 0.5 * (R[0][0] + R[1][1] + R[2][2] - 1.0);
    *twist = std::atan2(dot(w, u), c) * 180.0 / kPi;
    *rise = dot(t, u);
}

TEST_F(NucleicAcid, RowsOfEachBaseAndStrandKind)
{
    struct Case {
        int code, base_rows;
    };
    for (const Case c : {Case{BASE_A, 14}, Case{BASE_T, 14}, Case{BASE_C, 12}, Case{BASE_G, 15}, Case{BASE_U, 11}}) {
        const int codes[2] = {c.code, 0};
        std::vector<NaZmatRow> rows;
        nucleic_zmatrix(2, STRAND_DNA, HELIX_B, codes, rows);
        EXPECT_EQ(static_cast<int>(rows.size()), 3 + 16 + c.base_rows) << c.code;
        nucleic_zmatrix(2, STRAND_RNA, HELIX_B, codes, rows);
        EXPECT_EQ(static_cast<int>(rows.size()), 3 + 17 + c.base_rows) << c.code;
        for (const NaZmatRow& r : rows) {
            EXPECT_LT(r.na, static_cast<int>(&r - rows.data()) + 1);
            EXPECT_LT(r.nb, static_cast<int>(&r - rows.data()) + 1);
            EXPECT_LT(r.nc, static_cast<int>(&r - rows.data()) + 1);
        }
    }
}

TEST_F(NucleicAcid, OneBaseStrandPhosphateSugarAndBase)
{
    for (int kind : {STRAND_DNA, STRAND_RNA}) {
        SCOPED_TRACE(kind);
        empty_structure_tables();
        // A P-O single bond of 1.40 A already there keeps its order.
        const int p0 = buildtest::carbon(20.0, 0.0, 0.0, 1u);
        set_atom_types(p0, 25, 25, 25, 0, 0);
        atoms[p0].atnum = 15;
        const int o0 = buildtest::carbon(21.4, 0.0, 0.0, 1u);
        set_atom_types(o0, 6, 6, 6, 0, 0);
        atoms[o0].atnum = 8;
        make_bond(p0, o0, 1);
        const int codes[2] = {BASE_A, 0};
        ASSERT_EQ(build_nucleic_acid(2, kind, HELIX_B, codes), 1);
        EXPECT_EQ(bond_order(p0, o0), 1);
        EXPECT_EQ(natom, 2 + 3 + (kind == STRAND_DNA ? 16 : 17) + 14);
        int p = 0;
        for (int i = 3; i <= natom; ++i)
            if (atoms[i].atnum == 15)
                p = i;
        ASSERT_GT(p, 0);
        int dbl = 0, anionic = 0, single = 0;
        for (int s = 0; s < 4; ++s) {
            const int o = atoms[p].iat[s];
            ASSERT_GT(o, 0);
            EXPECT_EQ(atoms[o].atnum, 8);
            dbl += bond_order(p, o) == 2 ? 1 : 0;
            anionic += atoms[o].type_qfx == 42 ? 1 : 0;
            single += bond_order(p, o) == 1 ? 1 : 0;
        }
        EXPECT_EQ(dbl, 1);
        EXPECT_EQ(anionic, 2);
        EXPECT_EQ(single, 3);
        // The last O3' has no hydrogen yet; RNA has O2'-H in place of H2''.
        std::vector<NaZmatRow> rows;
        nucleic_zmatrix(2, kind, HELIX_B, codes, rows);
        const int o3 = 2 + 1 + (kind == STRAND_DNA ? 16 : 17);   // O3' of residue 0 (rows from 0)
        EXPECT_EQ(atoms[o3].atnum, 8);
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[o3].iat[s] > 0) {
                EXPECT_NE(atoms[atoms[o3].iat[s]].atnum, 1);
            }
        int oh = 0;
        for (int i = 3; i <= natom; ++i)
            if (atoms[i].atnum == 8)
                for (int s = 0; s < MAXIAT; ++s)
                    oh += atoms[i].iat[s] > 0 && atoms[atoms[i].iat[s]].atnum == 1 ? 1 : 0;
        EXPECT_EQ(oh, kind == STRAND_RNA ? 1 : 0);
    }
}

// Fibre-model helix parameters: B-DNA 3.38 A and 36.0 degrees, A-DNA 2.56 A
// and 32.7 degrees per step (Arnott and Hukins, Biochem. Biophys. Res.
// Commun. 47 (1972) 1504); Z-DNA 7.25 A and -60 degrees per CpG
// dinucleotide (Arnott et al., Nature 283 (1980) 743). The published
// backbone torsions with the builder's bond lengths and angles gave A-DNA
// 2.09 A per step and Z-DNA -55.4 degrees per dinucleotide; the builder's
// torsions are within 7.6 degrees of them (tests/tools/nucleic_helix.py fit).
TEST_F(NucleicAcid, HelixFormsRiseAndTwistAsTheFibreModels)
{
    struct Case {
        int form;
        std::vector<int> codes;
        int step;   // residues per repeat
        double rise, twist;
    };
    const std::vector<Case> cases = {
        {HELIX_B, std::vector<int>(10, BASE_A), 1, 3.38, 36.0},
        {HELIX_B, {BASE_G, BASE_C, BASE_T, BASE_A, BASE_G, BASE_C, BASE_T, BASE_A, BASE_G, BASE_C}, 1, 3.38, 36.0},
        {HELIX_A, std::vector<int>(10, BASE_A), 1, 2.56, 32.7},
        {HELIX_A, {BASE_T, BASE_C, BASE_G, BASE_A, BASE_T, BASE_C, BASE_G, BASE_A}, 1, 2.56, 32.7},
        {HELIX_Z, {BASE_C, BASE_G, BASE_C, BASE_G, BASE_C, BASE_G, BASE_C, BASE_G}, 2, 7.25, -60.0},
        {HELIX_Z, {BASE_T, BASE_A, BASE_C, BASE_A, BASE_T, BASE_G, BASE_C, BASE_G}, 2, 7.25, -60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        empty_structure_tables();
        std::vector<int> codes = c.codes;
        codes.push_back(0);
        ASSERT_EQ(build_nucleic_acid(static_cast<int>(codes.size()), STRAND_DNA, c.form, codes.data()), 1);
        std::vector<NaZmatRow> rows;
        nucleic_zmatrix(static_cast<int>(codes.size()), STRAND_DNA, c.form, codes.data(), rows);
        const std::vector<int> p = p_rows(rows);
        ASSERT_EQ(p.size(), c.codes.size());
        for (std::size_t i = 0; i + c.step < p.size(); i += 1) {
            const int a = p[i] + 1, b = p[i + c.step] + 1;   // atom numbers of the P rows
            double rise = 0, twist = 0;
            screw(frame(a + 8, a + 7, a + 5), frame(b + 8, b + 7, b + 5), &rise, &twist);
            if (c.step == 2 && i % 2 == 1)
                continue;   // Z: the CpG repeat starts at the cytidine
            EXPECT_NEAR(rise, c.rise, 0.3) << "step " << i;
            EXPECT_NEAR(twist, c.twist, 4.0) << "step " << i;
            if (i == 0)
                std::printf("form %d: rise %.3f A, twist %.2f deg per repeat\n", c.form, rise, twist);
        }
    }
}

// Standard base geometry (bond lengths A, angles degrees): Clowney, Jain,
// Srinivasan, Westbrook, Olson and Berman, J. Am. Chem. Soc. 118 (1996) 509;
// Parkinson, Vojtechovsky, Clowney, Brunger and Berman, Acta Cryst. D52
// (1996) 57. Atom positions are the rows of each base after N9/N1.
struct BondRef {
    int a, b;
    double r;
};
struct AngleRef {
    int a, b, c;
    double t;
};

TEST_F(NucleicAcid, BasesHaveTheStandardBaseGeometry)
{
    // Adenine rows: N9 0, C4 1, C5 2, N7 3, C8 4, N3 5, C2 6, N1 7, C6 8, H2 9, N6 10
    const std::vector<BondRef> ab = {{7, 6, 1.339}, {6, 5, 1.331}, {5, 1, 1.344}, {1, 2, 1.383}, {2, 8, 1.406},
                                     {8, 7, 1.351}, {2, 3, 1.388}, {3, 4, 1.311}, {4, 0, 1.373}, {0, 1, 1.374},
                                     {8, 10, 1.335}};
    const std::vector<AngleRef> aa = {{8, 7, 6, 118.6}, {7, 6, 5, 129.3}, {6, 5, 1, 110.6}, {5, 1, 2, 126.8},
                                      {1, 2, 8, 117.0}, {2, 8, 7, 117.7}, {1, 2, 3, 110.7}, {2, 3, 4, 103.9},
                                      {3, 4, 0, 113.8}, {4, 0, 1, 105.8}, {0, 1, 2, 105.8}, {5, 1, 0, 127.4},
                                      {8, 2, 3, 132.3}, {7, 8, 10, 118.6}, {2, 8, 10, 123.7}};
    // Guanine rows: N9 0, C4 1, C5 2, N7 3, C8 4, N3 5, C2 6, N1 7, C6 8, N2 9, H21 10, H22 11, O6 12
    const std::vector<BondRef> gb = {{7, 6, 1.373}, {6, 5, 1.323}, {5, 1, 1.350}, {1, 2, 1.379}, {2, 8, 1.419},
                                     {8, 7, 1.391}, {2, 3, 1.388}, {3, 4, 1.305}, {4, 0, 1.374}, {0, 1, 1.375},
                                     {6, 9, 1.341}, {8, 12, 1.237}};
    const std::vector<AngleRef> ga = {{8, 7, 6, 125.1}, {7, 6, 5, 123.9}, {6, 5, 1, 111.9}, {5, 1, 2, 128.6},
                                      {1, 2, 8, 118.8}, {2, 8, 7, 111.5}, {1, 2, 3, 110.8}, {2, 3, 4, 104.3},
                                      {3, 4, 0, 113.1}, {4, 0, 1, 106.4}, {0, 1, 2, 105.4}, {7, 6, 9, 116.2},
                                      {7, 8, 12, 119.9}, {2, 8, 12, 128.6}};
    // Cytosine rows: N1 0, C2 1, N3 2, C4 3, C5 4, C6 5, O2 6, N4 7
    const std::vector<BondRef> cb = {{0, 1, 1.397}, {1, 2, 1.353}, {2, 3, 1.335}, {3, 4, 1.425}, {4, 5, 1.339},
                                     {5, 0, 1.367}, {1, 6, 1.240}, {3, 7, 1.335}};
    const std::vector<AngleRef> ca = {{5, 0, 1, 120.3}, {0, 1, 2, 119.2}, {1, 2, 3, 119.9}, {2, 3, 4, 121.9},
                                      {3, 4, 5, 117.4}, {4, 5, 0, 121.0}, {0, 1, 6, 118.9}, {2, 3, 7, 118.0}};
    // Thymine rows: N1 0, C2 1, N3 2, C4 3, C5 4, C6 5, O2 6, H3 7, O4 8, C7 9
    const std::vector<BondRef> tb = {{0, 1, 1.376}, {1, 2, 1.373}, {2, 3, 1.382}, {3, 4, 1.445}, {4, 5, 1.339},
                                     {5, 0, 1.378}, {1, 6, 1.220}, {3, 8, 1.228}, {4, 9, 1.496}};
    const std::vector<AngleRef> ta = {{5, 0, 1, 121.3}, {0, 1, 2, 114.6}, {1, 2, 3, 127.2}, {2, 3, 4, 115.2},
                                      {3, 4, 5, 118.0}, {4, 5, 0, 123.7}, {0, 1, 6, 123.1}, {2, 3, 8, 119.9},
                                      {3, 4, 9, 119.0}};
    // Uracil rows: N1 0, C2 1, N3 2, C4 3, C5 4, C6 5, O2 6, O4 7
    const std::vector<BondRef> ub = {{0, 1, 1.381}, {1, 2, 1.373}, {2, 3, 1.380}, {3, 4, 1.431}, {4, 5, 1.337},
                                     {5, 0, 1.375}, {1, 6, 1.219}, {3, 7, 1.232}};
    const std::vector<AngleRef> ua = {{5, 0, 1, 121.0}, {0, 1, 2, 114.9}, {1, 2, 3, 127.0}, {2, 3, 4, 114.6},
                                      {3, 4, 5, 119.7}, {4, 5, 0, 122.7}, {0, 1, 6, 122.8}, {2, 3, 7, 119.4}};
    struct Case {
        int code;
        const std::vector<BondRef>* bonds;
        const std::vector<AngleRef>* angles;
    };
    double worst_r = 0, worst_t = 0;
    for (const Case c : {Case{BASE_A, &ab, &aa}, Case{BASE_G, &gb, &ga}, Case{BASE_C, &cb, &ca},
                         Case{BASE_T, &tb, &ta}, Case{BASE_U, &ub, &ua}}) {
        SCOPED_TRACE(c.code);
        empty_structure_tables();
        const int codes[2] = {c.code, 0};
        const int kind = c.code == BASE_U ? STRAND_RNA : STRAND_DNA;
        ASSERT_EQ(build_nucleic_acid(2, kind, HELIX_B, codes), 1);
        const int n = 3 + (kind == STRAND_DNA ? 16 : 17) + 1;   // first base atom
        for (const BondRef& b : *c.bonds) {
            const double d = dist(n + b.a, n + b.b);
            worst_r = std::max(worst_r, std::fabs(d - b.r));
            EXPECT_NEAR(d, b.r, 0.03) << b.a << "-" << b.b;
            EXPECT_EQ(is_bonded(n + b.a, n + b.b), 1);
        }
        for (const AngleRef& a : *c.angles) {
            const double t = angle(n + a.a, n + a.b, n + a.c);
            worst_t = std::max(worst_t, std::fabs(t - a.t));
            EXPECT_NEAR(t, a.t, 3.0) << a.a << "-" << a.b << "-" << a.c;
        }
    }
    std::printf("largest deviation from the standard base geometry: %.3f A, %.2f deg\n", worst_r, worst_t);
}

TEST_F(NucleicAcid, SequenceTextGivesBaseCodesAndNamesWhatItSkips)
{
    struct Case {
        const char* text;
        std::vector<int> codes;
        std::string refused;
    };
    const Case cases[] = {
        {"AxC", {BASE_A, BASE_C}, "x"},
        {"acgtu", {BASE_A, BASE_C, BASE_G, BASE_T, BASE_U}, ""},
        {"GA TC-7", {BASE_G, BASE_A, BASE_T, BASE_C}, "-7"},
        {"", {}, ""},
    };
    for (const Case& c : cases) {
        clear_residues();
        std::vector<int> codes;
        std::string refused;
        parse_base_sequence(c.text, codes, &refused);
        EXPECT_EQ(codes, c.codes) << c.text;
        EXPECT_EQ(refused, c.refused) << c.text;
        EXPECT_EQ(reslist.count, static_cast<int>(c.codes.size()));
    }
    clear_residues();
    std::vector<int> codes;
    parse_base_sequence("ATCGU", codes, nullptr);
    const int res[] = {RES_A, RES_T, RES_C, RES_G, RES_U};
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(reslist.restype[k], res[k]);

    // Build with a refused character: the bases are built, the rest named.
    headless::clear();
    ASSERT_EQ(build_single_strand("AxC", 0, HELIX_B), 1);
    EXPECT_EQ(headless::last("error").text, "These characters are not bases and were skipped: x");
    EXPECT_EQ(build_single_strand("xyz", 0, HELIX_B), 0);

    EXPECT_EQ(complementary_codes({BASE_A, BASE_C, BASE_G, BASE_T, BASE_U}, STRAND_DNA),
              (std::vector<int>{BASE_A, BASE_A, BASE_C, BASE_G, BASE_T}));
    EXPECT_EQ(complementary_codes({BASE_A, BASE_U, BASE_G}, STRAND_RNA),
              (std::vector<int>{BASE_C, BASE_A, BASE_U}));
}

TEST_F(NucleicAcid, DoubleStrandsPairWithWatsonCrickHydrogenBonds)
{
    // Every form pairs at Watson-Crick distances, 1.9 +- 0.2 A between the
    // restrained atoms (G-C at H22...O2 and O6...H41) and for G-C's third,
    // unrestrained hydrogen bond H1...N3; U pairs with A; no atom of one
    // strand comes within 1.6 A of the other. Z-form strands, which a
    // minimization from the built placement alone left run through each
    // other, also end where a global search of the same restraints ends: the
    // shortest and longest hydrogen bond of
    //   /usr/bin/python3 tests/tools/nucleic_helix.py pair Z CGCGCGCG CGCATGCGCG CGCGCGCGCGCG CACGTGCGCACG
    //   /usr/bin/python3 tests/tools/nucleic_helix.py pair Z CGCGCATGCGCG CATGCGCGCATG
    // (30 random starts, scipy BFGS), to 0.005 A.
    struct Case {
        const char* seq;
        int kind, helix;
        double global_min = 0, global_max = 0;
    };
    for (const Case c : {Case{"GCGATCGATCGC", 0, HELIX_B}, Case{"AAGCTTGCA", 0, HELIX_A},
                         Case{"CGCGCGCG", 0, HELIX_Z, 1.869, 1.905}, Case{"GAUCGAUC", 1, HELIX_A},
                         Case{"CAUGUACG", 0, HELIX_B}, Case{"ACGTACGTACGTACGTACGT", 0, HELIX_B},
                         Case{"TGCATGCATGCA", 0, HELIX_A}, Case{"CGCATGCGCG", 0, HELIX_Z, 1.841, 2.045},
                         Case{"CGCGCGCGCGCG", 0, HELIX_Z, 1.871, 1.912},
                         Case{"CACGTGCGCACG", 0, HELIX_Z, 1.830, 2.043},
                         Case{"CGCGCATGCGCG", 0, HELIX_Z, 1.842, 2.050},
                         Case{"CATGCGCGCATG", 0, HELIX_Z, 1.824, 2.038}}) {
        SCOPED_TRACE(c.seq);
        empty_structure_tables();
        fixdist.count = 1;   // a restraint set before is gone afterwards
        headless::clear();
        StrandPair sp;
        ASSERT_EQ(build_unpaired_strands(c.seq, c.kind, c.helix, &sp), 1);
        const int n = static_cast<int>(sp.codes1.size());
        std::vector<V> before;
        for (int i = 1; i <= natom; ++i)
            before.push_back(pos(i));
        ASSERT_EQ(pair_strands(n, c.helix, sp.codes1.data(), sp.codes2.data(), sp.body, sp.start), 1);
        EXPECT_EQ(fixdist.count, 0);
        EXPECT_EQ(headless::count("error"), 0);

        // The bodies: disjoint, each moved as a whole.
        std::vector<int> s1, s2;
        for (int i = 1; i <= natom; ++i)
            ((atoms[i].substr & (1u << sp.body)) ? s2 : s1).push_back(i);
        for (int i : s2)
            EXPECT_EQ(atoms[i].substr, 1u << sp.body);
        ASSERT_FALSE(s1.empty());
        ASSERT_FALSE(s2.empty());
        double worst = 0.0, moved = 0.0;
        for (const std::vector<int>* s : {&s1, &s2})
            for (std::size_t i = 0; i < s->size(); ++i) {
                const int a = (*s)[i];
                moved = std::max(moved, std::sqrt(dot(sub(pos(a), before[a - 1]), sub(pos(a), before[a - 1]))));
                for (std::size_t j = i + 1; j < s->size(); ++j) {
                    const int b = (*s)[j];
                    const V d0 = sub(before[a - 1], before[b - 1]);
                    worst = std::max(worst, std::fabs(dist(a, b) - std::sqrt(dot(d0, d0))));
                }
            }
        EXPECT_LT(worst, 1e-6);
        EXPECT_GT(moved, 1.0);

        // Watson-Crick pairs: residue k of strand 1 faces residue n-1-k of strand 2.
        std::vector<NaZmatRow> r1, r2;
        std::vector<int> c1 = sp.codes1, c2 = sp.codes2;
        c1.push_back(0);
        c2.push_back(0);
        const int sk = c.kind == 1 ? STRAND_RNA : STRAND_DNA;
        nucleic_zmatrix(n + 1, sk, c.helix, c1.data(), r1);
        nucleic_zmatrix(n + 1, sk, c.helix, c2.data(), r2);
        const std::vector<int> p1 = p_rows(r1), p2 = p_rows(r2);
        const int base_off = sk == STRAND_DNA ? 18 : 19;
        double hb_min = 99, hb_max = 0;
        for (int k = 0; k < n; ++k) {
            const int j = n - 1 - k;
            const int na = s1[p1[k] + base_off], nb = s2[p2[j] + base_off];
            int f1, g1, f2, g2;
            base_pair_atoms(c1[k], na, &f1, &g1);
            base_pair_atoms(c2[j], nb, &f2, &g2);
            std::vector<std::pair<int, int>> bonds = {{f1, f2}, {g1, g2}};
            if (c1[k] == BASE_G)
                bonds.emplace_back(na + 14, nb + 2);   // H1 ... N3
            if (c2[j] == BASE_G)
                bonds.emplace_back(na + 2, nb + 14);
            for (const auto& [a, b] : bonds) {
                const double d = dist(a, b);
                hb_min = std::min(hb_min, d);
                hb_max = std::max(hb_max, d);
                EXPECT_NEAR(d, 1.9, 0.2) << "pair " << k;
            }
        }
        double closest = 99;
        for (int a : s1)
            for (int b : s2)
                closest = std::min(closest, dist(a, b));
        EXPECT_GT(closest, 1.6);
        if (c.global_max > 0) {
            EXPECT_NEAR(hb_min, c.global_min, 0.005);
            EXPECT_NEAR(hb_max, c.global_max, 0.005);
        }
        std::printf("%s: hydrogen bonds %.3f to %.3f A, strands %.3f A apart, inner distances kept to %.1e A\n",
                    c.seq, hb_min, hb_max, closest, worst);
    }
    // The whole Build Double: typed, hydrogens on the 3' ends, no restraint left.
    empty_structure_tables();
    ASSERT_EQ(build_double_strand("GATCGATCGATC", 0, HELIX_B), 1);
    EXPECT_EQ(fixdist.count, 0);
    for (int i = 1; i <= natom; ++i)
        EXPECT_NE(atoms[i].type, 0);
}

TEST_F(NucleicAcid, EulerAnglesGiveBackTheirRotation)
{
    const double sets[][3] = {{0.3, -0.7, 2.1}, {-2.9, 0.1, -0.4}, {1.0, 1.5707963267948966, 0.2}, {0, 0, 0},
                              {3.0, -1.2, 3.1}};
    for (const auto& s : sets) {
        double m[3][3], back[3][3], a, b, c;
        rotation_matrix(s[0], s[1], s[2], m);
        euler_angles(m, &a, &b, &c);
        rotation_matrix(a, b, c, back);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(back[i][j], m[i][j], 1e-7) << s[0] << " " << s[1] << " " << s[2];
    }
    // Jacobi: eigenvalues ascending, eigenvectors in rows.
    std::vector<std::vector<double>> t = {{4, 1, 0.5}, {1, 3, 0.2}, {0.5, 0.2, 1}}, t0 = t, v;
    std::vector<double> d;
    ASSERT_EQ(Jacobi(3, t, d, v), 1);
    EXPECT_LE(d[0], d[1]);
    EXPECT_LE(d[1], d[2]);
    for (int k = 0; k < 3; ++k)
        for (int i = 0; i < 3; ++i) {
            double av = 0;
            for (int j = 0; j < 3; ++j)
                av += t0[i][j] * v[k][j];
            EXPECT_NEAR(av, d[k] * v[k][i], 1e-10);
        }
}

} // namespace
