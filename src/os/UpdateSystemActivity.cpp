#include "os/Carbon.h"
#include "os/SessionBusReporter.h"
#include "os/ToolkitDisplay.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <string>
#include <string_view>

namespace os {

namespace {

constexpr int16_t noErr = 0;

// The entries of a D-Bus address list that reach a running bus over a local socket.
// The others either start a process to get a bus ("autolaunch:", "unixexec:"), which
// the program never does on its own, or may hang on the network ("tcp:").
std::string LocalBusAddress(std::string_view addresses)
{
    std::string kept;
    while (!addresses.empty()) {
        size_t end = addresses.find(';');
        std::string_view entry = addresses.substr(0, end);
        addresses = end == std::string_view::npos ? std::string_view() : addresses.substr(end + 1);
        if (!entry.starts_with("unix:"))
            continue;
        if (!kept.empty())
            kept += ';';
        kept += entry;
    }
    return kept;
}

void ResetX11ScreenSaver()
{
    Display* display = ToolkitX11Display();
    if (!display)
        return;
    XResetScreenSaver(display);
    XFlush(display);
}

void ReportToSessionBus()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!address)
        return;
    std::string local = LocalBusAddress(address);
    if (local.empty())
        return;
    if (SessionBusReporter* reporter = SessionBusReporter::ForApplication())
        reporter->Report(std::move(local));
}

}

int16_t UpdateSystemActivity(uint8_t)
{
    // Every kind of activity counts as the user's: the clock only ever reports overall
    // activity, and on Linux the screen saver is the one thing that listens.
    ResetX11ScreenSaver();
    ReportToSessionBus();
    return noErr;
}

}
