#include "os/Carbon.h"
#include "os/KeyboardGroupLock.h"
#include "os/ToolkitDisplay.h"
#include "support/ChildProcess.h"

#include <QProcess>
#include <QStandardPaths>

#include <cstdlib>
#include <gtest/gtest.h>

// Last: Xlib's macros (None, Bool, Status) clash with names in the headers above.
#include <X11/XKBlib.h>

namespace {

// An Xvfb server of the test's own, whose keymap the test sets, reached on a connection of
// the test's own. The server picks a free display number itself (-displayfd), so tests
// running side by side never share one.
class KeyboardServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty() || QStandardPaths::findExecutable("setxkbmap").isEmpty())
            GTEST_SKIP() << "Xvfb and setxkbmap are needed";
        tavorine::test::PrepareHelper(m_server);
        m_server.start("Xvfb", { "-displayfd", "1", "-nolisten", "tcp", "-noreset", "-screen", "0", "320x240x24" });
        ASSERT_TRUE(m_server.waitForStarted(5000));
        while (!m_server.canReadLine() && m_server.waitForReadyRead(10000)) { }
        m_name = ":" + m_server.readLine().trimmed();
        m_display = XOpenDisplay(m_name.constData());
        ASSERT_NE(m_display, nullptr) << "Xvfb did not start";
    }

    void TearDown() override
    {
        if (m_display)
            XCloseDisplay(m_display);
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    // Gives the keyboard the layouts, one group each in this order, and locks a group as
    // the user's own.
    void SetKeymap(const char* layouts, int group)
    {
        ASSERT_EQ(QProcess::execute("setxkbmap", { "-display", m_name, "-layout", layouts }), 0) << layouts;
        LockGroup(group);
    }

    void LockGroup(int group)
    {
        XkbLockGroup(m_display, XkbUseCoreKbd, group);
        XSync(m_display, False);
        ASSERT_EQ(LockedGroup(), group);
    }

    int LockedGroup() const { return os::KeyboardGroupLock::LockedGroup(m_display); }

    QProcess m_server;
    QByteArray m_name;
    Display* m_display { nullptr };
};

using KeyScriptTest = KeyboardServer;
using KeyboardGroupLockTest = KeyboardServer;

// The tests run on the toolkit's offscreen platform: an X server is there, named by
// DISPLAY, but the program does not draw on it, so its keyboard is not the program's.
TEST_F(KeyScriptTest, DoesNothingWithoutAnXDisplay)
{
    ASSERT_EQ(os::ToolkitX11Display(), nullptr);
    setenv("DISPLAY", m_name.constData(), 1);
    SetKeymap("ru,us", 0);
    for (int32_t code : { os::smKeyRoman, 0, -1, 1 })
        os::KeyScript(code);
    XSync(m_display, False);
    EXPECT_EQ(LockedGroup(), 0);
    EXPECT_EQ(fw::KeyTranslator::Installed(), nullptr);
}

TEST_F(KeyboardGroupLockTest, LocksTheLatinGroupInUseOrElseTheFirstAndGivesBackTheGroupLockedBefore)
{
    struct Case {
        const char* layouts;
        int userGroup;
        int latinGroup;
    };
    const Case cases[] = {
        { "us", 0, 0 },
        { "us,ru", 1, 0 },
        { "ru,us", 0, 1 },
        { "ru,fr", 0, 1 },
        { "ru,gr,us", 1, 2 },
        // No Latin layout at all: the first group, as before.
        { "ru,gr", 1, 0 },
        // A Latin layout that the user types in is kept, wherever it stands.
        { "de,us", 1, 1 },
        { "fr,us", 1, 1 },
        { "ru,de,us", 2, 2 },
        { "ru,de,us", 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layouts << " from group " << c.userGroup);
        SetKeymap(c.layouts, c.userGroup);
        EXPECT_EQ(os::KeyboardGroupLock::LatinGroup(m_display, c.userGroup), c.latinGroup);
        {
            os::KeyboardGroupLock lock(m_display);
            EXPECT_EQ(LockedGroup(), c.latinGroup);
        }
        EXPECT_EQ(LockedGroup(), c.userGroup);
    }
}

// A desktop that owns the layout may lock its own Russian group again at any time; the
// keys are still read in the held Latin group, at the level that their modifiers select.
TEST_F(KeyboardGroupLockTest, TranslatesKeysInTheHeldGroupWhateverGroupIsLockedNow)
{
    struct Case {
        unsigned int keyCode;
        unsigned int modifiers;
        const char* text;
    };
    const Case cases[] = {
        { 47, 0, ";" },
        { 47, ShiftMask, ":" },
        { 33, 0, "p" },
        { 33, ShiftMask, "P" },
        { 33, LockMask, "P" },
        { 33, ControlMask, "\x10" },
        // The state names the group locked now, which is not the one read.
        { 33, XkbBuildCoreState(ShiftMask, 0), "P" },
        { 9, 0, "\x1b" },
        // Shift alone types nothing.
        { 50, ShiftMask, "" },
    };
    SetKeymap("ru,us", 0);
    os::KeyboardGroupLock lock(m_display);
    ASSERT_EQ(LockedGroup(), 1);
    LockGroup(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.keyCode << ", modifiers " << c.modifiers);
        EXPECT_EQ(lock.Translate(c.keyCode, c.modifiers), std::optional<fw::String>(c.text));
    }
    // No key has that code: the key is left to the toolkit.
    EXPECT_EQ(lock.Translate(3, 0), std::nullopt);
}

// Each key is read in the group that its state names when that group types Latin
// letters, else in a Latin group of the keymap as it is when the key comes: the held one
// while it still is Latin, else the first. Without any, the state's own group.
TEST_F(KeyboardGroupLockTest, ReadsEachKeyInTheGroupOfItsStateWhenLatinElseInALatinGroupOfTheKeymapNow)
{
    struct Case {
        const char* layouts;
        int userGroup;
        // Loaded after the lock is made; nullptr keeps the layouts.
        const char* layoutsNow;
        int stateGroup;
        unsigned int keyCode;
        const char* text;
    };
    const Case cases[] = {
        // A German group held from a stale start, and the user on US.
        { "de,us", 0, nullptr, 1, 47, ";" },
        { "de,us", 0, nullptr, 0, 47, "ö" },
        { "us,de", 0, nullptr, 1, 35, "+" },
        { "us,de", 0, nullptr, 0, 35, "]" },
        // Reordered: the held group number is now the Russian one.
        { "ru,us", 0, "us,ru", 0, 47, ";" },
        { "ru,us", 0, "us,ru", 1, 47, ";" },
        // A Latin layout added behind two others.
        { "ru,gr", 0, "ru,gr,us", 0, 47, ";" },
        { "ru,gr", 0, "ru,gr,us", 1, 33, "p" },
        // No Latin layout at all: the key types what the state's group types.
        { "ru,gr", 1, nullptr, 1, 33, "π" },
        { "ru,gr", 1, nullptr, 0, 33, "з" },
        // Two Latin layouts behind a Russian one: the held German one before US.
        { "ru,de,us", 0, nullptr, 0, 47, "ö" },
        { "ru,de,us", 0, nullptr, 2, 47, ";" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layouts << " then " << (c.layoutsNow ? c.layoutsNow : "the same") << ", state group "
                                        << c.stateGroup << ", key " << c.keyCode);
        SetKeymap(c.layouts, c.userGroup);
        os::KeyboardGroupLock lock(m_display);
        if (c.layoutsNow)
            SetKeymap(c.layoutsNow, c.stateGroup);
        EXPECT_EQ(lock.Translate(c.keyCode, XkbBuildCoreState(0, c.stateGroup)), fw::String::FromUtf8(c.text));
    }
}

TEST_F(KeyboardGroupLockTest, UninstallsItsTranslationWhenItEnds)
{
    SetKeymap("ru,us", 0);
    {
        os::KeyboardGroupLock lock(m_display);
        fw::KeyTranslator::Install(&lock);
    }
    EXPECT_EQ(fw::KeyTranslator::Installed(), nullptr);
}

TEST_F(KeyboardGroupLockTest, LeavesAGroupThatTheUserChoseWhileItHeld)
{
    SetKeymap("ru,us,gr", 2);
    {
        os::KeyboardGroupLock lock(m_display);
        ASSERT_EQ(LockedGroup(), 1);
        LockGroup(0);
    }
    EXPECT_EQ(LockedGroup(), 0);
}

TEST_F(KeyboardGroupLockTest, RelockFollowsANewKeymapAndStillGivesBackTheFirstGroup)
{
    SetKeymap("us,ru", 1);
    {
        os::KeyboardGroupLock lock(m_display);
        ASSERT_EQ(LockedGroup(), 0);
        // The user loads other layouts; the locked group number stays, now a Cyrillic one.
        SetKeymap("ru,gr,us", 0);
        lock.Relock();
        EXPECT_EQ(LockedGroup(), 2);
    }
    EXPECT_EQ(LockedGroup(), 1);
}

}
