#include "ClockProcess.h"
#include "VirtualDisplay.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// The real program where the machine works against it: no display, a display that goes
// away, a termination signal while a message box waits.
namespace tavorine::test {
namespace {

using namespace std::chrono_literals;

class HostileEnvironmentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string missing = MissingProgram({ "Xvfb", "xdotool", "xprop" }); !missing.empty())
            GTEST_SKIP() << missing << " is needed";
        ASSERT_TRUE(m_display.Started()) << "Xvfb did not start";
    }

    // The number of visible windows with exactly that title.
    int Windows(const QString& title) const
    {
        return m_display.FindWindows(title).size();
    }

    VirtualDisplay m_display { 1280, 1024 };
};

struct NoDisplayCase {
    const char* name;
    // Variables to set, then variables to remove; "$GONE" stands for the name of a display
    // whose server has ended.
    std::vector<std::pair<QString, QString>> set;
    std::vector<QString> unset;
    std::string line;
};

TEST_F(HostileEnvironmentTest, WithoutAUsableDisplayTheClockSaysWhichInOneLineAndEndsWithOne)
{
    QString gone = m_display.Name();
    m_display.Stop();
    const NoDisplayCase cases[] = {
        { "DISPLAY unset", {}, { "DISPLAY", "WAYLAND_DISPLAY" }, "Tavorine: cannot open the display: DISPLAY is not set" },
        { "a display whose server has gone", { { "DISPLAY", "$GONE" } }, {},
            "Tavorine: cannot open the display \"" + gone.toStdString() + "\"" },
        { "a display name that means nothing", { { "DISPLAY", "garbage" } }, {}, "Tavorine: cannot open the display \"garbage\"" },
        // A platform that Debian does not build for this toolkit (its Wayland platform is
        // installed where qt6-wayland is).
        { "a platform that is not installed", { { "QT_QPA_PLATFORM", "directfb" } }, {},
            "Tavorine: cannot open the display: the toolkit has no platform \"directfb\" (QT_QPA_PLATFORM=directfb)" },
        { "a Wayland display alone", { { "WAYLAND_DISPLAY", "wayland-7" } }, { "DISPLAY" },
            "Tavorine: cannot open the display: DISPLAY is not set, and the toolkit's X11 platform cannot use the Wayland "
            "display \"wayland-7\"" },
    };
    for (const NoDisplayCase& row : cases) {
        SCOPED_TRACE(row.name);
        QProcessEnvironment environment = m_display.Environment();
        for (const auto& [name, value] : row.set)
            environment.insert(name, value == "$GONE" ? gone : value);
        for (const QString& name : row.unset)
            environment.remove(name);
        ClockProcess clock(environment);
        ASSERT_TRUE(clock.Start());
        EXPECT_EQ(clock.WaitForExit(), 1) << "the clock crashed, hung or ended with another status";
        EXPECT_EQ(clock.ErrorLines(), std::vector<std::string> { row.line });
        EXPECT_TRUE(clock.Process().readAllStandardOutput().isEmpty());
        const auto everything = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        EXPECT_TRUE(clock.Work().entryList(everything).isEmpty()) << "a core dump or another file was left behind";
        EXPECT_TRUE(clock.Config().entryList(everything).isEmpty());
    }
}

TEST_F(HostileEnvironmentTest, WhenTheXServerGoesAwayTheClockEndsWithOneAndTheToolkitsOneMessage)
{
    ClockProcess clock(m_display.Environment());
    ASSERT_TRUE(clock.Start());
    ASSERT_TRUE(WaitUntil([&] { return Windows("Tavorine") == 1; }, 20s)) << "the clock's window never appeared";
    // Let the clock's timer and repaints run against the server before it goes.
    clock.Process().waitForFinished(1500);

    m_display.Stop();
    EXPECT_EQ(clock.WaitForExit(), 1) << "the clock crashed, hung or ended with another status";
    auto lines = clock.ErrorLines();
    ASSERT_EQ(lines.size(), 1U) << (lines.empty() ? "" : lines.back());
    EXPECT_EQ(lines[0].rfind("The X11 connection broke", 0), 0U) << lines[0];
    EXPECT_FALSE(QFileInfo::exists(clock.Config().filePath("Tavorine.plist")));
}

struct OpenBoxCase {
    const char* name;
    // Makes the box come: a settings folder that cannot be read, or keys to the clock.
    bool unreadableSettings;
    QString title;
    int signal;
};

TEST_F(HostileEnvironmentTest, ATerminationSignalClosesAnOpenBoxAndEndsTheClockWithZeroSavingNothing)
{
    const OpenBoxCase cases[] = {
        { "load error, SIGTERM", true, "Tavorine", SIGTERM },
        { "load error, SIGINT", true, "Tavorine", SIGINT },
        { "quit question, SIGTERM", false, "確認", SIGTERM },
        { "quit question, SIGINT", false, "確認", SIGINT },
    };
    for (const OpenBoxCase& row : cases) {
        SCOPED_TRACE(row.name);
        ClockProcess clock(m_display.Environment());
        QString settings = clock.Config().filePath("Tavorine.plist");
        if (row.unreadableSettings) {
            ASSERT_TRUE(clock.Config().mkdir("Tavorine.plist"));
        }
        ASSERT_TRUE(clock.Start());
        ASSERT_TRUE(WaitUntil([&] { return Windows("Tavorine") >= 1; }, 20s)) << "the clock's window never appeared";
        if (!row.unreadableSettings) {
            ASSERT_TRUE(WaitUntil([&] { return m_display.FocusedWindow() == m_display.FindWindow("Tavorine"); }, 10s))
                << "the clock's window never took the keyboard";
            m_display.Type({ "Escape" });
        }
        // The load error's box has the clock's title too, so its window is the second.
        int windows = row.unreadableSettings ? 2 : 1;
        ASSERT_TRUE(WaitUntil([&] { return Windows(row.title) == windows && (row.unreadableSettings || Windows("Tavorine") == 1); }, 20s))
            << "the box never appeared";

        ASSERT_EQ(::kill(static_cast<pid_t>(clock.Process().processId()), row.signal), 0);
        EXPECT_EQ(clock.WaitForExit(), 0) << "the clock did not end by itself with 0";
        QFileInfo saved(settings);
        EXPECT_EQ(saved.exists(), row.unreadableSettings) << "a box that was never answered saved the settings";
        EXPECT_EQ(saved.isDir(), row.unreadableSettings);
    }
}

// With no descriptor left for the signal file, a termination signal cannot end the clock
// in order; it must still end it, by the signal's own default action, rather than stay
// pending while only SIGKILL is left to the user.
TEST_F(HostileEnvironmentTest, WithoutASignalFileATerminationSignalStillEndsTheClock)
{
    for (int signal : { SIGTERM, SIGINT }) {
        SCOPED_TRACE(strsignal(signal));
        QProcessEnvironment environment = m_display.Environment();
        environment.insert("LD_PRELOAD", TAVORINE_NO_SIGNAL_FILE);
        // The sanitizers' runtime, where the clock has it, wants to be loaded first.
        environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        ClockProcess clock(environment);
        ASSERT_TRUE(clock.Start());
        ASSERT_TRUE(WaitUntil([&] { return Windows("Tavorine") == 1; }, 20s)) << "the clock's window never appeared";

        ASSERT_EQ(::kill(static_cast<pid_t>(clock.Process().processId()), signal), 0);
        ASSERT_TRUE(clock.Process().waitForFinished(20000)) << "the signal did not end the clock";
        EXPECT_EQ(clock.Process().exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(clock.Process().exitCode(), signal);
        EXPECT_EQ(clock.ErrorLines(), std::vector<std::string> { "Tavorine: cannot route termination signals: Too many open files" });
        EXPECT_FALSE(QFileInfo::exists(clock.Config().filePath("Tavorine.plist")));
    }
}

}
}
