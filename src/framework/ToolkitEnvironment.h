#pragma once

#include <optional>
#include <string>

namespace fw {

// What the toolkit finds in the process environment when it starts.
//
// The toolkit reaches for the session bus on its own: its accessibility bridge (AT-SPI)
// connects as soon as a control first reports a change, and waits on the user-interface
// thread, without limit, for a bus that accepts the connection but never answers (a
// stopped bus daemon); and with no bus address at all, the bus library that it uses
// "autolaunches" a bus daemon for the X display, which outlives the program. So before
// the toolkit starts, the framework sets the program's own session bus address aside
// and gives the toolkit an address that fails at once, without starting anything.
//
// What is given up: the toolkit's accessibility bridge, so screen readers do not see the
// window (it shows only pictures of digits, and its keys are its whole interface), and
// the toolkit's other bus services, none of which a full-screen clock uses (global menus,
// tray icons, desktop portals). The program's own bus reports, made on a thread of their
// own, use the address set aside here.
class ToolkitEnvironment {
public:
    // Sets DBUS_SESSION_BUS_ADDRESS aside and replaces it with an address of a transport
    // that no bus library knows. Runs once, before the toolkit starts and while the
    // process has one thread; later calls do nothing.
    static void KeepToolkitOffSessionBus();

    // The session bus address that the program was given: the value set aside, or, before
    // KeepToolkitOffSessionBus, the environment's. Nothing when it is unset.
    static std::optional<std::string> SessionBusAddress();

    // Replaces the address set aside, for tests that move the program to a bus of theirs.
    static void SetSessionBusAddress(std::optional<std::string> address);

    // The address that the toolkit is given.
    static constexpr const char* ToolkitBusAddress = "disabled:";
};

}
