// The coordinate fields' quick reading: every text it takes must give
// exactly the double strtod gives (the readers' numbers must not change),
// and every other text must be left to the general reading.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "formats/convent.h"

namespace {

std::uint64_t bits_of(double d)
{
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

// The value strtod gives for the whole text (the test only asks it about
// texts that are numbers followed by blanks).
double strtod_value(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

TEST(SimpleDecimal, TakesPlainFieldsWithStrtodsValue)
{
    const char* taken[] = {
        "    1.2345", "   -1.2345", "  -0.0000", "    0.0000", "+3.5", "5.", ".5", "-.5", "12", "  7  ",
        "999999999.999999", "0.123456789", "-123456.123456789", "0.1", "0.3", "2.675", "1.0000001",
        "100000000000000",  // 15 digits
    };
    for (const char* t : taken) {
        double v = 12345.0;
        ASSERT_TRUE(simple_decimal(t, &v)) << t;
        EXPECT_EQ(bits_of(v), bits_of(strtod_value(t))) << t;   // -0.0 keeps its sign
    }
}

TEST(SimpleDecimal, LeavesEveryOtherTextToTheGeneralReading)
{
    const char* refused[] = {
        "", "   ", "-", "+", ".", "-.", "1e5", "1.5E-3", "1 2", "1.2.3", "--1", "+-1", "0x10", "inf", "nan",
        "\t1.5", "1.5\t", "1.5x", "1234567890123456",   // 16 digits
        "0.1234567891",                                   // 10 after the point
    };
    for (const char* t : refused) {
        double v = 12345.0;
        EXPECT_FALSE(simple_decimal(t, &v)) << "'" << t << "'";
    }
}

// Random fields of the coordinate form (sign, 0..9 digits before and after
// the point, blank padding): bit for bit strtod's value, as double and as the
// float the readers keep.
TEST(SimpleDecimal, RandomFieldsEqualStrtodBitForBit)
{
    std::mt19937_64 rng(20261215);
    std::uniform_int_distribution<int> digit(0, 9), count(0, 9), pad(0, 3), sign(0, 2);
    int taken = 0;
    for (int n = 0; n < 200000; ++n) {
        std::string t(static_cast<std::size_t>(pad(rng)), ' ');
        const int s = sign(rng);
        if (s == 1)
            t += '-';
        else if (s == 2)
            t += '+';
        const int before = count(rng), after = count(rng);
        for (int k = 0; k < before; ++k)
            t += static_cast<char>('0' + digit(rng));
        if (after > 0 || n % 7 == 0)
            t += '.';
        for (int k = 0; k < after; ++k)
            t += static_cast<char>('0' + digit(rng));
        t += std::string(static_cast<std::size_t>(pad(rng)), ' ');
        double v = 0.0;
        if (!simple_decimal(t.c_str(), &v)) {
            // Refused: no digit, or more than 15.
            ASSERT_TRUE(before + after == 0 || before + after > 15) << "'" << t << "'";
            continue;
        }
        ++taken;
        const double ref = strtod_value(t);
        ASSERT_EQ(bits_of(v), bits_of(ref)) << "'" << t << "'";
        ASSERT_EQ(static_cast<float>(v), static_cast<float>(ref)) << "'" << t << "'";
    }
    EXPECT_GT(taken, 150000);
}

} // namespace
