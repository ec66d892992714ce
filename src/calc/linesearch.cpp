// Line search: parabolic extrapolation while the energy falls, cubic
// interpolation once the minimum is bracketed, one restart from the best
// point with a smaller step.
#include "calc/linesearch.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

double dot(int n, const double* a, const double* b)
{
    double s = 0.0;
    for (int i = 0; i < n; ++i)
        s += a[i] * b[i];
    return s;
}

void fill_defaults(MinVar& minvar)
{
    if (minvar.slopecut == 0.0)
        minvar.slopecut = 0.1;
    if (minvar.stepmin == 0.0)
        minvar.stepmin = 1e-20;
    if (minvar.stepmax == 0.0)
        minvar.stepmax = 2.0;
    if (minvar.anglemax == 0.0)
        minvar.anglemax = 180.0;
    if (minvar.maxinterp == 0)
        minvar.maxinterp = 5;
}

void move(int n, double* x, const std::vector<double>& s, double t)
{
    for (int i = 0; i < n; ++i)
        x[i] += t * s[static_cast<std::size_t>(i)];
}

// Legs of extrapolation in one search before it settles for the point it has
// reached: a function that keeps falling along the direction (unbounded
// below) would otherwise step on for ever.
constexpr int kMaxExtrapolations = 2000;

} // namespace

void line_search(int n, double& f, double* g, double* x, const double* p, double fmove, double& angle, int& status,
                 const MinCallback& callback, MinVar& minvar)
{
    fill_defaults(minvar);
    std::vector<double> s(p, p + n);
    const double gnorm = std::sqrt(dot(n, g, g));
    const double snorm = std::sqrt(dot(n, p, p));
    angle = 90.0;
    // Nothing to search along: a zero direction, or a zero slope everywhere.
    if (n <= 0 || snorm == 0.0 || gnorm == 0.0 || !std::isfinite(snorm) || !std::isfinite(gnorm)) {
        status = LS_UPHILL;
        return;
    }
    double f0 = f;
    for (double& v : s)
        v /= snorm;
    double sg = dot(n, s.data(), g);
    const double cosang = std::clamp(-sg / gnorm, -1.0, 1.0);
    angle = std::acos(cosang) * 57.29577951308;
    if (angle > minvar.anglemax) {
        status = LS_UPHILL;
        return;
    }
    double step = 2.0 * std::fabs(fmove / sg);
    step = std::min(step, snorm);
    step = std::min(step, minvar.stepmax);
    step = std::max(step, minvar.stepmin);

    // Gradient at the far bracket end, for the returns that stop there after
    // the near end was replaced (g then holds the gradient of the replaced
    // point).
    std::vector<double> gb(static_cast<std::size_t>(n));
    for (;;) {
        double fa = f0, sga = sg, fb = 0.0, sgb = 0.0;
        int ninterp = 0;
        bool bracketed = false;
        for (int leg = 0; !bracketed; ++leg) {
            move(n, x, s, step);
            fb = callback(x, g);
            sgb = dot(n, s.data(), g);
            if (std::fabs(sgb / sg) <= minvar.slopecut && fb < fa) {
                f = fb;
                status = LS_OK;
                return;
            }
            if (sga * sgb < 0.0 || fb > fa) {
                bracketed = true;
                break;
            }
            if (std::fabs(sga - sgb) < 1e-7 || leg >= kMaxExtrapolations) {
                f = fb;
                status = LS_OK;
                return;
            }
            step *= 2.0;
            if (sgb > sga) {
                const double parab = (fa - fb) / (sgb - sga);
                step = std::clamp(parab, 0.5 * step, 2.0 * step);
            }
            fa = fb;
            sga = sgb;
            step = std::min(step, minvar.stepmax);
        }
        std::copy(g, g + n, gb.begin());

        // Interpolation: a at the near end, b at the far end, x at b.
        double cube = 0.0, fc = 0.0, sgc = 0.0;
        for (;;) {
            ++ninterp;
            const double t1 = 3.0 * (fb - fa) / step - sga - sgb;
            const double t2 = t1 * t1 - sga * sgb;
            if (!(t2 >= 0.0)) {
                std::copy(gb.begin(), gb.end(), g);
                f = fb;
                status = LS_FAILED;
                return;
            }
            const double root = std::sqrt(t2);
            cube = step * (sgb + root + t1) / (sgb - sga + 2.0 * root);
            if (!(cube >= 0.0 && cube <= step)) {
                std::copy(gb.begin(), gb.end(), g);
                f = fb;
                status = LS_FAILED;
                return;
            }
            move(n, x, s, -cube);
            fc = callback(x, g);
            sgc = dot(n, s.data(), g);
            if (std::fabs(sgc / sg) <= minvar.slopecut) {
                f = fc;
                status = LS_OK;
                return;
            }
            const bool failed = (fc > fa && fc > fb) ||
                                std::min(std::fabs(cube), std::fabs(step - cube)) < minvar.stepmin ||
                                ninterp >= minvar.maxinterp;
            if (failed)
                break;
            bool c_replaces_b;
            if (sga * sgb >= 0.0)
                c_replaces_b = sga * sgc < 0.0 || fa <= fc;
            else
                c_replaces_b = !(sga * sgc >= 0.0);
            if (c_replaces_b) {
                fb = fc;
                sgb = sgc;
                step -= cube;
                std::copy(g, g + n, gb.begin());
            } else {
                fa = fc;
                sga = sgc;
                step = cube;
                move(n, x, s, cube);
                std::copy(gb.begin(), gb.end(), g);
            }
        }

        // Failed interpolation: on from the best of a, b and c (ties to c).
        double f1 = fc, sg1 = sgc;
        if (fa < fb && fa < fc) {
            move(n, x, s, cube - step);
            f1 = fa;
            sg1 = sga;
        } else if (fb < fa && fb < fc) {
            move(n, x, s, cube);
            f1 = fb;
            sg1 = sgb;
        }
        if (f1 > f0) {
            f = callback(x, g);
            status = LS_FAILED;
            return;
        }
        f0 = f1;
        sg = sg1;
        if (sg1 > 0.0) {
            for (double& v : s)
                v = -v;
            sg = -sg1;
        }
        if (status == LS_RESTARTED || sg == 0.0) {
            // Second failure; or a point flat along the line, from which a
            // restart could not measure its slope test.
            f = callback(x, g);
            status = sg == 0.0 && status != LS_RESTARTED ? LS_OK : LS_FAILED_TWICE;
            return;
        }
        step = std::max(0.1 * std::max(cube, step - cube), minvar.stepmin);
        status = LS_RESTARTED;
    }
}
