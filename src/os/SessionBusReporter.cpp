#include "os/SessionBusReporter.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <memory>

namespace os {

namespace {

constexpr size_t maxPendingReports = 8;
constexpr int greetingTimeoutMs = 2000;
const char* const connectionName = "tavorine-session-activity";

struct ScreenSaver {
    const char* service;
    const char* path;
};

// Each service names its interface after itself.
constexpr ScreenSaver screenSavers[] = {
    { "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver" },
    { "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver" },
};

// The toolkit's own way onto a bus (connectToBus) cannot serve here: it waits without
// limit for a bus that does not answer, and it aborts the whole process when the bus
// turns the greeting down, as a bus does once the user has too many connections. So
// the connection is opened as one to a peer, and the reporter greets the bus itself,
// waiting a bounded time for the answer.
std::optional<QDBusConnection> ConnectToBus(const std::string& address)
{
    QDBusConnection bus = QDBusConnection::connectToPeer(QString::fromStdString(address), connectionName);
    if (bus.isConnected()) {
        auto hello = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "Hello");
        if (bus.call(hello, QDBus::Block, greetingTimeoutMs).type() == QDBusMessage::ReplyMessage)
            return bus;
    }
    QDBusConnection::disconnectFromPeer(connectionName);
    return std::nullopt;
}

void Disconnect(std::optional<QDBusConnection>& bus)
{
    if (!bus)
        return;
    bus.reset();
    QDBusConnection::disconnectFromPeer(connectionName);
}

void SendActivity(const QDBusConnection& bus)
{
    for (const ScreenSaver& screenSaver : screenSavers) {
        auto message = QDBusMessage::createMethodCall(screenSaver.service, screenSaver.path, screenSaver.service, "SimulateUserActivity");
        // Only a screen saver that already runs has a screen to keep on; the bus must not
        // start one for this. send() marks the call as wanting no reply.
        message.setAutoStartService(false);
        bus.send(message);
    }
}

std::unique_ptr<SessionBusReporter>& ApplicationReporter()
{
    static std::unique_ptr<SessionBusReporter> reporter;
    return reporter;
}

void EndApplicationReporter()
{
    ApplicationReporter().reset();
}

}

SessionBusReporter::SessionBusReporter()
    : m_worker([this] { Run(); })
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

SessionBusReporter* SessionBusReporter::ForApplication()
{
    if (!QCoreApplication::instance())
        return nullptr;
    auto& reporter = ApplicationReporter();
    if (!reporter) {
        reporter = std::make_unique<SessionBusReporter>();
        // The thread must end while the toolkit's bus machinery still exists, which is
        // no longer so once static objects are being destroyed.
        qAddPostRoutine(EndApplicationReporter);
    }
    return reporter.get();
}

std::optional<std::string> SessionBusReporter::NextReport()
{
    std::unique_lock lock(m_mutex);
    m_wake.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
    if (m_stopping)
        return std::nullopt;
    std::string address = std::move(m_pending.front());
    m_pending.pop_front();
    return address;
}

void SessionBusReporter::Run()
{
    std::optional<QDBusConnection> bus;
    std::string busAddress;
    while (std::optional<std::string> address = NextReport()) {
        if (!bus || !bus->isConnected() || *address != busAddress) {
            Disconnect(bus);
            bus = ConnectToBus(*address);
            busAddress = std::move(*address);
        }
        if (bus)
            SendActivity(*bus);
    }
    Disconnect(bus);
}

}
