/*
 * Sets a window's opacity through the Carbon function SetWindowAlpha, which is looked up by name
 * on every call. The lookup happens before the window is checked, and the function's returned
 * status is dropped.
 */
#include "display/WindowExtensions.h"

#include "framework/Exceptions.h"
#include "framework/Library.h"
#include "framework/Window.h"

namespace WindowExtensions {

void Opacity(fw::Window* window, float value)
{
    using SetWindowAlphaFunction = int32_t (*)(fw::WindowHandle, float);
    auto address = fw::LoadFunctionPointerFromLibrary("SetWindowAlpha", "Carbon");
    if (!address)
        fw::RuntimeRaiseFunctionNotFoundException("SetWindowAlpha", "Carbon");
    if (!window)
        throw fw::NilObjectException("There is no window to give an opacity.");
    reinterpret_cast<SetWindowAlphaFunction>(address)(window->Handle(), value);
}

}
