#pragma once

#include <stdexcept>
#include <string>

namespace fw {

// The base of the framework's own exceptions. ClassName() names the exception in the
// message that the unhandled-exception handling shows.
class RuntimeException : public std::runtime_error {
public:
    explicit RuntimeException(const std::string& message);
    virtual const char* ClassName() const { return "RuntimeException"; }
};

// An operation was asked of an object that does not exist.
class NilObjectException : public RuntimeException {
public:
    explicit NilObjectException(const std::string& message = "An object was nil where one was required.");
    const char* ClassName() const override { return "NilObjectException"; }
};

// An object was not of the class that a checked cast required.
class IllegalCastException : public RuntimeException {
public:
    explicit IllegalCastException(const std::string& message);
    const char* ClassName() const override { return "IllegalCastException"; }
};

// A function looked up by name in a library could not be found.
class FunctionNotFoundException : public RuntimeException {
public:
    FunctionNotFoundException(const std::string& function, const std::string& library);
    const char* ClassName() const override { return "FunctionNotFoundException"; }
    const std::string& Function() const { return m_function; }
    const std::string& Library() const { return m_library; }

private:
    std::string m_function;
    std::string m_library;
};

}
