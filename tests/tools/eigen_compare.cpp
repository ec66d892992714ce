// The hand-written dense solver of the vibrational analysis against
// Eigen's SelfAdjointEigenSolver on the same random symmetric matrix:
// time of each and the largest eigenvalue difference. Not part of the
// build (Eigen is not a dependency of the program); run by hand:
//   g++ -O2 -I/usr/include/eigen3 -Isrc tests/tools/eigen_compare.cpp src/calc/symeigen.cpp -o /tmp/eigen_compare
//   /tmp/eigen_compare 1500      (1500 = 3 x 500 atoms)
// The program keeps its own solver while it is within 3x of Eigen's time.
#include <Eigen/Dense>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>
#include "calc/symeigen.h"
int main(int argc, char** argv) {
    int n = argc > 1 ? atoi(argv[1]) : 1500;
    std::vector<double> a(n * (size_t)n);
    unsigned s = 12345;
    auto rnd = [&]() { s = s * 1103515245u + 12345u; return ((s >> 8) & 0xffff) / 65536.0 - 0.5; };
    for (int i = 0; i < n; ++i) for (int j = 0; j <= i; ++j) a[i * (size_t)n + j] = a[j * (size_t)n + i] = rnd();
    Eigen::MatrixXd m(n, n);
    for (int i = 0; i < n; ++i) for (int j = 0; j < n; ++j) m(i, j) = a[i * (size_t)n + j];
    auto t0 = std::chrono::steady_clock::now();
    std::vector<double> d(n), e(n);
    tridiagonalize(a.data(), n, d.data(), e.data());
    bool ok = tqli(d.data(), e.data(), n, a.data());
    auto t1 = std::chrono::steady_clock::now();
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> es(m);
    auto t2 = std::chrono::steady_clock::now();
    double worst = 0; for (int k = 0; k < n; ++k) worst = std::max(worst, std::fabs(d[k] - es.eigenvalues()[n - 1 - k]));
    printf("n %d  householder+QL %.2f s (ok %d)  Eigen SelfAdjointEigenSolver %.2f s  ratio %.1f  max |dlambda| %.1e\n", n,
           std::chrono::duration<double>(t1 - t0).count(), ok, std::chrono::duration<double>(t2 - t1).count(),
           std::chrono::duration<double>(t1 - t0).count() / std::chrono::duration<double>(t2 - t1).count(), worst);
}
