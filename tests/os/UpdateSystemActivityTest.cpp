#include "SessionBusFixtures.h"

#include "framework/ToolkitEnvironment.h"
#include "os/Carbon.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <csignal>
#include <iterator>
#include <set>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

using tavorine::test::DescendantProcesses;
using tavorine::test::FakeScreenSaver;
using tavorine::test::PrivateSessionBus;
using tavorine::test::RunEventsUntil;

namespace {

// The screen savers of freedesktop.org and of GNOME, both on one bus.
struct DesktopScreenSavers {
    explicit DesktopScreenSavers(const std::string& busAddress)
        : freedesktop(busAddress, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver")
        , gnome(busAddress, "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver")
    {
    }

    bool Serving() const { return freedesktop.IsServing() && gnome.IsServing(); }
    bool EachSawAtLeast(int calls) const { return freedesktop.ActivityCalls() >= calls && gnome.ActivityCalls() >= calls; }

    FakeScreenSaver freedesktop;
    FakeScreenSaver gnome;
};

// The program takes its bus from the address that the framework set aside for it before
// the toolkit started; the toolkit itself is kept off the bus.
void UseSessionBus(const std::optional<std::string>& address)
{
    fw::ToolkitEnvironment::SetSessionBusAddress(address);
}

// Escapes a value for a D-Bus address, where only a few characters may stand as they are.
std::string AddressValue(const std::string& value)
{
    std::string escaped;
    for (unsigned char c : value) {
        if (std::isalnum(c) || std::string_view("-_/.\\*").find(static_cast<char>(c)) != std::string_view::npos) {
            escaped += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            escaped += hex;
        }
    }
    return escaped;
}

}

TEST(UpdateSystemActivityTest, EachCallTellsBothScreenSaversOnceWithoutAskingForAReply)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.Address().empty()) << bus.Error();
    DesktopScreenSavers savers(bus.Address());
    ASSERT_TRUE(savers.Serving());
    UseSessionBus(bus.Address());

    constexpr int calls = 3;
    for (int i = 0; i < calls; ++i)
        EXPECT_EQ(os::UpdateSystemActivity(os::OverallAct), 0);

    EXPECT_TRUE(RunEventsUntil([&] { return savers.EachSawAtLeast(calls); }));
    for (const FakeScreenSaver* saver : { &savers.freedesktop, &savers.gnome }) {
        EXPECT_EQ(saver->ActivityCalls(), calls);
        EXPECT_EQ(saver->CallsWantingReply(), 0);
        EXPECT_TRUE(saver->Unexpected().empty()) << saver->Unexpected().front().toStdString();
    }
}

TEST(UpdateSystemActivityTest, ABusThatAppearsLaterIsReachedByTheNextCall)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::string socket = folder.filePath("bus").toStdString();
    UseSessionBus("unix:path=" + AddressValue(socket));

    EXPECT_EQ(os::UpdateSystemActivity(os::OverallAct), 0);

    PrivateSessionBus bus({ .socketPath = socket });
    ASSERT_FALSE(bus.Address().empty()) << bus.Error();
    DesktopScreenSavers savers(bus.Address());
    ASSERT_TRUE(savers.Serving());
    EXPECT_EQ(os::UpdateSystemActivity(os::OverallAct), 0);

    EXPECT_TRUE(RunEventsUntil([&] { return savers.EachSawAtLeast(1); }));
    // The first call may or may not have found the bus in time.
    EXPECT_LE(savers.freedesktop.ActivityCalls(), 2);
    EXPECT_LE(savers.gnome.ActivityCalls(), 2);
}

// Only a screen saver that already runs has a screen to keep on: the bus is not asked to
// start one.
TEST(UpdateSystemActivityTest, StartsNoScreenSaverThatIsNotRunning)
{
    tavorine::test::AdoptOrphanedDescendants();
    PrivateSessionBus bus({ .activatableServices = { "org.freedesktop.ScreenSaver" } });
    ASSERT_FALSE(bus.Address().empty()) << bus.Error();
    FakeScreenSaver gnome(bus.Address(), "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver");
    ASSERT_TRUE(gnome.IsServing());
    std::set<pid_t> processesBefore = DescendantProcesses();
    UseSessionBus(bus.Address());

    EXPECT_EQ(os::UpdateSystemActivity(os::OverallAct), 0);

    // The bus handles the call to the freedesktop.org screen saver, and so would start
    // it, before it passes on the call to GNOME's.
    EXPECT_TRUE(RunEventsUntil([&] { return gnome.ActivityCalls() >= 1; }));
    std::set<pid_t> started;
    std::ranges::set_difference(DescendantProcesses(), processesBefore, std::inserter(started, started.end()));
    for (pid_t process : started)
        kill(process, SIGKILL);
    EXPECT_TRUE(started.empty());
}

struct UnusableBus {
    const char* what;
    friend void PrintTo(const UnusableBus& bus, std::ostream* out) { *out << bus.what; }
    // The session bus address, none meaning unset. {folder} stands for a private empty
    // folder, {marker} for a file that must never come to exist, {full bus} for the
    // address of a bus that turns every greeting down, {silent bus} for one that never
    // answers.
    std::optional<std::string> address;
};

class UnusableBusTest : public testing::TestWithParam<UnusableBus> { };

// A call with a bus that cannot be used gives 0, sends nothing, starts no process, and
// does not keep the next call from reaching a working bus.
TEST_P(UnusableBusTest, IsSkippedAndStartsNothing)
{
    tavorine::test::AdoptOrphanedDescendants();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    std::string marker = folder.filePath("started").toStdString();
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.Address().empty()) << bus.Error();
    DesktopScreenSavers savers(bus.Address());
    ASSERT_TRUE(savers.Serving());
    PrivateSessionBus fullBus({ .full = true });
    ASSERT_FALSE(fullBus.Address().empty()) << fullBus.Error();
    // A bus daemon that is stopped accepts connections and never answers.
    PrivateSessionBus silentBus;
    ASSERT_FALSE(silentBus.Address().empty()) << silentBus.Error();
    kill(silentBus.Pid(), SIGSTOP);
    std::set<pid_t> processesBefore = DescendantProcesses();

    // Without an address the user's bus in the runtime folder is used, and there is none.
    setenv("XDG_RUNTIME_DIR", folder.path().toUtf8().constData(), 1);
    std::optional<std::string> address = GetParam().address;
    if (address) {
        std::pair<std::string, std::string> placeholders[] = {
            { "{folder}", AddressValue(folder.path().toStdString()) },
            { "{marker}", AddressValue(marker) },
            { "{full bus}", fullBus.Address() },
            { "{silent bus}", silentBus.Address() },
        };
        for (const auto& [placeholder, value] : placeholders) {
            if (size_t at = address->find(placeholder); at != std::string::npos)
                address->replace(at, placeholder.size(), value);
        }
    }
    UseSessionBus(address);
    EXPECT_EQ(os::UpdateSystemActivity(os::OverallAct), 0);

    UseSessionBus(bus.Address());
    EXPECT_EQ(os::UpdateSystemActivity(os::OverallAct), 0);
    EXPECT_TRUE(RunEventsUntil([&] { return savers.EachSawAtLeast(1); }));
    EXPECT_EQ(savers.freedesktop.ActivityCalls(), 1);
    EXPECT_EQ(savers.gnome.ActivityCalls(), 1);
    EXPECT_EQ(DescendantProcesses(), processesBefore);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

INSTANTIATE_TEST_SUITE_P(Addresses, UnusableBusTest,
    testing::Values(
        UnusableBus { "Unset", std::nullopt },
        UnusableBus { "Empty", "" },
        UnusableBus { "MissingSocket", "unix:path={folder}/no-such-bus" },
        UnusableBus { "FolderInsteadOfSocket", "unix:path={folder}" },
        UnusableBus { "AbstractSocketNobodyListensOn", "unix:abstract={folder}/no-such-bus" },
        UnusableBus { "BusWithNoRoomForTheProgram", "{full bus}" },
        UnusableBus { "BusThatNeverAnswers", "{silent bus}" },
        UnusableBus { "TransportThatRunsAProgram", "unixexec:path=/bin/sh,argv0=sh,argv1=-c,argv2=touch%20{marker}" },
        UnusableBus { "TransportThatStartsABus", "autolaunch:" },
        UnusableBus { "NetworkTransport", "tcp:host=192.0.2.1,port=9" },
        UnusableBus { "RunningAProgramBeforeALocalSocket", "unixexec:path=/bin/sh,argv0=sh,argv1=-c,argv2=touch%20{marker};unix:path={folder}/no-such-bus" }),
    [](const testing::TestParamInfo<UnusableBus>& info) { return std::string(info.param.what); });

// Without an address the program uses the user's bus at $XDG_RUNTIME_DIR/bus, as the
// D-Bus specification has it.
TEST(UpdateSystemActivityTest, WithoutAnAddressReachesTheUsersBusInTheRuntimeFolder)
{
    QTemporaryDir runtimeFolder;
    ASSERT_TRUE(runtimeFolder.isValid());
    PrivateSessionBus bus({ .socketPath = runtimeFolder.filePath("bus").toStdString() });
    ASSERT_FALSE(bus.Address().empty()) << bus.Error();
    DesktopScreenSavers savers(bus.Address());
    ASSERT_TRUE(savers.Serving());
    setenv("XDG_RUNTIME_DIR", runtimeFolder.path().toUtf8().constData(), 1);
    UseSessionBus(std::nullopt);

    EXPECT_EQ(os::UpdateSystemActivity(os::OverallAct), 0);

    EXPECT_TRUE(RunEventsUntil([&] { return savers.EachSawAtLeast(1); }));
}
