#include "os/ActivityReports.h"
#include "os/Carbon.h"
#include "os/SessionBusReporter.h"
#include "os/ToolkitDisplay.h"

#include "framework/ToolkitEnvironment.h"

#include <X11/Xlib.h>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <string>
#include <string_view>
#include <utility>

namespace os {

namespace {

constexpr int16_t noErr = 0;

ActivityReportObserver& Observer()
{
    static ActivityReportObserver observer;
    return observer;
}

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

// Escapes a value for a D-Bus address, where only a few characters may stand as they are.
std::string AddressValue(std::string_view value)
{
    static constexpr char hexDigits[] = "0123456789abcdef";
    std::string escaped;
    for (unsigned char c : value) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || std::string_view("-_/.\\*").find(static_cast<char>(c)) != std::string_view::npos;
        if (plain) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            escaped += hexDigits[c >> 4];
            escaped += hexDigits[c & 0xf];
        }
    }
    return escaped;
}

// The session bus that the program was given; without one, the user's bus at
// $XDG_RUNTIME_DIR/bus when that socket exists, as the D-Bus specification has it.
std::string SessionBusAddress()
{
    if (std::optional<std::string> address = fw::ToolkitEnvironment::SessionBusAddress())
        return LocalBusAddress(*address);
    const char* runtimeFolder = std::getenv("XDG_RUNTIME_DIR");
    if (!runtimeFolder || runtimeFolder[0] != '/')
        return {};
    std::string socket = std::string(runtimeFolder) + "/bus";
    struct stat status;
    if (stat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode))
        return {};
    return "unix:path=" + AddressValue(socket);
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
    std::string address = SessionBusAddress();
    if (address.empty())
        return;
    if (SessionBusReporter* reporter = SessionBusReporter::ForApplication())
        reporter->Report(std::move(address));
}

}

void SetActivityReportObserver(ActivityReportObserver observer)
{
    Observer() = std::move(observer);
}

int16_t UpdateSystemActivity(uint8_t activity)
{
    if (Observer())
        Observer()(activity);
    // Every kind of activity counts as the user's: the clock only ever reports overall
    // activity, and on Linux the screen saver is the one thing that listens.
    ResetX11ScreenSaver();
    ReportToSessionBus();
    return noErr;
}

}
