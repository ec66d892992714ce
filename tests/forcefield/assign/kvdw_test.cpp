// Van der Waals pair parameters: the MMFF94 rule against RDKit on molecules
// of the MMFF94 suite, the AMBER and OPLS-AA files' combination against
// GROMACS, the radius and depth keywords, pair overrides, the hydrogen-bond
// lowering, the dispersion switch and the MM3 hydrogen-bond type pairs.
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
#include "forcefield/assign/kvdw.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "support/process_state.h"
#include "support/termfixture.h"

namespace {

class Kvdw : public vxtest::StateTest {
protected:
    void TearDown() override
    {
        termfix::unload();
        vxtest::StateTest::TearDown();
    }
};

void load_shipped(int ff)
{
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    load_ff_params(ff);
    ASSERT_EQ(ffchoice.ffparm, ff);
}

void set_words(const char* type, const char* size, const char* rule, const char* epsrule)
{
    std::snprintf(radiustype, sizeof radiustype, "%s", type);
    std::snprintf(radiussize, sizeof radiussize, "%s", size);
    std::snprintf(radiusrule, sizeof radiusrule, "%s", rule);
    std::snprintf(epsilonrule, sizeof epsilonrule, "%s", epsrule);
}

// Atoms of the given types and atomic numbers, bonded in a chain when chain
// is set, with the pair table allocated.
void load_atoms(const std::vector<int>& types, const std::vector<int>& atnums, bool chain = false)
{
    std::vector<termfix::TAtom> at;
    for (std::size_t k = 0; k < types.size(); ++k)
        at.push_back({"X", types[k], 1.5 * static_cast<double>(k), 0.0, 0.0});
    std::vector<termfix::TBond> bonds;
    if (chain)
        for (int k = 1; k < static_cast<int>(types.size()); ++k)
            bonds.push_back({k, k + 1, 1});
    termfix::load(at, bonds);
    for (int i = 1; i <= natom; ++i) {
        atoms[i].atnum = atnums[static_cast<std::size_t>(i - 1)];
        atoms[i].type_qfx = types[static_cast<std::size_t>(i - 1)];
    }
}

struct ReadPairs {
    int t1, t2;
    double r, e;
};

std::vector<ReadPairs> read_gromacs_pairs(const std::string& name)
{
    std::vector<ReadPairs> out;
    std::ifstream f(std::string(VX_TEST_DATA) + "/forcefield/vdw/" + name);
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        ReadPairs p{};
        std::string r;
        in >> p.t1 >> p.t2 >> r >> p.e;
        p.r = r == "nan" ? std::nan("") : std::stod(r);
        out.push_back(p);
    }
    return out;
}

} // namespace

// Every atom pair of 30 molecules of the MMFF94 suite, with RDKit's MMFF94
// types in the type column, against RDKit's GetMMFFVdWParams (the donor-
// acceptor scaled R*ij and eps_ij) recorded by tests/tools/vdw_mmff_refs.py.
TEST_F(Kvdw, Mmff94PairsEqualRdkitForEveryAtomPairOfTheSuiteMolecules)
{
    load_shipped(FF_QFX);
    copy_qfx_types();
    load_shipped(FF_MMFF94);
    ffterms.use_hbond = 0;   // RDKit has no hydrogen-bond lowering

    std::ifstream ref(std::string(VX_TEST_DATA) + "/forcefield/vdw/mmff94_vdw.ref");
    ASSERT_TRUE(ref.good());
    const std::string sdf = std::string(VX_TEST_DATA) + "/assign/mmff94_params.sdf";
    std::string line, name;
    int molecules = 0, pairs = 0, all_pairs = 0, n = 0;
    double worst_r = 0.0, worst_e = 0.0;
    std::vector<std::string> wrong;
    while (std::getline(ref, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        if (line.compare(0, 4, "MOL ") == 0) {
            std::string tag;
            in >> tag >> name >> n;
            empty_structure_tables();
            indir[0] = '\0';
            std::snprintf(inname, sizeof inname, "%s", sdf.c_str());
            ASSERT_EQ(read_sdf(molecules + 1, 0), 1) << name;
            ASSERT_EQ(natom, n) << name;
            all_pairs += n * (n - 1) / 2;
            ++molecules;
            continue;
        }
        if (line.compare(0, 6, "TYPES ") == 0) {
            std::string tag;
            in >> tag;
            for (int i = 1; i <= natom; ++i)
                in >> atoms[i].type;
            alloc_calc_arrays_sized(0);
            kvdw();
            continue;
        }
        int i = 0, j = 0;
        double r = 0.0, e = 0.0;
        in >> i >> j >> r >> e;
        const int ti = atoms[i].type, tj = atoms[j].type;
        const double gr = vdwpair.rad[ti][tj], ge = vdwpair.eps[ti][tj];
        worst_r = std::max(worst_r, std::fabs(gr - r));
        worst_e = std::max(worst_e, std::fabs(ge - e) / e);
        if ((std::fabs(gr - r) > 1e-5 || std::fabs(ge - e) > 1e-5 * e) && wrong.size() < 10)
            wrong.push_back(name + " " + std::to_string(i) + "-" + std::to_string(j) + " got " +
                            std::to_string(gr) + " " + std::to_string(ge));
        EXPECT_EQ(vdwpair.key[ti][tj], std::min(ti, tj) * 1000 + std::max(ti, tj));
        EXPECT_EQ(vdwpair.disp[ti][tj], 1);
        EXPECT_EQ(vdwpair.rad14[ti][tj], vdwpair.rad[ti][tj]);
        EXPECT_EQ(vdwpair.eps14[ti][tj], vdwpair.eps[ti][tj]);
        ++pairs;
    }
    for (const std::string& w : wrong)
        ADD_FAILURE() << w;
    EXPECT_EQ(molecules, 30);
    EXPECT_EQ(pairs, all_pairs);   // the reference lists every atom pair
    std::printf("MMFF94 pairs vs RDKit: %d pairs, largest |dR| %.3g A, largest relative deps %.3g\n", pairs,
                worst_r, worst_e);
}

// The shipped AMBER and OPLS-AA files: every pair of their "vdw" types
// against the combination GROMACS applies to the same values (rule 2 for
// AMBER, rule 3 for OPLS-AA), recorded by tests/tools/vdw_gromacs_refs.py.
TEST_F(Kvdw, AmberAndOplsAaPairsEqualGromacsCombination)
{
    struct Case {
        int ff;
        const char* ref;
    };
    for (const Case& c : {Case{FF_AMBER, "amber_pairs.ref"}, Case{FF_OPLSAA, "oplsaa_pairs.ref"}}) {
        SCOPED_TRACE(c.ref);
        load_shipped(c.ff);
        const std::vector<ReadPairs> ref = read_gromacs_pairs(c.ref);
        ASSERT_GT(ref.size(), 1000u);
        // Two atoms per type (so that equal types form a pair too).
        std::vector<int> types, atnums;
        for (const ReadPairs& p : ref)
            if (std::find(types.begin(), types.end(), p.t1) == types.end())
                for (int copy = 0; copy < 2; ++copy) {
                    types.push_back(p.t1);
                    atnums.push_back(atomprm[p.t1].atnum);
                }
        load_atoms(types, atnums);
        for (int i = 1; i <= natom; ++i)
            atoms[i].type_qfx = 0;
        kvdw();
        double worst_r = 0.0, worst_e = 0.0;
        int compared = 0;
        for (const ReadPairs& p : ref) {
            const double gr = vdwpair.rad[p.t1][p.t2], ge = vdwpair.eps[p.t1][p.t2];
            EXPECT_NEAR(ge, p.e, 1e-5 * std::max(p.e, 1e-3)) << p.t1 << "-" << p.t2;
            worst_e = std::max(worst_e, std::fabs(ge - p.e));
            if (!std::isnan(p.r)) {
                EXPECT_NEAR(gr, p.r, 1e-5 * p.r) << p.t1 << "-" << p.t2;
                worst_r = std::max(worst_r, std::fabs(gr - p.r) / p.r);
            }
            EXPECT_EQ(vdwpair.disp[p.t1][p.t2], 1);
            EXPECT_EQ(vdwpair.rad14[p.t1][p.t2], vdwpair.rad[p.t1][p.t2]);
            ++compared;
        }
        std::printf("%s: %d type pairs, largest relative dR %.3g, largest |deps| %.3g\n", c.ref, compared, worst_r,
                    worst_e);
        termfix::unload();
    }
}

// Each radius type, size and rule keyword, and each depth rule, on two heavy
// atoms (radii 1.5 and 2.0, depths 0.1 and 0.4) and on a polar hydrogen
// pair; the expected values are the published combinations worked by hand.
TEST_F(Kvdw, RadiusAndDepthKeywordsGiveThePublishedCombination)
{
    struct Case {
        const char *type, *size, *rule, *epsrule;
        bool polar_h;
        double rad, eps;
    };
    const Case cases[] = {
        {"R-MIN", "RADIUS", "ARITHMETIC", "ARITHMETIC", false, 3.5, 0.25},
        {"R-MIN", "RADIUS", "GEOMETRIC", "GEOMETRIC", false, 3.4641016151, 0.2},
        {"R-MIN", "RADIUS", "CUBIC-MEAN", "HARMONIC", false, 3.64, 0.16},
        {"R-MIN", "RADIUS", "CUBIC-MEAN", "HHG", false, 3.64, 0.1777777778},
        {"R-MIN", "RADIUS", "CUBIC-MEAN", "HHG", true, 3.5, 0.25},   // polar H: sum, mean
        {"R-MIN", "DIAMETER", "ARITHMETIC", "GEOMETRIC", false, 1.75, 0.2},
        {"SIGMA", "RADIUS", "ARITHMETIC", "GEOMETRIC", false, 3.928617168, 0.2},
        {"SIGMA", "DIAMETER", "ARITHMETIC", "GEOMETRIC", false, 1.964308584, 0.2},
        {"SIGMA", "DIAMETER", "GEOMETRIC", "GEOMETRIC", false, 1.944161297, 0.2},
        {"", "", "", "", false, 3.5, 0.2},                        // no words: sum, geometric
        {"R-MIN", "RADIUS", "UNKNOWN", "UNKNOWN", false, 3.5, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + "/" + c.size + "/" + c.rule + "/" + c.epsrule + (c.polar_h ? " H" : ""));
        ffchoice.ffparm = FF_AMBER;
        set_words(c.type, c.size, c.rule, c.epsrule);
        vdwprm[11].radius = 1.5f;
        vdwprm[11].epsilon = 0.1f;
        vdwprm[12].radius = 2.0f;
        vdwprm[12].epsilon = 0.4f;
        load_atoms({11, 12}, {c.polar_h ? 1 : 6, 6});
        kvdw();
        EXPECT_NEAR(vdwpair.rad[11][12], c.rad, 2e-6);
        EXPECT_NEAR(vdwpair.eps[11][12], c.eps, 1e-7);
        EXPECT_EQ(vdwpair.rad[12][11], vdwpair.rad[11][12]);
        EXPECT_EQ(vdwpair.eps[12][11], vdwpair.eps[11][12]);
        EXPECT_EQ(vdwpair.key[12][11], 11012);
        termfix::unload();
    }
}

// Equal values: every radius rule gives twice the radius, every depth rule
// the depth.
TEST_F(Kvdw, EqualValuesCombineToThemselves)
{
    for (const char* rule : {"ARITHMETIC", "GEOMETRIC", "CUBIC-MEAN"})
        for (const char* epsrule : {"ARITHMETIC", "GEOMETRIC", "HARMONIC", "HHG"}) {
            SCOPED_TRACE(std::string(rule) + "/" + epsrule);
            ffchoice.ffparm = FF_MM2TEST;
            set_words("R-MIN", "RADIUS", rule, epsrule);
            vdwprm[3].radius = 1.7f;
            vdwprm[3].epsilon = 0.07f;
            load_atoms({3, 3}, {6, 6});
            kvdw();
            EXPECT_NEAR(vdwpair.rad[3][3], 3.4, 1e-6);
            EXPECT_NEAR(vdwpair.eps[3][3], 0.07, 1e-8);
            termfix::unload();
        }
}

// Types without values under the dividing rules give 0, never NaN or inf.
TEST_F(Kvdw, TypesWithoutValuesGiveZeroNotADivisionByZero)
{
    struct Case {
        int ff;
        const char *rule, *epsrule;
    };
    for (const Case& c : {Case{FF_MM3, "CUBIC-MEAN", "HARMONIC"}, Case{FF_MM3, "CUBIC-MEAN", "HHG"},
                          Case{FF_MMFF94, "", ""}}) {
        SCOPED_TRACE(std::to_string(c.ff) + c.rule + c.epsrule);
        ffchoice.ffparm = c.ff;
        set_words("R-MIN", "RADIUS", c.rule, c.epsrule);
        load_atoms({40, 41}, {6, 6});
        kvdw();
        EXPECT_EQ(vdwpair.rad[40][41], 0.0f);
        EXPECT_EQ(vdwpair.eps[40][41], 0.0f);
        termfix::unload();
    }
}

// MMFF94 by the published rule: equal radii give gamma 0 and R = Ri; a
// polar hydrogen with "D" against an "A" atom gets 0.8 of the mean and half
// the depth; a type-5 hydrogen is not polar.
TEST_F(Kvdw, Mmff94RuleCases)
{
    ffchoice.ffparm = FF_MMFF94;
    auto set = [](int t, float alpha, float n, float a, float g, char da) {
        vdwprm[t].alpha = alpha;
        vdwprm[t].n = n;
        vdwprm[t].a = a;
        vdwprm[t].g = g;
        vdwprm[t].da = da;
    };
    set(1, 1.05f, 2.49f, 3.89f, 1.282f, '-');   // MMFF94's C (CR)
    set(6, 0.70f, 3.15f, 3.89f, 1.282f, 'A');   // O (OR)
    set(21, 0.15f, 0.8f, 4.2f, 1.209f, 'D');    // HOR
    set(5, 0.25f, 0.8f, 4.2f, 1.209f, '-');     // HC
    load_atoms({1, 1, 6, 21, 5}, {6, 6, 8, 1, 1});
    kvdw();
    const double r1 = static_cast<float>(3.89 * std::pow(1.05, 0.25));
    EXPECT_NEAR(vdwpair.rad[1][1], r1, 1e-6);
    const double eps11 = 181.16 * 1.282 * 1.282 * 1.05 * 1.05 / (2 * std::sqrt(1.05 / 2.49)) / std::pow(r1, 6);
    EXPECT_NEAR(vdwpair.eps[1][1], eps11, 1e-6 * eps11);
    // Donor-acceptor: 0.8 x arithmetic mean, half the depth at the unscaled R.
    const double ro = static_cast<float>(3.89 * std::pow(0.70, 0.25));
    const double rh = static_cast<float>(4.2 * std::pow(0.15, 0.25));
    const double rda = 0.5 * (ro + rh);
    const double eda =
        181.16 * 1.282 * 1.209 * 0.70 * 0.15 / (std::sqrt(0.70 / 3.15) + std::sqrt(0.15 / 0.8)) / std::pow(rda, 6);
    EXPECT_NEAR(vdwpair.rad[6][21], 0.8 * rda, 1e-5);
    EXPECT_NEAR(vdwpair.eps[6][21], 0.5 * eda, 1e-6 * eda);
    // HC is not polar: the gamma term applies against O.
    const double r5 = static_cast<float>(4.2 * std::pow(0.25, 0.25));
    const double gam = static_cast<float>((ro - r5) / (ro + r5));
    EXPECT_NEAR(vdwpair.rad[5][6], 0.5 * (ro + r5) * (1 + 0.2 * (1 - std::exp(-12 * gam * gam))), 1e-5);
}

// Dispersion switch for every force field: QFX drops it between the soft
// carbon types only; every other force field keeps it, and so does every
// entry no atom pair reached.
TEST_F(Kvdw, DispersionSwitchIsSetForEveryForceField)
{
    struct Case {
        int ff;
        int disp_2_40;
    };
    for (const Case& c : {Case{FF_QFX, 0}, Case{FF_MM3, 1}, Case{FF_MM2TEST, 1}, Case{FF_AMBER, 1},
                          Case{FF_OPLSAA, 1}, Case{FF_OPLSUA, 1}, Case{FF_MMFF94, 1}}) {
        SCOPED_TRACE(c.ff);
        ffchoice.ffparm = c.ff;
        set_words("R-MIN", "RADIUS", "ARITHMETIC", "GEOMETRIC");
        load_atoms({2, 40, 5}, {6, 6, 1});
        // Garbage where a previous calculation might have left values.
        for (int a = 0; a < vdwpair.disp.rows(); ++a)
            for (int b = 0; b < vdwpair.disp.cols(); ++b)
                vdwpair.disp[a][b] = vdwpair.key[a][b] = 7;
        kvdw();
        EXPECT_EQ(vdwpair.key[2][5], 2005);   // a stale key would have kept the pair from being set
        EXPECT_EQ(vdwpair.disp[2][40], c.disp_2_40);
        EXPECT_EQ(vdwpair.disp[40][2], c.disp_2_40);
        EXPECT_EQ(vdwpair.disp[2][5], 1);
        // Every pair of the types present is set (entries of other types
        // are never read and may keep what they held).
        for (int a : {2, 40, 5})
            for (int b : {2, 40, 5})
                ASSERT_TRUE(vdwpair.disp[a][b] == 0 || vdwpair.disp[a][b] == 1) << a << "," << b;
        termfix::unload();
    }
}

// The set-up reads the parameter tables and never writes them: the whole
// per-type van der Waals table is the same after kvdw under each shipped
// force field (MMFF94's types have radius 0, which a calculation must not
// fill in).
TEST_F(Kvdw, ParameterTablesAreNotChangedBySetUp)
{
    for (int ff : {FF_QFX, FF_MM3, FF_MMFF94, FF_AMBER, FF_OPLSAA}) {
        SCOPED_TRACE(ff);
        load_shipped(ff);
        std::vector<int> types, atnums;
        for (int t = 1; t < 100 && types.size() < 12; ++t)
            if (atomprm[t].atnum > 0) {
                types.push_back(t);
                atnums.push_back(atomprm[t].atnum);
            }
        load_atoms(types, atnums, true);
        const std::vector<VdwPrm> before(vdwprm.begin(), vdwprm.end());
        const int pairs_before = vdwprprm.count;
        kvdw();
        EXPECT_EQ(std::memcmp(before.data(), vdwprm.data(), sizeof(VdwPrm) * before.size()), 0);
        EXPECT_EQ(vdwprprm.count, pairs_before);
        termfix::unload();
    }
}

// "vdwpr" rows: the first row of the key (smaller type first) replaces the
// combined values; heavy-atom depths are divided by the dielectric constant,
// a pair with a hydrogen keeps the row's depth; only the 1-5 pair takes the
// row for its 1-4 values; a row written larger type first is never found.
TEST_F(Kvdw, PairRowsReplaceTheCombinedValues)
{
    ffchoice.ffparm = FF_MM3;
    ffchoice.dielectric = 1.5;
    set_words("R-MIN", "RADIUS", "ARITHMETIC", "GEOMETRIC");
    for (int t : {1, 5, 7, 8, 9}) {
        vdwprm[t].radius = 1.0f + 0.1f * static_cast<float>(t);
        vdwprm[t].epsilon = 0.01f * static_cast<float>(t);
    }
    auto add = [](int t1, int t2, float r, float e) {
        VdwPrPrm& p = vdwprprm.row[vdwprprm.count++];
        std::snprintf(p.key, sizeof p.key, "%3d%3d", t1, t2);
        p.t1 = t1;
        p.t2 = t2;
        p.radius = r;
        p.epsilon = e;
    };
    add(1, 5, 3.56f, 0.023f);
    add(7, 8, 2.9f, 0.6f);
    add(7, 8, 9.9f, 9.9f);    // second row of the key: never used
    add(9, 7, 4.4f, 0.44f);   // larger type first: never found
    add(5, 9, 2.5f, 0.3f);
    load_atoms({5, 1, 7, 8, 9}, {1, 6, 8, 8, 7});
    kvdw();
    EXPECT_NEAR(vdwpair.rad[1][5], 3.56, 1e-6);
    EXPECT_NEAR(vdwpair.eps[1][5], 0.023, 1e-8);   // hydrogen: not divided
    EXPECT_NEAR(vdwpair.rad14[1][5], 3.56, 1e-6);
    EXPECT_NEAR(vdwpair.eps14[1][5], 0.023, 1e-8);
    EXPECT_NEAR(vdwpair.rad[7][8], 2.9, 1e-6);
    EXPECT_NEAR(vdwpair.eps[7][8], 0.6 / 1.5, 1e-7);
    EXPECT_NEAR(vdwpair.rad14[7][8], 1.7 + 1.8, 1e-6);   // combined
    EXPECT_NEAR(vdwpair.eps14[7][8], std::sqrt(0.07 * 0.08), 1e-7);
    EXPECT_NEAR(vdwpair.rad[7][9], 1.7 + 1.9, 1e-6);     // row not found
    EXPECT_NEAR(vdwpair.rad[5][9], 2.5, 1e-6);
    EXPECT_NEAR(vdwpair.eps[5][9], 0.3, 1e-7);
    EXPECT_NEAR(vdwpair.rad14[5][9], 1.5 + 1.9, 1e-6);
}

// With the hydrogen-bond term on, a pair whose first atom is a hydrogen-bond
// hydrogen and whose second atom carries a lone pair gets 0.25 less
// distance (1-4 distance unchanged); the type pair is settled by its first
// atom pair, so a later pair of the same types without lone pair changes
// nothing. Off, nothing is lowered.
TEST_F(Kvdw, HydrogenBondPairIsLoweredOnceByItsFirstAtomPair)
{
    for (int hb : {1, 0}) {
        SCOPED_TRACE(hb);
        ffchoice.ffparm = FF_MM3;
        set_words("R-MIN", "RADIUS", "ARITHMETIC", "GEOMETRIC");
        vdwprm[21].radius = 1.1f;
        vdwprm[6].radius = 1.8f;
        // 1 H(21)  2 O(6) bonded to 3 lone pair(20); 4 H(21) 5 O(6) bare.
        load_atoms({21, 6, 20, 21, 6}, {1, 8, 0, 1, 8});
        atoms[2].iat[0] = 3;
        atoms[2].bo[0] = 1;
        atoms[3].iat[0] = 2;
        atoms[3].bo[0] = 1;
        atoms[1].flags |= AF_HBH;
        atoms[4].flags |= AF_HBH;
        ffterms.use_hbond = hb;
        kvdw();
        EXPECT_NEAR(vdwpair.rad[21][6], hb ? 2.9 - 0.25 : 2.9, 1e-6);
        EXPECT_NEAR(vdwpair.rad14[21][6], 2.9, 1e-6);
        termfix::unload();
    }
}

// A coordinated bond to the lone pair does not count as a neighbour.
TEST_F(Kvdw, CoordinatedNeighbourDoesNotLowerThePair)
{
    ffchoice.ffparm = FF_MM3;
    set_words("R-MIN", "RADIUS", "ARITHMETIC", "GEOMETRIC");
    vdwprm[21].radius = 1.1f;
    vdwprm[6].radius = 1.8f;
    load_atoms({21, 6, 20}, {1, 8, 0});
    atoms[2].iat[0] = 3;
    atoms[2].bo[0] = 9;
    atoms[1].flags |= AF_HBH;
    ffterms.use_hbond = 1;
    kvdw();
    EXPECT_NEAR(vdwpair.rad[21][6], 2.9, 1e-6);
}

// MM3 hydrogen-bond type pairs from the pair rows in file order: a row whose
// first type is a hydrogen gives (first, second); one whose second type is a
// hydrogen gives (second, first), except the rows 1-5 and 1-36; rows of two
// heavy types give nothing; other force fields leave the list alone.
TEST_F(Kvdw, Mm3HydrogenBondTypePairs)
{
    ffchoice.ffparm = FF_MM3;
    for (int t : {5, 21, 23, 36})
        atomprm[t].atnum = 1;
    for (int t : {1, 6, 7, 8})
        atomprm[t].atnum = t == 1 ? 6 : t;
    auto add = [](int t1, int t2) {
        VdwPrPrm& p = vdwprprm.row[vdwprprm.count++];
        std::snprintf(p.key, sizeof p.key, "%3d%3d", t1, t2);
        p.t1 = t1;
        p.t2 = t2;
    };
    add(1, 5);
    add(1, 36);
    add(7, 21);
    add(21, 8);
    add(6, 7);
    add(6, 23);
    load_atoms({1, 6}, {6, 8});
    mm3hbtypes.n = 99;
    kvdw();
    ASSERT_EQ(mm3hbtypes.n, 3);
    EXPECT_EQ(mm3hbtypes.htype[0], 21);
    EXPECT_EQ(mm3hbtypes.partner[0], 7);
    EXPECT_EQ(mm3hbtypes.htype[1], 21);
    EXPECT_EQ(mm3hbtypes.partner[1], 8);
    EXPECT_EQ(mm3hbtypes.htype[2], 23);
    EXPECT_EQ(mm3hbtypes.partner[2], 6);

    ffchoice.ffparm = FF_MMFF94;
    mm3hbtypes.n = 99;
    kvdw();
    EXPECT_EQ(mm3hbtypes.n, 99);
}
