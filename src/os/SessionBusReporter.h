#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace os {

// Tells the desktop's screen saver on a session bus that the user is active, and keeps
// it from blanking the screen while reports come.
//
// At each report, on the bus that the report names:
// - The idle inhibition of the freedesktop.org idle-inhibition specification, which the
//   common lockers serve and most of them need, since they ignore SimulateUserActivity:
//   the first report asks the current owner of org.freedesktop.ScreenSaver for
//   Inhibit(ApplicationName, InhibitReason) at /org/freedesktop/ScreenSaver (then at
//   /ScreenSaver, where some desktops serve it) and keeps the cookie of its reply. A
//   locker honours an inhibition only while the connection that took it stays open, so
//   the connection is kept. Each later report renews it: it asks the bus who owns the
//   name (GetNameOwner) and keeps the inhibition while that owner is the one that gave
//   the cookie; after the service restarts or changes owner, it takes the inhibition
//   anew from the new owner. One cookie at most is ever held. An owner that answers
//   Inhibit with an error is not asked again until the name changes owner.
// - SimulateUserActivity, without a reply, to org.gnome.ScreenSaver at
//   /org/gnome/ScreenSaver, and to org.freedesktop.ScreenSaver at
//   /org/freedesktop/ScreenSaver unless that service holds the inhibition: the older
//   screen savers count it as input. A locker that holds the inhibition needs no more,
//   and there a report does harm: xscreensaver's bus helper, woken by each message that
//   it gets, waits its whole 50-second heartbeat again, so with a report every 25
//   seconds its heartbeats came 75 seconds apart and a screen set to blank after one
//   minute blanked. Neither service is started for it.
// - When no report has come for longer than ReleaseAfter, or when the reporter ends,
//   UnInhibit with the cookie releases the inhibition.
//
// The bus work runs on a thread of the reporter's own, and a report never waits for it:
// connecting can stall on a bus daemon that does not answer. Connecting to the bus's
// socket waits two seconds at most in the program (LocalConnectLimit.cpp), each call
// that waits for a reply two seconds at most, and a report that is under way when the
// reporter ends stops after its current step, so the end waits at most for that step and
// the UnInhibit: about four seconds.
// Only the unix: entries of an address are ever used, and nothing is started.
class SessionBusReporter {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Reports stop counting after twice the clock's 25-second period and a margin.
    static constexpr std::chrono::seconds ReleaseAfter { 60 };
    static constexpr const char* ApplicationName = "Tavorine";
    static constexpr const char* InhibitReason = "Showing the clock full screen";

    // The reporter measures the time since the last report on clock: the program's
    // reporter uses the steady clock, and tests a clock of their own.
    explicit SessionBusReporter(Clock clock = std::chrono::steady_clock::now);
    // Drops the reports not sent yet, releases the inhibition, closes the connection and
    // ends the thread.
    ~SessionBusReporter();

    SessionBusReporter(const SessionBusReporter&) = delete;
    SessionBusReporter& operator=(const SessionBusReporter&) = delete;

    // Queues one report for the bus at a D-Bus address. While the bus holds the thread
    // up, a handful of reports wait and later ones are dropped, as is a report that
    // cannot reach its bus.
    void Report(std::string address);

    // Has the thread look at its clock now rather than when it expects the release to
    // fall due; only a clock that a test moves needs it.
    void CheckClock();
    // True while the thread waits with every report and clock check handled, so that a
    // test can tell that nothing more will be sent.
    bool IsIdle();

    // The reporter of the running application, made at first use and ended with the
    // application object; nullptr when there is no application object.
    static SessionBusReporter* ForApplication();

private:
    void Run();

    Clock m_clock;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_pending;
    bool m_clockCheckPending { false };
    bool m_working { false };
    // Also read by the thread between its calls, so that an end does not wait for a
    // whole report.
    std::atomic<bool> m_stopping { false };
    // Last, so that it starts once the members above exist.
    std::thread m_worker;
};

}
