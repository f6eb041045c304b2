/*
 * Checks the numeric conversions and helpers. Float or double to 32-bit int drops the fraction
 * toward zero and clamps to the int32 range, and NaN of either sign gives 0. Int32 to double is
 * exact. Max returns the number when the other side is NaN. Saturating addition and multiplication
 * stop at INT32_MAX or INT32_MIN instead of wrapping.
 */
#include "framework/Numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

using namespace fw;

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumbersTest, DoubleToInt32DropsTheFractionAndSaturates)
{
    // 5e-324 is the smallest positive subnormal and still gives 0. 2147483647.9 truncates to
    // INT32_MAX itself, while 2147483648.0 is the first value past the range and is clamped. On
    // the negative side, -2147483648.9 truncates to exactly INT32_MIN.
    const struct {
        double value;
        int32_t expected;
    } cases[] = {
        { 362.5, 362 },
        { -128.5, -128 },
        { 0.999, 0 },
        { -0.999, 0 },
        { -0.0, 0 },
        { 5e-324, 0 },
        { 2147483646.5, 2147483646 },
        { 2147483647.0, INT32_MAX },
        { 2147483647.9, INT32_MAX },
        { 2147483648.0, INT32_MAX },
        { 4294967296.0, INT32_MAX },
        { 1e300, INT32_MAX },
        { Infinity, INT32_MAX },
        { -2147483647.5, -2147483647 },
        { -2147483648.0, INT32_MIN },
        { -2147483648.9, INT32_MIN },
        { -2147483649.0, INT32_MIN },
        { -1e300, INT32_MIN },
        { -Infinity, INT32_MIN },
        { NaN, 0 },
        { -NaN, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuntimeCvtReal64ToSInt32(c.value), c.expected) << c.value;
}

TEST(NumbersTest, SingleToInt32FollowsTheSameRule)
{
    // A float has a 24-bit significand, so 16777216.0f is 2^24. 2147483520.0f is the largest float
    // below 2^31 and converts exactly, while the next float, 2^31, is clamped.
    const struct {
        float value;
        int32_t expected;
    } cases[] = {
        { 362.5f, 362 },
        { -128.5f, -128 },
        { 0.5f, 0 },
        { -0.5f, 0 },
        { 16777216.0f, 16777216 },
        { 2147483520.0f, 2147483520 },
        { 2147483648.0f, INT32_MAX },
        { -2147483648.0f, INT32_MIN },
        { 3e38f, INT32_MAX },
        { -3e38f, INT32_MIN },
        { std::numeric_limits<float>::infinity(), INT32_MAX },
        { -std::numeric_limits<float>::infinity(), INT32_MIN },
        { std::numeric_limits<float>::quiet_NaN(), 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(RuntimeCvtReal32ToSInt32(c.value), c.expected) << c.value;
}

TEST(NumbersTest, Int32ToDoubleIsExact)
{
    EXPECT_EQ(RuntimeCvtSInt32ToReal64(INT32_MAX), 2147483647.0);
    EXPECT_EQ(RuntimeCvtSInt32ToReal64(INT32_MIN), -2147483648.0);
    // The round trip of INT32_MIN shows that the lower bound is reached exactly, not clamped one
    // short.
    EXPECT_EQ(RuntimeCvtReal64ToSInt32(RuntimeCvtSInt32ToReal64(INT32_MIN)), INT32_MIN);
}

// NaN on either side gives the other operand, even -Infinity, and only two NaNs give NaN.
TEST(NumbersTest, MaxIgnoresNaN)
{
    EXPECT_EQ(Max(1, 2), 2);
    EXPECT_EQ(Max(2, 1), 2);
    EXPECT_EQ(Max(NaN, 3), 3);
    EXPECT_EQ(Max(3, NaN), 3);
    EXPECT_EQ(Max(-Infinity, -1), -1);
    EXPECT_EQ(Max(NaN, -Infinity), -Infinity);
    EXPECT_TRUE(std::isnan(Max(NaN, NaN)));
}

TEST(NumbersTest, SaturatingArithmeticStopsAtTheLimits)
{
    EXPECT_EQ(SaturatingAdd(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(SaturatingAdd(INT32_MIN, -1), INT32_MIN);
    // INT32_MAX + INT32_MIN is -1 and fits, so saturation applies only when the exact result
    // leaves the range.
    EXPECT_EQ(SaturatingAdd(INT32_MAX, INT32_MIN), -1);
    EXPECT_EQ(SaturatingAdd(40, 2), 42);
    // INT32_MIN * -1 is 2^31, one past INT32_MAX, and 65536 * 65536 is 2^32, so both are clamped,
    // the second to the sign of the product.
    EXPECT_EQ(SaturatingMultiply(INT32_MIN, -1), INT32_MAX);
    EXPECT_EQ(SaturatingMultiply(65536, 65536), INT32_MAX);
    EXPECT_EQ(SaturatingMultiply(-65536, 65536), INT32_MIN);
    EXPECT_EQ(SaturatingMultiply(-6, 7), -42);
}

}
