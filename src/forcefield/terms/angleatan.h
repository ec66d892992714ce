// atan2 for the angle terms' inner loops: the same value as the library's
// within about an ulp, from two divisions and a short odd series, without
// the library's special-case paths (which it keeps for zeros, infinities and
// NaNs by handing those to std::atan2).
//
// With t = min(|y|, |x|) / max(|y|, |x|) in [0, 1] and c = k/16 the nearest
// sixteenth, atan t = atan c + atan z, z = (t - c) / (1 + t c), |z| <= 1/32;
// atan z = z - z^3/3 + ... - z^11/11 leaves out less than z^13/13, below
// 1e-19 of z. The octant then comes from the signs and the swap.
#pragma once

#include <cmath>

namespace angle_atan_detail {
// atan(k / 16), k = 0..16, rounded to double.
inline constexpr double kAtanSixteenths[17] = {
    0.0,
    0.06241880999595735,
    0.12435499454676144,
    0.18534794999569476,
    0.24497866312686414,
    0.3028848683749714,
    0.35877067027057225,
    0.4124104415973873,
    0.4636476090008061,
    0.5123894603107377,
    0.5585993153435624,
    0.6022873461349642,
    0.6435011087932844,
    0.6823165548747481,
    0.7188299996216245,
    0.7531512809621944,
    0.7853981633974483,
};
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kHalfPi = 1.5707963267948966;
} // namespace angle_atan_detail

inline double angle_atan2(double y, double x)
{
    using namespace angle_atan_detail;
    const double ay = std::fabs(y), ax = std::fabs(x);
    const bool steep = ay > ax;
    const double num = steep ? ax : ay, den = steep ? ay : ax;
    // Zeros, infinities and NaNs: the library's answer.
    if (!(den > 0.0) || !(den < INFINITY))
        return std::atan2(y, x);
    const double t = num / den;
    const int k = static_cast<int>(t * 16.0 + 0.5);
    const double c = 0.0625 * k;
    const double z = (num - c * den) / (den + c * num);
    const double z2 = z * z;
    const double p = ((((-1.0 / 11.0) * z2 + 1.0 / 9.0) * z2 - 1.0 / 7.0) * z2 + 1.0 / 5.0) * z2 - 1.0 / 3.0;
    double r = kAtanSixteenths[k] + (z + z * z2 * p);
    if (steep)
        r = kHalfPi - r;
    if (std::signbit(x))
        r = kPi - r;
    return std::signbit(y) ? -r : r;
}
