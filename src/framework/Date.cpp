#include "Date.h"

#include "LocalTimeZone.h"

#include <ctime>

namespace fw {

Date::Date()
    : Date(Clock::Now())
{
}

Date::Date(Clock::TimePoint moment)
{
    // Whole seconds are taken toward the past, so a moment just before a second changes
    // never shows the next second.
    auto seconds = std::chrono::floor<std::chrono::seconds>(moment.time_since_epoch()).count();
    std::time_t time = static_cast<std::time_t>(seconds);
    LocalTimeZone::Follow();
    std::tm fields {};
    if (!localtime_r(&time, &fields))
        return;
    m_year = fields.tm_year + 1900;
    m_month = fields.tm_mon + 1;
    m_day = fields.tm_mday;
    m_hour = fields.tm_hour;
    m_minute = fields.tm_min;
    m_second = fields.tm_sec;
}

}
