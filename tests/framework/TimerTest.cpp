/*
 * Checks how the timer schedules its actions against the framework clock. A table test covers the
 * static wait to the next whole multiple of the period. A fixture pins the clock and clears the
 * process-wide timer observer after each test. The other tests drive timers through the event loop
 * or `FireForTest`, and check which modes leave a timer armed after its action.
 */
#include "framework/Clock.h"
#include "framework/Runtime.h"
#include "framework/TestSeams.h"
#include "framework/Timer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

using namespace std::chrono;
using fw::Clock;
using fw::Timer;

namespace {

// 2024-03-05 12:00:00 UTC, a whole second and a whole multiple of 25 seconds.
const Clock::TimePoint Noon = Clock::TimePoint(seconds(1709640000));

struct DelayCase {
    const char* name;
    Clock::TimePoint now;
    int32_t period;
    milliseconds delay;
};

// A time exactly on a multiple waits a full period, never zero. For example, Noon + 3 ms with a
// 1000 ms period waits 997 ms. The last row, -1500 ms, waits 500 ms to reach -1000 ms, so times
// before the epoch round forward as well.
TEST(TimerTest, DelayToNextMultipleOfThePeriodOnTheWallClock)
{
    const DelayCase cases[] = {
        { "1 ms before a second", Noon - 1ms, 1000, 1ms },
        { "a fraction of a millisecond before a second", Noon - 1us, 1000, 1ms },
        { "exactly at a second", Noon, 1000, 1000ms },
        { "a fraction after a second", Noon + 1us, 1000, 1000ms },
        { "3 ms after a second", Noon + 3ms, 1000, 997ms },
        { "half way", Noon + 500ms, 1000, 500ms },
        { "25 s period, at a multiple", Noon, 25000, 25000ms },
        { "25 s period, 1 s after", Noon + 1s, 25000, 24000ms },
        { "25 s period, just before", Noon + 24999ms, 25000, 1ms },
        { "period 0 counts as 1 ms", Noon + 3ms, 0, 1ms },
        { "negative period counts as 1 ms", Noon + 3ms, -1000, 1ms },
        { "before 1970", Clock::TimePoint(-1500ms), 1000, 500ms },
    };
    for (const DelayCase& row : cases)
        EXPECT_EQ(Timer::DelayToNextMultiple(row.now, row.period), row.delay) << row.name;
}

class TimerFixture : public testing::Test {
protected:
    // Pins the clock a quarter second past a whole second, so that no result depends on the real
    // time.
    void SetUp() override { Clock::Set(Noon + 250ms); }
    void TearDown() override
    {
        // Both the clock and the observer are process-wide, so leaving either set would leak into
        // later tests.
        Clock::Reset();
        fw::TestSeams::SetTimerObserver(nullptr);
    }
};

TEST_F(TimerFixture, RunningTimerActsAsSoonAsTheLoopIsFreeAndThenWaits)
{
    Timer timer;
    int actions = 0;
    timer.Action.Bind([&](Timer&) { ++actions; });
    EXPECT_TRUE(timer.IsArmed());
    EXPECT_EQ(actions, 0) << "nothing happens before the loop runs";
    // `processEvents` does not wait, so only the immediate first action can run in these rounds.
    // The later, timed one cannot.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    EXPECT_EQ(actions, 1);
    EXPECT_TRUE(timer.IsArmed()) << "a repeating timer waits for the next second";
}

TEST_F(TimerFixture, FireForTestRaisesOneActionThenTellsTheObserver)
{
    std::vector<std::string> events;
    fw::TestSeams::SetTimerObserver([&](Timer&) { events.push_back("observer"); });
    Timer timer;
    timer.SetPeriod(25000);
    timer.Action.Bind([&](Timer& sender) {
        EXPECT_EQ(&sender, &timer);
        events.push_back("action");
    });
    // The action gets the timer itself as sender, and the observer runs after it.
    timer.FireForTest();
    EXPECT_EQ(events, (std::vector<std::string> { "action", "observer" }));
    // A repeating timer keeps mode 2 after firing, even with a 25 s period.
    EXPECT_EQ(timer.Mode(), 2);
    EXPECT_TRUE(timer.IsArmed());
}

TEST_F(TimerFixture, OnlyARunningTimerIsArmed)
{
    Timer timer;
    timer.SetMode(0);
    EXPECT_FALSE(timer.IsArmed());
    timer.SetMode(2);
    EXPECT_TRUE(timer.IsArmed());
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.IsArmed());
    // `Reset` does not re-enable the timer. Being armed needs both enabled and a known running
    // mode.
    timer.Reset();
    EXPECT_FALSE(timer.IsArmed()) << "a disabled timer stays off";
    timer.SetEnabled(true);
    EXPECT_TRUE(timer.IsArmed());
    timer.SetMode(5);
    EXPECT_FALSE(timer.IsArmed()) << "an unknown mode counts as off";
}

TEST_F(TimerFixture, StoppedTimerNeverActs)
{
    Timer timer;
    int actions = 0;
    timer.Action.Bind([&](Timer&) { ++actions; });
    timer.SetMode(0);
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    EXPECT_EQ(actions, 0);
}

TEST_F(TimerFixture, OnceTimerTurnsOffAfterItsAction)
{
    Timer timer;
    timer.SetMode(1);
    EXPECT_TRUE(timer.IsArmed());
    int actions = 0;
    timer.Action.Bind([&](Timer&) { ++actions; });
    timer.FireForTest();
    EXPECT_EQ(actions, 1);
    // Mode 1 fires once and then drops to mode 0 by itself.
    EXPECT_EQ(timer.Mode(), 0);
    EXPECT_FALSE(timer.IsArmed());
}

TEST_F(TimerFixture, HandlerThatStopsItsTimerHasTheLastWord)
{
    Timer timer;
    // The handler stops the timer during its own action. The timer must not re-arm itself after
    // the handler returns.
    timer.Action.Bind([](Timer& sender) { sender.SetMode(0); });
    timer.FireForTest();
    EXPECT_FALSE(timer.IsArmed());
}

}
