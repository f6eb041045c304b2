#include "Runtime.h"

#include "Exceptions.h"
#include "MsgBox.h"
#include "ToolkitEnvironment.h"
#include "Window.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QtGlobal>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <map>
#include <optional>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <utility>

namespace fw {

namespace {

struct RuntimeState {
    std::unique_ptr<QApplication> application;
    std::unique_ptr<QSocketNotifier> signalNotifier;
    int signalFile { -1 };
    std::vector<std::string> classes;
    ExceptionHelper helper { CallFunctionWithExceptionHandling };
    std::unique_ptr<Application> app;
    std::map<std::string, std::unique_ptr<Window>> implicitWindows;
    std::exception_ptr pending;
    bool initialized { false };
    bool running { false };
    bool quitRequested { false };
    bool unhandled { false };
    int32_t status { 0 };
};

// Never destroyed: the process may end without RuntimeExit, when the toolkit itself calls
// exit() (a broken X connection does) or main returns early. By then the toolkit's own
// globals may already be gone, so destroying the widgets and the toolkit's application
// object at static destruction would crash; RuntimeExit releases them on the ordinary
// path, and on any other the operating system takes them back.
RuntimeState& State()
{
    static auto* state = new RuntimeState;
    return *state;
}

constexpr const char* FrameworkClasses[] = {
    "Application", "Window", "Control", "RectControl", "Canvas", "Slider", "Label", "Timer", "Picture",
    "Graphics", "FolderItem", "FileType", "Date",
};

constexpr int TerminationSignals[] = { SIGINT, SIGTERM };

sigset_t TerminationSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : TerminationSignals)
        sigaddset(&set, signal);
    return set;
}

// The signals are taken by the main thread alone, from a signal file that its event loop
// watches, and never by a handler: a handler may run on any thread that does not block
// the signal (the toolkit's X event reader, the bus reporter), in the middle of anything,
// and at the end it would write into a descriptor being closed. So they are blocked, and
// the file made, before the toolkit starts a thread, and every thread, those started later
// included, inherits the blocked mask from the thread that starts it. A process started by
// the program would inherit it through exec as well; the program starts none, and one that
// did would have to unblock them in the child.
// Without the file (no descriptor or memory left) nothing could ever take them, and only
// SIGKILL would end the program. So they are unblocked again at once, while no other
// thread exists yet, and end the process by their default action, without the orderly end.
void OpenSignalFile()
{
    auto& state = State();
    sigset_t set = TerminationSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    state.signalFile = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (state.signalFile >= 0)
        return;
    std::perror("Tavorine: cannot route termination signals");
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void OnTerminationSignal()
{
    signalfd_siginfo info;
    while (read(State().signalFile, &info, sizeof info) == sizeof info) { }
    Quit(0);
}

void WatchSignalFile()
{
    auto& state = State();
    if (state.signalFile < 0)
        return;
    state.signalNotifier = std::make_unique<QSocketNotifier>(state.signalFile, QSocketNotifier::Read);
    QObject::connect(state.signalNotifier.get(), &QSocketNotifier::activated, state.signalNotifier.get(),
        [] { OnTerminationSignal(); });
}

// The signals stay blocked: one that comes during the rest of the end stays pending and
// changes nothing, so the process still ends with its own status.
void RemoveSignalRouting()
{
    auto& state = State();
    if (state.signalFile < 0)
        return;
    state.signalNotifier.reset();
    close(state.signalFile);
    state.signalFile = -1;
}

// A message that the toolkit gave while it started, held back until the start is known to
// have succeeded.
struct StartMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

std::vector<StartMessage>* g_startMessages = nullptr;

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// A platform that the toolkit tried, and whether its plugin was there at all. The toolkit
// names the platforms that it tried only in its plugin messages: "Could not find" for a
// plugin that is missing, "Could not load" for one that is there but failed to start.
struct TriedPlatform {
    std::string name;
    bool installed;
};

std::optional<TriedPlatform> TriedPlatformOf(const StartMessage& message)
{
    const std::string text = message.text.toStdString();
    const std::string marker = "platform plugin \"";
    auto start = text.find(marker);
    if (message.category != "qt.qpa.plugin" || start == std::string::npos)
        return std::nullopt;
    start += marker.size();
    auto end = text.find('"', start);
    if (end == std::string::npos)
        return std::nullopt;
    return TriedPlatform { text.substr(start, end - start), text.find("Could not find") == std::string::npos };
}

std::string DescribeDisplayFailure(const TriedPlatform& platform)
{
    if (!platform.installed) {
        std::string chosen = Environment("QT_QPA_PLATFORM");
        return "cannot open the display: the toolkit has no platform \"" + platform.name + "\""
            + (chosen.empty() ? "" : " (QT_QPA_PLATFORM=" + chosen + ")");
    }
    if (platform.name == "xcb") {
        std::string display = Environment("DISPLAY");
        if (!display.empty())
            return "cannot open the display \"" + display + "\"";
        std::string wayland = Environment("WAYLAND_DISPLAY");
        if (!wayland.empty())
            return "cannot open the display: DISPLAY is not set, and the toolkit's X11 platform cannot use the Wayland display \""
                + wayland + "\"";
        return "cannot open the display: DISPLAY is not set";
    }
    if (platform.name.rfind("wayland", 0) == 0) {
        std::string wayland = Environment("WAYLAND_DISPLAY");
        return "cannot open the Wayland display \"" + (wayland.empty() ? std::string("wayland-0") : wayland) + "\"";
    }
    return "cannot open the display of the toolkit's platform \"" + platform.name + "\"";
}

// The one line for a toolkit that could not start: the display of the first platform
// that was there but failed, else the first platform that was missing, else the toolkit's
// own first line.
std::string DescribeStartFailure(const QString& fatal)
{
    std::optional<TriedPlatform> failed;
    std::optional<TriedPlatform> missing;
    for (const StartMessage& message : *g_startMessages) {
        auto platform = TriedPlatformOf(message);
        if (!platform)
            continue;
        auto& slot = platform->installed ? failed : missing;
        if (!slot)
            slot = platform;
    }
    if (failed || missing)
        return DescribeDisplayFailure(failed ? *failed : *missing);
    return "cannot start the toolkit: " + fatal.section('\n', 0, 0).toStdString();
}

void HoldStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type != QtFatalMsg) {
        g_startMessages->push_back({ type, context.category ? context.category : "", text });
        return;
    }
    std::fprintf(stderr, "Tavorine: %s\n", DescribeStartFailure(text).c_str());
    std::fflush(nullptr);
    // The toolkit would abort after a fatal message and leave a core dump for what is only
    // a display that is not there. Nothing has been set up yet that an exit must undo.
    _exit(1);
}

// Starts the toolkit. A toolkit that cannot open its display ends the process with
// status 1 and one line on standard error; the toolkit's own messages of a start that
// succeeds are passed on afterwards as they came.
std::unique_ptr<QApplication> StartToolkit(int& argc, char** argv)
{
    std::vector<StartMessage> held;
    g_startMessages = &held;
    QtMessageHandler previous = qInstallMessageHandler(HoldStartMessage);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(previous);
    g_startMessages = nullptr;
    for (const StartMessage& message : held) {
        QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
    return application;
}

// Asks the event loop to end. Only a running loop is told directly: telling Qt while no
// loop runs would make the next modal dialog's loop return at once. A message box open
// before the loop runs (the start-up's) waits in a loop of its own, so open boxes are
// closed as well.
void EndLoop()
{
    auto& state = State();
    state.quitRequested = true;
    if (state.running)
        QCoreApplication::exit(state.status);
    CloseMessageBoxes();
}

void ReleaseImplicitWindows()
{
    // Moved out first, so that a window's destructor that looks itself up finds nothing.
    auto windows = std::move(State().implicitWindows);
    State().implicitWindows.clear();
    windows.clear();
}

std::string DescribeUnhandled(const std::exception_ptr& exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const RuntimeException& error) {
        return std::string("unhandled ") + error.ClassName() + ": " + error.what();
    } catch (const std::exception& error) {
        return std::string("unhandled std::exception: ") + error.what();
    } catch (...) {
        return "unhandled unknown exception";
    }
}

bool ApplicationHandles(const std::exception_ptr& exception)
{
    Application* application = App();
    if (!application)
        return false;
    try {
        return application->UnhandledException(exception);
    } catch (...) {
        // An application handler that fails itself has not dealt with the exception.
        return false;
    }
}

}

void RuntimeInit(int& argc, char** argv)
{
    auto& state = State();
    if (state.application)
        return;
    // One malloc arena for all threads, set before the toolkit starts its own. The toolkit
    // reads X events on a thread of its own and the main thread frees them; with an arena
    // for each thread, glibc kept freed memory of the reader's arena resident, and the
    // clock grew by about 0.1 kB with every quit question. The program's threads allocate
    // little, so sharing one arena costs nothing that shows.
    mallopt(M_ARENA_MAX, 1);
    OpenSignalFile();
    ToolkitEnvironment::Prepare();
    state.application = StartToolkit(argc, argv);
    // The loop ends only when the program quits: closing a message box while no other
    // window is visible must not end it.
    QApplication::setQuitOnLastWindowClosed(false);
    for (const char* name : FrameworkClasses)
        RuntimeNewClass(name);
    WatchSignalFile();
}

void RuntimeNewClass(const std::string& name)
{
    State().classes.push_back(name);
}

const std::vector<std::string>& RegisteredClasses()
{
    return State().classes;
}

std::exception_ptr CallFunctionWithExceptionHandling(const std::function<void()>& routine)
{
    try {
        routine();
    } catch (const RuntimeException&) {
        return std::current_exception();
    }
    return nullptr;
}

void RuntimeSetExceptionHelper(ExceptionHelper helper)
{
    State().helper = helper ? helper : CallFunctionWithExceptionHandling;
}

void RunFrameworkInitialization(void (*startup)())
{
    auto& state = State();
    if (state.initialized)
        return;
    state.initialized = true;
    if (startup)
        startup();
}

void RuntimeRun()
{
    auto& state = State();
    if (!state.quitRequested && state.application && !state.running) {
        state.running = true;
        QApplication::exec();
        state.running = false;
    }
    state.quitRequested = false;
    if (auto pending = std::exchange(state.pending, nullptr))
        std::rethrow_exception(pending);
}

bool QuitRequested()
{
    return State().quitRequested;
}

void Quit(int32_t status)
{
    State().status = status;
    EndLoop();
}

void UnhandledException(const std::exception_ptr& exception)
{
    if (!exception || ApplicationHandles(exception))
        return;
    auto& state = State();
    std::string text = "Tavorine: " + DescribeUnhandled(exception);
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    state.unhandled = true;
    state.status = 1;
    try {
        MsgBox(String::FromUtf8(text));
    } catch (...) {
        // The message already went to standard error; the program ends either way.
    }
    EndLoop();
}

int32_t RuntimeExit()
{
    auto& state = State();
    ReleaseImplicitWindows();
    RemoveSignalRouting();
    ReleaseMessageBoxes();
    state.application.reset();
    return state.unhandled ? 1 : state.status;
}

void RuntimeRegisterAppObject(std::unique_ptr<Application> application)
{
    State().app = std::move(application);
}

Application* App()
{
    return State().app.get();
}

Window* GetImplicitWindow(const std::string& className)
{
    auto& windows = State().implicitWindows;
    auto found = windows.find(className);
    return found == windows.end() ? nullptr : found->second.get();
}

void SetImplicitWindow(const std::string& className, std::unique_ptr<Window> window)
{
    auto& slot = State().implicitWindows[className];
    // The old window, if any, goes only after the map holds the new one.
    std::swap(slot, window);
}

void FinalizeFramework()
{
    ReleaseImplicitWindows();
    State().app.reset();
}

void Dispatch(const std::function<void()>& handler)
{
    auto& state = State();
    if (state.pending || state.unhandled)
        return;
    std::exception_ptr escaped;
    try {
        escaped = state.helper(handler);
    } catch (...) {
        escaped = std::current_exception();
    }
    if (!escaped)
        return;
    state.pending = escaped;
    EndLoop();
}

}
