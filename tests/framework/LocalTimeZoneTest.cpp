#include "FrameworkTestSupport.h"
#include "framework/Clock.h"
#include "framework/Date.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono;
using fw::Clock;
using fw::Date;

// The system's zone changing under a running program. The changes happen in a mount
// namespace of its own, in a child process (a namespace cannot be entered by a process with
// threads), where zone files are bound over /etc/localtime; the machine's zone stays as it is.
namespace {

const std::string ZoneFolder = "/usr/share/zoneinfo/";
const std::string UtcFile = ZoneFolder + "Etc/UTC";
const std::string KolkataFile = ZoneFolder + "Asia/Kolkata";
constexpr const char* SystemZone = "/etc/localtime";
constexpr int NotPermitted = 77;
// The root is no mount point (a chroot), so its mounts cannot be made private.
constexpr int RootNotAMountPoint = 78;

[[noreturn]] void Fail(const std::string& what)
{
    std::fprintf(stdout, "%s: %s\n", what.c_str(), std::strerror(errno));
    std::fflush(stdout);
    _exit(1);
}

void Bind(const std::string& file)
{
    if (mount(file.c_str(), SystemZone, nullptr, MS_BIND, nullptr) != 0)
        Fail("bind " + file);
}

// Takes the file bound last off /etc/localtime, so that the one under it shows again.
void Unbind()
{
    if (umount(SystemZone) != 0)
        Fail("unbind");
}

// Rewrites a file in place, as copying a zone file over a regular /etc/localtime does; its
// modification time moves a minute on, as it would for a change made later.
void Rewrite(const std::string& file, const std::string& bytes)
{
    tavorine::test::WriteBytes(file, bytes);
    struct stat status {};
    if (stat(file.c_str(), &status) != 0)
        Fail("stat " + file);
    timespec times[2] = { status.st_atim, { status.st_mtim.tv_sec + 60, 0 } };
    if (utimensat(AT_FDCWD, file.c_str(), times, 0) != 0)
        Fail("utimensat " + file);
}

// Copies of the zone files, and their bytes, read before anything is bound: where
// /etc/localtime links to a zone file, a file bound over it hides that zone file itself.
struct Zones {
    std::string utc;
    std::string kolkata;
    std::string utcBytes;
    std::string kolkataBytes;
};

struct Step {
    const char* what;
    std::function<void(const Zones&)> change;
    seconds advance;
    const char* shown;
};

// Runs the steps in a private mount namespace and gives the hour and minute that a new
// Date shows after each, "HH:MM" one a line; exits with NotPermitted where no namespace
// may be made, and with RootNotAMountPoint where it could not be kept from the machine's.
[[noreturn]] void RunSteps(const std::vector<Step>& steps, const Zones& zones)
{
    if (unshare(CLONE_NEWNS) != 0)
        _exit(errno == EPERM ? NotPermitted : 1);
    // Nothing mounted here may reach the machine's own namespace.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        if (errno == EINVAL)
            _exit(RootNotAMountPoint);
        Fail("make / private");
    }
    unsetenv("TZ");
    Clock::Set(sys_days { year { 2031 } / May / 17 } + 12h);
    for (const auto& step : steps) {
        step.change(zones);
        Clock::Advance(step.advance);
        Date date;
        std::fprintf(stdout, "%02d:%02d\n", date.Hour(), date.Minute());
    }
    std::fflush(stdout);
    _exit(0);
}

TEST(LocalTimeZoneTest, NewDatesFollowTheSystemZoneWithinASecond)
{
    for (const auto& file : { UtcFile, KolkataFile }) {
        if (access(file.c_str(), R_OK) != 0)
            GTEST_SKIP() << "tzdata is needed for " << file;
    }
    if (access(SystemZone, F_OK) != 0)
        GTEST_SKIP() << SystemZone << " is needed as a place to bind a zone file over";
    tavorine::test::TemporaryFolder folder;
    Zones zones { (folder / "utc").string(), (folder / "kolkata").string(), *tavorine::test::ReadBytes(UtcFile), *tavorine::test::ReadBytes(KolkataFile) };
    tavorine::test::WriteBytes(zones.utc, zones.utcBytes);
    tavorine::test::WriteBytes(zones.kolkata, zones.kolkataBytes);

    const std::vector<Step> steps = {
        { "the first zone", [](auto& zones) { Bind(zones.utc); }, 1s, "12:00" },
        { "another zone within the same second", [](auto& zones) { Bind(zones.kolkata); }, 0s, "12:00" },
        { "the next second", [](auto&) {}, 1s, "17:30" },
        { "the file under it back", [](auto&) { Unbind(); }, 1s, "12:00" },
        { "that file rewritten in place", [](auto& zones) { Rewrite(zones.utc, zones.kolkataBytes); }, 1s, "17:30" },
        { "TZ set by the program", [](auto&) { setenv("TZ", "JST-9", 1); tzset(); }, 1s, "21:00" },
        { "a new zone while TZ is set", [](auto& zones) { Rewrite(zones.utc, zones.utcBytes); }, 1s, "21:00" },
        { "TZ unset again", [](auto&) { unsetenv("TZ"); }, 1s, "12:00" },
    };

    int output[2];
    ASSERT_EQ(pipe(output), 0);
    pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(output[0]);
        dup2(output[1], STDOUT_FILENO);
        RunSteps(steps, zones);
    }
    close(output[1]);
    std::string shown;
    char buffer[256];
    for (ssize_t count; (count = read(output[0], buffer, sizeof buffer)) > 0;)
        shown.append(buffer, static_cast<size_t>(count));
    close(output[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << shown;
    if (WEXITSTATUS(status) == NotPermitted)
        GTEST_SKIP() << "unshare(CLONE_NEWNS) is not permitted here (it needs root or CAP_SYS_ADMIN)";
    if (WEXITSTATUS(status) == RootNotAMountPoint)
        GTEST_SKIP() << "the root is not a mount point here (a chroot), so a private mount namespace cannot be made";
    ASSERT_EQ(WEXITSTATUS(status), 0) << shown;

    std::string expected;
    for (const auto& step : steps)
        expected += std::string(step.shown) + "\n";
    EXPECT_EQ(shown, expected) << "after, one a line: " << [&] {
        std::string whats;
        for (const auto& step : steps)
            whats += std::string(step.what) + "; ";
        return whats;
    }();
}

}
