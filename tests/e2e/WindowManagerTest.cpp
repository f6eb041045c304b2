#include "VirtualDisplay.h"
#include "display/SettingsText.h"
#include "support/ChildProcess.h"

#include <QColor>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <vector>

#include <X11/Xlib.h>

// The real program under a real window manager, Openbox, which follows the freedesktop.org
// window manager hints as the common desktops do: the window must be made full screen and
// given the keyboard, and the quit question must come up above it with the keyboard. With
// a compositing manager as well, the window's opacity must show. Keys go through XTEST to
// whichever window the manager has focused.
namespace tavorine::test {
namespace {

using namespace std::chrono_literals;

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string missing = MissingProgram({ "Xvfb", "xdotool", "xprop", "openbox" }); !missing.empty())
            GTEST_SKIP() << missing << " is needed";
        ASSERT_TRUE(m_display.Started()) << "Xvfb did not start";
        ASSERT_TRUE(m_config.isValid());
        m_manager.setProcessEnvironment(m_display.Environment());
        // Its only words are about the Debian menu, which the test does not use.
        m_manager.setStandardOutputFile(QProcess::nullDevice());
        m_manager.setStandardErrorFile(QProcess::nullDevice());
        PrepareHelper(m_manager, ChildEnd::WithTheTestProcess);
        m_manager.start("openbox", { "--sm-disable" });
        ASSERT_TRUE(m_manager.waitForStarted(5000));
        ASSERT_TRUE(WaitUntil([&] { return RootProperty("_NET_SUPPORTING_WM_CHECK") != 0; }, 10s)) << "openbox did not take the screen";
    }

    void TearDown() override
    {
        if (m_clock.state() != QProcess::NotRunning) {
            m_clock.kill();
            m_clock.waitForFinished(5000);
        }
        for (QProcess* helper : { &m_compositor, &m_manager }) {
            helper->terminate();
            helper->waitForFinished(5000);
        }
    }

    // Starts xcompmgr, which draws each window with its opacity over what lies below.
    void StartCompositor()
    {
        m_compositor.setProcessEnvironment(m_display.Environment());
        m_compositor.setProcessChannelMode(QProcess::ForwardedChannels);
        PrepareHelper(m_compositor, ChildEnd::WithTheTestProcess);
        m_compositor.start("xcompmgr", {});
        ASSERT_TRUE(m_compositor.waitForStarted(5000));
        ASSERT_TRUE(WaitUntil([&] { return CompositorRuns(); }, 10s)) << "xcompmgr did not take the screen";
    }

    // Starts the clock and waits until the manager has given its window the keyboard; gives
    // the window, or 0 when it never appeared.
    unsigned long StartClock()
    {
        QProcessEnvironment environment = m_display.Environment();
        environment.insert("XDG_CONFIG_HOME", m_config.path());
        m_clock.setProcessEnvironment(environment);
        m_clock.setProcessChannelMode(QProcess::ForwardedChannels);
        PrepareHelper(m_clock);
        m_clock.start(TAVORINE_EXECUTABLE, {});
        if (!WaitUntil([&] { return WindowTitled("Tavorine") != 0; }, 20s)) {
            ADD_FAILURE() << "the clock's window never appeared";
            return 0;
        }
        unsigned long clock = WindowTitled("Tavorine");
        EXPECT_TRUE(WaitUntil([&] { return RootProperty("_NET_ACTIVE_WINDOW") == clock; }, 10s)) << "the clock never got the keyboard";
        return clock;
    }

    // A compositing manager owns the selection _NET_WM_CM_S0 of the screen it draws.
    bool CompositorRuns() const
    {
        Display* display = XOpenDisplay(m_display.Name().toLocal8Bit().constData());
        if (!display)
            return false;
        bool owned = XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False)) != None;
        XCloseDisplay(display);
        return owned;
    }

    // The colour of one pixel of the screen.
    QColor Pixel(QPoint place) const { return m_display.Screenshot().pixelColor(place); }

    // A window-valued property of the root window, 0 when it is not set.
    unsigned long RootProperty(const char* name) const
    {
        QString value = m_display.Run("xprop", { "-root", "-notype", name });
        return value.section('#', 1).trimmed().toULong(nullptr, 16);
    }
    // The managed windows, bottom to top.
    std::vector<unsigned long> Stacking() const
    {
        std::vector<unsigned long> windows;
        QString list = m_display.Run("xprop", { "-root", "-notype", "_NET_CLIENT_LIST_STACKING" }).section('#', 1);
        for (const QString& window : list.split(',', Qt::SkipEmptyParts))
            windows.push_back(window.trimmed().toULong(nullptr, 16));
        return windows;
    }
    // A window found by its title, 0 when there is none.
    unsigned long WindowTitled(const QString& title) const { return m_display.FindWindow(title).toULong(); }

    VirtualDisplay m_display { 1024, 768 };
    QTemporaryDir m_config;
    QProcess m_manager;
    QProcess m_compositor;
    QProcess m_clock;
};

TEST_F(WindowManagerTest, TheClockFillsTheScreenWithTheKeyboardAndItsQuestionComesUpAboveIt)
{
    unsigned long clock = StartClock();
    ASSERT_NE(clock, 0UL);
    QString state = m_display.Run("xprop", { "-id", QString::number(clock), "_NET_WM_STATE" });
    EXPECT_TRUE(state.contains("_NET_WM_STATE_FULLSCREEN")) << state.toStdString();
    QString geometry = m_display.Run("xdotool", { "getwindowgeometry", QString::number(clock) });
    EXPECT_TRUE(geometry.contains("Position: 0,0")) << geometry.toStdString();
    EXPECT_TRUE(geometry.contains("Geometry: 1024x768")) << geometry.toStdString();

    m_display.Type({ "plus", "Escape" });
    ASSERT_TRUE(WaitUntil([&] { return WindowTitled("確認") != 0; }, 10s)) << "the quit question never appeared";
    unsigned long question = WindowTitled("確認");
    EXPECT_TRUE(WaitUntil([&] { return RootProperty("_NET_ACTIVE_WINDOW") == question; }, 10s)) << "the question never got the keyboard";
    std::vector<unsigned long> stacking = Stacking();
    auto clockPlace = std::find(stacking.begin(), stacking.end(), clock);
    auto questionPlace = std::find(stacking.begin(), stacking.end(), question);
    ASSERT_NE(clockPlace, stacking.end());
    ASSERT_NE(questionPlace, stacking.end());
    EXPECT_GT(questionPlace, clockPlace) << "the question is below the full-screen clock";

    m_display.Type({ "Return" });
    ASSERT_TRUE(m_clock.waitForFinished(15000)) << "the clock did not end";
    EXPECT_EQ(m_clock.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_clock.exitCode(), 0);
    EXPECT_EQ(SettingsFileBytes(m_config.path()), SettingsText({ "88", "132", "100" }));
}

// A compositing manager draws the window with the opacity that the keys set, so that the
// desktop shows through it.
TEST_F(WindowManagerTest, UnderACompositorTheOpacityKeysLetTheDesktopShowThrough)
{
    if (!Installed("xcompmgr"))
        GTEST_SKIP() << "xcompmgr is needed";
    StartCompositor();
    // A corner of the screen that no cell and no text covers.
    const QPoint corner(4, 700);
    QColor backdrop = Pixel(corner);
    ASSERT_GT(backdrop.lightness(), 40) << "a desktop as dark as the clock would show no blend";
    ASSERT_TRUE(StartClock() != 0);

    auto near = [](QColor seen, double red, double green, double blue) {
        return std::abs(seen.red() - red) <= 3 && std::abs(seen.green() - green) <= 3 && std::abs(seen.blue() - blue) <= 3;
    };
    EXPECT_TRUE(WaitUntil([&] { return near(Pixel(corner), 2, 0, 0); }, 10s)) << "the opaque clock does not hide the desktop";

    // Nine steps of 5 % down from 100 %.
    for (int step = 0; step < 9; ++step)
        m_display.Type({ "semicolon" });
    const double shown = 0.55;
    auto blend = [&](int clock, int below) { return shown * clock + (1 - shown) * below; };
    EXPECT_TRUE(WaitUntil([&] {
        return near(Pixel(corner), blend(2, backdrop.red()), blend(0, backdrop.green()), blend(0, backdrop.blue()));
    }, 10s)) << "seen " << Pixel(corner).name().toStdString() << " over " << backdrop.name().toStdString();

    m_clock.terminate();
    EXPECT_TRUE(m_clock.waitForFinished(15000));
    EXPECT_EQ(m_clock.exitCode(), 0);
}

}
}
