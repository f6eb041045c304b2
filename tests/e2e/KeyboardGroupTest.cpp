#include "VirtualDisplay.h"
#include "display/SettingsText.h"

#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

// The real program on a virtual display whose keymap holds several layouts, one group
// each. Keys are pressed by key code through XTEST, so that the server reads them in the
// locked group as it does a real keyboard's; xdotool would lock group 0 around each key.
namespace tavorine::test {
namespace {

using namespace std::chrono_literals;

// The evdev key codes of the keys that the runs press.
constexpr int semicolonKey = 47;
constexpr int pKey = 33;
constexpr int escapeKey = 9;
constexpr int returnKey = 36;

class KeyboardGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string missing = MissingProgram({ "Xvfb", "setxkbmap", "xdotool", "xprop" }); !missing.empty())
            GTEST_SKIP() << missing << " is needed";
        ASSERT_TRUE(m_display.Started()) << "Xvfb did not start";
        ASSERT_TRUE(m_config.isValid());
        m_keyboard = XOpenDisplay(m_display.Name().toLocal8Bit().constData());
        ASSERT_NE(m_keyboard, nullptr);
    }

    void TearDown() override
    {
        if (m_keyboard)
            XCloseDisplay(m_keyboard);
    }

    // The user's layouts, with the group they work in locked.
    void SetKeymap(const char* layouts, int group)
    {
        m_display.Run("setxkbmap", { "-display", m_display.Name(), "-layout", layouts });
        XkbLockGroup(m_keyboard, XkbUseCoreKbd, group);
        XSync(m_keyboard, False);
        ASSERT_EQ(LockedGroup(), group) << layouts;
    }

    int LockedGroup() const
    {
        XkbStateRec state;
        return XkbGetState(m_keyboard, XkbUseCoreKbd, &state) == Success ? state.locked_group : -1;
    }

    // Starts the clock and waits until its window has the keyboard's focus.
    void StartClock()
    {
        QProcessEnvironment environment = m_display.Environment();
        environment.insert("XDG_CONFIG_HOME", m_config.path());
        m_clock.setProcessEnvironment(environment);
        m_clock.setProcessChannelMode(QProcess::ForwardedChannels);
        m_clock.start(TAVORINE_EXECUTABLE, {});
        ASSERT_TRUE(m_clock.waitForStarted(5000));
        ASSERT_TRUE(WaitUntil([&] { return HasFocus("Tavorine"); }, 20s)) << "the clock's window never took the keyboard";
    }

    bool HasFocus(const QString& title) const
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_keyboard, &focus, &revert);
        QString window = m_display.FindWindow(title);
        return !window.isEmpty() && focus == window.toULong();
    }

    void Press(int keycode)
    {
        XTestFakeKeyEvent(m_keyboard, keycode, True, CurrentTime);
        XTestFakeKeyEvent(m_keyboard, keycode, False, CurrentTime);
        XSync(m_keyboard, False);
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
        Press(escapeKey);
        ASSERT_TRUE(WaitUntil([&] { return HasFocus("確認"); }, 10s)) << "the quit question never took the keyboard";
        Press(returnKey);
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
    Display* m_keyboard { nullptr };
};

struct Keymap {
    const char* name;
    const char* layouts;
    int userGroup;
    // The group that the clock holds while it runs.
    int latinGroup;
    // The opacity saved at quit: 90 when the keys typed their Latin characters, 100 when
    // they typed none.
    const char* savedOpacity;
};

// Names the case by its layouts in the test's name.
void PrintTo(const Keymap& keymap, std::ostream* out)
{
    *out << keymap.layouts;
}

class KeyboardGroupOfKeymapTest : public KeyboardGroupTest, public ::testing::WithParamInterface<Keymap> { };

TEST_P(KeyboardGroupOfKeymapTest, TheOpacityKeyTypesInTheLatinGroupAndTheQuitGivesTheUsersGroupBack)
{
    const Keymap& keymap = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartClockOn(keymap.layouts, keymap.userGroup, keymap.latinGroup));

    // Two presses of the key that is ";" in a Latin layout take 100 down to 90.
    Press(semicolonKey);
    Press(semicolonKey);
    ASSERT_NO_FATAL_FAILURE(QuitWithOk());

    EXPECT_EQ(SettingsFileBytes(m_config.path()), SettingsText({ "80", "120", keymap.savedOpacity }));
    EXPECT_EQ(LockedGroup(), keymap.userGroup);
}

INSTANTIATE_TEST_SUITE_P(Keymaps, KeyboardGroupOfKeymapTest,
    ::testing::Values(Keymap { "LatinFirst", "us,ru", 1, 0, "90" }, Keymap { "LatinSecond", "ru,us", 0, 1, "90" },
        // Without a Latin layout the key stays a Cyrillic letter, which is no command.
        Keymap { "NoLatin", "ru,gr", 1, 0, "100" },
        // The user already types in a Latin layout, which the clock keeps: in the first
        // group the key would type a letter, not ";".
        Keymap { "GermanWithUsInUse", "de,us", 1, 1, "90" }, Keymap { "FrenchWithUsInUse", "fr,us", 1, 1, "90" }),
    [](const ::testing::TestParamInfo<Keymap>& info) { return std::string(info.param.name); });

class KeyboardGroupMovedTest : public KeyboardGroupTest, public ::testing::WithParamInterface<Keymap> { };

// A desktop that owns the layout (a Wayland compositor under XWayland) puts its own group
// back soon after the clock locks the Latin one. The keys still type what they type in
// the Latin group, and the group that the desktop chose stays at the end.
TEST_P(KeyboardGroupMovedTest, KeysTypeInTheHeldGroupAfterTheDesktopMovesTheGroup)
{
    const Keymap& keymap = GetParam();
    ASSERT_NO_FATAL_FAILURE(StartClockOn(keymap.layouts, keymap.userGroup, keymap.latinGroup));
    // Another client moves the group back; the keymap stays as it is.
    XkbLockGroup(m_keyboard, XkbUseCoreKbd, keymap.userGroup);
    XSync(m_keyboard, False);
    ASSERT_EQ(LockedGroup(), keymap.userGroup);

    // 100 down three steps to 85, then one up: only when both keys work is it 90.
    for (int key : { semicolonKey, semicolonKey, semicolonKey, pKey })
        Press(key);
    ASSERT_NO_FATAL_FAILURE(QuitWithOk());

    EXPECT_EQ(SettingsFileBytes(m_config.path()), SettingsText({ "80", "120", keymap.savedOpacity }));
    EXPECT_EQ(LockedGroup(), keymap.userGroup);
}

INSTANTIATE_TEST_SUITE_P(Keymaps, KeyboardGroupMovedTest,
    ::testing::Values(Keymap { "LatinSecond", "ru,us", 0, 1, "90" }, Keymap { "LatinFirst", "us,ru", 1, 0, "90" }),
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
