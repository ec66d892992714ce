// Kabsch superposition and the small Jacobi eigen-solver behind it.
#include "base/superpose.h"

#include <cmath>
#include <vector>

bool jacobi_eigen3(double a[3][3], double values[3], double vectors[3][3])
{
    constexpr int n = 3;
    double b[3], z[3];
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j)
            vectors[i][j] = i == j ? 1.0 : 0.0;
        b[i] = values[i] = a[i][i];
        z[i] = 0.0;
    }
    for (int sweep = 1; sweep <= 50; ++sweep) {
        double sm = 0.0;
        for (int p = 0; p < n - 1; ++p)
            for (int q = p + 1; q < n; ++q)
                sm += std::fabs(a[p][q]);
        if (sm == 0.0)
            return true;
        const double tresh = sweep < 4 ? 0.2 * sm / (n * n) : 0.0;
        for (int p = 0; p < n - 1; ++p) {
            for (int q = p + 1; q < n; ++q) {
                const double g = 100.0 * std::fabs(a[p][q]);
                // Negligible against both diagonal elements: dropped.
                if (sweep > 4 && std::fabs(values[p]) + g == std::fabs(values[p]) &&
                    std::fabs(values[q]) + g == std::fabs(values[q])) {
                    a[p][q] = 0.0;
                    continue;
                }
                if (std::fabs(a[p][q]) <= tresh)
                    continue;
                const double h = values[q] - values[p];
                double t;
                if (std::fabs(h) + g == std::fabs(h)) {
                    t = a[p][q] / h;
                } else {
                    const double theta = 0.5 * h / a[p][q];
                    t = 1.0 / (std::fabs(theta) + std::sqrt(1.0 + theta * theta));
                    if (theta < 0.0)
                        t = -t;
                }
                const double c = 1.0 / std::sqrt(1.0 + t * t), s = t * c, tau = s / (1.0 + c);
                const double hh = t * a[p][q];
                z[p] -= hh;
                z[q] += hh;
                values[p] -= hh;
                values[q] += hh;
                a[p][q] = 0.0;
                auto rot = [&](double& x, double& y) {
                    const double gx = x, hy = y;
                    x = gx - s * (hy + gx * tau);
                    y = hy + s * (gx - hy * tau);
                };
                for (int j = 0; j < p; ++j)
                    rot(a[j][p], a[j][q]);
                for (int j = p + 1; j < q; ++j)
                    rot(a[p][j], a[j][q]);
                for (int j = q + 1; j < n; ++j)
                    rot(a[p][j], a[q][j]);
                for (int j = 0; j < n; ++j)
                    rot(vectors[j][p], vectors[j][q]);
            }
        }
        for (int p = 0; p < n; ++p) {
            b[p] += z[p];
            values[p] = b[p];
            z[p] = 0.0;
        }
    }
    return false;
}

namespace {

void set_identity(double u[3][3])
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            u[i][j] = i == j ? 1.0 : 0.0;
}

} // namespace

bool kabsch_rotation(int n, const Vec3* target, const Vec3* mobile, const double* w, double u[3][3])
{
    set_identity(u);
    // R = sum w t m^T; the rotation is u = sum_k b_k a_k^T with a_k the
    // eigenvectors of R^T R and b_k = R a_k / |R a_k|.
    double r[3][3] = {};
    for (int k = 0; k < n; ++k) {
        const double wk = w != nullptr ? w[k] : 1.0;
        const double t[3] = {target[k].x, target[k].y, target[k].z};
        const double m[3] = {mobile[k].x, mobile[k].y, mobile[k].z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                r[i][j] += wk * t[i] * m[j];
    }
    double rtr[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            rtr[i][j] = r[0][i] * r[0][j] + r[1][i] * r[1][j] + r[2][i] * r[2][j];
    double values[3], vec[3][3];
    if (!jacobi_eigen3(rtr, values, vec))
        return false;
    int order[3] = {0, 1, 2};
    for (int i = 0; i < 2; ++i)
        for (int j = i + 1; j < 3; ++j)
            if (values[order[j]] > values[order[i]]) {
                const int t = order[i];
                order[i] = order[j];
                order[j] = t;
            }
    Vec3 a[3], b[3];
    for (int k = 0; k < 3; ++k)
        a[k] = {vec[0][order[k]], vec[1][order[k]], vec[2][order[k]]};
    a[2] = cross(a[0], a[1]);
    for (int k = 0; k < 2; ++k) {
        const Vec3 ra = {r[0][0] * a[k].x + r[0][1] * a[k].y + r[0][2] * a[k].z,
                         r[1][0] * a[k].x + r[1][1] * a[k].y + r[1][2] * a[k].z,
                         r[2][0] * a[k].x + r[2][1] * a[k].y + r[2][2] * a[k].z};
        const double len = norm(ra);
        if (!(len > 1e-12 * (std::fabs(values[order[0]]) > 0 ? std::sqrt(std::fabs(values[order[0]])) : 1.0)))
            return false;
        b[k] = (1.0 / len) * ra;
    }
    // b2 need not be exactly orthogonal to b1 in round-off: make it so.
    b[1] = b[1] - dot(b[1], b[0]) * b[0];
    b[1] = (1.0 / norm(b[1])) * b[1];
    b[2] = cross(b[0], b[1]);
    double uu[3][3] = {};
    for (int k = 0; k < 3; ++k) {
        const double bk[3] = {b[k].x, b[k].y, b[k].z}, ak[3] = {a[k].x, a[k].y, a[k].z};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                uu[i][j] += bk[i] * ak[j];
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            u[i][j] = uu[i][j];
    return true;
}

Vec3 centroid(int n, const Vec3* p)
{
    Vec3 c{0.0, 0.0, 0.0};
    for (int k = 0; k < n; ++k)
        c = c + p[k];
    return n > 0 ? (1.0 / n) * c : c;
}

double superposed_rms(int n, const Vec3* target, const Vec3* mobile)
{
    if (n <= 0)
        return 0.0;
    const Vec3 ct = centroid(n, target), cm = centroid(n, mobile);
    std::vector<Vec3> t(static_cast<std::size_t>(n)), m(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) {
        t[static_cast<std::size_t>(k)] = target[k] - ct;
        m[static_cast<std::size_t>(k)] = mobile[k] - cm;
    }
    double u[3][3];
    kabsch_rotation(n, t.data(), m.data(), nullptr, u);
    double s = 0.0;
    for (int k = 0; k < n; ++k) {
        const Vec3 d = t[static_cast<std::size_t>(k)] - rotate(u, m[static_cast<std::size_t>(k)]);
        s += dot(d, d);
    }
    return std::sqrt(s / n);
}
