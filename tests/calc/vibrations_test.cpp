// Vibrational analysis under MMFF94 against RDKit: frequencies equal the
// eigenvalues of the mass-weighted central-difference Hessian of RDKit's
// MMFF94 gradient at RDKit's minimum (numpy eigh); six (five) zero modes;
// species of the modes against the textbook ones; the thermochemistry
// against ASE's IdealGasThermo for the same frequencies, masses and
// symmetry number. tests/tools/vib_refs.py wrote the reference files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "calc/calc.h"
#include "calc/modesym.h"
#include "calc/pointgroup.h"
#include "calc/terms.h"
#include "calc/vibrations.h"
#include "forcefield/assign/assign.h"
#include "forcefield/assign/kcharge.h"
#include "forcefield/assign/kvdw.h"
#include "forcefield/ffield.h"
#include "forcefield/ffsupport.h"
#include "forcefield/params/params.h"
#include "forcefield/setup/commands.h"
#include "forcefield/setup/ffrings.h"
#include "forcefield/setup/lists.h"
#include "forcefield/setup/workarrays.h"
#include "forcefield/typing/typing.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"
#include "support/calc_setup.h"
#include "base/status.h"

namespace {

// One molecule of the reference file. The vectors are flat and start at 0, with xyz holding three
// values per atom, whereas the atom table starts at 1. The frequencies have to stand in the order
// normal_modes_of returns, largest eigenvalue first, because the tests compare them index by
// index.
struct RefMol {
    std::string name;
    int n = 0;
    double energy = 0.0;
    std::vector<double> mass, xyz, freq;
};

// Reads the file line by line by its leading key: "mol" opens a new record, and "atom" and "freq"
// lines add to the latest one, so they must follow their "mol" line. Lines with other keys are
// passed over. A file that cannot be opened gives an empty list, which the size check of the first
// test reports.
std::vector<RefMol> read_freq_refs()
{
    std::vector<RefMol> mols;
    std::ifstream f(std::string(VX_TEST_DATA) + "/calc/mmff_freqs.ref");
    std::string line;
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "mol") {
            mols.emplace_back();
            in >> mols.back().name >> mols.back().n >> mols.back().energy;
        } else if (key == "atom") {
            // The leading integer is read only to get past it and is not kept; the third
            // coordinate is called zz because z is taken.
            int z;
            double m, x, y, zz;
            in >> z >> m >> x >> y >> zz;
            mols.back().mass.push_back(m);
            mols.back().xyz.insert(mols.back().xyz.end(), {x, y, zz});
        } else if (key == "freq") {
            double v;
            // Extraction fails at the end of the line and ends the loop, so a line may carry any
            // number of values, and several "freq" lines for one molecule add up.
            while (in >> v)
                mols.back().freq.push_back(v);
        }
    }
    return mols;
}

// Gives each test a reset force field state with the MMFF94 parameters loaded. Molecules are not
// read here; a test calls set_up for each one it needs, and it can do so repeatedly because set_up
// empties the structure tables first.
class Vibrations : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        fftest::reset_ff_state();
        reset_ffchoice();
        char saved[sizeof progdir];
        // progdir is global, so it is turned to the repository's data directory just for the
        // parameter loading below and then put back byte for byte.
        std::memcpy(saved, progdir, sizeof progdir);
        std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
        show_status(load_ff_params(FF_QFX));
        // Must stay between the two loads: it needs the QFX set just read, and clear_parameters
        // comes next, before the MMFF94 file is read.
        copy_qfx_types();
        clear_parameters();
        show_status(load_parameter_file(standard_parameter_file(FF_MMFF94)));
        std::memcpy(progdir, saved, sizeof progdir);
    }
    void TearDown() override
    {
        // Runs even when an ASSERT has left a test early, so arrays that test did not free go
        // here. After a test that freed them itself this is a second call in a row, which
        // free_calc_arrays has to tolerate. The base class is torn down last, the reverse of
        // SetUp.
        free_calc_arrays();
        empty_structure_tables();
        fftest::reset_ff_state();
        StateTest::TearDown();
    }

    // Record k of the SD file typed and set up for the whole MMFF94 energy
    // (as RDKit: no hydrogen-bond term, dielectric 1), at the reference
    // coordinates with the reference masses.
    static bool set_up(int k, const RefMol& r, std::string& why)
    {
        headless::clear();
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", (std::string(VX_TEST_DATA) + "/calc/mmff_freqs.sdf").c_str());
        // Records count from 1, so callers pass their list index plus one. The SD file and the
        // reference file must therefore list the molecules in the same order; the atom count
        // catches a mismatch only where the sizes differ.
        if (read_sdf(k, 0) != 1 || natom != r.n) {
            why = "not read";
            return false;
        }
        // Atom i takes the three values from 3 (i - 1) on, so atom 2 takes xyz[3] to xyz[5]. This
        // comes before typing and set-up, so that everything after it works from the reference
        // geometry and not from the SD file's coordinates.
        for (int i = 1; i <= natom; ++i) {
            atoms[i].x = r.xyz[3 * (i - 1)];
            atoms[i].y = r.xyz[3 * (i - 1) + 1];
            atoms[i].z = r.xyz[3 * (i - 1) + 2];
        }
        show_status(type_atoms());
        // Returns the reason for a failure as text, empty when all went well; the text goes back
        // to the caller through why.
        why = set_up_bonded();
        if (!why.empty())
            return false;
        build_13_14_lists();
        kvdw();
        run_shown(kcharge);
        ffterms.use_hbond = 0;
        ffchoice.dielectric = 1.0;
        // The masses follow once typing and set-up are finished, so the reference values are the
        // ones in the table when the Hessian is mass-weighted. A frequency goes with one over the
        // square root of mass, so slightly different atomic weights would shift the results.
        set_all_active();
        for (int i = 1; i <= natom; ++i)
            atoms[i].mass = r.mass[i - 1];
        return true;
    }
};

TEST_F(Vibrations, FrequenciesEqualRdkitFiniteDifferenceHessian)
{
    const std::vector<RefMol> mols = read_freq_refs();
    // Without this check an absent or shortened reference file would leave the loop with little or
    // nothing to compare, and the test would still pass.
    ASSERT_EQ(mols.size(), 13u);
    double worst = 0.0, worst_e = 0.0;
    int compared = 0;
    for (std::size_t k = 0; k < mols.size(); ++k) {
        const RefMol& r = mols[k];
        SCOPED_TRACE(r.name);
        std::string why;
        const bool ready = set_up(static_cast<int>(k) + 1, r, why);
        // Carbon dioxide takes MMFF94's rules for its bonds and angle, as
        // RDKit does.
        EXPECT_TRUE(ready) << why;
        // A molecule that fails to set up has already been recorded as a failure by the EXPECT, so
        // the loop frees its arrays and goes on to the others.
        if (!ready) {
            free_calc_arrays();
            continue;
        }
        ++compared;
        const double e = terms_energy();
        EXPECT_NEAR(e, r.energy, 1e-4);
        worst_e = std::max(worst_e, std::fabs(e - r.energy));
        std::vector<double> h;
        ASSERT_TRUE(run_shown(assemble_full_hessian, h));
        NormalModes nm;
        // Linear molecules have only two rotations, hence five zero modes. Acetylene with 4 atoms
        // has 12 coordinates and 7 vibrations; a bent molecule such as water has 9 coordinates and
        // 3.
        const bool linear = r.name == "carbon_dioxide" || r.name == "acetylene";
        ASSERT_TRUE(run_shown(normal_modes_of, h, linear, nm));
        ASSERT_EQ(static_cast<int>(nm.freq.size()), 3 * r.n);
        // The vibrations (the 3N - 6 or 3N - 5 modes of largest eigenvalue).
        const int nvib = 3 * r.n - (linear ? 5 : 6);
        // Relies on the vibrations coming before the zero modes: for water, entries 0 to 2 are
        // compared and entries 3 to 8 are left to the loop below.
        for (int m = 0; m < nvib; ++m) {
            EXPECT_NEAR(nm.freq[m], r.freq[m], 0.5) << "mode " << m;
            worst = std::max(worst, std::fabs(nm.freq[m] - r.freq[m]));
        }
        // The zero modes are the translations and rotations: near 0, and
        // every other mode is a real vibration far from it.
        int zeros = 0;
        // Goes through all 3N modes by their flag and not by position, so a vibration flagged as
        // zero, or a zero mode left unflagged, fails on its size as well as on the count.
        for (int m = 0; m < 3 * r.n; ++m)
            if (nm.is_zero[m]) {
                ++zeros;
                EXPECT_LT(std::fabs(nm.freq[m]), 2.0) << m;
            } else {
                EXPECT_GT(nm.freq[m], 50.0) << m;
            }
        EXPECT_EQ(zeros, linear ? 5 : 6);
        free_calc_arrays();
    }
    // Printed for the reader of the test log; the limits are enforced by the EXPECT lines above.
    std::printf("[ figures  ] %d of %zu molecules: worst |freq - RDKit FD Hessian| %.4f cm-1, worst |E - RDKit| %.2e\n",
                compared, mols.size(), worst, worst_e);
}

// Collects the species names of the modes not flagged as zero. A multiset keeps repeats, so a
// doubly degenerate E mode counts twice, and it ignores the order of the modes, which depends on
// the frequencies and not on the symmetry.
std::multiset<std::string> species_of(const VibAnalysis& va)
{
    std::multiset<std::string> s;
    for (int m = 0; m < va.modes.ncoord; ++m)
        if (!va.modes.is_zero[m])
            s.insert(species_names[va.species[m]]);
    return s;
}

TEST_F(Vibrations, SpeciesOfModesAreTheTextbookOnes)
{
    const std::vector<RefMol> mols = read_freq_refs();
    // Textbook species of the fundamentals; degenerate species once per mode.
    const std::map<std::string, std::pair<std::string, std::multiset<std::string>>> expect = {
        {"water", {"C2v", {"A1", "A1", "B2"}}},
        {"ammonia", {"C3v", {"A1", "A1", "E", "E", "E", "E"}}},
        {"methane", {"Td", {"A1", "E", "E", "T", "T", "T", "T", "T", "T"}}},
        {"formaldehyde", {"C2v", {"A1", "A1", "A1", "B1", "B2", "B2"}}},
        // z along C=C, x normal to the plane (reduced from the characters of
        // the Cartesian displacements: tests/tools/ethylene_mode_symmetry.py)
        {"ethylene", {"D2h", {"Ag", "Ag", "Ag", "Au", "B1u", "B1u", "B2g", "B2u", "B2u", "B3g", "B3g", "B3u"}}},
        {"benzene",
         {"D6h", {"A1g", "A1g", "A2g", "B2g", "B2g", "E1g", "E1g", "E2g", "E2g", "E2g", "E2g", "E2g", "E2g",
                  "E2g", "E2g", "A2u", "B1u", "B1u", "B2u", "B2u", "E1u", "E1u", "E1u", "E1u", "E1u", "E1u",
                  "E2u", "E2u", "E2u", "E2u"}}},
        {"ethane", {"D3d", {"A1g", "A1g", "A1g", "A1u", "A2u", "A2u", "Eg", "Eg", "Eg", "Eg", "Eg", "Eg", "Eu",
                            "Eu", "Eu", "Eu", "Eu", "Eu"}}},
    };
    int checked = 0;
    for (std::size_t k = 0; k < mols.size(); ++k) {
        // Reference molecules without an entry in the table are skipped; the count at the end of
        // the test makes sure that a misspelt name does not skip one that should be checked.
        const auto it = expect.find(mols[k].name);
        if (it == expect.end())
            continue;
        SCOPED_TRACE(mols[k].name);
        std::string why;
        ASSERT_TRUE(set_up(static_cast<int>(k) + 1, mols[k], why)) << why;
        terms_energy();
        VibAnalysis va;
        ASSERT_TRUE(run_shown(run_vibrational_analysis, va));
        EXPECT_STREQ(va.group, it->second.first.c_str());
        const std::multiset<std::string> got = species_of(va);
        std::string shown;
        for (const std::string& s : got)
            shown += s + " ";
        // Equality covers the number of modes too: ammonia must give 3 * 4 - 6 = 6 species. The
        // joined string is there only to make a failure readable.
        EXPECT_EQ(got, it->second.second) << shown;
        free_calc_arrays();
        ++checked;
    }
    EXPECT_EQ(checked, 7);
}

// Returns the whole file as one string so that the report can be searched across line ends. A file
// that cannot be opened gives an empty string.
std::string read_text(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

TEST_F(Vibrations, VibrationFileAndReportOfWater)
{
    const std::vector<RefMol> mols = read_freq_refs();
    ASSERT_EQ(mols[0].name, "water");
    std::string why;
    ASSERT_TRUE(set_up(1, mols[0], why)) << why;
    terms_energy();
    vxtest::ScratchDir dir("vib");
    // The report goes to the global outfile, so it is pointed at a scratch file for this one call.
    // It is closed before the log is read back, which flushes it, and restored before the ASSERT
    // on the result, which may leave the test.
    FILE* saved = outfile;
    outfile = std::fopen(dir.file("voran.out").c_str(), "w");
    ASSERT_NE(outfile, nullptr);
    const bool ok = run_shown(analyze_vibrations_to, dir.file("water.vib"), nullptr);
    std::fclose(outfile);
    outfile = saved;
    ASSERT_TRUE(ok);

    // 9 modes: a block of five and a block of four, each with 9 coordinate rows.
    std::ifstream f(dir.file("water.vib"));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(f, line))
        lines.push_back(line);
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[1], "Current Structure");
    int atnum = 0, index = 0;
    double x = 0;
    // The third line describes the first atom: its index, its atomic number (8, the oxygen) and
    // its x coordinate.
    ASSERT_EQ(std::sscanf(lines[2].c_str(), "%d %d %lf", &index, &atnum, &x), 3);
    EXPECT_EQ(index, 1);
    EXPECT_EQ(atnum, 8);
    EXPECT_NEAR(x, mols[0].xyz[0], 1e-6);
    EXPECT_EQ(lines[7], "Mass Weighted Eigenvectors");
    std::vector<std::vector<double>> freq_lines;
    int coordinate_rows = 0;
    for (const std::string& l : lines) {
        if (l.rfind("Freq:     ", 0) == 0) {
            // Drops the five characters of "Freq:"; the stream skips the blanks that follow. Each
            // such line becomes one entry, so the number of entries is the number of blocks.
            std::istringstream in(l.substr(5));
            freq_lines.emplace_back();
            double v;
            while (in >> v)
                freq_lines.back().push_back(v);
        } else if (l.find(" :       ") != std::string::npos) {
            ++coordinate_rows;
        }
    }
    ASSERT_EQ(freq_lines.size(), 2u);
    ASSERT_EQ(freq_lines[0].size(), 5u);
    ASSERT_EQ(freq_lines[1].size(), 4u);
    for (int m = 0; m < 3; ++m)
        EXPECT_NEAR(freq_lines[0][m], mols[0].freq[m], 0.5);
    // Two blocks of nine rows, one row for each Cartesian coordinate in each block.
    EXPECT_EQ(coordinate_rows, 18);
    std::multiset<std::string> first_three;
    for (const std::string& l : lines)
        if (l.rfind("Sym:         ", 0) == 0) {
            std::istringstream in(l.substr(4));
            std::string sp;
            // The first block has five modes, the three vibrations and two zero modes, so only its
            // first three labels are taken. Their order is left open by the multiset.
            for (int k = 0; k < 3 && in >> sp; ++k)
                first_three.insert(sp);
            break;
        }
    EXPECT_EQ(first_three, (std::multiset<std::string>{"A1", "A1", "B2"}));

    const std::string log = read_text(dir.file("voran.out"));
    EXPECT_NE(log.find("Molecular Shape: PLANAR\nSymmetry Point Group: C2v\nSymmetry Number: 2\nChirality: No\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("\nZero Point Energy: "), std::string::npos);
    EXPECT_NE(log.find("Total:         "), std::string::npos);
    // Three fundamentals listed, numbered from 0.
    EXPECT_NE(log.find("   2              "), std::string::npos);
    // Modes 0 to 2 are the vibrations; a line numbered 3 would mean that a zero mode had been
    // listed as a fundamental.
    EXPECT_EQ(log.find("   3              "), std::string::npos);

    // The multipoles of the charges, in the symmetry frame: the frame turns
    // the vectors, so their lengths, the trace and the Frobenius norm of the
    // second moments equal those in the atom table's own frame.
    double com[3] = {0, 0, 0}, mass = 0.0;
    for (int i = 1; i <= natom; ++i) {
        mass += atoms[i].mass;
        com[0] += atoms[i].mass * atoms[i].x;
        com[1] += atoms[i].mass * atoms[i].y;
        com[2] += atoms[i].mass * atoms[i].z;
    }
    // First and second moments of the charges about the centre of mass. The origin matters: the
    // dipole of a neutral molecule does not depend on it, but the second moments of a molecule
    // with a dipole do.
    double mu[3] = {0, 0, 0}, q2[3][3] = {};
    for (int i = 1; i <= natom; ++i) {
        const double r[3] = {atoms[i].x - com[0] / mass, atoms[i].y - com[1] / mass, atoms[i].z - com[2] / mass};
        for (int a = 0; a < 3; ++a) {
            mu[a] += atoms[i].charge * r[a];
            for (int b = 0; b < 3; ++b)
                q2[a][b] += atoms[i].charge * r[a] * r[b];
        }
    }
    const std::size_t at = log.find("Dipole Moment: ");
    ASSERT_NE(at, std::string::npos) << log;
    double d[3], q[3][3];
    // Twelve conversions, three for the dipole and nine for the matrix, show that the whole block
    // was there in the expected layout.
    ASSERT_EQ(std::sscanf(log.c_str() + at,
                          "Dipole Moment: %lf %lf %lf\nQuadrapole Mom: %lf %lf %lf\n"
                          "                %lf %lf %lf\n                %lf %lf %lf\n",
                          &d[0], &d[1], &d[2], &q[0][0], &q[0][1], &q[0][2], &q[1][0], &q[1][1], &q[1][2], &q[2][0],
                          &q[2][1], &q[2][2]),
              12)
        << log.substr(at, 200);
    // Keeps the comparison of lengths from passing on two zero vectors.
    EXPECT_GT(std::hypot(mu[0], mu[1], mu[2]), 0.1);
    // The report gives the dipole scaled by 4.8033324 relative to the sum of charge times
    // coordinate; the second moments below are compared without a factor.
    EXPECT_NEAR(std::hypot(d[0], d[1], d[2]), 4.8033324 * std::hypot(mu[0], mu[1], mu[2]), 2e-6);
    // C2v water: the dipole lies along the C2 axis, one of the frame's axes.
    EXPECT_EQ(std::count_if(d, d + 3, [](double v) { return std::fabs(v) > 1e-5; }), 1);
    double trace = 0, trace0 = 0, frob = 0, frob0 = 0;
    for (int a = 0; a < 3; ++a) {
        trace += q[a][a];
        trace0 += q2[a][a];
        for (int b = 0; b < 3; ++b) {
            frob += q[a][b] * q[a][b];
            frob0 += q2[a][b] * q2[a][b];
            EXPECT_NEAR(q[a][b], q[b][a], 2e-6);
        }
    }
    EXPECT_NEAR(trace, trace0, 4e-6);
    EXPECT_NEAR(std::sqrt(frob), std::sqrt(frob0), 4e-6);
}

TEST_F(Vibrations, UnwritableVibrationFileIsAMessageNotTheEnd)
{
    const std::vector<RefMol> mols = read_freq_refs();
    std::string why;
    ASSERT_TRUE(set_up(1, mols[0], why)) << why;
    terms_energy();
    // Forgets the messages of the set-up, so that the count below covers the write attempt alone.
    headless::clear();
    run_shown(analyze_vibrations_to, "/nonexistent-dir/x/water.vib", nullptr);
    // The result of the call is not looked at: what counts is that control comes back and that
    // exactly one error was shown.
    EXPECT_EQ(headless::count("error"), 1);
}

TEST_F(Vibrations, HessianTooLargeIsRefusedWithAMessage)
{
    headless::clear();
    const int limit = max_vibration_atoms();
    EXPECT_GT(limit, 2000);   // 3 (3N)^2 doubles in 1.2 GB
    // Bounds the limit from above: 216 (N + 1)^2 may not exceed about 1.222e9, so N can be at most
    // 2377. Together with the line before, the limit has to lie between 2001 and 2377.
    EXPECT_LT(3.0 * 8.0 * 9.0 * (limit + 1.0) * (limit + 1.0), 1.21e9 * 1.01);
    // Only the count is raised and no atoms are filled in, so the refusal has to come before the
    // Hessian code reads any of them. The vector must stay empty as well.
    natom = limit + 1;
    std::vector<double> h;
    EXPECT_FALSE(run_shown(assemble_full_hessian, h));
    EXPECT_TRUE(h.empty());
    EXPECT_EQ(headless::count("error"), 1);
    // Takes back the made-up count before TearDown empties the structure tables.
    natom = 0;
}

TEST_F(Vibrations, Mm3IntensitiesLeaveChargesAndBondDipolesAlone)
{
    const std::vector<RefMol> mols = read_freq_refs();
    ASSERT_EQ(mols[6].name, "methanol");
    std::string why;
    ASSERT_TRUE(set_up(7, mols[6], why)) << why;
    terms_energy();
    // MM3's intensities come from charges made of the bond dipoles.
    ffchoice.ffparm = FF_MM3;
    // Gives a dipole to just the bonds with oxygen at either end, in methanol C-O and O-H, and
    // zero to the others. The molecule was set up with MMFF94, so the values are filled in by hand
    // after the switch to MM3.
    bond_dipole.assign(ffbonds.nffbond, 0.0);
    for (int k = 0; k < ffbonds.nffbond; ++k)
        if (atoms[ffbonds.b[k][0]].atnum == 8 || atoms[ffbonds.b[k][1]].atnum == 8)
            bond_dipole[k] = 1.1;
    const std::vector<double> dipoles = bond_dipole;
    // The atoms' own charges are 0: any intensity comes from the dipoles.
    std::vector<double> charges;
    for (int i = 1; i <= natom; ++i) {
        atoms[i].charge = 0.0;
        charges.push_back(atoms[i].charge);
    }
    VibAnalysis va;
    ASSERT_TRUE(run_shown(run_vibrational_analysis, va));
    // Compared exactly, here and for the charges: the analysis may work with temporary values, but
    // it must leave the originals bit for bit as they were.
    EXPECT_EQ(bond_dipole, dipoles);
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].charge, charges[i - 1]) << i;
    double strongest = 0.0;
    for (double x : va.intensity)
        strongest = std::max(strongest, x);
    EXPECT_GT(strongest, 0.0);   // the C-O and O-H dipoles give the modes intensity
}

// Works through the file as a small state machine: "case" starts an empty structure, "atom" and
// "freq" lines fill it, and the "ase" line runs the calculation on what has been gathered. The
// "ase" line therefore has to come last in each case.
TEST_F(Vibrations, ThermochemistryEqualsAse)
{
    std::ifstream f(std::string(VX_TEST_DATA) + "/calc/thermo.ref");
    ASSERT_TRUE(f.good());
    std::string line, name, geom;
    int sigma = 0, n = 0, cases = 0;
    std::vector<double> freqs;
    double worst[4] = {0, 0, 0, 0};
    while (std::getline(f, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "case") {
            in >> name >> geom >> sigma >> n;
            empty_structure_tables();
            natom = 0;
        } else if (key == "atom") {
            // Counted up first, since the atom table starts at 1; the "case" line set the count
            // back to 0.
            ++natom;
            in >> atoms[natom].mass >> atoms[natom].x >> atoms[natom].y >> atoms[natom].z;
        } else if (key == "freq") {
            // Cleared on each "freq" line, so a case needs all its frequencies on one line, unlike
            // in read_freq_refs, where such lines add up.
            freqs.clear();
            double v;
            while (in >> v)
                freqs.push_back(v);
        } else if (key == "ase") {
            SCOPED_TRACE(name);
            double ref[4];
            in >> ref[0] >> ref[1] >> ref[2] >> ref[3];
            // The symmetry search works on a table of its own, which is freed straight after. Its
            // findings stay in the global symres, which the checks and thermochemistry then use,
            // so the search must come first.
            double** t = alloc_sym_table();
            copy_atoms_to_table(t);
            char group[8];
            find_point_group(2, group, t);
            free_sym_table(t);
            EXPECT_EQ(symres.symnum, sigma);
            EXPECT_EQ(symres.toptype == TOP_LINEAR, geom == "linear");
            double mass = 0.0;
            for (int i = 1; i <= natom; ++i)
                mass += atoms[i].mass;
            Thermo th;
            thermochemistry(freqs, mass, symres, 0.0, 298.15, th);
            // Zero point energy, then the total row's enthalpy, entropy and heat capacity, in the
            // order of the reference line. Row 3's entropy, the part for a chiral structure, is
            // taken off before the comparison with ASE.
            const double got[4] = {th.zpe, th.row[4][1], th.row[4][2] - th.row[3][2], th.row[4][4]};
            for (int c = 0; c < 4; ++c) {
                EXPECT_NEAR(got[c], ref[c], 0.01) << "column " << c;
                worst[c] = std::max(worst[c], std::fabs(got[c] - ref[c]));
            }
            // G = H - T S row by row; the total S holds R ln 2 only for a chiral structure.
            for (int k = 0; k < 5; ++k)
                EXPECT_NEAR(th.row[k][3], th.row[k][1] - 0.29815 * th.row[k][2], 1e-12);
            // R ln 2 is about 1.377 cal/mol/K. In the check above, 0.29815 is the temperature
            // divided by 1000, because entropy is in cal and enthalpy in kcal.
            EXPECT_NEAR(th.row[3][2], symres.chiral ? 1.98720425864083 * std::log(2.0) : 0.0, 1e-12);
            ++cases;
        }
    }
    // Makes sure the comparison really ran; a file without "ase" lines would otherwise pass.
    EXPECT_EQ(cases, 4);
    std::printf("[ figures  ] thermochemistry vs ASE, worst |diff|: ZPE %.4f H %.4f kcal/mol, S %.4f Cp %.4f "
                "cal/mol/K\n",
                worst[0], worst[1], worst[2], worst[3]);
}

} // namespace
