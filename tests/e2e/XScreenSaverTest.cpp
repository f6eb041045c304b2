#include "VirtualDisplay.h"
#include "os/SessionBusFixtures.h"
#include "support/ChildProcess.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// The real program against a real locker: xscreensaver 6, which counts only input
// towards its idle time, and keeps the screen on for an idle inhibition through the bus
// helper that it starts itself, xscreensaver-systemd. Each run has a display and a
// session bus of its own; a control run without the clock must see the screen blank, or
// the run with the clock could prove nothing.
namespace tavorine::test {
namespace {

using namespace std::chrono_literals;

const char* const helperProgram = "/usr/libexec/xscreensaver/xscreensaver-systemd";

// The shortest idle time that xscreensaver allows: the hardest case for a keep-awake
// report, since its bus helper keeps the screen on by a heartbeat every 50 seconds.
const char* const lockerSettings = "timeout:\t0:01:00\n"
                                   "lock:\tFalse\n"
                                   "mode:\tblank\n"
                                   "splash:\tFalse\n"
                                   "fade:\tFalse\n"
                                   "unfade:\tFalse\n"
                                   "dpmsEnabled:\tFalse\n";

// How long the clock runs: past two of the helper's heartbeats after its first, so that a
// heartbeat that comes late has the screen blank.
constexpr auto clockRun = 150s;
// The clock's first report comes with Timer2's first Action, at most 25 seconds after the
// start, and later ones every 25 seconds.
constexpr auto firstReport = 40s;
constexpr std::chrono::milliseconds reportPeriod = 25s;

// The helper will not run without the system's login manager, which it asks to delay
// sleep so that it can lock the screen first. This stand-in hands it a descriptor of
// /dev/null as the delay lock; the login manager's signals never come.
class FakeLoginManager : public QDBusVirtualObject {
public:
    explicit FakeLoginManager(const std::string& busAddress)
    {
        QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(busAddress), connectionName);
        m_serving = bus.isConnected() && bus.registerService("org.freedesktop.login1")
            && bus.registerVirtualObject("/org/freedesktop/login1", this);
    }
    ~FakeLoginManager() override { QDBusConnection::disconnectFromBus(connectionName); }

    bool IsServing() const { return m_serving; }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (message.interface() != "org.freedesktop.login1.Manager" || message.member() != "Inhibit")
            return false;
        int nothing = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        connection.send(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(nothing))));
        ::close(nothing);
        return true;
    }

private:
    static constexpr const char* connectionName = "fake-login-manager";
    bool m_serving { false };
};

// One desk: a display, a session bus and xscreensaver running on them, with its log.
class Desk {
public:
    explicit Desk(const std::string& systemBus)
    {
        if (!m_display.Started() || m_session.Address().empty() || !m_home.isValid())
            return;
        QFile settings(QDir(m_home.path()).filePath(".xscreensaver"));
        if (!settings.open(QIODevice::WriteOnly) || settings.write(lockerSettings) < 0)
            return;
        settings.close();
        m_locker.setProcessEnvironment(Environment(systemBus));
        m_locker.setProcessChannelMode(QProcess::MergedChannels);
        PrepareHelper(m_locker, ChildEnd::WithTheTestProcess);
        m_locker.start("xscreensaver", { "-no-splash", "-verbose" });
        m_started = m_locker.waitForStarted(5000);
    }
    ~Desk()
    {
        if (m_clock.state() != QProcess::NotRunning) {
            m_clock.kill();
            m_clock.waitForFinished(5000);
        }
        m_locker.terminate();
        if (!m_locker.waitForFinished(5000))
            m_locker.kill();
    }

    bool Started() const { return m_started; }

    void StartClock()
    {
        m_clock.setProcessEnvironment(m_locker.processEnvironment());
        m_clock.setProcessChannelMode(QProcess::ForwardedChannels);
        PrepareHelper(m_clock);
        m_clock.start(TAVORINE_EXECUTABLE, {});
    }
    QProcess& Clock() { return m_clock; }

    // Everything the locker and its helper have written so far.
    const QString& Log()
    {
        m_log += QString::fromLocal8Bit(m_locker.readAll());
        return m_log;
    }
    // The lines of the log that match a pattern, each from its start.
    int Lines(const QString& pattern)
    {
        QRegularExpression line("^" + pattern, QRegularExpression::MultilineOption);
        int count = 0;
        for (auto match = line.globalMatch(Log()); match.hasNext(); match.next())
            ++count;
        return count;
    }
    bool Blanked() { return Lines("xscreensaver: \\S+: blanking$") > 0; }

private:
    QProcessEnvironment Environment(const std::string& systemBus) const
    {
        QProcessEnvironment environment = m_display.Environment();
        environment.insert("HOME", m_home.path());
        environment.insert("XDG_CONFIG_HOME", m_home.path());
        environment.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromStdString(m_session.Address()));
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", QString::fromStdString(systemBus));
        return environment;
    }

    VirtualDisplay m_display { 800, 600 };
    PrivateSessionBus m_session;
    QTemporaryDir m_home;
    QProcess m_locker;
    QProcess m_clock;
    QString m_log;
    bool m_started { false };
};

class XScreenSaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string missing = MissingProgram({ "Xvfb", "xscreensaver" }); !missing.empty() || !QFile::exists(helperProgram))
            GTEST_SKIP() << "Xvfb and xscreensaver (with xscreensaver-systemd) are needed";
        ASSERT_FALSE(m_systemBus.Address().empty()) << m_systemBus.Error();
        ASSERT_TRUE(m_loginManager.IsServing());
    }

    // Stands in for the system bus, which the helper needs as well as the session bus.
    PrivateSessionBus m_systemBus;
    FakeLoginManager m_loginManager { m_systemBus.Address() };
};

const char* const helperRunning = "xscreensaver-systemd: \\S+: registered as \"org.freedesktop.ScreenSaver\"";
const char* const inhibited = "xscreensaver-systemd: \\S+: inhibited by \"Tavorine\" \\(\\S+\\) with \"Showing the clock full screen\"";
const char* const uninhibited = "xscreensaver-systemd: \\S+: uninhibited by \"Tavorine\"";

TEST_F(XScreenSaverTest, KeepsTheScreenOnPastTheLockersShortestIdleTimeAndReleasesItsInhibitionAtQuit)
{
    Desk control(m_systemBus.Address());
    Desk desk(m_systemBus.Address());
    ASSERT_TRUE(control.Started() && desk.Started()) << "Xvfb, a private bus or xscreensaver did not start";
    ASSERT_TRUE(RunEventsUntil([&] { return desk.Lines(helperRunning) == 1; }, 20s)) << desk.Log().toStdString();

    // The clock reports at its start and then at each whole multiple of 25 seconds on the
    // wall clock. Started 5 seconds after a multiple, it reports again 20 seconds after its
    // first report, which is the worst case for a helper that each message wakes: its
    // first heartbeat after the inhibition would then come 70 seconds after it.
    auto sinceMultiple = std::chrono::system_clock::now().time_since_epoch() % reportPeriod;
    auto startAt = std::chrono::system_clock::now() + (reportPeriod + 5s - sinceMultiple) % reportPeriod;
    RunEventsUntil([&] { return std::chrono::system_clock::now() >= startAt; }, reportPeriod + 1s);

    auto start = std::chrono::steady_clock::now();
    desk.StartClock();
    ASSERT_TRUE(desk.Clock().waitForStarted(5000));
    EXPECT_TRUE(RunEventsUntil([&] { return desk.Lines(inhibited) == 1; }, firstReport)) << desk.Log().toStdString();

    RunEventsUntil([&] { return desk.Blanked() || desk.Clock().state() == QProcess::NotRunning; },
        std::chrono::duration_cast<std::chrono::milliseconds>(clockRun - (std::chrono::steady_clock::now() - start)));
    EXPECT_FALSE(desk.Blanked()) << "the screen blanked while the clock ran:\n" << desk.Log().toStdString();
    ASSERT_EQ(desk.Clock().state(), QProcess::Running) << "the clock ended on its own";
    EXPECT_TRUE(control.Blanked())
        << "without the clock the screen never blanked, so this run proves nothing:\n" << control.Log().toStdString();
    EXPECT_EQ(desk.Lines(inhibited), 1) << "more than one inhibition was taken";

    desk.Clock().terminate();
    ASSERT_TRUE(RunEventsUntil([&] { return desk.Clock().state() == QProcess::NotRunning; }, 15s));
    EXPECT_EQ(desk.Clock().exitCode(), 0);
    EXPECT_TRUE(RunEventsUntil([&] { return desk.Lines(uninhibited) == 1; }, 5s)) << desk.Log().toStdString();
}

}
}
