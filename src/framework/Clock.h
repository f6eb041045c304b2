#pragma once

#include <chrono>

namespace fw {

// The framework's source of the current time. It reads the system clock unless a test
// has set it; a set clock stands still at its moment until it is set again or reset.
class Clock {
public:
    // Microseconds since the epoch: the system clock's own nanoseconds reach back only to
    // 1677, and a set clock must be able to show any year of the calendar.
    using TimePoint = std::chrono::sys_time<std::chrono::microseconds>;

    static TimePoint Now();

    static void Set(TimePoint moment);
    // Sets the clock to a local date and time of the process's time zone; seconds and
    // all other fields are taken as given (month 1 to 12), and a moment beyond the range
    // of TimePoint stops at its end.
    static void SetLocal(int year, int month, int day, int hour, int minute, int second);
    static void Advance(std::chrono::milliseconds step);
    static void Reset();
    static bool IsSet();
};

}
