#include "ClockProcess.h"
#include "VirtualDisplay.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <optional>
#include <unistd.h>
#include <utility>
#include <vector>

// The real program in the sessions of today's Linux desktops: Wayland sessions, where X11
// programs run through XWayland, and X11 sessions whose environment names Wayland. The
// clock must run on the X11 platform there, whatever toolkit plugins are installed (Debian's
// qt6-wayland among them), and say nothing on standard error.
namespace tavorine::test {
namespace {

using namespace std::chrono_literals;

// The clock started in an environment in which it chooses its platform itself.
std::unique_ptr<ClockProcess> StartClock(QProcessEnvironment environment)
{
    environment.remove("QT_QPA_PLATFORM");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    auto clock = std::make_unique<ClockProcess>(environment);
    EXPECT_TRUE(clock->Start());
    return clock;
}

struct SessionCase {
    const char* name;
    std::vector<std::pair<QString, QString>> set;
};

class X11SessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string missing = MissingProgram({ "Xvfb", "xdotool", "xprop" }); !missing.empty())
            GTEST_SKIP() << missing << " is needed";
        ASSERT_TRUE(m_display.Started()) << "Xvfb did not start";
    }

    VirtualDisplay m_display { 1024, 768 };
};

// Where a Wayland session's variables reach an X11 program (a Wayland display that is gone,
// a session type inherited from the login), the toolkit would try its Wayland platform
// first and warn on every start, whether its plugin is installed or not.
TEST_F(X11SessionTest, WhateverTheSessionSaysTheClockOpensOnTheXDisplayAndWarnsOfNothing)
{
    const SessionCase cases[] = {
        { "an X11 session", { { "XDG_SESSION_TYPE", "x11" } } },
        { "a Wayland display that is not there", { { "WAYLAND_DISPLAY", "wayland-tavorine-absent" } } },
        { "a Wayland session type", { { "XDG_SESSION_TYPE", "wayland" } } },
        { "GNOME on Wayland",
            { { "XDG_SESSION_TYPE", "wayland" }, { "XDG_CURRENT_DESKTOP", "GNOME" }, { "WAYLAND_DISPLAY", "wayland-tavorine-absent" } } },
    };
    for (const SessionCase& row : cases) {
        SCOPED_TRACE(row.name);
        QProcessEnvironment environment = m_display.Environment();
        for (const auto& [name, value] : row.set)
            environment.insert(name, value);
        auto clock = StartClock(environment);
        EXPECT_TRUE(WaitUntil([&] { return !m_display.FindWindow("Tavorine").isEmpty(); }, 20s)) << "no window on the X display";
        clock->Process().terminate();
        EXPECT_EQ(clock->WaitForExit(), 0);
        EXPECT_EQ(clock->ErrorLines(), std::vector<std::string> {});
    }
}

// weston with its headless backend and XWayland, in a runtime folder of its own. weston
// starts XWayland when the first X client connects, and names its X display in its log.
class WestonSession {
public:
    WestonSession()
    {
        m_socket = QString("wayland-tavorine-%1").arg(getpid());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        m_weston.setProcessEnvironment(environment);
        m_weston.setStandardOutputFile(QProcess::nullDevice());
        m_weston.setStandardErrorFile(QProcess::nullDevice());
        PrepareHelper(m_weston, ChildEnd::WithTheTestProcess);
        // No idle time: the compositor must not fade the screen out during a run.
        m_weston.start("weston", { "--backend=headless-backend.so", "--xwayland", "--socket=" + m_socket, "--idle-time=0",
                                     "--log=" + LogPath() });
        if (!m_weston.waitForStarted(5000))
            return;
        static const QRegularExpression listening("xserver listening on display (:[0-9]+)");
        WaitUntil([&] {
            QFile log(LogPath());
            if (!log.open(QIODevice::ReadOnly))
                return false;
            QRegularExpressionMatch match = listening.match(QString::fromUtf8(log.readAll()));
            if (match.hasMatch())
                m_display = XDisplay(match.captured(1));
            return match.hasMatch() || m_weston.state() == QProcess::NotRunning;
        }, 20s);
    }

    ~WestonSession()
    {
        if (m_weston.state() == QProcess::NotRunning)
            return;
        m_weston.terminate();
        if (!m_weston.waitForFinished(5000))
            m_weston.kill();
        m_weston.waitForFinished(2000);
    }

    bool Started() const { return m_weston.state() == QProcess::Running && !m_display.Name().isEmpty(); }
    std::string Log() const
    {
        QFile log(LogPath());
        return log.open(QIODevice::ReadOnly) ? log.readAll().toStdString() : std::string();
    }
    const XDisplay& Display() const { return m_display; }

    // A program in the Wayland session, as a user's desktop starts it.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment environment = m_display.Environment();
        // A path, since the program has a runtime folder of its own.
        environment.insert("WAYLAND_DISPLAY", QDir(m_runtime.path()).filePath(m_socket));
        environment.insert("XDG_SESSION_TYPE", "wayland");
        return environment;
    }

private:
    QString LogPath() const { return QDir(m_runtime.path()).filePath("weston.log"); }

    QTemporaryDir m_runtime;
    QString m_socket;
    QProcess m_weston;
    XDisplay m_display;
};

class WaylandSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string missing = MissingProgram({ "weston", "Xwayland", "xdotool", "xprop" }); !missing.empty())
            GTEST_SKIP() << missing << " is needed";
        QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + "/platforms/libqwayland-generic.so";
        if (!QFile::exists(plugin))
            GTEST_SKIP() << "qt6-wayland is needed: the toolkit's Wayland plugin is what would take the clock off X11";
        m_session = std::make_unique<WestonSession>();
        ASSERT_TRUE(m_session->Started()) << "weston did not start with XWayland:\n" << m_session->Log();
    }

    // The window's opacity, 1 when the property is not set.
    double Opacity(const QString& window) const
    {
        QString value = m_session->Display().Run("xprop", { "-id", window, "-notype", "_NET_WM_WINDOW_OPACITY" });
        bool set = false;
        double opacity = value.section('=', 1).trimmed().toDouble(&set);
        return set ? opacity / 0xFFFFFFFF : 1.0;
    }

    std::unique_ptr<WestonSession> m_session;
};

// The toolkit's Wayland plugin would make the clock a native Wayland window, on which the
// opacity keys do nothing and the quit question opens hidden and without the keyboard.
TEST_F(WaylandSessionTest, TheClockRunsOnXWaylandWhereItsKeysAndItsQuestionWork)
{
    const XDisplay& display = m_session->Display();
    auto clock = StartClock(m_session->Environment());
    ASSERT_TRUE(WaitUntil([&] { return !display.FindWindow("Tavorine").isEmpty(); }, 20s))
        << "the clock's window is not on XWayland's display";
    QString window = display.FindWindow("Tavorine");

    display.Run("xdotool", { "key", "--window", window, "semicolon" });
    EXPECT_TRUE(WaitUntil([&] { return std::abs(Opacity(window) - 0.95) < 0.001; }, 10s)) << "the opacity is " << Opacity(window);

    display.Run("xdotool", { "key", "--window", window, "Escape" });
    // Weston's headless seat gives no X window the focus, so xdotool sends a key's press
    // and release both as events to the window, the toolkit hands them to that window, and
    // the box takes its key as soon as it shows.
    ASSERT_TRUE(WaitUntil([&] { return !display.FindWindow("確認").isEmpty(); }, 10s)) << "the quit question never appeared";
    QString question = display.FindWindow("確認");
    QString owner = display.Run("xprop", { "-id", question, "-notype", "WM_TRANSIENT_FOR" }).section('#', 1).trimmed();
    EXPECT_EQ(owner.toULong(nullptr, 16), window.toULong());
    display.Run("xdotool", { "key", "--window", question, "Return" });
    EXPECT_EQ(clock->WaitForExit(), 0);
    EXPECT_EQ(clock->ErrorLines(), std::vector<std::string> {});
    EXPECT_TRUE(QFile::exists(clock->Config().filePath("Tavorine.plist"))) << "OK did not save the settings";
}

// With neither an X display nor the user's choice of platform, the clock does not open a
// native Wayland window that it cannot run well in: it says why it cannot start.
TEST_F(WaylandSessionTest, WithoutAnXDisplayTheClockSaysSoRatherThanOpenAWaylandWindow)
{
    QProcessEnvironment environment = m_session->Environment();
    environment.remove("DISPLAY");
    QString socket = environment.value("WAYLAND_DISPLAY");
    auto clock = StartClock(environment);
    EXPECT_EQ(clock->WaitForExit(), 1);
    EXPECT_EQ(clock->ErrorLines(), std::vector<std::string> { "Tavorine: cannot open the display: DISPLAY is not set, and the "
                                                              "toolkit's X11 platform cannot use the Wayland display \""
            + socket.toStdString() + "\"" });
}

}
}
