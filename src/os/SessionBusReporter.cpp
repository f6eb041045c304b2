#include "os/SessionBusReporter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <memory>
#include <utility>

namespace os {

namespace {

constexpr size_t maxPendingReports = 8;
constexpr int replyTimeoutMs = 2000;

const char* const busService = "org.freedesktop.DBus";
const char* const busPath = "/org/freedesktop/DBus";
const char* const inhibitService = "org.freedesktop.ScreenSaver";
// The idle-inhibition specification's path first, then the one that some desktops
// served before it and still serve alone.
const char* const inhibitPaths[] = { "/org/freedesktop/ScreenSaver", "/ScreenSaver" };

struct ScreenSaver {
    const char* service;
    const char* path;
};

// The screen savers told of activity; each service names its interface after itself.
constexpr ScreenSaver freedesktopActivity { "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver" };
constexpr ScreenSaver gnomeActivity { "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver" };

QDBusMessage MethodCall(const QString& service, const QString& path, const QString& interface, const QString& member)
{
    auto message = QDBusMessage::createMethodCall(service, path, interface, member);
    // Only a screen saver that already runs has a screen to keep on: the bus must not
    // start one for this.
    message.setAutoStartService(false);
    return message;
}

bool IsTimeout(const QDBusMessage& reply)
{
    return reply.type() == QDBusMessage::ErrorMessage && reply.errorName() == "org.freedesktop.DBus.Error.NoReply";
}

bool IsUnknownObject(const QDBusMessage& reply)
{
    QString error = reply.errorName();
    return error == "org.freedesktop.DBus.Error.UnknownObject" || error == "org.freedesktop.DBus.Error.UnknownMethod"
        || error == "org.freedesktop.DBus.Error.UnknownInterface";
}

// The toolkit keeps its connections by name, and a name that is still known gives back
// the connection opened under it. Each connection gets a name of its own, so that no
// reporter is ever handed another's connection, nor one that an earlier link closed.
QString NewConnectionName()
{
    static std::atomic<unsigned> opened { 0 };
    return QStringLiteral("tavorine-session-activity-%1").arg(++opened);
}

// The toolkit's own way onto a bus (connectToBus) cannot serve here: it waits without
// limit for a bus that does not answer, and it aborts the whole process when the bus
// turns the greeting down, as a bus does once the user has too many connections. So
// the connection is opened as one to a peer, and the reporter greets the bus itself,
// waiting a bounded time for the answer. The bus library's blocking connect() waits a
// bounded time as well, since the program limits every connect() of a local socket
// (LocalConnectLimit.cpp). A link whose reporter is ending by then does not greet the bus.
std::optional<QDBusConnection> ConnectToBus(const std::string& address, const std::atomic<bool>& ending)
{
    QString name = NewConnectionName();
    QDBusConnection bus = QDBusConnection::connectToPeer(QString::fromStdString(address), name);
    if (bus.isConnected() && !ending) {
        auto hello = MethodCall(busService, busPath, busService, "Hello");
        if (bus.call(hello, QDBus::Block, replyTimeoutMs).type() == QDBusMessage::ReplyMessage)
            return bus;
    }
    // A connection that failed stays known under its name until it is let go.
    QDBusConnection::disconnectFromPeer(name);
    return std::nullopt;
}

// The reporter thread's hold on one bus: its connection, and the inhibition taken on it.
class BusLink {
public:
    explicit BusLink(const std::atomic<bool>& ending)
        : m_ending(ending)
    {
    }
    ~BusLink() { Close(); }

    void Report(const std::string& address)
    {
        if (!m_bus || !m_bus->isConnected() || address != m_address) {
            Close();
            m_bus = ConnectToBus(address, m_ending);
            m_address = address;
        }
        if (!m_bus || m_ending)
            return;
        // GNOME's report goes first, so that a locker that keeps Inhibit waiting cannot
        // hold it up. The inhibition service is told of activity only while it holds no
        // inhibition of ours (the class comment says why), and not at all when waiting
        // for it has closed the connection.
        SendActivity(gnomeActivity);
        KeepInhibition();
        if (m_bus && !m_ending && !HoldsInhibition())
            SendActivity(freedesktopActivity);
    }

    bool HoldsInhibition() const { return m_inhibition && m_inhibition->cookie; }

    void Release()
    {
        if (HoldsInhibition() && m_bus) {
            auto unInhibit = MethodCall(m_inhibition->owner, m_inhibition->path, inhibitService, "UnInhibit");
            unInhibit << *m_inhibition->cookie;
            m_bus->call(unInhibit, QDBus::Block, replyTimeoutMs);
        }
        m_inhibition.reset();
    }

    // Closing the connection also ends every inhibition taken on it.
    void Close()
    {
        Release();
        if (!m_bus)
            return;
        QString name = m_bus->name();
        m_bus.reset();
        QDBusConnection::disconnectFromPeer(name);
    }

private:
    // What the current owner of the inhibition service gave: a cookie, or nothing when
    // it answered Inhibit with an error.
    struct Inhibition {
        QString owner;
        QString path;
        std::optional<uint> cookie;
    };

    void SendActivity(const ScreenSaver& screenSaver)
    {
        // send() marks the call as wanting no reply.
        m_bus->send(MethodCall(screenSaver.service, screenSaver.path, screenSaver.service, "SimulateUserActivity"));
    }

    // The unique name that owns the inhibition service, an empty text when none does, or
    // nothing when the bus did not say.
    std::optional<QString> InhibitServiceOwner()
    {
        auto getNameOwner = MethodCall(busService, busPath, busService, "GetNameOwner");
        getNameOwner << QString(inhibitService);
        QDBusMessage reply = m_bus->call(getNameOwner, QDBus::Block, replyTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == "s")
            return reply.arguments().front().toString();
        if (reply.errorName() == "org.freedesktop.DBus.Error.NameHasNoOwner")
            return QString();
        return std::nullopt;
    }

    void KeepInhibition()
    {
        std::optional<QString> owner = InhibitServiceOwner();
        if (!owner || m_ending)
            return;
        if (m_inhibition && m_inhibition->owner == *owner)
            return;
        // An owner that has gone may still run under its unique name: it is told first,
        // so that never two cookies are held.
        Release();
        if (owner->isEmpty())
            return;
        Inhibit(*owner);
    }

    void Inhibit(const QString& owner)
    {
        m_inhibition = Inhibition { owner, {}, {} };
        for (const char* path : inhibitPaths) {
            if (m_ending)
                return;
            auto inhibit = MethodCall(owner, path, inhibitService, "Inhibit");
            inhibit << QString(SessionBusReporter::ApplicationName) << QString(SessionBusReporter::InhibitReason);
            QDBusMessage reply = m_bus->call(inhibit, QDBus::Block, replyTimeoutMs);
            if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == "u") {
                m_inhibition->path = path;
                m_inhibition->cookie = reply.arguments().front().toUInt();
                return;
            }
            if (IsTimeout(reply)) {
                // The owner may still take the inhibition after the wait: closing the
                // connection ends it, and the next report starts afresh.
                Close();
                return;
            }
            if (!IsUnknownObject(reply))
                return;
        }
    }

    const std::atomic<bool>& m_ending;
    std::optional<QDBusConnection> m_bus;
    std::string m_address;
    std::optional<Inhibition> m_inhibition;
};

// Ended only by the toolkit's post routine, never by a static destructor: the thread
// must end while the toolkit's bus machinery still exists, which is no longer so once
// static objects are being destroyed, as they are when the toolkit ends the process
// itself. The bus then drops the inhibition with the closed connection.
SessionBusReporter* g_applicationReporter = nullptr;

void EndApplicationReporter()
{
    delete std::exchange(g_applicationReporter, nullptr);
}

}

SessionBusReporter::SessionBusReporter(Clock clock)
    : m_clock(std::move(clock))
    , m_worker([this] { Run(); })
{
}

SessionBusReporter::~SessionBusReporter()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_worker.join();
}

void SessionBusReporter::Report(std::string address)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_pending.size() >= maxPendingReports)
            return;
        m_pending.push_back(std::move(address));
    }
    m_wake.notify_one();
}

void SessionBusReporter::CheckClock()
{
    {
        std::lock_guard lock(m_mutex);
        m_clockCheckPending = true;
    }
    m_wake.notify_one();
}

bool SessionBusReporter::IsIdle()
{
    std::lock_guard lock(m_mutex);
    return !m_working && !m_clockCheckPending && m_pending.empty();
}

SessionBusReporter* SessionBusReporter::ForApplication()
{
    if (!QCoreApplication::instance())
        return nullptr;
    if (!g_applicationReporter) {
        g_applicationReporter = new SessionBusReporter();
        qAddPostRoutine(EndApplicationReporter);
    }
    return g_applicationReporter;
}

void SessionBusReporter::Run()
{
    BusLink link(m_stopping);
    std::chrono::steady_clock::time_point lastReport;
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        m_clockCheckPending = false;
        bool releaseDue = link.HoldsInhibition() && m_clock() - lastReport > ReleaseAfter;
        if (m_pending.empty() && !releaseDue) {
            if (link.HoldsInhibition())
                m_wake.wait_for(lock, lastReport + ReleaseAfter - m_clock() + std::chrono::milliseconds(1));
            else
                m_wake.wait(lock);
            continue;
        }
        std::optional<std::string> address;
        if (!m_pending.empty()) {
            address = std::move(m_pending.front());
            m_pending.pop_front();
        }
        m_working = true;
        lock.unlock();
        if (address) {
            link.Report(*address);
            lastReport = m_clock();
        } else {
            link.Release();
        }
        lock.lock();
        m_working = false;
    }
    lock.unlock();
    link.Close();
}

}
