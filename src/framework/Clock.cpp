#include "Clock.h"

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
    return std::chrono::system_clock::now();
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
    Set(std::chrono::system_clock::from_time_t(std::mktime(&fields)));
}

void Clock::Advance(std::chrono::milliseconds step)
{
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
