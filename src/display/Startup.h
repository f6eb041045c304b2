#pragma once

// The program's start and end, step by step: the runtime comes up, the classes are
// registered, Main runs the framework until the application quits, and finalisation
// releases what is left before the runtime gives the exit status.
namespace Startup {

// The process entry; its result is the process exit status.
int ProcessMain(int argc, char** argv);

// Registers the clock's own classes, after the framework's, in a fixed order.
void Initialize();
// The one exception handler of the clock's own code: whatever escapes the framework's
// initialisation or its event loop goes to the framework's unhandled-exception handling.
void Main();
// Run once by the framework's initialisation.
void Startup();
void InitFileTypes();
void NewAppInstance();
void MakeDefaultView();
// Releases the framework's objects first, then the file type.
void Finalize();

}
