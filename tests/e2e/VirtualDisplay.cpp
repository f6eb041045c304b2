#include "VirtualDisplay.h"

#include <QFile>
#include <QThread>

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
    return condition();
}

VirtualDisplay::VirtualDisplay(int width, int height)
{
    // A display number of our own: the process id keeps parallel tests apart.
    int number = 200 + getpid() % 5000;
    while (QFile::exists(QString("/tmp/.X%1-lock").arg(number)))
        ++number;
    m_name = QString(":%1").arg(number);
    m_server = std::make_unique<QProcess>();
    m_server->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server->start("Xvfb", { m_name, "-screen", "0", QString("%1x%2x24").arg(width).arg(height), "-noreset", "-nolisten", "tcp" });
    if (!m_server->waitForStarted(5000))
        return;
    m_started = WaitUntil([&] { return m_server->state() == QProcess::Running && QProcess::execute("xdpyinfo", { "-display", m_name }) == 0; },
        std::chrono::seconds(10));
}

VirtualDisplay::~VirtualDisplay()
{
    m_server->terminate();
    if (!m_server->waitForFinished(5000))
        m_server->kill();
    m_server->waitForFinished(2000);
}

QProcessEnvironment VirtualDisplay::Environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("DISPLAY", m_name);
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.remove("DBUS_SESSION_BUS_ADDRESS");
    return environment;
}

QString VirtualDisplay::Run(const QString& program, const QStringList& arguments) const
{
    QProcess process;
    process.setProcessEnvironment(Environment());
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QImage VirtualDisplay::Screenshot() const
{
    QString file = QString("/tmp/tavorine-e2e-%1.png").arg(getpid());
    Run(TAVORINE_SCREENSHOT_TOOL, { file });
    QImage image(file);
    QFile::remove(file);
    return image;
}

QString VirtualDisplay::FindWindow(const QString& title) const
{
    return Run("xdotool", { "search", "--name", "^" + title + "$" }).section('\n', 0, 0);
}

}
