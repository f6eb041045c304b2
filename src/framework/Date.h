#pragma once

#include "Clock.h"

#include <cstdint>

namespace fw {

// A date and time in the process's local time zone. A new Date holds the current
// moment of the framework's clock; all of its fields are read from that one moment. The zone
// is the system's as it stands at most a second of the framework's clock ago (LocalTimeZone).
class Date {
public:
    Date();
    explicit Date(Clock::TimePoint moment);

    int32_t Year() const { return m_year; }
    int32_t Month() const { return m_month; }
    int32_t Day() const { return m_day; }
    int32_t Hour() const { return m_hour; }
    int32_t Minute() const { return m_minute; }
    int32_t Second() const { return m_second; }

private:
    int32_t m_year { 0 };
    int32_t m_month { 0 };
    int32_t m_day { 0 };
    int32_t m_hour { 0 };
    int32_t m_minute { 0 };
    int32_t m_second { 0 };
};

}
