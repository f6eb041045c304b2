#pragma once

#include <cstdint>

namespace fw {

// A 24-bit colour: red in bits 16 to 23, green in 8 to 15, blue in 0 to 7.
struct Color {
    uint8_t red { 0 };
    uint8_t green { 0 };
    uint8_t blue { 0 };

    int32_t Value() const { return (red << 16) | (green << 8) | blue; }
    friend bool operator==(const Color&, const Color&) = default;
};

// Components outside 0 to 255 are clamped to that range.
Color RGB(int32_t red, int32_t green, int32_t blue);

}
