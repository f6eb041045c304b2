#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

namespace tavorine::test {

// An X display that the X tools run against, named as DISPLAY names it.
class XDisplay {
public:
    explicit XDisplay(QString name = {})
        : m_name(std::move(name))
    {
    }
    virtual ~XDisplay() = default;

    const QString& Name() const { return m_name; }
    // The environment of a program on this display, on the toolkit's X11 platform.
    QProcessEnvironment Environment() const;

    // Runs an X tool (xdotool, xprop, ...) to its end; gives its standard output.
    QString Run(const QString& program, const QStringList& arguments) const;
    QImage Screenshot() const;
    // The ids of the visible windows with exactly that title, and the first of them or an
    // empty text.
    QStringList FindWindows(const QString& title) const;
    QString FindWindow(const QString& title) const;
    // True when the window says that it is a dialog, as the toolkit's message boxes do.
    bool IsDialog(const QString& window) const;
    // The id of the window that holds the keyboard; the root window's when none does.
    QString FocusedWindow() const;
    // The id of the dialog with exactly that title once it holds the keyboard, else an
    // empty text. The toolkit hands a key to the window that it last saw take the focus,
    // whatever window the key was sent to; a key sent to a box that shows but has not
    // taken the focus yet goes to the window that the box blocks, and is lost.
    QString FocusedDialog(const QString& title) const;
    // Presses and releases keys (by xdotool's names) on the display's keyboard, for the
    // window that holds it, as the user's keys come. xdotool's --window is not used: it
    // sends a press and its release each its own way, through the keyboard while the
    // window holds the focus and as a sent event when not, so the press of a key that
    // opens or closes a box never comes up, and the server repeats the key for ever.
    void Type(const QStringList& keys) const;

protected:
    bool Succeeds(const QString& program, const QStringList& arguments) const;

    QString m_name;

private:
    QProcessEnvironment ToolEnvironment() const;
};

// An Xvfb server of its own for one test, with the X tools run against it.
class VirtualDisplay : public XDisplay {
public:
    VirtualDisplay(int width, int height);
    ~VirtualDisplay() override;

    bool Started() const { return m_started; }
    // Ends the server, as a crash of the X server would for its clients.
    void Stop();

private:
    std::unique_ptr<QProcess> m_server;
    bool m_started { false };
};

// Polls a condition every 50 ms until it holds or the time is up; end-to-end runs wait for
// another process, so they cannot take their time from the framework's clock.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// True when a program of that name is on the PATH.
bool Installed(const char* program);
// The first of the programs that is not on the PATH, or an empty text when all are: the
// end-to-end tests skip themselves without the tools that they drive.
std::string MissingProgram(std::initializer_list<const char*> programs);

// The bytes of the settings file that the clock saves in a settings folder; empty when
// there is none.
std::string SettingsFileBytes(const QString& settingsFolder);

}
