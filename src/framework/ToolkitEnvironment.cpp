/*
 * Rewrites the process environment before the toolkit starts, and keeps the program's session bus
 * address in one function-local static record. KeepToolkitOffBuses fills that record once and then
 * overwrites the bus variables. SessionBusAddress reads the record once it is filled, else the
 * live variable. SetSessionBusAddress fills the record directly, so a later KeepToolkitOffBuses
 * changes nothing.
 */
#include "ToolkitEnvironment.h"

#include <cstdlib>
#include <utility>

namespace fw {

namespace {

const char* const BusAddressVariable = "DBUS_SESSION_BUS_ADDRESS";

// The bus library connects to the activation bus in place of the session bus when
// DBUS_STARTER_BUS_TYPE says "session", and to DBUS_SYSTEM_BUS_ADDRESS, else the system's
// socket, for the system bus.
const char* const OtherBusAddressVariables[] = { "DBUS_STARTER_ADDRESS", "DBUS_SYSTEM_BUS_ADDRESS" };

const char* const AccessibilityBusVariable = "AT_SPI_BUS_ADDRESS";

struct SetAside {
    bool done { false };
    std::optional<std::string> address;
};

SetAside& State()
{
    static SetAside state;
    return state;
}

std::optional<std::string> EnvironmentAddress()
{
    if (const char* address = std::getenv(BusAddressVariable))
        return std::string(address);
    return std::nullopt;
}

}

void ToolkitEnvironment::Prepare()
{
    KeepToolkitOffBuses();
    UseX11Platform();
}

void ToolkitEnvironment::KeepToolkitOffBuses()
{
    auto& state = State();
    // A second call would otherwise save ToolkitBusAddress as the program's own address.
    if (state.done)
        return;
    state.done = true;
    // This is read before the overwrite below, which would otherwise make the saved value
    // ToolkitBusAddress.
    state.address = EnvironmentAddress();
    setenv(BusAddressVariable, ToolkitBusAddress, 1);
    for (const char* variable : OtherBusAddressVariables)
        setenv(variable, ToolkitBusAddress, 1);
    unsetenv(AccessibilityBusVariable);
}

void ToolkitEnvironment::UseX11Platform()
{
    // An empty value counts as unset, so QT_QPA_PLATFORM="" still becomes xcb.
    if (const char* chosen = std::getenv("QT_QPA_PLATFORM"); chosen && *chosen)
        return;
    setenv("QT_QPA_PLATFORM", "xcb", 1);
}

std::optional<std::string> ToolkitEnvironment::SessionBusAddress()
{
    auto& state = State();
    return state.done ? state.address : EnvironmentAddress();
}

void ToolkitEnvironment::SetSessionBusAddress(std::optional<std::string> address)
{
    auto& state = State();
    state.done = true;
    state.address = std::move(address);
}

}
