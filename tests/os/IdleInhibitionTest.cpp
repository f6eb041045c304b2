#include "SessionBusFixtures.h"

#include "framework/ToolkitEnvironment.h"
#include "os/Carbon.h"
#include "os/SessionBusReporter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <thread>

using tavorine::test::FakeScreenSaver;
using tavorine::test::Offers;
using tavorine::test::PrivateSessionBus;
using tavorine::test::RunEventsUntil;
using namespace std::chrono_literals;

namespace {

const QString freedesktopService = "org.freedesktop.ScreenSaver";
const QString specificationPath = "/org/freedesktop/ScreenSaver";

// A steady clock that moves only when the test moves it.
struct TestClock {
    std::chrono::steady_clock::time_point now {};
    os::SessionBusReporter::Clock Source()
    {
        return [this] { return now; };
    }
};

class IdleInhibitionTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_bus.Address().empty()) << m_bus.Error();
        m_reporter = std::make_unique<os::SessionBusReporter>(m_clock.Source());
    }

    std::unique_ptr<FakeScreenSaver> StartLocker(Offers offers = Offers::IdleInhibition, const QString& path = specificationPath)
    {
        auto locker = std::make_unique<FakeScreenSaver>(m_bus.Address(), freedesktopService, path, offers);
        EXPECT_TRUE(locker->IsServing());
        return locker;
    }

    // One report, then the wait until the reporter has done all that it does for it.
    void Report()
    {
        m_reporter->Report(m_bus.Address());
        EXPECT_TRUE(RunEventsUntil([&] { return m_reporter->IsIdle(); }));
    }

    void Advance(std::chrono::seconds step)
    {
        m_clock.now += step;
        m_reporter->CheckClock();
        EXPECT_TRUE(RunEventsUntil([&] { return m_reporter->IsIdle(); }));
    }

    void EndReporter()
    {
        // The reporter waits for the locker's answer, which this thread gives.
        std::unique_ptr<os::SessionBusReporter> ending = std::move(m_reporter);
        std::atomic<bool> ended { false };
        std::thread end([&] {
            ending.reset();
            ended = true;
        });
        EXPECT_TRUE(RunEventsUntil([&] { return ended.load(); }));
        end.join();
    }

    PrivateSessionBus m_bus;
    TestClock m_clock;
    std::unique_ptr<os::SessionBusReporter> m_reporter;
};

}

// What each kind of screen saver is sent over a run of reports 25 seconds apart, and what
// it holds at the end of the run and after the reporter ends.
struct LockerKind {
    const char* what;
    friend void PrintTo(const LockerKind& kind, std::ostream* out) { *out << kind.what; }
    std::optional<Offers> offers;
    QString path;
    // Activity reports go to the standard freedesktop.org path alone, and only while no
    // inhibition is held there.
    bool getsActivity;
    int inhibitCalls;
    int heldWhileReporting;
};

class LockerKindTest : public IdleInhibitionTest, public testing::WithParamInterface<LockerKind> { };

TEST_P(LockerKindTest, GetsActivityAndAtMostOneInhibitionThatEndsWithTheReporter)
{
    const LockerKind& kind = GetParam();
    std::unique_ptr<FakeScreenSaver> locker;
    if (kind.offers)
        locker = StartLocker(*kind.offers, kind.path);
    FakeScreenSaver gnome(m_bus.Address(), "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver");
    ASSERT_TRUE(gnome.IsServing());

    constexpr int reports = 12;
    for (int i = 0; i < reports; ++i) {
        Report();
        if (locker) {
            EXPECT_EQ(locker->Held(), kind.heldWhileReporting) << "after report " << i + 1;
        }
        m_clock.now += 25s;
    }
    int activity = kind.getsActivity ? reports : 0;
    EXPECT_TRUE(RunEventsUntil([&] { return gnome.ActivityCalls() == reports && (!locker || locker->ActivityCalls() == activity); }));
    EXPECT_EQ(gnome.CallsWantingReply(), 0);
    if (locker) {
        EXPECT_EQ(locker->ActivityCalls(), activity);
        EXPECT_EQ(locker->CallsWantingReply(), 0);
        EXPECT_EQ(locker->InhibitCalls(), kind.inhibitCalls);
        EXPECT_EQ(locker->MostHeld(), kind.heldWhileReporting);
        if (kind.inhibitCalls > 0) {
            EXPECT_EQ(locker->LastApplication(), "Tavorine");
            EXPECT_EQ(locker->LastReason(), "Showing the clock full screen");
        }
    }

    EndReporter();
    if (locker) {
        EXPECT_EQ(locker->Held(), 0);
        EXPECT_EQ(locker->UnInhibitCalls(), kind.heldWhileReporting);
        EXPECT_TRUE(locker->Unexpected().empty()) << locker->Unexpected().front().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Lockers, LockerKindTest,
    testing::Values(
        // Most of today's lockers: they take an inhibition and ignore activity reports.
        LockerKind { "InhibitionOnly", Offers::IdleInhibition, specificationPath, false, 1, 1 },
        // Desktops that serve the inhibition at the path they used before the freedesktop.org standard.
        LockerKind { "InhibitionOnlyAtTheOlderPath", Offers::IdleInhibition, "/ScreenSaver", false, 1, 1 },
        // The older screen savers: the inhibition is asked for once and refused.
        LockerKind { "ActivityReportsOnly", Offers::ActivityReports, specificationPath, true, 1, 0 },
        LockerKind { "None", std::nullopt, {}, false, 0, 0 }),
    [](const testing::TestParamInfo<LockerKind>& info) { return std::string(info.param.what); });

TEST_F(IdleInhibitionTest, IsReleasedWhenReportsStopForAMinuteAndTakenAgainByTheNextReport)
{
    std::unique_ptr<FakeScreenSaver> locker = StartLocker();
    Report();
    ASSERT_EQ(locker->Held(), 1);

    Advance(60s);
    EXPECT_EQ(locker->Held(), 1) << "released before reports stopped for longer than a minute";
    Advance(1s);
    EXPECT_EQ(locker->Held(), 0);
    EXPECT_EQ(locker->UnInhibitCalls(), 1);

    Report();
    EXPECT_EQ(locker->Held(), 1);
    EXPECT_EQ(locker->InhibitCalls(), 2);
    EXPECT_EQ(locker->MostHeld(), 1);
    Advance(59s);
    Report();
    Advance(59s);
    EXPECT_EQ(locker->Held(), 1) << "a report renews the inhibition";
    EXPECT_EQ(locker->InhibitCalls(), 2);
}

TEST_F(IdleInhibitionTest, IsTakenAgainFromAServiceThatRestarted)
{
    std::unique_ptr<FakeScreenSaver> locker = StartLocker();
    Report();
    ASSERT_EQ(locker->Held(), 1);

    locker.reset();
    locker = StartLocker();
    Report();
    EXPECT_EQ(locker->InhibitCalls(), 1);
    EXPECT_EQ(locker->Held(), 1);

    EndReporter();
    EXPECT_EQ(locker->Held(), 0);
}

// A service that hands its name on while it still runs is told to end the inhibition
// that it gave, so that never two are held.
TEST_F(IdleInhibitionTest, MovesToTheNewOwnerOfTheServiceAndReleasesTheOldOne)
{
    std::unique_ptr<FakeScreenSaver> first = StartLocker();
    Report();
    ASSERT_EQ(first->Held(), 1);

    first->ReleaseName();
    std::unique_ptr<FakeScreenSaver> second = StartLocker();
    Report();
    EXPECT_EQ(first->Held(), 0);
    EXPECT_EQ(first->UnInhibitCalls(), 1);
    EXPECT_EQ(second->Held(), 1);
    EXPECT_EQ(second->InhibitCalls(), 1);

    EndReporter();
    EXPECT_EQ(second->Held(), 0);
}

// A locker that takes Inhibit and never answers holds up no other screen saver's report:
// each report waits its two seconds for the answer, closes the connection and tries
// again at the next report.
TEST_F(IdleInhibitionTest, ALockerThatNeverAnswersHoldsUpNoOtherReport)
{
    std::unique_ptr<FakeScreenSaver> locker = StartLocker(Offers::NoAnswer);
    FakeScreenSaver gnome(m_bus.Address(), "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver");
    ASSERT_TRUE(gnome.IsServing());

    for (int i = 0; i < 2; ++i) {
        Report();
        m_clock.now += 25s;
    }
    EXPECT_TRUE(RunEventsUntil([&] { return gnome.ActivityCalls() == 2; }));
    EXPECT_EQ(locker->InhibitCalls(), 2);

    EndReporter();
    EXPECT_EQ(locker->UnInhibitCalls(), 0);
    EXPECT_TRUE(locker->Unexpected().empty()) << locker->Unexpected().front().toStdString();
}

// The program's own reporter: each activity report takes or renews the inhibition.
TEST(UpdateSystemActivityInhibitionTest, ReportsHoldOneInhibitionOnTheProgramsBus)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.Address().empty()) << bus.Error();
    FakeScreenSaver locker(bus.Address(), freedesktopService, specificationPath, Offers::IdleInhibition);
    ASSERT_TRUE(locker.IsServing());
    fw::ToolkitEnvironment::SetSessionBusAddress(bus.Address());

    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(os::UpdateSystemActivity(os::OverallAct), 0);
        EXPECT_TRUE(RunEventsUntil([&] { return os::SessionBusReporter::ForApplication()->IsIdle(); }));
    }
    EXPECT_EQ(locker.InhibitCalls(), 1);
    EXPECT_EQ(locker.Held(), 1);
}
