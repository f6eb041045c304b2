#include <cerrno>
#include <sys/signalfd.h>

// Preloaded into the clock, this makes every signal file fail as it does in a process
// that has no descriptor left.
extern "C" int signalfd(int, const sigset_t*, int)
{
    errno = EMFILE;
    return -1;
}
