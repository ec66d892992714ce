// The Mol2 and CML writers on structures near the atom table's size: every
// atom and bond written and read back, the aromatic ring bonds all marked,
// no message on the way, the structure in memory untouched by the save.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "formats/cml.h"
#include "formats/format_test_util.h"
#include "formats/mol2.h"
#include "forcefield/typing/makeatom.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "platform/headless.h"

using namespace fmttest;

namespace {

// Builds large ring structures in the global atom tables, saves each one as Mol2 and as CML, then
// empties the tables and reads each file back for comparison. The builders share one signature, so
// a table of cases drives a single loop. Writers and readers work on the same global tables, so
// the expected atoms and bonds are copied out first and both files are written before the tables
// are emptied for the first read.
class LargeWrite : public FormatTest {};

// n Kekule benzene rings (carbons only), 5 A apart on a square grid.
void benzenes(int n)
{
    empty_structure_tables();
    // Rounding up makes the grid hold all n rings: for 3000 the root is 54.8, so rows are 55 wide
    // and ring 2999 lands in column 29, row 54.
    const int side = static_cast<int>(std::ceil(std::sqrt(n)));
    for (int r = 0; r < n; ++r) {
        const double cx = 5.0 * (r % side), cy = 5.0 * (r / side);
        // Taken before the ring's atoms are added, so they are numbered base + 1 to base + 6.
        const int base = natom;
        for (int k = 0; k < 6; ++k)
            makeatom(0, cx + 1.39 * std::cos(k * std::numbers::pi / 3), cy + 1.39 * std::sin(k * std::numbers::pi / 3), 0.0, "C");
        // Even k gives a double bond; k = 5 wraps round to base + 1 and closes the ring with a
        // single one.
        for (int k = 0; k < 6; ++k)
            make_bond(base + 1 + k, base + 1 + (k + 1) % 6, k % 2 == 0 ? 2 : 1);
    }
}

// n pyrroles with their N-H hydrogen, 5 A apart on a square grid.
void pyrroles(int n)
{
    empty_structure_tables();
    const int side = static_cast<int>(std::ceil(std::sqrt(n)));
    for (int r = 0; r < n; ++r) {
        const double cx = 5.0 * (r % side), cy = 5.0 * (r / side);
        const int base = natom;
        for (int k = 0; k < 5; ++k)
            makeatom(0, cx + 1.18 * std::cos(k * 2 * std::numbers::pi / 5), cy + 1.18 * std::sin(k * 2 * std::numbers::pi / 5), 0.0,
                     k == 0 ? "N" : "C");
        // On the same ray from the ring centre as the nitrogen at 1.18, which makes the N-H length
        // 1.01.
        makeatom(0, cx + 2.19, cy, 0.0, "H");
        // N1-C2=C3-C4=C5-N1, H on N
        make_bond(base + 1, base + 2, 1);
        make_bond(base + 2, base + 3, 2);
        make_bond(base + 3, base + 4, 1);
        make_bond(base + 4, base + 5, 2);
        make_bond(base + 5, base + 1, 1);
        make_bond(base + 1, base + 6, 1);
    }
}

int count_lines_with(const std::string& text, const std::string& tail)
{
    int n = 0;
    size_t p = 0;
    while ((p = text.find(tail, p)) != std::string::npos) {
        ++n;
        p += tail.size();
    }
    return n;
}

struct Large {
    const char* name;
    void (*make)(int);
    int count;
    // Six per benzene gives 18000; five per pyrrole gives 7500, as the N-H bond is not counted.
    int aromatic_bonds;   // bonds written "ar"
};

TEST_F(LargeWrite, Mol2AndCmlOfEveryAtom)
{
    const Large cases[] = {
        {"3,000 benzenes (18,000 atoms)", benzenes, 3000, 18000},
        {"1,500 pyrroles (9,000 atoms)", pyrroles, 1500, 7500},
    };
    for (const Large& c : cases) {
        c.make(c.count);
        const int n = natom;
        const auto bonds = bonds_of(1, n);
        // One extra element keeps the 1-based atom numbers valid as indices into the copy.
        std::vector<Atom> kept(atoms.begin(), atoms.begin() + n + 1);
        headless::clear();
        TempFile mol2("large.mol2");
        set_output(mol2.path);
        ASSERT_EQ(write_mol2(), 1) << c.name;
        const std::string text = mol2.read();
        EXPECT_EQ(headless::count("error"), 0) << c.name << ": "
                                               << (headless::shown().empty() ? "" : headless::shown().back().text);
        // The match includes the space before the line end, so a change in the writer's trailing
        // blanks alters this count.
        EXPECT_EQ(count_lines_with(text, " ar \n"), c.aromatic_bonds) << c.name;
        // Saving leaves the structure as it was.
        for (int i = 1; i <= n; ++i) {
            ASSERT_EQ(atoms[i].flags, kept[static_cast<size_t>(i)].flags) << c.name << " atom " << i;
            ASSERT_EQ(atoms[i].type, kept[static_cast<size_t>(i)].type) << c.name << " atom " << i;
        }
        TempFile cml("large.cml");
        set_output(cml.path);
        ASSERT_EQ(write_cml(), 1) << c.name;
        EXPECT_EQ(headless::count("error"), 0) << c.name;

        empty_structure_tables();
        set_input(mol2.path);
        ASSERT_EQ(read_mol2(1, 0), 1) << c.name;
        ASSERT_EQ(natom, n) << c.name;
        // Drops the bond order, since ring bonds saved as "ar" do not record which were double;
        // the CML check below compares orders too.
        auto pairs_of = [](const std::vector<std::tuple<int, int, int>>& b) {
            std::vector<std::pair<int, int>> p;
            for (auto& [x, y, o] : b)
                p.emplace_back(x, y);
            return p;
        };
        EXPECT_EQ(pairs_of(bonds_of(1, n)), pairs_of(bonds)) << c.name;
        empty_structure_tables();
        set_input(cml.path);
        ASSERT_EQ(read_cml(1, 0), 1) << c.name;
        ASSERT_EQ(natom, n) << c.name;
        EXPECT_EQ(bonds_of(1, n), bonds) << c.name;
        EXPECT_NEAR(atoms[n].x, kept[static_cast<size_t>(n)].x, 1e-6);
        EXPECT_EQ(headless::count("error"), 0) << c.name;
    }
}

} // namespace
