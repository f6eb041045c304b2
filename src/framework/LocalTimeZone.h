#pragma once

namespace fw {

// The process's local time zone, kept in step with the system's while the program runs. The
// C library reads the system's zone, /etc/localtime, at the first conversion and converts
// every later time with what it read then, so a zone chosen meanwhile (timedatectl
// set-timezone, automatic time zones on a laptop that travels) would never show.
class LocalTimeZone {
public:
    // With TZ unset, looks at /etc/localtime (one stat, following links) at most once per
    // whole second of the framework's clock, and has the C library read the zone again when
    // the file has another device, inode, size or modification time than at the last look;
    // with TZ set, the zone that TZ names stands and nothing is looked at. Called on the
    // thread that converts dates.
    static void Follow();
};

}
