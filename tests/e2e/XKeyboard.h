#pragma once

#include <QString>

typedef struct _XDisplay Display;

namespace tavorine::test {

// The evdev key codes of the keys that the end-to-end runs press.
namespace keys {
constexpr int semicolon = 47;
constexpr int p = 33;
// "]" in a US layout, "+" in a German one.
constexpr int bracketright = 35;
constexpr int escape = 9;
constexpr int enter = 36;
constexpr int shift = 50;
}

// A client of its own on an X display that reads and locks the keyboard's layout group and
// presses keys by key code through XTEST, so that the server reads them in the locked group
// as it does a real keyboard's; xdotool would lock group 0 around each key.
class XKeyboard {
public:
    explicit XKeyboard(const QString& display);
    ~XKeyboard();

    XKeyboard(const XKeyboard&) = delete;
    XKeyboard& operator=(const XKeyboard&) = delete;

    // Nothing when the display could not be opened.
    Display* Connection() const { return m_display; }

    // The group locked on the display's core keyboard, or -1 when it cannot be read.
    int LockedGroup() const { return LockedGroup(m_display); }
    static int LockedGroup(Display* display);
    // Locks a group as another client of the desktop would; the keymap stays as it is.
    void LockGroup(int group);
    void Press(int keyCode);

private:
    Display* m_display { nullptr };
};

}
