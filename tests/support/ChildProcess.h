#pragma once

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>

namespace tavorine::test {

// The framework blocks SIGINT and SIGTERM in every thread of a test binary, and a child
// keeps its parent's mask through exec: a server started so would not end at
// QProcess::terminate. So every helper program that a test starts gets an empty mask
// back in the child, before exec.
inline void UnblockSignals()
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

enum class ChildEnd {
    // The child ends when the test does, or is stopped by the test.
    WithTheTest,
    // The kernel kills the child should the test process die first.
    WithTheTestProcess,
};

// Prepares a QProcess for a helper program: signals unblocked, and, where asked, killed
// with the test process.
inline void PrepareHelper(QProcess& process, ChildEnd end = ChildEnd::WithTheTest)
{
    if (end == ChildEnd::WithTheTestProcess) {
        process.setChildProcessModifier([] {
            UnblockSignals();
            prctl(PR_SET_PDEATHSIG, SIGKILL);
        });
    } else {
        process.setChildProcessModifier(UnblockSignals);
    }
}

}
