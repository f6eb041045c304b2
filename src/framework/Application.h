#pragma once

#include <exception>

namespace fw {

// The application object. A subclass may handle the application's events; one that
// handles none gets the framework's defaults.
class Application {
public:
    // Tells the test seams' application observer, when one is set, that it was created.
    Application();
    virtual ~Application() = default;

    // Called with an exception that escaped to the top. Returning true means the
    // application dealt with it; the default returns false, and the framework then shows
    // the exception and ends the program with a non-zero exit status.
    virtual bool UnhandledException(const std::exception_ptr&) { return false; }
};

}
