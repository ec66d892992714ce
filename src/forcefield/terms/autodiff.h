// Forward-mode derivatives over any number type S of the term kit (double,
// or Dual when a Hessian row is being formed): a term whose energy is easy
// to write but whose gradient is not gives its gradient by seeding each
// coordinate in turn, and under Dual that gradient's derivative is the
// exact Hessian row, as for every other term.
#pragma once

#include <cmath>

#include "forcefield/terms/termkit.h"

inline Dual exp(const Dual& a)
{
    const double e = std::exp(a.v);
    return chain(e, e, a);
}

template <class S>
struct Fwd {
    S v{};
    S d{};
    Fwd() = default;
    Fwd(double x) : v(x), d(0.0) {}   // NOLINT: constants mix freely
    Fwd(S x, S dx) : v(x), d(dx) {}
};

template <class S>
Fwd<S> operator+(const Fwd<S>& a, const Fwd<S>& b) { return {a.v + b.v, a.d + b.d}; }
template <class S>
Fwd<S> operator-(const Fwd<S>& a, const Fwd<S>& b) { return {a.v - b.v, a.d - b.d}; }
template <class S>
Fwd<S> operator-(const Fwd<S>& a) { return {-a.v, -a.d}; }
template <class S>
Fwd<S> operator*(const Fwd<S>& a, const Fwd<S>& b) { return {a.v * b.v, a.d * b.v + a.v * b.d}; }
template <class S>
Fwd<S> operator/(const Fwd<S>& a, const Fwd<S>& b) { return {a.v / b.v, (a.d * b.v - a.v * b.d) / (b.v * b.v)}; }
template <class S>
Fwd<S>& operator+=(Fwd<S>& a, const Fwd<S>& b) { return a = a + b; }
template <class S>
Fwd<S>& operator-=(Fwd<S>& a, const Fwd<S>& b) { return a = a - b; }
template <class S>
Fwd<S>& operator*=(Fwd<S>& a, const Fwd<S>& b) { return a = a * b; }
template <class S>
Fwd<S> sqrt(const Fwd<S>& a)
{
    using std::sqrt;
    const S s = sqrt(a.v);
    return {s, val(s) == 0.0 ? S(0.0) : a.d / (S(2.0) * s)};
}
template <class S>
Fwd<S> exp(const Fwd<S>& a)
{
    using std::exp;
    const S e = exp(a.v);
    return {e, e * a.d};
}
template <class S>
double val(const Fwd<S>& a) { return val(a.v); }

// Energy and gradient of an n-atom term (n <= N) from f.energy<U>(e, y, en),
// which returns false for a term left out: one forward pass per coordinate.
template <int N, class F, class T>
bool gradient_by_seeding(const F& f, int e, int n, const Vec<T>* x, T& en, Vec<T>* g)
{
    using U = Fwd<T>;
    Vec<U> y[N];
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c)
            y[k][c] = U(x[k][c], T(0.0));
    if (g == nullptr) {
        U eu;
        if (!f.energy(e, y, eu))
            return false;
        en = eu.v;
        return true;
    }
    for (int k = 0; k < n; ++k)
        for (int c = 0; c < 3; ++c) {
            y[k][c].d = T(1.0);
            U eu;
            const bool ok = f.energy(e, y, eu);
            y[k][c].d = T(0.0);
            if (!ok)
                return false;
            en = eu.v;
            g[k][c] = eu.d;
        }
    return true;
}
