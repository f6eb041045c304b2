/*
 * Implements the end-to-end helpers: polling, PATH checks, reading the settings file, and an Xvfb
 * server of the test's own. VirtualDisplay picks a free display number, starts Xvfb and counts as
 * started only once xdpyinfo reaches it. Stop ends it with a terminate first and a kill after.
 * Each XDisplay query runs an X tool through Run with ToolEnvironment, and FocusedDialog combines
 * FocusedWindow, FindWindows and IsDialog.
 */
#include "VirtualDisplay.h"
#include "support/ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tavorine::test {

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        QThread::msleep(50);
    }
    // One last check after the limit, so a condition that came true during the final sleep still
    // counts; with a zero limit the loop never runs and this check alone decides.
    return condition();
}

bool Installed(const char* program)
{
    // command -v is a shell builtin, so it runs through sh, and exit status 0 means the program
    // was found.
    return QProcess::execute("sh", { "-c", QString("command -v %1 >/dev/null").arg(program) }) == 0;
}

std::string MissingProgram(std::initializer_list<const char*> programs)
{
    for (const char* program : programs) {
        if (!Installed(program))
            return program;
    }
    return {};
}

std::string SettingsFileBytes(const QString& settingsFolder)
{
    std::ifstream file(QDir(settingsFolder).filePath("Tavorine.plist").toStdString(), std::ios::binary);
    std::ostringstream bytes;
    // When the file cannot be opened nothing is read, so the result is empty.
    bytes << file.rdbuf();
    return bytes.str();
}

VirtualDisplay::VirtualDisplay(int width, int height)
{
    // A display number of our own: the process id keeps parallel tests apart.
    int number = 200 + getpid() % 5000;
    // For example, process id 12345 gives 200 + 2345 = 2545, and the number moves up past every
    // display whose lock file exists.
    while (QFile::exists(QString("/tmp/.X%1-lock").arg(number)))
        ++number;
    m_name = QString(":%1").arg(number);
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    PrepareHelper(*m_server);
    m_server->start("Xvfb", { m_name, "-screen", "0", QString("%1x%2x24").arg(width).arg(height), "-noreset", "-nolisten", "tcp" });
    if (!m_server->waitForStarted(5000))
        return;
    // waitForStarted only means that Xvfb was launched, and clients are accepted later, so
    // xdpyinfo is polled for up to 10 s; if the launch failed, m_started stays false.
    m_started = WaitUntil([&] { return m_server->state() == QProcess::Running && Succeeds("xdpyinfo", { "-display", m_name }); },
        std::chrono::seconds(10));
}

VirtualDisplay::~VirtualDisplay()
{
    Stop();
}

void VirtualDisplay::Stop()
{
    // Returns at once on a second call, as when the destructor follows an explicit Stop.
    if (m_server->state() == QProcess::NotRunning)
        return;
    m_server->terminate();
    if (!m_server->waitForFinished(5000))
        m_server->kill();
    // Waits again after the kill so that the server is reaped before the object goes.
    m_server->waitForFinished(2000);
}

QProcessEnvironment XDisplay::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", m_name);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    // Keeps programs off the caller's session bus; StubbornBusTest inserts a bus of its own
    // afterwards.
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    return environment;
}

bool XDisplay::Succeeds(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    PrepareHelper(process);
    process.setProcessEnvironment(ToolEnvironment());
    process.start(program, arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QProcessEnvironment XDisplay::ToolEnvironment() const
{
    // The X tools read and match window titles in the locale's encoding, and the clock's
    // question has a Japanese title; the test must not depend on the caller's locale.
    QProcessEnvironment environment = Environment();
    environment.insert("LC_ALL", "C.UTF-8");
    return environment;
}

QString XDisplay::Run(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    PrepareHelper(process);
    process.setProcessEnvironment(ToolEnvironment());
    process.start(program, arguments);
    // The exit status and a timeout are ignored: whatever output there is gets returned.
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QImage XDisplay::Screenshot() const
{
    // The process id keeps parallel test runs from sharing a file; if the tool fails, the image is
    // null.
    QString file = QString("/tmp/tavorine-e2e-%1.png").arg(getpid());
    Run(TAVORINE_SCREENSHOT_TOOL, { file });
    QImage image(file);
    QFile::remove(file);
    return image;
}

QStringList XDisplay::FindWindows(const QString& title) const
{
    // Every visible window whose title is exactly that, by the title in UTF-8, which
    // the toolkit always sets, whatever the program's locale.
    QStringList found;
    // The pattern "." matches any title with at least one character; the exact match comes from
    // xprop's output, e.g. _NET_WM_NAME = "Tavorine", whose part after " = " is compared with the
    // quoted title.
    for (const QString& window : Run("xdotool", { "search", "--onlyvisible", "--name", "." }).split('\n', Qt::SkipEmptyParts)) {
        QString name = Run("xprop", { "-id", window, "-notype", "_NET_WM_NAME" });
        if (name.section(" = ", 1) == "\"" + title + "\"")
            found.append(window);
    }
    return found;
}

QString XDisplay::FindWindow(const QString& title) const
{
    QStringList found = FindWindows(title);
    return found.isEmpty() ? QString() : found.first();
}

bool XDisplay::IsDialog(const QString& window) const
{
    return Run("xprop", { "-id", window, "-notype", "_NET_WM_WINDOW_TYPE" }).contains("_NET_WM_WINDOW_TYPE_DIALOG");
}

QString XDisplay::FocusedWindow() const
{
    return Run("xdotool", { "getwindowfocus", "-f" });
}

QString XDisplay::FocusedDialog(const QString& title) const
{
    QString focus = FocusedWindow();
    // The cheap empty check comes first, so no further tools run when nothing holds the focus.
    if (focus.isEmpty() || !FindWindows(title).contains(focus) || !IsDialog(focus))
        return {};
    return focus;
}

void XDisplay::Type(const QStringList& keys) const
{
    Run("xdotool", QStringList { "key" } + keys);
}

}
