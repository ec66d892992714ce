// The dense symmetric eigenproblem of a 500-atom vibrational analysis
// (1500 x 1500): Householder reduction and implicit QL, the solver the
// analysis uses.
#include <benchmark/benchmark.h>

#include <vector>

#include "calc/symeigen.h"

namespace {

void BM_HouseholderQl(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> a0(static_cast<std::size_t>(n) * n);
    unsigned s = 12345;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j) {
            s = s * 1103515245u + 12345u;
            a0[static_cast<std::size_t>(i) * n + j] = a0[static_cast<std::size_t>(j) * n + i] =
                ((s >> 8) & 0xffff) / 65536.0 - 0.5;
        }
    std::vector<double> a, d(n), e(n);
    for (auto _ : state) {
        a = a0;
        tridiagonalize(a.data(), n, d.data(), e.data());
        benchmark::DoNotOptimize(tqli(d.data(), e.data(), n, a.data()));
    }
}
BENCHMARK(BM_HouseholderQl)->Arg(300)->Arg(1500)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
