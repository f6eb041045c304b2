#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

namespace tavorine::test {

struct BusSetup {
    // Where the bus listens; empty for a socket in a folder of the bus's own.
    std::string socketPath {};
    // Services that the bus starts on demand, each as a process that sleeps ten seconds.
    QStringList activatableServices {};
    // A bus that has no room for any client: it turns every greeting down.
    bool full { false };
};

// A session bus of the test's own: a dbus-daemon with a configuration that needs no
// system files, killed with the object (and by the kernel should the test process die
// first).
class PrivateSessionBus {
public:
    explicit PrivateSessionBus(const BusSetup& setup = {});
    ~PrivateSessionBus();

    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // The bus's D-Bus address, empty when the daemon did not start; Error() then says why.
    const std::string& Address() const { return m_address; }
    const std::string& Error() const { return m_error; }
    pid_t Pid() const { return static_cast<pid_t>(m_daemon.processId()); }

private:
    QTemporaryDir m_folder;
    QProcess m_daemon;
    std::string m_address;
    std::string m_error;
};

// What a stand-in screen saver offers on its object.
enum class Offers {
    // SimulateUserActivity alone, as the older screen savers do; Inhibit is answered
    // with UnknownMethod.
    ActivityReports,
    // Inhibit and UnInhibit alone, as the freedesktop.org idle-inhibition specification
    // has them and most lockers serve them; SimulateUserActivity is answered with
    // UnknownMethod when the caller wants a reply.
    IdleInhibition,
    // Calls are taken and never answered, as by a locker that hangs.
    NoAnswer,
};

// A stand-in for a desktop's screen saver: owns a service name on a bus and counts the
// calls that reach its object under its own interface. Every other message that reaches
// it is kept as unexpected.
class FakeScreenSaver : public QDBusVirtualObject {
public:
    FakeScreenSaver(const std::string& busAddress, const QString& service, const QString& path, Offers offers = Offers::ActivityReports);
    ~FakeScreenSaver() override;

    // False when the name or the object could not be registered.
    bool IsServing() const { return m_serving; }
    // Gives the service name up while the connection stays open, so that another
    // connection can take it.
    void ReleaseName();

    int ActivityCalls() const { return m_activityCalls; }
    // Calls of SimulateUserActivity that asked for a reply.
    int CallsWantingReply() const { return m_callsWantingReply; }
    int InhibitCalls() const { return m_inhibitCalls; }
    int UnInhibitCalls() const { return m_unInhibitCalls; }
    // The inhibitions given and not yet ended, and the most held at any one time.
    int Held() const { return static_cast<int>(m_held.size()); }
    int MostHeld() const { return m_mostHeld; }
    // The application name and reason of the last Inhibit call.
    const QString& LastApplication() const { return m_lastApplication; }
    const QString& LastReason() const { return m_lastReason; }
    const std::vector<QString>& Unexpected() const { return m_unexpected; }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    void Answer(const QDBusMessage& message, const QDBusConnection& connection);

    QString m_service;
    QString m_path;
    Offers m_offers;
    QString m_connectionName;
    bool m_serving { false };
    int m_activityCalls { 0 };
    int m_callsWantingReply { 0 };
    int m_inhibitCalls { 0 };
    int m_unInhibitCalls { 0 };
    uint m_nextCookie { 1 };
    std::set<uint> m_held;
    int m_mostHeld { 0 };
    QString m_lastApplication;
    QString m_lastReason;
    std::vector<QString> m_unexpected;
};

// Runs the event loop until done() holds, checking every few milliseconds, for at most
// limit; gives done().
bool RunEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));

// Makes this process adopt the processes that its children leave behind, so that a
// daemon started on its behalf stays among its descendants.
void AdoptOrphanedDescendants();

// The ids of the processes descending from this one.
std::set<pid_t> DescendantProcesses();

}
