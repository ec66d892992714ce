// %.<p>g by scaling: the value times a power of ten in long double (64-bit
// mantissa, one rounding) gives the p leading digits to far better than the
// half unit that decides their rounding; a value too near a rounding
// boundary, or beyond the exact powers of ten, goes to std::to_chars, which
// is exact and slower.
#include "base/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int MAX_POW = 27;   // 10^27 < 2^64: exact in a 64-bit mantissa

struct Powers {
    long double p[MAX_POW + 1];
    constexpr Powers() : p()
    {
        long double x = 1.0L;
        for (int k = 0; k <= MAX_POW; ++k) {
            p[k] = x;
            x *= 10.0L;
        }
    }
};
constexpr Powers powers;

char* slow(double v, int precision, char* out)
{
    return std::to_chars(out, out + 32, v, std::chars_format::general, precision).ptr;
}

// v scaled by 10^k, one rounding.
long double scaled(double v, int k)
{
    return k >= 0 ? static_cast<long double>(v) * powers.p[k] : static_cast<long double>(v) / powers.p[-k];
}

} // namespace

char* format_general(double v, int precision, char* out)
{
    if constexpr (std::numeric_limits<long double>::digits < 64)
        return slow(v, precision, out);
    if (!std::isfinite(v)) {
        // Infinities and NaNs as the C library spells them (platforms differ).
        const int n = std::snprintf(out, 32, "%.*g", precision, v);
        return out + (n > 0 && n < 32 ? n : 0);
    }
    if (precision < 1 || precision > 15)
        return slow(v, precision, out);
    if (v == 0.0) {
        if (std::signbit(v))
            *out++ = '-';
        *out++ = '0';
        return out;
    }
    const double a = std::fabs(v);
    // Decimal exponent: an estimate from the binary one, then corrected so
    // that the scaled value has exactly `precision` integer digits.
    int e2 = 0;
    std::frexp(a, &e2);   // a = m 2^e2, 0.5 <= m < 1
    int e = static_cast<int>(std::floor((e2 - 1) * 0.30102999566398120));
    const long double low = powers.p[precision - 1], high = powers.p[precision];
    long double s = 0;
    for (int tries = 0;; ++tries) {
        const int k = precision - 1 - e;
        if (k > MAX_POW || k < -MAX_POW || tries == 3)
            return slow(v, precision, out);
        s = scaled(a, k);
        if (s < low)
            --e;
        else if (s >= high)
            ++e;
        else
            break;
    }
    // s is within 2^-63 s of the exact product; its fraction decides the
    // rounding unless it is that close to one half.
    const long double whole = std::floor(s);
    const long double frac = s - whole;
    const long double margin = high * 0x1p-60L;
    if (std::fabs(frac - 0.5L) <= margin)
        return slow(v, precision, out);
    unsigned long long d = static_cast<unsigned long long>(whole) + (frac > 0.5L ? 1 : 0);
    if (static_cast<long double>(d) >= high) {   // 999...9.6 rounds up a decade
        d /= 10;
        ++e;
    }
    char digits[16];
    for (int i = precision - 1; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + d % 10);
        d /= 10;
    }
    int nd = precision;   // significant digits left after the trailing zeros go
    while (nd > 1 && digits[nd - 1] == '0')
        --nd;
    if (v < 0)
        *out++ = '-';
    if (e < -4 || e >= precision) {
        *out++ = digits[0];
        if (nd > 1) {
            *out++ = '.';
            std::memcpy(out, digits + 1, static_cast<size_t>(nd - 1));
            out += nd - 1;
        }
        *out++ = 'e';
        *out++ = e < 0 ? '-' : '+';
        const int x = e < 0 ? -e : e;
        if (x >= 100)
            *out++ = static_cast<char>('0' + x / 100);
        *out++ = static_cast<char>('0' + x / 10 % 10);
        *out++ = static_cast<char>('0' + x % 10);
        return out;
    }
    if (e >= 0) {
        std::memcpy(out, digits, static_cast<size_t>(e + 1));
        out += e + 1;
        if (nd > e + 1) {
            *out++ = '.';
            std::memcpy(out, digits + e + 1, static_cast<size_t>(nd - e - 1));
            out += nd - e - 1;
        }
        return out;
    }
    *out++ = '0';
    *out++ = '.';
    for (int z = 0; z < -e - 1; ++z)
        *out++ = '0';
    std::memcpy(out, digits, static_cast<size_t>(nd));
    return out + nd;
}
