#pragma once

namespace fw {
class Window;
}

namespace WindowExtensions {

// Gives the window an opacity from 0 (transparent) to 1 (opaque). The system's
// SetWindowAlpha is looked up by name at every call; when it cannot be found, the
// framework's FunctionNotFoundException names it, and a null window raises
// NilObjectException.
void Opacity(fw::Window* window, float value);

}
