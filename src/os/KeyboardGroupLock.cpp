#include "os/KeyboardGroupLock.h"
#include "os/ToolkitDisplay.h"

#include <QCoreApplication>

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <array>
#include <bitset>
#include <initializer_list>
#include <optional>
#include <utility>

namespace os {

namespace {

constexpr int latinLetters = XK_z - XK_a + 1;

using LatinGroups = std::bitset<XkbNumKbdGroups>;

// The groups of the keymap whose keys give, at their first level, more than half of the
// letters a to z.
LatinGroups LatinGroupsOf(XkbDescPtr keymap)
{
    std::array<std::bitset<latinLetters>, XkbNumKbdGroups> letters;
    for (int key = keymap->min_key_code; key <= keymap->max_key_code; ++key) {
        for (int group = 0; group < XkbKeyNumGroups(keymap, key); ++group) {
            KeySym symbol = XkbKeySymEntry(keymap, key, 0, group);
            if (symbol >= XK_a && symbol <= XK_z)
                letters[group].set(symbol - XK_a);
        }
    }
    LatinGroups latin;
    for (int group = 0; group < XkbNumKbdGroups; ++group)
        latin[group] = letters[group].count() > latinLetters / 2;
    return latin;
}

// The first of the preferred groups that types Latin letters, else the first group that
// does; nothing when no group does.
std::optional<int> LatinGroupOf(const LatinGroups& latin, std::initializer_list<int> preferred)
{
    for (int group : preferred) {
        if (group >= 0 && group < XkbNumKbdGroups && latin[group])
            return group;
    }
    for (int group = 0; group < XkbNumKbdGroups; ++group) {
        if (latin[group])
            return group;
    }
    return std::nullopt;
}

// Ended as soon as the event loop has ended, never by a static destructor: when the
// toolkit ends the process itself (its X connection broke), the display is gone and
// the hold must not talk to it.
KeyboardGroupLock* g_applicationLock = nullptr;

// Runs when the event loop ends, before anything of the end that may wait (the bus
// reporter's last call), so that the user has their group back at once; else, when the
// loop never ran, as the toolkit's application object goes, before it closes its X
// display.
void EndApplicationLock()
{
    delete std::exchange(g_applicationLock, nullptr);
}

// The control character that Control with a character types, by the X convention that
// the toolkit follows too; other characters stay as they are.
char32_t ControlCharacter(char32_t character)
{
    if ((character >= U'@' && character < U'\x7f') || character == U' ')
        return character & 0x1f;
    if (character == U'2')
        return 0;
    if (character >= U'3' && character <= U'7')
        return character - U'3' + 0x1b;
    if (character == U'8')
        return 0x7f;
    if (character == U'/')
        return U'_' & 0x1f;
    return character;
}

// What a key symbol types, with Caps Lock and Control applied as the toolkit applies
// them when the key's level did not use them up: empty for a symbol that types nothing.
std::u32string SymbolText(KeySym symbol, unsigned int unusedModifiers)
{
    if (unusedModifiers & LockMask) {
        KeySym lower = NoSymbol;
        XConvertCase(symbol, &lower, &symbol);
    }
    char32_t character = xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(symbol));
    if (character == 0)
        return {};
    if ((unusedModifiers & ControlMask) && character < 0x80)
        character = ControlCharacter(character);
    return std::u32string(1, character);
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
    if (Installed() == this)
        Install(nullptr);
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

std::optional<fw::String> KeyboardGroupLock::Translate(uint32_t keyCode, uint32_t modifiers) const
{
    if (m_locked < 0)
        return std::nullopt;
    // A fresh keymap for each key: the layouts may have changed since the last one.
    XkbDescPtr keymap = XkbGetMap(m_display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!keymap)
        return std::nullopt;
    std::optional<fw::String> text;
    if (keyCode >= keymap->min_key_code && keyCode <= keymap->max_key_code) {
        int keysGroup = XkbGroupForCoreState(modifiers);
        int group = LatinGroupOf(LatinGroupsOf(keymap), { keysGroup, m_locked }).value_or(keysGroup);
        unsigned int pressed = modifiers & 0xff;
        unsigned int used = 0;
        KeySym symbol = NoSymbol;
        XkbTranslateKeyCode(keymap, static_cast<KeyCode>(keyCode), XkbBuildCoreState(pressed, group), &used, &symbol);
        text = fw::String(SymbolText(symbol, pressed & ~used));
    }
    XkbFreeKeyboard(keymap, 0, True);
    return text;
}

int KeyboardGroupLock::LatinGroup(Display* display, int preferred)
{
    // A fresh copy of the keymap: the one that Xlib keeps is not refreshed when the
    // toolkit, not Xlib, reads the display's events.
    XkbDescPtr keymap = XkbGetMap(display, XkbKeySymsMask, XkbUseCoreKbd);
    if (!keymap)
        return 0;
    LatinGroups latin = LatinGroupsOf(keymap);
    XkbFreeKeyboard(keymap, 0, True);
    return LatinGroupOf(latin, { preferred }).value_or(0);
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
    fw::KeyTranslator::Install(g_applicationLock);
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, EndApplicationLock);
    qAddPostRoutine(EndApplicationLock);
}

}
