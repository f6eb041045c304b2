#pragma once

#include "framework/Window.h"

#include <cstdint>

// The three operating-system calls that the clock makes, in their Linux form.
namespace os {

// Keyboard script codes: smKeyRoman (-17) asks for the Roman (Latin) script. On X11 a
// keyboard whose locked layout group types Latin letters keeps it; otherwise it is locked
// to the first group of its keymap that does (group 0 when none does). Either way the
// clock's keys are read in that group from then on, even when something else (a desktop
// that owns the layout) moves the group, so that they reach the clock as the Latin
// characters printed on them. When the program ends, normally or by SIGTERM or SIGINT,
// the group locked before is locked again; but if the user has chosen another group while
// the clock ran, that choice stands, as the user's latest word on their keyboard. Any
// other code, and any other display server, leaves the keyboard alone.
constexpr int32_t smKeyRoman = -17;
void KeyScript(int32_t code);

// Tells the desktop that the user is active, so that the screen neither blanks nor
// locks while the clock runs. On X11 the X server's screen-saver timer is reset, which
// the lockers that take their idle time from the X server count. On the session bus the
// screen savers are told of activity, and the idle inhibition of the freedesktop.org
// specification is held while reports come and released once they stop or the program
// ends (SessionBusReporter says which calls go where). The bus is the one the program was
// given in DBUS_SESSION_BUS_ADDRESS, else the user's bus at $XDG_RUNTIME_DIR/bus when
// that socket exists; only its unix: entries are used, since the others could start a
// program or hang, and no bus is ever started. The bus is reached from a thread of its
// own, so that a slow, silent or missing bus never delays the display. Gives 0.
constexpr uint8_t OverallAct = 0;
int16_t UpdateSystemActivity(uint8_t activity);

// Gives the window the opacity alpha (0 transparent, 1 opaque); on X11 the toolkit
// publishes it as _NET_WM_WINDOW_OPACITY, which a compositor honours. Gives 0, or -5600
// (errInvalidWindowRef) for a null handle. A NaN alpha gives -50 (paramErr) and changes
// nothing, rather than turning the window invisible.
int32_t SetWindowAlpha(fw::WindowHandle window, float alpha);

// Makes the functions above known to the framework under the library name "Carbon",
// where the clock looks SetWindowAlpha up by name.
void RegisterCarbonLibrary();

}
