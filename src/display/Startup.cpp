/*
 * Runs the program's life in a fixed order: runtime, Carbon library, class registration, framework
 * loop, finalisation, then the exit status.
 */
#include "display/Startup.h"

#include "display/App.h"
#include "display/FileTypes.h"
#include "display/Window1.h"
#include "framework/Runtime.h"
#include "os/Carbon.h"

#include <exception>

namespace Startup {

int ProcessMain(int argc, char** argv)
{
    fw::RuntimeInit(argc, argv);
    // The Carbon library is registered before any class is registered or any window is made.
    os::RegisterCarbonLibrary();
    Initialize();
    Main();
    Finalize();
    return fw::RuntimeExit();
}

void Initialize()
{
    for (const char* name : { "App", Window1::ClassName, Window1Timer1::ClassName, Window1Timer2::ClassName, "FileStream" })
        fw::RuntimeNewClass(name);
}

void Main()
{
    try {
        // The helper is set before initialisation, so Startup itself runs under it.
        fw::RuntimeSetExceptionHelper(&fw::CallFunctionWithExceptionHandling);
        fw::RunFrameworkInitialization(&Startup);
        fw::RuntimeRun();
    } catch (...) {
        fw::UnhandledException(std::current_exception());
    }
}

void Startup()
{
    // The file types come first, then the application object, then the window.
    InitFileTypes();
    NewAppInstance();
    MakeDefaultView();
}

void InitFileTypes()
{
    FileTypes::Initialize();
}

void NewAppInstance()
{
    fw::RuntimeRegisterAppObject(std::make_unique<App>());
}

void MakeDefaultView()
{
    Window1::Instance();
}

void Finalize()
{
    // The framework is finalised before pText is released.
    fw::FinalizeFramework();
    FileTypes::ExitPText();
}

}
