#pragma once

typedef struct _XDisplay Display;

namespace os {

// The X display that the toolkit draws on, or nullptr when the program does not run on
// X11 (Wayland, the offscreen platform) or before the toolkit has started. Only the
// user-interface thread may use it.
Display* ToolkitX11Display();

}
