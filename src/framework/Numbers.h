#pragma once

#include <cstdint>

// Number conversions of the framework. One rule serves every conversion of a
// fractional number to an Int32 in the program.
namespace fw {

double RuntimeCvtSInt32ToReal64(int32_t value);

// Double to Int32: the fraction is dropped (rounding toward zero, so 362.5 gives 362
// and -128.5 gives -128), values beyond the Int32 range saturate at INT32_MIN or
// INT32_MAX, and NaN gives 0. Never undefined behaviour.
int32_t RuntimeCvtReal64ToSInt32(double value);
// Single to Int32, by the same rule.
int32_t RuntimeCvtReal32ToSInt32(float value);

// The larger of the two; when one of them is NaN, the other.
double Max(double a, double b);

// Int32 arithmetic that saturates at the Int32 limits instead of overflowing.
int32_t SaturatingAdd(int32_t a, int32_t b);
int32_t SaturatingMultiply(int32_t a, int32_t b);

}
