#include "VirtualDisplay.h"
#include "support/ChildProcess.h"
#include "support/PictureMatch.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The real program while the system's time zone changes under it. The clock runs in a
// mount namespace of its own, where a zone file is bound over /etc/localtime and later
// another over that one, as a change of the system's zone replaces the file; the
// machine's own zone is never touched.
namespace tavorine::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* ZoneFolder = "/usr/share/zoneinfo";

struct Zone {
    const char* name;
    int offsetSeconds; // East of UTC, all year round.
};
constexpr Zone Utc { "Etc/UTC", 0 };
constexpr Zone Kolkata { "Asia/Kolkata", 5 * 3600 + 30 * 60 };

QString ZoneFile(const Zone& zone)
{
    return QString("%1/%2").arg(ZoneFolder, zone.name);
}

// Where /etc/localtime links to a zone file, a file bound over it hides that zone file
// itself; so copies are bound, each change a new one.
QString ZoneCopy(const QTemporaryDir& folder, const Zone& zone, int change)
{
    QString copy = folder.filePath(QString("zone%1").arg(change));
    return QFile::copy(ZoneFile(zone), copy) ? copy : QString();
}

class TimeZoneTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::string missing = MissingProgram({ "Xvfb", "unshare", "nsenter", "mount" }); !missing.empty())
            GTEST_SKIP() << missing << " is needed";
        for (const Zone& zone : { Utc, Kolkata }) {
            if (!QFileInfo::exists(ZoneFile(zone)))
                GTEST_SKIP() << "tzdata is needed for " << ZoneFile(zone).toStdString();
        }
        if (!QFileInfo::exists("/etc/localtime"))
            GTEST_SKIP() << "/etc/localtime is needed as a place to bind a zone file over";
        if (QProcess::execute("unshare", { "-m", "--propagation", "private", "true" }) != 0)
            GTEST_SKIP() << "unshare -m --propagation private fails here: it needs root or CAP_SYS_ADMIN, and a root that is a mount point (not a chroot)";
        ASSERT_TRUE(m_display.Started()) << "Xvfb did not start";
        ASSERT_TRUE(m_config.isValid());
        ASSERT_TRUE(m_zones.isValid());
    }

    void TearDown() override
    {
        if (!m_clock)
            return;
        m_clock->terminate();
        if (!m_clock->waitForFinished(15000))
            m_clock->kill();
        m_clock->waitForFinished(5000);
    }

    // Starts the clock with TZ unset in a private mount namespace whose /etc/localtime is
    // the zone's file, and waits until its window is there.
    void StartClockIn(const Zone& zone)
    {
        m_clock = std::make_unique<QProcess>();
        QProcessEnvironment environment = m_display.Environment();
        environment.insert("XDG_CONFIG_HOME", m_config.path());
        environment.remove("TZ");
        m_clock->setProcessEnvironment(environment);
        m_clock->setProcessChannelMode(QProcess::ForwardedChannels);
        // unshare and the shell exec the clock, so the process id is the clock's own.
        QString file = ZoneCopy(m_zones, zone, m_changes++);
        ASSERT_FALSE(file.isEmpty()) << "no copy of " << zone.name;
        PrepareHelper(*m_clock);
        m_clock->start("unshare", { "-m", "--propagation", "private", "sh", "-c", "mount --bind \"$0\" /etc/localtime && exec \"$1\"", file, TAVORINE_EXECUTABLE });
        ASSERT_TRUE(m_clock->waitForStarted(5000));
        ASSERT_TRUE(WaitUntil([&] { return !m_display.FindWindow("Tavorine").isEmpty(); }, 20s)) << "the clock's window never appeared";
    }

    // Binds the zone's file over /etc/localtime in the clock's namespace alone.
    void ChangeZone(const Zone& zone)
    {
        QString file = ZoneCopy(m_zones, zone, m_changes++);
        ASSERT_FALSE(file.isEmpty()) << "no copy of " << zone.name;
        QString pid = QString::number(m_clock->processId());
        ASSERT_EQ(QProcess::execute("nsenter", { "-t", pid, "-m", "mount", "--bind", file, "/etc/localtime" }), 0);
    }

    // The hour and minute that the time cells show, "HH:MM"; a cell that shows no digit
    // gives "?". The default cells of 80 x 120 stand in the middle of the screen.
    std::string ShownTime() const
    {
        QImage screen = m_display.Screenshot();
        std::string shown;
        for (int cell : { 0, 1, 2, 3, 4 }) {
            if (cell == 2) {
                shown += ':';
                continue;
            }
            Match match = Recognise(screen, QRect(960 - 4 * 80 + cell * 80, 540 - 60, 80, 120), m_pictures);
            bool digit = match.difference < 3.0 && match.name.size() == 1;
            shown += digit ? match.name : std::string("?");
        }
        return shown;
    }

    // Whether the face shows the zone's time now; a minute may turn while the screen is read.
    bool ShowsTimeOf(const Zone& zone)
    {
        auto local = [&] { return QDateTime::currentDateTimeUtc().addSecs(zone.offsetSeconds).toString("HH:mm").toStdString(); };
        std::string before = local();
        m_lastShown = ShownTime();
        return m_lastShown == before || m_lastShown == local();
    }

    VirtualDisplay m_display { 1920, 1080 };
    QTemporaryDir m_config;
    QTemporaryDir m_zones;
    int m_changes { 0 };
    std::unique_ptr<QProcess> m_clock;
    std::vector<std::pair<std::string, QImage>> m_pictures { LoadClockPictures() };
    std::string m_lastShown;
};

TEST_F(TimeZoneTest, TheFaceFollowsTheSystemZoneWhileTheClockRuns)
{
    StartClockIn(Utc);
    ASSERT_TRUE(WaitUntil([&] { return ShowsTimeOf(Utc); }, 10s)) << "shown " << m_lastShown;

    // Each change is a new file over /etc/localtime, as timedatectl's new link is.
    for (const Zone& zone : { Kolkata, Utc }) {
        SCOPED_TRACE(zone.name);
        ChangeZone(zone);
        if (HasFatalFailure())
            return;
        EXPECT_TRUE(WaitUntil([&] { return ShowsTimeOf(zone); }, 10s)) << "shown " << m_lastShown;
    }
}

}
}
