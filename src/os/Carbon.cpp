/*
 * Registers the three calls under the library name "Carbon", each cast to fw::FunctionPointer,
 * which must be cast back to its real signature before a call.
 */
#include "os/Carbon.h"

#include "framework/Library.h"

namespace os {

void RegisterCarbonLibrary()
{
    fw::RegisterLibraryFunction("Carbon", "KeyScript", reinterpret_cast<fw::FunctionPointer>(&KeyScript));
    fw::RegisterLibraryFunction("Carbon", "UpdateSystemActivity", reinterpret_cast<fw::FunctionPointer>(&UpdateSystemActivity));
    fw::RegisterLibraryFunction("Carbon", "SetWindowAlpha", reinterpret_cast<fw::FunctionPointer>(&SetWindowAlpha));
}

}
