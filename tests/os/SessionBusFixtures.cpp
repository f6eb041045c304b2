#include "SessionBusFixtures.h"
#include "support/ChildProcess.h"

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sys/prctl.h>
#include <unistd.h>

namespace tavorine::test {

namespace {

constexpr int startTimeoutMs = 10000;

// The default policy lets any client own any name and send anywhere. With full set, the per-user
// connection limit is 0, so the daemon turns every client away; otherwise 1000 leaves room.
QString BusConfiguration(const QString& socketPath, const QString& serviceFolder, bool full)
{
    return QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=%1</listen>
  <servicedir>%2</servicedir>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <limit name="max_connections_per_user">%3</limit>
</busconfig>
)")
        .arg(socketPath, serviceFolder, full ? "0" : "1000");
}

bool WriteFile(const QString& path, const QString& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content.toUtf8()) >= 0;
}

// Each FakeScreenSaver needs its own Qt connection name, because connectToBus with a name already
// in use hands back that connection instead of opening another; the first name is
// fake-screen-saver-1.
QString NextConnectionName()
{
    static int counter = 0;
    return QStringLiteral("fake-screen-saver-%1").arg(++counter);
}

}

PrivateSessionBus::PrivateSessionBus(const BusSetup& setup)
{
    if (!m_folder.isValid()) {
        m_error = "no temporary folder for the bus";
        return;
    }
    QString socket = setup.socketPath.empty() ? m_folder.filePath("bus") : QString::fromStdString(setup.socketPath);
    QString serviceFolder = m_folder.filePath("services");
    QString configPath = m_folder.filePath("session.conf");
    bool written = QDir().mkpath(serviceFolder) && WriteFile(configPath, BusConfiguration(socket, serviceFolder, setup.full));
    // Chaining on written stops writing after the first failure. Each service file starts
    // /bin/sleep, which never claims the name, so an activation shows only as a new process.
    for (const QString& service : setup.activatableServices) {
        written = written
            && WriteFile(serviceFolder + "/" + service + ".service",
                QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/sleep 10\n").arg(service));
    }
    if (!written) {
        m_error = "the bus configuration could not be written";
        return;
    }

    PrepareHelper(m_daemon, ChildEnd::WithTheTestProcess);
    m_daemon.start("dbus-daemon", { "--config-file=" + configPath, "--nofork", "--nopidfile", "--print-address" });
    if (!m_daemon.waitForStarted(startTimeoutMs)) {
        m_error = "dbus-daemon did not start: " + m_daemon.errorString().toStdString();
        return;
    }
    // The daemon prints its address once it listens.
    while (!m_daemon.canReadLine()) {
        // Output may come in pieces, so this waits until a whole line is buffered; each wait has
        // its own limit, and a timeout reports the daemon's error output.
        if (!m_daemon.waitForReadyRead(startTimeoutMs)) {
            m_error = "dbus-daemon printed no address: " + m_daemon.readAllStandardError().toStdString();
            return;
        }
    }
    m_address = m_daemon.readLine().trimmed().toStdString();
}

PrivateSessionBus::~PrivateSessionBus()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    // SIGKILL also ends a daemon that a test stopped with SIGSTOP; the wait afterwards reaps it.
    m_daemon.kill();
    m_daemon.waitForFinished(startTimeoutMs);
}

FakeScreenSaver::FakeScreenSaver(const std::string& busAddress, const QString& service, const QString& path, Offers offers)
    : m_service(service)
    , m_path(path)
    , m_offers(offers)
    , m_connectionName(NextConnectionName())
{
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(busAddress), m_connectionName);
    // IsServing is true only when the connection opened, the name was taken and the object
    // registered; a failed step skips the rest.
    m_serving = bus.isConnected() && bus.registerService(service) && bus.registerVirtualObject(path, this);
}

FakeScreenSaver::~FakeScreenSaver()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
}

void FakeScreenSaver::ReleaseName()
{
    QDBusConnection(m_connectionName).unregisterService(m_service);
}

QString FakeScreenSaver::introspect(const QString&) const
{
    // Ignores the path. ActivityReports advertises only SimulateUserActivity; IdleInhibition and
    // NoAnswer both advertise Inhibit(ss) returning a cookie, and UnInhibit(u).
    if (m_offers == Offers::ActivityReports)
        return QStringLiteral("<interface name=\"%1\"><method name=\"SimulateUserActivity\"/></interface>").arg(m_service);
    return QStringLiteral("<interface name=\"%1\"><method name=\"Inhibit\"><arg type=\"s\" direction=\"in\"/>"
                          "<arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
                          "<method name=\"UnInhibit\"><arg type=\"u\" direction=\"in\"/></method></interface>")
        .arg(m_service);
}

bool FakeScreenSaver::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    bool known = message.type() == QDBusMessage::MethodCallMessage && message.path() == m_path && message.interface() == m_service;
    const QString& member = message.member();
    QString signature = message.signature();
    // SimulateUserActivity and Inhibit are accepted under any offers, so a caller that tries the
    // wrong one is still counted and Answer replies; UnInhibit is accepted only under
    // IdleInhibition.
    bool expected = known
        && ((member == "SimulateUserActivity" && signature.isEmpty()) || (member == "Inhibit" && signature == "ss")
            || (member == "UnInhibit" && signature == "u" && m_offers == Offers::IdleInhibition));
    if (!expected) {
        // Recorded as "path interface.member(signature)", for example "/org/gnome/ScreenSaver
        // org.gnome.ScreenSaver.Lock()", and left unhandled by returning false.
        m_unexpected.push_back(message.path() + " " + message.interface() + "." + member + "(" + signature + ")");
        return false;
    }
    if (member == "SimulateUserActivity") {
        ++m_activityCalls;
        if (message.isReplyRequired())
            ++m_callsWantingReply;
    } else if (member == "Inhibit") {
        ++m_inhibitCalls;
        m_lastApplication = message.arguments().at(0).toString();
        m_lastReason = message.arguments().at(1).toString();
    } else {
        ++m_unInhibitCalls;
    }
    Answer(message, connection);
    return true;
}

void FakeScreenSaver::Answer(const QDBusMessage& message, const QDBusConnection& connection)
{
    // ActivityReports with SimulateUserActivity gives true == true, offered; ActivityReports with
    // Inhibit gives false == true, not offered; IdleInhibition with Inhibit gives false == false,
    // offered.
    bool offered = (message.member() == "SimulateUserActivity") == (m_offers == Offers::ActivityReports);
    if (!message.isReplyRequired() || m_offers == Offers::NoAnswer)
        return;
    if (!offered) {
        connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", "Not offered by this screen saver"));
        return;
    }
    if (message.member() == "Inhibit") {
        // Cookies start at 1 and grow with each Inhibit, so none repeats; MostHeld keeps the most
        // cookies held at once. An unknown cookie in UnInhibit is ignored but still answered.
        uint cookie = m_nextCookie++;
        m_held.insert(cookie);
        m_mostHeld = std::max(m_mostHeld, Held());
        connection.send(message.createReply(cookie));
        return;
    }
    if (message.member() == "UnInhibit")
        m_held.erase(message.arguments().at(0).toUInt());
    connection.send(message.createReply());
}

bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    QDeadlineTimer deadline(limit);
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    // Every 5 ms the loop quits once done() holds or the deadline has passed; between checks it
    // delivers queued events such as D-Bus messages.
    check.start(5);
    if (!done())
        loop.exec();
    return done();
}

void AdoptOrphanedDescendants()
{
    // Orphaned descendants are reparented to this process rather than to init, so they stay in the
    // tree that DescendantProcesses walks.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
}

std::set<pid_t> DescendantProcesses()
{
    std::multimap<pid_t, pid_t> childrenOf;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // The parent's id is the second field after the command name, which is in
        // parentheses and may itself hold spaces and parentheses.
        size_t afterName = line.rfind(')');
        if (afterName == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        // For the stat line "1234 (a) b) S 1200 ...", rfind finds the parenthesis before " S", and
        // the scan reads state S and parent 1200.
        if (std::sscanf(line.c_str() + afterName + 1, " %c %d", &state, &parent) == 2)
            childrenOf.emplace(parent, std::stoi(name));
    }
    std::set<pid_t> descendants;
    // Walks the tree depth first from this process; the insert check keeps any process from being
    // visited twice.
    std::vector<pid_t> toVisit { getpid() };
    while (!toVisit.empty()) {
        pid_t parent = toVisit.back();
        toVisit.pop_back();
        auto [first, last] = childrenOf.equal_range(parent);
        for (auto it = first; it != last; ++it) {
            if (descendants.insert(it->second).second)
                toVisit.push_back(it->second);
        }
    }
    return descendants;
}

}
