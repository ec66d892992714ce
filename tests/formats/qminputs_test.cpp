// Quantum-chemistry inputs: the Gaussian route (single level and ONIOM), the
// ONIOM atom lists, and every input File > Save writes through its set-up
// dialog (GAMESS, HONDO, ADF, PQS, Q-Chem, Jaguar, extended Hueckel,
// Gaussian, MOPAC), each file's sections and coordinates checked; a Gaussian
// Z-matrix read back by the Gaussian input reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "files/dispatch.h"
#include "formats/format_test_util.h"
#include "formats/qm/gaussian.h"
#include "formats/qm/qmset.h"
#include "formats/qm/qmsetup.h"
#include "formats/qm/qmwriters.h"
#include "formats/qmreaders.h"
#include "formats/sdf.h"
#include "formats/zmatrix.h"
#include "graphics/display.h"
#include "forcefield/typing/makeatom.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "model/qfxtypes.h"
#include "platform/headless.h"
#include "support/full_disk.h"
#include "support/saved_value.h"
#include "support/scratch_dir.h"

using namespace fmttest;

namespace {

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        out.push_back(l);
    return out;
}

// The numbers of a line after its first word.
std::vector<double> numbers_after_word(const std::string& line)
{
    std::istringstream in(line);
    std::string word;
    in >> word;
    std::vector<double> v;
    for (double d; in >> d;)
        v.push_back(d);
    return v;
}

// Plain geometry for the Z-matrix read-back check.
struct P {
    double x = 0, y = 0, z = 0;
};

P minus(const P& a, const P& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const P& a, const P& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
P cross(const P& a, const P& b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double norm(const P& a) { return std::sqrt(dot(a, a)); }
const double kDeg = 180.0 / 3.14159265358979323846;

double angle(const P& i, const P& j, const P& k)
{
    const P u = minus(i, j), v = minus(k, j);
    return std::acos(std::clamp(dot(u, v) / (norm(u) * norm(v)), -1.0, 1.0)) * kDeg;
}

double dihedral(const P& i, const P& j, const P& k, const P& l)
{
    const P b1 = minus(j, i), b2 = minus(k, j), b3 = minus(l, k);
    const P n1 = cross(b1, b2), n2 = cross(b2, b3);
    return std::atan2(norm(b2) * dot(b1, n2), dot(n1, n2)) * kDeg;
}

double angle_gap(double a, double b)
{
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

struct Worst {
    double r = 0, a = 0, d = 0;
    int dihedrals = 0;
};

// Writes the current structure as a Gaussian Z-matrix input, reads the file
// back and measures the geometry against the structure it came from.
void round_trip(const std::string& out, Worst& w)
{
    std::vector<ZmatLine> lines;
    build_zmatrix(lines);
    const int n = natom;
    std::vector<P> before(static_cast<size_t>(n) + 1);
    std::vector<int> atnum(static_cast<size_t>(n) + 1), line_of(static_cast<size_t>(n) + 1);
    std::vector<std::vector<int>> nbr(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
        before[static_cast<size_t>(i)] = {atoms[i].x, atoms[i].y, atoms[i].z};
        atnum[static_cast<size_t>(i)] = atoms[i].atnum;
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[i].iat[s] > 0)
                nbr[static_cast<size_t>(i)].push_back(atoms[i].iat[s]);
    }
    ASSERT_EQ(lines.size(), static_cast<size_t>(n));
    for (int k = 0; k < n; ++k)
        line_of[static_cast<size_t>(lines[static_cast<size_t>(k)].atom)] = k + 1;

    // As File > Save does: the set-up dialog, answered OK, writes the file.
    gauset.choice[GAU_ZMAT] = 1;
    outfmt = FMT_GAUSS_INP;
    headless::script_answers({1});
    ASSERT_EQ(write_structure_file(), 1);
    for (int s = 1; s <= 3; ++s)
        selected[s] = 0;
    empty_structure_tables();
    set_input(out);
    ASSERT_EQ(read_gjf(1, 0), 1) << headless::last("error").text;
    ASSERT_EQ(natom, n);
    std::vector<P> after(static_cast<size_t>(n) + 1);
    for (int i = 1; i <= n; ++i) {
        const int a = line_of[static_cast<size_t>(i)];
        ASSERT_EQ(atoms[a].atnum, atnum[static_cast<size_t>(i)]) << "atom " << i << " on line " << a;
        after[static_cast<size_t>(i)] = {atoms[a].x, atoms[a].y, atoms[a].z};
    }
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            w.r = std::max(w.r, std::fabs(norm(minus(after[i], after[j])) - norm(minus(before[i], before[j]))));
    for (int j = 1; j <= n; ++j)
        for (int i : nbr[static_cast<size_t>(j)])
            for (int k : nbr[static_cast<size_t>(j)]) {
                if (i >= k)
                    continue;
                w.a = std::max(w.a, std::fabs(angle(after[i], after[j], after[k]) -
                                              angle(before[i], before[j], before[k])));
                for (int l : nbr[static_cast<size_t>(k)]) {
                    if (l == j || l == i)
                        continue;
                    const double s1 = std::sin(angle(before[i], before[j], before[k]) / kDeg);
                    const double s2 = std::sin(angle(before[j], before[k], before[l]) / kDeg);
                    if (s1 < 0.05 || s2 < 0.05)
                        continue;
                    w.d = std::max(w.d, angle_gap(dihedral(after[i], after[j], after[k], after[l]),
                                                  dihedral(before[i], before[j], before[k], before[l])));
                    ++w.dihedrals;
                }
            }
}

class QmInputs : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        reset_qm_settings();
        set_output(out_.path);
    }
    void TearDown() override
    {
        reset_qm_settings();
        FormatTest::TearDown();
    }
    // Methanol: C1, O2, H3 on O, H4..H6 on C.
    void methanol()
    {
        const double p[6][3] = {{-0.0464, 0.6629, 0.0},  {-0.0464, -0.7580, 0.0}, {0.8617, -1.0843, 0.0},
                                {-1.0872, 0.9876, 0.0},  {0.4449, 1.0741, 0.8889}, {0.4449, 1.0741, -0.8889}};
        const char* el[6] = {"C", "O", "H", "H", "H", "H"};
        for (int i = 0; i < 6; ++i)
            makeatom(0, p[i][0], p[i][1], p[i][2], el[i]);
        make_bond(1, 2, 1);
        make_bond(2, 3, 1);
        for (int h = 4; h <= 6; ++h)
            make_bond(1, h, 1);
        std::snprintf(title, sizeof title, "%s", "methanol");
    }
    // Saves through File > Save's writer call with the set-up dialog answered OK.
    std::string save_as(int fmt)
    {
        outfmt = fmt;
        headless::script_answers({1});
        EXPECT_EQ(write_structure_file(), 1);
        return out_.read();
    }
    // Each atom line of a block (first word the element, then x y z among the
    // numbers at the given offset) against the table's coordinates.
    void expect_coordinates(const std::vector<std::string>& block, size_t offset)
    {
        ASSERT_EQ(block.size(), static_cast<size_t>(natom));
        for (int i = 1; i <= natom; ++i) {
            const std::vector<double> v = numbers_after_word(block[static_cast<size_t>(i - 1)]);
            ASSERT_GE(v.size(), offset + 3) << block[static_cast<size_t>(i - 1)];
            EXPECT_NEAR(v[offset], atoms[i].x, 1e-6);
            EXPECT_NEAR(v[offset + 1], atoms[i].y, 1e-6);
            EXPECT_NEAR(v[offset + 2], atoms[i].z, 1e-6);
        }
    }
    TempFile out_{"qm"};
    vxtest::SavedValue<GauSet> keep_gauset_{gauset};
    vxtest::SavedValue<MopSet> keep_mopset_{mopset};
};

struct RouteCase {
    const char* what;
    std::vector<std::pair<int, int>> choices;   // (GAU_* index, value)
    const char* route;
};

TEST_F(QmInputs, SingleLevelRoutes)
{
    const RouteCase cases[] = {
        {"all first entries", {}, "# HF/3-21G "},
        {"B3LYP 6-31G(d) Opt Freq", {{GAU_METHOD, 1}, {GAU_BASIS, 2}, {GAU_HEAVYPOL, 1}, {GAU_OPT, 1}, {GAU_FREQ, 1}},
         "# B3LYP/6-31G(d) Opt Freq "},
        {"open shell", {{GAU_WAVEFN, 1}, {GAU_BASIS, 2}, {GAU_HEAVYPOL, 1}, {GAU_HPOL, 1}}, "# UHF/6-31G(d,p) "},
        {"QST2 in Z-matrix",
         {{GAU_METHOD, 1}, {GAU_BASIS, 3}, {GAU_DIFFUSE, 2}, {GAU_HEAVYPOL, 6}, {GAU_HPOL, 6}, {GAU_OPT, 1},
          {GAU_ZMAT, 1}, {GAU_TS, 2}},
         "# B3LYP/6-311++G(3df,3pd) Opt(QST2,Z-matrix) "},
        {"PM3 with MKS and PCM", {{GAU_METHOD, 7}, {GAU_POP, 4}, {GAU_SOLV, 1}}, "# PM3 Pop=MK SCRF=PCM "},
        {"LANL2DZ ignores diffuse and polarisation",
         {{GAU_METHOD, 1}, {GAU_BASIS, 4}, {GAU_DIFFUSE, 2}, {GAU_HEAVYPOL, 3}, {GAU_HPOL, 2}}, "# B3LYP/LANL2DZ "},
        {"3-21G stars", {{GAU_HEAVYPOL, 6}, {GAU_HPOL, 6}}, "# HF/3-21G** "},
        {"TS without Opt", {{GAU_TS, 2}}, "# HF/3-21G "},
        {"TS with Opt", {{GAU_TS, 2}, {GAU_OPT, 1}}, "# HF/3-21G Opt=QST2 "},
        {"IRC, NMR, FCheck, loose symmetry", {{GAU_IRC, 1}, {GAU_CHEM_SHIFT, 1}, {GAU_FORMCHECK, 1}, {GAU_SYMM, 2}},
         "# HF/3-21G NMR FCheck IRC(RCFC,Internal,StepSize=20,MaxPoints=25) Guess=Read Symm=Loose "},
    };
    for (const RouteCase& c : cases) {
        gauset = GauSet{};
        for (const auto& [k, v] : c.choices)
            gauset.choice[k] = v;
        compose_gaussian_route();
        EXPECT_STREQ(gauset.route, c.route) << c.what;
    }
}

TEST_F(QmInputs, OniomRoutes)
{
    oniomset.on = 1;
    compose_gaussian_route();
    EXPECT_STREQ(gauset.route, " # ONIOM(HF/3-21G : PM3 ) ");
    oniomset.high = QmLevel{2, 0, 1, 1, 0, 1};   // B3LYP/6-31G(d,p)
    oniomset.medium = QmLevel{0, 0, 0, 0, 0, 6}; // HF/3-21G
    oniomset.low = QmLevel{0, 0, 0, 0, 0, 1};    // AMBER
    gauset.choice[GAU_OPT] = 1;
    compose_gaussian_route();
    EXPECT_STREQ(gauset.route, " # ONIOM(B3LYP/6-31G(d,p) : HF/3-21G : AMBER ) Opt ");
}

TEST_F(QmInputs, CheckpointLineFromTheFileName)
{
    checkpoint_link0("job:1.gjf");
    EXPECT_STREQ(gauset.link0, "%Chk=job/1");
}

struct AtomListCase {
    const char* text;
    int assigned;
    int messages;
};

TEST_F(QmInputs, OniomAtomLists)
{
    for (int i = 0; i < 10; ++i)
        makeatom(0, i * 1.5, 0, 0, "C");
    const AtomListCase cases[] = {
        {"1 2 3 ", 3, 0}, {"1,2,3", 3, 0}, {"1, 2", 2, 0}, {"12 5", 1, 1}, {"", 0, 0}, {"0 11", 0, 2}};
    for (const AtomListCase& c : cases) {
        headless::clear();
        reset_oniom_layers();
        EXPECT_EQ(assign_oniom_atoms(c.text, 1), c.assigned) << c.text;
        EXPECT_EQ(headless::count("error"), c.messages) << c.text;
    }
    reset_oniom_layers();
    assign_oniom_atoms("12 5", 1);
    EXPECT_EQ(headless::last("error").text, "Atom 12 out of range");
    EXPECT_EQ(headless::last("error").caption, "ONIOM Setup");
    EXPECT_EQ(oniom_layer_of(5), 1);
    // An atom in both lists ends in the medium layer.
    assign_oniom_atoms("5", 2);
    EXPECT_EQ(oniom_layer_of(5), 2);
}

// Water as Gaussian reads it: route, blank, title, blank, charge line, atoms, blank.
TEST_F(QmInputs, GaussianWaterThroughSave)
{
    makeatom(0, 0.0, 0.0, 0.1173, "O");
    makeatom(0, 0.0, 0.7572, -0.4692, "H");
    makeatom(0, 0.0, -0.7572, -0.4692, "H");
    make_bond(1, 2, 1);
    make_bond(1, 3, 1);
    title[0] = '\0';
    EXPECT_EQ(save_as(FMT_GAUSS_INP), "# HF/3-21G \n"
                                      " \n"
                                      "Untitled\n"
                                      " \n"
                                      "  0   1 \n"
                                      "O     0.000000    0.000000    0.117300 \n"
                                      "H     0.000000    0.757200   -0.469200 \n"
                                      "H     0.000000   -0.757200   -0.469200 \n"
                                      " \n");
    EXPECT_STREQ(title, "Untitled");
    EXPECT_EQ(headless::last("dialog").caption, "Gaussian Setup");
}

// A checkpoint line is followed by the route at once (Gaussian ends its
// Link 0 section at the route); PCM writes the dielectric line.
TEST_F(QmInputs, GaussianCheckpointAndSolvent)
{
    methanol();
    std::snprintf(outname, sizeof outname, "%s", out_.path.c_str());
    gauset.choice[GAU_CHECKPOINT] = 1;
    gauset.choice[GAU_SOLV] = 1;
    gaussian_setup_open();
    gaussian_setup_ok("0", "1", "80", "", gauset.route, gauset.link0);
    const std::vector<std::string> l = lines_of(out_.read());
    ASSERT_GE(l.size(), 14u);
    EXPECT_EQ(l[0].rfind("%Chk=", 0), 0u);
    EXPECT_EQ(l[1], "# HF/3-21G SCRF=PCM ");
    EXPECT_EQ(l[3], "untitled voranex job");   // an empty title field keeps the empty job title
    EXPECT_EQ(l[l.size() - 2], "   80.000000  100 ");
}

// Every route the set-up composes, written through the Gaussian set-up and
// opened again by the Gaussian input reader: each single-level method with
// each wave function, each ONIOM combination of high, medium and low
// methods (the route then starts " # ONIOM("), Cartesian and Z-matrix
// geometries. Every file reads back with the structure's atoms.
TEST_F(QmInputs, EveryRouteTheWriterMakesOpensAgain)
{
    const char* charges[3] = {"0", "0", "0"};
    const char* mults[3] = {"1", "1", "1"};
    int files = 0;
    auto write_and_read = [&](const char* what) {
        SCOPED_TRACE(testing::Message() << what << ": route \"" << gauset.route << "\"");
        // Whatever this case finds, the next one starts from methanol.
        struct Again {
            std::function<void()> f;
            ~Again() { f(); }
        } again{[this] {
            empty_structure_tables();
            methanol();
        }};
        const std::vector<double> x = {atoms[1].x, atoms[2].x, atoms[6].z};
        ASSERT_EQ(gaussian_setup_ok("0", "1", "1.0", "methanol", gauset.route, ""), 1);
        empty_structure_tables();
        set_input(out_.path);
        headless::clear();
        ASSERT_EQ(read_gjf(1, 0), 1) << headless::last("error").text << "\n" << out_.read();
        ASSERT_EQ(natom, 6);
        ++files;
        if (gauset.choice[GAU_ZMAT] == 0) {
            EXPECT_NEAR(atoms[1].x, x[0], 1e-6);
            EXPECT_NEAR(atoms[2].x, x[1], 1e-6);
            EXPECT_NEAR(atoms[6].z, x[2], 1e-6);
        }
    };
    methanol();
    for (int zmat : {0, 1}) {
        for (int wavefn = 0; wavefn < 3; ++wavefn)
            for (int method = 0; method < 13; ++method) {
                gaussian_setup_open();
                gauset.choice[GAU_ZMAT] = zmat;
                gauset.choice[GAU_WAVEFN] = wavefn;
                gauset.choice[GAU_METHOD] = method;
                compose_gaussian_route();
                write_and_read("single level");
            }
        for (int high = 0; high < 13; ++high)
            for (int medium = 0; medium < 13; medium += 3)
                for (int low : {0, 1, 7, 13}) {
                    gaussian_setup_open();
                    gauset.choice[GAU_ZMAT] = zmat;
                    oniomset.high.method = high;
                    oniomset.medium.method = medium;
                    oniomset.low.method = low;
                    oniom_setup_ok(charges, mults, "", "2 3", low != 0 ? "1" : "");
                    ASSERT_EQ(gauset.route[0], ' ');   // the form the reader once refused
                    write_and_read("ONIOM");
                }
    }
    EXPECT_EQ(files, 2 * (39 + 13 * 5 * 4));
}

// ONIOM: high atoms H, the low atom bonded to a high one a link atom whose
// partner number counts written atoms (the lone pair before it is not
// written); an atom added after the dialog opened is low.
TEST_F(QmInputs, OniomLayersAndLinkAtoms)
{
    methanol();
    gaussian_setup_open();
    const int lp = makeatom(LONE_PAIR, 0.0, -1.0, 0.5, "");
    ASSERT_EQ(lp, 7);
    const char* charges[3] = {"0", "0", "0"};
    const char* mults[3] = {"1", "1", "1"};
    oniom_setup_ok(charges, mults, "", "2 3", "");
    EXPECT_STREQ(gauset.route, " # ONIOM(HF/3-21G : PM3 ) ");
    gaussian_setup_ok("0", "1", "1.0", "oniom", gauset.route, "");
    const std::vector<std::string> l = lines_of(out_.read());
    ASSERT_EQ(l.size(), 12u) << out_.read();
    EXPECT_EQ(l[4], "  0   1   0   1   0   1");
    EXPECT_EQ(l[5].substr(0, 1), "C");
    EXPECT_EQ(l[5].substr(39), "L  H  2");   // C bonded to O (atom 2, high)
    EXPECT_EQ(l[6].substr(39), "H");
    EXPECT_EQ(l[7].substr(39), "H");
    for (int k = 8; k <= 10; ++k)   // the methyl hydrogens: low, bonded to a low atom
        EXPECT_EQ(l[static_cast<size_t>(k)].substr(39), "L") << l[static_cast<size_t>(k)];
    EXPECT_EQ(natom, 7);   // the lone pair stays in the structure
}

// A lone pair before the link partner: the partner is named by its place
// among the written atoms.
TEST_F(QmInputs, LinkPartnerCountsWrittenAtoms)
{
    makeatom(LONE_PAIR, 0.0, 0.3, 0.5, "");
    makeatom(0, 0.0, 0.0, 0.1173, "O");
    makeatom(0, 0.0, 0.7572, -0.4692, "H");
    makeatom(0, 0.0, -0.7572, -0.4692, "H");
    make_bond(2, 1, 1);
    make_bond(2, 3, 1);
    make_bond(2, 4, 1);
    gaussian_setup_open();
    const char* charges[3] = {"0", "0", "0"};
    const char* mults[3] = {"1", "1", "1"};
    oniom_setup_ok(charges, mults, "", "2", "");
    gaussian_setup_ok("0", "1", "1.0", "water", gauset.route, "");
    const std::vector<std::string> l = lines_of(out_.read());
    ASSERT_EQ(l.size(), 9u) << out_.read();
    EXPECT_EQ(l[5].substr(39), "H");
    EXPECT_EQ(l[6].substr(39), "L  H  1");
    EXPECT_EQ(l[7].substr(39), "L  H  1");
}

TEST_F(QmInputs, GaussianZmatrixKeepsTheGeometry)
{
    methanol();
    gauset.choice[GAU_ZMAT] = 1;
    const std::vector<std::string> l = lines_of(save_as(FMT_GAUSS_INP));
    // Z-matrix lines, then "Variables:" and one value per name.
    size_t k = 5;
    std::vector<std::string> names;
    std::vector<float> r(6), a(6), d(6);
    std::vector<int> na(6), nb(6), nc(6);
    for (int row = 0; row < 6; ++row, ++k) {
        std::string line = l[k];
        for (char& ch : line)
            if (ch == ',')
                ch = ' ';
        std::istringstream in(line);
        std::string el, rn, an, dn;
        in >> el >> na[static_cast<size_t>(row)] >> rn >> nb[static_cast<size_t>(row)] >> an >>
            nc[static_cast<size_t>(row)] >> dn;
        EXPECT_EQ(el, atoms[row + 1].atnum == 6 ? "C" : atoms[row + 1].atnum == 8 ? "O" : "H");
    }
    ASSERT_EQ(l[k], "  Variables:");
    for (++k; k < l.size() && l[k].size() > 2; ++k) {
        const size_t eq = l[k].find('=');
        const std::string name = l[k].substr(1, eq - 1);
        const int row = std::atoi(name.c_str() + 1) - 1;
        const float v = static_cast<float>(std::atof(l[k].c_str() + eq + 1));
        (name[0] == 'R' ? r : name[0] == 'A' ? a : d)[static_cast<size_t>(row)] = v;
    }
    std::vector<float> x(6), y(6), z(6);
    zmat_to_cart(6, r.data(), a.data(), d.data(), na.data(), nb.data(), nc.data(), x.data(), y.data(), z.data());
    for (int i = 0; i < 6; ++i)
        for (int j = i + 1; j < 6; ++j) {
            const double dd = std::hypot(x[i] - x[j], y[i] - y[j], z[i] - z[j]);
            EXPECT_NEAR(dd, atom_distance(i + 1, j + 1), 1e-4) << i + 1 << "-" << j + 1;
        }
}

TEST_F(QmInputs, GamessThroughSave)
{
    methanol();
    gamset.choice[GAU_METHOD] = 2;   // DFT_B3LYP
    gamset.choice[GAU_BASIS] = 2;    // 6-31G
    gamset.choice[GAU_DIFFUSE] = 1;
    gamset.choice[GAU_HEAVYPOL] = 4; // df
    gamset.choice[GAU_OPT] = 1;
    const std::vector<std::string> l = lines_of(save_as(FMT_GAMESS_INP));
    ASSERT_EQ(l.size(), 14u);
    EXPECT_EQ(l[0], " $CONTRL SCFTYP=RHF DFTTYP=B3LYP RUNTYP=OPTIMIZE COORD=CART $END");
    EXPECT_EQ(l[1], " $BASIS GBASIS=N31 NGAUSS=6 DIFFSP=.TRUE. NDFUNC=1 NFFUNC=1 $END");
    EXPECT_EQ(l[2], " $DFT METHOD=GRID  $END");
    EXPECT_EQ(l[3], " $DATA ");
    EXPECT_EQ(l[4], "methanol");
    EXPECT_EQ(l[5], " Cn 1 ");
    EXPECT_EQ(l[7], " C   6.0       -0.046400    0.662900    0.000000 ");
    expect_coordinates({l.begin() + 7, l.begin() + 13}, 1);
    EXPECT_EQ(l[13], "  $END ");
}

TEST_F(QmInputs, GamessChargeMultiplicityAndSmallBasis)
{
    gamset.choice[GAU_BASIS] = 1;   // 3-21G
    gamset.choice[GAU_HEAVYPOL] = 4;
    gamset.choice[GAU_HPOL] = 2;
    gamset.choice[GAU_DIFFUSE] = 2;
    gamset.charge = -1;
    gamset.mult = 2;
    build_gamess_groups();
    EXPECT_STREQ(gamset.contrl_text, "SCFTYP=RHF ICHARG=-1 MULT=2 ");
    EXPECT_STREQ(gamset.basis_text, "GBASIS=N21 NGAUSS=3 DIFFSP=.TRUE. DIFFS=.TRUE. NDFUNC=1 NPFUNC=2 ");
    EXPECT_STREQ(gamset.other_text, "");
}

TEST_F(QmInputs, HondoThroughSave)
{
    methanol();
    hondoset.method = 4;   // DFT/B3LYP
    hondoset.basis = 19;   // MIDI
    hondoset.properties = 1;
    const std::vector<std::string> l = lines_of(save_as(FMT_HONDO));
    ASSERT_EQ(l.size(), 14u);
    EXPECT_EQ(l[0], " $CNTRL RUNFLG=0, NOPROP=0 $END");
    EXPECT_EQ(l[1], " $BAS MIDI  $END");
    EXPECT_EQ(l[2], " $NGUESS NGUESS=2  $END ");
    EXPECT_EQ(l[3], " $SCF DFTFLG=1 DFTFUN=6  $END ");
    EXPECT_EQ(l[4], " $GEO");
    EXPECT_EQ(l[5], "methanol");
    expect_coordinates({l.begin() + 6, l.begin() + 12}, 0);
    EXPECT_EQ(l[12], "");
    EXPECT_EQ(l[13], " $END ");
}

TEST_F(QmInputs, AdfThroughSave)
{
    methanol();
    adfset.basis = 9;   // Zora-QZ4P
    adfset.job = 1;
    const std::vector<std::string> l = lines_of(save_as(FMT_ADF));
    ASSERT_EQ(l.size(), 17u);
    EXPECT_EQ(l[0], "ATOMS");
    expect_coordinates({l.begin() + 1, l.begin() + 7}, 0);
    EXPECT_EQ(l[7], "END");
    EXPECT_EQ(l[9], "BASIS");
    EXPECT_EQ(l[10], "   TYPE QZ4P");
    EXPECT_EQ(l[13], "Geometry");
    EXPECT_EQ(l[14], "   GeoOpt");
    EXPECT_EQ(l[15], "END");
}

TEST_F(QmInputs, PqsThroughSave)
{
    methanol();
    pqsset.basis = 7;   // 6-31G
    pqsset.diffuse = 1;
    pqsset.polar_heavy = 5;
    pqsset.polar_h = 1;
    pqsset.scf = 14;
    pqsset.optim = 1;
    pqsset.nbo = 1;
    const std::vector<std::string> l = lines_of(save_as(FMT_PQS));
    ASSERT_EQ(l.size(), 14u);
    EXPECT_EQ(l[0], "Text= ");
    EXPECT_EQ(l[1], "Geom=PQS ");
    expect_coordinates({l.begin() + 2, l.begin() + 8}, 0);
    EXPECT_EQ(l[8], "Basis=6-31+G(2df,p)");
    EXPECT_EQ(l[9], "OPTIM ");
    EXPECT_EQ(l[10], "SCF DFTP=B3LYP ");
    EXPECT_EQ(l[11], "FORCE ");
    EXPECT_EQ(l[12], "JUMP ");
    EXPECT_EQ(l[13], "NBO ");
    // Small bases: stars; the correlation-consistent sets by name alone.
    pqsset = PqsSet{};
    pqsset.basis = 3;
    pqsset.polar_heavy = 1;
    pqsset.polar_h = 1;
    build_pqs_keywords_text();
    EXPECT_STREQ(pqsset.basis_text, "3-21G**");
    pqsset.basis = 11;
    build_pqs_keywords_text();
    EXPECT_STREQ(pqsset.basis_text, "cc-pVTZ");
}

// A charged or open-shell molecule carries its charge and multiplicity (as
// the set-up dialogs leave them) into the HONDO, ADF and PQS inputs (ADF
// takes the number of unpaired electrons,
// as Open Babel writes it: `obabel -:"C[CH2]" -h --gen3d -oadf` gives
// "CHARGE 0  1"); a neutral singlet writes none of these lines.
TEST_F(QmInputs, ChargeAndMultiplicityReachHondoAdfAndPqs)
{
    struct Case {
        int fmt;
        int charge, mult;
        std::vector<std::string> lines;   // each must be a line of the file, in this order
        std::vector<std::string> absent;  // texts no line may hold
    };
    const Case cases[] = {
        {FMT_HONDO, 1, 2, {" $CNTRL RUNFLG=0, NOPROP=1, ICHARG=1, MULT=2 $END", " $GEO"}, {}},
        {FMT_HONDO, 0, 1, {" $CNTRL RUNFLG=0, NOPROP=1 $END"}, {"ICHARG", "MULT"}},
        {FMT_ADF, -1, 1, {"END", "CHARGE -1 0", "BASIS"}, {"UNRESTRICTED"}},
        {FMT_ADF, 0, 3, {"END", "CHARGE 0 2", "UNRESTRICTED", "BASIS"}, {}},
        {FMT_ADF, 0, 1, {"END", "BASIS"}, {"CHARGE", "UNRESTRICTED"}},
        {FMT_PQS, 1, 2, {"Basis=STO2G ", "GUESS=HUCK UHF CHARGE=1 MULT=2", "SCF  "}, {}},
        {FMT_PQS, -2, 1, {"Basis=STO2G ", "GUESS=HUCK CHARGE=-2 MULT=1", "SCF  "}, {"UHF"}},
        {FMT_PQS, 0, 1, {"Basis=STO2G ", "SCF  "}, {"GUESS"}},
    };
    methanol();
    for (const Case& c : cases) {
        reset_qm_settings();
        hondoset.charge = adfset.charge = pqsset.charge = c.charge;
        hondoset.mult = adfset.mult = pqsset.mult = c.mult;
        outfmt = c.fmt;
        if (c.fmt == FMT_HONDO)
            write_hondo();
        else if (c.fmt == FMT_ADF)
            write_adf();
        else {
            build_pqs_keywords_text();
            write_pqs();
        }
        const std::vector<std::string> l = lines_of(out_.read());
        const std::string what = std::to_string(c.fmt) + " charge " + std::to_string(c.charge) + " mult " +
                                 std::to_string(c.mult);
        size_t at = 0;
        for (const std::string& want : c.lines) {
            while (at < l.size() && l[at] != want)
                ++at;
            EXPECT_LT(at, l.size()) << what << ": no line \"" << want << "\" in order in\n" << out_.read();
        }
        for (const std::string& line : l)
            for (const std::string& no : c.absent)
                EXPECT_EQ(line.find(no), std::string::npos) << what << ": " << line;
    }
}

TEST_F(QmInputs, QchemThroughSave)
{
    methanol();
    qchemset.basis = 3;   // 6-31G
    qchemset.diffuse = 1;
    qchemset.polar_heavy = 1;
    qchemset.polar_h = 1;
    qchemset.method = 1;  // UHF
    qchemset.jobtype = 1;
    const std::vector<std::string> l = lines_of(save_as(FMT_QCHEM));
    ASSERT_EQ(l.size(), 16u);
    EXPECT_EQ(l[0], "$rem ");
    EXPECT_EQ(l[1], "  JOBTYPE OPT ");
    EXPECT_EQ(l[2], "  EXCHANGE  HF");
    EXPECT_EQ(l[3], "  CORRELATION ");
    EXPECT_EQ(l[4], "  BASIS 6-31+G(d,p) ");
    EXPECT_EQ(l[5], "  UNRESTRICTED  TRUE");
    EXPECT_EQ(l[6], "$end ");
    EXPECT_EQ(l[7], "$molecule ");
    EXPECT_EQ(l[8], "0    1");
    expect_coordinates({l.begin() + 9, l.begin() + 15}, 0);
    EXPECT_EQ(l[15], "$end ");
    // Named sets keep their names; hydrogen polarisation alone adds nothing.
    qchemset = QChemSet{};
    qchemset.basis = 12;
    build_qchem_keywords_text();
    EXPECT_STREQ(qchemset.basis_text, "aug-cc-pVTZ ");
    qchemset.basis = 0;
    qchemset.polar_h = 1;
    build_qchem_keywords_text();
    EXPECT_STREQ(qchemset.basis_text, "STO-3G ");
    qchemset.method = 13;
    build_qchem_keywords_text();
    EXPECT_STREQ(qchemset.correlation_text, " local_mp2");
}

TEST_F(QmInputs, JaguarAndHueckelThroughSave)
{
    methanol();
    std::vector<std::string> l = lines_of(save_as(FMT_JAGUAR_INP));
    ASSERT_EQ(l.size(), 10u);
    EXPECT_EQ(l[0], "JOB: JOBNAME");
    EXPECT_EQ(l[1], "DIR: EXEDIR TMPDIR");
    EXPECT_EQ(l[2], "$zmat");
    expect_coordinates({l.begin() + 3, l.begin() + 9}, 0);
    EXPECT_EQ(l[9], "$");
    l = lines_of(save_as(FMT_EHT));
    ASSERT_EQ(l.size(), 9u);
    EXPECT_EQ(l[0], "methanol");
    EXPECT_EQ(l[1], "  4  2");
    EXPECT_EQ(l[2], "       0.861700      -1.084300       0.000000");
    EXPECT_EQ(l[6], "      -0.046400       0.662900       0.000000");
    EXPECT_EQ(l[8], "CO");
}

struct MopacSet {
    int hamiltonian, aux, ef, force, precise, vectors, mozyme;
    const char* keywords;
};

// Every keyword set of the MOPAC dialog, Cartesian and Z-matrix, through
// File > Save: the keyword line, the title, the comment line, one geometry
// line per atom in the form MOPAC reads (values with their flags; Cartesian:
// 99 on the first atom; Z-matrix: references to earlier lines only) and the
// closing empty line. MOPAC 22.0.6 itself read every such file for 20
// molecules without an input error ("tests/tools/mopac_inputs.py build/native":
// 480 passed, 0 failed; the 40 FORCE runs end with MOPAC's warning that the
// unoptimised geometry is not a stationary point).
TEST_F(QmInputs, MopacKeywordSetsThroughSave)
{
    methanol();
    const MopacSet sets[] = {
        {0, 0, 0, 0, 0, 1, 0, "MNDO VECTORS "}, {1, 0, 0, 0, 0, 1, 0, "AM1 VECTORS "},
        {2, 0, 0, 0, 0, 1, 0, "PM3 VECTORS "},  {3, 0, 0, 0, 0, 1, 0, "RM1 VECTORS "},
        {4, 0, 0, 0, 0, 1, 0, "MNDOD VECTORS "}, {5, 0, 0, 0, 0, 1, 0, "PM6 VECTORS "},
        {6, 0, 0, 0, 0, 1, 0, "VECTORS "},     {1, 1, 0, 0, 0, 0, 0, "AM1 AUX "},
        {1, 0, 1, 0, 0, 0, 0, "AM1 EF "},       {1, 0, 0, 1, 0, 0, 0, "AM1 FORCE "},
        {1, 0, 0, 0, 1, 0, 0, "AM1 PRECISE "},  {1, 0, 0, 0, 0, 0, 1, "AM1 MOZYME "},
        {6, 0, 0, 0, 0, 0, 0, ""},
    };
    for (const MopacSet& m : sets)
        for (int cart : {1, 0}) {
            mopset.hamiltonian = m.hamiltonian;
            mopset.aux = m.aux;
            mopset.ef = m.ef;
            mopset.force = m.force;
            mopset.precise = m.precise;
            mopset.vectors = m.vectors;
            mopset.mozyme = m.mozyme;
            mopset.cartesians = cart;
            const std::vector<std::string> l = lines_of(save_as(FMT_MOPAC_INP));
            ASSERT_EQ(l.size(), 10u) << m.keywords;
            EXPECT_EQ(l[0], m.keywords);
            EXPECT_EQ(l[1], "methanol");
            EXPECT_EQ(l[2], "");
            for (int k = 0; k < 6; ++k) {
                std::istringstream in(l[static_cast<size_t>(k + 3)]);
                std::string el;
                double v[3];
                int flag[3], ref[3];
                in >> el >> v[0] >> flag[0] >> v[1] >> flag[1] >> v[2] >> flag[2] >> ref[0] >> ref[1] >> ref[2];
                ASSERT_FALSE(in.fail()) << l[static_cast<size_t>(k + 3)];
                if (cart) {
                    EXPECT_NEAR(v[0], atoms[k + 1].x, 1e-6);
                    EXPECT_EQ(ref[0], k == 0 ? 99 : 0);
                } else {
                    for (int r = 0; r < 3; ++r) {
                        EXPECT_EQ(flag[r], r < k ? 1 : 0) << l[static_cast<size_t>(k + 3)];
                        EXPECT_TRUE(r < k ? ref[r] >= 1 && ref[r] <= k : ref[r] == 0) << l[static_cast<size_t>(k + 3)];
                    }
                }
            }
            EXPECT_EQ(l[9], "");
        }
}

// Writers leave lone pairs out and give them back; Cancel writes nothing.
TEST_F(QmInputs, LonePairsAsideAndCancel)
{
    methanol();
    makeatom(LONE_PAIR, 0.0, -1.0, 0.5, "");
    make_bond(2, 7, 1);
    auto lone_pairs = [] {
        int n = 0;
        for (int i = 1; i <= natom; ++i)
            n += is_lone_pair(i) ? 1 : 0;
        return n;
    };
    for (int fmt : {FMT_GAMESS_INP, FMT_HONDO, FMT_ADF, FMT_PQS, FMT_QCHEM, FMT_JAGUAR_INP}) {
        const std::vector<std::string> l = lines_of(save_as(fmt));
        int atom_lines = 0;
        for (const std::string& line : l)
            atom_lines += numbers_after_word(line).size() >= 3 && line.find('$') == std::string::npos ? 1 : 0;
        EXPECT_EQ(atom_lines, 6) << fmt;    // the six atoms, no lone pair
        EXPECT_GE(lone_pairs(), 1) << fmt;  // the structure has its lone pairs again
    }
    std::remove(out_.path.c_str());
    outfmt = FMT_ADF;
    headless::script_answers({0});
    EXPECT_EQ(write_structure_file(), 0);
    std::FILE* f = std::fopen(out_.path.c_str(), "r");
    EXPECT_EQ(f, nullptr);
    if (f != nullptr)
        std::fclose(f);
}

// Every quantum-chemistry input saved where it cannot be written: into a
// folder that does not exist, and (where the test can fill the disk) over
// an existing file on a full disk, replacing and appending. The save is
// refused with one message, the program goes on, the structure is as it was,
// the old file is unchanged and no temporary file is left beside it.
TEST_F(QmInputs, FailedSavesAreReportedAndKeepTheOldFile)
{
    methanol();
    const int atoms_before = natom;
    const int formats[] = {FMT_MOPAC_INP, FMT_GAUSS_INP, FMT_GAMESS_INP, FMT_HONDO, FMT_ADF,
                           FMT_PQS,       FMT_QCHEM,     FMT_JAGUAR_INP, FMT_EHT};
    const vxtest::ScratchDir dir("qmsave");
    for (int fmt : formats) {
        SCOPED_TRACE(testing::Message() << "format " << fmt);
        set_output(dir.file("no/such/folder/x.inp"));
        outfmt = fmt;
        headless::clear();
        headless::script_answers({1});
        EXPECT_EQ(write_structure_file(), 0);
        EXPECT_EQ(headless::count("error"), 1);
        EXPECT_EQ(natom, atoms_before);
    }
#ifndef _WIN32
    const std::string old_text = "old\n";
    for (int fmt : formats)
        for (int append : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "format " << fmt << (append ? " appending" : " replacing"));
            const std::string target = dir.write("old.inp", old_text);
            set_output(target, append);
            outfmt = fmt;
            headless::clear();
            headless::script_answers({1});
            int written = -1;
            {
                vxtest::FullDisk full(2);
                written = write_structure_file();
            }
            EXPECT_EQ(written, 0);
            EXPECT_EQ(headless::count("error"), 1);
            EXPECT_EQ(natom, atoms_before);
            std::ifstream in(target, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), old_text);
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                                    std::filesystem::directory_iterator{}),
                      1);
        }
#endif
}

// A Gaussian Z-matrix input written through File > Save and read back by the
// Gaussian input reader: every interatomic distance, every bond angle and
// every dihedral over three bonds comes back, on the 40 molecules of the
// format tests, with the lines in numbering order and in a walk from three
// picked atoms. The file carries six decimals of each variable, so the
// tolerances are 1e-4 A and 1e-3 degrees (dihedrals over a near-straight
// angle, where the torsion is not defined, are left out).
TEST_F(QmInputs, GaussianZmatrixReadBackKeepsDistancesAnglesAndDihedrals)
{
    Worst numbered, walked;
    int molecules = 0;
    for (const auto& [stem, count] : {std::pair<const char*, int>{"mmff_subset", 37}, {"ligands", 3}})
        for (int r = 1; r <= count; ++r) {
            SCOPED_TRACE(std::string(stem) + " record " + std::to_string(r));
            for (int walk = 0; walk < 2; ++walk) {
                empty_structure_tables();
                set_input(data_path(std::string(stem) + ".sdf"));
                ASSERT_EQ(read_sdf(r, 0), 1);
                if (walk == 1) {
                    // Three picked atoms: the middle of the molecule and two neighbours.
                    const int c = natom / 2 + 1;
                    const int n1 = atoms[c].iat[0];
                    const int n2 = n1 == 0 ? 0 : atoms[n1].iat[0] == c ? atoms[n1].iat[1] : atoms[n1].iat[0];
                    if (n1 == 0 || n2 == 0 || n2 == c)
                        continue;
                    selected[1] = n2;
                    selected[2] = n1;
                    selected[3] = c;
                }
                ASSERT_NO_FATAL_FAILURE(round_trip(out_.path, walk == 1 ? walked : numbered));
            }
            ++molecules;
        }
    std::printf("Gaussian Z-matrix written and read back, %d molecules: largest change %.2e A, %.2e deg (angle), "
                "%.2e deg (%d dihedrals) in numbering order; %.2e A, %.2e deg, %.2e deg (%d dihedrals) walked\n",
                molecules, numbered.r, numbered.a, numbered.d, numbered.dihedrals, walked.r, walked.a, walked.d,
                walked.dihedrals);
    EXPECT_EQ(molecules, 40);
    EXPECT_GT(numbered.dihedrals, 500);
    EXPECT_GT(walked.dihedrals, 500);
    for (const Worst* w : {&numbered, &walked}) {
        EXPECT_LT(w->r, 1e-4);
        EXPECT_LT(w->a, 1e-3);
        EXPECT_LT(w->d, 1e-3);
    }
    EXPECT_EQ(headless::count("error"), 0);
}

} // namespace
