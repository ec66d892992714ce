// Molecules off the beaten track through the whole set-up: MMFF94's rules
// for interactions without a table row against RDKit (which implements
// them), carbon dioxide's typing, OPLS-UA's sp, alkene and halogen types,
// the C(sp)=O bond length, OPLS-AA's nitro charges, perchlorate's chlorine
// as an angle centre, the Hessian of straight X-C#C-H units in any
// orientation, and Gasteiger charges with a force field whose own
// electrostatics are bond dipoles; OPLS-AA's cumulated centres, sp-sp single
// bonds and azides.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/minimize.h"
#include "calc/setup.h"
#include "calc/terms.h"
#include "forcefield/assign/bondprm.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/terms/edd.h"
#include "forcefield/terms/elj.h"
#include "forcefield/terms/eqqewald.h"
#include "forcefield/terms/pairloop.h"
#include "forcefield/typing/typing.h"
#include "files/newstructure.h"
#include "formats/sdf.h"
#include "formats/vrx.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "support/fdcheck.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "support/sdf_fixture.h"
#include "support/termfixture.h"
#include "support/calc_setup.h"

namespace {

const std::string TERMS_DIR = std::string(VX_TEST_DATA) + "/forcefield/terms/";
const std::string RULES_SDF = TERMS_DIR + "mmff94_rules.sdf";
const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";

struct MAtom {
    const char* el;
    double x, y, z;
};
struct MBond {
    int a, b, order;
};

// An SD file of one molecule (V2000).
std::string sdf_text(const char* name, const std::vector<MAtom>& at, const std::vector<MBond>& bonds,
                     const char* props = "")
{
    std::string s = std::string(name) + "\n  test\n\n";
    char line[128];
    std::snprintf(line, sizeof line, "%3d%3d  0  0  0  0  0  0  0  0999 V2000\n", static_cast<int>(at.size()),
                  static_cast<int>(bonds.size()));
    s += line;
    for (const MAtom& a : at) {
        std::snprintf(line, sizeof line, "%10.4f%10.4f%10.4f %-3s 0  0  0  0  0  0  0  0  0  0  0  0\n", a.x, a.y,
                      a.z, a.el);
        s += line;
    }
    for (const MBond& b : bonds) {
        std::snprintf(line, sizeof line, "%3d%3d%3d  0  0  0  0\n", b.a, b.b, b.order);
        s += line;
    }
    return s + props + "M  END\n$$$$\n";
}

std::string trimmed(const char* s)
{
    std::string t(s);
    return t.substr(0, t.find_last_not_of(' ') + 1);
}

class FfBreadth : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        load_ff_params(FF_QFX);
        copy_qfx_types();
        quietflag = 1;
    }
    void TearDown() override
    {
        end_calculation();
        StateTest::TearDown();
    }

    // Record n of an SD file, read and typed as File Open does.
    void read(const std::string& path, int n)
    {
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", path.c_str());
        ASSERT_EQ(read_sdf(n, 0), 1);
        type_atoms();
        headless::clear();
    }
    void read_text(const std::string& text)
    {
        const std::string path = work_.file("molecule.sdf");
        std::ofstream(path) << text;
        read(path, 1);
    }
    bool voran_err_exists() const { return std::filesystem::exists(work_.file("voran.err")); }
    std::string voran_err_text() const
    {
        std::ifstream in(work_.file("voran.err"));
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static double dist(int a, int b)
    {
        return std::sqrt((atoms[a].x - atoms[b].x) * (atoms[a].x - atoms[b].x) +
                         (atoms[a].y - atoms[b].y) * (atoms[a].y - atoms[b].y) +
                         (atoms[a].z - atoms[b].z) * (atoms[a].z - atoms[b].z));
    }

    vxtest::ScratchDir work_{"ffbreadth"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
    vxtest::SavedValue<int> keep_gasteiger_{gasteiger};
};

double Energies::*const SLOTS[5] = {&Energies::str, &Energies::bnd, &Energies::strbnd, &Energies::oop,
                                    &Energies::tor};
const char* const TERMS[5] = {"bond", "angle", "strbnd", "oop", "torsion"};

// The records of Halgren's suite that need MMFF94's rules (bond lengths by
// Schomaker-Stevenson and force constants by Badger's rule, angle constants
// from the element constants, default reference angles, default torsions)
// and molecules off the suite that need them (carbon dioxide, cyanogen,
// allene, silicon, phosphorus, sulfur and halogen compounds): every one sets
// up without a missing row, and each bonded term and the gradient are RDKit's.
TEST_F(FfBreadth, Mmff94RulesForMissingRowsAreRdkits)
{
    const std::map<std::string, vxtest::Mmff94EnergyRef> refs =
        vxtest::read_mmff94_energy_refs(TERMS_DIR + "mmff94_rules.ref");
    const std::vector<std::vector<double>> coords = vxtest::read_sdf_coords(RULES_SDF);
    ASSERT_GE(coords.size(), 20u);
    for (int n = 1; n <= static_cast<int>(coords.size()); ++n) {
        load_ff_params(FF_MMFF94);
        read(RULES_SDF, n);
        const std::string name = trimmed(title);
        SCOPED_TRACE(name);
        ffchoice.ffsel = FF_MMFF94;
        ASSERT_EQ(run_setup(), 1);
        EXPECT_FALSE(voran_err_exists()) << "a missing row";
        const auto it = refs.find(name);
        ASSERT_NE(it, refs.end());
        ASSERT_EQ(3 * (natom + 1), static_cast<int>(coords[n - 1].size()));
        for (int i = 1; i <= natom; ++i) {
            atoms[i].x = coords[n - 1][3 * i];
            atoms[i].y = coords[n - 1][3 * i + 1];
            atoms[i].z = coords[n - 1][3 * i + 2];
        }
        compute_energy();
        compute_gradient();
        for (int t = 0; t < 5; ++t) {
            const double want = t == 1 ? it->second.halgren_angle : it->second.rdkit[t];
            EXPECT_LE(std::fabs(energies.*SLOTS[t] - want), 1e-4 + 1e-5 * std::fabs(want)) << TERMS[t];
        }
        const std::vector<double>& g = it->second.gradient;
        ASSERT_EQ(static_cast<int>(g.size()), 3 * natom);
        double gmax = 0.0, gdiff = 0.0;
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c) {
                gmax = std::max(gmax, std::fabs(g[3 * (i - 1) + c]));
                const double bonded = gradients.gstr[i][c] + gradients.gbnd[i][c] + gradients.gstrbnd[i][c] +
                                      gradients.goop[i][c] + gradients.gtor[i][c];
                gdiff = std::max(gdiff, std::fabs(bonded - g[3 * (i - 1) + c]));
            }
        EXPECT_LE(gdiff, 1e-4 + 2e-5 * gmax);
        end_calculation();
    }
}

// Carbon dioxide's oxygens are carbonyl oxygens (each carbon neighbour has
// two double bonds), not the carboxylate ones a carbon with two oxygens
// otherwise suggests; a carboxylate keeps its type.
TEST_F(FfBreadth, CarbonDioxideOxygensAreCarbonyls)
{
    read_text(sdf_text("co2", {{"O", -1.16, 0, 0}, {"C", 0, 0, 0.0}, {"O", 1.16, 0, 0}}, {{1, 2, 2}, {2, 3, 2}}));
    EXPECT_EQ(atoms[1].type_qfx, 7);
    EXPECT_EQ(atoms[3].type_qfx, 7);
    read_text(sdf_text("formate", {{"O", -1.1, 0.6, 0}, {"C", 0, 0, 0.1}, {"O", 1.1, 0.6, 0}, {"H", 0, -1.1, 0}},
                       {{1, 2, 2}, {2, 3, 1}, {2, 4, 1}}, "M  CHG  1   3  -1\n"));
    EXPECT_EQ(atoms[1].type_qfx, 66);
    EXPECT_EQ(atoms[3].type_qfx, 66);
}

// An isonitrile drawn R-N+#C- has all its atoms: its carbon's three bonds
// are not taken for missing hydrogens (which handed the whole molecule to
// the hydrogen-adding typing, N as an ammonium, MMFF94 34, C as an sp
// carbon, 4). Halgren's listing types KINTUW and ZZZIZA01 N 61, C 60.
TEST_F(FfBreadth, IsonitrileCarbonIsNotTakenForMissingHydrogens)
{
    const std::string methyl_isocyanide =
        sdf_text("methyl isocyanide",
                 {{"C", 0, 0, 0}, {"N", 1.42, 0, 0}, {"C", 2.59, 0, 0}, {"H", -0.36, 1.03, 0},
                  {"H", -0.36, -0.51, 0.89}, {"H", -0.36, -0.51, -0.89}},
                 {{1, 2, 1}, {2, 3, 3}, {1, 4, 1}, {1, 5, 1}, {1, 6, 1}}, "M  CHG  2   2   1   3  -1\n");
    load_ff_params(FF_MMFF94);
    read_text(methyl_isocyanide);
    EXPECT_EQ(atoms[2].type_mmff, 61);
    EXPECT_EQ(atoms[3].type_mmff, 60);
    load_ff_params(FF_QFX);
    read_text(methyl_isocyanide);
    EXPECT_EQ(atoms[2].type_qfx, 68);
    EXPECT_EQ(atoms[3].type_qfx, 4);
}

// Under OPLS-UA every alkyne, nitrile, cumulated (allene, ketene) and
// alkene carbon and every halogen has a united-atom type with its rows: the
// molecules set up with no missing row, minimize, and their heavy-atom bonds
// come within 0.05 A of MMFF94's (the fixture holds RDKit's MMFF94 minima,
// tests/tools/oplsua_breadth_set.py). Alkene double bonds were given the
// 1.526 A of a single bond before.
TEST_F(FfBreadth, OplsUaTypesSpCarbonsAlkenesAndHalogens)
{
    const std::string path = std::string(VX_TEST_DATA) + "/forcefield/oplsua_breadth.sdf";
    const std::vector<std::vector<double>> coords = vxtest::read_sdf_coords(path);
    ASSERT_EQ(coords.size(), 20u);
    for (int n = 1; n <= static_cast<int>(coords.size()); ++n) {
        load_ff_params(FF_OPLSUA);
        read(path, n);
        SCOPED_TRACE(trimmed(title));
        ffchoice.ffsel = FF_OPLSUA;
        ASSERT_EQ(run_setup(), 1);
        if (voran_err_exists()) {
            std::ifstream err(work_.file("voran.err"));
            for (std::string line; std::getline(err, line);)
                EXPECT_EQ(line.find("missing"), std::string::npos) << line;
        }
        const std::vector<double>& ref = coords[static_cast<std::size_t>(n - 1)];
        auto length = [](double ax, double ay, double az, double bx, double by, double bz) {
            return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by) + (az - bz) * (az - bz));
        };
        const MinResult r = minimize_structure(min_settings());
        EXPECT_TRUE(r.converged);
        int heavy_bonds = 0;
        for (int i = 1; i <= natom; ++i)
            for (int k = 0; k < MAXIAT; ++k) {
                const int j = atoms[i].iat[k];
                if (j <= i || atoms[i].atnum <= 1 || atoms[j].atnum <= 1)
                    continue;
                ASSERT_LT(static_cast<std::size_t>(3 * j + 2), ref.size());
                const double want = length(ref[3 * i], ref[3 * i + 1], ref[3 * i + 2], ref[3 * j], ref[3 * j + 1],
                                           ref[3 * j + 2]);
                const double got = length(atoms[i].x, atoms[i].y, atoms[i].z, atoms[j].x, atoms[j].y, atoms[j].z);
                EXPECT_NEAR(got, want, 0.05) << i << "-" << j;
                ++heavy_bonds;
            }
        EXPECT_GT(heavy_bonds, 0);
        end_calculation();
    }
}

// The C(sp)=O bond of carbon dioxide and ketene minimizes to the observed
// 1.160 A (gas-phase r_e of both, NIST CCCBDB) within 0.02 A under QFX,
// MM2-Test, MM3 and OPLS-AA (QFX's row was an ether analogue's 1.355 A,
// MM2-Test's a carbonyl's 1.208 A, OPLS-AA's 1.364 A and, for carbon
// dioxide, 1.25 A).
TEST_F(FfBreadth, CumulatedCarbonOxygenBondsHaveTheirObservedLength)
{
    const std::string co2 =
        sdf_text("carbon dioxide", {{"O", -1.25, 0, 0}, {"C", 0, 0, 0.02}, {"O", 1.25, 0, 0}}, {{1, 2, 2}, {2, 3, 2}});
    const std::string ketene = sdf_text(
        "ketene", {{"C", 0, 0, 0}, {"C", 1.31, 0, 0.03}, {"O", 2.52, 0, 0}, {"H", -0.55, 0.94, 0}, {"H", -0.55, -0.94, 0}},
        {{1, 2, 2}, {2, 3, 2}, {1, 4, 1}, {1, 5, 1}});
    struct Case {
        const std::string* text;
        int c, o;
    } cases[] = {{&co2, 2, 1}, {&co2, 2, 3}, {&ketene, 2, 3}};
    for (int ff : {FF_QFX, FF_MM2TEST, FF_MM3, FF_OPLSAA}) {
        for (const Case& c : cases) {
            load_ff_params(FF_QFX);
            copy_qfx_types();
            read_text(*c.text);
            SCOPED_TRACE(trimmed(title) + (ff == FF_QFX       ? " QFX"
                                           : ff == FF_MM3     ? " MM3"
                                           : ff == FF_OPLSAA  ? " OPLS-AA"
                                                              : " MM2-Test"));
            ffchoice.ffsel = ff;
            ASSERT_EQ(run_setup(), 1);
            EXPECT_TRUE(minimize_structure(min_settings()).converged);
            const double dx = atoms[c.c].x - atoms[c.o].x, dy = atoms[c.c].y - atoms[c.o].y,
                         dz = atoms[c.c].z - atoms[c.o].z;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), 1.160, 0.02);
            end_calculation();
        }
    }
}

// OPLS-AA charges of nitroalkanes are GROMACS's (oplsaa.ff ffnonbonded.itp:
// nitrogen opls_760 0.54, oxygens opls_761 -0.37, the carbon opls_762 0.02 in
// nitromethane, opls_764 0.08 in nitroethane), whichever way the group is
// drawn, so each molecule is neutral; its nitrogen and double-bonded oxygen
// had no charge at all.
TEST_F(FfBreadth, NitroGroupsCarryOplsAaChargesAndAreNeutral)
{
    const std::vector<MAtom> nitromethane = {{"C", 0, 0, 0},       {"N", 1.49, 0, 0},          {"O", 2.09, 1.06, 0},
                                             {"O", 2.09, -1.06, 0}, {"H", -0.36, 1.03, 0},      {"H", -0.36, -0.51, 0.89},
                                             {"H", -0.36, -0.51, -0.89}};
    struct Case {
        const char* what;
        std::vector<MAtom> at;
        std::vector<MBond> bonds;
        const char* props;
        double carbon;
    } cases[] = {
        {"nitromethane N+(=O)O-",
         nitromethane,
         {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}},
         "M  CHG  2   2   1   4  -1\n",
         0.02},
        {"nitromethane O-N+=O",
         nitromethane,
         {{1, 2, 1}, {2, 3, 1}, {2, 4, 2}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}},
         "M  CHG  2   2   1   3  -1\n",
         0.02},
        {"nitromethane N(=O)=O",
         nitromethane,
         {{1, 2, 1}, {2, 3, 2}, {2, 4, 2}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}},
         "",
         0.02},
        {"nitroethane",
         {{"C", 0, 0, 0}, {"N", 1.49, 0, 0}, {"O", 2.09, 1.06, 0}, {"O", 2.09, -1.06, 0}, {"C", -0.52, 0, 1.42},
          {"H", -0.36, 1.03, -0.5}, {"H", -0.36, -1.03, -0.5}, {"H", -1.62, 0, 1.42}, {"H", -0.16, 0.89, 1.94},
          {"H", -0.16, -0.89, 1.94}},
         {{1, 2, 1}, {2, 3, 2}, {2, 4, 1}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}, {5, 8, 1}, {5, 9, 1}, {5, 10, 1}},
         "M  CHG  2   2   1   4  -1\n",
         0.08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load_ff_params(FF_OPLSAA);
        read_text(sdf_text(c.what, c.at, c.bonds, c.props));
        ffchoice.ffsel = FF_OPLSAA;
        ASSERT_EQ(run_setup(), 1);
        ASSERT_EQ(atoms[2].atnum, 7);
        EXPECT_NEAR(atoms[2].charge, 0.54, 1e-6);
        EXPECT_NEAR(atoms[3].charge, -0.37, 1e-6);
        EXPECT_NEAR(atoms[4].charge, -0.37, 1e-6);
        EXPECT_NEAR(atoms[1].charge, c.carbon, 1e-6);
        double total = 0.0;
        for (int i = 1; i <= natom; ++i)
            total += atoms[i].charge;
        EXPECT_NEAR(total, 0.0, 1e-5);
        end_calculation();
    }
}

// Nitro groups minimize planar under QFX and MM2-Test: the nitrogen is the
// planar nitro nitrogen (type 72, MM2's nitro rows) in nitroalkanes,
// nitroarenes, a nitrate and nitro drugs (RDKit-embedded, made by
// tests/tools/make_nitro_set.py), and in nitromethane drawn with two N=O
// bonds. Reference: gas-phase nitromethane, C-N 1.489, N-O 1.224 A,
// O-N-O 125.3 deg (microwave structure). Typed as an ammonium nitrogen
// (41), the group was pyramidal: 326-335 deg round N, O-N-O 106-110 deg.
TEST_F(FfBreadth, NitroGroupsArePlanarUnderQfxAndMm2Test)
{
    const std::string set = std::string(VX_TEST_DATA) + "/forcefield/nitro_set.sdf";
    const std::string drawn = sdf_text(
        "nitromethane N(=O)=O",
        {{"C", 0, 0, 0}, {"N", 1.49, 0, 0.2}, {"O", 2.09, 1.06, 0}, {"O", 2.09, -1.06, 0}, {"H", -0.36, 1.03, 0},
         {"H", -0.36, -0.51, 0.89}, {"H", -0.36, -0.51, -0.89}},
        {{1, 2, 1}, {2, 3, 2}, {2, 4, 2}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}});
    const int records = 9;   // nitromethane, 2-nitropropane, nitrobenzene, methyl nitrate, metronidazole,
                             // nitrofurantoin, chloramphenicol, nifedipine, nitrazepam
    auto angle = [](int a, int b, int c) {
        double d = 0.0, ra = 0.0, rc = 0.0;
        const double u[3] = {atoms[a].x - atoms[b].x, atoms[a].y - atoms[b].y, atoms[a].z - atoms[b].z};
        const double v[3] = {atoms[c].x - atoms[b].x, atoms[c].y - atoms[b].y, atoms[c].z - atoms[b].z};
        for (int k = 0; k < 3; ++k)
            d += u[k] * v[k], ra += u[k] * u[k], rc += v[k] * v[k];
        return std::acos(d / std::sqrt(ra * rc)) * 180.0 / 3.14159265358979323846;
    };
    auto heavy = [](int a) {
        std::vector<int> out;
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[a].iat[s] != 0 && atoms[a].type_qfx != 20 && atoms[atoms[a].iat[s]].type_qfx != 20)
                out.push_back(atoms[a].iat[s]);
        return out;
    };
    // Every record under QFX and MM2-Test; the drawing with two N=O under
    // MM3 as well, where its nitrogen was typed as an azide's straight
    // centre (nitromethane minimized to 424 kcal/mol). (MM3's charge-separated
    // nitro groups are planar but take O-N-O 118-119 deg from its estimated
    // rows of the oxygen types they get.)
    std::vector<std::pair<int, int>> runs;
    for (int ff : {FF_QFX, FF_MM2TEST})
        for (int n = 1; n <= records + 1; ++n)
            runs.emplace_back(ff, n);
    runs.emplace_back(FF_MM3, records + 1);
    for (const auto& [ff, n] : runs) {
        {
            load_ff_params(FF_QFX);
            copy_qfx_types();
            if (n <= records)
                read(set, n);
            else
                read_text(drawn);
            SCOPED_TRACE(trimmed(title) + (ff == FF_QFX ? " QFX" : ff == FF_MM3 ? " MM3" : " MM2-Test"));
            ffchoice.ffsel = ff;
            ASSERT_EQ(run_setup(), 1);
            EXPECT_TRUE(minimize_structure(min_settings()).converged);
            int groups = 0;
            for (int i = 1; i <= natom; ++i) {
                const std::vector<int> nb = heavy(i);
                if (atoms[i].atnum != 7 || nb.size() != 3)
                    continue;
                std::vector<int> o, other;
                for (int x : nb)
                    (atoms[x].atnum == 8 && heavy(x).size() == 1 ? o : other).push_back(x);
                if (o.size() != 2)
                    continue;
                ++groups;
                EXPECT_EQ(atoms[i].type_qfx, 72);
                const double sum = angle(nb[0], i, nb[1]) + angle(nb[0], i, nb[2]) + angle(nb[1], i, nb[2]);
                EXPECT_GE(sum, 358.5);
                EXPECT_NEAR(angle(o[0], i, o[1]), 125.3, 3.0);
                EXPECT_NEAR(dist(i, o[0]), 1.224, 0.01);
                EXPECT_NEAR(dist(i, o[1]), 1.224, 0.01);
                if (atoms[other[0]].atnum == 6)
                    EXPECT_NEAR(dist(i, other[0]), 1.489, 0.03);
            }
            EXPECT_EQ(groups, 1);
            end_calculation();
        }
    }
}

// The chlorine of perchlorate is an angle centre under QFX, MM2-Test and MM3
// (its O-Cl-O angles had no row, and drawn with Cl=O double bonds its Cl=O
// bond none, so the ion was refused): drawn Cl3+ with four O- as Halgren's
// suite draws it, or with three Cl=O, it sets up and minimizes to a
// tetrahedron.
TEST_F(FfBreadth, PerchlorateChlorineIsATetrahedralCentre)
{
    const std::vector<MAtom> at = {
        {"Cl", 0, 0, 0.05}, {"O", 0.83, 0.83, 0.83}, {"O", -0.9, -0.8, 0.83}, {"O", -0.83, 0.83, -0.83},
        {"O", 0.83, -0.83, -0.8}};
    const std::string drawings[] = {
        sdf_text("perchlorate Cl3+ (O-)4", at, {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}},
                 "M  CHG  5   1   3   2  -1   3  -1   4  -1   5  -1\n"),
        sdf_text("perchlorate (Cl=O)3 O-", at, {{1, 2, 2}, {1, 3, 2}, {1, 4, 2}, {1, 5, 1}}, "M  CHG  1   5  -1\n"),
    };
    for (const std::string& text : drawings)
        for (int ff : {FF_QFX, FF_MM2TEST, FF_MM3}) {
            load_ff_params(FF_QFX);
            copy_qfx_types();
            read_text(text);
            SCOPED_TRACE(trimmed(title) + (ff == FF_QFX ? " QFX" : ff == FF_MM3 ? " MM3" : " MM2-Test"));
            ffchoice.ffsel = ff;
            ASSERT_EQ(run_setup(), 1);
            EXPECT_TRUE(minimize_structure(min_settings()).converged);
            for (int a = 2; a <= 5; ++a)
                for (int b = a + 1; b <= 5; ++b) {
                    double d = 0.0, ra = 0.0, rb = 0.0;
                    const double u[3] = {atoms[a].x - atoms[1].x, atoms[a].y - atoms[1].y, atoms[a].z - atoms[1].z};
                    const double v[3] = {atoms[b].x - atoms[1].x, atoms[b].y - atoms[1].y, atoms[b].z - atoms[1].z};
                    for (int k = 0; k < 3; ++k)
                        d += u[k] * v[k], ra += u[k] * u[k], rb += v[k] * v[k];
                    EXPECT_NEAR(std::acos(d / std::sqrt(ra * rb)) * 180.0 / 3.14159265358979323846, 109.47, 1.0)
                        << a << "-1-" << b;
                }
            end_calculation();
        }
}

// Orthonormal frame (u along the molecular axis).
struct Frame {
    std::array<double, 3> u, v, w;
};

Frame frame_along(std::array<double, 3> u)
{
    const double n = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (double& c : u)
        c /= n;
    std::array<double, 3> t = std::fabs(u[0]) < 0.9 ? std::array<double, 3>{1, 0, 0} : std::array<double, 3>{0, 1, 0};
    std::array<double, 3> v = {u[1] * t[2] - u[2] * t[1], u[2] * t[0] - u[0] * t[2], u[0] * t[1] - u[1] * t[0]};
    const double m = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (double& c : v)
        c /= m;
    const std::array<double, 3> w = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    return {u, v, w};
}

// The Hessian of a straight X-C#C-H or X-C#N unit (reference angle 180
// degrees, or MMFF94's linear 1 + cos theta) is the derivative of the
// gradient at the straight geometry and next to it, along the axes and
// along a skew one: every row equals the central difference of the
// program's own gradient.
TEST_F(FfBreadth, StraightUnitsHaveTheHessianOfTheirGradientInAnyOrientation)
{
    // Local coordinates (along the axis, across it): the straight chain on
    // the axis, methyl hydrogens around it.
    struct LAtom {
        const char* el;
        double a, b, c;
    };
    struct Molecule {
        const char* name;
        std::vector<LAtom> at;
        std::vector<MBond> bonds;
        int bend;   // atom bent off the axis for the near-straight geometry
    };
    const double s = std::sqrt(3.0) / 2.0;
    const std::vector<Molecule> molecules = {
        {"acetylene", {{"H", -1.66, 0, 0}, {"C", -0.60, 0, 0}, {"C", 0.60, 0, 0}, {"H", 1.66, 0, 0}},
         {{1, 2, 1}, {2, 3, 3}, {3, 4, 1}}, 4},
        {"propyne",
         {{"C", -1.46, 0, 0}, {"C", 0.0, 0, 0}, {"C", 1.21, 0, 0}, {"H", 2.27, 0, 0}, {"H", -1.85, 1.03, 0},
          {"H", -1.85, -0.515, 1.03 * s}, {"H", -1.85, -0.515, -1.03 * s}},
         {{1, 2, 1}, {2, 3, 3}, {3, 4, 1}, {1, 5, 1}, {1, 6, 1}, {1, 7, 1}}, 4},
        {"acetonitrile",
         {{"C", -1.46, 0, 0}, {"C", 0.0, 0, 0}, {"N", 1.16, 0, 0}, {"H", -1.85, 1.03, 0},
          {"H", -1.85, -0.515, 1.03 * s}, {"H", -1.85, -0.515, -1.03 * s}},
         {{1, 2, 1}, {2, 3, 3}, {1, 4, 1}, {1, 5, 1}, {1, 6, 1}}, 3},
    };
    const std::array<double, 3> axes[] = {{1, 0, 0}, {0, 0, 1}, {1, 1, 1}, {0.3, -0.8, 0.52}};
    const int ffs[] = {FF_QFX, FF_MM3, FF_MMFF94};
    auto grad = [](const fdcheck::Coords& x, fdcheck::Coords& g) {
        termfix::put(x);
        const double e = terms_gradient();
        termfix::copy_rows(gradients.g, g);
        return e;
    };
    auto hess = [](const fdcheck::Coords& x, int i, std::array<fdcheck::Coords, 3>& rows) {
        termfix::put(x);
        terms_hessian_row(i);
        termfix::copy_hess_rows(rows);
    };
    for (int ff : ffs)
        for (const Molecule& m : molecules)
            for (const auto& axis : axes)
                for (double bent : {0.0, 0.02}) {
                    SCOPED_TRACE(std::string(m.name) + " ff " + std::to_string(ff) + " axis " +
                                 std::to_string(axis[0]) + "," + std::to_string(axis[1]) + "," +
                                 std::to_string(axis[2]) + (bent != 0.0 ? " near straight" : " straight"));
                    const Frame f = frame_along(axis);
                    // The molecule is read and typed in one place; its
                    // coordinates are set afterwards at full precision.
                    load_ff_params(FF_QFX);
                    copy_qfx_types();
                    std::vector<MAtom> flat;
                    for (const LAtom& l : m.at)
                        flat.push_back({l.el, l.a, l.b + 0.01, l.c + 0.2});
                    read_text(sdf_text(m.name, flat, m.bonds));
                    for (int i = 1; i <= natom; ++i) {
                        const LAtom& l = m.at[static_cast<std::size_t>(i - 1)];
                        const double b = l.b + (i == m.bend ? bent : 0.0);
                        atoms[i].x = 3.0 + l.a * f.u[0] + b * f.v[0] + l.c * f.w[0];
                        atoms[i].y = -2.0 + l.a * f.u[1] + b * f.v[1] + l.c * f.w[1];
                        atoms[i].z = 1.0 + l.a * f.u[2] + b * f.v[2] + l.c * f.w[2];
                    }
                    ffchoice.ffsel = ff;
                    ASSERT_EQ(run_setup(), 1);
                    const fdcheck::Coords x = termfix::coords();
                    const fdcheck::Mismatch h = fdcheck::hessian_vs_gradient(x, grad, hess, 1e-5);
                    EXPECT_LT(h.max_rel, 2e-5) << h.where() << " max abs " << h.max_abs << " scale " << h.scale;
                    end_calculation();
                }
}

// Gasteiger charges take the place of a force field's bond dipoles: under
// MM3 and QFX with bond dipoles the charges interact through the charge
// term, exactly as they do when the force field is set to charges.
TEST_F(FfBreadth, GasteigerChargesReplaceBondDipoles)
{
    const double r = 1.39, h = 2.47;
    std::vector<MAtom> at;
    std::vector<MBond> bonds;
    for (int k = 0; k < 6; ++k) {
        const double t = k * 3.14159265358979323846 / 3.0;
        at.push_back({"C", r * std::cos(t), r * std::sin(t), 0.05 * (k % 2)});
    }
    for (int k = 0; k < 6; ++k) {
        const double t = k * 3.14159265358979323846 / 3.0;
        at.push_back({"H", h * std::cos(t), h * std::sin(t), 0.3});
        bonds.push_back({k + 1, (k + 1) % 6 + 1, k % 2 == 0 ? 2 : 1});
        bonds.push_back({k + 1, k + 7, 1});
    }
    for (int ff : {FF_MM3, FF_QFX}) {
        SCOPED_TRACE(ff == FF_MM3 ? "MM3" : "QFX");
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        read_text(sdf_text("benzene", at, bonds));
        ffchoice.ffsel = ff;
        gasteiger = 1;
        // MM3 always runs with bond dipoles; QFX is asked for them.
        ffchoice.elecmode = ELEC_DPDP;
        ASSERT_EQ(run_setup(), 1);
        ASSERT_EQ(ffterms.use_dipole, 1);
        ASSERT_EQ(ffterms.use_charge, 0);
        compute_energy();
        const double dipoles = energies.qq;
        EXPECT_NE(dipoles, 0.0);
        EXPECT_NEAR(dipoles, eqq(), 1e-9 * std::max(1.0, std::fabs(dipoles)));
        end_calculation();
        if (ff == FF_QFX) {
            ffchoice.elecmode = ELEC_QQ;
            ASSERT_EQ(run_setup(), 1);
            ASSERT_EQ(ffterms.use_charge, 1);
            compute_energy();
            EXPECT_NEAR(dipoles, energies.qq, 1e-9 * std::max(1.0, std::fabs(dipoles)));
            end_calculation();
        }
        gasteiger = 0;
        ffchoice.elecmode = ELEC_DPDP;
        set_ffterms();
    }
}

} // namespace

// Every organometallic template sets up under QFX. Bonds to a metal take the
// generalized metal rows of class 300, which the parameter file marks as
// estimated (ligand covalent radius + 1.26 A, k 2.0; metal-metal 2.52 A plus
// both metals' bonding radii less 2.52): voran.err names each one used and
// nothing else, and the lengths are the rule's.
TEST_F(FfBreadth, OrganometallicTemplatesSetUpWithTheEstimatedMetalRows)
{
    struct Want {
        int entry;
        int za, zb;      // atomic numbers of the bond's ends
        double r0;
    };
    const Want wants[] = {{1, 28, 17, 2.28}, {3, 28, 17, 2.28}, {5, 26, 6, 1.95},  {6, 26, 6, 1.95},
                          {8, 26, 26, 2.64}, {9, 27, 27, 2.52}, {9, 27, 6, 1.95},  {15, 26, 8, 1.92},
                          {15, 26, 7, 1.97}};
    int seen[std::size(wants)] = {};
    for (int entry = 1; entry <= 16; ++entry) {
        SCOPED_TRACE(entry);
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        empty_structure_tables();
        std::snprintf(indir, sizeof indir, "%s", DATA_DIR.c_str());
        std::snprintf(inname, sizeof inname, "%s", "orgmet.sst");
        ASSERT_EQ(VRXFIN(entry, 0), 1);
        show_status(type_atoms());
        std::filesystem::remove(work_.file("voran.err"));
        ffchoice.ffsel = FF_QFX;
        ASSERT_EQ(run_setup(), 1) << headless::last("error").text;
        int metal_bonds = 0;
        for (int e = 0; e < ffbonds.nffbond; ++e) {
            const int a = ffbonds.b[e][0], b = ffbonds.b[e][1];
            if (atoms[a].type < 300 && atoms[b].type < 300)
                continue;
            ++metal_bonds;
            EXPECT_DOUBLE_EQ(bond_k[static_cast<std::size_t>(e)], 2.0) << a << "-" << b;
            for (std::size_t k = 0; k < std::size(wants); ++k) {
                const Want& w = wants[k];
                if (w.entry == entry && ((atoms[a].atnum == w.za && atoms[b].atnum == w.zb) ||
                                         (atoms[a].atnum == w.zb && atoms[b].atnum == w.za))) {
                    EXPECT_NEAR(bond_r0[static_cast<std::size_t>(e)], w.r0, 1e-4) << a << "-" << b;
                    ++seen[k];
                }
            }
        }
        int estimated = 0;
        if (voran_err_exists()) {
            std::ifstream err(work_.file("voran.err"));
            for (std::string line; std::getline(err, line);)
                if (!line.empty()) {
                    EXPECT_EQ(line.rfind("Estimated bond parameters used for bond", 0), 0u) << line;
                    ++estimated;
                }
        }
        EXPECT_EQ(estimated, metal_bonds);
        terms_energy();
        EXPECT_TRUE(std::isfinite(energies.total));
        end_calculation();
        headless::clear();
    }
    for (std::size_t k = 0; k < std::size(wants); ++k)
        EXPECT_GT(seen[k], 0) << "entry " << wants[k].entry << ": no bond " << wants[k].za << "-" << wants[k].zb;
}

// OPLS-AA's cumulated C=C centres (allene, ketene), sp carbons single-bonded
// to each other (cyanogen, diynes) and azides: each takes its own type, sets
// up with no missing row, has the gradient of its energy, and minimizes to
// an unbroken structure near the reference. The allene and ketene C=C had an
// aryl-alkyne single bond's 1.451 A, cyanogen's C-C the triple bond's
// 1.21 A, and the azide's nitrogens were amine nitrogens bent to 109.5
// degrees. References (tests/tools/opls_cumulated_refs.py, which wrote the
// fixture from RDKit's MMFF94 minima): ASE's G2 structures (MP2/6-31G*),
// butadiyne's electron-diffraction C-C, RDKit's MMFF94 minimum for the
// azides. Cyanogen's G2 C-C is the source of the sp-sp row's length.
TEST_F(FfBreadth, OplsAaCumulatedCentresSpSpBondsAndAzidesKeepTheirShape)
{
    const std::string path = std::string(VX_TEST_DATA) + "/forcefield/opls_cumulated.sdf";
    struct Bond {
        int a, b;
        double ref;
    };
    struct Case {
        int record;
        const char* name;
        std::vector<std::pair<int, int>> types;   // atom, OPLS-AA type
        std::vector<Bond> bonds;
        std::vector<int> linear;                  // straight centres
        double straight = 179.0;                  // degrees a straight centre keeps at least
    };
    const std::vector<Case> cases = {
        {1, "allene", {{2, 92}}, {{1, 2, 1.3112}, {2, 3, 1.3112}}, {2}},
        {2, "ketene", {{2, 92}}, {{1, 2, 1.3183}, {2, 3, 1.1797}}, {2}},
        {3, "cyanogen", {{2, 93}, {3, 93}}, {{1, 2, 1.1853}, {2, 3, 1.3811}}, {2, 3}},
        {4, "butadiyne", {{1, 24}, {2, 93}}, {{2, 3, 1.384}, {1, 2, 1.2000}}, {2, 3}},
        {5, "cyanoacetylene", {{1, 24}, {2, 93}, {3, 93}}, {{1, 2, 1.2009}, {3, 4, 1.1601}}, {2, 3}},
        {6, "tetramethylallene", {{4, 92}}, {{2, 4, 1.3048}, {1, 2, 1.5019}}, {4}},
        {7, "methyl azide", {{2, 94}, {3, 95}, {4, 96}}, {{1, 2, 1.4606}, {2, 3, 1.2437}, {3, 4, 1.1396}}, {3}},
        {8, "hydrazoic acid", {{1, 94}, {2, 95}, {3, 96}}, {{1, 2, 1.2392}, {2, 3, 1.1377}}, {2}},
        {9, "phenyl azide", {{7, 94}, {8, 95}, {9, 96}}, {{6, 7, 1.4016}, {7, 8, 1.2466}, {8, 9, 1.1409}}, {8}},
        {10, "acetyl azide", {{4, 94}, {5, 95}, {6, 96}}, {{2, 4, 1.3701}, {4, 5, 1.2414}, {5, 6, 1.1404}}, {5},
         178.5},   // its C=O's -0.5 oxygen draws the azide's +0.37 nitrogen in (178.99 degrees)
    };
    auto grad = [](const fdcheck::Coords& x, fdcheck::Coords& g) {
        termfix::put(x);
        const double e = terms_gradient();
        termfix::copy_rows(gradients.g, g);
        return e;
    };
    auto energy = [](const fdcheck::Coords& x) {
        termfix::put(x);
        return terms_energy();
    };
    for (const Case& c : cases) {
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        read(path, c.record);
        SCOPED_TRACE(c.name);
        ASSERT_EQ(trimmed(title), c.name);
        ffchoice.ffsel = FF_OPLSAA;
        std::filesystem::remove(work_.file("voran.err"));
        ASSERT_EQ(run_setup(), 1);
        for (const auto& [a, t] : c.types)
            EXPECT_EQ(atoms[a].type, t) << "atom " << a;
        const std::string err = voran_err_text();
        EXPECT_EQ(err.find("missing"), std::string::npos) << err;
        const fdcheck::Mismatch g = fdcheck::gradient_vs_energy(termfix::coords(), energy, grad);
        EXPECT_LT(g.max_rel, 1e-6) << g.where();
        EXPECT_TRUE(minimize_structure(min_settings()).converged);
        for (const Bond& b : c.bonds)
            EXPECT_NEAR(dist(b.a, b.b), b.ref, 0.03) << b.a << "-" << b.b;
        for (int m : c.linear) {
            int nb[2] = {0, 0}, k = 0;
            for (int s = 0; s < MAXIAT && k < 2; ++s)
                if (atoms[m].iat[s] != 0)
                    nb[k++] = atoms[m].iat[s];
            const double a = dist(nb[0], m), b = dist(nb[1], m), d = dist(nb[0], nb[1]);
            const double cosine = (a * a + b * b - d * d) / (2 * a * b);
            EXPECT_LT(cosine, std::cos(c.straight * 3.14159265358979323846 / 180.0)) << "centre " << m;
        }
        end_calculation();
    }
}

// Phosphorus in a three-membered ring under MM3 (cyclotriphosphane, the
// suite's ERULE_05, and phosphirane): the three-ring bond table has rows
// for it, so the set-up no longer stops at "Bond constants missing for
// cyclopropane bond", and the ring minimizes intact. Start geometries:
// RDKit's MMFF94 minima (P-P 2.28 A, C-P 1.87 A).
TEST_F(FfBreadth, Mm3SetsUpPhosphorusThreeRings)
{
    const std::string texts[] = {
        sdf_text("cyclotriphosphane",
                 {{"P", 0.506, 1.236, -0.422}, {"P", 0.699, -0.915, 0.313}, {"P", -0.669, -0.431, -1.446},
                  {"H", -0.507, 1.658, 0.471}, {"H", 1.848, -1.266, -0.435}, {"H", -1.876, -0.282, -0.721}},
                 {{1, 2, 1}, {2, 3, 1}, {3, 1, 1}, {1, 4, 1}, {2, 5, 1}, {3, 6, 1}}),
        sdf_text("phosphirane",
                 {{"C", -0.520, -0.640, -0.014}, {"C", -0.149, 0.802, -0.118}, {"P", 1.194, -0.350, -0.602},
                  {"H", -0.608, -1.085, 0.969}, {"H", -1.205, -1.041, -0.751}, {"H", -0.583, 1.380, -0.925},
                  {"H", 0.021, 1.363, 0.793}, {"H", 1.850, -0.429, 0.650}},
                 {{1, 2, 1}, {2, 3, 1}, {3, 1, 1}, {1, 4, 1}, {1, 5, 1}, {2, 6, 1}, {2, 7, 1}, {3, 8, 1}}),
    };
    for (const std::string& text : texts) {
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        read_text(text);
        SCOPED_TRACE(trimmed(title));
        double start[3];
        const int ring[3][2] = {{1, 2}, {2, 3}, {3, 1}};
        for (int k = 0; k < 3; ++k)
            start[k] = dist(ring[k][0], ring[k][1]);
        ffchoice.ffsel = FF_MM3;
        std::filesystem::remove(work_.file("voran.err"));
        ASSERT_EQ(run_setup(), 1);
        const std::string err = voran_err_text();
        EXPECT_EQ(err.find("missing"), std::string::npos) << err;
        EXPECT_NE(err.find("Estimated bond parameters"), std::string::npos) << "the estimated ring rows are named";
        EXPECT_TRUE(minimize_structure(min_settings()).converged);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(dist(ring[k][0], ring[k][1]), start[k], 0.3) << ring[k][0] << "-" << ring[k][1];
        end_calculation();
    }
}

namespace {

// A structure of the native format, read as File Open does: from
// tests/data/calc, or the text given, written to the work folder.
void read_vrx(const std::string& dir, const char* name)
{
    new_structure();
    std::snprintf(indir, sizeof indir, "%s", dir.c_str());
    std::snprintf(inname, sizeof inname, "%s", name);
    ASSERT_EQ(VRXFIN(1, 0), 1);
    type_atoms();
    headless::clear();
}

// Methylammonium and chloride 4 A apart (N...Cl), bond-dipole
// electrostatics; with an edge, in a periodic box of that edge.
std::string ion_pair_vrx(double edge)
{
    char box[96] = "";
    if (edge > 0.0)
        std::snprintf(box, sizeof box, "NMOL 2 DENSITY 0.998000 BOX %.6f %.6f %.6f\n", edge, edge, edge);
    return std::string("{VRX MeNH3Cl\nNA 9\nFL EINT1 UV1 PIPL1 \nATOMTYPES 1\nSSNAME MeNH3Cl\n") + box +
           "AT 1 1    4.2707    5.0870    4.9865 B 2 1 4 1 5 1 6 1 S 0  C 0.000 ML 1\n"
           "AT 2 41    5.7278    4.9508    5.0155 B 1 1 7 1 8 1 9 1 S 0  C 1.000 ML 1\n"
           "AT 3 12    9.7278    4.9508    5.0155 S 0  C -1.000 ML 2\n"
           "AT 4 5    3.8699    4.4279    4.2009 B 1 1 S 0  C 0.000 ML 1\n"
           "AT 5 5    4.0656    6.1534    4.8137 B 1 1 S 0  C 0.000 ML 1\n"
           "AT 6 5    3.8548    4.7170    5.9483 B 1 1 S 0  C 0.000 ML 1\n"
           "AT 7 24    5.9083    3.9755    5.3470 B 2 1 S 0  C 0.000 ML 1\n"
           "AT 8 24    6.1687    5.6639    5.6190 B 2 1 S 0  C 0.000 ML 1\n"
           "AT 9 24    6.1343    5.0245    4.0692 B 2 1 S 0  C 0.000 ML 1\n"
           "}\n";
}

} // namespace

// Bond-dipole electrostatics count the same terms in a box as without one:
// the dipole-dipole and charge-dipole terms, and the Coulomb energy of the
// ions (the plain charge term; in a box the Ewald sum). The atoms carry the
// charges of ions only, whatever the file held: the two waters' file
// charges (-0.834, 0.417) take no part, in a box or out of one.
TEST_F(FfBreadth, BondDipoleElectrostaticsCountTheSameTermsInABoxAndOut)
{
    const std::string calc = std::string(VX_TEST_DATA) + "/calc";
    read_vrx(calc, "water_pair_dipoles.vrx");
    ffchoice.ffsel = FF_QFX;
    ASSERT_EQ(run_setup(), 1) << headless::last("error").text;
    ASSERT_EQ(ffterms.use_dipole, 1);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].charge, 0.0) << i;
    terms_energy();
    const double open = energies.qq;
    EXPECT_NEAR(open, edd(), 1e-12);
    EXPECT_LT(open, -0.01);
    end_calculation();
    read_vrx(calc, "water_box_dipoles.vrx");
    ffchoice.ffsel = FF_QFX;
    ASSERT_EQ(run_setup(), 1) << headless::last("error").text;
    EXPECT_EQ(ffterms.use_ewald, 0);   // nothing charged
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].charge, 0.0) << i;
    terms_energy();
    // The 9.87 A box sums the dipoles' images as well.
    EXPECT_NEAR(energies.qq, edd(), 1e-12);
    end_calculation();

    // The ion pair: its Coulomb energy (-332.05 / 4.0 / D) in every case;
    // a box of any edge (100 A and more take the largest grid and a longer
    // cut-off) agrees with no box within the Ewald sum's accuracy and the
    // pair's periodic images (2 pi p^2 / 3 V, under 0.01 kcal/mol from 100 A).
    double none = 0.0;
    for (double edge : {0.0, 60.0, 100.0, 200.0}) {
        SCOPED_TRACE(edge);
        const std::string path = work_.file("ion_pair.vrx");
        std::ofstream(path) << ion_pair_vrx(edge);
        read_vrx(work_.str(), "ion_pair.vrx");
        ffchoice.ffsel = FF_QFX;
        ASSERT_EQ(run_setup(), 1) << headless::last("error").text;
        EXPECT_EQ(ffterms.use_ewald, edge > 0.0 ? 1 : 0);
        EXPECT_EQ(atoms[2].charge, 1.0);
        EXPECT_EQ(atoms[3].charge, -1.0);
        terms_energy();
        const double coulomb = -COULOMB / dist(2, 3) / ffchoice.dielectric;
        if (edge == 0.0) {
            none = energies.qq;
            EXPECT_NEAR(none, coulomb + edd() + eqd(), 1e-9);
            EXPECT_NEAR(none, coulomb, 1.5);
        } else {
            EXPECT_NEAR(energies.qq, none, edge < 100.0 ? 0.05 : 0.01);
        }
        end_calculation();
    }
}

// MM3 under its bond-dipole electrostatics: a chloride ion (a chlorine
// without a bond, typed 12 like a covalent chlorine) keeps its charge, so the
// methylammonium chloride pair is neutral and has its Coulomb energy.
TEST_F(FfBreadth, Mm3ChlorideKeepsItsCharge)
{
    read_text(sdf_text("MeNH3Cl",
                       {{"C", -0.7293, 0.0870, -0.0135}, {"N", 0.7278, -0.0492, 0.0155}, {"Cl", 4.7278, -0.0492, 0.0155},
                        {"H", -1.1301, -0.5721, -0.7991}, {"H", -0.9344, 1.1534, -0.1863}, {"H", -1.1452, -0.2830, 0.9483},
                        {"H", 0.9083, -1.0245, 0.3470}, {"H", 1.1687, 0.6639, 0.6190}, {"H", 1.1343, 0.0245, -0.9308}},
                       {{1, 2, 1}, {1, 4, 1}, {1, 5, 1}, {1, 6, 1}, {2, 7, 1}, {2, 8, 1}, {2, 9, 1}},
                       "M  CHG  2   2   1   3  -1\n"));
    ffchoice.ffsel = FF_MM3;
    ASSERT_EQ(run_setup(), 1) << headless::last("error").text;
    ASSERT_EQ(ffterms.use_dipole, 1);
    EXPECT_EQ(atoms[3].type, 12);
    EXPECT_EQ(atoms[3].charge, -1.0);
    double sum = 0.0;
    for (int i = 1; i <= natom; ++i)
        sum += atoms[i].charge;
    EXPECT_NEAR(sum, 0.0, 1e-12);
    terms_energy();
    // The pair's Coulomb energy (N...Cl 4.0 A) beside the dipole terms,
    // which give the chloride's pull on MM3's C-N+ and N+-H dipoles.
    const double coulomb = -COULOMB / dist(2, 3) / ffchoice.dielectric;
    EXPECT_NEAR(energies.qq, coulomb + edd() + eqd(), 1e-9);
    EXPECT_NEAR(energies.qq, coulomb, 5.0);
}

// MMFF94's halide ions stop at bromide: an iodide takes no MMFF94 type, and
// the set-up refuses it by name, as RDKit's MMFF94 does (the iodine's
// neutral type 14 had carried no charge, leaving tetramethylammonium iodide
// with +1). QFX and MM3 keep the ion's -1. So does every charged atom
// without a bond that MMFF94 has no ion for (RDKit refuses the sulfide,
// oxide, proton and hydride too; its bare N+ takes 8 with no charge), while
// its own ions keep their types and charges. An iodine whose bond is broken
// loses the MMFF94 type the bond gave it.
TEST_F(FfBreadth, Mmff94HasNoIodideIon)
{
    const struct {
        const char* el;
        int charge;
        int type;   // 0: refused
    } ions[] = {{"I", -1, 0}, {"S", -2, 0}, {"O", -2, 0}, {"H", 1, 0}, {"H", -1, 0}, {"N", 1, 0},
                {"F", -1, 89}, {"Cl", -1, 90}, {"Br", -1, 91}};
    for (const auto& ion : ions) {
        SCOPED_TRACE(std::string(ion.el) + std::to_string(ion.charge));
        headless::clear();
        const std::string chg = "M  CHG  1   1 " + std::string(ion.charge < 0 ? " " : "  ") + std::to_string(ion.charge) +
                                "\n";
        read_text(sdf_text("ion", {{ion.el, 0.0, 0.0, 0.0}}, {}, chg.c_str()));
        ASSERT_EQ(atoms[1].fcharge, static_cast<float>(ion.charge));
        EXPECT_EQ(atoms[1].type_mmff, ion.type);
        ffchoice.ffsel = FF_MMFF94;
        EXPECT_EQ(run_setup(), ion.type != 0 ? 1 : 0) << headless::last("error").text;
        if (ion.type == 0)
            EXPECT_NE(headless::last("error").text.find(std::string("MMFF94 has no atom type for ") + ion.el + " 1."),
                      std::string::npos)
                << headless::last("error").text;
        else
            EXPECT_EQ(atoms[1].charge, static_cast<double>(ion.charge));
        end_calculation();
    }

    const std::string salt =
        sdf_text("Me4NI",
                 {{"C", 0.0, 0.0, 0.0}, {"N", 1.49, 0.0, 0.0}, {"C", 1.99, 1.40, 0.0}, {"C", 1.99, -0.70, 1.21},
                  {"C", 1.99, -0.70, -1.21}, {"I", 6.0, 0.0, 0.0}, {"H", -0.36, -1.03, 0.0}, {"H", -0.36, 0.51, 0.89},
                  {"H", -0.36, 0.51, -0.89}, {"H", 3.08, 1.40, 0.0}, {"H", 1.63, 1.91, 0.89}, {"H", 1.63, 1.91, -0.89},
                  {"H", 3.08, -0.70, 1.21}, {"H", 1.63, -1.73, 1.21}, {"H", 1.63, -0.19, 2.10},
                  {"H", 3.08, -0.70, -1.21}, {"H", 1.63, -1.73, -1.21}, {"H", 1.63, -0.19, -2.10}},
                 {{1, 2, 1}, {2, 3, 1}, {2, 4, 1}, {2, 5, 1}, {1, 7, 1}, {1, 8, 1}, {1, 9, 1}, {3, 10, 1},
                  {3, 11, 1}, {3, 12, 1}, {4, 13, 1}, {4, 14, 1}, {4, 15, 1}, {5, 16, 1}, {5, 17, 1}, {5, 18, 1}},
                 "M  CHG  2   2   1   6  -1\n");
    read_text(salt);
    EXPECT_EQ(atoms[6].type_mmff, 0);
    ffchoice.ffsel = FF_MMFF94;
    EXPECT_EQ(run_setup(), 0);
    EXPECT_NE(headless::last("error").text.find("MMFF94 has no atom type for I 6."), std::string::npos)
        << headless::last("error").text;
    end_calculation();
    for (int ff : {FF_QFX, FF_MM3}) {
        SCOPED_TRACE(ff);
        headless::clear();
        read_text(salt);
        ffchoice.ffsel = ff;
        ASSERT_EQ(run_setup(), 1) << headless::last("error").text;
        EXPECT_EQ(atoms[6].charge, -1.0);
        end_calculation();
    }
    // Methyl iodide, then its C-I bond broken and the structure typed again.
    read_text(sdf_text("MeI", {{"C", 0.0, 0.0, 0.0}, {"I", 2.14, 0.0, 0.0}, {"H", -0.36, -1.03, 0.0},
                               {"H", -0.36, 0.51, 0.89}, {"H", -0.36, 0.51, -0.89}},
                       {{1, 2, 1}, {1, 3, 1}, {1, 4, 1}, {1, 5, 1}}));
    EXPECT_EQ(atoms[2].type_mmff, 14);
    break_bond(1, 2);
    type_atoms();
    EXPECT_EQ(atoms[2].type_mmff, 0);
    EXPECT_EQ(atoms[2].type_mm3, 14);
}

// QFX, MM2-Test and MM3 charge atoms by their types. Where a molecule's
// charges do not add up to the charge it is drawn with, the set-up names the
// atoms whose drawn charge is not carried and gives both sums; where a
// charge-separated group is carried as the neutral group it is, or each ion
// keeps its charge, it says nothing. Records: charge_without_type.sdf 1 a
// sydnone (ring N- typed as an amine nitrogen), 2 a furoxan (N-oxide O-);
// lost_charges.sdf (tests/tools/lost_charges_fixture.py) 1 nitromethane,
// 2 pyridine N-oxide, 3 trimethylamine N-oxide, 4 glycine zwitterion,
// 5 methylammonium chloride, 6 tetramethylammonium methanethiolate,
// 7 dimethyl sulfone drawn S2+ O-, 8 sodium phenoxide. The totals are the
// whole structure's: MM3's nitro group was -0.5 (its N=O oxygen took the
// carboxylate oxygen's row) and MM2-Test's chloride 0 before they were
// mended. The N-oxides under MM2-Test keep the N+ row's +1 and the O- half
// of it, a sulfone drawn S2+ O- gets the sulfonate oxygens' share, and
// sodium (QFX as read, MM3 and MM2-Test without a type) and thiolate carry
// nothing, and QFX's dipole electrostatics charges no carboxylate (the
// zwitterion's -1 is gone there): those are charges lost, and said. QFX
// runs with its charges as the Force Field menu chooses it, unless marked.
TEST_F(FfBreadth, ADrawnChargeNotCarriedIsNamed)
{
    const std::string sydnone = std::string(VX_TEST_DATA) + "/calc/charge_without_type.sdf";
    const std::string set = std::string(VX_TEST_DATA) + "/calc/lost_charges.sdf";
    const std::string tail = ", and the electrostatic energy leaves the difference out.";
    const struct {
        const std::string* file;
        int record, ff;
        double drawn, carried;   // the whole structure
        std::string said;        // empty: no message
        bool dipoles;            // QFX with bond dipoles and ions (MM3 always)
    } cases[] = {
        {&sydnone, 1, FF_QFX, 0, 1, "QFX has no charged atom type for N 6 (drawn -1): its charges add up to +1 where the structure is drawn with 0", false},
        {&sydnone, 1, FF_MM3, 0, 1, "MM3 has no charged atom type for N 6 (drawn -1): its charges add up to +1 where the structure is drawn with 0", false},
        {&sydnone, 1, FF_MM2TEST, 0, 1, "MM2-Test has no charged atom type for N 6 (drawn -1): its charges add up to +1 where the structure is drawn with 0", false},
        {&sydnone, 2, FF_QFX, 0, 0, "", false},
        {&sydnone, 2, FF_MM3, 0, 1, "MM3 has no charged atom type for O 12 (drawn -1): its charges add up to +1 where the structure is drawn with 0", false},
        {&sydnone, 2, FF_MM2TEST, 0, 0.5, "MM2-Test has no charged atom type for O 12 (drawn -1): its charges add up to +0.5 where the structure is drawn with 0", false},
        {&set, 1, FF_QFX, 0, 0, "", false},
        {&set, 1, FF_MM3, 0, 0, "", false},
        {&set, 1, FF_MM2TEST, 0, 0, "", false},
        {&set, 2, FF_QFX, 0, 0, "", false},
        {&set, 2, FF_MM3, 0, 0, "", false},
        {&set, 2, FF_MM2TEST, 0, 0.5, "MM2-Test has no charged atom type for O 1 (drawn -1): its charges add up to +0.5 where the structure is drawn with 0", false},
        {&set, 3, FF_QFX, 0, 0, "", false},
        {&set, 3, FF_MM3, 0, 1, "MM3 has no charged atom type for O 5 (drawn -1): its charges add up to +1 where the structure is drawn with 0", false},
        {&set, 3, FF_MM2TEST, 0, 0.5, "MM2-Test has no charged atom type for O 5 (drawn -1): its charges add up to +0.5 where the structure is drawn with 0", false},
        {&set, 4, FF_QFX, 0, 0, "", false},
        {&set, 4, FF_QFX, 0, 1, "QFX has no charged atom type for O 5 (drawn -1): its charges add up to +1 where the structure is drawn with 0", true},
        {&set, 4, FF_MM3, 0, 0, "", false},
        {&set, 4, FF_MM2TEST, 0, 0, "", false},
        {&set, 5, FF_QFX, 0, 0, "", false},
        {&set, 5, FF_MM3, 0, 0, "", false},
        {&set, 5, FF_MM2TEST, 0, 0, "", false},
        {&set, 6, FF_QFX, 0, 1, "QFX has no charged atom type for S 2 (drawn -1): the charges of the molecule holding S 2 add up to 0 where it is drawn with -1", false},
        {&set, 6, FF_MM3, 0, 1, "MM3 has no charged atom type for S 2 (drawn -1): the charges of the molecule holding S 2 add up to 0 where it is drawn with -1", false},
        {&set, 6, FF_MM2TEST, 0, 1, "MM2-Test has no charged atom type for S 2 (drawn -1): the charges of the molecule holding S 2 add up to 0 where it is drawn with -1", false},
        {&set, 7, FF_QFX, 0, -0.66, "QFX has no charged atom type for S 2 (drawn +2), O 3 (drawn -1), O 4 (drawn -1): its charges add up to -0.7 where the structure is drawn with 0", false},
        {&set, 7, FF_MM3, 0, -1, "MM3 has no charged atom type for S 2 (drawn +2), O 3 (drawn -1), O 4 (drawn -1): its charges add up to -1 where the structure is drawn with 0", false},
        {&set, 7, FF_MM2TEST, 0, -1, "MM2-Test has no charged atom type for S 2 (drawn +2), O 3 (drawn -1), O 4 (drawn -1): its charges add up to -1 where the structure is drawn with 0", false},
        {&set, 8, FF_QFX, 0, -1, "QFX has no charged atom type for Na 8 (drawn +1): the charges of the molecule holding Na 8 add up to 0 where it is drawn with +1", false},
        {&set, 8, FF_MM3, 0, -0.5, "MM3 has no charged atom type for O 1 (drawn -1), Na 8 (drawn +1): the charges of the molecule holding O 1 add up to -0.5 where it is drawn with -1; the charges of the molecule holding Na 8 add up to 0 where it is drawn with +1", false},
        {&set, 8, FF_MM2TEST, 0, 0, "MM2-Test has no charged atom type for O 1 (drawn -1), Na 8 (drawn +1): the charges of the molecule holding O 1 add up to 0 where it is drawn with -1; the charges of the molecule holding Na 8 add up to 0 where it is drawn with +1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.file + " record " + std::to_string(c.record) + " field " + std::to_string(c.ff));
        load_ff_params(FF_QFX);
        copy_qfx_types();
        read(*c.file, c.record);
        ffchoice.ffsel = c.ff;
        ffchoice.elecmode = c.dipoles ? ELEC_DPDP : ELEC_QQ;   // MM3's set-up takes dipoles whatever is asked
        ASSERT_EQ(run_setup(), 1) << headless::last("error").text;
        double drawn = 0.0, carried = 0.0;
        for (int i = 1; i <= natom; ++i) {
            drawn += atoms[i].fcharge;
            carried += atoms[i].charge;
        }
        EXPECT_NEAR(drawn, c.drawn, 1e-9);
        EXPECT_NEAR(carried, c.carried, 0.005);
        std::vector<std::string> said;
        for (const headless::Shown& m : headless::shown())
            if (m.caption == "Charges")
                said.push_back(m.text);
        if (c.said.empty())
            EXPECT_TRUE(said.empty()) << said.front();
        else
            EXPECT_EQ(said, std::vector<std::string>{c.said + tail});
        end_calculation();
    }
}
