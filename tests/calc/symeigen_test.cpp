// The dense symmetric eigen-solver (Householder + QL) and the small packed
// solver: eigenvalues against numpy's eigvalsh on formula matrices
// (tests/tools/vib_refs.py wrote tests/data/calc/eigen.ref), eigenvectors
// by their defining equations, degenerate and trivial cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "calc/diagonalize.h"
#include "calc/symeigen.h"

namespace {

// Builds symmetric matrices with known or tabulated eigenvalues, runs two eigen-solvers on them
// and checks the roots and vectors. Dense cases go through solve(), which chains the two solver
// stages, then residuals() tests the pairs against the untouched input, with frob() setting the
// scale of the tolerances. The packed cases call diagonalize_packed directly. The two solvers
// differ in convention: the dense one gives descending roots with vectors in columns, the packed
// one ascending roots with each vector stored contiguously.
std::vector<double> formula_matrix(int n)
{
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            a[static_cast<std::size_t>(i) * n + j] =
                std::sin(1.3 * (i + 1) * (j + 1) + 0.7 * (i + j)) + (i == j ? 0.1 * i : 0.0);
    return a;
}

// d holds the roots in descending order. v is row-major n x n with vector m in column m, so its
// component i is v[i * n + m]. Check ok, the result of tqli, before relying on either.
struct Solved {
    std::vector<double> d, v;
    bool ok;
};

// The matrix is taken by value because both stages work in place on it; the caller keeps its
// original for the residual check.
Solved solve(std::vector<double> a, int n)
{
    Solved s;
    s.d.resize(n);
    std::vector<double> e(n);
    // The order is fixed: this fills d and e with the tridiagonal form and leaves the
    // transformation in a, all of which tqli then turns into roots and vectors.
    tridiagonalize(a.data(), n, s.d.data(), e.data());
    s.ok = tqli(s.d.data(), e.data(), n, a.data());
    s.v = a;
    return s;
}

// Largest |A v - lambda v| over the pairs and largest |V^T V - I|.
void residuals(const std::vector<double>& a, const Solved& s, int n, double& res, double& orth)
{
    res = orth = 0.0;
    for (int m = 0; m < n; ++m) {
        for (int i = 0; i < n; ++i) {
            double av = 0.0;
            for (int j = 0; j < n; ++j)
                av += a[static_cast<std::size_t>(i) * n + j] * s.v[static_cast<std::size_t>(j) * n + m];
            res = std::max(res, std::fabs(av - s.d[m] * s.v[static_cast<std::size_t>(i) * n + m]));
        }
        // p runs over m as well, so the same loop tests unit length (p == m, dot product 1) and
        // orthogonality (p != m, dot product 0).
        for (int p = 0; p < n; ++p) {
            double dot = 0.0;
            for (int i = 0; i < n; ++i)
                dot += s.v[static_cast<std::size_t>(i) * n + m] * s.v[static_cast<std::size_t>(i) * n + p];
            orth = std::max(orth, std::fabs(dot - (m == p ? 1.0 : 0.0)));
        }
    }
}

// Frobenius norm, used to make the tolerances relative to the size of the matrix.
double frob(const std::vector<double>& a)
{
    double s = 0.0;
    for (double x : a)
        s += x * x;
    return std::sqrt(s);
}

TEST(SymEigen, FormulaMatricesMatchNumpy)
{
    std::ifstream f(std::string(VX_TEST_DATA) + "/calc/eigen.ref");
    ASSERT_TRUE(f.good());
    std::string line;
    int cases = 0;
    double worst = 0.0;
    while (std::getline(f, line)) {
        // Each block is a line "n <size>" followed by one line of that many ascending roots; other
        // lines are skipped.
        if (line.compare(0, 2, "n ") != 0)
            continue;
        const int n = std::stoi(line.substr(2));
        std::getline(f, line);
        std::istringstream in(line);
        std::vector<double> ref(n);
        for (double& x : ref)
            in >> x;
        SCOPED_TRACE(n);
        const std::vector<double> a = formula_matrix(n);
        const Solved s = solve(a, n);
        ASSERT_TRUE(s.ok);
        const double norm = frob(a);
        for (int k = 0; k < n; ++k) {
            // descending here, ascending in numpy
            EXPECT_NEAR(s.d[k], ref[n - 1 - k], 1e-12 * norm);
            worst = std::max(worst, std::fabs(s.d[k] - ref[n - 1 - k]) / norm);
        }
        double res, orth;
        residuals(a, s, n, res, orth);
        EXPECT_LT(res, 1e-12 * norm);
        EXPECT_LT(orth, 1e-12);
        ++cases;
    }
    // Without this count, a reference file whose blocks were not recognised would pass with
    // nothing compared.
    EXPECT_EQ(cases, 6);
    std::printf("[ figures  ] eigenvalues vs numpy: worst |diff| / ||A|| %.2e\n", worst);
}

// Q diag(w) Q^T with Q the Householder reflection of a fixed vector.
std::vector<double> with_eigenvalues(const std::vector<double>& w)
{
    const int n = static_cast<int>(w.size());
    std::vector<double> u(n), a(static_cast<std::size_t>(n) * n, 0.0);
    double uu = 0.0;
    for (int i = 0; i < n; ++i) {
        // For the sizes used here no component is zero (1, 1.32, 1.54 for n = 3), so the
        // reflection mixes every axis.
        u[i] = 1.0 + 0.37 * i - 0.05 * i * i;
        uu += u[i] * u[i];
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                // Q = I - 2 u u^T / |u|^2 is orthogonal, so the product keeps exactly the roots w,
                // up to rounding. uu must be complete before this loop starts.
                const double qik = (i == k ? 1.0 : 0.0) - 2.0 * u[i] * u[k] / uu;
                const double qjk = (j == k ? 1.0 : 0.0) - 2.0 * u[j] * u[k] / uu;
                a[static_cast<std::size_t>(i) * n + j] += qik * w[k] * qjk;
            }
    return a;
}

TEST(SymEigen, RepeatedEigenvaluesGiveOrthonormalVectorsAndDescendingOrder)
{
    const std::vector<std::vector<double>> cases = {
        {3, 3, 3, -1, -1, 0, 0, 0},        // triply and doubly degenerate, like a spherical top's modes
        {0, 0, 0, 0, 0, 0, 5, 2, 2},       // six zero modes
        {1e-9, -1e-9, 1000, 500, 500},     // tiny of both signs beside large
        {-4, -4, 2},                       // negative pair first in input
    };
    for (const auto& w : cases) {
        const int n = static_cast<int>(w.size());
        const std::vector<double> a = with_eigenvalues(w);
        const Solved s = solve(a, n);
        ASSERT_TRUE(s.ok);
        std::vector<double> sorted = w;
        // Sorting through reverse iterators gives descending order: {-4, -4, 2} becomes 2, -4, -4.
        std::sort(sorted.rbegin(), sorted.rend());
        // For {-4, -4, 2} the norm is sqrt(16 + 16 + 4) = 6, so roots may differ by 6e-12.
        const double norm = frob(a);
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(s.d[k], sorted[k], 1e-12 * norm) << k;
        // Order is tested without tolerance, since the comparison above would accept two nearly
        // equal roots in the wrong order.
        for (int k = 1; k < n; ++k)
            EXPECT_GE(s.d[k - 1], s.d[k]);
        double res, orth;
        // Vectors of a repeated root are not unique, so they are judged by the equations they
        // satisfy and not by their components.
        residuals(a, s, n, res, orth);
        EXPECT_LT(res, 1e-12 * norm);
        EXPECT_LT(orth, 1e-12);
    }
}

TEST(SymEigen, TrivialSizesAndDiagonalMatrix)
{
    Solved one = solve({-2.5}, 1);
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.d[0], -2.5);
    EXPECT_EQ(one.v[0], 1.0);

    const std::vector<double> diag = {1, 0, 0, 0, 7, 0, 0, 0, -3};
    Solved s = solve(diag, 3);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.d[0], 7.0);
    EXPECT_EQ(s.d[1], 1.0);
    EXPECT_EQ(s.d[2], -3.0);
    // The index is row * 3 + column, with the column following the sorted roots 7, 1, -3. Only the
    // magnitude is compared because an eigenvector's sign is arbitrary.
    EXPECT_EQ(std::fabs(s.v[1 * 3 + 0]), 1.0);   // 7 belongs to the second axis
    EXPECT_EQ(std::fabs(s.v[0 * 3 + 1]), 1.0);
    EXPECT_EQ(std::fabs(s.v[2 * 3 + 2]), 1.0);

    Solved z = solve(std::vector<double>(16, 0.0), 4);
    ASSERT_TRUE(z.ok);
    for (double d : z.d)
        EXPECT_EQ(d, 0.0);
}

TEST(PackedEigen, TwoAndThreeMatchNumpyAndVectorsSolveTheirEquations)
{
    std::ifstream f(std::string(VX_TEST_DATA) + "/calc/eigen.ref");
    std::string line;
    int seen = 0;
    while (std::getline(f, line)) {
        // Whole lines are compared, so a size such as 20 cannot match, and the single digit at
        // line[2] is the full size.
        if (line != "n 2" && line != "n 3")
            continue;
        const int n = line[2] - '0';
        std::getline(f, line);
        std::istringstream in(line);
        double ref[3];
        for (int k = 0; k < n; ++k)
            in >> ref[k];
        const std::vector<double> a = formula_matrix(n);
        // Sized for n = 3: six packed elements, three roots and nine vector components.
        double packed[6], e[3], v[9];
        int p = 0;
        // Packs the lower triangle row by row: a00, a10, a11, a20, a21, a22.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= i; ++j)
                packed[p++] = a[static_cast<std::size_t>(i) * n + j];
        diagonalize_packed(packed, n, n, e, v);
        for (int k = 0; k < n; ++k) {
            // Both lists ascend, so the reference is not reversed as it is for the dense solver.
            EXPECT_NEAR(e[k], ref[k], 1e-13) << n;
            for (int i = 0; i < n; ++i) {
                double av = 0.0;
                for (int j = 0; j < n; ++j)
                    av += a[static_cast<std::size_t>(i) * n + j] * v[n * k + j];
                EXPECT_NEAR(av, e[k] * v[n * k + i], 1e-13);
            }
        }
        ++seen;
    }
    // Also catches a reference file that did not open, which would leave seen at 0.
    EXPECT_EQ(seen, 2);
}

TEST(PackedEigen, EqualRootsGiveOrthonormalPairAndFewerVectorsAsked)
{
    // A symmetric top: roots 2, 2, 5 with the unique axis along (1, 1, 1).
    const double t = 1.0;   // 2 I + t u u^T with |u|^2 = 3: roots 2, 2, 2 + 3t
    // With t = 1 the diagonal is 3 and every off-diagonal element 1; the trace 9 equals 2 + 2 + 5.
    double packed[6] = {2 + t, t, 2 + t, t, t, 2 + t}, e[3], v[9];
    diagonalize_packed(packed, 3, 3, e, v);
    EXPECT_NEAR(e[0], 2.0, 1e-14);
    EXPECT_NEAR(e[1], 2.0, 1e-14);
    EXPECT_NEAR(e[2], 5.0, 1e-14);
    for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q)
            EXPECT_NEAR(v[3 * p] * v[3 * q] + v[3 * p + 1] * v[3 * q + 1] + v[3 * p + 2] * v[3 * q + 2],
                        p == q ? 1.0 : 0.0, 1e-14);
    // One vector asked: the smallest root's; the rest of v is not written.
    double packed2[3] = {4, 1, 4}, e2[2], v2[4] = {9, 9, 9, 9};
    // The matrix {{4, 1}, {1, 4}} has roots 4 - 1 and 4 + 1. The vector of root 3 is (1, -1) /
    // sqrt(2) up to sign, hence the opposite components expected below.
    diagonalize_packed(packed2, 2, 1, e2, v2);
    EXPECT_NEAR(e2[0], 3.0, 1e-14);
    EXPECT_NEAR(e2[1], 5.0, 1e-14);
    EXPECT_NEAR(std::fabs(v2[0]), std::sqrt(0.5), 1e-14);
    EXPECT_NEAR(v2[0], -v2[1], 1e-14);
    // The 9 put there beforehand must survive, showing that the second vector's slot was left
    // alone.
    EXPECT_EQ(v2[2], 9.0);
}

} // namespace
