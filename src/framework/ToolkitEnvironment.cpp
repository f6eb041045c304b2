#include "ToolkitEnvironment.h"

#include <cstdlib>
#include <utility>

namespace fw {

namespace {

const char* const BusAddressVariable = "DBUS_SESSION_BUS_ADDRESS";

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

void ToolkitEnvironment::KeepToolkitOffSessionBus()
{
    auto& state = State();
    if (state.done)
        return;
    state.done = true;
    state.address = EnvironmentAddress();
    setenv(BusAddressVariable, ToolkitBusAddress, 1);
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
