#pragma once

namespace fw {

// The process's local time zone, kept in step with the system's while the program runs. The
// C library reads the system's zone, /etc/localtime, at the first conversion and converts
// every later time with what it read then, so a zone chosen meanwhile (timedatectl
// set-timezone, automatic time zones on a laptop that travels) would never show. With TZ
// set, the zone that TZ names stands. Dates are converted on one thread, which calls Follow.
class LocalTimeZone {
public:
    // With TZ unset, stats /etc/localtime at most once per second of the framework's clock
    // and reloads the zone when the file's device, inode, size or modification time changed.
    static void Follow();
};

}
