#include "LocalTimeZone.h"

#include "Clock.h"

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <sys/stat.h>

namespace fw {

namespace {

constexpr const char* SystemZoneFile = "/etc/localtime";

// What tells one zone file from another without reading it. A missing file is an identity
// too: the C library then converts to UTC, and must read the file when it comes back.
struct FileIdentity {
    bool exists { false };
    dev_t device { 0 };
    ino_t inode { 0 };
    off_t size { 0 };
    int64_t modifiedSeconds { 0 };
    int64_t modifiedNanoseconds { 0 };

    bool operator==(const FileIdentity&) const = default;
};

FileIdentity Identify(const char* path)
{
    struct stat status {};
    if (stat(path, &status) != 0)
        return {};
    return { true, status.st_dev, status.st_ino, status.st_size, status.st_mtim.tv_sec, status.st_mtim.tv_nsec };
}

struct Watch {
    std::optional<int64_t> lookedAtSecond;
    // Empty until the first look, and again while TZ is set, so that the next look with TZ
    // unset always has the C library compare the file with what it read before.
    std::optional<FileIdentity> seen;
};

Watch& TheWatch()
{
    static Watch watch;
    return watch;
}

}

void LocalTimeZone::Follow()
{
    Watch& watch = TheWatch();
    int64_t second = std::chrono::floor<std::chrono::seconds>(Clock::Now().time_since_epoch()).count();
    if (watch.lookedAtSecond == second)
        return;
    watch.lookedAtSecond = second;
    if (std::getenv("TZ")) {
        watch.seen.reset();
        return;
    }
    FileIdentity identity = Identify(SystemZoneFile);
    if (watch.seen == identity)
        return;
    watch.seen = identity;
    // With TZ unset, tzset() reads /etc/localtime again when the file that it names is not
    // the one read before; conversions with localtime_r() never look by themselves.
    // FIXME: The C library tells files apart by device, inode and whole seconds of their
    // modification time, so a file rewritten in place twice within one second keeps the
    // zone that was read between the two writes.
    tzset();
}

}
