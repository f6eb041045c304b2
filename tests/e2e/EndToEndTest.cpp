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

    // Starts the clock and waits until its window is there.
    void StartClock()
    {
        m_clock = std::make_unique<QProcess>();
        QProcessEnvironment environment = m_display.Environment();
        environment.insert("XDG_CONFIG_HOME", m_config.path());
        m_clock->setProcessEnvironment(environment);
        m_clock->setProcessChannelMode(QProcess::ForwardedChannels);
        PrepareHelper(*m_clock);
        m_clock->start(TAVORINE_EXECUTABLE, {});
        ASSERT_TRUE(m_clock->waitForStarted(5000));
        ASSERT_TRUE(WaitUntil([&] { return !m_display.FindWindow("Tavorine").isEmpty(); }, 20s)) << "the clock's window never appeared";
        m_window = m_display.FindWindow("Tavorine");
        // The first second is shown at once; give the server a moment to draw it.
        m_clock->waitForFinished(1000);
    }

    int WaitForExit()
    {
        EXPECT_TRUE(m_clock->waitForFinished(15000)) << "the clock did not end";
        EXPECT_EQ(m_clock->exitStatus(), QProcess::NormalExit);
        return m_clock->exitCode();
    }

    void Keys(const QStringList& keys)
    {
        for (const auto& key : keys)
            m_display.Run("xdotool", { "key", "--window", m_window, key });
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
    Keys({ "plus", "plus", "plus", "semicolon", "semicolon", "Escape" });
    ASSERT_TRUE(WaitUntil([&] { return !m_display.FindWindow("確認").isEmpty(); }, 10s)) << "the quit question never appeared";
    m_display.Run("xdotool", { "key", "--window", m_display.FindWindow("確認"), "Return" });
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

}
}
