// Prints the state of the X screen saver of $DISPLAY: "on", "off", "cycle" or
// "disabled". The end-to-end runs poll it to see whether the screen has blanked.
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <cstdio>

namespace {

const char* StateName(int state)
{
    switch (state) {
    case ScreenSaverOff:
        return "off";
    case ScreenSaverOn:
        return "on";
    case ScreenSaverCycle:
        return "cycle";
    case ScreenSaverDisabled:
        return "disabled";
    default:
        return nullptr;
    }
}

}

int main()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "screensaver_state: cannot open display \"%s\"\n", XDisplayName(nullptr));
        return 2;
    }
    int eventBase = 0;
    int errorBase = 0;
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    int status = 2;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        std::fprintf(stderr, "screensaver_state: the X server has no MIT-SCREEN-SAVER extension\n");
    } else if (!info || !XScreenSaverQueryInfo(display, DefaultRootWindow(display), info)) {
        std::fprintf(stderr, "screensaver_state: the screen saver cannot be queried\n");
    } else if (const char* name = StateName(info->state)) {
        std::puts(name);
        status = 0;
    } else {
        std::fprintf(stderr, "screensaver_state: unknown state %d\n", info->state);
    }
    XFree(info);
    XCloseDisplay(display);
    return status;
}
