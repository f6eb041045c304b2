/*
 * Converts between doubles and Int32, and does Int32 arithmetic by widening to 64 bits and
 * clamping, so no result overflows.
 */
#include "Numbers.h"

#include <cmath>
#include <limits>

namespace fw {

namespace {

int32_t Saturate(int64_t value)
{
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}

double RuntimeCvtSInt32ToReal64(int32_t value)
{
    return static_cast<double>(value);
}

int32_t RuntimeCvtReal64ToSInt32(double value)
{
    // NaN is checked first, since every comparison with it is false.
    if (std::isnan(value))
        return 0;
    double whole = std::trunc(value);
    // Comparing after truncation keeps the cast in range: 3e9 and +infinity give INT32_MAX.
    if (whole >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (whole <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(whole);
}

int32_t RuntimeCvtReal32ToSInt32(float value)
{
    return RuntimeCvtReal64ToSInt32(static_cast<double>(value));
}

double Max(double a, double b)
{
    // With a NaN in either place the other argument comes back; two NaNs give NaN.
    if (std::isnan(a))
        return b;
    if (std::isnan(b))
        return a;
    return a < b ? b : a;
}

int32_t SaturatingAdd(int32_t a, int32_t b)
{
    return Saturate(static_cast<int64_t>(a) + b);
}

int32_t SaturatingMultiply(int32_t a, int32_t b)
{
    // The product of two Int32 values always fits in 64 bits: 65536 * 65536 = 4294967296,
    // saturated to INT32_MAX.
    return Saturate(static_cast<int64_t>(a) * b);
}

}
