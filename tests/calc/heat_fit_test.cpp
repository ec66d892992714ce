// Heats of formation from the increment rows shipped in data/qfxconst.prm
// (fitted by data/tools/fit_heat_increments.py) for G2 molecules that the
// fit left out, against their experimental values; and a molecule whose bond
// has no row, which keeps its steric energy and gets the caution line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "base/filestate.h"
#include "base/log.h"
#include "calc/calc.h"
#include "calc/heat.h"
#include "calc/pi/pistate.h"
#include "calc/report.h"
#include "calc/setup.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/piatoms.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "shell/calcrun.h"
#include "support/calc_setup.h"
#include "support/process_state.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

namespace {

const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";
// Made by: fit_heat_increments.py --vxcalc X --test-sdf tests/data/calc/heat_g2_heldout.sdf
// (the G2 geometries of ase.data.g2_1 / g2_2, bond orders from SMILES).
const std::string HELDOUT_SDF = std::string(VX_TEST_DATA) + "/calc/heat_g2_heldout.sdf";

std::string slurp(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class ShippedIncrements : public ::testing::Test {
protected:
    void SetUp() override
    {
        prm_.write("qfxconst.prm", slurp(DATA_DIR + "/qfxconst.prm"));
        prm_.write("mm3.prm", slurp(DATA_DIR + "/mm3.prm"));
        std::snprintf(progdir, sizeof progdir, "%s", prm_.str().c_str());
        std::snprintf(workdir, sizeof workdir, "%s", prm_.str().c_str());
        quietflag = 0;
    }
    // Record n of the fixture, read and typed as File Open does, then
    // minimized under the force field ff with its report; the log text
    // comes back.
    std::string minimize_record(int n, int ff = FF_QFX, const std::string& sdf = HELDOUT_SDF, bool pi = false)
    {
        fftest::LogCapture log;
        read_record(n, ff, sdf, pi);
        molprops.heatform = 12345.0;
        molprops.hfmissing = -1;
        EXPECT_EQ(run_calculation(JOB_MINIMIZE), 1);
        return log.text();
    }
    // Record n read and typed as File Open does, with Mark > Pi Atoms when
    // pi is set, for a calculation under ff.
    static void read_record(int n, int ff, const std::string& sdf, bool pi)
    {
        load_ff_params(FF_QFX);
        copy_qfx_types();
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", sdf.c_str());
        EXPECT_EQ(read_sdf(n, 0), 1);
        type_atoms();
        if (pi)
            find_pi_atoms();
        headless::clear();
        ffchoice.ffsel = ff;
    }

    vxtest::StateGuard guard_;
    vxtest::SavedValue<decltype(progdir)> keep_progdir_{progdir};
    vxtest::SavedValue<decltype(workdir)> keep_workdir_{workdir};
    vxtest::SavedValue<int> keep_quiet_{quietflag};
    const vxtest::ScratchDir prm_{"heat-fit"};
};

// Experimental values: ASE's G2 sets (kcal/mol, 298 K). The fit's values:
// what the script's shipped rows give these molecules (vxcalc --minimize
// --heat on the same geometries). The script measures its error on them with
// a fit that leaves them out (fit_heat_increments.py prints it per class);
// the shipped rows come from the fit over every molecule, these included, so
// that each has the rows of its bonds. The rows are fitted to the runs with
// and without the pi calculation at once, which costs the runs without it
// some accuracy. Each case carries its own bound on the error: QFX
// acetonitrile is 3.2 off. The script's error on all 18 held-out molecules
// (fit_heat_increments.py --vxcalc X --ff qfx|mm3 --mixed, "training runs
// only"): QFX 2.60 kcal/mol over the 15 it can predict, MM3 2.07 over 14.
TEST_F(ShippedIncrements, HeldOutMoleculesNearExperiment)
{
    const struct {
        int ff, record;
        const char* name;
        double exp, fit, tol;
    } cases[] = {
        {FF_QFX, 1, "propane", -25.0, -25.31, 2.0},    {FF_QFX, 2, "propene", 4.8, 3.04, 2.0},
        {FF_QFX, 3, "ethanol", -56.2, -57.18, 2.0},    {FF_QFX, 4, "acetaldehyde", -39.7, -40.11, 2.0},
        {FF_QFX, 5, "acetonitrile", 18.0, 14.77, 4.0}, {FF_QFX, 6, "chloromethane", -19.6, -18.12, 2.0},
        {FF_MM3, 1, "propane", -25.0, -25.78, 2.0},    {FF_MM3, 2, "propene", 4.8, 3.41, 2.0},
        {FF_MM3, 3, "ethanol", -56.2, -57.31, 2.0},    {FF_MM3, 4, "acetaldehyde", -39.7, -39.78, 2.0},
        {FF_MM3, 5, "acetonitrile", 18.0, 19.37, 2.0}, {FF_MM3, 6, "chloromethane", -19.6, -19.44, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.ff == FF_QFX ? " QFX" : " MM3"));
        const std::string text = minimize_record(c.record, c.ff);
        EXPECT_EQ(molprops.hfmissing, 0) << text;
        EXPECT_EQ(text.find("CAUTION"), std::string::npos);
        EXPECT_NE(text.find("Heat of Formation (hf0) = energy + be + pfc"), std::string::npos);
        EXPECT_NEAR(molprops.heatform, c.exp, c.tol);
        // The minimizer of the window path reaches the energy the script saw.
        EXPECT_NEAR(molprops.heatform, c.fit, 0.1);
    }
}

// Chloromethane without the file's row for the C-Cl bond (types 1 and 12).
// The report names the bond, sums what it has (three C-H rows) over the
// steric energy and ends with the caution line; the heat of formation is
// still stored.
TEST_F(ShippedIncrements, MissingBondRowKeepsStericEnergyAndCautions)
{
    std::istringstream in(slurp(DATA_DIR + "/qfxconst.prm"));
    std::string without, line;
    int dropped = 0;
    while (std::getline(in, line)) {
        if (line.rfind("BDHF   1  12 ", 0) == 0) {
            ++dropped;
            continue;
        }
        without += line + "\n";
    }
    ASSERT_EQ(dropped, 1);
    prm_.write("qfxconst.prm", without);
    const std::string text = minimize_record(6);
    ASSERT_EQ(natom, 5);
    float ch = 0.0f;
    int rows = 0;
    for (int r = 0; r < hfprm.bond.count; ++r) {
        EXPECT_NE(hfprm.bond.row[r].key, 112) << "a C-Cl row would make this case pass for the wrong reason";
        if (hfprm.bond.row[r].key == 105) {
            ch = hfprm.bond.row[r].v[0];
            ++rows;
        }
    }
    ASSERT_EQ(rows, 1);
    // The carbon's structural row (centre 1, its neighbours' types 5 5 5 12
    // sorted), if the file has one, still counts: only the bond lacks its row.
    char key[16];
    std::snprintf(key, sizeof key, "%3d%3d%3d%3d", 5, 5, 5, 12);
    float carbon = 0.0f;
    for (int r = 0; r < hfprm.strct.count; ++r)
        if (hfprm.strct.row[r].lead == 1 && std::string(hfprm.strct.row[r].key) == key)
            carbon += hfprm.strct.row[r].v[0];
    EXPECT_EQ(molprops.hfmissing, 1);
    EXPECT_TRUE(std::isfinite(energies.total));
    EXPECT_LT(std::fabs(energies.total), 5.0);
    EXPECT_NEAR(molprops.heatform, energies.total + 3.0 * ch + carbon + 2.4, 1e-3);
    EXPECT_NE(text.find("Error - bond 2 1 does not have programmed enthalpy increments\n"), std::string::npos) << text;
    const std::size_t caution = text.find("CAUTION - delta hf is not correct because of missing parameters\n");
    ASSERT_NE(caution, std::string::npos);
    EXPECT_GT(caution, text.find(" Heat of Formation (hf0) = energy + be + pfc"));
}

// Conjugated molecules minimized with and without the pi calculation (Mark >
// Pi Atoms). With it the pi bonds take no bond row: the pi part adds their
// enthalpy from its built-in terms. It used to add nothing when the file had
// no "PIHF" rows, so benzene came out at 39.4 kcal/mol with the pi
// calculation and 20.1 without. Experiment: G2 (benzene, butadiene,
// pyridine, which the fit saw), NIST gas-phase values for styrene (35.3) and
// naphthalene (36.0), which it did not. Bounds are the errors of this fit,
// rounded up: naphthalene with the pi calculation is 11 kcal/mol low. With
// the pi calculation the torsions about butadiene's and styrene's
// conjugated single bond take MM2's torsion rows scaled by the bond order
// (the "pitorsion" rows): butadiene, which had twisted to a gauche form,
// is planar s-trans and 2.1 kcal/mol high (was 31.00, 4.7 high); styrene's
// ring, which had turned perpendicular, stands 31 degrees out of the vinyl
// plane and the heat moves away from experiment (was 30.73, now 6.1 low):
// the rows the pi calculation adds to (C-H, C-C) are the hydrocarbon rows
// the runs without it share, and the pi part's own terms are built in.
TEST_F(ShippedIncrements, PiMoleculesWithAndWithoutThePiCalculation)
{
    const std::string sdf = std::string(VX_TEST_DATA) + "/calc/pi/pi_molecules.sdf";
    const struct {
        int record;
        const char* name;
        bool pi;
        double exp, fit, tol;
    } cases[] = {
        {1, "benzene", false, 19.7, 23.34, 4.0},      {1, "benzene", true, 19.7, 16.16, 4.0},
        {2, "butadiene", false, 26.3, 17.26, 9.5},    {2, "butadiene", true, 26.3, 28.44, 2.5},
        {4, "pyridine", false, 33.6, 33.61, 1.0},     {4, "pyridine", true, 33.6, 33.01, 1.0},
        {10, "styrene", false, 35.3, 31.85, 4.0},     {10, "styrene", true, 35.3, 29.16, 6.5},
        {11, "naphthalene", false, 36.0, 33.61, 3.0}, {11, "naphthalene", true, 36.0, 25.02, 11.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.pi ? " with pi" : " without pi"));
        const std::string text = minimize_record(c.record, FF_QFX, sdf, c.pi);
        EXPECT_EQ(molprops.hfmissing, 0) << text;
        EXPECT_EQ(text.find("CAUTION"), std::string::npos);
        EXPECT_EQ(text.find("pople pi energy (eppi)") != std::string::npos, c.pi);
        EXPECT_NEAR(molprops.heatform, c.exp, c.tol);
        EXPECT_NEAR(molprops.heatform, c.fit, 0.1);
    }
}

// The pi part of the heat reads the bond orders and the pi energy of the
// last pi calculation; the steric energy is that of the final geometry. The
// same molecule minimized from starts 0.1 A apart (every atom moved in a
// random direction: tests/tools/pi_starts.py) reaches one structure, and its
// heat of formation is one number. When the last pi calculation ran before
// the last minimization pass, benzene under QFX came out 16.16 from one start
// and 8.94 from another.
TEST_F(ShippedIncrements, PiHeatDoesNotDependOnTheStartingGeometry)
{
    const std::string sdf = std::string(VX_TEST_DATA) + "/calc/pi/pi_starts.sdf";
    const struct {
        const char* name;
        int first;   // records first .. first + 2: the same molecule from three starts
    } molecules[] = {{"benzene", 1}, {"butadiene", 4}};
    for (const int ff : {FF_QFX, FF_MM3})
        for (const auto& m : molecules) {
            double heat0 = 0.0, steric0 = 0.0;
            for (int k = 0; k < 3; ++k) {
                SCOPED_TRACE(std::string(m.name) + " start " + std::to_string(k) + (ff == FF_QFX ? " QFX" : " MM3"));
                const std::string text = minimize_record(m.first + k, ff, sdf, true);
                ASSERT_NE(text.find(m.name), std::string::npos);
                ASSERT_NE(text.find("pople pi energy (eppi)"), std::string::npos) << text;
                EXPECT_EQ(molprops.hfmissing, 0) << text;
                if (k == 0) {
                    heat0 = molprops.heatform;
                    steric0 = energies.total;
                    continue;
                }
                EXPECT_NEAR(molprops.heatform, heat0, 0.05);
                EXPECT_NEAR(energies.total, steric0, 0.001);
            }
        }
}

// Conjugated molecules no increment row was fitted to, minimized with the
// pi calculation (Mark > Pi Atoms) under QFX and MM3, against experiment
// (kJ/mol, gas, 298 K: Pedley, Naylor and Kirby 1986 as the NIST WebBook
// lists them; here in kcal/mol). Fixture and the program's values:
// data/tools/pi_heat_check.py --sdf tests/data/calc/pi/pi_heat_unseen.sdf,
// and pi_heat_check.py --vxcalc build/release/bench/vxcalc (RDKit ETKDG seed 7
// and MMFF94 starts). Two of them do not settle within the pi calculation /
// minimization cycles and end where the last cycle leaves them: p-xylene
// under QFX (the planar calculation's scaling weakens the ring torsions as
// the ring hydrogens leave the plane and stiffens them again as they return;
// -13.85 to -14.25 from starts 0.1 A apart); it carries a wider bound. The
// mean absolute error is QFX 11.10 kcal/mol over 12 (phenol's C-O pi bond has
// no built-in increments under QFX and ends with the caution line), MM3 13.70
// over 10 (MM3 refuses phenol's aryl C-O pi bond, for which it has no pi row,
// and benzaldehyde's and acetophenone's C=O pi bond, MM3's carbonyl carbon 3
// to its conjugated carbonyl oxygen 81, has no built-in increments). Most
// of it is the pi part's own terms: each alkyl group on a pi carbon lowers
// the carbon's effective nuclear charge and raises the pi binding energy by
// about 7 kcal/mol, of which the built-in heavy-atom increment takes back
// 1.8, so toluene and p-xylene fall 7 and 14 kcal/mol below benzene's error.
TEST_F(ShippedIncrements, UnseenConjugatedMoleculesWithThePiCalculation)
{
    const std::string sdf = std::string(VX_TEST_DATA) + "/calc/pi/pi_heat_unseen.sdf";
    const struct {
        const char* name;
        double exp, qfx, mm3;   // kcal/mol; NAN: no pi heat of formation
        double tol_qfx = 0.1, tol_mm3 = 0.1;
    } cases[] = {
        {"toluene", 50.1 / 4.184, 0.80, -2.72},
        {"ethylbenzene", 29.9 / 4.184, -5.42, -10.91},
        {"p-xylene", 18.0 / 4.184, -13.85, -18.47, 0.5},
        {"styrene", 147.9 / 4.184, 29.69, 26.59},
        {"naphthalene", 150.6 / 4.184, 25.02, 24.02},
        {"biphenyl", 181.4 / 4.184, 28.54, 28.76},
        {"anthracene", 230.9 / 4.184, 38.59, 39.73},
        {"isoprene", 75.5 / 4.184, 15.35, 9.45},
        {"(E)-1,3-pentadiene", 76.1 / 4.184, 12.62, 7.21},
        {"1,3-cyclopentadiene", 134.3 / 4.184, 17.45, 21.02},
        {"phenol", -96.4 / 4.184, NAN, NAN},
        {"benzaldehyde", -36.7 / 4.184, 9.83, NAN},
        {"acetophenone", -86.7 / 4.184, -18.96, NAN},
    };
    for (const int ff : {FF_QFX, FF_MM3}) {
        double sum = 0.0;
        int n = 0;
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const auto& c = cases[i];
            SCOPED_TRACE(std::string(c.name) + (ff == FF_QFX ? " QFX" : " MM3"));
            const double want = ff == FF_QFX ? c.qfx : c.mm3;
            if (std::isnan(want))
                continue;
            const std::string text = minimize_record(static_cast<int>(i) + 1, ff, sdf, true);
            ASSERT_NE(text.find(c.name), std::string::npos);
            EXPECT_EQ(molprops.hfmissing, 0) << text;
            EXPECT_NE(text.find("pople pi energy (eppi)"), std::string::npos);
            EXPECT_NEAR(molprops.heatform, want, ff == FF_QFX ? c.tol_qfx : c.tol_mm3);
            sum += std::fabs(molprops.heatform - c.exp);
            ++n;
        }
        EXPECT_EQ(n, ff == FF_QFX ? 12 : 10);
        EXPECT_LE(sum / n, ff == FF_QFX ? 11.15 : 13.75) << (ff == FF_QFX ? "QFX" : "MM3");
    }
}

// MM3 types the oxygen of a carbonyl conjugated with a ring or a C=C 81
// (as it types those of 1,2-dicarbonyls, acids, esters and acyl halides 76,
// 77, 78 and 80) and publishes its pi bond to the carbonyl carbon, but no
// pi-atom row; mm3.prm gives these oxygens the row of carbonyl oxygen 7.
// Without it benzaldehyde's and acetophenone's oxygen stayed out of the pi
// system while their carbonyl carbon was in it: 7 pi electrons, of which the
// closed-shell calculation placed 6, the carbonyl carbon a cation (pi
// density 0.42), and benzaldehyde's pi calculation and minimization never
// settled (a three-cycle whose pi energy moved by up to 1.06 kcal/mol; now
// they settle in 10 and 8 passes, vxcalc --ff mm3 --minimize --pi --json).
// The heat of formation then names the C=O pi bond, for which the built-in
// pi terms have no increments, and cautions.
TEST_F(ShippedIncrements, ConjugatedCarbonylOxygenIsAPiAtomUnderMm3)
{
    const std::string sdf = std::string(VX_TEST_DATA) + "/calc/pi/pi_heat_unseen.sdf";
    const struct {
        int record;
        const char* name;
        int carbon, oxygen;
    } cases[] = {{12, "benzaldehyde", 2, 1}, {13, "acetophenone", 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        read_record(c.record, FF_MM3, sdf, true);
        ASSERT_EQ(run_setup(), 1) << headless::last("error").text;
        ASSERT_EQ(atoms[c.oxygen].type, 81);
        EXPECT_NE(atoms[c.oxygen].flags & AF_PI, 0);
        EXPECT_EQ(pisys.npi, 8);
        EXPECT_EQ(pisys.nelec, 8);
        end_calculation();

        const std::string text = minimize_record(c.record, FF_MM3, sdf, true);
        ASSERT_NE(text.find(c.name), std::string::npos);
        char line[96];
        std::snprintf(line, sizeof line, " Error  pi-bond %d - %d does not have programmed enthalphy increments\n",
                      std::max(c.carbon, c.oxygen), std::min(c.carbon, c.oxygen));
        EXPECT_NE(text.find(line), std::string::npos) << text;
        EXPECT_EQ(molprops.hfmissing, 1);
        EXPECT_NE(text.find("CAUTION"), std::string::npos);
    }
}

// The furan and thiophene rings under MM3 types take the bond-order scheme
// of the pi part (C-O furan 2-41, C-S thiophene 2-42), whose "PIHF" rows
// mm3.prm carries (fit_pi_heat_increments.py). Before them every ring bond
// was listed as lacking increments and the report ended with the caution
// line. Furan and thiophene (G2) are the rows' training molecules: each row
// holds the one value that brings its molecule to experiment, so the shipped
// file must still give them their G2 enthalpy; 2-methylfuran (-76.4 kJ/mol)
// and 2-methylthiophene (83.5 kJ/mol, Pedley 1986) were never fitted and
// measure the rows: 1.48 and 0.19 kcal/mol off (fit_pi_heat_increments.py
// --vxcalc X). The SDF is made by fit_pi_heat_increments.py --test-sdf.
TEST_F(ShippedIncrements, FuranAndThiopheneRingsTakeTheirPiRowsUnderMm3)
{
    const std::string sdf = std::string(VX_TEST_DATA) + "/calc/pi/pihf_mm3.sdf";
    const struct {
        int record;
        const char* name;
        double exp, fit, tol;
    } cases[] = {
        {1, "furan (training)", -8.30, -8.30, 0.05},
        {2, "thiophene (training)", 27.50, 27.50, 0.05},
        {3, "2-methylfuran (held out)", -18.26, -16.78, 2.0},
        {4, "2-methylthiophene (held out)", 19.96, 20.18, 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = minimize_record(c.record, FF_MM3, sdf, true);
        EXPECT_EQ(molprops.hfmissing, 0) << text;
        EXPECT_EQ(text.find("does not have programmed enthalphy increments"), std::string::npos);
        EXPECT_EQ(text.find("CAUTION"), std::string::npos);
        EXPECT_NE(text.find(" PI bond enthalpy sums from bond orders\n"), std::string::npos);
        EXPECT_NEAR(molprops.heatform, c.exp, c.tol);
        EXPECT_NEAR(molprops.heatform, c.fit, 0.1);
    }
}

// Pi systems beside charge-separated groups under QFX (Mark > Pi Atoms). The
// nitro group stays out of the pi system: MM2 publishes no pi values for it
// and its oxygens (66) have no pi-atom row, so its nitrogen, when it had one,
// stood alone with one electron; nitrobenzene's pi system held 7 and the
// closed-shell calculation placed 6, a pi charge of +1 on a neutral molecule
// (heat of formation -109.57 kcal/mol). A pyridine N-oxide's oxygen stays
// out too, its ring holding 6. Two pi systems share the orbitals by the
// electrons each one's rows give: with the benzene ring first, the
// phenoxide's extra pair went to the benzene ring. Phenyl azide's three
// nitrogens are imine nitrogens of one electron each, 9 in all, which no
// pairing can place: the set-up says so. Steric energies and heats of
// formation: vxcalc --ff qfx --pi --minimize --heat --json --all on the
// fixture (tests/tools/pi_charge_separated.py); every heat but the azide's
// cautions (the C-NO2, C-N+ and ring pi bonds have no increments), so these
// only hold the results still.
TEST_F(ShippedIncrements, PiElectronCountsBesideChargeSeparatedGroups)
{
    const std::string sdf = std::string(VX_TEST_DATA) + "/calc/pi/charge_separated.sdf";
    const struct {
        const char* name;
        int npi, nsys, counted, placed;
        double pi_charge;       // sum over the pi atoms of core minus density
        int hetero_electrons;   // electrons placed in the system holding the last pi atom
        bool odd;               // the set-up warns of an odd count
        double steric, heat;
        int missing;
    } cases[] = {
        {"nitrobenzene", 6, 1, 6, 6, 0.0, 6, false, 1.7207, 16.981, 1},
        {"4-nitrotoluene", 6, 1, 6, 6, 0.0, 6, false, 0.8231, 0.925, 1},
        {"pyridine N-oxide", 6, 1, 6, 6, 0.0, 6, false, -8.2139, -8.066, 1},
        {"1,3-dinitrobenzene", 6, 1, 6, 6, 0.0, 6, false, 5.5449, 17.271, 1},
        {"4-(2-phenylethyl)phenoxide", 13, 2, 14, 14, -1.0, 8, false, -3.5562, 0.853, 1},
        {"phenyl azide", 9, 1, 9, 8, 1.0, 8, true, 6.3183, 76.317, 0},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        read_record(static_cast<int>(i) + 1, FF_QFX, sdf, true);
        ASSERT_EQ(run_setup(), 1) << headless::last("error").text;
        ASSERT_EQ(pisys.npi, c.npi);
        EXPECT_EQ(pisys.nsys, c.nsys);
        EXPECT_EQ(pisys.nelec, c.counted);
        double placed = 0.0, charge = 0.0, last_system = 0.0;
        const int sys = pisys.sysof[static_cast<std::size_t>(pisys.npi - 1)];
        for (int k = 0; k < pisys.npi; ++k) {
            const std::size_t uk = static_cast<std::size_t>(k);
            placed += pisys.pidens[uk];
            charge += pisys.pinel[uk] - pisys.pidens[uk];
            if (pisys.sysof[uk] == sys)
                last_system += pisys.pidens[uk];
        }
        EXPECT_NEAR(placed, c.placed, 1e-3);
        EXPECT_NEAR(charge, c.pi_charge, 1e-3);
        EXPECT_NEAR(last_system, c.hetero_electrons, 1e-3);
        bool warned = false;
        for (const headless::Shown& m : headless::shown())
            warned = warned || m.text.find("an odd number") != std::string::npos;
        EXPECT_EQ(warned, c.odd);
        end_calculation();

        const std::string text = minimize_record(static_cast<int>(i) + 1, FF_QFX, sdf, true);
        ASSERT_NE(text.find(c.name), std::string::npos);
        EXPECT_NEAR(energies.total, c.steric, 0.01);
        EXPECT_NEAR(molprops.heatform, c.heat, 0.1);
        EXPECT_EQ(molprops.hfmissing, c.missing) << text;
    }

    // Under MM3 a thiophene sulfur (42) gives two pi electrons; each of two
    // separate thiophene rings holds 6, where the rings held 8 and 4 when the
    // per-system counts took a core of one.
    read_record(7, FF_MM3, sdf, true);
    ASSERT_EQ(run_setup(), 1) << headless::last("error").text;
    ASSERT_EQ(pisys.nsys, 2);
    EXPECT_EQ(pisys.nelec, 12);
    double ring[2] = {0.0, 0.0};
    for (int k = 0; k < pisys.npi; ++k)
        ring[pisys.sysof[static_cast<std::size_t>(k)] - 1] += pisys.pidens[static_cast<std::size_t>(k)];
    EXPECT_NEAR(ring[0], 6.0, 1e-3);
    EXPECT_NEAR(ring[1], 6.0, 1e-3);
    end_calculation();
}

// The pi charge (cores less densities, over every pi atom) of a neutral
// hetero ring is 0 under MM3, whose 42 is the thiophene sulfur with a core
// of two; the core of one belongs to QFX's ions (42 is QFX's oxide), and a
// phenoxide under QFX keeps its -1. Under MM3 every thiophene ring carried
// -1 while the core followed the active type number.
TEST_F(ShippedIncrements, PiChargeOfNeutralRingsAndOfIonsAsDrawn)
{
    const std::string pihf = std::string(VX_TEST_DATA) + "/calc/pi/pihf_mm3.sdf";
    const std::string separated = std::string(VX_TEST_DATA) + "/calc/pi/charge_separated.sdf";
    const std::string everyday = std::string(VX_TEST_DATA) + "/forcefield/everyday.sdf";
    const struct {
        const char* name;
        const std::string& sdf;
        int record, ff, npi;
        double pi_charge;
    } cases[] = {
        {"MM3 thiophene", pihf, 2, FF_MM3, 5, 0.0},
        {"MM3 2-methylthiophene", pihf, 4, FF_MM3, 5, 0.0},
        {"MM3 di(2-thienyl)methane", separated, 7, FF_MM3, 10, 0.0},
        {"MM3 furan", pihf, 1, FF_MM3, 5, 0.0},
        {"MM3 pyrrole", everyday, 228, FF_MM3, 4, 0.0},
        {"QFX thiophene", pihf, 2, FF_QFX, 5, 0.0},
        {"QFX 4-(2-phenylethyl)phenoxide", separated, 5, FF_QFX, 13, -1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        read_record(c.record, c.ff, c.sdf, true);
        ASSERT_EQ(run_setup(), 1) << headless::last("error").text;
        EXPECT_EQ(pisys.npi, c.npi);
        double charge = 0.0;
        for (int k = 0; k < pisys.npi; ++k)
            charge += pisys.pinel[static_cast<std::size_t>(k)] - pisys.pidens[static_cast<std::size_t>(k)];
        EXPECT_NEAR(charge, c.pi_charge, 1e-3);
        end_calculation();
    }
}

// Pyridinium under QFX takes the bond-order scheme (C-N+ 2-41), whose rows
// qfxconst.prm does not carry: no gas-phase enthalpy of a neutral molecule
// reaches any of its classes under QFX types, which all hold an ion. Each
// ring bond is listed as lacking increments and the caution line ends the
// report; the heat is never given as if it were complete.
TEST_F(ShippedIncrements, PyridiniumUnderQfxSaysItsPiBondsLackIncrements)
{
    const std::string text =
        minimize_record(1, FF_QFX, std::string(VX_TEST_DATA) + "/calc/pi/pyridinium.mol", true);
    EXPECT_EQ(molprops.hfmissing, 1);
    for (const char* bond : {"2 - 1", "3 - 2", "4 - 3", "5 - 4", "6 - 5", "6 - 1"})
        EXPECT_NE(text.find(std::string(" Error  pi-bond ") + bond + " does not have programmed enthalphy increments\n"),
                  std::string::npos)
            << bond << "\n"
            << text;
    EXPECT_NE(text.find("CAUTION - delta hf is not correct because of missing parameters\n"), std::string::npos);
}

// Every molecule of the fit's set (the closed-shell G2 species of C, H, N, O,
// F, Cl and S that the force fields can set up), with its G2 enthalpy. Made
// by: fit_heat_increments.py --vxcalc X --g2-sdf tests/data/calc/heat_g2_all.sdf
const std::string G2_SDF = std::string(VX_TEST_DATA) + "/calc/heat_g2_all.sdf";

struct G2Record {
    std::string name;
    double exp;
};

std::vector<G2Record> g2_records()
{
    std::vector<G2Record> out;
    const std::string text = slurp(G2_SDF);
    const std::string tag = "> <G2_ENTHALPY_KCAL>\n";
    std::size_t from = 0, end;
    while ((end = text.find("$$$$\n", from)) != std::string::npos) {
        const std::string rec = text.substr(from, end - from);
        const std::size_t at = rec.find(tag);
        out.push_back({rec.substr(0, rec.find('\n')),
                       at == std::string::npos ? 0.0 : std::stod(rec.substr(at + tag.size()))});
        from = end + 5;
    }
    return out;
}

// The rows of the shipped files (BDHF, EVHF and PIHF) are read with the values written in them.
// An increment whose name filled more than its 20 characters ran into the
// value, and the reader took the name's last digit for it: the spiro and
// shared three-ring row "22 22 22 22" was read as 2.0 instead of its value.
TEST_F(ShippedIncrements, EveryRowIsReadWithTheValueWrittenInTheFile)
{
    for (const int ff : {FF_QFX, FF_MM3}) {
        const std::string file = ff == FF_QFX ? "qfxconst.prm" : "mm3.prm";
        SCOPED_TRACE(file);
        ASSERT_TRUE(load_ff_params(ff).ok());
        std::istringstream in(slurp(DATA_DIR + "/" + file));
        std::string line;
        int nb = 0, ns = 0, np = 0;
        while (std::getline(in, line)) {
            const bool bond = line.rfind("BDHF ", 0) == 0, strct = line.rfind("EVHF ", 0) == 0;
            if (line.rfind("PIHF ", 0) == 0) {
                SCOPED_TRACE(line);
                std::istringstream w(line);
                std::vector<std::string> tok;
                for (std::string t; w >> t;)
                    tok.push_back(t);
                ASSERT_LT(np, hfprm.pi.count);
                const PihfPrm& r = hfprm.pi.row[np++];
                EXPECT_EQ(r.key, std::stoi(tok[1]) * 100 + std::stoi(tok[2]));
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(r.v[k], std::stod(tok[tok.size() - 4 + static_cast<std::size_t>(k)]), 5e-4);
                continue;
            }
            if (!bond && !strct)
                continue;
            std::istringstream w(line);
            std::vector<std::string> tok;
            for (std::string t; w >> t;)
                tok.push_back(t);
            SCOPED_TRACE(line);
            if (bond) {
                ASSERT_LT(nb, hfprm.bond.count);
                const BdhfPrm& r = hfprm.bond.row[nb++];
                EXPECT_EQ(r.key, std::stoi(tok[1]) * 100 + std::stoi(tok[2]));
                EXPECT_NEAR(r.v[0], std::stod(tok[tok.size() - 3]), 5e-4);
                EXPECT_NEAR(r.v[1], std::stod(tok[tok.size() - 2]), 5e-4);
            } else {
                ASSERT_LT(ns, hfprm.strct.count);
                const EvhfPrm& r = hfprm.strct.row[ns++];
                EXPECT_EQ(r.lead, std::stoi(tok[1]));
                EXPECT_NEAR(r.v[0], std::stod(tok[tok.size() - 2]), 5e-4);
            }
        }
        EXPECT_EQ(nb, hfprm.bond.count);
        EXPECT_EQ(ns, hfprm.strct.count);
        EXPECT_EQ(np, hfprm.pi.count);
        EXPECT_EQ(np, ff == FF_QFX ? 0 : 3);
        EXPECT_GT(nb, 50);
    }
}

// Every molecule of the set gets a heat of formation without the caution
// line under QFX and under MM3 (no bond lacks its row), and the shipped rows
// reproduce the G2 enthalpies with the mean error they reach (measured with
// this program: QFX 1.917, MM3 0.838 kcal/mol over 95 molecules; made by
// fit_heat_increments.py --vxcalc X --ff qfx|mm3 --mixed, "Shipped rows").
TEST_F(ShippedIncrements, EveryG2SpeciesGetsAHeatOfFormationWithoutCaution)
{
    const std::vector<G2Record> recs = g2_records();
    ASSERT_EQ(recs.size(), 95u);
    for (const int ff : {FF_QFX, FF_MM3}) {
        double sum = 0.0;
        for (std::size_t i = 0; i < recs.size(); ++i) {
            SCOPED_TRACE(recs[i].name + (ff == FF_QFX ? " QFX" : " MM3"));
            const std::string text = minimize_record(static_cast<int>(i) + 1, ff, G2_SDF);
            EXPECT_EQ(molprops.hfmissing, 0) << text;
            EXPECT_EQ(text.find("CAUTION"), std::string::npos);
            sum += std::fabs(molprops.heatform - recs[i].exp);
        }
        EXPECT_LE(sum / recs.size(), ff == FF_QFX ? 1.92 : 0.85) << (ff == FF_QFX ? "QFX" : "MM3");
    }
}

// Ammonia takes its three N-H rows (types 8 and 23, read here from the
// shipped file's text) over its steric energy and the translation/rotation
// term 2.4, once: the sum fit_heat_increments.py makes of the same rows
// (--check: the program and the fit agree within 0.000 kcal/mol on every
// species, QFX 100 runs, MM3 99). Ammonia's distance from experiment (G2
// -11.0) is the fit's residual: one N-H row serves ammonia, the amines and
// hydrazine, and QFX's fit leaves ammonia 7.6 kcal/mol high (-3.39), MM3's
// 2.4 (-8.58). Nitromethane, whose nitrogen is the planar nitro nitrogen 72,
// takes the C-N and N-O rows refitted with it (-17.80 under QFX, G2 -17.8).
TEST_F(ShippedIncrements, AmmoniaAndNitromethaneSumTheirRowsAsTheFitDoes)
{
    // the value column is the third from the end
    auto value = [](const std::string& file, const char* head) {
        std::istringstream in(slurp(DATA_DIR + "/" + file));
        std::string line;
        while (std::getline(in, line))
            if (line.rfind(head, 0) == 0) {
                std::istringstream w(line);
                std::vector<std::string> tok;
                for (std::string t; w >> t;)
                    tok.push_back(t);
                return std::stod(tok[tok.size() - 3]);
            }
        ADD_FAILURE() << head << " not in " << file;
        return 0.0;
    };
    const std::vector<G2Record> recs = g2_records();
    const struct {
        int ff;
        const char* name;
        std::vector<std::pair<const char*, int>> rows;   // BDHF line head, count
        double fit;                                       // fit_heat_increments.py --check, "fit sum"
    } cases[] = {
        {FF_QFX, "NH3", {{"BDHF   8  23 ", 3}}, -3.390},
        {FF_MM3, "NH3", {{"BDHF   8  23 ", 3}}, -8.577},
        {FF_QFX, "CH3NO2", {{"BDHF   1   5 ", 3}, {"BDHF   1  72 ", 1}, {"BDHF  66  72 ", 2}}, -17.800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.ff == FF_QFX ? " QFX" : " MM3"));
        int record = 0;
        for (std::size_t i = 0; i < recs.size(); ++i)
            if (recs[i].name == c.name)
                record = static_cast<int>(i) + 1;
        ASSERT_NE(record, 0);
        const std::string text = minimize_record(record, c.ff, G2_SDF);
        EXPECT_EQ(molprops.hfmissing, 0) << text;
        double be = 0.0;
        for (const auto& [head, n] : c.rows)
            be += n * value(c.ff == FF_QFX ? "qfxconst.prm" : "mm3.prm", head);
        EXPECT_NEAR(molprops.heatform, energies.total + be + 2.4, 2e-3) << text;
        EXPECT_NEAR(molprops.heatform, c.fit, 0.01);
        EXPECT_EQ(text.find("Translation/Rotation Term (T/R)          :   2.400"),
                  text.rfind("Translation/Rotation Term (T/R)          :   2.400"));
    }
}

} // namespace
