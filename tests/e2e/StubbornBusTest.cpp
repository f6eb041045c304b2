#include "VirtualDisplay.h"
#include "XKeyboard.h"
#include "display/SettingsText.h"
#include "support/ChildProcess.h"
#include "support/NeverAcceptingSocket.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>
#include <vector>

// The real program with a session bus that hangs as a stuck bus daemon does: its socket
// listens, its backlog is full and nothing ever accepts. The end must still come at once,
// give the user their keyboard group back first, and take its signals on the main thread.
namespace tavorine::test {
namespace {

using namespace std::chrono_literals;

enum class QuitBy { Keys, Sigterm, Sigint };

void PrintTo(QuitBy quit, std::ostream* out)
{
    *out << (quit == QuitBy::Keys ? "EscapeThenReturn" : quit == QuitBy::Sigterm ? "Sigterm" : "Sigint");
}

std::string QuitName(const testing::TestParamInfo<QuitBy>& info)
{
    std::ostringstream name;
    PrintTo(info.param, &name);
    return name.str();
}

class StubbornBusTest : public testing::TestWithParam<QuitBy> {
protected:
    void SetUp() override
    {
        if (std::string missing = MissingProgram({ "Xvfb", "setxkbmap", "xdotool", "xprop" }); !missing.empty())
            GTEST_SKIP() << missing << " is needed";
        ASSERT_TRUE(m_display.Started()) << "Xvfb did not start";
        ASSERT_TRUE(m_folder.isValid());
        ASSERT_TRUE(m_bus.Full()) << "the bus socket's backlog could not be filled";
        ASSERT_NE(m_keyboard.Connection(), nullptr);
        // The user works in the Cyrillic group; the clock locks the Latin one, group 1.
        m_display.Run("setxkbmap", { "-display", m_display.Name(), "-layout", "ru,us" });
        m_keyboard.LockGroup(0);
        ASSERT_EQ(LockedGroup(), 0);
    }

    void TearDown() override
    {
        if (m_clock.state() != QProcess::NotRunning) {
            m_clock.kill();
            m_clock.waitForFinished(5000);
        }
    }

    int LockedGroup() const { return m_keyboard.LockedGroup(); }

    // Starts the clock on the stubborn bus and waits until it has the Latin group locked
    // and its first report is trying to reach the bus: the toolkit starts its bus thread
    // for the first connection, with Timer2's first Action, at most 25 seconds in.
    void StartClockAndWaitForItsBusThread()
    {
        QProcessEnvironment environment = m_display.Environment();
        environment.insert("XDG_CONFIG_HOME", m_folder.path());
        environment.insert("XDG_RUNTIME_DIR", m_folder.path());
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + m_socketPath);
        m_clock.setProcessEnvironment(environment);
        m_clock.setProcessChannelMode(QProcess::ForwardedChannels);
        PrepareHelper(m_clock);
        m_clock.start(TAVORINE_EXECUTABLE, {});
        ASSERT_TRUE(m_clock.waitForStarted(5000));
        ASSERT_TRUE(WaitUntil([&] { return LockedGroup() == 1; }, 20s)) << "locked: " << LockedGroup();
        ASSERT_TRUE(WaitUntil([&] { return !ThreadsNamed("QDBusConnection").empty(); }, 40s)) << "no report reached for the bus";
    }

    // The clock's threads (/proc/PID/task) with that name, or all of them for an empty name.
    std::vector<QString> ThreadsNamed(const QString& name) const
    {
        std::vector<QString> found;
        QDir tasks(QString("/proc/%1/task").arg(m_clock.processId()));
        for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile comm(tasks.filePath(task + "/comm"));
            if (comm.open(QIODevice::ReadOnly) && (name.isEmpty() || comm.readAll().trimmed() == name.toUtf8()))
                found.push_back(task);
        }
        return found;
    }

    // The signals that a thread of the clock blocks, from its SigBlk line.
    unsigned long long BlockedSignals(const QString& task) const
    {
        QFile status(QString("/proc/%1/task/%2/status").arg(m_clock.processId()).arg(task));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("SigBlk:"))
                return line.mid(7).trimmed().toULongLong(nullptr, 16);
        }
        return 0;
    }

    void Quit(QuitBy quit)
    {
        if (quit == QuitBy::Keys) {
            m_keyboard.Press(keys::escape);
            ASSERT_TRUE(WaitUntil([&] { return !m_display.FocusedDialog("確認").isEmpty(); }, 10s)) << "the quit question never took the keyboard";
            m_keyboard.Press(keys::enter);
        } else {
            ::kill(static_cast<pid_t>(m_clock.processId()), quit == QuitBy::Sigterm ? SIGTERM : SIGINT);
        }
    }

    // The end may wait for the bus's connect() and its greeting, two seconds each.
    void ExpectPromptEndWithZero()
    {
        EXPECT_TRUE(m_clock.waitForFinished(10000)) << "the clock did not end within ten seconds";
        EXPECT_EQ(m_clock.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(m_clock.exitCode(), 0);
    }

    VirtualDisplay m_display { 1024, 768 };
    QTemporaryDir m_folder;
    QString m_socketPath { m_folder.filePath("bus") };
    NeverAcceptingSocket m_bus { m_socketPath };
    QProcess m_clock;
    XKeyboard m_keyboard { m_display.Name() };
};

class StubbornBusEndTest : public StubbornBusTest { };

TEST_P(StubbornBusEndTest, TheClockEndsAtOnceWithTheUsersGroupBack)
{
    StartClockAndWaitForItsBusThread();
    Quit(GetParam());
    ExpectPromptEndWithZero();
    EXPECT_EQ(LockedGroup(), 0) << "the user's keyboard group was not given back";
    if (GetParam() == QuitBy::Keys) {
        // Esc as the first key after an opening without settings stores the opacity as 0.
        EXPECT_EQ(SettingsFileBytes(m_folder.path()), SettingsText({ "80", "120", "0" }));
    }
}

INSTANTIATE_TEST_SUITE_P(Quit, StubbornBusEndTest, testing::Values(QuitBy::Keys, QuitBy::Sigterm), QuitName);

class TerminationSignalTest : public StubbornBusTest { };

// A termination signal may go to any thread that does not block it; only the main
// thread, whose thread id is the process id, may take one.
TEST_P(TerminationSignalTest, OnlyTheMainThreadTakesItAndItEndsTheClockWithZero)
{
    StartClockAndWaitForItsBusThread();
    const unsigned long long termination = (1ULL << (SIGTERM - 1)) | (1ULL << (SIGINT - 1));
    std::vector<QString> threads = ThreadsNamed({});
    EXPECT_GE(threads.size(), 3U) << "the X event reader and the bus threads were expected";
    for (const QString& task : threads) {
        if (task.toLongLong() != m_clock.processId()) {
            EXPECT_EQ(BlockedSignals(task) & termination, termination) << "thread " << task.toStdString() << " can take the signals";
        }
    }
    Quit(GetParam());
    ExpectPromptEndWithZero();
    EXPECT_EQ(LockedGroup(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, TerminationSignalTest, testing::Values(QuitBy::Sigterm, QuitBy::Sigint), QuitName);

}
}
