#pragma once

#include <optional>
#include <string>

namespace fw {

// What the toolkit finds in the process environment when it starts.
//
// The toolkit reaches for buses on its own: its accessibility bridge (AT-SPI) connects as
// soon as a control first reports a change, to the bus named in AT_SPI_BUS_ADDRESS, else
// to the one that the session bus names, and waits on the user-interface thread, without
// limit, for a bus that accepts the connection but never answers (a stopped bus daemon);
// and with no session bus address at all, the bus library that it uses "autolaunches" a
// bus daemon for the X display, which outlives the program. So before the toolkit starts,
// the framework sets the program's own session bus address aside, gives the toolkit a
// session, activation and system bus address that fails at once, without starting
// anything, and removes the accessibility bus address.
//
// What is given up: the toolkit's accessibility bridge, so screen readers do not see the
// window (it shows only pictures of digits, and its keys are its whole interface), and
// the toolkit's other bus services, none of which a full-screen clock uses (global menus,
// tray icons, desktop portals). The program's own bus reports, made on a thread of their
// own, use the address set aside here.
//
// The toolkit also picks its platform: in a Wayland session, a native Wayland window when
// its Wayland plugin is installed. There a window cannot be made transparent, a question
// can open hidden and without the keyboard, and the X screen saver and keyboard group
// have no X display to act on; so the program runs on the X11 platform, through XWayland
// in a Wayland session, unless the user chose a platform.
class ToolkitEnvironment {
public:
    // Prepares the environment for the toolkit: KeepToolkitOffBuses, then UseX11Platform.
    // Runs before the toolkit starts and while the process has one thread.
    static void Prepare();

    // Sets DBUS_SESSION_BUS_ADDRESS aside and gives the toolkit ToolkitBusAddress for the
    // session, activation and system buses, and no accessibility bus. Runs once; later
    // calls do nothing.
    static void KeepToolkitOffBuses();

    // Sets QT_QPA_PLATFORM to the X11 platform ("xcb") unless it is set and not empty, so
    // that the toolkit never tries another platform first: without an X display, the
    // program ends with the X11 platform's reason rather than opening a Wayland window.
    static void UseX11Platform();

    // The session bus address that the program was given: the value set aside, or, before
    // KeepToolkitOffBuses, the environment's. Nothing when it is unset.
    static std::optional<std::string> SessionBusAddress();

    // Replaces the address set aside, for tests that move the program to a bus of theirs.
    static void SetSessionBusAddress(std::optional<std::string> address);

    // The address that the toolkit is given for every bus.
    static constexpr const char* ToolkitBusAddress = "disabled:";
};

}
