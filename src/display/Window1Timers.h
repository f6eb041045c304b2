#pragma once

#include "framework/Timer.h"

// The classes of the window's two timers: each is a framework timer that the window
// holds by name; their window and control index live in the framework's base.
class Window1Timer1 final : public fw::Timer {
public:
    static constexpr const char* ClassName = "Window1.Timer1";
    Window1Timer1() = default;
};

class Window1Timer2 final : public fw::Timer {
public:
    static constexpr const char* ClassName = "Window1.Timer2";
    Window1Timer2() = default;
};
