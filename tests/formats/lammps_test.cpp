// LAMMPS data files and dump frames: the data file's energies term by term
// against LAMMPS's own (numbers recorded by tests/tools/lammps_energies.py),
// saving leaves the structure and the force-field choice alone, and dump
// frames written by LAMMPS read back, damaged ones refused.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/filestate.h"
#include "base/fmtcodes.h"
#include "calc/calc.h"
#include "calc/drivers.h"
#include "calc/setup.h"
#include "files/dispatch.h"
#include "files/movieplayer.h"
#include "forcefield/ffield.h"
#include "forcefield/nonbonded/pbcbox.h"
#include "forcefield/params/params.h"
#include "forcefield/typing/makeatom.h"
#include "forcefield/typing/typing.h"
#include "formats/lammps.h"
#include "formats/sdf.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"
#include "support/calc_setup.h"
#include "support/process_state.h"
#include "support/scratch_dir.h"
#include "base/status.h"

namespace {

const std::string DATA_DIR = std::string(VX_TEST_DATA) + "/../../data";
const std::string SEQUENCE_SDF = std::string(VX_TEST_DATA) + "/calc/sequence.sdf";
const std::string DUMP_DIR = std::string(VX_TEST_DATA) + "/formats/lammps";

std::string slurp(const std::string& path)
{
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Bond, angle, dihedral, improper, van der Waals, Coulomb (kcal/mol).
using Terms = std::array<double, 6>;
const char* const TERM_NAMES[6] = {"bond", "angle", "dihedral", "improper", "vdW", "Coulomb"};

// LAMMPS 20220106 (Debian lammps), `run 0` on the data file this program
// writes, per term: ebond eangle edihed eimp evdwl ecoul. Made by
//   python3 tests/tools/lammps_energies.py build/native/voranex_tests
// (input script in that file: units real, atom_style full, boundary f f f,
// the styles the data file's first line names, dielectric 332.06371 /
// 332.05382372751603 so that LAMMPS's Coulomb constant is the program's).
const std::map<std::string, Terms> LAMMPS_TERMS = {
    // lammps-refs-begin
    {"acetamide", {0.485506, 0.499345, 1.813780, 0.146222, 0.000000, -8.814058}},
    {"acetamide_500", {242.752862, 249.672242, 906.890178, 73.110805, -802.435549, -4390.523114}},
    {"chlorobenzene", {0.278362, 0.012141, 0.000000, 0.000000, 1.311119, -0.013295}},
    {"diethyl_ether", {0.055110, 0.055268, 0.400000, 0.000000, -0.060179, 1.438117}},
    {"ethanol", {0.459562, 0.020872, 0.000013, 0.000000, 0.000000, 1.276476}},
    {"ethyl_acetate", {10.209899, 5.194204, 0.603801, 0.000000, 1.457622, -5.475979}},
    {"ethyl_acetate_500", {5104.949400, 2597.102225, 301.900261, 0.000000, 1568.661943, -2644.113388}},
    {"isopropanol", {0.433262, 0.012154, 0.001208, 0.000000, 0.000000, 2.349025}},
    // lammps-refs-end
};

class LammpsData : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::memcpy(saved_workdir_, workdir, sizeof workdir);
        saved_quietflag_ = quietflag;
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        std::snprintf(workdir, sizeof workdir, "%s", work_.str().c_str());
        std::snprintf(outdir, sizeof outdir, "%s", work_.str().c_str());
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
        quietflag = 1;
    }
    void TearDown() override
    {
        end_calculation();
        std::memcpy(workdir, saved_workdir_, sizeof workdir);
        quietflag = saved_quietflag_;
        StateTest::TearDown();
    }
    char saved_workdir_[sizeof workdir] = {};
    int saved_quietflag_ = 0;

    // Record n of the small-molecule file as the current structure, read
    // and typed under the QFX tables (the program's own calculation of the
    // last one left OPLS-UA's in memory).
    bool read_record(int n)
    {
        if (!load_calc_parameters(FF_QFX).ok())
            return false;
        empty_structure_tables();
        indir[0] = '\0';
        std::snprintf(inname, sizeof inname, "%s", SEQUENCE_SDF.c_str());
        if (read_sdf(n, 0) != 1)
            return false;
        rebuild_bond_list();
        show_status(type_atoms());
        return true;
    }

    // Saves the structure as a LAMMPS data file through the Save dispatch;
    // the file is kept for tests/tools/lammps_energies.py when
    // VORANEX_LAMMPS_KEEP names a folder.
    std::string save(const std::string& name)
    {
        outfmt = FMT_LAMMPS;
        std::snprintf(outname, sizeof outname, "%s", name.c_str());
        set_append_flag(0);
        headless::clear();
        EXPECT_EQ(write_structure_file(), 1) << name << ": " << (headless::shown().empty() ? "" : headless::shown()[0].text);
        const std::string path = work_.file(name);
        if (const char* keep = std::getenv("VORANEX_LAMMPS_KEEP"))
            std::filesystem::copy_file(path, std::string(keep) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        return path;
    }

    // The program's own OPLS-UA energy of the structure, term by term.
    Terms program_terms()
    {
        const int chosen = ffchoice.ffsel;
        ffchoice.ffsel = FF_OPLSUA;
        EXPECT_EQ(run_setup(), 1);
        compute_energy();
        const Terms t = {energies.str, energies.bnd, energies.tor, energies.imptor, energies.vdw + energies.vdw14,
                         energies.qq};
        end_calculation();
        ffchoice.ffsel = chosen;
        return t;
    }

    void expect_lammps_terms(const std::string& name, const Terms& mine)
    {
        const auto it = LAMMPS_TERMS.find(name);
        ASSERT_NE(it, LAMMPS_TERMS.end()) << name << " has no LAMMPS numbers";
        for (int k = 0; k < 6; ++k)
            EXPECT_NEAR(mine[k], it->second[k], 1e-3) << name << " " << TERM_NAMES[k];
    }

    vxtest::ScratchDir work_{"lammps"};
};

// Small molecules of the calculation fixture: each written file gives, in
// LAMMPS, the program's own energy of every term.
TEST_F(LammpsData, MoleculesGiveTheProgramsEnergyInLammps)
{
    const struct {
        int record;
        const char* name;
    } molecules[] = {{1, "ethyl_acetate"}, {2, "acetamide"}, {3, "diethyl_ether"}, {5, "ethanol"},
                     {6, "chlorobenzene"}, {7, "isopropanol"}};
    for (const auto& m : molecules) {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(read_record(m.record));
        save(std::string(m.name) + ".data");
        expect_lammps_terms(m.name, program_terms());
    }
}

// The molecule copied 500 times on a grid of `spacing` Angstrom, each copy
// turned its own way: pairs inside and beyond the van der Waals cut-off, all
// within the charge cut-off.
void build_box(double spacing, int copies = 500)
{
    const int n0 = natom;
    std::vector<Atom> mol(atoms.begin() + 1, atoms.begin() + 1 + n0);
    double c[3] = {0, 0, 0};
    for (const Atom& a : mol) {
        c[0] += a.x / n0;
        c[1] += a.y / n0;
        c[2] += a.z / n0;
    }
    for (int m = 1; m < copies; ++m) {
        const double a = 0.7 * m, b = 1.3 * m;
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
        const double shift[3] = {spacing * (m % 8), spacing * ((m / 8) % 8), spacing * (m / 64)};
        const int offset = natom;
        for (const Atom& at : mol) {
            const double x = at.x - c[0], y = at.y - c[1], z = at.z - c[2];
            // Turned about z by a, then about x by b.
            const double x1 = ca * x - sa * y, y1 = sa * x + ca * y;
            const double y2 = cb * y1 - sb * z, z2 = sb * y1 + cb * z;
            ASSERT_GT(makeatom(at.type_qfx, x1 + shift[0], y2 + shift[1], z2 + shift[2], ""), 0);
        }
        for (int i = 0; i < n0; ++i)
            for (int k = 0; k < MAXIAT; ++k) {
                const int j = mol[static_cast<size_t>(i)].iat[k];
                if (j > i + 1 && j <= n0)
                    make_bond(offset + i + 1, offset + j, mol[static_cast<size_t>(i)].bo[k]);
            }
    }
    rebuild_bond_list();
    show_status(type_atoms());
}

// The Atoms section's molecule ids of a data file of `copies` equal
// molecules written one after another: one id per copy, 1 to copies in
// order, and both ends of every bond in the same molecule.
void expect_one_molecule_id_per_copy(const std::string& text, int copies)
{
    // A section's rows follow its heading line and one blank line.
    auto rows_of = [&](const char* heading) {
        const size_t at = text.find(std::string("\n") + heading + "\n\n");
        EXPECT_NE(at, std::string::npos) << heading;
        return at == std::string::npos ? std::string() : text.substr(at + std::strlen(heading) + 3);
    };
    std::istringstream in(rows_of("Atoms"));
    std::string line;
    std::vector<int> mol(1, 0);
    while (std::getline(in, line) && !line.empty()) {
        int id = 0, m = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %d", &id, &m), 2) << line;
        ASSERT_EQ(id, static_cast<int>(mol.size())) << line;
        mol.push_back(m);
    }
    const int n = static_cast<int>(mol.size()) - 1;
    ASSERT_EQ(n % copies, 0);
    const int per = n / copies;
    for (int i = 1; i <= n; ++i)
        ASSERT_EQ(mol[static_cast<size_t>(i)], (i - 1) / per + 1) << "atom " << i;
    std::istringstream bonds(rows_of("Bonds"));
    int nbond = 0;
    while (std::getline(bonds, line) && !line.empty()) {
        int e = 0, type = 0, a = 0, b = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "%d %d %d %d", &e, &type, &a, &b), 4) << line;
        ASSERT_TRUE(a >= 1 && a <= n && b >= 1 && b <= n) << line;
        EXPECT_EQ(mol[static_cast<size_t>(a)], mol[static_cast<size_t>(b)]) << line;
        ++nbond;
    }
    EXPECT_GT(nbond, 0);
}

TEST_F(LammpsData, FiveHundredMoleculesGiveTheProgramsEnergyInLammps)
{
    const struct {
        int record, natom;
        double spacing;
        const char* name;
    } boxes[] = {{1, 14, 7.0, "ethyl_acetate_500"}, {2, 9, 6.0, "acetamide_500"}};
    for (const auto& b : boxes) {
        SCOPED_TRACE(b.name);
        ASSERT_TRUE(read_record(b.record));
        build_box(b.spacing);
        ASSERT_EQ(natom, 500 * b.natom);
        const std::string text = slurp(save(std::string(b.name) + ".data"));
        expect_lammps_terms(b.name, program_terms());
        expect_one_molecule_id_per_copy(text, 500);
    }
}

// The "PairIJ Coeffs" rows of a data file, in file order.
std::vector<std::string> pair_rows(const std::string& text)
{
    std::vector<std::string> rows;
    const size_t at = text.find("\nPairIJ Coeffs\n\n");
    EXPECT_NE(at, std::string::npos);
    if (at == std::string::npos)
        return rows;
    std::istringstream in(text.substr(at + 16));
    std::string line;
    while (std::getline(in, line) && !line.empty())
        rows.push_back(line);
    return rows;
}

// Every pair of the types written has its values, also a pair that the
// structure itself never forms (ethanol's united atoms each occur once, so
// no type meets itself): a copied or liquid system keeps those interactions.
// The same molecule written twice forms every pair; its table is the same.
TEST_F(LammpsData, EveryTypePairIsWrittenEvenWhenTheStructureHasNoSuchPair)
{
    ASSERT_TRUE(read_record(5));   // ethanol: CH3, CH2, O, H once each
    const std::vector<std::string> single = pair_rows(slurp(save("one.data")));
    ASSERT_TRUE(read_record(5));
    build_box(6.0, 2);
    ASSERT_EQ(natom, 18);
    const std::vector<std::string> dimer = pair_rows(slurp(save("two.data")));
    ASSERT_EQ(single.size(), 10u);
    EXPECT_EQ(single, dimer);
    // The self pairs of the carbons and the oxygen are not empty.
    int filled = 0;
    for (const std::string& row : single) {
        int a = 0, b = 0;
        double eps = 0.0, sigma = 0.0;
        ASSERT_EQ(std::sscanf(row.c_str(), "%d %d %lf %lf", &a, &b, &eps, &sigma), 4) << row;
        filled += a == b && eps > 0.0 && sigma > 0.0;
    }
    EXPECT_EQ(filled, 3);
}

// Saving leaves the structure as it was (hydrogens on carbon included) and
// the force field chosen in the menu; the file holds the united atoms.
TEST_F(LammpsData, SavingChangesNeitherStructureNorForceField)
{
    ASSERT_TRUE(read_record(5));   // ethanol, 9 atoms
    ffchoice.ffsel = FF_MMFF94;
    const std::vector<Atom> before(atoms.begin() + 1, atoms.begin() + 1 + natom);
    const int fftyped = ffchoice.fftyped;
    const std::string text = slurp(save("e.data"));
    EXPECT_EQ(ffchoice.ffsel, FF_MMFF94);
    EXPECT_EQ(ffchoice.fftyped, fftyped);
    ASSERT_EQ(natom, 9);
    for (int i = 1; i <= natom; ++i) {
        EXPECT_EQ(atoms[i].type, before[static_cast<size_t>(i) - 1].type) << i;
        EXPECT_EQ(atoms[i].atnum, before[static_cast<size_t>(i) - 1].atnum) << i;
        EXPECT_EQ(atoms[i].charge, before[static_cast<size_t>(i) - 1].charge) << i;
        EXPECT_EQ(atoms[i].x, before[static_cast<size_t>(i) - 1].x) << i;
    }
    // Two carbons, the oxygen and the hydroxyl hydrogen; no improper
    // section when there is no improper (LAMMPS refuses an empty one).
    EXPECT_NE(text.find("     4 atoms\n"), std::string::npos);
    EXPECT_NE(text.find("     0 impropers\n"), std::string::npos);
    EXPECT_EQ(text.find("Impropers\n"), std::string::npos);
    EXPECT_EQ(text.find("Improper Coeffs\n"), std::string::npos);
    EXPECT_EQ(headless::count("error"), 0);
}

TEST(LammpsTypes, ATorsionTypeIsTheSameReadEitherWay)
{
    const struct {
        std::array<int, 4> in, out;
    } cases[] = {
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
        {{4, 3, 2, 1}, {1, 2, 3, 4}},
        {{5, 2, 2, 1}, {1, 2, 2, 5}},   // equal middle types: the smaller end first
        {{1, 2, 2, 5}, {1, 2, 2, 5}},
        {{3, 3, 3, 3}, {3, 3, 3, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dihedral_type_order(c.in[0], c.in[1], c.in[2], c.in[3]), c.out);
}

// ---------------------------------------------------------------------------
// Dump frames

class LammpsDump : public vxtest::StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        std::snprintf(progdir, sizeof progdir, "%s", DATA_DIR.c_str());
        show_status(load_ff_params(FF_QFX));
        copy_qfx_types();
    }
    void use(const std::string& dir, const std::string& name)
    {
        std::snprintf(indir, sizeof indir, "%s", dir.c_str());
        std::snprintf(inname, sizeof inname, "%s", name.c_str());
        infmt = FMT_LAMMPS;
    }
    vxtest::ScratchDir work_{"lammpsdump"};
};

// The frames of a dump file written by LAMMPS (ethyl acetate, united atoms;
// tests/tools/lammps_energies.py --dump): every frame reads with the ids'
// coordinates, carbons from the CH3 and CH2 masses, and its bonds.
TEST_F(LammpsDump, FramesOfALammpsRunReadBack)
{
    use(DUMP_DIR, "dump.ethyl_acetate");
    check_numfile(FMT_LAMMPS);
    ASSERT_EQ(get_nstruct(), 3);
    // The atoms of each frame as LAMMPS wrote them: id mass x y z.
    std::istringstream text(slurp(DUMP_DIR + "/dump.ethyl_acetate"));
    std::vector<std::map<int, std::array<double, 4>>> frames;
    std::string line;
    while (std::getline(text, line)) {
        if (line.rfind("ITEM: ATOMS", 0) != 0)
            continue;
        frames.emplace_back();
        for (int k = 0; k < 6 && std::getline(text, line); ++k) {
            std::istringstream w(line);
            int id, type;
            std::array<double, 4> v;
            w >> id >> type >> v[0] >> v[1] >> v[2] >> v[3];
            frames.back()[id] = v;
        }
    }
    ASSERT_EQ(frames.size(), 3u);
    for (int f = 1; f <= 3; ++f) {
        SCOPED_TRACE(f);
        empty_structure_tables();
        ASSERT_EQ(read_lammp(f, 0), 1);
        ASSERT_EQ(natom, 6);
        int carbons = 0, oxygens = 0, bonds = 0;
        for (int i = 1; i <= natom; ++i) {
            const auto& v = frames[static_cast<size_t>(f) - 1].at(i);
            EXPECT_NEAR(atoms[i].x, v[1], 1e-9);
            EXPECT_NEAR(atoms[i].y, v[2], 1e-9);
            EXPECT_NEAR(atoms[i].z, v[3], 1e-9);
            carbons += atoms[i].atnum == 6;
            oxygens += atoms[i].atnum == 8;
            for (int k = 0; k < MAXIAT; ++k)
                bonds += atoms[i].iat[k] != 0;
        }
        EXPECT_EQ(carbons, 4);
        EXPECT_EQ(oxygens, 2);
        EXPECT_EQ(bonds, 2 * 5);   // CH3-C(=O)-O-CH2-CH3
    }
    // The movie player shows the frames one after the other.
    reset_movie(3);
    EXPECT_EQ(load_movie_frame(2), 1);
    EXPECT_EQ(natom, 6);
}

// Damaged dumps: refused with a message, the structure kept, whether read
// through the Open dispatch or as a movie frame.
TEST_F(LammpsDump, DamagedDumpsAreRefusedAndTheStructureKept)
{
    const std::string head = "ITEM: TIMESTEP\n0\nITEM: NUMBER OF ATOMS\n";
    const std::string box = "ITEM: BOX BOUNDS ff ff ff\n-5 5\n-5 5\n-5 5\n";
    const std::string cols = "ITEM: ATOMS id type mass x y z\n";
    const std::string good = head + "2\n" + box + cols + "1 1 15.035 0 0 0\n2 2 14.027 1.53 0 0\n";
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"id beyond the count", head + "2\n" + box + cols + "1 1 15.035 0 0 0\n3 2 14.027 1.53 0 0\n"},
        {"id zero", head + "2\n" + box + cols + "0 1 15.035 0 0 0\n2 2 14.027 1.53 0 0\n"},
        {"huge id", head + "2\n" + box + cols + "1 1 15.035 0 0 0\n2000000000 2 14.027 1.53 0 0\n"},
        {"id twice", head + "2\n" + box + cols + "1 1 15.035 0 0 0\n1 2 14.027 1.53 0 0\n"},
        {"count zero", head + "0\n" + box + cols},
        {"count past the atom table", head + "999999999\n" + box + cols + "1 1 15.035 0 0 0\n"},
        {"count not a number", head + "two\n" + box + cols},
        {"fewer lines than the count", head + "3\n" + box + cols + "1 1 15.035 0 0 0\n2 2 14.027 1.53 0 0\n"},
        {"more lines than the count", head + "2\n" + box + cols + "1 1 15.035 0 0 0\n2 2 14.027 1.53 0 0\n" +
                                          "3 1 15.035 3 0 0\n"},
        {"no mass column", head + "2\n" + box + "ITEM: ATOMS id type x y z\n1 1 0 0 0\n2 2 1.53 0 0\n"},
        {"short atom line", head + "2\n" + box + cols + "1 1 15.035 0 0\n2 2 14.027 1.53 0 0\n"},
        {"coordinate not a number", head + "2\n" + box + cols + "1 1 15.035 0 0 zz\n2 2 14.027 1.53 0 0\n"},
        {"mass of no element", head + "2\n" + box + cols + "1 1 400.0 0 0 0\n2 2 14.027 1.53 0 0\n"},
        {"no atoms heading", head + "2\n" + box},
        {"box bound not a number", head + "2\nITEM: BOX BOUNDS pp pp pp\n-5 5\n-5 x\n-5 5\n" + cols +
                                       "1 1 15.035 0 0 0\n2 2 14.027 1.53 0 0\n"},
        {"box cut short", head + "2\nITEM: BOX BOUNDS pp pp pp\n-5 5\n"},
        {"no frame", "nothing here\n"},
    };
    // A good file reads.
    use(work_.str(), "good");
    work_.write("good", good);
    empty_structure_tables();
    ASSERT_EQ(read_lammp(1, 0), 1);
    EXPECT_EQ(natom, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        work_.write("bad", c.text);
        // The Open dispatch.
        use(work_.str(), "good");
        ASSERT_EQ(read_structure_file(0), 1);
        atoms[1].x = 42.0;
        use(work_.str(), "bad");
        headless::clear();
        EXPECT_EQ(read_structure_file(0), 0);
        EXPECT_GE(headless::count("error"), 1);
        EXPECT_EQ(natom, 2);
        EXPECT_DOUBLE_EQ(atoms[1].x, 42.0);
        // A movie frame: its message names the file as File > Open's does.
        reset_movie(1);
        headless::clear();
        EXPECT_EQ(load_movie_frame(1), 0);
        ASSERT_GE(headless::count("error"), 1);
        EXPECT_NE(headless::last("error").text.find("\n\nFile: " + work_.file("bad")), std::string::npos)
            << headless::last("error").text;
        EXPECT_EQ(natom, 2);
        EXPECT_DOUBLE_EQ(atoms[1].x, 42.0);
    }
}

// The dump stream: frames read one after another from the open file are
// the frames read one by one; past the last frame the stream closes, and a
// read with no open stream says so. An earlier frame starts again from the
// beginning of the file.
TEST_F(LammpsDump, TheStreamReadsTheFramesInTurn)
{
    use(DUMP_DIR, "dump.ethyl_acetate");
    std::vector<std::vector<double>> one_by_one;
    for (int f = 1; f <= 3; ++f) {
        read_lammps_frame(1);   // each frame from a fresh start
        empty_structure_tables();
        ASSERT_EQ(read_lammp(f, 0), 1);
        one_by_one.emplace_back();
        for (int i = 1; i <= natom; ++i)
            one_by_one.back().insert(one_by_one.back().end(), {atoms[i].x, atoms[i].y, atoms[i].z});
    }
    EXPECT_NE(one_by_one[0], one_by_one[2]);
    ASSERT_EQ(read_lammps_frame(-1), 1);
    for (int f = 1; f <= 3; ++f) {
        SCOPED_TRACE(f);
        empty_structure_tables();
        ASSERT_EQ(read_lammps_frame(0), 1);
        std::vector<double> xyz;
        for (int i = 1; i <= natom; ++i)
            xyz.insert(xyz.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
        EXPECT_EQ(xyz, one_by_one[static_cast<size_t>(f) - 1]);
    }
    headless::clear();
    EXPECT_EQ(read_lammps_frame(0), 0);   // no fourth frame: refused, the stream closed
    EXPECT_EQ(headless::count("error"), 1);
    headless::clear();
    EXPECT_EQ(read_lammps_frame(0), 0);
    ASSERT_EQ(headless::shown().size(), 1u);
    EXPECT_EQ(headless::shown()[0].text, "Error in Read Lammp");
    // Frame 3, then frame 2: the second read starts the file again.
    ASSERT_EQ(read_lammp(3, 0), 1);
    empty_structure_tables();
    ASSERT_EQ(read_lammp(2, 0), 1);
    std::vector<double> xyz;
    for (int i = 1; i <= natom; ++i)
        xyz.insert(xyz.end(), {atoms[i].x, atoms[i].y, atoms[i].z});
    EXPECT_EQ(xyz, one_by_one[1]);
    EXPECT_EQ(read_lammps_frame(1), 1);
}

// A frame in a box periodic on every axis (as LAMMPS writes it for
// "boundary p p p"): the box is kept with its edges and one molecule per
// connected piece, centred on the origin as the program keeps boxes; a
// fixed box is not kept.
TEST_F(LammpsDump, APeriodicBoxIsKept)
{
    const std::string atoms_text = "ITEM: ATOMS id type mass x y z\n"
                                   "1 1 15.999 2.0 3.0 4.0\n2 2 1.008 2.96 3.0 4.0\n3 2 1.008 1.76 3.93 4.0\n"
                                   "4 1 15.999 7.0 7.0 7.0\n5 2 1.008 7.96 7.0 7.0\n6 2 1.008 6.76 7.93 7.0\n";
    const std::string head = "ITEM: TIMESTEP\n0\nITEM: NUMBER OF ATOMS\n6\n";
    use(work_.str(), "pp");
    work_.write("pp", head + "ITEM: BOX BOUNDS pp pp pp\n0 10\n0 12\n0 14\n" + atoms_text);
    empty_structure_tables();
    reset_pbcbox();
    ASSERT_EQ(read_lammp(1, 0), 1);
    ASSERT_EQ(natom, 6);
    EXPECT_EQ(pbcbox.nmol, 2);
    EXPECT_DOUBLE_EQ(pbcbox.a, 10.0);
    EXPECT_DOUBLE_EQ(pbcbox.b, 12.0);
    EXPECT_DOUBLE_EQ(pbcbox.c, 14.0);
    // 2 waters (36.03 u) in 1680 A^3.
    EXPECT_NEAR(pbcbox.density, 2 * 18.015 * 1.66054 / 1680.0, 1e-4);
    EXPECT_DOUBLE_EQ(atoms[1].x, 2.0 - 5.0);
    EXPECT_DOUBLE_EQ(atoms[1].y, 3.0 - 6.0);
    EXPECT_DOUBLE_EQ(atoms[1].z, 4.0 - 7.0);
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(atoms[i].molnum, i <= 3 ? 0 : 1) << i;

    work_.write("ff", head + "ITEM: BOX BOUNDS ff ff ff\n0 10\n0 12\n0 14\n" + atoms_text);
    use(work_.str(), "ff");
    empty_structure_tables();
    reset_pbcbox();
    ASSERT_EQ(read_lammp(1, 0), 1);
    EXPECT_EQ(pbcbox.nmol, 0);
    EXPECT_DOUBLE_EQ(atoms[1].x, 2.0);
}

// Coordinates scaled by the box (xs ys zs, LAMMPS's default dump), in a
// box and in a tilted box: read as the same frame dumped with x y z. The
// dumps are LAMMPS's own (29 Sep 2021), made by
//   lmp -in in.scaled_box; lmp -in in.scaled_prism     (in tests/data/formats/lammps)
TEST_F(LammpsDump, ScaledCoordinatesAreUnscaledByTheBox)
{
    for (const char* name : {"box", "prism"}) {
        SCOPED_TRACE(name);
        use(DUMP_DIR, std::string("dump.") + name + "_xyz");
        empty_structure_tables();
        ASSERT_EQ(read_lammp(1, 0), 1);
        std::vector<std::array<double, 3>> want;
        std::vector<int> elements;
        for (int i = 1; i <= natom; ++i) {
            want.push_back({atoms[i].x, atoms[i].y, atoms[i].z});
            elements.push_back(atoms[i].atnum);
        }
        ASSERT_GE(want.size(), 3u);
        use(DUMP_DIR, std::string("dump.") + name + "_scaled");
        empty_structure_tables();
        headless::clear();
        ASSERT_EQ(read_lammp(1, 0), 1);
        EXPECT_EQ(headless::count("error"), 0);
        ASSERT_EQ(natom, static_cast<int>(want.size()));
        for (int i = 1; i <= natom; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(atoms[i].atnum, elements[static_cast<size_t>(i) - 1]);
            EXPECT_NEAR(atoms[i].x, want[static_cast<size_t>(i) - 1][0], 1e-7);
            EXPECT_NEAR(atoms[i].y, want[static_cast<size_t>(i) - 1][1], 1e-7);
            EXPECT_NEAR(atoms[i].z, want[static_cast<size_t>(i) - 1][2], 1e-7);
        }
    }
    // Scaled coordinates without the box they are scaled by: refused.
    work_.write("nobox", "ITEM: TIMESTEP\n0\nITEM: NUMBER OF ATOMS\n1\nITEM: ATOMS id type mass xs ys zs\n"
                         "1 1 12.011 0.5 0.5 0.5\n");
    use(work_.str(), "nobox");
    empty_structure_tables();
    headless::clear();
    EXPECT_EQ(read_lammp(1, 0), 0);
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_EQ(natom, 0);
}

// A structure with a periodic box is written with that box (centred on the
// origin, as the program keeps it) and the long-range charge styles, where
// it used to be refused.
TEST_F(LammpsData, APeriodicBoxIsWritten)
{
    ASSERT_TRUE(read_record(5));   // ethanol
    pbcbox.nmol = 1;
    pbcbox.a = 20.0;
    pbcbox.b = 22.0;
    pbcbox.c = 24.0;
    const std::string text = slurp(save("box.data"));
    reset_pbcbox();
    EXPECT_EQ(headless::count("error"), 0);
    EXPECT_NE(text.find(" -10.000000  10.000000  xlo xhi\n"), std::string::npos) << text.substr(0, 900);
    EXPECT_NE(text.find(" -11.000000  11.000000  ylo yhi\n"), std::string::npos);
    EXPECT_NE(text.find(" -12.000000  12.000000  zlo zhi\n"), std::string::npos);
    EXPECT_NE(text.find("boundary p p p; pair_style lj/cut/coul/long 10.0 9.0; kspace_style ewald"), std::string::npos)
        << text.substr(0, 400);
    EXPECT_NE(text.find("     4 atoms\n"), std::string::npos);
}

} // namespace
