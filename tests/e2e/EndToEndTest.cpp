#include "VirtualDisplay.h"
#include "display/SettingsText.h"
#include "support/ChildProcess.h"
#include "support/PictureMatch.h"

#include <QColor>
#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>


// The real program on a virtual X display, driven with real keys.
namespace tavorine::test {
namespace {

using namespace std::chrono_literals;

class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string missing = MissingProgram({ "Xvfb", "xdotool", "xprop" }); !missing.empty())
            GTEST_SKIP() << missing << " is needed";
        ASSERT_TRUE(m_display.Started()) << "Xvfb did not start";
        ASSERT_TRUE(m_config.isValid());
    }

    // Starts the clock and waits until its window is there and holds the keyboard.
    void StartClock()
    {
        LaunchClock();
        ASSERT_TRUE(WaitUntil([&] { return !m_display.FindWindow("Tavorine").isEmpty(); }, 20s)) << "the clock's window never appeared";
        m_window = m_display.FindWindow("Tavorine");
        ASSERT_TRUE(WaitUntil([&] { return m_display.FocusedWindow() == m_window; }, 10s)) << "the clock's window never took the keyboard";
        // The first second is shown at once; give the server a moment to draw it.
        m_clock->waitForFinished(1000);
    }

    void LaunchClock()
    {
        m_clock = std::make_unique<QProcess>();
        QProcessEnvironment environment = m_display.Environment();
        environment.insert("XDG_CONFIG_HOME", m_config.path());
        m_clock->setProcessEnvironment(environment);
        m_clock->setProcessChannelMode(QProcess::ForwardedChannels);
        PrepareHelper(*m_clock);
        m_clock->start(TAVORINE_EXECUTABLE, {});
        ASSERT_TRUE(m_clock->waitForStarted(5000));
    }

    int WaitForExit()
    {
        EXPECT_TRUE(m_clock->waitForFinished(15000)) << "the clock did not end";
        EXPECT_EQ(m_clock->exitStatus(), QProcess::NormalExit);
        return m_clock->exitCode();
    }

    // The id of the box with that title once it holds the keyboard, or an empty text.
    QString WaitForFocusedDialog(const QString& title)
    {
        QString box;
        WaitUntil([&] { return !(box = m_display.FocusedDialog(title)).isEmpty(); }, 10s);
        return box;
    }

    VirtualDisplay m_display { 1920, 1080 };
    QTemporaryDir m_config;
    std::unique_ptr<QProcess> m_clock;
    QString m_window;
};

TEST_F(EndToEndTest, TheClockCoversTheScreenNearlyBlackAndEndsCleanlyOnSigterm)
{
    StartClock();
    QString geometry = m_display.Run("xdotool", { "getwindowgeometry", m_window });
    EXPECT_TRUE(geometry.contains("Position: 0,0")) << geometry.toStdString();
    EXPECT_TRUE(geometry.contains("Geometry: 1920x1080")) << geometry.toStdString();

    QImage screen = m_display.Screenshot();
    ASSERT_EQ(screen.size(), QSize(1920, 1080));
    for (QPoint corner : { QPoint(0, 0), QPoint(1919, 0), QPoint(0, 1079), QPoint(1919, 1079) })
        EXPECT_EQ(QColor(screen.pixel(corner)), QColor(2, 0, 0)) << corner.x() << "," << corner.y();

    m_clock->terminate();
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_FALSE(QFile::exists(QDir(m_config.path()).filePath("Tavorine.plist"))) << "only a confirmed quit saves";
}

TEST_F(EndToEndTest, KeysResizeAndDimTheClockAndTheQuitStoresThemForTheNextStart)
{
    StartClock();
    m_display.Type({ "plus", "plus", "plus", "semicolon", "semicolon", "Escape" });
    ASSERT_FALSE(WaitForFocusedDialog("確認").isEmpty()) << "the quit question never took the keyboard";
    m_display.Type({ "Return" });
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_EQ(SettingsFileBytes(m_config.path()), SettingsText({ "104", "156", "90" }));

    StartClock();
    QDate today = QDate::currentDate();
    QImage screen = m_display.Screenshot();
    auto pictures = LoadClockPictures();
    // Cells of 104 x 156 centred on the 1920 x 1080 screen.
    for (int cell = 0; cell < 8; ++cell) {
        Match match = Recognise(screen, QRect(960 - 4 * 104 + cell * 104, 540 - 78, 104, 156), pictures);
        EXPECT_LT(match.difference, 3.0) << "time cell " << cell + 1 << " looks like " << match.name;
        bool separator = cell == 2 || cell == 5;
        EXPECT_EQ(match.name.rfind("colon", 0) == 0, separator) << "time cell " << cell + 1 << " shows " << match.name;
    }
    std::string date;
    for (int cell = 0; cell < 10; ++cell) {
        Match match = Recognise(screen, QRect(30 + 25 * cell, 20, 24, 36), pictures);
        date += match.name == "period" ? std::string(".") : match.name;
    }
    EXPECT_TRUE(date == today.toString("yyyy.MM.dd").toStdString() || date == QDate::currentDate().toString("yyyy.MM.dd").toStdString()) << date;

    QString opacity = m_display.Run("xprop", { "-id", m_window, "_NET_WM_WINDOW_OPACITY" });
    bool ok = false;
    double value = opacity.section('=', 1).trimmed().toDouble(&ok);
    ASSERT_TRUE(ok) << opacity.toStdString();
    EXPECT_NEAR(value / 0xFFFFFFFF, 0.9, 0.001);

    m_clock->terminate();
    EXPECT_EQ(WaitForExit(), 0);
}

// The id of the window that a window's WM_TRANSIENT_FOR names, 0 when it names none.
unsigned long TransientFor(const XDisplay& display, const QString& window)
{
    return display.Run("xprop", { "-id", window, "-notype", "WM_TRANSIENT_FOR" }).section('#', 1).trimmed().toULong(nullptr, 16);
}

// Window managers and compositors keep a dialog above the window that it is transient for
// and give it the keyboard; a box that names no window of the program's can open behind
// the full-screen clock. So every question names the clock's window, the same box again
// when it comes back, and the clock quits at the second question's OK.
class QuitQuestionTest : public EndToEndTest {
protected:
    void AskTwiceAndQuit()
    {
        for (int question = 1; question <= 2; ++question) {
            SCOPED_TRACE(question == 1 ? "the first question" : "the second question");
            m_display.Type({ "Escape" });
            QString box = WaitForFocusedDialog("確認");
            ASSERT_FALSE(box.isEmpty()) << "the quit question never took the keyboard";
            EXPECT_EQ(TransientFor(m_display, box), m_window.toULong());
            QString state = m_display.Run("xprop", { "-id", box, "-notype", "_NET_WM_STATE" });
            EXPECT_TRUE(state.contains("_NET_WM_STATE_MODAL")) << state.toStdString();
            m_display.Type({ question == 1 ? "Escape" : "Return" });
            if (question == 1) {
                ASSERT_TRUE(WaitUntil([&] { return m_display.FindWindow("確認").isEmpty(); }, 10s)) << "Cancel left the question open";
            }
        }
        EXPECT_EQ(WaitForExit(), 0);
    }
};

TEST_F(QuitQuestionTest, EveryQuitQuestionIsAModalDialogTransientForTheClocksWindow)
{
    StartClock();
    AskTwiceAndQuit();
}

// The load error's box comes before the window is there, and the same box comes back as
// the quit question.
TEST_F(QuitQuestionTest, AfterTheLoadErrorAtOpeningTheQuitQuestionIsTransientForTheClocksWindow)
{
    QDir config(m_config.path());
    ASSERT_TRUE(config.mkdir("Tavorine.plist"));
    LaunchClock();
    // The load error's box has the clock's title too: answer it, then find the window.
    ASSERT_FALSE(WaitForFocusedDialog("Tavorine").isEmpty()) << "the load error never took the keyboard";
    m_display.Type({ "Return" });
    auto onlyTheClocksWindow = [&] {
        QStringList windows = m_display.FindWindows("Tavorine");
        m_window = windows.size() == 1 && !m_display.IsDialog(windows.first()) ? windows.first() : QString();
        return !m_window.isEmpty();
    };
    ASSERT_TRUE(WaitUntil(onlyTheClocksWindow, 20s)) << "the load error stayed";
    // Room for the settings that the quit saves.
    ASSERT_TRUE(config.rmdir("Tavorine.plist"));
    AskTwiceAndQuit();
}

}
}
