/*
 * Each constructor passes its message through RuntimeException to std::runtime_error, whose what()
 * returns it; FunctionNotFoundException builds its own message and also keeps both names.
 */
#include "Exceptions.h"

namespace fw {

RuntimeException::RuntimeException(const std::string& message)
    : std::runtime_error(message)
{
}

NilObjectException::NilObjectException(const std::string& message)
    : RuntimeException(message)
{
}

IllegalCastException::IllegalCastException(const std::string& message)
    : RuntimeException(message)
{
}

// For "Open" in "libx", what() gives: The function "Open" was not found in the library "libx".
FunctionNotFoundException::FunctionNotFoundException(const std::string& function, const std::string& library)
    : RuntimeException("The function \"" + function + "\" was not found in the library \"" + library + "\".")
    , m_function(function)
    , m_library(library)
{
}

}
