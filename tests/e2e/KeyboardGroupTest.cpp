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
    // Two presses of the key that is ";" in a Latin layout take 100 down to 90.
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
    SetKeymap(keymap.layouts, keymap.userGroup);
    StartClock();
    EXPECT_TRUE(WaitUntil([&] { return LockedGroup() == keymap.latinGroup; }, 5s)) << "locked: " << LockedGroup();

    Press(semicolonKey);
    Press(semicolonKey);
    Press(escapeKey);
    ASSERT_TRUE(WaitUntil([&] { return HasFocus("確認"); }, 10s)) << "the quit question never took the keyboard";
    Press(returnKey);
    EXPECT_EQ(WaitForExit(), 0);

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

TEST_F(KeyboardGroupTest, ATerminationSignalGivesTheUsersGroupBackToo)
{
    for (int signal : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(signal);
        SetKeymap("ru,us", 0);
        StartClock();
        EXPECT_TRUE(WaitUntil([&] { return LockedGroup() == 1; }, 5s)) << "locked: " << LockedGroup();
        ::kill(static_cast<pid_t>(m_clock.processId()), signal);
        EXPECT_EQ(WaitForExit(), 0);
        EXPECT_EQ(LockedGroup(), 0);
    }
}

}
}
