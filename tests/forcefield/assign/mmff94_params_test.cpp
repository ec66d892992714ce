// MMFF94 bonded parameters of molecules of Halgren's validation suite (the
// copies in tests/data/assign, with the constants of the suite's reference
// listing) from reading, typing, the interaction lists and the parameter
// steps, each constant to the listing's three decimals. The whole suite is
// compared by tests/tools/mmff94_params.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "forcefield/assign/angleprm.h"
#include "forcefield/assign/assign.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/assign/crossprm.h"
#include "forcefield/assign/torsprm.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/scratch_dir.h"
#include "support/calc_setup.h"

namespace {

struct RefLine {
    std::string kind;
    std::vector<int> atoms;
    std::vector<double> values;
};

std::map<std::string, std::vector<RefLine>> read_refs(const std::string& path, std::vector<std::string>& order)
{
    std::map<std::string, std::vector<RefLine>> refs;
    std::ifstream f(path);
    std::string line, current;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        std::string kind;
        in >> kind;
        if (kind == "MOL") {
            in >> current;
            order.push_back(current);
            continue;
        }
        const int natoms = kind == "bond" ? 2 : (kind == "angle" || kind == "strbnd") ? 3 : 4;
        RefLine r;
        r.kind = kind;
        for (int i = 0; i < natoms; ++i) {
            int a = 0;
            in >> a;
            r.atoms.push_back(a);
        }
        double v;
        while (in >> v)
            r.values.push_back(v);
        refs[current].push_back(r);
    }
    return refs;
}

bool same3(double got, double ref) { return std::fabs(got - ref) <= 0.0005 + 1e-6; }

// The constants the steps gave the current structure, in the reference's
// form: "kind a b ..." -> values.
std::map<std::string, std::vector<double>> assigned()
{
    std::map<std::string, std::vector<double>> out;
    auto key = [](const std::string& kind, std::vector<int> a) {
        std::string s = kind;
        for (int x : a)
            s += " " + std::to_string(x);
        return s;
    };
    for (int e = 0; e < ffbonds.nffbond; ++e)
        out[key("bond", {ffbonds.b[e][0], ffbonds.b[e][1]})] = {bond_k[e], bond_r0[e]};
    for (int e = 0; e < angles.nangle; ++e) {
        auto u = static_cast<std::size_t>(e);
        int a = angles.a[e][0], c = angles.a[e][1], b = angles.a[e][2];
        if (a > b)
            std::swap(a, b);
        if (angle_kind[u] == ANGLE_FOURIER)   // linear: 143.9325 ka (1 + cos theta) as a Fourier series
            out[key("angle", {a, c, b})] = {angle_fourier_k[u] * 0.021922 / 143.9325, 180.0};
        else
            out[key("angle", {a, c, b})] = {angle_k[u], angle_theta0[u]};
        if (angles.angle_oop[u] != 0)
            out[key("oop", {a, c, b, angles.a[e][3]})] = {angle_oop_k[u]};
    }
    for (int e = 0; e < nstrbnd; ++e) {
        const StrBnd& s = strbnds[static_cast<std::size_t>(e)];
        const int a = angles.a[s.angle][0], c = angles.a[s.angle][1], b = angles.a[s.angle][2];
        out[key("strbnd", {a, c, b})] = {strbnd_k1[static_cast<std::size_t>(e)]};
        out[key("strbnd", {b, c, a})] = {strbnd_k2[static_cast<std::size_t>(e)]};
    }
    for (int e = 0; e < ntors; ++e) {
        auto u = static_cast<std::size_t>(e);
        std::vector<int> t = {torsions[e][0], torsions[e][1], torsions[e][2], torsions[e][3]};
        std::vector<int> r = {t[3], t[2], t[1], t[0]};
        out[key("torsion", r < t ? r : t)] = {torsion_v[0][u], torsion_v[1][u], torsion_v[2][u]};
    }
    return out;
}

// Reads every record of dir + sdf under MMFF94 and compares its constants
// with the lines of dir + ref; returns the count compared per kind.
std::map<std::string, int> compare_with_reference(const std::string& dir, const std::string& sdf,
                                                  const std::string& ref, std::size_t nmol)
{
    std::vector<std::string> order;
    auto refs = read_refs(dir + ref, order);
    EXPECT_EQ(order.size(), nmol);

    headless::clear();
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    load_ff_params(FF_QFX);   // the readers make atoms from the QFX types
    copy_qfx_types();
    load_ff_params(FF_MMFF94);
    EXPECT_EQ(ffchoice.ffparm, FF_MMFF94);

    std::map<std::string, int> compared;
    std::vector<std::string> wrong;
    for (std::size_t n = 0; n < order.size(); ++n) {
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", (dir + sdf).c_str());
        EXPECT_EQ(read_sdf(static_cast<int>(n) + 1, 0), 1) << order[n];
        type_atoms();
        EXPECT_EQ(set_up_bonded(), "") << order[n];
        const auto got = assigned();
        for (const RefLine& r : refs[order[n]]) {
            std::string k = r.kind;
            for (int a : r.atoms)
                k += " " + std::to_string(a);
            auto it = got.find(k);
            std::vector<double> g = it != got.end() ? it->second : std::vector<double>(r.values.size(), 0.0);
            bool ok = it != got.end() || r.kind == "oop" || r.kind == "strbnd";   // no term = constant 0
            for (std::size_t v = 0; v < r.values.size() && ok; ++v)
                ok = v < g.size() && same3(g[v], r.values[v]);
            ++compared[r.kind];
            if (!ok && wrong.size() < 20) {
                std::string s = order[n] + " " + k + " got";
                for (double x : g)
                    s += " " + std::to_string(x);
                wrong.push_back(s);
            }
        }
        free_calc_arrays();
    }
    for (const auto& w : wrong)
        ADD_FAILURE() << w;
    clear_parameters();
    empty_structure_tables();
    return compared;
}

} // namespace

// Molecules outside the suite (1,1-diphenylethylene and drug-like screening
// compounds) whose angles take MMFF94's step-down: a vinyl centre between two
// aryl carbons, sulfonamide and sulfonyl nitrogens, an amine nitrogen on a
// heteroaryl ring, an amidinium nitrogen, the furanone ring carbons. Each
// angle and stretch-bend constant equals RDKit's MMFF94
// (tests/tools/mmff94_stepdown_refs.py).
TEST(Mmff94Params, HeldOutMoleculesGetRdkitsAngleConstants)
{
    const auto compared =
        compare_with_reference(std::string(VX_TEST_DATA) + "/assign/", "mmff94_heldout.sdf", "mmff94_heldout.ref", 8);
    EXPECT_EQ(compared.at("angle"), 453);
    EXPECT_EQ(compared.at("strbnd"), 904);
}

// Held-out drug-like molecules whose torsions or types once differed from
// RDKit's MMFF94, one or two of each kind, and two small molecules made from
// SMILES: five-ring torsions about a single bond next to a delocalised one
// (a methylene lactone, a cyclopentenone, a thiazolinone), which take the
// delocalised-outer-bond rows before the five-ring ones; N-N single bonds
// between two pi lone pairs (a sulfonyl hydrazide, an N-sulfonylamino
// pyrrole), which have no torsion term; hydrazone amino nitrogens in rings
// (a pyrazoline, an N-amino piperazine), typed with the amide nitrogens,
// and a thiohydrazonate's, which stays an amine; pyrene, whose ring drawn
// with two double bonds of its own is aromatic; an N-acyl sulfilimine
// nitrogen, the ylide's anionic nitrogen; a cyclopropyl pyrazole and
// acetyltrimethylsilane, whose bonds between a saturated and an sp2 atom
// have no row and no torsion term; fluoranthene, whose bonds closing the
// five-ring are delocalised single bonds. Every angle, stretch-bend and
// torsion constant equals RDKit's
// (tests/tools/mmff94_stepdown_refs.py heldout.sdf mmff94_heldout_torsions.sdf
// mmff94_heldout_torsions.ref --torsions --pick WEHI-0011865,WEHI-0013381,
// WEHI-0043848,WEHI-0046102,WEHI-0059249,WEHI-0076560,WEHI-0042844,
// WEHI-0049132 --smiles "N-sulfonylaminopyrrole=CS(=O)(=O)Nn1cccc1,
// thiohydrazonate=CSC(C)=NNC,cyclopropylpyrazole=Cn1ccc(C2CC2)n1,
// acetyltrimethylsilane=C[Si](C)(C)C(C)=O,
// fluoranthene=c1ccc2c(c1)-c1cccc3cccc-2c13", heldout.sdf from
// heldout_druglike.py).
TEST(Mmff94Params, HeldOutMoleculesGetRdkitsTorsionConstants)
{
    const auto compared = compare_with_reference(std::string(VX_TEST_DATA) + "/assign/", "mmff94_heldout_torsions.sdf",
                                                 "mmff94_heldout_torsions.ref", 13);
    EXPECT_EQ(compared.at("angle"), 664);
    EXPECT_EQ(compared.at("strbnd"), 1322);
    EXPECT_EQ(compared.at("torsion"), 939);
}

// Single bonds between two sp2 atoms, neither with a pi lone pair, that no
// torsion row serves, so that MMFF94's rule makes their V2: 1.8 between two
// atoms of full double bonds (an N-aryl sydnone's and an N-phenyl iminium's
// N-C, a dienyl iminium's and a vinyl amidinium's C-C, and the ring-to-
// carboxylate C-C of a thiophene carboxylate), 4.8
// where one of them shares its multiple bond and is not carbon with carbon
// (a vinyl pyridinium's C-N+). The rule gave 3.6 to all. Most of these
// torsions are planar, where V2 adds nothing to the energy: the constants are
// compared. Every angle, stretch-bend and torsion constant equals RDKit's
// (tests/tools/mmff94_stepdown_refs.py
// mmff94_sydnone_N_aryl_torsion_V2_3.6_rdkit_1.8.sdf (WEHI-0057925 of the
// held-out set heldout_druglike.py --wehi-row 5) mmff94_sp2_single_torsions.sdf
// mmff94_sp2_single_torsions.ref --torsions --smiles
// "N-phenyliminium=C=[N+](C)c1ccccc1,dienyliminium=C=C[N+](C)=CC,
// vinylpyridinium=C=C[n+]1ccccc1,vinylamidinium=C=CC(N)=[N+](C)C,
// thiophenecarboxylate=O=C([O-])c1cccs1").
TEST(Mmff94Params, RuleTorsionsOfSingleBondsBetweenSp2AtomsAreRdkits)
{
    const auto compared = compare_with_reference(std::string(VX_TEST_DATA) + "/assign/",
                                                 "mmff94_sp2_single_torsions.sdf", "mmff94_sp2_single_torsions.ref", 6);
    EXPECT_EQ(compared.at("angle"), 159);
    EXPECT_EQ(compared.at("strbnd"), 318);
    EXPECT_EQ(compared.at("torsion"), 193);
}

TEST(Mmff94Params, SuiteMoleculesGetTheReferenceConstants)
{
    auto compared = compare_with_reference(std::string(VX_TEST_DATA) + "/assign/", "mmff94_params.sdf",
                                           "mmff94_params.ref", 36);
    // Every listed interaction of the fixtures was compared.
    EXPECT_EQ(compared["bond"], 526);
    EXPECT_EQ(compared["angle"], 832);
    EXPECT_EQ(compared["strbnd"], 1632);
    EXPECT_EQ(compared["oop"], 426);
    EXPECT_EQ(compared["torsion"], 1064);
}

// A linear centre (the nitrile carbon of acetonitrile) bends by the Fourier
// form, 1 + cos theta; it has no stretch-bend, while the angles at the
// methyl carbon have theirs.
TEST(Mmff94Params, LinearCentreHasNoStretchBend)
{
    const vxtest::ScratchDir dir("linear");
    const std::string sdf = dir.write("acetonitrile.sdf",
        "acetonitrile\n  test\n\n"
        "  6  5  0  0  0  0  0  0  0  0999 V2000\n"
        "   -1.4600    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "    1.1600    0.0000    0.0000 N   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "   -1.8300    1.0300    0.1000 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "   -1.8300   -0.4300   -0.9500 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "   -1.8300   -0.6000    0.8300 H   0  0  0  0  0  0  0  0  0  0  0  0\n"
        "  1  2  1  0\n  2  3  3  0\n  1  4  1  0\n  1  5  1  0\n  1  6  1  0\n"
        "M  END\n$$$$\n");
    headless::clear();
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    load_ff_params(FF_QFX);
    copy_qfx_types();
    load_ff_params(FF_MMFF94);
    empty_structure_tables();
    indir[0] = '\0';
    std::snprintf(inname, sizeof inname, "%s", sdf.c_str());
    ASSERT_EQ(read_sdf(1, 0), 1);
    type_atoms();
    ASSERT_EQ(set_up_bonded(), "");
    int linear_angles = 0, methyl_strbnds = 0;
    for (int i = 0; i < angles.nangle; ++i)
        if (angles.a[i][1] == 2)
            linear_angles += angle_kind[static_cast<std::size_t>(i)] == ANGLE_FOURIER;
    for (int e = 0; e < nstrbnd; ++e) {
        const int centre = angles.a[strbnds[static_cast<std::size_t>(e)].angle][1];
        EXPECT_NE(centre, 2) << "stretch-bend on the linear centre";
        methyl_strbnds += centre == 1;
    }
    EXPECT_EQ(linear_angles, 1);
    EXPECT_EQ(methyl_strbnds, 6);   // three H-C-C and three H-C-H
    free_calc_arrays();
    clear_parameters();
    empty_structure_tables();
}
