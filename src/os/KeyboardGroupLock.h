#pragma once

#include "framework/KeyTranslator.h"

typedef struct _XDisplay Display;

namespace os {

// Holds an X keyboard on a Latin layout group, so that keys reach the program as the
// Latin characters printed on them, and gives the user back the group they had when the
// hold ends. A user may keep several layouts (groups) in one keymap, in any order: the
// Latin one is found in the keymap, not assumed to come first, and a Latin layout that
// the user already types in is kept. While it holds, the lock reads the program's keys
// itself, since a desktop that owns the layout (a Wayland compositor running the X
// server) may put its own group back at any time, and the user may change layouts.
class KeyboardGroupLock final : public fw::KeyTranslator {
public:
    // Remembers the group locked now and locks the Latin group of the display's core
    // keyboard. A display without the X keyboard extension is left alone.
    explicit KeyboardGroupLock(Display* display);
    // Locks again the group locked at the start, unless the group is no longer the one
    // this lock set: a group that the user chose while the lock was held stays theirs.
    ~KeyboardGroupLock() override;

    KeyboardGroupLock(const KeyboardGroupLock&) = delete;
    KeyboardGroupLock& operator=(const KeyboardGroupLock&) = delete;

    // Locks the Latin group again, chosen as at the start but in the keymap as it is now,
    // in case it changed; the group to give back stays the one from the start.
    void Relock();

    // The characters that the key types, at the level that the state's modifiers select,
    // in the keymap as it is now: in the group of the key's own state when that group
    // types Latin letters (see LatinGroup), else in the held group while it still does,
    // else in the first group that does, else in the state's group; nullopt when the lock
    // holds nothing or the keymap cannot be read. The state's group is the one that the
    // keyboard had as the key was pressed, which the server gives with every key: it
    // costs no request, and a change that comes after the key does not touch it.
    std::optional<fw::String> Translate(uint32_t keyCode, uint32_t modifiers) const override;

    // The group to hold: `preferred` when its keys give, at their first level, more than
    // half of the letters a to z; else the first group that does; else group 0, as a
    // keyboard without a Latin layout has no better choice.
    static int LatinGroup(Display* display, int preferred = -1);
    // The group locked on the display's core keyboard, or -1 when it cannot be read.
    static int LockedGroup(Display* display);

    // Holds the keyboard of the toolkit's X display for the running application and reads
    // its windows' keys in the held group: the first call makes the hold, later calls
    // relock, and the hold ends as soon as the event loop has ended (when it never ran,
    // with the application object), while the display is still open. Does nothing without
    // an X display.
    static void HoldForApplication();

private:
    Display* m_display;
    int m_previous { -1 };
    int m_locked { -1 };
};

}
