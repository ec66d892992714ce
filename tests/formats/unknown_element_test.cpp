// An atom whose element the program does not know is refused by every reader
// that takes element symbols or labels: one message, and the structure on
// screen stays as it was (it never becomes an atom of element 0).
#include <gtest/gtest.h>

#include <string>

#include "formats/cml.h"
#include "formats/coordfiles.h"
#include "formats/format_test_util.h"
#include "formats/mol2.h"
#include "formats/pdb.h"
#include "formats/qmreaders.h"
#include "formats/sdf.h"
#include "formats/tinker.h"
#include "forcefield/typing/makeatom.h"
#include "model/atoms.h"
#include "model/edit.h"

using namespace fmttest;

namespace {

// Each test starts from a carbon and an oxygen joined by a double bond, built once the base class
// has done its own set-up. This pair is the structure that a refused read has to leave alone, and
// the one that a good read is merged after.
class UnknownElement : public FormatTest {
protected:
    void SetUp() override
    {
        FormatTest::SetUp();
        makeatom(0, 0, 0, 0, "C");
        makeatom(0, 1.2, 0, 0, "O");
        make_bond(1, 2, 2);
    }
};

// The case table holds plain pointers of type int (*)(int, int), and these wrappers give the
// readers that shape. The tinker and chem3d ones drop the first argument and pass 1 to the reader
// whatever the caller gives.
int rd_mol2(int n, int m) { return read_mol2(n, m); }
int rd_tinker(int, int m) { return read_tinker(1, m); }
int rd_chem3d(int, int m) { return read_chem3d(1, m); }
int rd_sdf(int n, int m) { return read_sdf(n, m); }

// Puts element in place of each @@. The check catches a case text without the placeholder, which
// would read the same for both symbols and prove nothing. The search starts again from the front
// after each replacement, so element must not contain @@ itself or the loop would not end.
std::string with(std::string text, const std::string& element)
{
    EXPECT_NE(text.find("@@"), std::string::npos) << text;
    for (size_t at; (at = text.find("@@")) != std::string::npos;)
        text.replace(at, 2, element);
    return text;
}

// Each file holds an oxygen and the atom @@: with "Qq" (a symbol or label
// that names no element) it is refused, with hydrogen it reads.
TEST_F(UnknownElement, RefusedWithAMessageAndTheStructureKept)
{
    const struct {
        const char* what;
        int (*read)(int, int);
        std::string text;
        // Cases that list three values take these defaults. The two pdb cases give their own pair,
        // "QQ" and " H", both two characters like the placeholder, so the columns after it do not
        // move.
        const char* unknown = "Qq";
        const char* known = "H";   // the same width where columns count
    } cases[] = {
        {"pdb element column", read_pdb,
         "HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00           O\n"
         "HETATM    2 @@   HOH A   1       0.960   0.000   0.000  1.00  0.00          @@\nEND\n",
         "QQ", " H"},
        {"pdb atom name without element column", read_pdb,
         "HETATM    1  O   HOH A   1       0.000   0.000   0.000  1.00  0.00\n"
         "HETATM    2 @@   HOH A   1       0.960   0.000   0.000  1.00  0.00\nEND\n",
         "QQ", " H"},
        {"molfile symbol", rd_sdf,
         "water\n  test\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n"
         "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
         "    0.9600    0.0000    0.0000 @@  0  0  0  0  0  0  0  0  0  0  0  0\n"
         "  1  2  1  0\nM  END\n$$$$\n"},
        {"mol2 atom type", rd_mol2,
         "@<TRIPOS>MOLECULE\nw\n 2 1 0 0 0\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n"
         "1 O1 0.0 0.0 0.0 O.3 1 LIG 0.0\n2 X2 0.96 0.0 0.0 @@ 1 LIG 0.0\n@<TRIPOS>BOND\n1 1 2 1\n"},
        {"tinker symbol", rd_tinker, "2 w\n1 O 0 0 0 1 2\n2 @@ 0.96 0 0 5 1\n"},
        {"chem3d symbol", rd_chem3d, "2\nO 1 0 0 0 6 2\n@@ 2 0.96 0 0 5 1\n"},
        {"schakal label", read_schakal, "TITLE t\nATOM O1 0 0 0\nATOM @@2 0.96 0 0\nEND\n"},
        {"cml atom", read_cml,
         "<?xml version=\"1.0\"?>\n<molecule>\n<atomArray>\n"
         "<atom id=\"a1\" elementType=\"O\" x3=\"0\" y3=\"0\" z3=\"0\"/>\n"
         "<atom id=\"a2\" elementType=\"@@\" x3=\"0.96\" y3=\"0\" z3=\"0\"/>\n</atomArray>\n</molecule>\n"},
        {"cml older form", read_cml,
         "<?xml version=\"1.0\"?>\n<molecule>\n<atomArray>\n<atom id=\"a1\">\n"
         "<string builtin=\"elementType\">O</string>\n<float builtin=\"x3\">0</float>\n</atom>\n"
         "<atom id=\"a2\">\n<string builtin=\"elementType\">@@</string>\n<float builtin=\"x3\">0.96</float>\n"
         "</atom>\n</atomArray>\n</molecule>\n"},
        {"mopac input", read_mopac_input, "AM1\nw\n\nO 0.0 1 0.0 1 0.0 1\n@@ 0.96 1 0.0 1 0.0 1\n\n"},
        {"gaussian input", read_gjf, "# hf\n\nt\n\n0 1\nO 0.0 0.0 0.0\n@@ 0.96 0.0 0.0\n\n"},
        {"jaguar input", read_jaguar_input, "$zmat\nO1 0 0 0\n@@2 0.96 0 0\n&\n"},
    };
    for (const auto& c : cases) {
        headless::clear();
        expect_read_refused(c.read, "unknown", with(c.text, c.unknown), 1, c.what);
        // The same file with a hydrogen reads, merged after the kept atoms.
        headless::clear();
        TempFile f("known");
        f.write(with(c.text, c.known));
        // Makes the temporary file the reader's input, so it has to come after the write and
        // before the read.
        set_input(f.path);
        const int before = natom;
        EXPECT_EQ(c.read(1, 1), 1) << c.what;
        EXPECT_EQ(natom, before + 2) << c.what;
        // Looks at the last two slots when exactly two atoms were added. Oxygen and hydrogen give
        // 8 + 1 = 9, a sum that holds in whichever order the reader stored them.
        if (natom == before + 2) {
            EXPECT_EQ(atoms[natom].atnum + atoms[natom - 1].atnum, 9) << c.what;
        }
        EXPECT_EQ(headless::count("error"), 0) << c.what;
        // Rebuilds the pair from SetUp(), because the good read left four atoms. The tables are
        // emptied first so that the new atoms are numbers 1 and 2, as make_bond() expects.
        empty_structure_tables();
        makeatom(0, 0, 0, 0, "C");
        makeatom(0, 1.2, 0, 0, "O");
        make_bond(1, 2, 2);
    }
}

} // namespace
