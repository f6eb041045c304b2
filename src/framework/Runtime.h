#pragma once

#include "Application.h"
#include "String.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fw {

class Window;

// Brings the runtime up: the toolkit's application object and the framework's own
// classes. Also routes SIGINT and SIGTERM to Quit, so that they end the event loop and
// finalisation still runs: from here on every thread of the process blocks them, and the
// main thread's event loop alone takes them; after RuntimeExit they stay blocked. When the
// signal file that the loop reads them from cannot be made, they are left unblocked, and
// end the process by their default action, without finalisation. The loop ends only
// through Quit: closing the last window or message box does not end it by itself. When
// the toolkit cannot open its display, the process ends here with status 1 and one line
// on standard error that names the display.
void RuntimeInit(int& argc, char** argv);

// Registers a class by name. Only the names and their order are kept.
void RuntimeNewClass(const std::string& name);
const std::vector<std::string>& RegisteredClasses();

// Runs a routine and gives back the framework exception that escaped it (a
// RuntimeException or one derived from it), or nullptr; any other exception passes on.
using ExceptionHelper = std::exception_ptr (*)(const std::function<void()>& routine);
std::exception_ptr CallFunctionWithExceptionHandling(const std::function<void()>& routine);
// The framework runs every event handler through this hook.
void RuntimeSetExceptionHelper(ExceptionHelper helper);

// Initialises the framework and runs startup; later calls do nothing.
void RunFrameworkInitialization(void (*startup)());

// The event loop. Returns once the application quits. An exception that escaped an
// event handler ends the loop and is raised again from here, so that it reaches the
// caller's handler.
void RuntimeRun();

// Ends the event loop with the given exit status. Called before the loop runs, it makes
// the loop return at once. Every open message box closes as if dismissed, and until the
// loop has ended no further box waits for an answer.
void Quit(int32_t status = 0);
// True from a Quit, a termination signal or an unhandled exception until the event loop
// has ended.
bool QuitRequested();

// The framework's handling of an exception that escaped to the top: unless the
// application object deals with it, the line "Tavorine: unhandled <class>: <message>"
// goes to standard error and into a message box, the event loop ends, and the exit
// status becomes 1 for good (a later Quit does not change it). From then on no event
// handler runs.
void UnhandledException(const std::exception_ptr& exception);

// Shuts the runtime down and gives the process exit status: the status given to Quit,
// or 1 after an unhandled exception. Implicit windows still held are released first;
// every other window must be gone before this is called.
// A process that ends without it (the toolkit calls exit() when its display connection
// breaks) leaves the toolkit's objects to the operating system undestroyed.
int32_t RuntimeExit();

void RuntimeRegisterAppObject(std::unique_ptr<Application> application);
Application* App();

// The framework's implicit windows, one per class name, held until finalisation. A
// window set under a name already held replaces the old one, which is then destroyed.
Window* GetImplicitWindow(const std::string& className);
void SetImplicitWindow(const std::string& className, std::unique_ptr<Window> window);

// Releases the framework's module-level objects: the implicit windows and the
// application object.
void FinalizeFramework();

// Framework-internal: runs an event handler through the exception hook. An exception
// that escapes (of any kind) is kept and ends the event loop; the first one wins, and
// until RuntimeRun has raised it again no further handler runs.
void Dispatch(const std::function<void()>& handler);

}
