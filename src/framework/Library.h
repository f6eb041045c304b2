#pragma once

#include "String.h"

namespace fw {

using FunctionPointer = void (*)();

// The operating system's functions that the program may look up by name, library by
// library. The program's platform layer registers them at start.
void RegisterLibraryFunction(const String& library, const String& function, FunctionPointer address);
void UnregisterLibraryFunction(const String& library, const String& function);

// The function of that name in that library, or nullptr.
FunctionPointer LoadFunctionPointerFromLibrary(const String& function, const String& library);

// Raises FunctionNotFoundException naming the function and the library.
[[noreturn]] void RuntimeRaiseFunctionNotFoundException(const String& function, const String& library);

}
