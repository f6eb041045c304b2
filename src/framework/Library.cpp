/*
 * Keeps registered functions in one map, built on first use and keyed by the library's and
 * function's characters, so lookups match names exactly.
 */
#include "Library.h"

#include "Exceptions.h"

#include <map>
#include <utility>

namespace fw {

namespace {

using Key = std::pair<std::u32string, std::u32string>;

std::map<Key, FunctionPointer>& Functions()
{
    static std::map<Key, FunctionPointer> functions;
    return functions;
}

}

void RegisterLibraryFunction(const String& library, const String& function, FunctionPointer address)
{
    // Registering the same pair again replaces its address.
    Functions()[{ library.Characters(), function.Characters() }] = address;
}

void UnregisterLibraryFunction(const String& library, const String& function)
{
    // Erasing a pair that was never registered does nothing.
    Functions().erase({ library.Characters(), function.Characters() });
}

FunctionPointer LoadFunctionPointerFromLibrary(const String& function, const String& library)
{
    auto found = Functions().find({ library.Characters(), function.Characters() });
    return found == Functions().end() ? nullptr : found->second;
}

void RuntimeRaiseFunctionNotFoundException(const String& function, const String& library)
{
    throw FunctionNotFoundException(function.ToUtf8(), library.ToUtf8());
}

}
