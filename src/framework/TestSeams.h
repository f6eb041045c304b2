#pragma once

#include "String.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

namespace fw {

class Timer;

// Hooks through which tests and benchmarks watch and answer what the framework shows
// the user. Nothing in the program itself uses them.
namespace TestSeams {

// What the user was shown or heard, in order: the latest 256 entries.
struct Feedback {
    enum class Kind { Beep, Message, CursorHidden, CursorShown };
    Kind kind;
    String message;
    String title;
    int32_t buttons { 0 };
};
const std::vector<Feedback>& FeedbackLog();
void ClearFeedbackLog();

// While a responder is set, a message box is not shown: it is logged and the responder
// gives the button pressed.
using MsgBoxResponder = std::function<int32_t(const Feedback&)>;
void SetMsgBoxResponder(MsgBoxResponder responder);

// Replaces the running executable's path, for the resources folder.
void SetExecutablePath(std::optional<std::filesystem::path> path);
std::optional<std::filesystem::path> ExecutablePath();

// Called after every Action that a timer raises.
using TimerObserver = std::function<void(Timer&)>;
void SetTimerObserver(TimerObserver observer);
const TimerObserver& TimerObserverHook();

// Called whenever an application object is created, before the framework takes it.
using ApplicationObserver = std::function<void()>;
void SetApplicationObserver(ApplicationObserver observer);
const ApplicationObserver& ApplicationObserverHook();

// Puts every seam back as it was at the start: no responder, no observer, the real
// executable path and an empty log. Test binaries call it after each test, so that no
// test leaves a hook behind that refers to its own, gone, locals.
void Reset();

}

}
