// The quantum-chemistry readers: MOPAC files of real MOPAC 22 runs against
// cclib's and Open Babel's reading of the same runs; Gaussian, GAMESS,
// HONDO, ADF, PQS, Q-Chem and Jaguar hand-made files (tests/data/formats/qm,
// described in its README) for every heading and row shape; damaged files
// refused with the structure kept; reaction paths stepped point by point.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calc/calc.h"
#include "files/dispatch.h"
#include "files/movieplayer.h"
#include "formats/coordfiles.h"
#include "formats/format_table.h"
#include "formats/format_test_util.h"
#include "formats/ircpath.h"
#include "formats/qmreaders.h"
#include "formats/qm_mopac_oracle.h"
#include "model/atoms.h"
#include "platform/headless.h"

using namespace fmttest;

namespace {

std::string qm_path(const std::string& name) { return data_path("qm/" + name); }

std::string slurp(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

bool exists(const std::string& path) { return std::ifstream(path).good(); }

// Where the MOPAC runs are: the kept ones under tests/data, or all twenty
// of a fresh run of tests/tools/mopac_runs.py named by VORANEX_MOPAC_RUNS.
std::string mopac_file(const std::string& mol, const std::string& ext)
{
    const char* runs = std::getenv("VORANEX_MOPAC_RUNS");
    if (runs != nullptr && runs[0] != '\0')
        return std::string(runs) + "/" + mol + "/" + mol + ext;
    return data_path("mopac/" + mol + ext);
}

double dist(const double* p, int i, int j)
{
    const double dx = p[3 * i] - p[3 * j], dy = p[3 * i + 1] - p[3 * j + 1], dz = p[3 * i + 2] - p[3 * j + 2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double atom_dist(int i, int j)
{
    const double dx = atoms[i].x - atoms[j].x, dy = atoms[i].y - atoms[j].y, dz = atoms[i].z - atoms[j].z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// Largest difference of all interatomic distances (frame-free: an archive
// read as a Z-matrix lies in the Z-matrix's own frame).
double worst_distance(const MopacOracle& o)
{
    double worst = 0;
    for (int i = 0; i < o.natom; ++i)
        for (int j = i + 1; j < o.natom; ++j)
            worst = std::max(worst, std::fabs(dist(o.xyz, i, j) - atom_dist(i + 1, j + 1)));
    return worst;
}

double worst_coordinate(const MopacOracle& o)
{
    double worst = 0;
    for (int i = 0; i < o.natom; ++i) {
        worst = std::max(worst, std::fabs(atoms[i + 1].x - o.xyz[3 * i]));
        worst = std::max(worst, std::fabs(atoms[i + 1].y - o.xyz[3 * i + 1]));
        worst = std::max(worst, std::fabs(atoms[i + 1].z - o.xyz[3 * i + 2]));
    }
    return worst;
}

int read_file(int (*read)(int, int), const std::string& path, int n = 1, int merge = 0)
{
    set_input(path);
    return read(n, merge);
}

class QmReaders : public FormatTest {};

} // namespace

// Every MOPAC run whose files are at hand: the output listing gives what
// cclib (geometry, heat of formation, frequencies) and Open Babel (charges)
// read, and the printed dipole; the archive and the aux file give the same
// molecule to their printed precision.
TEST_F(QmReaders, MopacRunsEqualCclibAndOpenBabel)
{
    int checked = 0;
    double worst_xyz = 0, worst_heat = 0, worst_charge = 0, worst_freq = 0, worst_arc = 0, worst_aux = 0;
    for (const MopacOracle& o : MOPAC_ORACLE) {
        const std::string out = mopac_file(o.name, ".out");
        if (!exists(out))
            continue;
        SCOPED_TRACE(o.name);
        ++checked;
        // The listing.
        empty_structure_tables();
        ASSERT_EQ(read_file(read_mopac_out, out), 1);
        ASSERT_EQ(natom, o.natom);
        for (int i = 0; i < o.natom; ++i)
            EXPECT_EQ(atoms[i + 1].atnum, o.atnum[i]);
        worst_xyz = std::max(worst_xyz, worst_coordinate(o));
        EXPECT_LT(worst_coordinate(o), 1e-6);
        ASSERT_TRUE(qmresults.has_heat);
        worst_heat = std::max(worst_heat, std::fabs(qmresults.heat - o.heat));
        EXPECT_NEAR(qmresults.heat, o.heat, 1e-4);
        EXPECT_DOUBLE_EQ(molprops.heatform, qmresults.heat);
        for (int i = 0; i < o.natom; ++i) {
            worst_charge = std::max(worst_charge, std::fabs(atoms[i + 1].charge - o.charges[i]));
            EXPECT_NEAR(atoms[i + 1].charge, o.charges[i], 1e-6);
        }
        ASSERT_TRUE(qmresults.has_dipole);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(qmresults.dipole[c], o.dipole[c], 1e-9);
        EXPECT_DOUBLE_EQ(molprops.dipole, o.dipole[3]);
        // The frequencies of the FORCE job.
        const std::string fout_kept =
            std::getenv("VORANEX_MOPAC_RUNS") ? std::string(std::getenv("VORANEX_MOPAC_RUNS")) + "/" + o.name + "/" +
                                                    o.name + "f.out"
                                              : data_path(std::string("mopac/") + o.name + "f.out");
        if (exists(fout_kept)) {
            empty_structure_tables();
            ASSERT_EQ(read_file(read_mopac_out, fout_kept), 1);
            ASSERT_EQ(static_cast<int>(qmresults.freqs.size()), o.nfreq);
            for (int k = 0; k < o.nfreq; ++k) {
                worst_freq = std::max(worst_freq, std::fabs(qmresults.freqs[k] - o.freqs[k]));
                EXPECT_NEAR(qmresults.freqs[k], o.freqs[k], 0.005);
            }
        }
        // The archive: the final geometry (Z-matrix or Cartesian), heat of
        // formation and dipole of its summary.
        empty_structure_tables();
        ASSERT_EQ(read_file(read_mopac_arc, mopac_file(o.name, ".arc")), 1);
        ASSERT_EQ(natom, o.natom);
        worst_arc = std::max(worst_arc, worst_distance(o));
        EXPECT_LT(worst_distance(o), 2e-5);
        EXPECT_NEAR(qmresults.heat, o.heat, 1e-4);
        EXPECT_NEAR(qmresults.dipole[3], o.dipole[3], 1e-3);
        // The aux file: four decimals of geometry, five of charge.
        empty_structure_tables();
        ASSERT_EQ(read_file(read_mopac_aux, mopac_file(o.name, ".aux")), 1);
        ASSERT_EQ(natom, o.natom);
        worst_aux = std::max(worst_aux, worst_distance(o));
        EXPECT_LT(worst_distance(o), 2e-4);
        EXPECT_NEAR(qmresults.heat, o.heat, 1e-3);
        for (int i = 0; i < o.natom; ++i)
            EXPECT_NEAR(atoms[i + 1].charge, o.charges[i], 1e-4);
    }
    EXPECT_GE(checked, 4);
    std::printf("MOPAC runs checked: %d; worst |dx| %.2e A, |dHf| %.2e kcal/mol, |dq| %.2e, |dfreq| %.3f cm-1, "
                "arc distances %.2e A, aux distances %.2e A\n",
                checked, worst_xyz, worst_heat, worst_charge, worst_freq, worst_arc, worst_aux);
}

// The input file of a run reads back to the geometry MOPAC printed for it
// (its first Cartesian block), whether written as Cartesian or Z-matrix.
TEST_F(QmReaders, MopacInputReadsTheRunsStartingGeometry)
{
    for (const char* mol : {"water", "methane"}) {
        SCOPED_TRACE(mol);
        empty_structure_tables();
        ASSERT_EQ(read_file(read_mopac_input, mopac_file(mol, ".mop")), 1);
        const int n = natom;
        std::vector<double> in;
        for (int i = 1; i <= n; ++i)
            in.insert(in.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
        EXPECT_STREQ(title, mol);
        // The starting geometry as MOPAC read it: the first block of its listing.
        const std::string text = slurp(mopac_file(mol, ".out"));
        // A Cartesian job prints it with eight decimals ("(ANGSTROMS)" columns
        // with "*" flags), a Z-matrix job as "CARTESIAN COORDINATES".
        const size_t fine = text.find("(ANGSTROMS)"), coarse = text.find("CARTESIAN COORDINATES");
        const size_t at = std::min(fine, coarse);
        ASSERT_NE(at, std::string::npos);
        std::istringstream rows(text.substr(at + 22));
        std::vector<double> ref;
        std::string line;
        while (std::getline(rows, line) && static_cast<int>(ref.size()) < 3 * n) {
            std::istringstream w(line);
            std::string k, sym, word;
            std::vector<double> v;
            if (!(w >> k >> sym) || k.find_first_not_of("0123456789") != std::string::npos)
                continue;
            while (w >> word)
                if (word != "*")
                    v.push_back(std::stod(word));
            if (v.size() == 3)
                ref.insert(ref.end(), v.begin(), v.end());
        }
        ASSERT_EQ(static_cast<int>(ref.size()), 3 * n);
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                EXPECT_NEAR(dist(in.data(), i, j), dist(ref.data(), i, j), 2e-4);
    }
}

// Shapes of MOPAC inputs and archives the runs do not show.
TEST_F(QmReaders, MopacInputShapes)
{
    struct Case {
        const char* what;
        const char* text;
        int n;
        std::vector<int> atnum;
        double r12;   // distance of atoms 1 and 2
    };
    const Case cases[] = {
        {"Cartesian with the 99 mark",
         "PM7\nwater\n\n O  0.000000  1  0.000000  1  0.000000  1  99  0  0\n"
         " H  0.960000  1  0.000000  1  0.000000  1   0  0  0\n H -0.240000  1  0.930000  1  0.000000  1   0  0  0\n\n",
         1, {8, 1, 1}, 0.96},
        {"atomic numbers for elements",
         "AM1\nmethane by numbers\n\n 6\n 1 1.09 1 1 0 0\n 1 1.09 1 109.47 1 1 2 0\n"
         " 1 1.09 1 109.47 1 120.0 1 1 2 3\n 1 1.09 1 109.47 1 -120.0 1 1 2 3\n\n",
         1, {6, 1, 1, 1, 1}, 1.09},
        {"a leading dummy atom is dropped",
         "PM7\ndummy\n\n XX 0.0 0 0.0 0 0.0 0 0 0 0\n O 1.0 1 0.0 0 0.0 0 1 0 0\n"
         " H 0.96 1 104.5 1 0.0 0 2 1 0\n H 0.96 1 104.5 1 180.0 1 2 1 3\n\n",
         1, {8, 1, 1}, 0.96},
        {"the second structure of a file",
         "PM7\nfirst\n\n O 0.0 1 0.0 1 0.0 1 99 0 0\n H 0.9 1 0.0 1 0.0 1 0 0 0\n\n"
         "PM7\nsecond\n\n O 0.0 1 0.0 1 0.0 1 99 0 0\n H 1.2 1 0.0 1 0.0 1 0 0 0\n\n",
         2, {8, 1}, 1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        empty_structure_tables();
        TempFile f("mopin");
        f.write(c.text);
        ASSERT_EQ(read_file(read_mopac_input, f.path, c.n), 1);
        ASSERT_EQ(natom, static_cast<int>(c.atnum.size()));
        for (int i = 0; i < natom; ++i)
            EXPECT_EQ(atoms[i + 1].atnum, c.atnum[i]);
        EXPECT_NEAR(atom_dist(1, 2), c.r12, 1e-6);
        EXPECT_EQ(headless::count("error"), 0);
    }
    // An archive with two final geometries: the second, then none for n = 3.
    const std::string two =
        "    HEAT OF FORMATION = -10.0 KCAL/MOL\n          FINAL GEOMETRY OBTAINED\n AM1\n one\n\n"
        "  O  0.0 +0  0.0 +0  0.0 +0  0 0 0 -0.5\n  H  0.90 +1  0.0 +0  0.0 +0  1 0 0 0.5\n\n"
        "    HEAT OF FORMATION = -20.0 KCAL/MOL\n          FINAL GEOMETRY OBTAINED\n AM1\n two\n\n"
        "  O  0.0 +0  0.0 +0  0.0 +0  0 0 0 -0.25\n  H  1.10 +1  0.0 +0  0.0 +0  1 0 0 0.25\n\n";
    TempFile arc("arc2");
    arc.write(two);
    empty_structure_tables();
    ASSERT_EQ(read_file(read_mopac_arc, arc.path, 2), 1);
    EXPECT_NEAR(atom_dist(1, 2), 1.10, 1e-6);
    EXPECT_DOUBLE_EQ(atoms[1].charge, -0.25);
    EXPECT_DOUBLE_EQ(qmresults.heat, -20.0);
    EXPECT_STREQ(title, "two");
    expect_read_refused(read_mopac_arc, "arc3", two, 3, "no third final geometry");
}

// Damaged files: refused with a message, the structure as it was.
TEST_F(QmReaders, DamagedFilesAreRefusedAndTheStructureKept)
{
    // A structure to keep.
    ASSERT_EQ(read_file(read_mopac_out, mopac_file("water", ".out")), 1);
    headless::clear();
    const std::string out = slurp(mopac_file("water", ".out"));
    const std::string arc = slurp(mopac_file("water", ".arc"));
    const std::string aux = slurp(mopac_file("water", ".aux"));
    const std::string log = slurp(qm_path("h2o_opt.log"));
    const std::string fchk = slurp(qm_path("h2o.fchk"));
    auto cut_after = [](const std::string& s, const std::string& mark, size_t extra) {
        const size_t at = s.rfind(mark);
        return s.substr(0, at + mark.size() + extra);
    };
    auto replace = [](std::string s, const std::string& a, const std::string& b) {
        const size_t at = s.rfind(a);
        return at == std::string::npos ? s : s.replace(at, a.size(), b);
    };
    // The first digit after the first point that follows the last mark becomes 'x'.
    auto spoil_after = [](std::string s, const std::string& mark) {
        const size_t dot = s.find('.', s.rfind(mark) + mark.size());
        s[dot + 1] = 'x';
        return s;
    };
    struct Case {
        const char* what;
        int (*read)(int, int);
        std::string text;
        int n;
    };
    const Case cases[] = {
        {"MOPAC output cut short before any geometry", read_mopac_out, out.substr(0, 400), 1},
        {"MOPAC output cut short after its first geometry", read_mopac_out,
         out.substr(0, out.find("CARTESIAN COORDINATES") + 400), 1},
        {"MOPAC output with a spoilt coordinate", read_mopac_out, spoil_after(out, "(ANGSTROMS)"), 1},
        {"MOPAC archive cut inside its geometry", read_mopac_arc, cut_after(arc, "FINAL GEOMETRY OBTAINED", 40), 1},
        {"MOPAC archive with an unknown element", read_mopac_arc, replace(arc, "  H ", "  Qq "), 1},
        {"aux file without its optimised geometry", read_mopac_aux, aux.substr(0, aux.find("ATOM_X_OPT")), 1},
        {"aux file cut inside its optimised geometry", read_mopac_aux,
         cut_after(aux, "ATOM_X_OPT:ANGSTROMS[09]=", 20), 1},
        {"Gaussian output cut inside an orientation", read_gaussian, log.substr(0, log.rfind("-0.755453") + 4), 3},
        {"Gaussian output with fewer orientations than asked", read_gaussian, log, 4},
        {"Gaussian output with a spoilt coordinate", read_gaussian, replace(log, "0.755453", "0.75x453"), 3},
        {"checkpoint file cut inside its coordinates", read_fchk, cut_after(fchk, "Current cartesian coordinates", 80), 1},
        {"checkpoint file without an atom count", read_fchk, replace(fchk, "Number of atoms", "Number of ghosts"), 1},
        {"Gaussian input without a route line", read_gjf, "title\n\n0 1\nO 0 0 0\n\n", 1},
        {"Gaussian Z-matrix with an unknown variable", read_gjf,
         "# hf\n\nt\n\n0 1\nO\nH 1 R1\nH 1 R1 2 A9\n\nR1 0.96\nA1 104.5\n\n", 1},
        {"Gaussian Z-matrix referring forward", read_gjf, "# hf\n\nt\n\n0 1\nO\nH 2 0.96\nH 1 0.96 2 104.5\n\n", 1},
        {"GAMESS output cut before the step's coordinates", read_gamess,
         cut_after(slurp(qm_path("h2o_gamess.out")), "1NSERCH=  1", 1), 2},
        {"GAMESS output with fewer steps than asked", read_gamess, slurp(qm_path("h2o_gamess.out")), 3},
        {"ADF output cut inside its rows", read_adf, cut_after(slurp(qm_path("h2o_adf.out")), "   1 O  ", 10), 2},
        {"Q-Chem output with a spoilt row", read_qchem,
         replace(slurp(qm_path("h2o_qchem.out")), "0.7554530000", "0.755z530000"), 2},
        {"Jaguar input whose $zmat is not closed", read_jaguar_input, "$zmat\nO1 0 0 0\nH2 0.9 0 0\n", 1},
        {"IRC checkpoint without a path", read_fchk_irc, fchk, 1},
        {"IRC checkpoint asked for a point beyond the path", read_fchk_irc, slurp(qm_path("irc_path.fchk")), 8},
    };
    for (const Case& c : cases)
        expect_read_refused(c.read, "damaged", c.text, c.n, c.what), headless::clear();
}

// Outputs cut inside a coordinate row, a row holding "nan", an archive with
// fewer atoms than its formula line, an aux file whose later element list
// names more atoms than its geometry: each refused at the damaged line with
// the structure kept, never read with atoms missing.
TEST_F(QmReaders, CutRowsAndShortGeometriesAreRefusedAtTheirLine)
{
    ASSERT_EQ(read_file(read_mopac_out, mopac_file("water", ".out")), 1);
    headless::clear();
    struct Case {
        const char* file;
        int (*read)(int, int);
        int n;
        int line;   // the line the message names; 0: none
    };
    const Case cases[] = {
        {"qchem_cut_in_last_row.out", read_qchem, 1, 8},
        {"gamess_cut_in_last_row.out", read_gamess, 1, 7},
        {"hondo_cut_in_row.out", read_hondo, 1, 9},
        {"jaguar6_cut_in_last_row.out", read_jaguar6, 1, 15},
        {"jaguar6_bad_number_in_row.out", read_jaguar6, 1, 14},
        {"adf_cut_in_row.out", read_adf, 2, 20},
        {"pqs_cut.out", read_pqs, 2, 14},
        {"mopac_arc_cut.arc", read_mopac_arc, 1, 50},
        {"mopac_arc_one_atom.arc", read_mopac_arc, 1, 44},
        {"mopac_arc_count_after_geometry.arc", read_mopac_arc, 1, 51},
        {"mopac_aux_elements_after_geometry.aux", read_mopac_aux, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        expect_read_refused(c.read, "damaged", slurp(data_path("damaged/") + c.file), c.n, c.file);
        const std::string msg = headless::last("error").text;
        if (c.line > 0)
            EXPECT_NE(msg.find("(line " + std::to_string(c.line) + ")"), std::string::npos) << msg;
        headless::clear();
    }
    // The same outputs whole still read every atom (their complete blocks).
    const Case whole[] = {
        {"adf_cut_in_row.out", read_adf, 1, 0},
        {"pqs_cut.out", read_pqs, 1, 0},
    };
    for (const Case& c : whole) {
        SCOPED_TRACE(c.file);
        empty_structure_tables();
        ASSERT_EQ(read_file(c.read, data_path("damaged/") + c.file, c.n), 1);
        EXPECT_EQ(natom, 3);
        EXPECT_EQ(headless::count("error"), 0);
    }
}

// A Z-matrix of one atom is that atom at the origin (the conversion used to
// write a second position past the end of its arrays).
TEST_F(QmReaders, OneAtomZmatrixIsOneAtomAtTheOrigin)
{
    struct Case {
        const char* file;
        int (*read)(int, int);
    };
    const Case cases[] = {
        {"mopac_one_atom.inp", read_mopac_input},
        {"gjf_one_atom_zmatrix.gjf", read_gjf},
        {"mopac_arc_one_atom_declared.arc", read_mopac_arc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        empty_structure_tables();
        ASSERT_EQ(read_file(c.read, data_path("damaged/") + c.file), 1);
        ASSERT_EQ(natom, 1);
        EXPECT_EQ(atoms[1].atnum, 6);
        EXPECT_EQ(atoms[1].x, 0.0);
        EXPECT_EQ(atoms[1].y, 0.0);
        EXPECT_EQ(atoms[1].z, 0.0);
        EXPECT_EQ(headless::count("error"), 0);
    }
}

// Gaussian: the n-th standard orientation of an output is structure n, with
// the energy and dipole printed after it; the frequencies are the file's.
// The numbers are those written into the hand-made file; cclib reads the
// same atomcoords, scfenergies, moments and vibfreqs from it
// (tests/tools/make_qm_fixtures.py --check).
TEST_F(QmReaders, GaussianOutputStructures)
{
    set_input(qm_path("h2o_opt.log"));
    check_numfile(FMT_GAUSS_OUT);
    EXPECT_EQ(get_nstruct(), 3);
    const double z_o[] = {0.120000, 0.118500, 0.117790};
    const double y_h[] = {0.760000, 0.757000, 0.755453};
    const double e[] = {-74.9651234567, -74.9658765432, -74.9659011643};
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE(n);
        empty_structure_tables();
        ASSERT_EQ(read_gaussian(n, 0), 1);
        ASSERT_EQ(natom, 3);
        EXPECT_EQ(atoms[1].atnum, 8);
        EXPECT_NEAR(atoms[1].z, z_o[n - 1], 1e-9);
        EXPECT_NEAR(atoms[2].y, y_h[n - 1], 1e-9);
        EXPECT_NEAR(atoms[2].x, 0.0, 1e-9);   // the standard, not the input, orientation
        EXPECT_STREQ(title, "H2O");
        EXPECT_DOUBLE_EQ(qmresults.energy, e[n - 1]);
        EXPECT_NEAR(qmresults.dipole[3], 1.70 + 0.01 * (n - 1), 1e-9);
        ASSERT_EQ(qmresults.freqs.size(), 3u);
        EXPECT_DOUBLE_EQ(qmresults.freqs[2], 4391.0420);
    }
}

TEST_F(QmReaders, GaussianInputsAndCheckpoint)
{
    struct Case {
        const char* what;
        const char* text;
        std::vector<int> atnum;
        double r12, r13, angle;   // O-H1, O-H2 and H-O-H of the water read
    };
    const Case cases[] = {
        {"Cartesian", "%chk=w\n# hf/sto-3g\n\nwater\n\n0 1\nO 0.0 0.0 0.0\nH 0.96 0.0 0.0\nH -0.2400 0.9295 0.0\n\n",
         {8, 1, 1}, 0.96, 0.96, 104.48},
        {"Cartesian with a freeze column and ONIOM letters",
         "# oniom(hf:uff)\n\nwater\n\n0 1 0 1\nO 0 0.0 0.0 0.0 H\nH 0 0.96 0.0 0.0 L\nH -1 -0.2400 0.9295 0.0 L\n\n",
         {8, 1, 1}, 0.96, 0.96, 104.48},
        {"Z-matrix with variables in both forms",
         "# hf\n\nwater\n\n0 1\nO1\nH2 1 R1\nH3 1 R1 2 A1\nVariables:\nR1=0.96\nA1 104.5\n\n", {8, 1, 1}, 0.96, 0.96,
         104.5},
        {"Z-matrix with labels as references and a dummy",
         "# hf\n\nwater\n\n0 1\nX\nO 1 1.0\nH O 0.96 X 127.75\nH O 0.96 X 127.75 H 180.0\n\n", {8, 1, 1}, 0.96, 0.96,
         104.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        empty_structure_tables();
        TempFile f("gjf");
        f.write(c.text);
        ASSERT_EQ(read_file(read_gjf, f.path), 1);
        ASSERT_EQ(natom, 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(atoms[i + 1].atnum, c.atnum[i]);
        EXPECT_NEAR(atom_dist(1, 2), c.r12, 1e-4);
        EXPECT_NEAR(atom_dist(1, 3), c.r13, 1e-4);
        const double cosang = ((atoms[2].x - atoms[1].x) * (atoms[3].x - atoms[1].x) +
                               (atoms[2].y - atoms[1].y) * (atoms[3].y - atoms[1].y) +
                               (atoms[2].z - atoms[1].z) * (atoms[3].z - atoms[1].z)) /
                              (atom_dist(1, 2) * atom_dist(1, 3));
        EXPECT_NEAR(std::acos(cosang) * 180.0 / 3.14159265358979, c.angle, 0.01);
        EXPECT_STREQ(title, "water");
    }
    // More than 100 Z-matrix lines: read, no fixed limit.
    std::string big = "# hf\n\nchain\n\n0 1\nC\nC 1 1.54\nC 2 1.54 1 112.0\n";
    for (int k = 4; k <= 150; ++k)
        big += "C " + std::to_string(k - 1) + " 1.54 " + std::to_string(k - 2) + " 112.0 " + std::to_string(k - 3) +
               " 180.0\n";
    big += "\n";
    TempFile f("gjfbig");
    f.write(big);
    empty_structure_tables();
    ASSERT_EQ(read_file(read_gjf, f.path), 1);
    EXPECT_EQ(natom, 150);
    EXPECT_NEAR(atom_dist(149, 150), 1.54, 1e-6);
    // The checkpoint: bohr to angstrom, Mulliken charges, dipole in debye.
    empty_structure_tables();
    ASSERT_EQ(read_file(read_fchk, qm_path("h2o.fchk")), 1);
    ASSERT_EQ(natom, 3);
    EXPECT_NEAR(atoms[1].z, 0.117790, 1e-7);
    EXPECT_NEAR(atoms[2].y, 0.755453, 1e-7);
    EXPECT_DOUBLE_EQ(atoms[1].charge, -0.366);
    EXPECT_NEAR(qmresults.dipole[3], 0.6767 * 2.541746473, 1e-9);
    EXPECT_DOUBLE_EQ(qmresults.energy, -74.9659011643);
}

// The other programs: structure n is the block under the n-th heading; the
// hand-made files hold a first geometry (O-H 0.96, z(O) 0.1185) and a
// second, the final water (z(O) 0.117790, y(H) 0.755453).
TEST_F(QmReaders, OtherProgramOutputs)
{
    struct Case {
        const char* what;
        int (*read)(int, int);
        const char* file;
        int fmt;       // counted by the dispatcher; 0: one structure
        int count;
        int n;
        double z_o, y_h;
    };
    const Case cases[] = {
        {"GAMESS step 1", read_gamess, "h2o_gamess.out", FMT_GAMESS_OUT, 2, 1, 0.1185, 0.757},
        {"GAMESS step 2", read_gamess, "h2o_gamess.out", FMT_GAMESS_OUT, 2, 2, 0.117790, 0.755453},
        {"GAMESS input geometry in bohr", read_gamess, "h2o_gamess_sp.out", FMT_GAMESS_OUT, 0, 1, 0.117790, 0.755453},
        {"HONDO point 2 in bohr", read_hondo, "h2o_hondo.out", FMT_HONDO, 2, 2, 0.117790, 0.755453},
        {"ADF geometry 2 in bohr", read_adf, "h2o_adf.out", FMT_ADF, 2, 2, 0.117790, 0.755453},
        {"PQS geometry 1", read_pqs, "h2o_pqs.out", FMT_PQS, 2, 1, 0.1185, 0.757},
        {"Q-Chem orientation 2", read_qchem, "h2o_qchem.out", FMT_QCHEM, 2, 2, 0.117790, 0.755453},
        {"Jaguar 6 new geometry 3", read_jaguar6, "h2o_jaguar6.out", FMT_JAGUAR6, 4, 3, 0.1185, 0.757},
        {"Jaguar 6 final geometry", read_jaguar6, "h2o_jaguar6.out", FMT_JAGUAR6, 4, 4, 0.117790, 0.755453},
        {"Jaguar log: the final geometry before a later new one", read_jaguar_log, "h2o_jaguar.log", 0, 0, 1, 0.117790,
         0.755453},
        {"Jaguar log with only the input geometry", read_jaguar_log, "h2o_jaguar_in.log", 0, 0, 1, 0.117790, 0.755453},
        {"Jaguar input", read_jaguar_input, "h2o_jaguar.in", 0, 0, 1, 0.117790, 0.755453},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_input(qm_path(c.file));
        if (c.fmt != 0) {
            check_numfile(c.fmt);
            EXPECT_EQ(get_nstruct(), c.count);
        }
        empty_structure_tables();
        ASSERT_EQ(c.read(c.n, 0), 1);
        ASSERT_EQ(natom, 3);
        EXPECT_EQ(atoms[1].atnum, 8);
        EXPECT_EQ(atoms[2].atnum, 1);
        EXPECT_NEAR(atoms[1].z, c.z_o, 1e-6);
        EXPECT_NEAR(atoms[2].y, c.y_h, 1e-6);
        EXPECT_EQ(atoms[1].iat[0] != 0 && atoms[1].iat[1] != 0, true);   // O bonded to both H
        EXPECT_EQ(headless::count("error"), 0);
    }
}

// A merge read adds the file's atoms as a new substructure and bonds only them.
TEST_F(QmReaders, MergeAddsASubstructure)
{
    ASSERT_EQ(read_file(read_qchem, qm_path("h2o_qchem.out"), 2), 1);
    substr.cur = 1;
    ASSERT_EQ(read_file(read_adf, qm_path("h2o_adf.out"), 2, 1), 1);
    ASSERT_EQ(natom, 6);
    for (int i = 4; i <= 6; ++i)
        EXPECT_EQ(atoms[i].substr, 1u << 1);
    for (int i = 1; i <= 3; ++i)
        for (int k = 0; k < MAXIAT; ++k)
            EXPECT_LE(atoms[i].iat[k], 3);   // the two waters lie on each other, unbonded
}

// A reaction path is a multi-structure file: the points in order of the
// reaction coordinate, counted and titled for the structure list and
// stepped by the movie player one point after another.
TEST_F(QmReaders, IrcPathIsAMultiStructureFile)
{
    infmt = FMT_GAUSS_FCHK_IRC;
    set_input(qm_path("irc_path.fchk"));
    std::vector<std::string> titles;
    list_struct_titles(titles);
    ASSERT_EQ(titles.size(), 7u);
    EXPECT_EQ(titles[0], "Point 1  RC -0.4500  E -75.000000");
    EXPECT_EQ(titles[3], "Point 4  RC 0.0000  E -74.982000");
    check_numfile(FMT_GAUSS_FCHK_IRC);
    ASSERT_EQ(get_nstruct(), 7);
    reset_movie(get_nstruct());
    ASSERT_TRUE(movie_format_supported(FMT_GAUSS_FCHK_IRC));
    for (int f = 1; f <= 7; ++f) {
        SCOPED_TRACE(f);
        ASSERT_EQ(load_movie_frame(f), 1);
        ASSERT_EQ(natom, 3);
        // Point k of the made-up path: O-H1 = 0.95 + 0.05 |k - 4|, x(H2) = -0.3 + 0.1 (k - 1).
        EXPECT_NEAR(atom_dist(1, 2), 0.95 + 0.05 * std::abs(f - 4), 1e-7);
        EXPECT_NEAR(atoms[3].x - atoms[1].x, -0.3 + 0.1 * (f - 1), 1e-7);   // the view may move the whole
        EXPECT_EQ(ircdata.curpt, f);
        EXPECT_NEAR(ircdata.rxcoord[f - 1], (f - 4) * 0.15, 1e-9);
        EXPECT_NEAR(qmresults.energy, -75.0 + 0.002 * (9 - (f - 4) * (f - 4)), 1e-9);
    }
    EXPECT_EQ(load_movie_frame(8), 0);
    // A Gaussian output steps the same way, orientation by orientation.
    infmt = FMT_GAUSS_IRC;
    set_input(qm_path("h2o_opt.log"));
    check_numfile(FMT_GAUSS_IRC);
    reset_movie(get_nstruct());
    ASSERT_EQ(movieset.nframes, 3);
    ASSERT_EQ(load_movie_frame(3), 1);
    EXPECT_NEAR(atoms[2].z - atoms[1].z, -0.471161 - 0.117790, 1e-9);
}

// The Open dialog's choice: the program's name in a .out file decides.
TEST_F(QmReaders, OutputFilesFindTheirReader)
{
    struct Case {
        std::string path;
        int filter, fmt;
    };
    const Case cases[] = {
        {mopac_file("water", ".out"), FMT_GAUSS_OUT, FMT_MOPAC_OUT},
        {qm_path("h2o_opt.log"), FMT_GAUSS_IRC, FMT_GAUSS_IRC},
        {qm_path("h2o_opt.log"), FMT_GAUSS_OUT, FMT_GAUSS_OUT},
        {qm_path("h2o_gamess.out"), FMT_GAUSS_OUT, FMT_GAMESS_OUT},
        {qm_path("h2o.fchk"), FMT_GAUSS_FCHK, FMT_GAUSS_FCHK},
        {qm_path("irc_path.fchk"), FMT_GAUSS_FCHK_IRC, FMT_GAUSS_FCHK_IRC},
        {mopac_file("water", ".aux"), FMT_VRX, FMT_MOPAC_AUX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        set_input(c.path);
        EXPECT_EQ(input_format_for_file(c.filter), c.fmt);
        EXPECT_TRUE(format_readable(c.fmt));
    }
}
