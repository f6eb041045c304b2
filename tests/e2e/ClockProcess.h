#pragma once

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <optional>
#include <string>
#include <vector>

namespace tavorine::test {

// The clock as one process, with its standard error kept and a settings folder, a runtime
// folder and a working folder of its own, all empty at the start.
class ClockProcess {
public:
    explicit ClockProcess(QProcessEnvironment environment);
    ~ClockProcess();

    QProcess& Process() { return m_process; }
    QDir Config() const { return QDir(m_config.path()); }
    QDir Work() const { return QDir(m_work.path()); }

    // Starts the clock; false when it could not be started at all.
    bool Start();
    // Waits for the end; gives the exit status, or nothing when the process did not end by
    // itself (it was killed by a signal, a crash, or it never ended).
    std::optional<int> WaitForExit();
    std::vector<std::string> ErrorLines();

private:
    QTemporaryDir m_config;
    QTemporaryDir m_runtime;
    QTemporaryDir m_work;
    QProcess m_process;
};

}
