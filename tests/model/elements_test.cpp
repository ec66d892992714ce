// Element table: accessors, look-ups by symbol and by mass, and the numbers
// checked against RDKit's element data.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "model/elements.h"

namespace {

struct RefElement {
    int atnum;
    const char* symbol;
    double mass, isotope_mass, covalent_radius, vdw_radius;
};

const RefElement kRdkit[] = {
#include "model/element_reference.inc"
};

TEST(Elements, TableIsCompleteAndOrdered)
{
    std::set<std::string> symbols;
    for (int i = 0; i < NELEMENTS; ++i) {
        EXPECT_EQ(elements[i].atnum, i + 1);
        symbols.insert(elements[i].symbol);
        // First letter upper case, further letters lower case.
        const char* s = elements[i].symbol;
        ASSERT_TRUE(std::isupper(static_cast<unsigned char>(s[0]))) << s;
        for (const char* c = s + 1; *c; ++c)
            EXPECT_TRUE(std::islower(static_cast<unsigned char>(*c))) << s;
    }
    EXPECT_EQ(symbols.size(), static_cast<size_t>(NELEMENTS));
}

TEST(Elements, SymbolsAgreeWithRdkit)
{
    for (const RefElement& r : kRdkit)
        EXPECT_STREQ(element_symbol(r.atnum - 1), r.symbol) << r.atnum;
}

TEST(Elements, AverageMassesAgreeWithRdkit)
{
    // Elements without a stable isotope carry the mass of one isotope, which
    // tables choose differently; the rest agree within the table's precision.
    for (const RefElement& r : kRdkit) {
        if (r.atnum == 43 || r.atnum == 61 || r.atnum > 83)
            continue;
        EXPECT_NEAR(element_mass(r.atnum - 1), r.mass, 0.15) << r.symbol;
    }
}

TEST(Elements, IsotopeMassesAgreeWithRdkit)
{
    for (const RefElement& r : kRdkit) {
        if (r.atnum == 43 || r.atnum == 61 || r.atnum > 83)
            continue;
        // RDKit lists vanadium-50 (0.25 %) as the most common isotope; the
        // table keeps vanadium-51 (99.75 %).
        if (r.atnum == 23) {
            EXPECT_NEAR(element_isotope_mass(22), 50.9440, 1e-4);
            continue;
        }
        EXPECT_NEAR(element_isotope_mass(r.atnum - 1), r.isotope_mass, 0.005) << r.symbol;
    }
}

TEST(Elements, OrganicRadiiCloseToRdkit)
{
    // The radii belong to the program's own scheme (bond perception adds two
    // covalent radii; the van der Waals radii are force-field sized), so they
    // only have to lie near an independent table: this catches slipped digits.
    // RDKit's 0.75 A for phosphorus is far below every other table's 1.07-1.11.
    for (int z : {1, 5, 6, 7, 8, 9, 14, 16, 17, 33, 34, 35, 53}) {
        const RefElement& r = kRdkit[z - 1];
        EXPECT_NEAR(element_covalent_radius(z - 1), r.covalent_radius, 0.15) << r.symbol;
        EXPECT_NEAR(element_vdw_radius(z - 1), r.vdw_radius, 0.45) << r.symbol;
    }
    EXPECT_NEAR(element_covalent_radius(14), 1.1, 1e-6);
}

TEST(Elements, MendedEntries)
{
    EXPECT_NEAR(element_mass(6), 14.007, 1e-4);             // nitrogen
    EXPECT_NEAR(element_isotope_mass(14), 30.97376, 1e-4);   // phosphorus-31
    EXPECT_STREQ(element_symbol(102), "Lr");
    EXPECT_EQ(element_number("Lr"), 103);
    EXPECT_EQ(element_number("Lw"), 0);
}

TEST(Elements, AccessorsOutsideTheTable)
{
    for (int index : {-1, 103, 1000}) {
        EXPECT_STREQ(element_symbol(index), "XX");
        EXPECT_EQ(element_mass(index), 0.0);
        EXPECT_EQ(element_isotope_mass(index), 0.0);
        EXPECT_EQ(element_covalent_radius(index), 0.0);
        EXPECT_EQ(element_vdw_radius(index), 0.0);
        EXPECT_EQ(element_default_type(index), 0);
    }
}

TEST(Elements, NumberBySymbolIgnoresCase)
{
    struct Case {
        const char* symbol;
        int atnum;
    } cases[] = {{"CL", 17}, {"cl", 17}, {"Cl", 17}, {"C", 6}, {"c", 6}, {"Xx", 0}, {"", 0}, {"Cll", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(element_number(c.symbol), c.atnum) << c.symbol;
}

TEST(Elements, DataBySymbol)
{
    int atnum = -1, type = -1;
    double mass = -1, rad = -1;
    element_data("fe", &atnum, &type, &mass, &rad);
    EXPECT_EQ(atnum, 26);
    EXPECT_EQ(type, 312);
    EXPECT_NEAR(mass, 55.84, 1e-4);
    EXPECT_NEAR(rad, 1.222, 1e-6);

    element_data("Qq", &atnum, &type, &mass, &rad);
    EXPECT_EQ(atnum, 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(mass, 0.0);
    EXPECT_EQ(rad, 0.0);
}

TEST(Elements, ByMass)
{
    struct Case {
        double mass;
        int atnum, type;
        const char* symbol;
    } cases[] = {
        {12.0, 6, 1, "C"},
        {12.2, 0, 0, "XX"},
        {253.0, 100, 380, "Fm"},   // Fm and No both weigh 253: the first wins
        {1.0, 1, 5, "H"},
        {-5.0, 0, 0, "XX"},
    };
    for (const Case& c : cases) {
        int atnum = -1, type = -1;
        char sym[4] = "??";
        element_by_mass(c.mass, &atnum, &type, sym, sizeof sym);
        EXPECT_EQ(atnum, c.atnum) << c.mass;
        EXPECT_EQ(type, c.type) << c.mass;
        EXPECT_STREQ(sym, c.symbol) << c.mass;
    }
}

TEST(Elements, NoblesAndHeavyElementsNeverBond)
{
    for (int z : {2, 10, 18, 36, 54, 86, 87, 103})
        EXPECT_NEAR(element_covalent_radius(z - 1), 0.001, 1e-7) << z;
    for (int z : {2, 10, 18, 36, 54})
        EXPECT_EQ(element_default_type(z - 1), 0) << z;
}

} // namespace
