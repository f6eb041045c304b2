#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace os {

// Tells the screen savers of freedesktop.org and GNOME on a session bus that the user is
// active. Connecting can stall, on a bus daemon that does not answer, so the connection
// is made and used on a thread of the reporter's own and a report never waits for the
// bus; the bus must answer the greeting within two seconds. The connection is made at
// the first report and kept; a report that finds it broken, or that names another bus,
// makes it anew.
class SessionBusReporter {
public:
    SessionBusReporter();
    // Drops the reports not sent yet, closes the connection and ends the thread.
    ~SessionBusReporter();

    SessionBusReporter(const SessionBusReporter&) = delete;
    SessionBusReporter& operator=(const SessionBusReporter&) = delete;

    // Queues one report for the bus at a D-Bus address. While the bus holds the thread
    // up, a handful of reports wait and later ones are dropped, as is a report that
    // cannot reach its bus.
    void Report(std::string address);

    // The reporter of the running application, made at first use and ended with the
    // application object; nullptr when there is no application object.
    static SessionBusReporter* ForApplication();

private:
    std::optional<std::string> NextReport();
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::string> m_pending;
    bool m_stopping { false };
    // Last, so that it starts once the members above exist.
    std::thread m_worker;
};

}
