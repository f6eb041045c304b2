/*
 * Keeps its own X connection, opened at construction and closed at destruction, to read and lock
 * the core keyboard's XKB group and fake key presses through XTEST; with no connection, each
 * method does nothing or gives -1.
 */
#include "XKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XTest.h>

namespace tavorine::test {

XKeyboard::XKeyboard(const QString& display)
    : m_display(XOpenDisplay(display.toLocal8Bit().constData()))
{
}

XKeyboard::~XKeyboard()
{
    if (m_display)
        XCloseDisplay(m_display);
}

int XKeyboard::LockedGroup(Display* display)
{
    XkbStateRec state;
    if (!display || XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return -1;
    return state.locked_group;
}

void XKeyboard::LockGroup(int group)
{
    if (!m_display)
        return;
    XkbLockGroup(m_display, XkbUseCoreKbd, group);
    // Waits until the server has applied the lock, so a following Press is read in the new group.
    XSync(m_display, False);
}

void XKeyboard::Press(int keyCode)
{
    if (!m_display)
        return;
    // A press and then a release, as a real key stroke.
    XTestFakeKeyEvent(m_display, keyCode, True, CurrentTime);
    XTestFakeKeyEvent(m_display, keyCode, False, CurrentTime);
    XSync(m_display, False);
}

}
