/*
 * Builds a Color, clamping each component into 0 to 255: RGB(300, -5, 2) gives 255, 0, 2.
 */
#include "Color.h"

#include <algorithm>

namespace fw {

Color RGB(int32_t red, int32_t green, int32_t blue)
{
    auto component = [](int32_t value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); };
    return { component(red), component(green), component(blue) };
}

}
