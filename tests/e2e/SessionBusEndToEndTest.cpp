#include "VirtualDisplay.h"
#include "os/SessionBusFixtures.h"
#include "support/ChildProcess.h"

#include <QColor>
#include <QDir>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

// The real program on a virtual X display, with the session bus in every state that a
// user's machine may leave it in.
namespace tavorine::test {
namespace {

using namespace std::chrono_literals;

// The first activity report comes with Timer2's first Action, at most 25 seconds after
// the start.
constexpr auto firstReport = 40s;

// The processes whose environment holds a line, such as a marker given to the clock,
// which every process that it starts inherits.
std::set<pid_t> ProcessesWithEnvironment(const std::string& line)
{
    std::set<pid_t> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream file(entry.path() / "environ", std::ios::binary);
        std::string variable;
        while (std::getline(file, variable, '\0')) {
            if (variable == line) {
                found.insert(std::stoi(name));
                break;
            }
        }
    }
    return found;
}

class SessionBusEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string missing = MissingProgram({ "Xvfb", "xdotool", "xprop" }); !missing.empty())
            GTEST_SKIP() << missing << " is needed";
        ASSERT_TRUE(m_display.Started()) << "Xvfb did not start";
        ASSERT_TRUE(m_config.isValid());
        ASSERT_TRUE(m_runtime.isValid());
    }

    // The clock's environment: its own settings and runtime folders, the marker, the
    // session bus address, none meaning unset, and any other variables.
    void StartClock(const std::optional<std::string>& busAddress, const std::vector<std::pair<QString, QString>>& more = {})
    {
        QProcessEnvironment environment = m_display.Environment();
        environment.insert("XDG_CONFIG_HOME", m_config.path());
        environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
        environment.insert(m_marker.section('=', 0, 0), m_marker.section('=', 1));
        if (busAddress)
            environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(*busAddress));
        for (const auto& [name, value] : more)
            environment.insert(name, value);
        m_clock.setProcessEnvironment(environment);
        m_clock.setProcessChannelMode(QProcess::ForwardedChannels);
        PrepareHelper(m_clock);
        m_clock.start(TAVORINE_EXECUTABLE, {});
        ASSERT_TRUE(m_clock.waitForStarted(5000));
        ASSERT_TRUE(RunEventsUntil([&] { return !m_display.FindWindow("Tavorine").isEmpty(); }, 20s)) << "the clock's window never appeared";
        m_window = m_display.FindWindow("Tavorine");
        ASSERT_TRUE(RunEventsUntil([&] { return m_display.FocusedWindow() == m_window; }, 10s)) << "the clock's window never took the keyboard";
    }

    // Waits for the clock to end while this process goes on answering the bus.
    int WaitForExit()
    {
        EXPECT_TRUE(RunEventsUntil([&] { return m_clock.state() == QProcess::NotRunning; }, 15s)) << "the clock did not end";
        if (m_clock.state() != QProcess::NotRunning) {
            m_clock.kill();
            m_clock.waitForFinished(5000);
            return -1;
        }
        EXPECT_EQ(m_clock.exitStatus(), QProcess::NormalExit);
        return m_clock.exitCode();
    }

    void QuitWithTheKeys()
    {
        m_display.Type({ "Escape" });
        ASSERT_TRUE(RunEventsUntil([&] { return !m_display.FocusedDialog("確認").isEmpty(); }, 10s)) << "the quit question never took the keyboard";
        m_display.Type({ "Return" });
    }

    // The time row is drawn in the middle of the screen, in colours far from the background.
    bool DigitsShown() const
    {
        QImage screen = m_display.Screenshot();
        for (int x = 512 - 320; x < 512 + 320; x += 2) {
            if (screen.pixelColor(x, 384 - 20).red() > 100)
                return true;
        }
        return false;
    }

    VirtualDisplay m_display { 1024, 768 };
    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    QString m_marker { "TAVORINE_TEST_RUN=" + QUuid::createUuid().toString(QUuid::WithoutBraces) };
    QProcess m_clock;
    QString m_window;
};

enum class QuitBy { Keys, Sigterm };

void PrintTo(QuitBy quit, std::ostream* out)
{
    *out << (quit == QuitBy::Keys ? "EscapeThenReturn" : "Sigterm");
}

class LockerEndToEndTest : public SessionBusEndToEndTest, public testing::WithParamInterface<QuitBy> { };

// A locker that serves only the idle inhibition, as most of today's lockers do.
TEST_P(LockerEndToEndTest, HoldsOneInhibitionWhileTheClockRunsAndReleasesItAtQuit)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.Address().empty()) << bus.Error();
    FakeScreenSaver locker(bus.Address(), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", Offers::IdleInhibition);
    ASSERT_TRUE(locker.IsServing());

    StartClock(bus.Address());
    ASSERT_TRUE(RunEventsUntil([&] { return locker.Held() == 1; }, firstReport)) << "no inhibition was taken";
    EXPECT_EQ(locker.LastApplication(), "Tavorine");
    EXPECT_EQ(locker.LastReason(), "Showing the clock full screen");

    if (GetParam() == QuitBy::Keys)
        QuitWithTheKeys();
    else
        m_clock.terminate();
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(locker.Held(), 0) << "the inhibition outlived the clock";
    EXPECT_EQ(locker.UnInhibitCalls(), 1);
    EXPECT_EQ(locker.MostHeld(), 1);
    EXPECT_EQ(locker.ActivityCalls(), 0) << "the locker that held the inhibition was sent activity reports";
    EXPECT_TRUE(locker.Unexpected().empty()) << locker.Unexpected().front().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Quit, LockerEndToEndTest, testing::Values(QuitBy::Keys, QuitBy::Sigterm),
    [](const testing::TestParamInfo<QuitBy>& info) { return info.param == QuitBy::Keys ? "EscapeThenReturn" : "Sigterm"; });

// A bus that accepts connections and never answers, as a stopped bus daemon does, must
// hold up neither the window nor the end.
TEST_F(SessionBusEndToEndTest, ABusThatNeverAnswersDelaysNeitherTheDigitsNorSigterm)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.Address().empty()) << bus.Error();
    kill(bus.Pid(), SIGSTOP);

    StartClock(bus.Address());
    EXPECT_TRUE(RunEventsUntil([&] { return DigitsShown(); }, 10s)) << "no digits on the screen";

    m_clock.terminate();
    EXPECT_EQ(WaitForExit(), 0);
    kill(bus.Pid(), SIGCONT);
}

struct OtherBusCase {
    const char* name;
    // The variables, in which "$SILENT" stands for the silent bus's address.
    std::vector<std::pair<QString, QString>> set;
};

// The toolkit finds buses of its own besides the session bus: its accessibility bridge
// takes AT_SPI_BUS_ADDRESS before anything else, and the bus library takes the activation
// bus for the session bus when it was started by one. None of them may hold up the window.
TEST_F(SessionBusEndToEndTest, NoBusThatTheEnvironmentNamesDelaysTheWindowWhenItNeverAnswers)
{
    PrivateSessionBus bus;
    ASSERT_FALSE(bus.Address().empty()) << bus.Error();
    kill(bus.Pid(), SIGSTOP);
    const OtherBusCase cases[] = {
        { "the accessibility bus", { { "AT_SPI_BUS_ADDRESS", "$SILENT" } } },
        { "the activation bus", { { "DBUS_STARTER_ADDRESS", "$SILENT" }, { "DBUS_STARTER_BUS_TYPE", "session" } } },
        { "the system bus", { { "DBUS_SYSTEM_BUS_ADDRESS", "$SILENT" } } },
    };
    for (const OtherBusCase& row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<std::pair<QString, QString>> set;
        for (const auto& [name, value] : row.set)
            set.emplace_back(name, value == "$SILENT" ? QString::fromStdString(bus.Address()) : value);
        StartClock(std::nullopt, set);
        EXPECT_TRUE(RunEventsUntil([&] { return DigitsShown(); }, 10s)) << "no digits on the screen";
        m_clock.terminate();
        EXPECT_EQ(WaitForExit(), 0);
    }
    kill(bus.Pid(), SIGCONT);
}

// Without a session bus address, the bus library would start a bus daemon for the
// display (where dbus-launch is installed), and it would outlive the clock.
TEST_F(SessionBusEndToEndTest, WithoutABusAddressNothingIsStartedThatOutlivesTheClock)
{
    if (!Installed("dbus-launch"))
        GTEST_SKIP() << "dbus-launch (dbus-x11) is needed to show that no bus is autolaunched";

    StartClock(std::nullopt);
    m_clock.terminate();
    EXPECT_EQ(WaitForExit(), 0);

    std::set<pid_t> left = ProcessesWithEnvironment(m_marker.toStdString());
    for (pid_t process : left)
        kill(process, SIGKILL);
    EXPECT_TRUE(left.empty()) << left.size() << " processes that the clock started outlived it";
}

}
}
