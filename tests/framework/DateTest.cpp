#include "framework/Clock.h"
#include "framework/Date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

using namespace std::chrono;
using fw::Clock;
using fw::Date;

namespace {

// Dates are read in the process's time zone; the tests pin it so that they mean the
// same on every machine.
class DateTest : public testing::Test {
protected:
    void SetUp() override { UseZone("UTC0"); }
    void TearDown() override { Clock::Reset(); }

    static void UseZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
};

struct Fields {
    int32_t year, month, day, hour, minute, second;
};

void ExpectFields(const Date& date, Fields expected)
{
    EXPECT_EQ(date.Year(), expected.year);
    EXPECT_EQ(date.Month(), expected.month);
    EXPECT_EQ(date.Day(), expected.day);
    EXPECT_EQ(date.Hour(), expected.hour);
    EXPECT_EQ(date.Minute(), expected.minute);
    EXPECT_EQ(date.Second(), expected.second);
}

TEST_F(DateTest, FieldsComeFromTheSetClock)
{
    const Fields cases[] = {
        { 2024, 2, 29, 23, 59, 59 },
        { 2023, 12, 31, 23, 59, 59 },
        { 2000, 1, 1, 0, 0, 0 },
        { 987, 6, 15, 7, 8, 9 },
        { 1969, 12, 31, 23, 59, 59 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        Clock::SetLocal(c.year, c.month, c.day, c.hour, c.minute, c.second);
        ExpectFields(Date(), c);
    }
}

TEST_F(DateTest, MomentsFromTheEpochMatchTheCalendar)
{
    Clock::Set(sys_days { year { 2024 } / February / 29 } + 23h + 59min + 59s + 999ms);
    ExpectFields(Date(), { 2024, 2, 29, 23, 59, 59 });
    // A moment just before the epoch belongs to the last second of 1969, not to 1970.
    ExpectFields(Date(Clock::TimePoint {} - 1ms), { 1969, 12, 31, 23, 59, 59 });
}

TEST_F(DateTest, FieldsAreLocalTime)
{
    UseZone("JST-9");
    Clock::Set(sys_days { year { 2024 } / February / 29 } + 15h);
    ExpectFields(Date(), { 2024, 3, 1, 0, 0, 0 });
}

TEST_F(DateTest, SetClockStandsStillUntilAdvanced)
{
    Clock::SetLocal(2023, 12, 31, 23, 59, 59);
    EXPECT_TRUE(Clock::IsSet());
    auto first = Clock::Now();
    EXPECT_EQ(Clock::Now(), first);

    Clock::Advance(999ms);
    ExpectFields(Date(), { 2023, 12, 31, 23, 59, 59 });
    Clock::Advance(1ms);
    ExpectFields(Date(), { 2024, 1, 1, 0, 0, 0 });
    Clock::Advance(-2s);
    ExpectFields(Date(), { 2023, 12, 31, 23, 59, 58 });
}

TEST_F(DateTest, ResetReturnsToTheSystemClock)
{
    Clock::SetLocal(987, 1, 1, 0, 0, 0);
    Clock::Reset();
    EXPECT_FALSE(Clock::IsSet());
    auto difference = Clock::Now() - system_clock::now();
    EXPECT_LT(abs(duration_cast<seconds>(difference)), 60s);
    EXPECT_GE(Date().Year(), 2024);
}

}
