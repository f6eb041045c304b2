#include "os/Carbon.h"

#include <QWidget>
#include <cmath>

namespace os {

namespace {

constexpr int32_t noErr = 0;
constexpr int32_t paramErr = -50;
constexpr int32_t errInvalidWindowRef = -5600;

}

int32_t SetWindowAlpha(fw::WindowHandle window, float alpha)
{
    if (!window)
        return errInvalidWindowRef;
    // The toolkit would turn a NaN into 0 and so make the window vanish; it is refused
    // and the window keeps its opacity.
    if (std::isnan(alpha))
        return paramErr;
    // The toolkit limits the opacity to 0..1 itself and publishes it on the top-level
    // window, whichever of its widgets the handle names.
    static_cast<QWidget*>(window)->window()->setWindowOpacity(alpha);
    return noErr;
}

}
