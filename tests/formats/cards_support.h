// Helpers of the card-file and MacroModel tests: small structures built in
// place, and a comparison of two structures atom by atom and bond by bond.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "formats/format_test_util.h"
#include "model/atoms.h"
#include "model/edit.h"
#include "forcefield/typing/makeatom.h"

namespace cardtest {

struct AtomCopy {
    int type_qfx, type_mm3;
    double x, y, z;
    uint32_t flags;
};

// What a round trip must keep of the structure: types, coordinates, the pi,
// H-bond and coordination flags, and every bond with its order.
struct StructCopy {
    std::vector<AtomCopy> at;
    std::vector<std::tuple<int, int, int>> bonds;
    static StructCopy now(uint32_t flagmask = AF_PI | AF_HBH)
    {
        StructCopy s;
        for (int i = 1; i <= natom; ++i)
            s.at.push_back({atoms[i].type_qfx, atoms[i].type_mm3, atoms[i].x, atoms[i].y, atoms[i].z,
                            atoms[i].flags & flagmask});
        s.bonds = fmttest::bonds_of(1, natom);
        return s;
    }
};

inline void expect_same(const StructCopy& a, const StructCopy& b, bool check_mm3 = false, double tol = 1e-5)
{
    ASSERT_EQ(a.at.size(), b.at.size());
    for (size_t i = 0; i < a.at.size(); ++i) {
        EXPECT_EQ(a.at[i].type_qfx, b.at[i].type_qfx) << "atom " << i + 1;
        if (check_mm3) {
            EXPECT_EQ(a.at[i].type_mm3, b.at[i].type_mm3) << "atom " << i + 1;
        }
        EXPECT_NEAR(a.at[i].x, b.at[i].x, tol) << "atom " << i + 1;
        EXPECT_NEAR(a.at[i].y, b.at[i].y, tol) << "atom " << i + 1;
        EXPECT_NEAR(a.at[i].z, b.at[i].z, tol) << "atom " << i + 1;
        EXPECT_EQ(a.at[i].flags, b.at[i].flags) << "atom " << i + 1;
    }
    EXPECT_EQ(a.bonds, b.bonds);
}

inline int add(int qfx, double x, double y, double z)
{
    int k = makeatom_fftype(qfx, FF_QFX, x, y, z, "");
    EXPECT_GT(k, 0);
    return k;
}

// Ethene: carbons 1 and 2 (QFX 2) with a double bond, hydrogens 3-6.
inline void ethene()
{
    add(2, 0.0, 0.0, 0.0);
    add(2, 1.339, 0.0, 0.0);
    add(5, -0.55, 0.93, 0.0);
    add(5, -0.55, -0.93, 0.0);
    add(5, 1.89, 0.93, 0.0);
    add(5, 1.89, -0.93, 0.0);
    make_bond(1, 2, 2);
    make_bond(1, 3, 1);
    make_bond(1, 4, 1);
    make_bond(2, 5, 1);
    make_bond(2, 6, 1);
}

// A chain of n carbons (QFX 1) along x with a hydrogen on each end.
inline void chain(int n)
{
    for (int i = 0; i < n; ++i)
        add(1, 1.53 * i, (i % 2) * 0.8, -0.1 * (i % 3));
    for (int i = 1; i < n; ++i)
        make_bond(i, i + 1, 1);
    int h1 = add(5, -1.0, 0.0, 0.0);
    int h2 = add(5, 1.53 * n, 0.0, 0.0);
    make_bond(1, h1, 1);
    make_bond(n, h2, 1);
}

// Benzene-like ring of six pi carbons (QFX 2) with alternating double bonds
// and a hydrogen on each.
inline void benzene()
{
    for (int i = 0; i < 6; ++i) {
        double a = i * 3.14159265358979 / 3.0;
        add(2, 1.39 * std::cos(a), 1.39 * std::sin(a), 0.0);
    }
    for (int i = 1; i <= 6; ++i)
        make_bond(i, i % 6 + 1, i % 2 ? 2 : 1);
    for (int i = 0; i < 6; ++i) {
        double a = i * 3.14159265358979 / 3.0;
        int h = add(5, 2.47 * std::cos(a), 2.47 * std::sin(a), 0.0);
        make_bond(i + 1, h, 1);
        atoms[i + 1].flags |= AF_PI;
    }
}

} // namespace cardtest
