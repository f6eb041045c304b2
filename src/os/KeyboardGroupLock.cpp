#include "os/KeyboardGroupLock.h"
#include "os/ToolkitDisplay.h"

#include <QCoreApplication>

#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <array>
#include <bitset>
#include <utility>

namespace os {

namespace {

constexpr int latinLetters = XK_z - XK_a + 1;

// Ended only by the toolkit's post routine, never by a static destructor: when the
// toolkit ends the process itself (its X connection broke), the display is gone and
// the hold must not talk to it.
KeyboardGroupLock* g_applicationLock = nullptr;

// Runs as the toolkit's application object goes, before it closes its X display.
void EndApplicationLock()
{
    delete std::exchange(g_applicationLock, nullptr);
}

}

KeyboardGroupLock::KeyboardGroupLock(Display* display)
    : m_display(display)
    , m_previous(LockedGroup(display))
{
    Relock();
}

KeyboardGroupLock::~KeyboardGroupLock()
{
    if (m_previous < 0 || m_previous == m_locked || LockedGroup(m_display) != m_locked)
        return;
    XkbLockGroup(m_display, XkbUseCoreKbd, m_previous);
    // The program may end right after this; the request must reach the server first.
    XSync(m_display, False);
}

void KeyboardGroupLock::Relock()
{
    if (m_previous < 0)
        return;
    m_locked = LatinGroup(m_display, m_previous);
    if (LockedGroup(m_display) == m_locked)
        return;
    XkbLockGroup(m_display, XkbUseCoreKbd, m_locked);
    XFlush(m_display);
}

int KeyboardGroupLock::LatinGroup(Display* display, int preferred)
{
    // A fresh copy of the keymap: the one that Xlib keeps is not refreshed when the
    // toolkit, not Xlib, reads the display's events.
    XkbDescPtr keymap = XkbGetMap(display, XkbKeySymsMask, XkbUseCoreKbd);
    if (!keymap)
        return 0;
    std::array<std::bitset<latinLetters>, XkbNumKbdGroups> letters;
    for (int key = keymap->min_key_code; key <= keymap->max_key_code; ++key) {
        for (int group = 0; group < XkbKeyNumGroups(keymap, key); ++group) {
            KeySym symbol = XkbKeySymEntry(keymap, key, 0, group);
            if (symbol >= XK_a && symbol <= XK_z)
                letters[group].set(symbol - XK_a);
        }
    }
    XkbFreeKeyboard(keymap, 0, True);
    if (preferred >= 0 && preferred < XkbNumKbdGroups && letters[preferred].count() > latinLetters / 2)
        return preferred;
    for (int group = 0; group < XkbNumKbdGroups; ++group) {
        if (letters[group].count() > latinLetters / 2)
            return group;
    }
    return 0;
}

int KeyboardGroupLock::LockedGroup(Display* display)
{
    XkbStateRec state;
    if (!display || XkbGetState(display, XkbUseCoreKbd, &state) != Success)
        return -1;
    return state.locked_group;
}

void KeyboardGroupLock::HoldForApplication()
{
    Display* display = ToolkitX11Display();
    if (!display)
        return;
    if (g_applicationLock) {
        g_applicationLock->Relock();
        return;
    }
    g_applicationLock = new KeyboardGroupLock(display);
    qAddPostRoutine(EndApplicationLock);
}

}
