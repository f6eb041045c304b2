/*
 * Runs the clock executable as a child process in an environment of its own. The constructor
 * points XDG_CONFIG_HOME and XDG_RUNTIME_DIR at temporary folders and sets a temporary working
 * folder. Start launches the process, WaitForExit gives the exit code only for a normal exit,
 * ErrorLines splits the standard error, and the destructor kills a process still running.
 */
#include "ClockProcess.h"
#include "support/ChildProcess.h"

namespace tavorine::test {

ClockProcess::ClockProcess(QProcessEnvironment environment)
{
    environment.insert("XDG_CONFIG_HOME", m_config.path());
    // The toolkit warns on standard error when this is missing.
    environment.insert("XDG_RUNTIME_DIR", m_runtime.path());
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(m_work.path());
}

ClockProcess::~ClockProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ClockProcess::Start()
{
    PrepareHelper(m_process);
    m_process.start(TAVORINE_EXECUTABLE, {});
    return m_process.waitForStarted(5000);
}

std::optional<int> ClockProcess::WaitForExit()
{
    if (!m_process.waitForFinished(20000) || m_process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return m_process.exitCode();
}

std::vector<std::string> ClockProcess::ErrorLines()
{
    std::vector<std::string> lines;
    for (const QString& line : QString::fromUtf8(m_process.readAllStandardError()).split('\n', Qt::SkipEmptyParts))
        lines.push_back(line.toStdString());
    return lines;
}

}
