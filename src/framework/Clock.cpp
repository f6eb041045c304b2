/*
 * Keeps the framework's current time. Now returns the system clock floored to whole microseconds
 * unless a moment is stored in one process-wide optional. Set, SetLocal and Advance store a
 * moment, which Now then returns unchanged, and Reset clears it.
 */
#include "Clock.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <optional>

namespace fw {

namespace {

std::optional<Clock::TimePoint>& SetMoment()
{
    static std::optional<Clock::TimePoint> moment;
    return moment;
}

}

Clock::TimePoint Clock::Now()
{
    if (auto& moment = SetMoment())
        return *moment;
    // Flooring means the reading is never later than the system time.
    return std::chrono::floor<TimePoint::duration>(std::chrono::system_clock::now());
}

void Clock::Set(TimePoint moment)
{
    SetMoment() = moment;
}

void Clock::SetLocal(int year, int month, int day, int hour, int minute, int second)
{
    std::tm fields {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    // system_clock::from_time_t would go through nanoseconds and overflow far from 1970.
    using Seconds = std::chrono::seconds;
    // The largest whole second that still fits in the microsecond range, less one: about 9.2 ×
    // 10^12 seconds on either side of the epoch.
    constexpr int64_t limit = std::chrono::duration_cast<Seconds>(TimePoint::duration::max()).count() - 1;
    int64_t seconds = std::clamp<int64_t>(std::mktime(&fields), -limit, limit);
    Set(TimePoint(Seconds(seconds)));
}

void Clock::Advance(std::chrono::milliseconds step)
{
    // On an unset clock, Now reads the system time, so Advance then fixes the clock at that moment
    // plus the step.
    Set(Now() + step);
}

void Clock::Reset()
{
    SetMoment().reset();
}

bool Clock::IsSet()
{
    return SetMoment().has_value();
}

}
