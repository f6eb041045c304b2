#include "os/Carbon.h"
#include "os/ToolkitDisplay.h"

#include <X11/XKBlib.h>

namespace os {

void KeyScript(int32_t code)
{
    if (code != smKeyRoman)
        return;
    Display* display = ToolkitX11Display();
    if (!display)
        return;
    // The first layout group is the one that X keyboard configurations put the Latin
    // layout in; locking it makes the clock's key commands arrive as the characters
    // printed on the keys.
    XkbLockGroup(display, XkbUseCoreKbd, 0);
    XFlush(display);
}

}
