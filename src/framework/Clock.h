#pragma once

#include <chrono>

namespace fw {

// The framework's source of the current time. It reads the system clock unless a test
// has set it; a set clock stands still at its moment until it is set again or reset.
class Clock {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    static TimePoint Now();

    static void Set(TimePoint moment);
    // Sets the clock to a local date and time of the process's time zone; seconds and
    // all other fields are taken as given (month 1 to 12).
    static void SetLocal(int year, int month, int day, int hour, int minute, int second);
    static void Advance(std::chrono::milliseconds step);
    static void Reset();
    static bool IsSet();
};

}
