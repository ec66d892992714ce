// The calculation set-up and its drivers on real structures and the shipped
// parameter files: the whole path from a typed structure to the first
// energy, the reuse of loaded tables, the typing of partly typed structures,
// voran.err, and the structures the set-up refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/report.h"
#include "calc/setup.h"
#include "calc/terms.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/estimated.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "shell/ffchoice.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"
#include "support/sdf_fixture.h"
#include "support/calc_setup.h"
#include "base/status.h"

namespace {

const std::string TERMS_DIR = std::string(VX_TEST_DATA) + "/forcefield/terms/";
const std::string SUITE_SDF = TERMS_DIR + "mmff94_energies.sdf";
const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";
// Benzamide, methyl benzoate, 2-pyridone and S-methyl thiobenzoate (RDKit
// ETKDG + MMFF94, tests/tools/pi_druglike.py sdf).
const std::string CARBONYL_SDF = std::string(VX_TEST_DATA) + "/calc/pi/carbonyl_pi.sdf";
const std::string MISSING_FIRST = "Parameters missing. See voran.err for information";

std::string slurp(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// The shipped file without the lines that start with one of the keywords and a blank.
std::string without_keyword(const std::string& file, std::initializer_list<std::string> keywords)
{
    std::istringstream in(slurp(DATA_DIR + "/" + file));
    std::string out, line;
    while (std::getline(in, line)) {
        bool keep = true;
        for (const std::string& k : keywords)
            keep = keep && line.rfind(k + " ", 0) != 0;
        if (keep)
            out += line + "\n";
    }
    return out;
}

using Ref = vxtest::Mmff94EnergyRef;

std::map<std::string, Ref> read_refs() { return vxtest::read_mmff94_energy_refs(TERMS_DIR + "mmff94_energies.ref"); }

// The SD file's coordinates as doubles (the reader keeps floats).
std::vector<std::vector<double>> record_coords() { return vxtest::read_sdf_coords(SUITE_SDF); }

std::string trimmed(const char* s)
{
    std::string t(s);
    return t.substr(0, t.find_last_not_of(' ') + 1);
}

class CalcSetup : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        use_data_dir(DATA_DIR);
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        quietflag = 0;
        jobmode = JOB_MINIMIZE;
    }
    void TearDown() override
    {
        end_calculation();
        StateTest::TearDown();
    }

public:
    void use_data_dir(const std::string& dir) { std::snprintf(progdir, sizeof progdir, "%s", dir.c_str()); }

    // Record n of the suite fixture, read and typed as the program's File
    // Open does under the MMFF94 tables.
    static void read_record(int n)
    {
        show_status(load_ff_params(FF_MMFF94));
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", SUITE_SDF.c_str());
        ASSERT_EQ(read_sdf(n, 0), 1);
        show_status(type_atoms());
        headless::clear();
    }

    // Record n of the carbonyl fixture read as File Open does, with Mark >
    // Pi Atoms (All) after it.
    static void read_carbonyl(int n)
    {
        show_status(load_ff_params(FF_QFX));
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", CARBONYL_SDF.c_str());
        ASSERT_EQ(read_sdf(n, 0), 1);
        show_status(type_atoms());
        find_pi_atoms();
        headless::clear();
    }

    // The text of the one error box that starts with the system's own
    // "Parameters missing" line; empty when there is not exactly one.
    static std::string missing_box()
    {
        std::string text;
        int n = 0;
        for (const headless::Shown& sh : headless::shown())
            if (sh.kind == "error" && sh.caption == "Error" && sh.text.rfind(MISSING_FIRST, 0) == 0) {
                text = sh.text;
                ++n;
            }
        return n == 1 ? text : std::string();
    }

    bool voran_err_exists() const { return std::filesystem::exists(work_.file("voran.err")); }
    std::string voran_err() const { return slurp(work_.file("voran.err")); }

    vxtest::ScratchDir work_{"calcsetup"};
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
    vxtest::SavedValue<int> keep_job_{jobmode};
    fftest::LogCapture log_;
};

double Energies::*const SLOTS[5] = {&Energies::str, &Energies::bnd, &Energies::strbnd, &Energies::oop,
                                    &Energies::tor};
const char* const TERMS[5] = {"bond", "angle", "strbnd", "oop", "torsion"};

// Every fixture molecule through setup_calculation: its first energy is the
// energy driver's, the gradient driver reports the same energy, and each
// bonded term and its gradient are RDKit's MMFF94 on the same coordinates (the
// tolerances of the term tests: float parameter tables, RDKit's angle
// constant).
TEST_F(CalcSetup, SuiteMoleculesThroughTheSetupAreRdkitsMmff94)
{
    const std::map<std::string, Ref> refs = read_refs();
    const std::vector<std::vector<double>> coords = record_coords();
    ASSERT_GE(coords.size(), 20u);
    for (int n = 1; n <= static_cast<int>(coords.size()); ++n) {
        read_record(n);
        const std::string name = trimmed(title);
        SCOPED_TRACE(name);
        ffchoice.ffsel = FF_MMFF94;
        ASSERT_EQ(run_setup(), 1);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
        EXPECT_FALSE(voran_err_exists());
        // The van der Waals step ran: the pair of atoms 1 and 2 has its entry.
        const int t1 = atoms[1].type, t2 = atoms[2].type;
        EXPECT_TRUE(vdwpair.key[t1][t2] != 0 || vdwpair.key[t2][t1] != 0);
        const double first = energies.total;
        EXPECT_EQ(compute_energy(), first);

        const auto it = refs.find(name);
        ASSERT_NE(it, refs.end());
        const Ref& r = it->second;
        ASSERT_EQ(3 * (natom + 1), static_cast<int>(coords[n - 1].size()));
        for (int i = 1; i <= natom; ++i) {
            atoms[i].x = coords[n - 1][3 * i];
            atoms[i].y = coords[n - 1][3 * i + 1];
            atoms[i].z = coords[n - 1][3 * i + 2];
        }
        const double total = compute_energy();
        compute_gradient();
        EXPECT_NEAR(energies.total, total, 1e-9 * std::max(1.0, std::fabs(total)));
        for (int t = 0; t < 5; ++t) {
            const double want = t == 1 ? r.halgren_angle : r.rdkit[t];
            EXPECT_LE(std::fabs(energies.*SLOTS[t] - want), 2e-5 + 1e-5 * std::fabs(want)) << TERMS[t];
        }
        ASSERT_EQ(static_cast<int>(r.gradient.size()), 3 * natom);
        double gmax = 0.0, gdiff = 0.0;
        for (int i = 1; i <= natom; ++i)
            for (int c = 0; c < 3; ++c) {
                gmax = std::max(gmax, std::fabs(r.gradient[3 * (i - 1) + c]));
                // The reference holds the five bonded terms; the non-bonded
                // terms have their own rows.
                const double bonded = gradients.gstr[i][c] + gradients.gbnd[i][c] + gradients.gstrbnd[i][c] +
                                      gradients.goop[i][c] + gradients.gtor[i][c];
                gdiff = std::max(gdiff, std::fabs(bonded - r.gradient[3 * (i - 1) + c]));
            }
        EXPECT_LE(gdiff, 1e-4 + 2e-5 * gmax);
        end_calculation();
    }
}

// The whole MMFF94 energy (bonded terms, 14-7 van der Waals and buffered
// charges from the set-up's own types, pair parameters and charges) of every
// fixture molecule equals the "Total ENERGY" of Halgren's reference listing.
// The fixture's coordinates carry the SD file's four decimals while the
// listing was made from the full geometry; 23 of the 28 agree within 1e-4
// kcal/mol and the largest difference is 3.6e-4 (KEDYAT).
TEST_F(CalcSetup, WholeMmff94EnergyEqualsTheReferenceListing)
{
    const std::map<std::string, double> listing = {
        {"AGLYSL01", 26.87431},   {"CAGREH10", -259.5134},  {"CIXWAH", -15.95417},  {"COTPEG", 43.9515},
        {"CUGLOF", 25.29487},     {"DAKDOI", 52.07023},     {"DEFPUZ", -103.20611}, {"DICYIX", -1.4548},
        {"DIXJEZ", 25.43315},     {"DUGWIL01", -157.51276}, {"DUYNOA", 66.17564},   {"FASGUB", 81.36854},
        {"FESCAH", -66.5985},     {"FODTUN", 7.86517},      {"FUCTIG01", 6.41462},  {"FUWTUM", 32.55406},
        {"GESSUS", -18.73026},    {"HYTPRD01", 41.66664},   {"JAWZEM", 99.41011},   {"JIDHIN", 47.98424},
        {"KEDYAT", 14.65953},     {"KOFKIZ", -99.8883},     {"SALVEG", -65.30963},  {"SETLIM", 74.07649},
        {"TAJWAC", 28.09963},     {"VEVDIJ", 60.52869},     {"VIYPAU", 81.46682},   {"NH10A", 0.0}};
    const int records = static_cast<int>(record_coords().size());
    int within_1e4 = 0, compared = 0;
    for (int n = 1; n <= records; ++n) {
        read_record(n);
        const std::string name = trimmed(title);
        SCOPED_TRACE(name);
        const auto it = listing.find(name);
        ASSERT_NE(it, listing.end());
        ffchoice.ffsel = FF_MMFF94;
        ASSERT_EQ(run_setup(), 1);
        const double total = compute_energy();
        EXPECT_NEAR(total, it->second, 5e-4);
        within_1e4 += std::fabs(total - it->second) <= 1e-4;
        ++compared;
        end_calculation();
    }
    EXPECT_EQ(compared, 28);
    EXPECT_GE(within_1e4, 23);
}

// Charged aromatic rings under MMFF94, typed and computed as RDKit does:
// the N-H of an imidazolium-type ring nitrogen is 36 whichever nitrogen the
// file puts the "+" on (records 1 and 2 are one molecule drawn both ways);
// an imidazothiazolium; a fused imidazo-imidazolium whose bridgehead
// nitrogen lies in an aromatic and a non-aromatic five-ring (81, and the
// N-H on the shared amidinium carbon 56); a phenoxazinium drawn with a ring
// C=O+ (that carbon 37, not a carbonyl's 3); an N-aryl sydnone, whose
// iminium nitrogen and aryl carbon (54, 37) are joined by a delocalised
// single bond with no torsion row: the rule's V2 is 1.8, as in the rows
// the table made by the rule for such bonds, not 3.6; and two carbanions
// with three partners, MMFF94's generic sp2 carbon (2, not the alkyl 1):
// the cyclopentadienide, whose ring of carbons is not aromatic for MMFF94
// and whose bonds to the carbanion are delocalised single bonds, and
// cyanomethanide, whose CH2-C bond is one too. Fixture and rows:
//   /usr/bin/python3 tests/tools/mmff94_charged_rings.py fixture tests/data/typing/mmff94_charged_rings.sdf \
//       (the five mmff94_*.sdf reproducers of these faults, methylimidazolium, imidazothiazolium,
//       imidazoimidazolium, phenoxazinium, sydnone, in that order)
//       tests/data/formats/charged_set.sdf::c184 tests/data/formats/charged_set.sdf::c190
//   /usr/bin/python3 tests/tools/mmff94_charged_rings.py refs tests/data/typing/mmff94_charged_rings.sdf
// (RDKit 2022.09 MMFF94, each term alone, dielectric 1; van der Waals with
// its 1-4 pairs.) The phenoxazinium's torsions about the C-O+ ring bonds
// are left out: RDKit takes them as aromatic bonds that are neither single
// nor double (V3 0.326), Open Babel gives V2 3.0, the program the empirical
// rule by the drawn bond order; the fixture decides none of them.
TEST_F(CalcSetup, ChargedAromaticRingsTypeAndComputeAsRdkit)
{
    const std::string fixture = std::string(VX_TEST_DATA) + "/typing/mmff94_charged_rings.sdf";
    const struct {
        const char* name;
        std::vector<int> types;
        std::array<double, 7> terms;   // bond, angle, strbnd, oop, torsion, vdw, elec
    } cases[] = {
        {"C[n+]1cc[nH]c1", {1, 81, 78, 78, 81, 80, 5, 5, 5, 5, 5, 36, 5}, {0.220803, 3.260222, -0.088804, 0.000000, 0.000001, 1.546916, 24.524230}},
        {"Cn1cc[nH+]c1", {1, 81, 78, 78, 81, 80, 5, 5, 5, 5, 5, 36, 5}, {0.220803, 3.260222, -0.088804, 0.000000, 0.000001, 1.546916, 24.524230}},
        {"WEHI-0011607", {81, 80, 44, 63, 64, 1, 81, 78, 78, 37, 37, 37, 37, 37, 37, 5, 5, 5, 5, 36, 5, 5, 5, 5, 5, 5}, {5.046498, 18.861677, -2.794841, 0.000000, 0.000001, 15.895306, 17.237062}},
        {"c1cn2cc[nH]c2[n+]1C", {78, 78, 81, 2, 2, 56, 80, 81, 1, 5, 5, 5, 5, 36, 5, 5, 5}, {2.035470, 36.448827, 0.191551, 0.000771, 0.001734, 1.646525, -43.453383}},
        {"NCI 3250", {1, 1, 40, 1, 1, 37, 37, 37, 51, 37, 37, 37, 37, 37, 37, 37, 37, 37, 37, 38, 37, 37, 37, 40, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 28, 28}, {13.045380, 26.899012, -0.707665, 0.008346, 18.009597, 83.433229, 63.838153}},
        {"WEHI-0057925", {54, 3, 3, 7, 6, 62, 37, 37, 37, 37, 37, 37, 3, 7, 1, 5, 5, 5, 5, 5, 5, 5, 5}, {2.536077, 15.985580, 0.152717, 0.005732, 1.727022, 23.116411, 14.802083}},
        {"c1cc[cH-]c1", {2, 2, 2, 2, 2, 5, 5, 5, 5, 5}, {0.417866, 24.171427, -0.715674, 0.000000, 1.695001, 0.093310, 2.181406}},
        {"[CH2-]C#N", {2, 4, 42, 5, 5}, {0.011094, 0.008880, 0.000216, 0.000000, 0.000000, -0.027229, -12.632483}},
    };
    int record = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show_status(load_ff_params(FF_MMFF94));
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", fixture.c_str());
        ASSERT_EQ(read_sdf(++record, 0), 1);
        show_status(type_atoms());
        headless::clear();
        ASSERT_EQ(trimmed(title), c.name);
        ASSERT_EQ(natom, static_cast<int>(c.types.size()));
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(atoms[i].type_mmff, c.types[static_cast<size_t>(i - 1)]) << "atom " << i;
        ffchoice.ffsel = FF_MMFF94;
        ASSERT_EQ(run_setup(), 1) << headless::last("error").text;
        compute_energy();
        const double got[7] = {energies.str, energies.bnd, energies.strbnd, energies.oop, energies.tor,
                               energies.vdw + energies.vdw14, energies.qq};
        const char* term[7] = {"bond", "angle", "strbnd", "oop", "torsion", "vdw", "elec"};
        const bool phenoxazinium = std::string(c.name) == "NCI 3250";
        for (int k = 0; k < 7; ++k)
            if (!(phenoxazinium && k == 4))
                EXPECT_NEAR(got[k], c.terms[static_cast<size_t>(k)], 1e-3) << term[k];
        end_calculation();
    }
}

// Where RDKit's MMFF94 types depart from MMFF94's own symbol table the
// program keeps the table's: the end nitrogens of the azide anion are
// "NAZT" (47, terminal N of an azide), not RDKit's amine nitrogen 8 (three
// neighbours); the oxygen of a nitrile oxide is "OXN" (32, oxide on
// nitrogen), not RDKit's 35 (oxide on carbon). Records of the charged
// round-trip set (tests/tools/charged_set.py), whose MMFF94_TYPES are
// RDKit's.
TEST_F(CalcSetup, ChargedAtomsTakeMmff94sTableTypesWhereRdkitDeparts)
{
    const std::string set = std::string(VX_TEST_DATA) + "/formats/charged_set.sdf";
    const struct {
        int record;
        const char* title;
        std::vector<std::pair<int, int>> types;   // atom, MMFF94 type
    } cases[] = {
        {168, "c168", {{6, 47}, {7, 53}, {8, 47}}},     // C[P+](C)(C)C.[N-]=[N+]=[N-]
        {176, "c176", {{10, 47}, {11, 53}, {12, 47}}},  // NC(=[NH2+])c1ccccc1.[N-]=[N+]=[N-]
        {194, "c194", {{3, 61}, {4, 32}}},              // CC#[N+][O-]
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        show_status(load_ff_params(FF_MMFF94));
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", set.c_str());
        ASSERT_EQ(read_sdf(c.record, 0), 1);
        ASSERT_EQ(trimmed(title), c.title);
        show_status(type_atoms());
        headless::clear();
        for (const auto& [atom, type] : c.types)
            EXPECT_EQ(atoms[atom].type_mmff, type) << "atom " << atom;
    }
}

TEST_F(CalcSetup, ListingDriverWritesTheTablesAndKeepsThePrintLevel)
{
    read_record(1);
    ffchoice.ffsel = FF_MMFF94;
    printlevel = 0;
    ASSERT_EQ(run_setup(), 1);
    const std::string before = log_.text();
    const double plain = compute_energy();
    EXPECT_EQ(log_.text(), before);   // no tables at print level min
    EXPECT_EQ(compute_energy_listing(), plain);
    EXPECT_GT(log_.text().size(), before.size());
    EXPECT_EQ(printlevel, 0);
}

// The standard file is read once while the tables stay as that load left
// them; anything that clears them makes the next set-up read it again.
TEST_F(CalcSetup, ASecondSetupReusesTheTablesItLoaded)
{
    read_record(2);
    ffchoice.ffsel = FF_MMFF94;
    ASSERT_EQ(run_setup(), 1);
    const double first = energies.total;
    end_calculation();
    const int clears = param_clears;
    ASSERT_EQ(run_setup(), 1);
    EXPECT_EQ(param_clears, clears);
    EXPECT_EQ(energies.total, first);
    end_calculation();

    show_status(load_ff_params(FF_MMFF94));   // same file, but not this set-up's load
    const int reloaded = param_clears;
    ASSERT_EQ(run_setup(), 1);
    EXPECT_EQ(param_clears, reloaded + 1);
    EXPECT_EQ(energies.total, first);
}

TEST_F(CalcSetup, QfxRunsTwiceWithoutReloadingOrRetyping)
{
    read_record(1);
    ffchoice.ffsel = FF_QFX;
    ASSERT_EQ(run_setup(), 1);   // MMFF94 tables in memory: QFX loads and types
    EXPECT_EQ(ffchoice.ffparm, FF_QFX);
    end_calculation();
    const int clears = param_clears;
    const int kept = atoms[3].type_qfx;
    atoms[3].type_qfx = atoms[3].type_qfx == 1 ? 2 : 1;   // a type the user set
    ASSERT_EQ(run_setup(), 1);
    EXPECT_EQ(param_clears, clears);
    EXPECT_NE(atoms[3].type_qfx, kept);
    EXPECT_EQ(atoms[3].type, atoms[3].type_qfx);
}

// Not only atom 1 decides: any atom without a type in the force field's
// column has the structure typed.
TEST_F(CalcSetup, PartlyTypedStructuresAreTypedWhole)
{
    read_record(3);
    std::vector<int> want(natom + 1);
    for (int i = 1; i <= natom; ++i)
        want[i] = atoms[i].type_mmff;
    for (const int untyped : {1, 2, natom}) {
        SCOPED_TRACE(untyped);
        atoms[untyped].type_mmff = 0;
        ffchoice.ffsel = FF_MMFF94;
        ASSERT_EQ(run_setup(), 1);
        for (int i = 1; i <= natom; ++i)
            EXPECT_EQ(atoms[i].type_mmff, want[i]) << "atom " << i;
        end_calculation();
    }
}

TEST_F(CalcSetup, MissingBondParametersStopTheCalculationWithVoranErr)
{
    read_record(1);
    const vxtest::ScratchDir prm("calcsetup-prm");
    // MMFF94's rule estimates a bond without a row from the element pair's
    // Badger reference: without both, the bond is missing.
    prm.write("mmff94.prm", without_keyword("mmff94.prm", {"bond", "bondbadger"}));
    use_data_dir(prm.str());
    ffchoice.ffsel = FF_MMFF94;
    EXPECT_EQ(run_setup(), 0);
    EXPECT_EQ(parmiss, 1);
    EXPECT_EQ(energies.total, 9999.0);
    // The box names the rows under its first line, as voran.err does.
    const std::string box = missing_box();
    EXPECT_EQ(box.rfind(MISSING_FIRST + "\nBond constants missing for types ", 0), 0u) << box;
    ASSERT_TRUE(voran_err_exists());
    EXPECT_NE(voran_err().find("Bond constants missing for bond"), std::string::npos);
}

// With pi atoms marked, the amide, ester, pyridone and thioester bonds of
// the carbonyl fixture find pi-bond rows under QFX; the file without the
// amide's row refuses benzamide and 2-pyridone naming that row in the box
// and in voran.err (the bond's ordinary row is found all the same, and the
// refusal once named nothing).
TEST_F(CalcSetup, QfxPiBondsOfCarbonylGroupsAndTheRowsARefusalLacks)
{
    const struct {
        int record;
        const char* name;
        int pi_atoms;   // at least
    } cases[] = {{1, "benzamide", 9}, {2, "methyl_benzoate", 9}, {3, "2-pyridone", 7}, {4, "S-methyl_thiobenzoate", 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        read_carbonyl(c.record);
        int marked = 0;
        for (int i = 1; i <= natom; ++i)
            marked += (atoms[i].flags & AF_PI) != 0;
        ASSERT_GE(marked, c.pi_atoms);
        ffchoice.ffsel = FF_QFX;
        EXPECT_EQ(run_setup(), 1) << missing_box();
        EXPECT_FALSE(voran_err_exists());
        end_calculation();
    }
    const vxtest::ScratchDir prm("calcsetup-prm");
    std::string text = slurp(DATA_DIR + "/qfxconst.prm");
    const std::string row = "\npibond         3     9 ";
    ASSERT_NE(text.find(row), std::string::npos);
    text.erase(text.find(row) + 1, text.find('\n', text.find(row) + 1) - text.find(row));
    prm.write("qfxconst.prm", text);
    use_data_dir(prm.str());
    for (int record : {1, 3}) {
        SCOPED_TRACE(record);
        read_carbonyl(record);
        ffchoice.ffsel = FF_QFX;
        EXPECT_EQ(run_setup(), 0);
        EXPECT_EQ(missing_box(), MISSING_FIRST + "\nPi bond constants missing for types 3 - 9 (1 bond)");
        ASSERT_TRUE(voran_err_exists());
        EXPECT_NE(voran_err().find("Pi bond constants missing for bond "), std::string::npos) << voran_err();
        EXPECT_EQ(fftest::count_shown("error", "Error pi bond   3  9 not found. Please check parameter file", "Error"), 1);
        end_calculation();
    }
}

// The summary of voran.err's missing lines that the box shows: one line per
// kind and types, with how many bonds, angles or torsions; estimated rows,
// metal lines and the bond step's repeated last line left out.
TEST(MissingRowsSummary, OneLinePerRowKindAndTypes)
{
    const struct {
        const char* err;
        const char* want;
    } cases[] = {
        {"", ""},
        {"Estimated bond parameters used for bond 1 - 2 of type 1 - 40\n", ""},
        {"No MM3 parameters for metal atom 3 (Fe)\n", ""},
        {"Pi bond constants missing for bond 1 - 2 of type 3 - 9\nPi bond constants missing for bond 1 - 2 of type 3 - 9\n",
         "Pi bond constants missing for types 3 - 9 (1 bond)"},
        {"Bond constants missing for bond 1 - 2 of type 3 - 9\nBond constants missing for bond 4 - 5 of type 3 - 9\n"
         "Bond constants missing for cyclopropane bond 6 - 7 of type 22-22\n",
         "Bond constants missing for types 3 - 9 (2 bonds)\nBond constants missing for cyclopropane types 22-22 (1 bond)"},
        {"PI Angle parameters missing for angle 1-2-3, types: 2-3-9\n"
         "Torsion constants missing: angle: 1 2 3 4  types: 1  2 3 9\n",
         "PI Angle parameters missing for types 2-3-9 (1 angle)\nTorsion constants missing for types 1 2 3 9 (1 torsion)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(missing_rows_summary(c.err), c.want) << c.err;
    // A metal's bonds are said by the metal line of the message.
    const std::string fe = "Bond constants missing for bond 1 - 2 of type 312 - 12\n"
                           "Bond constants missing for bond 2 - 3 of type 1 - 12\n";
    EXPECT_EQ(missing_rows_summary(fe, true), "Bond constants missing for types 1 - 12 (1 bond)");
    EXPECT_EQ(missing_rows_summary(fe, false),
              "Bond constants missing for types 312 - 12 (1 bond)\nBond constants missing for types 1 - 12 (1 bond)");
    std::string many;
    for (int t = 1; t <= 10; ++t)
        many += "Bond constants missing for bond 1 - 2 of type 1 - " + std::to_string(t) + "\n";
    const std::string s = missing_rows_summary(many);
    EXPECT_EQ(std::count(s.begin(), s.end(), '\n'), 8) << s;
    EXPECT_EQ(s.substr(s.rfind('\n') + 1), "and 2 more in voran.err");
}

// Steps after the bond step go on with what they have; their lines stay in
// voran.err and the user is told, except while a search runs quietly.
TEST_F(CalcSetup, MissingTorsionParametersAreReportedAndTheCalculationRuns)
{
    read_record(1);
    const vxtest::ScratchDir prm("calcsetup-prm");
    // MMFF94's default torsions need the type properties.
    prm.write("mmff94.prm", without_keyword("mmff94.prm", {"torsion", "mmffprop"}));
    use_data_dir(prm.str());
    for (const int quiet : {0, 1}) {
        SCOPED_TRACE(quiet);
        quietflag = quiet;
        headless::clear();
        const std::string log_before = log_.text();
        ffchoice.ffsel = FF_MMFF94;
        EXPECT_EQ(run_setup(), 1);
        EXPECT_EQ(parmiss, 0);
        ASSERT_TRUE(voran_err_exists());
        EXPECT_NE(voran_err().find("Torsion constants missing"), std::string::npos);
        EXPECT_GT(missing_lines, 0);
        EXPECT_EQ(fftest::count_shown("error", "Some parameters are missing. See voran.err for information",
                                      "Warning"),
                  quiet ? 0 : 1);
        EXPECT_EQ(log_.text().find("Some parameters are missing", log_before.size()) != std::string::npos, quiet == 0);
        end_calculation();
    }
}

// A row the file marks "! estimated" is named in voran.err each time the
// set-up uses it, as MM2 and MM3 programs list their estimated parameters;
// the calculation runs, the Output window says so and no warning box comes up.
// Unmarked rows (QFX's own "generated" rows among them) give no line.
TEST_F(CalcSetup, EstimatedRowsAreNamedInVoranErr)
{
    read_record(1);
    std::istringstream in(slurp(DATA_DIR + "/qfxconst.prm"));
    std::string marked, line;
    int nmarked = 0;
    while (std::getline(in, line)) {
        if (line.rfind("bond           1     5 ", 0) == 0 || line.rfind("bond           1     1 ", 0) == 0) {
            line += "   ! estimated: marked by the test";
            ++nmarked;
        }
        marked += line + "\n";
    }
    ASSERT_EQ(nmarked, 2);
    const vxtest::ScratchDir prm("calcsetup-prm");
    prm.write("qfxconst.prm", marked);
    use_data_dir(prm.str());
    show_status(load_ff_params(FF_QFX));
    headless::clear();
    const std::string log_before = log_.text();
    ffchoice.ffsel = FF_QFX;
    ASSERT_EQ(run_setup(), 1);
    ASSERT_TRUE(voran_err_exists());
    const std::string err = voran_err();
    EXPECT_NE(err.find("Estimated bond parameters used for bond "), std::string::npos) << err;
    EXPECT_EQ(err.find("missing"), std::string::npos) << err;
    int lines = 0;
    for (char c : err)
        lines += c == '\n';
    EXPECT_EQ(lines, missing_lines);
    EXPECT_EQ(lines, estimated_lines);
    EXPECT_EQ(headless::count("error"), 0);
    EXPECT_NE(log_.text().find("Estimated parameters are used", log_before.size()), std::string::npos);
    end_calculation();

    // The shipped file marks none of the rows this molecule uses.
    use_data_dir(DATA_DIR);
    show_status(load_ff_params(FF_QFX));
    ffchoice.ffsel = FF_QFX;
    ASSERT_EQ(run_setup(), 1);
    EXPECT_FALSE(voran_err_exists());
    EXPECT_EQ(estimated_lines, 0);
}

TEST_F(CalcSetup, ASuccessfulSetupRemovesAnOldVoranErr)
{
    work_.write("voran.err", "Bond constants missing for bond 1 - 2 of type 1 - 1\n");
    read_record(1);
    ffchoice.ffsel = FF_MMFF94;
    ASSERT_EQ(run_setup(), 1);
    EXPECT_FALSE(voran_err_exists());
    EXPECT_EQ(missing_lines, 0);
}

// Structures the set-up cannot calculate: one message, the failed total,
// and the program goes on.
TEST_F(CalcSetup, StructuresTheSetupCannotCalculate)
{
    struct Case {
        const char* what;
        void (*prepare)(CalcSetup&);
        const char* message;   // start of the message shown
        bool returned;         // the set-up's own message: in its status, not shown by it
    };
    const Case cases[] = {
        {"no atoms", [](CalcSetup&) { empty_structure_tables(); }, "There is no structure to calculate.", true},
        {"work folder missing",
         [](CalcSetup& t) {
             std::snprintf(workdir, sizeof workdir, "%s", t.work_.file("gone/deeper").c_str());
         },
         "Cannot create voran.err", true},
        {"no parameter file", [](CalcSetup& t) { t.use_data_dir(t.work_.str()); }, nullptr, false},
        {"an atom no MMFF94 type fits",
         [](CalcSetup&) {
             atoms[natom].atnum = 2;   // helium
             atoms[natom].type_mmff = 0;
         },
         "Error setting atom types in FField", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        read_record(1);
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        use_data_dir(DATA_DIR);
        c.prepare(*this);
        ffchoice.ffsel = FF_MMFF94;
        headless::clear();
        const Status st = setup_calculation();
        EXPECT_FALSE(st.ok());
        EXPECT_EQ(energies.total, 9999.0);
        if (c.returned) {
            EXPECT_EQ(headless::count("error"), 0);
            ASSERT_EQ(st.messages().size(), 1u);
            EXPECT_EQ(st.last_text().rfind(c.message, 0), 0u) << st.last_text();
            EXPECT_EQ(st.messages()[0].caption, "Error");
        }
        show_status(st);   // as the command does
        ASSERT_GE(headless::count("error"), 1);
        if (c.message != nullptr) {
            EXPECT_EQ(headless::last("error").text.rfind(c.message, 0), 0u) << headless::last("error").text;
        }
        end_calculation();
        end_calculation();   // safe twice
    }
}

// Geometries no force field term can describe fail the set-up with the atoms
// named, whatever the structure's size: every atom on one point (the gradient
// would be exactly zero, "converged" at once), a bond of zero length, an atom
// thrown 1e8 A away (a bond energy of 1e18 printed as a number), a bond of
// 5000 A (minutes of line searches walking the atom back), a coordinate that
// is not a number. Atoms 0.02 A apart are still a structure to minimize.
TEST_F(CalcSetup, DegenerateGeometriesFailTheSetup)
{
    struct Case {
        const char* what;
        void (*prepare)();
        const char* message;   // start of the message; nullptr: the set-up succeeds
    };
    const Case cases[] = {
        {"every atom on one point",
         [] {
             for (int i = 1; i <= natom; ++i)
                 atoms[i].x = atoms[i].y = atoms[i].z = 1.5;
         },
         "Atoms 1 and 2 lie on top of each other"},
        {"a bond of zero length",
         [] {
             const int j = atoms[1].iat[0];
             atoms[j].x = atoms[1].x;
             atoms[j].y = atoms[1].y;
             atoms[j].z = atoms[1].z;
         },
         "Atoms 1 and "},
        {"an atom 1e8 A away", [] { atoms[natom].x = 1e8; }, "Atom "},
        {"a bond 5000 A long", [] { atoms[atoms[1].iat[0]].x += 5000.0; }, "The bond between atoms 1 and "},
        {"a coordinate not a number", [] { atoms[2].y = std::nan(""); }, "Atom 2 lies"},
        {"two atoms 0.02 A apart",
         [] {
             atoms[natom].x = atoms[natom - 1].x + 0.02;
             atoms[natom].y = atoms[natom - 1].y;
             atoms[natom].z = atoms[natom - 1].z;
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        read_record(1);
        ASSERT_GE(natom, 3);
        c.prepare();
        ffchoice.ffsel = FF_MMFF94;
        headless::clear();
        const Status st = setup_calculation();
        if (c.message == nullptr) {
            EXPECT_TRUE(st.ok()) << st.last_text();
        } else {
            EXPECT_FALSE(st.ok());
            EXPECT_EQ(energies.total, 9999.0);
            EXPECT_EQ(st.last_text().rfind(c.message, 0), 0u) << st.last_text();
            EXPECT_NE(st.last_text().find("The calculation failed."), std::string::npos) << st.last_text();
        }
        end_calculation();
    }
}

// The report in its exact formats.
TEST_F(CalcSetup, ReportBlocks)
{
    empty_structure_tables();
    std::snprintf(title, sizeof title, "%s", "ethene");
    natom = 2;
    atoms[1] = Atom{};
    atoms[2] = Atom{};
    std::snprintf(atoms[1].name, sizeof atoms[1].name, "C");
    std::snprintf(atoms[2].name, sizeof atoms[2].name, "Cl");
    atoms[1].type = 2;
    atoms[2].type = 12;
    atoms[2].x = 1.5;
    atoms[2].y = -0.25;
    energies = Energies{};
    energies.total = 10.0;
    energies.str = 1.0;
    energies.bnd = 2.0;
    energies.tor = 3.0;
    energies.strbnd = 0.5;
    energies.vdw = 0.25;
    energies.vdw14 = 0.125;
    energies.hb = 0.0625;
    energies.qq = -1.5;
    energies.oop = 0.75;
    energies.aa = 0.0;
    energies.strtor = 0.0;
    energies.urey = 0.0;
    energies.solv = -2.0;
    molprops.dipole = 1.25;
    molprops.dipx = 1.0;
    molprops.dipy = 0.75;
    molprops.dipz = 0.0;
    ffchoice.ffsel = FF_MMFF94;
    ffchoice.dielectric = 1.0;
    ffterms.use_gbsa = 1;

    const std::string components = "Str: 1.000000    Bnd: 2.000000    Tor: 3.000000\n"
                                   "StrBnd: 0.500000 VDW: 0.437500     QQ: -1.500000\n"
                                   "OOP: 0.750000 AA: 0.000000     Strtor: 0.000000\n"
                                   "Urey: 0.000000\n";
    std::string before = log_.text();
    write_initial_report();
    EXPECT_EQ(log_.text().substr(before.size()),
              "\nForce Field: MMFF94\nStructure: ethene\n\n"
              "   1  C      2     0.000000   0.000000   0.000000\n"
              "   2  Cl    12     1.500000  -0.250000   0.000000\n"
              "\nInitial Energy : 10.000000\n" +
                  components + "Dielectric Const: 1.000000\n\nSolv: -2.000000\n\n");

    before = log_.text();
    write_final_report(2.5);
    EXPECT_EQ(log_.text().substr(before.size()),
              "\n\nFinal Energy : 10.000000\n" + components +
                  "Dielectric Const: 1.000000\nSolv: -2.000000\nLogP: 2.500000\n"
                  "Dipole Moment: 1.250000  Dx  1.000000  Dy 0.750000 Dz 0.000000\n\n");

    quietflag = 1;
    before = log_.text();
    write_initial_report();
    write_final_report(0.0);
    EXPECT_EQ(log_.text(), before);
}

TEST_F(CalcSetup, ForceFieldLineOfEachChoice)
{
    const struct {
        int ff;
        const char* line;
    } cases[] = {{FF_QFX, "\nForce Field: QFX\n"},        {FF_MM3, "\nForce Field: MM3\n"},
                 {FF_MMFF94, "\nForce Field: MMFF94\n"},  {FF_AMBER, "\nForce Field: AMBER\n"},
                 {FF_OPLSAA, "\nForce Field: Oplsaa\n"},  {FF_OPLSUA, "\nForce Field: Opls UA\n"},
                 {FF_MM2TEST, "\nForce Field: MM2-Test\n"}, {FF_OTHER, ""}};
    empty_structure_tables();
    std::snprintf(title, sizeof title, "%s", "x");
    for (const auto& c : cases) {
        ffchoice.ffsel = c.ff;
        const std::string before = log_.text();
        write_initial_report();
        EXPECT_EQ(log_.text().substr(before.size()).rfind(std::string(c.line) + "Structure: x\n", 0), 0u)
            << c.ff;
    }
}

// What one record's set-up and gradient leave: the set-up's answer, the
// missing-parameter flag, every term's energy and the gradient.
struct RecordRun {
    int ok = 0, parmiss = 0, natom = 0;
    std::vector<double> values;
    bool operator==(const RecordRun&) const = default;
};

// Records of a multi-record file (ethyl acetate, acetamide, diethyl ether,
// acetonitrile, ethanol, chlorobenzene, isopropanol, methane: larger ones
// before smaller, bond dipoles, a set-up that stops on missing parameters
// before one that stops on typing) set up one after the other as vxcalc
// --all does. Each record must give bit for bit what it gives in the
// opposite order: nothing one set-up leaves may reach the next.
TEST_F(CalcSetup, RecordsInSequenceGiveWhatEachGivesAlone)
{
    const std::string file = std::string(VX_TEST_DATA) + "/calc/sequence.sdf";
    constexpr int NREC = 8;
    auto run = [&](int ff, int n) {
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", file.c_str());
        RecordRun r;
        if (read_sdf(n, 0) != 1)
            return r;
        show_status(type_atoms());
        ffchoice.ffsel = ff;
        r.ok = run_setup();
        r.parmiss = parmiss;
        r.natom = natom;
        if (r.ok) {
            compute_gradient();
            r.values.push_back(energies.total);
            for (int t = 0; t < nenergy_terms; ++t)
                r.values.push_back(energies.*energy_terms[t].slot);
            for (int i = 1; i <= natom; ++i)
                for (int k = 0; k < 3; ++k)
                    r.values.push_back(gradients.g[i][k]);
        }
        end_calculation();
        headless::clear();
        return r;
    };
    quietflag = 1;
    // Records each force field calculates (the others stop in the set-up:
    // AMBER has no types for acetonitrile and chlorobenzene, no bond
    // parameters for ethyl acetate's ester C-O).
    const struct {
        int ff, calculated;
    } cases[] = {{FF_MM3, 8}, {FF_QFX, 8}, {FF_MMFF94, 8}, {FF_AMBER, 5}, {FF_OPLSAA, 8}};
    for (const auto& [ff, want] : cases) {
        SCOPED_TRACE(ff);
        vxtest::reset_process_state();
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        quietflag = 1;
        std::vector<RecordRun> forward(NREC + 1), backward(NREC + 1);
        for (int n = 1; n <= NREC; ++n)
            forward[n] = run(ff, n);
        for (int n = NREC; n >= 1; --n)
            backward[n] = run(ff, n);
        int calculated = 0;
        for (int n = 1; n <= NREC; ++n) {
            SCOPED_TRACE(n);
            ASSERT_GT(forward[n].natom, 0);
            EXPECT_TRUE(forward[n] == backward[n]);
            calculated += forward[n].ok;
        }
        EXPECT_EQ(calculated, want);
        if (ff == FF_AMBER) {
            // Ethyl acetate stops on missing parameters; acetonitrile and
            // chlorobenzene stop on their types, with no missing parameters
            // to report; ethanol, between them, is calculated.
            EXPECT_EQ(forward[1].ok, 0);
            EXPECT_EQ(forward[1].parmiss, 1);
            for (int n : {4, 6}) {
                EXPECT_EQ(forward[n].ok, 0) << n;
                EXPECT_EQ(forward[n].parmiss, 0) << n;
            }
            EXPECT_EQ(forward[5].ok, 1);
        }
    }
}

} // namespace

namespace {

// Choosing a force field changes no atom the structure has: a file set up
// under MMFF94 first and then switched to QFX keeps every atom's number,
// element and position, gains only QFX's lone pairs, and its QFX energy is
// the energy of the same file opened under QFX. The MMFF94 energy is RDKit's
// (MMFFGetMoleculeForceField(...).CalcEnergy() on the file: -5.229281 kcal/mol).
TEST_F(CalcSetup, ChoosingQfxKeepsTheAtomsAndTheEnergyDoesNotDependOnTheClicksBefore)
{
    const std::string file = std::string(VX_TEST_DATA) + "/forcefield/acetamidothiophenol.sdf";
    const vxtest::SavedValue keep_sel(ffchoice.ffsel);
    const vxtest::SavedValue keep_elec(ffchoice.elecmode);
    auto read_under = [&](int ff) {
        show_status(load_ff_params(ff));
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", file.c_str());
        ASSERT_EQ(read_sdf(1, 0), 1);
        show_status(type_atoms());
        ASSERT_EQ(natom, 20);
    };

    // Opened under QFX and QFX chosen: the reference.
    ASSERT_NO_FATAL_FAILURE(read_under(FF_QFX));
    choose_force_field(FF_QFX);
    const int qfx_atoms = natom;
    // QFX's file describes lone pairs on sp3 O and N only: a carbonyl O, an
    // amide N and an aryl S get none (a lone pair there would stop the
    // calculation with "Parameters missing").
    EXPECT_EQ(qfx_atoms, 20);
    ffchoice.ffsel = FF_QFX;
    ASSERT_EQ(run_setup(), 1);
    const double qfx_direct = energies.total;
    end_calculation();

    // Opened under MMFF94, a single point, then only QFX chosen.
    ASSERT_NO_FATAL_FAILURE(read_under(FF_MMFF94));
    ffchoice.ffsel = FF_MMFF94;
    ASSERT_EQ(run_setup(), 1);
    EXPECT_NEAR(energies.total, -5.229281, 2e-3);
    end_calculation();
    struct Kept {
        int atnum;
        double x, y, z;
    };
    std::vector<Kept> before;
    for (int i = 1; i <= natom; ++i)
        before.push_back({atoms[i].atnum, atoms[i].x, atoms[i].y, atoms[i].z});
    choose_force_field(FF_QFX);
    ASSERT_EQ(natom, qfx_atoms);
    for (int i = 1; i <= 20; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(atoms[i].atnum, before[i - 1].atnum);
        EXPECT_EQ(atoms[i].x, before[i - 1].x);
        EXPECT_EQ(atoms[i].y, before[i - 1].y);
        EXPECT_EQ(atoms[i].z, before[i - 1].z);
    }
    ffchoice.ffsel = FF_QFX;
    ASSERT_EQ(run_setup(), 1);
    EXPECT_NEAR(energies.total, qfx_direct, 1e-6);
    std::printf("[ figures  ] 4-acetamidothiophenol QFX %.3f opened under QFX, %.3f after MMFF94 then QFX\n",
                qfx_direct, energies.total);
    // Choosing QFX again adds nothing and moves nothing.
    std::vector<Kept> now;
    for (int i = 1; i <= natom; ++i)
        now.push_back({atoms[i].atnum, atoms[i].x, atoms[i].y, atoms[i].z});
    end_calculation();
    choose_force_field(FF_QFX);
    ASSERT_EQ(natom, qfx_atoms);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].x, now[i - 1].x) << i;
}

} // namespace
