/*
 * Asks the toolkit's X11 interface for its display, or gives nullptr.
 */
#include "os/ToolkitDisplay.h"

#include <QGuiApplication>

namespace os {

Display* ToolkitX11Display()
{
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->display() : nullptr;
}

}
