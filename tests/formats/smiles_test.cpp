// SMILES reader and canonical writer: the grammar case by case, refused lines
// that name the position and leave the structure, agreement with RDKit's
// reading of 1,000 public SMILES, and a writer whose string does not depend
// on the atom numbering and reads back as the same molecule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/properties.h"
#include "analysis/xlogp.h"
#include "base/log.h"
#include "base/vec3.h"
#include "build/embed3d.h"
#include "build/stereo.h"
#include "forcefield/ffield.h"
#include "forcefield/params/params.h"
#include "base/fmtcodes.h"
#include "files/dispatch.h"
#include "formats/format_test_util.h"
#include "formats/smiles.h"
#include "forcefield/typing/makeatom.h"
#include "model/edit.h"
#include "model/atoms.h"
#include "platform/headless.h"
#include "support/saved_value.h"
#include "ui/abort.h"
#include "base/status.h"

using namespace fmttest;

namespace {

// The shipped QFX parameter file as the loaded one (bond lengths and angles
// for the embedding).
void load_qfx_file()
{
    static bool copied = false;
    const vxtest::SavedValue keep_progdir(progdir);
    std::snprintf(progdir, sizeof progdir, "%s", (std::string(VX_TEST_DATA) + "/../../data").c_str());
    ::testing::internal::CaptureStdout();
    clear_parameters();
    ffchoice.ffparm = FF_QFX;
    show_status(load_parameter_file("qfxconst.prm"));
    if (!copied)
        copy_qfx_types();
    ::testing::internal::GetCapturedStdout();
    copied = true;
}

class Smiles : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        load_qfx_file();
    }
};

SmilesMol parse_ok(const std::string& line)
{
    SmilesMol m;
    std::string err;
    EXPECT_TRUE(parse_smiles_line(line.c_str(), m, err)) << line << ": " << err;
    return m;
}

int heavy_count(const SmilesMol& m) { return static_cast<int>(m.atoms.size()) - 1; }

int order_of(const SmilesMol& m, int a, int b)
{
    for (const SmilesBond& e : m.bonds)
        if ((e.a == a && e.b == b) || (e.a == b && e.b == a))
            return e.order;
    return 0;
}

int doubles_at(const SmilesMol& m, int a)
{
    int n = 0;
    for (const SmilesBond& e : m.bonds)
        n += (e.a == a || e.b == a) && e.order == 2;
    return n;
}

// Reads line n of a file made of the given lines.
int read_lines(const std::vector<std::string>& lines, int n, TempFile& f, int merge = 0)
{
    std::string text;
    for (const auto& l : lines)
        text += l + "\n";
    f.write(text);
    set_input(f.path);
    return read_smiles(n, merge);
}

TEST_F(Smiles, GrammarCases)
{
    {
        SmilesMol m = parse_ok("CCO ethanol");
        EXPECT_EQ(heavy_count(m), 3);
        EXPECT_EQ(m.title, "ethanol");
        EXPECT_EQ(m.atoms[3].hcount, 1);
        EXPECT_EQ(parse_ok("CCO").title, "");
    }
    // A bond symbol at either end of a ring closure is kept.
    for (const char* s : {"C=1CCCCC1", "C1CCCCC=1"}) {
        SmilesMol m = parse_ok(s);
        EXPECT_EQ(order_of(m, 1, 6), 2) << s;
    }
    {
        SmilesMol m = parse_ok("c1ccccc1");
        for (int a = 1; a <= 6; ++a) {
            EXPECT_TRUE(m.atoms[static_cast<size_t>(a)].aromatic);
            EXPECT_EQ(doubles_at(m, a), 1) << a;
            EXPECT_EQ(m.atoms[static_cast<size_t>(a)].hcount, 1);
        }
    }
    {
        // Pyrrole: the NH takes no double bond; pyridone: the exocyclic C=O
        // leaves its carbon without a ring double bond.
        SmilesMol m = parse_ok("c1cc[nH]c1");
        EXPECT_EQ(doubles_at(m, 4), 0);
        EXPECT_EQ(doubles_at(m, 1) + doubles_at(m, 2) + doubles_at(m, 3) + doubles_at(m, 5), 4);
        SmilesMol p = parse_ok("O=c1cc[nH]cc1");
        EXPECT_EQ(doubles_at(p, 2), 1);
        EXPECT_EQ(order_of(p, 1, 2), 2);
    }
    {
        SmilesMol m = parse_ok("[NH4+]");
        EXPECT_EQ(m.atoms[1].charge, 1);
        EXPECT_EQ(m.atoms[1].hcount, 4);
        EXPECT_EQ(parse_ok("[Cu++]").atoms[1].charge, 2);
        EXPECT_EQ(parse_ok("[Fe+3]").atoms[1].charge, 3);
        EXPECT_EQ(parse_ok("[O-2]").atoms[1].charge, -2);
        EXPECT_EQ(parse_ok("[13CH4]").atoms[1].isotope, 13);
    }
    {
        // Lines without carbon and several fragments are read.
        SmilesMol m = parse_ok("[Na+].[Cl-]");
        EXPECT_EQ(m.nfragments, 2);
        EXPECT_EQ(m.atoms[2].fragment, 1);
    }
}

// The five-valent nitro group of older files, N(=O)=O, reads as the
// charge-separated group, as RDKit and Open Babel read it; written the
// modern way it is the same structure. Other five-valent nitrogens are
// still refused.
TEST_F(Smiles, FiveValentNitroIsTheChargeSeparatedGroup)
{
    const struct {
        const char* old_form;
        const char* modern;
    } cases[] = {
        {"CN(=O)=O", "C[N+](=O)[O-]"},
        {"O=N(=O)c1ccccc1", "O=[N+]([O-])c1ccccc1"},
        {"OCC(CO)(CO)N(=O)=O", "OCC(CO)(CO)[N+](=O)[O-]"},
        {"[N](=O)(=O)C", "[N+](=O)([O-])C"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.old_form);
        const SmilesMol a = parse_ok(c.old_form), b = parse_ok(c.modern);
        ASSERT_EQ(a.atoms.size(), b.atoms.size());
        int plus = 0, minus = 0, doubles = 0, hydrogens = 0;
        for (size_t k = 1; k < a.atoms.size(); ++k) {
            plus += a.atoms[k].charge == 1;
            minus += a.atoms[k].charge == -1;
            hydrogens += a.atoms[k].hcount;
            hydrogens -= b.atoms[k].hcount;
        }
        for (const SmilesBond& e : a.bonds)
            doubles += e.order == 2;
        int doubles_b = 0;
        for (const SmilesBond& e : b.bonds)
            doubles_b += e.order == 2;
        EXPECT_EQ(plus, 1);
        EXPECT_EQ(minus, 1);
        EXPECT_EQ(doubles, doubles_b);
        EXPECT_EQ(hydrogens, 0);
    }
    for (const char* refused : {"CN(=O)(=O)=O", "CN(C)(C)(C)C", "C=N(=C)C"}) {
        SmilesMol m;
        std::string err;
        EXPECT_FALSE(parse_smiles_line(refused, m, err)) << refused;
    }
}

TEST_F(Smiles, StereoMarksOfTheParse)
{
    // N[C@@H](C)C(=O)O: neighbours in the order written, the bracket
    // hydrogen right after the atom it is bonded from.
    SmilesMol m = parse_ok("N[C@@H](C)C(=O)O");
    EXPECT_EQ(m.atoms[2].chirality, 1);
    EXPECT_EQ(m.atoms[2].order, (std::vector<int>{1, SMILES_HYDROGEN, 3, 4}));
    // The first atom of the string: its hydrogen comes first.
    SmilesMol f = parse_ok("[C@H](F)(Cl)Br");
    EXPECT_EQ(f.atoms[1].chirality, -1);
    EXPECT_EQ(f.atoms[1].order, (std::vector<int>{SMILES_HYDROGEN, 2, 3, 4}));
    // A ring-closure digit stands where it is written, its partner filled in.
    SmilesMol r = parse_ok("C[C@H]1CCCN1");
    EXPECT_EQ(r.atoms[2].order, (std::vector<int>{1, SMILES_HYDROGEN, 6, 3}));
    // A sulfoxide keeps its lone pair (0) where a hydrogen would stand.
    SmilesMol s = parse_ok("C[S@](=O)CC");
    EXPECT_EQ(s.atoms[2].order, (std::vector<int>{1, 0, 3, 4}));
    // A mark on an atom with two neighbours means nothing.
    EXPECT_EQ(parse_ok("C[C@H]C").atoms[2].chirality, 0);

    struct Case {
        const char* smiles;
        int mark;
    } cases[] = {{"F/C=C/F", TRANS}, {"F/C=C\\F", CIS}, {"C(/F)=C/F", CIS}, {"F\\C=C/F", CIS},
                 {"F/C=C/C=C/F", TRANS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smiles);
        empty_structure_tables();
        SmilesMol p = parse_ok(c.smiles);
        make_smiles_atoms(p, 0);
        ASSERT_GE(cistrans.count, 1);
        const auto& rec = cistrans.rec[0];
        EXPECT_EQ(rec[4], c.mark);
        EXPECT_EQ(cistrans_mark(rec[0], rec[1], rec[2], rec[3]), c.mark);
    }
    // Another substituent on one end turns the mark round.
    empty_structure_tables();
    make_smiles_atoms(parse_ok("F/C(Cl)=C/F"), 0);
    EXPECT_EQ(cistrans_mark(2, 4, 1, 5), TRANS);
    EXPECT_EQ(cistrans_mark(2, 4, 3, 5), CIS);
    EXPECT_EQ(cistrans_mark(2, 4, 5, 1), 0);   // not neighbours of those ends
}

TEST_F(Smiles, BadLinesNameThePosition)
{
    struct Case {
        std::string smiles;
        int position;
    };
    std::vector<Case> cases = {
        {"C1CC", 2},                      // ring not closed
        {"C[CH3", 2},                     // bracket not closed
        {"CC(C", 5},                      // branch not closed
        {"C)C", 2},                       // ")" without "("
        {"CXC", 2},                       // unknown element
        {"CSiC", 2},                      // two-letter element outside brackets
        {"C[Xy]C", 3},                    // unknown element in brackets
        {"[]", 2},                        // bracket without a symbol
        {"C(C)(C)(C)(C)C", 1},            // valence of carbon over the limit
        {"[CH5]", 1},                     // the same with hydrogens
        {"c1cccc1", 1},                   // five aromatic carbons: no Kekule structure
        {"C%1C", 2},                      // "%" without two digits
        {"C==C", 3},                      // two bond symbols
        {"C=", 2},                        // bond at the end
        {"C..C", 3},                      // empty fragment
        {"C*C", 2},                       // unexpected character
        {"C11", 3},                       // atom bonded to itself
        {"C12CC12", 7},                   // two bonds between the same atoms
        {std::string(1001, 'C'), 1001},   // line over 1,000 characters
        {"C.C.C.C.C.C.C.C.C.C.C", 20},    // an eleventh fragment
    };
    // 201 nested branches, "C(C(C(...": the 201st "(" is refused.
    std::string nested;
    for (int k = 0; k < 201; ++k)
        nested += "C(";
    cases.push_back({nested, 402});
    for (const Case& c : cases) {
        SmilesMol m;
        std::string err;
        EXPECT_FALSE(parse_smiles_line(c.smiles.c_str(), m, err)) << c.smiles.substr(0, 40);
        EXPECT_NE(err.find("(position " + std::to_string(c.position) + ")"), std::string::npos)
            << c.smiles.substr(0, 40) << ": " << err;
    }
}

TEST_F(Smiles, RefusedLineLeavesTheStructure)
{
    TempFile f("bad");
    ASSERT_EQ(read_lines({"CCO ethanol", "C1CC(C)C", "CC"}, 1, f), 1);
    const Snapshot before;
    headless::clear();
    EXPECT_EQ(read_lines({"CCO ethanol", "C1CC(C)C", "CC"}, 2, f), 0);
    EXPECT_TRUE(before.same_as_now());
    ASSERT_EQ(headless::count("error"), 1);
    EXPECT_NE(headless::last("error").text.find("position"), std::string::npos);
    // A line the file does not have.
    headless::clear();
    EXPECT_EQ(read_lines({"CC"}, 4, f), 0);
    EXPECT_TRUE(before.same_as_now());
    EXPECT_EQ(headless::count("error"), 1);
}

// Escape during the embedding of a long line stops the read: refused with a
// message, the structure read before (kept for a merge) and its title as
// they were. An Escape pressed before the read (closing the file dialog)
// does not stop it; inside a batch run the run's Escape does.
TEST_F(Smiles, EscapeStopsTheReadAndLeavesTheStructure)
{
    TempFile f("escape");
    ASSERT_EQ(read_lines({"CCO ethanol"}, 1, f), 1);
    const Snapshot before;
    const std::string chain = std::string(200, 'C') + " chain";
    for (int merge : {0, 1}) {
        SCOPED_TRACE(merge);
        headless::clear();
        headless::script_escape_at_poll(4);
        f.write(chain + "\n");
        set_input(f.path);
        EXPECT_EQ(read_smiles(1, merge), 0);
        EXPECT_TRUE(before.same_as_now());
        EXPECT_EQ(get_abort_flag(), 0);
        ASSERT_EQ(headless::count("error"), 1);
        EXPECT_NE(headless::last("error").text.find("stopped"), std::string::npos);
    }
    // Inside a running job (a batch run) its Escape stops the read and is
    // left for the job.
    headless::clear();
    {
        const JobScope batch;
        set_abort_flag(1);
        EXPECT_EQ(read_smiles(1, 1), 0);
        EXPECT_TRUE(before.same_as_now());
        EXPECT_EQ(get_abort_flag(), 1);
    }
    set_abort_flag(0);
    headless::clear();
    headless::script_escape_at_poll(1);
    empty_structure_tables();
    EXPECT_EQ(read_smiles(1, 0), 1);
    EXPECT_EQ(natom, 602);
    EXPECT_EQ(headless::count("error"), 0);
    headless::script_escape_at_poll(0);
}

TEST_F(Smiles, LineNumberTitleAndFragments)
{
    TempFile f("frag");
    // A one-character line is no record, as the structure list counts them:
    // record 1 is the second line.
    ASSERT_EQ(read_lines({"C", "CC.O water and ethane"}, 1, f), 1);
    // The heavy atoms in the order written, then the hydrogens of each:
    // six on the ethane carbons, two on the water oxygen.
    ASSERT_EQ(natom, 11);
    EXPECT_STREQ(title, "water and ethane");
    const std::vector<int> elements = {6, 6, 8, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int i = 1; i <= natom; ++i)
        EXPECT_EQ(atoms[i].atnum, elements[static_cast<size_t>(i - 1)]) << i;
    EXPECT_EQ(atoms[10].iat[0], 3);
    EXPECT_EQ(atoms[11].iat[0], 3);
    // The water lands 2 A beyond the largest x of the ethane.
    double xmax = -1e9, xmin = 1e9;
    for (int i = 1; i <= natom; ++i)
        if (i == 3 || i >= 10)
            xmin = std::min(xmin, atoms[i].x);
        else
            xmax = std::max(xmax, atoms[i].x);
    EXPECT_NEAR(xmin, xmax + 2.0, 1e-9);
    // Merging adds the line as a new substructure and keeps what was there.
    const int before = natom;
    substr.cur = 1;
    ASSERT_EQ(read_lines({"CC.O", "CC"}, 2, f, 1), 1);
    EXPECT_EQ(natom, before + 8);
    EXPECT_EQ(atoms[before + 1].substr, 1u << 1);
    EXPECT_EQ(atoms[natom].substr, 1u << 1);
}

// A line whose embedding comes out within its bounds and with its stereo is
// not minimized, and its bonds lie within 0.1 A of their reference lengths
// (0.053 A the worst here, in the triazole-thiophene line, where the
// embedding does not meet every bound at once). A minimization of every line cost nine
// tenths of the reading time; it runs only for a fragment the embedding
// misses.
TEST_F(Smiles, CleanEmbeddingIsNotMinimized)
{
    const char* const lines[] = {"CC(C)Cc1ccc(cc1)C(C)C(=O)O ibuprofen", "C[C@H](N)C(=O)O alanine",
                                 "Cc1cc(-c2nnc(S)n2/N=C/c2ccc(Br)s2)[nH]n1", "CS(=O)(=O)Nc1ccc(F)cc1"};
    TempFile f("clean");
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        empty_structure_tables();
        ASSERT_EQ(read_lines({line}, 1, f), 1);
        EXPECT_FALSE(embed_report.minimized);
        EXPECT_EQ(embed_report.stereo_wrong, 0);
        EXPECT_LT(embed_report.worst_bound, 0.3);
        EXPECT_LT(embed_report.worst_bond, 0.1);
    }
}

// A line reads as the whole molecule: every hydrogen it writes or implies is
// an atom, bonded to its heavy atom at a C-H, N-H or O-H distance; nothing
// is missing for the program's own count (the XLogP check); tetrahedral
// atoms are tetrahedral in the coordinates, not flat. Atom counts and
// molecular weights from RDKit 2022.09:
//   /usr/bin/python3 -c "from rdkit import Chem; from rdkit.Chem import Descriptors;
//     m = Chem.AddHs(Chem.MolFromSmiles(S)); print(m.GetNumAtoms(), Descriptors.MolWt(m))"
TEST_F(Smiles, LineReadsAsTheWholeMoleculeWithItsHydrogens)
{
    const struct {
        const char* smiles;
        int natom;
        double mw;
    } cases[] = {
        {"CC(C)Cc1ccc(cc1)C(C)C(=O)O ibuprofen", 33, 206.285},
        {"CCO", 9, 46.069},
        {"c1cc[nH]c1", 10, 67.091},
        {"CC(=O)[O-]", 7, 59.044},
        {"N[C@@H](C)C(=O)O", 13, 89.094},
        {"C[N+](C)(C)C", 17, 74.147},
        {"O=C1NC(=O)c2ccccc21", 16, 147.133},
        {"CC#N", 6, 41.053},
    };
    TempFile f("whole");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        empty_structure_tables();
        ASSERT_EQ(read_lines({c.smiles}, 1, f), 1);
        EXPECT_EQ(natom, c.natom);
        double mw = 0.0, exact = 0.0;
        molecular_weight(&mw, &exact);
        EXPECT_NEAR(mw, c.mw, 0.02);
        EXPECT_EQ(check_xlogp().missing_h, 0);
        auto p = [](int x) { return Vec3{atoms[x].x, atoms[x].y, atoms[x].z}; };
        for (int i = 1; i <= natom; ++i) {
            std::vector<int> nb;
            for (int s = 0; s < MAXIAT; ++s)
                if (atoms[i].iat[s] > 0)
                    nb.push_back(atoms[i].iat[s]);
            if (atoms[i].atnum == 1) {
                ASSERT_EQ(nb.size(), 1u) << "hydrogen " << i;
                const double d = norm(p(i) - p(nb[0]));
                EXPECT_GT(d, 0.93) << "hydrogen " << i;   // QFX puts O-H at 0.942
                EXPECT_LT(d, 1.12) << "hydrogen " << i;
            }
            if (nb.size() != 4)
                continue;
            for (size_t a = 0; a < 4; ++a)
                for (size_t b = a + 1; b < 4; ++b) {
                    const Vec3 u = p(nb[a]) - p(i), w = p(nb[b]) - p(i);
                    const double angle = std::acos(dot(u, w) / (norm(u) * norm(w))) * 180.0 / std::numbers::pi;
                    EXPECT_GT(angle, 100.0) << "atom " << i;
                    EXPECT_LT(angle, 120.0) << "atom " << i;
                }
        }
    }
}

// The RDKit reading of the 1,000 lines: heavy atoms, bonds and stereo.
struct RefLine {
    int heavy = 0;
    std::vector<std::array<int, 3>> atoms;   // atomic number, charge, aromatic
    std::vector<std::array<int, 3>> bonds;   // i, j, order (4 aromatic)
    std::vector<std::array<int, 2>> centres; // atom, sign of its neighbours' triple product
    std::vector<std::array<int, 5>> doubles; // ra, a, b, rb, cis
};

std::vector<RefLine> read_refs()
{
    std::ifstream f(data_path("smiles1000.ref"));
    std::vector<RefLine> out;
    std::string line;
    while (std::getline(f, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> parts;
        std::stringstream ss(line);
        std::string part;
        while (std::getline(ss, part, '|'))
            parts.push_back(part);
        RefLine r;
        r.heavy = std::stoi(parts[0]);
        std::stringstream as(parts[1]);
        std::string w;
        while (as >> w) {
            std::array<int, 3> a{};
            std::sscanf(w.c_str(), "%d,%d,%d", &a[0], &a[1], &a[2]);
            r.atoms.push_back(a);
        }
        std::stringstream bs(parts[2]);
        while (bs >> w) {
            std::array<int, 3> b{};
            std::sscanf(w.c_str(), "%d,%d,%d", &b[0], &b[1], &b[2]);
            r.bonds.push_back(b);
        }
        if (parts.size() > 3) {
            std::stringstream st(parts[3]);
            while (st >> w) {
                if (w[0] == 'c') {
                    std::array<int, 2> c{};
                    std::sscanf(w.c_str() + 1, "%d,%d", &c[0], &c[1]);
                    r.centres.push_back(c);
                } else {
                    std::array<int, 5> d{};
                    std::sscanf(w.c_str() + 1, "%d,%d,%d,%d,%d", &d[0], &d[1], &d[2], &d[3], &d[4]);
                    r.doubles.push_back(d);
                }
            }
        }
        out.push_back(r);
    }
    return out;
}

std::vector<std::string> smiles_lines()
{
    std::ifstream f(data_path("smiles1000.smi"));
    std::vector<std::string> out;
    std::string line;
    while (std::getline(f, line))
        if (!line.empty())
            out.push_back(line);
    return out;
}

// Reference: tests/data/formats/smiles1000.ref, made by
// `/usr/bin/python3 tests/tools/smiles_refs.py ref` (RDKit 2022.09.3) from
// smiles1000.smi, which `tests/tools/smiles_list.py` took from rdkit-data and
// the MMFF94 suite.
TEST_F(Smiles, ThousandLinesReadAsRdkitReadsThem)
{
    const std::vector<std::string> lines = smiles_lines();
    const std::vector<RefLine> refs = read_refs();
    ASSERT_EQ(lines.size(), 1000u);
    ASSERT_EQ(refs.size(), lines.size());
    int same = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE("line " + std::to_string(k + 1) + ": " + lines[k]);
        SmilesMol m;
        std::string err;
        ASSERT_TRUE(parse_smiles_line(lines[k].c_str(), m, err)) << err;
        const RefLine& r = refs[k];
        bool ok = heavy_count(m) == r.heavy;
        for (int a = 1; ok && a <= r.heavy; ++a) {
            const SmilesAtom& at = m.atoms[static_cast<size_t>(a)];
            const auto& ra = r.atoms[static_cast<size_t>(a - 1)];
            ok = at.atnum == ra[0] && at.charge == ra[1] && static_cast<int>(at.aromatic) == ra[2];
        }
        ok = ok && m.bonds.size() == r.bonds.size();
        for (const auto& b : r.bonds) {
            const int o = order_of(m, b[0], b[1]);
            // Aromatic bonds: any Kekule order; the others as RDKit has them.
            ok = ok && (b[2] == 4 ? (o == 1 || o == 2) : o == b[2]);
        }
        // Every aromatic carbon without an exocyclic double bond got one ring double bond.
        for (int a = 1; ok && a <= r.heavy; ++a)
            if (m.atoms[static_cast<size_t>(a)].aromatic && m.atoms[static_cast<size_t>(a)].atnum == 6)
                ok = doubles_at(m, a) == 1;
        EXPECT_TRUE(ok);
        same += ok;
    }
    EXPECT_EQ(same, 1000);
}

double triple(int c, int a, int b, int d)
{
    auto v = [c](int x) { return Vec3{atoms[x].x - atoms[c].x, atoms[x].y - atoms[c].y, atoms[x].z - atoms[c].z}; };
    return dot(v(a), cross(v(b), v(d)));
}

// Every fifth line with stereo marks, embedded: each centre's three
// lowest-numbered heavy neighbours have the handedness of RDKit's embedding,
// each marked double bond the same cis or trans. Over the whole list the
// tool vx_smiles_tool and smiles_refs.py give the figure; here at most one
// miss in a hundred is allowed.
// Double bonds conjugated with others (a cyanine, a dienyl hydrazone, a
// triene with E and Z) come out of the embedding on the side their
// marks give; the first two are lines 245 and 322 of the 1,000 set, where
// RDKit reads E for every mark. Each double bond is checked against the
// reader's cis/trans records and against the E/Z expected here.
TEST_F(Smiles, ConjugatedDoubleBondsKeepTheirMarkedSides)
{
    struct Case {
        const char* smiles;
        int records;   // marked double bonds
        int cis;       // of them cis (Z for these substituents)
    };
    const Case cases[] = {
        {"CN(C)/C=C/C=C/C=[N+](C)C", 2, 0},
        {"CC(/C=N/n1cnnc1)=C\\c1ccco1", 2, 0},
        {"CN(C)/C=C/C=C/C=C", 2, 0},
        {"C/C=C/C=C\\C=C/C", 3, 2},   // E, Z, Z as RDKit reads it
    };
    TempFile f("conjugated");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.smiles);
        empty_structure_tables();
        f.write(std::string(c.smiles) + "\n");
        set_input(f.path);
        ASSERT_EQ(read_smiles(1, 0), 1);
        ASSERT_EQ(cistrans.count, c.records);
        int cis = 0;
        for (int k = 0; k < cistrans.count; ++k) {
            const auto& r = cistrans.rec[static_cast<size_t>(k)];
            auto p = [](int x) { return Vec3{atoms[x].x, atoms[x].y, atoms[x].z}; };
            const double phi = dihedral_rad(p(r[2]), p(r[0]), p(r[1]), p(r[3])) * 180.0 / std::numbers::pi;
            const bool is_cis = std::fabs(phi) < 90.0;
            cis += r[4] == CIS;
            EXPECT_EQ(is_cis, r[4] == CIS) << "double bond " << r[0] << "-" << r[1] << " dihedral " << phi;
            // Flat, not twisted.
            EXPECT_LT(is_cis ? std::fabs(phi) : 180.0 - std::fabs(phi), 20.0) << "double bond " << r[0] << "-" << r[1];
        }
        EXPECT_EQ(cis, c.cis);
    }
}

TEST_F(Smiles, EmbeddedStereoAsRdkit)
{
    const std::vector<std::string> lines = smiles_lines();
    const std::vector<RefLine> refs = read_refs();
    TempFile f("stereo");
    int total = 0, right = 0, tried = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        const RefLine& r = refs[k];
        if (r.centres.empty() && r.doubles.empty())
            continue;
        if (tried++ % 5 != 0)
            continue;
        empty_structure_tables();
        f.write(lines[k] + "\n");
        set_input(f.path);
        ASSERT_EQ(read_smiles(1, 0), 1) << lines[k];
        for (const auto& c : r.centres) {
            std::vector<int> nb;
            for (int s = 0; s < MAXIAT; ++s)
                if (atoms[c[0]].iat[s] > 0 && atoms[atoms[c[0]].iat[s]].atnum > 1)
                    nb.push_back(atoms[c[0]].iat[s]);
            std::sort(nb.begin(), nb.end());
            ++total;
            const bool ok = nb.size() >= 3 && (triple(c[0], nb[0], nb[1], nb[2]) > 0 ? 1 : -1) == c[1];
            right += ok;
            EXPECT_TRUE(ok) << "line " << k + 1 << " centre " << c[0] << ": " << lines[k];
        }
        for (const auto& d : r.doubles) {
            auto p = [](int x) { return Vec3{atoms[x].x, atoms[x].y, atoms[x].z}; };
            const double phi = dihedral_rad(p(d[0]), p(d[1]), p(d[2]), p(d[3]));
            ++total;
            const bool ok = (std::fabs(phi) < 0.5 * std::numbers::pi) == (d[4] == 1);
            right += ok;
            EXPECT_TRUE(ok) << "line " << k + 1 << " double bond " << d[1] << "-" << d[2] << ": " << lines[k];
        }
    }
    ASSERT_GT(total, 100);
    EXPECT_GE(right * 100, total * 99) << right << " of " << total;
}

// Canonical string of line s made into atoms without coordinates.
std::string canonical_of(const std::string& s)
{
    empty_structure_tables();
    SmilesMol m;
    std::string err;
    EXPECT_TRUE(parse_smiles_line(s.c_str(), m, err)) << s << ": " << err;
    make_smiles_atoms(m, 0);
    return canonical_smiles();
}

void renumber(const std::vector<int>& perm)
{
    std::vector<int> inv(static_cast<size_t>(natom) + 1, 0);
    for (int k = 1; k <= natom; ++k)
        inv[static_cast<size_t>(perm[static_cast<size_t>(k)])] = k;
    std::vector<Atom> old(atoms.begin(), atoms.begin() + natom + 1);
    for (int k = 1; k <= natom; ++k) {
        atoms[k] = old[static_cast<size_t>(perm[static_cast<size_t>(k)])];
        for (int s = 0; s < MAXIAT; ++s)
            if (atoms[k].iat[s] > 0)
                atoms[k].iat[s] = inv[static_cast<size_t>(atoms[k].iat[s])];
    }
}

TEST_F(Smiles, CanonicalCases)
{
    struct Case {
        const char* a;
        const char* b;
        const char* expect;
    } cases[] = {
        {"CCO", "OCC", "CCO"},
        {"CC(C)=O", "O=C(C)C", "CC(C)=O"},
        {"[NH4+]", "[NH4+]", "[NH4+]"},
        {"CC(=O)[O-]", "[O-]C(C)=O", nullptr},
        {"O.CC", "CC.O", nullptr},
        {"c1ccccc1", "C1=CC=CC=C1", nullptr},
        {"C1CC1C2CC2", "C1CC1C1CC1", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.a);
        const std::string s = canonical_of(c.a);
        EXPECT_EQ(canonical_of(c.b), s);
        if (c.expect != nullptr) {
            EXPECT_EQ(s, c.expect);
        }
        // Reading the string back gives the same string.
        EXPECT_EQ(canonical_of(s), s);
    }
    // More than nine rings open: two-digit numbers.
    const std::string cubane_chain = canonical_of("C12C3C4C1C5C2C3C45");
    EXPECT_EQ(canonical_of(cubane_chain), cubane_chain);
}

TEST_F(Smiles, CanonicalStringWhateverTheNumbering)
{
    const std::vector<std::string> lines = smiles_lines();
    std::mt19937 rng(7);
    int differ = 0, not_idempotent = 0;
    for (size_t k = 0; k < lines.size(); k += 4) {
        const std::string s = canonical_of(lines[k].substr(0, lines[k].find(' ')));
        for (int p = 0; p < 10; ++p) {
            std::vector<int> perm(static_cast<size_t>(natom) + 1);
            for (int i = 0; i <= natom; ++i)
                perm[static_cast<size_t>(i)] = i;
            std::shuffle(perm.begin() + 1, perm.end(), rng);
            renumber(perm);
            const std::string t = canonical_smiles();
            differ += t != s;
            EXPECT_EQ(t, s) << "line " << k + 1;
        }
        not_idempotent += canonical_of(s) != s;
        EXPECT_EQ(canonical_of(s), s) << "line " << k + 1;
    }
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(not_idempotent, 0);
}

// Large fused aromatic systems (tests/data/formats/fused_rings.smi, written
// by tests/tools/fused_rings.py from RDKit; up to 64 rings, C60): the reader
// places a double bond on every ring atom, the writer gives one string
// whatever the numbering, and that string reads back to the same atoms and
// bonds with one double bond on every carbon. (RDKit's reading of the written
// strings: tests/tools/smiles_refs.py compare BUILD fused_rings.smi.)
TEST_F(Smiles, LargeFusedSystemsKekulizedBothWays)
{
    std::ifstream f(data_path("fused_rings.smi"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);)
        if (!l.empty())
            lines.push_back(l.substr(0, l.find(' ')));
    ASSERT_EQ(lines.size(), 15u);
    std::mt19937 rng(11);
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        const std::string s = canonical_of(line);
        ASSERT_FALSE(s.empty());
        const auto bonds = bonds_of(1, natom);
        const int made = natom;
        // Every carbon of these systems carries exactly one double bond.
        auto valences_ok = [] {
            for (int i = 1; i <= natom; ++i) {
                if (atoms[i].atnum != 6)
                    continue;
                int doubles = 0;
                for (int k = 0; k < MAXIAT; ++k)
                    doubles += atoms[i].iat[k] != 0 && atoms[i].bo[k] == 2;
                if (doubles != 1)
                    return false;
            }
            return true;
        };
        EXPECT_TRUE(valences_ok());
        for (int p = 0; p < 3; ++p) {
            std::vector<int> perm(static_cast<size_t>(natom) + 1);
            for (int i = 0; i <= natom; ++i)
                perm[static_cast<size_t>(i)] = i;
            std::shuffle(perm.begin() + 1, perm.end(), rng);
            renumber(perm);
            EXPECT_EQ(canonical_smiles(), s);
        }
        // The written string reads back with the same graph and every carbon at four.
        const std::string again = canonical_of(s);
        EXPECT_EQ(again, s);
        EXPECT_EQ(natom, made);
        EXPECT_EQ(bonds_of(1, natom).size(), bonds.size());
        EXPECT_TRUE(valences_ok());
    }
    EXPECT_EQ(headless::count("error"), 0);
}

TEST_F(Smiles, WriterGivesStereoFromCoordinates)
{
    TempFile f("wst");
    for (const char* s : {"F/C=C/F", "F/C=C\\F", "N[C@@H](C)C(=O)O", "N[C@H](C)C(=O)O", "C[S@](=O)CC"}) {
        SCOPED_TRACE(s);
        empty_structure_tables();
        ASSERT_EQ(read_lines({s}, 1, f), 1);
        const std::string w = canonical_smiles();
        // The written string, read and embedded again, gives the same string.
        empty_structure_tables();
        ASSERT_EQ(read_lines({w}, 1, f), 1);
        EXPECT_EQ(canonical_smiles(), w);
        EXPECT_NE(w.find_first_of("@/\\"), std::string::npos) << w;
    }
    // Mirror images are written differently.
    empty_structure_tables();
    ASSERT_EQ(read_lines({"N[C@@H](C)C(=O)O"}, 1, f), 1);
    const std::string l = canonical_smiles();
    empty_structure_tables();
    ASSERT_EQ(read_lines({"N[C@H](C)C(=O)O"}, 1, f), 1);
    EXPECT_NE(canonical_smiles(), l);
}

// Whether a parsed string marks two substituents of one double-bond end on
// the same side (RDKit refuses such a string: "Conflicting single bond
// directions around double bond").
bool conflicting_marks(const SmilesMol& m)
{
    for (const SmilesBond& d : m.bonds) {
        if (d.order != 2)
            continue;
        for (int end : {d.a, d.b}) {
            const int other = end == d.a ? d.b : d.a;
            int up = 0, down = 0;
            for (const SmilesBond& e : m.bonds) {
                if (e.direction == 0 || (e.a != end && e.b != end) || e.a == other || e.b == other)
                    continue;
                // Up of the neighbour seen from this end.
                const int s = (e.direction == '/' ? 1 : -1) * (e.a == end ? 1 : -1);
                (s > 0 ? up : down) += 1;
            }
            if (up > 1 || down > 1)
                return true;
        }
    }
    return false;
}

// Stereo the written string must keep although the graph alone would not
// ask for it: a centre whose two branches differ only as Z and E, a centre
// between two of opposite handedness (pseudo-asymmetric), centres of a ring
// told apart only by each other; and conjugated double bonds whose shared
// single bonds take one mark each, without conflict. Each string written
// here was read by RDKit to the InChI of the input (@rdkit/rdkit 2026.09,
// tests/tools/smiles_inchi.js); the first two and the large rings are
// faults the writer had.
TEST_F(Smiles, WriterKeepsStereoThatOtherStereoDecides)
{
    const struct {
        const char* smiles;
        int centres, doubles;   // written
    } cases[] = {
        {"C/C=C\\C[C@@H](C/C=C/C)O", 1, 2},
        {"C\\C=C(/C(=C\\C=C\\C)/CC(=O)O)\\Cl", 0, 3},
        {"C[C@H](O)[C@H](O)[C@@H](C)O", 3, 0},
        {"C[C@H]1CC[C@@H](O)CC1", 2, 0},
        {"N[C@H]1CC[C@@H](CC1)C[C@H]1CC[C@@H](N)CC1", 4, 0},
        {"C/C(=C(/C)\\C=C\\C)/C=C/C", 0, 3},
        {"C/C=C/C=C\\C=C/C", 0, 3},
        // Double bonds of rings of eight and more atoms keep their sides,
        // also where the walk reaches a substituent only by a ring closure
        // and where they alternate with others.
        {"C1CCC/C=C\\CCCCC1", 0, 1},
        {"O=C1C#CC2=CCCC/C2=C/C#CCC1", 0, 1},
        {"C1CC/C=C/C=C\\C=C/CCCC1", 0, 3},
    };
    TempFile f("wso");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        empty_structure_tables();
        ASSERT_EQ(read_lines({c.smiles}, 1, f), 1);
        const std::string w = canonical_smiles();
        SCOPED_TRACE(w);
        int centres = 0;
        for (size_t k = w.find('@'); k != std::string::npos; k = w.find('@', k + 2))
            ++centres;
        EXPECT_EQ(centres, c.centres);
        SmilesMol m = parse_ok(w);
        EXPECT_FALSE(conflicting_marks(m));
        empty_structure_tables();
        ASSERT_EQ(read_lines({w}, 1, f), 1);
        EXPECT_EQ(cistrans.count, c.doubles);
        EXPECT_EQ(canonical_smiles(), w);
    }
}

TEST_F(Smiles, WriteSmilesLineAndLog)
{
    TempFile out("out");
    TempFile in("in");
    ASSERT_EQ(read_lines({"OCC ethanol"}, 1, in), 1);
    const int n = natom;
    const Atom first = atoms[1];
    FILE* log = std::tmpfile();
    const vxtest::SavedValue<FILE*> keep(outfile);
    outfile = log;
    set_output(out.path);
    ASSERT_EQ(write_smiles(), 1);
    EXPECT_EQ(out.read(), "CCO ethanol\n");
    std::fflush(log);
    std::rewind(log);
    char buf[128] = {};
    ASSERT_NE(std::fgets(buf, sizeof buf, log), nullptr);
    EXPECT_STREQ(buf, "CCO ethanol  test\n");
    std::fclose(log);
    outfile = nullptr;
    // The structure in memory is as it was.
    EXPECT_EQ(natom, n);
    EXPECT_EQ(std::memcmp(&atoms[1], &first, sizeof(Atom)), 0);
    // Appending adds a second line.
    set_output(out.path, 1);
    ASSERT_EQ(write_smiles(), 1);
    EXPECT_EQ(out.read(), "CCO ethanol\nCCO ethanol\n");
}

// What the writer writes, the reader reads: a string past the 1000
// characters of a line (a chain of 1,100 carbons) is refused, nothing
// written; a string that fits keeps as much of the title as fits beside it,
// and the line parses.
TEST_F(Smiles, WriterWritesNoLineTheReaderRefuses)
{
    TempFile out("out");
    auto chain = [](int n) {
        empty_structure_tables();
        for (int i = 1; i <= n; ++i) {
            makeatom(0, 1.26 * i, (i % 2) * 0.8, 0.0, "C");
            if (i > 1)
                make_bond(i - 1, i, 1);
        }
    };
    chain(1100);
    set_output(out.path);
    out.write("old\n");
    headless::clear();
    EXPECT_EQ(write_smiles(), 0);
    EXPECT_EQ(headless::count("error"), 1);
    EXPECT_NE(headless::last("error").text.find("1100 characters"), std::string::npos) << headless::last("error").text;
    EXPECT_EQ(out.read(), "old\n");

    chain(990);
    std::snprintf(title, sizeof title, "%s", "a_long_title_of_the_chain");
    headless::clear();
    ASSERT_EQ(write_smiles(), 1);
    const std::string line = out.read();
    EXPECT_EQ(line, std::string(990, 'C') + " a_long_ti\n");
    EXPECT_EQ(heavy_count(parse_ok(line.substr(0, line.size() - 1))), 990);
}

// The structure list counts the lines of two or more characters; the
// reader takes record n from the same count, so the chosen one is read.
TEST_F(Smiles, SmilesRecordsAreNumberedAsTheListCountsThem)
{
    const struct {
        const char* file;
        int count;
        int n;            // record read
        int atoms;        // heavy atoms it holds
        int hydrogens;    // and hydrogens
        const char* title;
    } cases[] = {
        {"smi_leading_blank_line.smi", 1, 1, 3, 6, "ethanol"},
        {"smi_one_char_lines.smi", 1, 1, 3, 6, "ethanol"},
        {"smi_blank_line_between.smi", 3, 2, 6, 6, "benzene"},
        {"smi_blank_line_between.smi", 3, 3, 2, 5, "methylamine"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        headless::clear();
        set_input(data_path(std::string("damaged/") + c.file));
        check_numfile(FMT_SMILES);
        EXPECT_EQ(get_nstruct(), c.count);
        empty_structure_tables();
        ASSERT_EQ(read_smiles(c.n, 0), 1);
        int heavy = 0;
        for (int i = 1; i <= natom; ++i)
            heavy += atoms[i].atnum > 1;
        EXPECT_EQ(heavy, c.atoms);
        EXPECT_EQ(natom - heavy, c.hydrogens);
        EXPECT_EQ(std::string(title).substr(0, std::string(c.title).size()), c.title);
        EXPECT_EQ(headless::count("error"), 0) << headless::last("error").text;
    }
}

} // namespace
