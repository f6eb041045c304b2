#include "VirtualDisplay.h"
#include "XKeyboard.h"
#include "display/SettingsText.h"
#include "support/ChildProcess.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <bitset>
#include <csignal>
#include <string>
#include <vector>
#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

// The real program on a virtual display whose keymap holds several layouts, one group
// each, with keys pressed by key code in the locked group (XKeyboard).
namespace tavorine::test {
namespace {

using namespace std::chrono_literals;

class KeyboardGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string missing = MissingProgram({ "Xvfb", "setxkbmap", "xdotool", "xprop" }); !missing.empty())
            GTEST_SKIP() << missing << " is needed";
        ASSERT_TRUE(m_display.Started()) << "Xvfb did not start";
        ASSERT_TRUE(m_config.isValid());
        ASSERT_NE(m_keyboard.Connection(), nullptr);
    }

    // The user's layouts, with the group they work in locked.
    void SetKeymap(const char* layouts, int group)
    {
        m_display.Run("setxkbmap", { "-display", m_display.Name(), "-layout", layouts });
        m_keyboard.LockGroup(group);
        ASSERT_EQ(LockedGroup(), group) << layouts;
    }

    int LockedGroup() const { return m_keyboard.LockedGroup(); }
    void Press(int keyCode) { m_keyboard.Press(keyCode); }

    // Starts the clock and waits until its window has the keyboard's focus.
    void StartClock()
    {
        QProcessEnvironment environment = m_display.Environment();
        environment.insert("XDG_CONFIG_HOME", m_config.path());
        m_clock.setProcessEnvironment(environment);
        m_clock.setProcessChannelMode(QProcess::ForwardedChannels);
        PrepareHelper(m_clock);
        m_clock.start(TAVORINE_EXECUTABLE, {});
        ASSERT_TRUE(m_clock.waitForStarted(5000));
        ASSERT_TRUE(WaitUntil([&] { return m_display.FocusedWindow() == m_display.FindWindow("Tavorine"); }, 20s))
            << "the clock's window never took the keyboard";
    }

    // Starts the clock on the user's layouts and waits until it holds the Latin group.
    void StartClockOn(const char* layouts, int userGroup, int latinGroup)
    {
        SetKeymap(layouts, userGroup);
        StartClock();
        ASSERT_TRUE(WaitUntil([&] { return LockedGroup() == latinGroup; }, 5s)) << "locked: " << LockedGroup();
    }

    // Esc, then OK to the quit question: the clock saves its settings and ends.
    void QuitWithOk()
    {
        Press(keys::escape);
        ASSERT_TRUE(WaitUntil([&] { return !m_display.FocusedDialog("確認").isEmpty(); }, 10s)) << "the quit question never took the keyboard";
        Press(keys::enter);
        EXPECT_EQ(WaitForExit(), 0);
    }

    int WaitForExit()
    {
        EXPECT_TRUE(m_clock.waitForFinished(15000)) << "the clock did not end";
        EXPECT_EQ(m_clock.exitStatus(), QProcess::NormalExit);
        return m_clock.exitCode();
    }

    VirtualDisplay m_display { 1280, 800 };
    QTemporaryDir m_config;
    QProcess m_clock;
    XKeyboard m_keyboard { m_display.Name() };
};

struct Keymap {
    const char* name;
    const char* layouts;
    // The group locked when the clock starts.
    int userGroup;
    // The group that the clock holds once its window is up.
    int heldGroup;
    // What the desktop does then, if anything: lock a group (-1: none), as a compositor
    // does when it gives the window the keyboard or the user switches layouts, after it
    // loads other layouts (nullptr: none).
    const char* newLayouts;
    int movedGroup;
    std::vector<int> keys;
    // The cell width, height and opacity saved at quit: opacity 90 after two ";", or three
    // ";" and one "p", when they typed their Latin characters, 100 when they typed none.
    std::vector<std::string> saved;
};

// Names the case by its layouts in the test's name.
void PrintTo(const Keymap& keymap, std::ostream* out)
{
    *out << keymap.layouts;
}

const std::vector<int> twoDown { keys::semicolon, keys::semicolon };
const std::vector<int> threeDownOneUp { keys::semicolon, keys::semicolon, keys::semicolon, keys::p };
const std::vector<std::string> ninety { "80", "120", "90" };
const std::vector<std::string> unchanged { "80", "120", "100" };

class KeyboardGroupOfKeymapTest : public KeyboardGroupTest, public ::testing::WithParamInterface<Keymap> { };

// Each key types what it types in the group that the keyboard has when it is pressed, when
// that group types Latin letters; else in a Latin group of the keymap as it is then. The
// quit leaves the group that the user chose last.
TEST_P(KeyboardGroupOfKeymapTest, KeysTypeInTheGroupInUseWhenLatinElseInALatinOneAndTheQuitLeavesTheUsersGroup)
{
    const Keymap& keymap = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartClockOn(keymap.layouts, keymap.userGroup, keymap.heldGroup));
    if (keymap.newLayouts)
        ASSERT_NO_FATAL_FAILURE(SetKeymap(keymap.newLayouts, keymap.movedGroup));
    else if (keymap.movedGroup >= 0)
        m_keyboard.LockGroup(keymap.movedGroup);
    bool moved = keymap.movedGroup >= 0;
    ASSERT_EQ(LockedGroup(), moved ? keymap.movedGroup : keymap.heldGroup);

    for (int key : keymap.keys)
        Press(key);
    ASSERT_NO_FATAL_FAILURE(QuitWithOk());

    EXPECT_EQ(SettingsFileBytes(m_config.path()), SettingsText(keymap.saved));
    EXPECT_EQ(LockedGroup(), moved ? keymap.movedGroup : keymap.userGroup);
}

INSTANTIATE_TEST_SUITE_P(Keymaps, KeyboardGroupOfKeymapTest,
    ::testing::Values(Keymap { "LatinFirst", "us,ru", 1, 0, nullptr, -1, twoDown, ninety },
        Keymap { "LatinSecond", "ru,us", 0, 1, nullptr, -1, twoDown, ninety },
        // Without a Latin layout the key stays a Cyrillic letter, which is no command.
        Keymap { "NoLatin", "ru,gr", 1, 0, nullptr, -1, twoDown, unchanged },
        // The user already types in a Latin layout, which the clock keeps: in the first
        // group the key would type a letter, not ";".
        Keymap { "GermanWithUsInUse", "de,us", 1, 1, nullptr, -1, twoDown, ninety },
        Keymap { "FrenchWithUsInUse", "fr,us", 1, 1, nullptr, -1, twoDown, ninety },
        // A desktop that owns the layout (a Wayland compositor running the X server) puts
        // its Russian group back soon after the clock locks the Latin one.
        Keymap { "LatinSecondMovedBackToRussian", "ru,us", 0, 1, nullptr, 0, threeDownOneUp, ninety },
        Keymap { "LatinFirstMovedBackToRussian", "us,ru", 1, 0, nullptr, 1, threeDownOneUp, ninety },
        // The X server learns the compositor's group only as the window takes the keyboard:
        // the clock starts on a stale Latin group and keeps it, and the user's own comes
        // after. In German ";" is the letter "ö"; in US layouts the key of the German "+"
        // is "]".
        Keymap { "GermanStaleUsInUse", "de,us", 0, 0, nullptr, 1, twoDown, ninety },
        Keymap { "UsStaleGermanInUse", "us,de", 0, 0, nullptr, 1, { keys::bracketright }, { "88", "132", "100" } },
        // The layouts change while the clock runs: reordered with the user on the Latin
        // one, or a Latin one added behind two others while the user stays on the first.
        Keymap { "ReorderedToLatinFirst", "ru,us", 0, 1, "us,ru", 0, twoDown, ninety },
        Keymap { "LatinAddedBehindTwoOthers", "ru,gr", 0, 0, "ru,gr,us", 0, twoDown, ninety }),
    [](const ::testing::TestParamInfo<Keymap>& info) { return std::string(info.param.name); });

// The same under a real Wayland compositor, Weston, whose keyboard is the virtual
// display's: it runs the clock's X server (Xwayland) and gives it its own layout group
// whenever it gives a window the keyboard or the modifiers change. Keys go through XTEST
// to the compositor, which passes them on.
class CompositorKeyboardTest : public KeyboardGroupTest {
protected:
    void SetUp() override
    {
        KeyboardGroupTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (std::string missing = MissingProgram({ "weston", "Xwayland" }); !missing.empty())
            GTEST_SKIP() << missing << " is needed";
        ASSERT_TRUE(m_runtime.isValid());
    }

    void TearDown() override
    {
        if (m_clock.state() != QProcess::NotRunning) {
            m_clock.kill();
            m_clock.waitForFinished(5000);
        }
        if (m_xwayland)
            XCloseDisplay(m_xwayland);
        m_compositor.terminate();
        m_compositor.waitForFinished(5000);
        KeyboardGroupTest::TearDown();
    }

    // Starts Weston on the virtual display, which takes its keymap from there, and opens a
    // connection to its X server, which Weston starts for the first X client.
    void StartCompositor()
    {
        QProcessEnvironment environment = m_display.Environment();
        environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
        environment.insert("XDG_CONFIG_HOME", m_runtime.path());
        m_compositor.setProcessEnvironment(environment);
        m_compositor.setStandardOutputFile(QProcess::nullDevice());
        m_compositor.setStandardErrorFile(QProcess::nullDevice());
        PrepareHelper(m_compositor, ChildEnd::WithTheTestProcess);
        m_compositor.start("weston", { "--backend=x11-backend.so", "--use-pixman", "--xwayland", "--socket=tavorine-test",
                                         "--width=1024", "--height=700", "--log=" + m_runtime.filePath("weston.log") });
        ASSERT_TRUE(m_compositor.waitForStarted(5000));
        ASSERT_TRUE(WaitUntil([&] { return !XwaylandName().isEmpty(); }, 20s)) << "Weston did not start its X server";
        m_xwayland = XOpenDisplay(XwaylandName().toLocal8Bit().constData());
        ASSERT_NE(m_xwayland, nullptr) << "Weston's X server did not start";
        XkbSelectEventDetails(m_xwayland, XkbUseCoreKbd, XkbStateNotify, XkbGroupLockMask, XkbGroupLockMask);
        XSync(m_xwayland, False);
    }

    // The display that Weston's X server listens on, as its log names it.
    QString XwaylandName() const
    {
        QFile log(m_runtime.filePath("weston.log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression listening("xserver listening on display (:[0-9]+)");
        QRegularExpressionMatch match = listening.match(QString::fromUtf8(log.readAll()));
        return match.hasMatch() ? match.captured(1) : QString();
    }

    void StartClockOnCompositor()
    {
        QProcessEnvironment environment = m_display.Environment();
        environment.insert("DISPLAY", XwaylandName());
        environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
        environment.insert("XDG_CONFIG_HOME", m_config.path());
        environment.remove("WAYLAND_DISPLAY");
        m_clock.setProcessEnvironment(environment);
        m_clock.setProcessChannelMode(QProcess::ForwardedChannels);
        PrepareHelper(m_clock);
        m_clock.start(TAVORINE_EXECUTABLE, {});
        ASSERT_TRUE(m_clock.waitForStarted(5000));
    }

    // Reads the group changes of Weston's X server that have come; true once one of them
    // locked that group.
    bool SawGroupLocked(int group)
    {
        while (XPending(m_xwayland)) {
            XEvent event;
            XNextEvent(m_xwayland, &event);
            auto& state = reinterpret_cast<XkbEvent&>(event).state;
            if (state.xkb_type == XkbStateNotify)
                m_groupsLocked.set(state.locked_group);
        }
        return m_groupsLocked.test(group);
    }

    // The X tools run against Weston's X server.
    XDisplay Xwayland() const { return XDisplay(XwaylandName()); }

    // Keys go to the window under the pointer of a display without a window manager.
    void PointAtCompositor()
    {
        XTestFakeMotionEvent(m_keyboard.Connection(), 0, 500, 300, CurrentTime);
        XSync(m_keyboard.Connection(), False);
    }

    QTemporaryDir m_runtime;
    QProcess m_compositor;
    Display* m_xwayland { nullptr };
    std::bitset<XkbNumKbdGroups> m_groupsLocked;
};

class CompositorKeyboardOfKeymapTest : public CompositorKeyboardTest, public ::testing::WithParamInterface<Keymap> { };

// The user's group is Weston's, which its X server learns only as a window takes the
// keyboard or the modifiers change: it puts a Russian group back after the clock locks
// its Latin one, and it comes after the clock has taken a stale Latin group as the user's.
TEST_P(CompositorKeyboardOfKeymapTest, KeysTypeInTheGroupInUseWhenLatinElseInALatinOne)
{
    const Keymap& keymap = GetParam();
    SetKeymap(keymap.layouts, keymap.userGroup);
    ASSERT_NO_FATAL_FAILURE(StartCompositor());
    ASSERT_NO_FATAL_FAILURE(StartClockOnCompositor());
    if (keymap.heldGroup != keymap.userGroup)
        ASSERT_TRUE(WaitUntil([&] { return SawGroupLocked(keymap.heldGroup); }, 20s)) << "the clock never held the Latin group";
    ASSERT_TRUE(WaitUntil([&] { return Xwayland().FocusedWindow() == Xwayland().FindWindow("Tavorine"); }, 20s))
        << "the clock's window never took the keyboard";

    // Weston gives its group with every change of the modifiers too; the window's taking
    // the keyboard may have come before the clock's lock or after it.
    PointAtCompositor();
    Press(keys::shift);
    ASSERT_TRUE(WaitUntil([&] { return XKeyboard::LockedGroup(m_xwayland) == keymap.userGroup; }, 10s))
        << "Weston never gave its own group";
    for (int key : keymap.keys)
        Press(key);
    Press(keys::escape);
    ASSERT_TRUE(WaitUntil([&] { return !Xwayland().FocusedDialog("確認").isEmpty(); }, 10s)) << "the quit question never took the keyboard";
    Press(keys::enter);
    EXPECT_EQ(WaitForExit(), 0);

    EXPECT_EQ(SettingsFileBytes(m_config.path()), SettingsText(keymap.saved));
    EXPECT_EQ(XKeyboard::LockedGroup(m_xwayland), keymap.userGroup);
}

// Only the layouts, the user's group, the group that the clock holds when it differs,
// and the keys count here.
INSTANTIATE_TEST_SUITE_P(Keymaps, CompositorKeyboardOfKeymapTest,
    ::testing::Values(Keymap { "RussianPutBack", "ru,us", 0, 1, nullptr, -1, threeDownOneUp, ninety },
        Keymap { "GermanStaleUsInUse", "de,us", 1, 1, nullptr, -1, twoDown, ninety },
        Keymap { "UsStaleGermanInUse", "us,de", 1, 1, nullptr, -1, { keys::bracketright }, { "88", "132", "100" } }),
    [](const ::testing::TestParamInfo<Keymap>& info) { return std::string(info.param.name); });

TEST_F(KeyboardGroupTest, ATerminationSignalGivesTheUsersGroupBackToo)
{
    for (int signal : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(signal);
        ASSERT_NO_FATAL_FAILURE(StartClockOn("ru,us", 0, 1));
        ::kill(static_cast<pid_t>(m_clock.processId()), signal);
        EXPECT_EQ(WaitForExit(), 0);
        EXPECT_EQ(LockedGroup(), 0);
    }
}

}
}
