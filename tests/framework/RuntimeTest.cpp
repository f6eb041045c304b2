/*
 * Tests how the framework runtime starts and how its event loop ends. It covers the class
 * registry, one-time startup, and each way out of fw::RuntimeRun: fw::Quit, a closed window,
 * SIGTERM or SIGINT, an exception escaping a handler run through fw::Dispatch, and
 * fw::UnhandledException. After each, it checks the status that fw::RuntimeExit reports. A quit
 * status, a signal or an escaped exception recorded before a loop runs makes the next RuntimeRun
 * return at once, and several tests depend on that. Each test that runs a loop first arms a
 * ten-second safety timer. The last tests check that fw::FinalizeFramework releases implicit
 * windows before the application, and that a plain exit destroys neither.
 */
#include "framework/Exceptions.h"
#include "framework/Runtime.h"
#include "framework/TestSeams.h"
#include "framework/Timer.h"
#include "framework/Window.h"

#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Ends a loop that the code under test failed to end, so that the fault shows as a
// wrong exit status instead of a hung test.
constexpr int32_t SafetyNetStatus = 99;

// Call this before each RuntimeRun whose end is under test. The single-shot timer only fires while
// the Qt loop runs. Its status 99 differs from every status these tests expect (0, 1, 3, 4, 7), so
// a loop nobody ended shows as a failed status check.
void ArmSafetyNet()
{
    QTimer::singleShot(10s, [] { fw::Quit(SafetyNetStatus); });
}

// The thirteen framework classes must come first and in exactly this order; any class the program
// registers follows them.
TEST(RuntimeTest, RegistersTheFrameworkClassesFirstInTheirOrder)
{
    const std::vector<std::string> expected { "Application", "Window", "Control", "RectControl", "Canvas", "Slider",
        "Label", "Timer", "Picture", "Graphics", "FolderItem", "FileType", "Date" };
    fw::RuntimeNewClass("App");
    const auto& classes = fw::RegisteredClasses();
    // RuntimeNewClass("App") adds one entry, so the size is 13 + 1 = 14. This size check also
    // keeps std::equal below from reading past the end of classes.
    ASSERT_EQ(classes.size(), expected.size() + 1);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), classes.begin()));
    EXPECT_EQ(classes.back(), "App");
}

int g_startups = 0;

// The second call must not run its routine, so the counter stays at 1.
TEST(RuntimeTest, RunsStartupOnlyOnce)
{
    fw::RunFrameworkInitialization([] { ++g_startups; });
    fw::RunFrameworkInitialization([] { ++g_startups; });
    EXPECT_EQ(g_startups, 1);
}

TEST(RuntimeTest, QuitBeforeTheLoopMakesItReturnAtOnceWithThatStatus)
{
    // Quit before any loop exists stores status 7. The RuntimeRun below must return as soon as it
    // starts rather than wait for events.
    fw::Quit(7);
    ArmSafetyNet();
    fw::RuntimeRun();
    EXPECT_EQ(fw::RuntimeExit(), 7);
}

// Closing a window that the framework built must quit with status 0, while the window object
// itself stays alive.
TEST(RuntimeTest, ClosingAWindowQuitsWithStatusZeroAndKeepsItUntilFinalization)
{
    {
        fw::Window window;
        window.Constructor();
        window.Widget()->close();
        // The test expects the widget to stay visible right after close(). The close request
        // becomes a quit that ends the loop below; it does not make the widget go away.
        EXPECT_TRUE(window.Widget()->isVisible());
        ArmSafetyNet();
        fw::RuntimeRun();
    }
    // By now the Window has gone out of scope, so the status 0 recorded by its close must outlive
    // the object.
    EXPECT_EQ(fw::RuntimeExit(), 0);
}

TEST(RuntimeTest, QuitFromAHandlerEndsTheRunningLoop)
{
    // The zero-delay timer defers the Dispatch until the loop is running, so Quit(3) ends a live
    // loop instead of one not yet started.
    QTimer::singleShot(0, [] { fw::Dispatch([] { fw::Quit(3); }); });
    ArmSafetyNet();
    fw::RuntimeRun();
    EXPECT_EQ(fw::RuntimeExit(), 3);
}

class RuntimeSignalTest : public testing::TestWithParam<int> { };

// Raising the signal from inside the loop must end the loop with status 0, instead of letting the
// signal's default action kill the test process. The suite runs this for both SIGTERM and SIGINT.
TEST_P(RuntimeSignalTest, EndsTheLoopWithStatusZero)
{
    int signal = GetParam();
    QTimer::singleShot(0, [signal] { std::raise(signal); });
    ArmSafetyNet();
    fw::RuntimeRun();
    EXPECT_EQ(fw::RuntimeExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(RuntimeSignals, RuntimeSignalTest, testing::Values(SIGTERM, SIGINT));

TEST(RuntimeTest, SignalRaisedBeforeTheLoopEndsItAsSoonAsItRuns)
{
    // SIGTERM arrives before any loop exists. The runtime must keep it pending so that the next
    // RuntimeRun returns at once with 0; otherwise the safety net's 99 shows up.
    std::raise(SIGTERM);
    ArmSafetyNet();
    fw::RuntimeRun();
    EXPECT_EQ(fw::RuntimeExit(), 0);
}

// Each escaping exception, of whatever kind, must come out of RuntimeRun unchanged.
struct Escape {
    // Label used by SCOPED_TRACE to tell the rounds apart.
    const char* name;
    void (*thrower)();
    // Checks the captured exception for the expected type, which RuntimeRun must not wrap or
    // replace.
    bool (*matches)(const std::exception_ptr&);
};

// Rethrows the pointer and reports whether it is caught as T. Because it catches const T&, a type
// derived from T also counts; catch (...) returns false for anything else.
template<typename T>
bool Holds(const std::exception_ptr& exception)
{
    try {
        std::rethrow_exception(exception);
    } catch (const T&) {
        return true;
    } catch (...) {
        return false;
    }
}

// The third entry throws a plain int, so RuntimeRun must carry exceptions that do not derive from
// std::exception.
const Escape Escapes[] = {
    { "framework exception", [] { throw fw::NilObjectException("gone"); }, Holds<fw::NilObjectException> },
    { "standard exception", [] { throw std::logic_error("bad"); }, Holds<std::logic_error> },
    { "anything else", [] { throw 42; }, Holds<int> },
};

// Returns the exception that RuntimeRun let escape, or a null pointer when the loop ended
// normally.
std::exception_ptr RunCatching()
{
    try {
        fw::RuntimeRun();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

TEST(RuntimeTest, HandlerExceptionEndsTheLoopAndIsRaisedAgainFromRuntimeRun)
{
    // Each round runs a fresh loop. The previous round's exception was consumed when its
    // RuntimeRun raised it again, so each RunCatching sees only its own.
    for (const Escape& escape : Escapes) {
        SCOPED_TRACE(escape.name);
        auto thrower = escape.thrower;
        // Dispatch is called from inside the loop, which is where an escaping exception must end
        // the loop.
        QTimer::singleShot(0, [thrower] { fw::Dispatch(thrower); });
        ArmSafetyNet();
        std::exception_ptr escaped = RunCatching();
        ASSERT_TRUE(escaped);
        EXPECT_TRUE(escape.matches(escaped));
    }
}

// All three Dispatch calls happen before any loop. The first throw is kept, and no later handler
// runs, so the counter stays at 0. RuntimeRun then raises that first exception at once, and the
// std::logic_error is never seen.
TEST(RuntimeTest, FirstEscapingExceptionWinsAndLaterHandlersDoNotRun)
{
    int laterHandlers = 0;
    fw::Dispatch([] { throw fw::NilObjectException("first"); });
    fw::Dispatch([] { throw std::logic_error("second"); });
    fw::Dispatch([&] { ++laterHandlers; });
    std::exception_ptr escaped = RunCatching();
    ASSERT_TRUE(escaped);
    EXPECT_TRUE(Holds<fw::NilObjectException>(escaped));
    EXPECT_EQ(laterHandlers, 0);

    // Once raised again, the exception is gone: handlers run and the loop runs anew.
    fw::Dispatch([&] { ++laterHandlers; });
    // The handler ran inside Dispatch itself, before any loop, so handlers run synchronously
    // rather than being queued.
    EXPECT_EQ(laterHandlers, 1);
    fw::Quit(0);
    // Quit(0) makes this loop return at once. A null result shows that no stale exception was left
    // over from the first run.
    EXPECT_FALSE(RunCatching());
}

TEST(RuntimeTest, TimerActionExceptionEndsTheLoop)
{
    fw::Timer timer;
    // An exception from a Timer's Action must reach RuntimeRun just as one from a dispatched
    // handler does.
    timer.Action.Bind([](fw::Timer&) { throw fw::IllegalCastException("not a canvas"); });
    ArmSafetyNet();
    EXPECT_THROW(fw::RuntimeRun(), fw::IllegalCastException);
}

int g_helperCalls = 0;

TEST(RuntimeTest, HandlersRunThroughTheInstalledExceptionHelper)
{
    // The installed helper is what Dispatch calls for each handler, so it must pass the routine on
    // to CallFunctionWithExceptionHandling or the handler would never run.
    fw::RuntimeSetExceptionHelper([](const std::function<void()>& routine) {
        ++g_helperCalls;
        return fw::CallFunctionWithExceptionHandling(routine);
    });
    bool ran = false;
    fw::Dispatch([&] { ran = true; });
    EXPECT_TRUE(ran);
    EXPECT_EQ(g_helperCalls, 1);
}

// line is the exact text expected twice: on stderr followed by a newline, and as the message box
// text.
struct UnhandledCase {
    const char* name;
    std::exception_ptr exception;
    std::string line;
};

// Framework exceptions are reported by their class name and message, and std::exception types as
// "std::exception" with what(). Anything else is reported as "unknown exception" with no text.
// Each report is one stderr line plus one message box.
TEST(RuntimeTest, UnhandledExceptionIsReportedAndEndsWithStatusOne)
{
    const UnhandledCase cases[] = {
        { "framework", std::make_exception_ptr(fw::NilObjectException("no window")),
            "Tavorine: unhandled NilObjectException: no window" },
        { "standard", std::make_exception_ptr(std::out_of_range("index 9")), "Tavorine: unhandled std::exception: index 9" },
        { "other", std::make_exception_ptr(3.5), "Tavorine: unhandled unknown exception" },
    };
    // The responder answers every box with 1 so the test never waits for a user. The feedback log
    // records each box instead.
    fw::TestSeams::SetMsgBoxResponder([](const fw::TestSeams::Feedback&) { return 1; });
    for (const UnhandledCase& unhandled : cases) {
        SCOPED_TRACE(unhandled.name);
        // The log is cleared each round so that it holds exactly the one entry for this case.
        fw::TestSeams::ClearFeedbackLog();
        testing::internal::CaptureStderr();
        fw::UnhandledException(unhandled.exception);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), unhandled.line + "\n");
        const auto& log = fw::TestSeams::FeedbackLog();
        ASSERT_EQ(log.size(), 1U);
        EXPECT_EQ(log[0].kind, fw::TestSeams::Feedback::Kind::Message);
        EXPECT_EQ(log[0].message, fw::String::FromUtf8(unhandled.line));
    }
    // The loop is over: it returns at once, and a later Quit(0) cannot hide the failure.
    ArmSafetyNet();
    fw::RuntimeRun();
    fw::Quit(0);
    EXPECT_EQ(fw::RuntimeExit(), 1);
}

// Returning true from UnhandledException tells the runtime that the application dealt with the
// exception. The runtime then shows no report, ends no loop and records no status. calls counts
// how often the runtime asked.
class ForgivingApp : public fw::Application {
public:
    bool UnhandledException(const std::exception_ptr&) override
    {
        ++calls;
        return true;
    }
    int calls { 0 };
};

TEST(RuntimeTest, UnhandledExceptionThatTheApplicationHandlesChangesNothing)
{
    auto app = std::make_unique<ForgivingApp>();
    ForgivingApp& forgiving = *app;
    // Ownership passes to the runtime; forgiving remains a reference into the object the runtime
    // now holds.
    fw::RuntimeRegisterAppObject(std::move(app));
    fw::TestSeams::SetMsgBoxResponder([](const fw::TestSeams::Feedback&) { return 1; });
    fw::UnhandledException(std::make_exception_ptr(fw::NilObjectException()));
    EXPECT_EQ(forgiving.calls, 1);
    EXPECT_TRUE(fw::TestSeams::FeedbackLog().empty());
    fw::Quit(4);
    // A later Quit(4) still decides the status, so the forgiven exception neither ended the loop
    // nor set status 1.
    fw::RuntimeRun();
    EXPECT_EQ(fw::RuntimeExit(), 4);
}

// Each tracked destructor appends its name here, so the test can check the order of release.
std::vector<std::string> g_released;

class TrackedWindow : public fw::Window {
public:
    ~TrackedWindow() override { g_released.push_back("window"); }
};

class TrackedApp : public fw::Application {
public:
    ~TrackedApp() override { g_released.push_back("app"); }
};

TEST(RuntimeTest, FinalizationReleasesTheImplicitWindowsThenTheApplication)
{
    fw::RuntimeRegisterAppObject(std::make_unique<TrackedApp>());
    auto window = std::make_unique<TrackedWindow>();
    fw::Window* held = window.get();
    EXPECT_EQ(fw::GetImplicitWindow("Window1.Window1"), nullptr);
    // Implicit windows are stored under a name key and owned by the framework. Looking up a key
    // that was never set, such as "Window2.Window2", gives null.
    fw::SetImplicitWindow("Window1.Window1", std::move(window));
    EXPECT_EQ(fw::GetImplicitWindow("Window1.Window1"), held);
    EXPECT_EQ(fw::GetImplicitWindow("Window2.Window2"), nullptr);

    // Finalization must destroy the window before the application, empty the implicit-window table
    // and clear App().
    fw::FinalizeFramework();
    EXPECT_EQ(g_released, (std::vector<std::string> { "window", "app" }));
    EXPECT_EQ(fw::GetImplicitWindow("Window1.Window1"), nullptr);
    EXPECT_EQ(fw::App(), nullptr);
}

// Stands for a widget whose toolkit is gone: destroying it at all ends the process with
// a status of its own.
class WindowThatMustNotBeDestroyed : public fw::Window {
public:
    // std::_Exit ends the process at once with 42 and runs no destructors or handlers. If exiting
    // ever destroys this window, the exit code becomes 42 instead of the expected 3.
    ~WindowThatMustNotBeDestroyed() override { std::_Exit(42); }
};

// The toolkit calls exit() when its display connection breaks, after which its own
// globals go before the framework's; the framework's state must then destroy none of the
// toolkit objects that it still holds.
TEST(RuntimeDeathTest, AnExitThatSkipsRuntimeExitDestroysNoToolkitObject)
{
    // The "threadsafe" style re-runs the test binary for just this death test, instead of forking
    // the current process with its state.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Inside the child, the framework is handed the window and std::exit(3) runs static
    // destructors without RuntimeExit. Exit code 3 rather than 42 shows that the window was never
    // destroyed.
    EXPECT_EXIT(
        {
            fw::SetImplicitWindow("Window1.Window1", std::make_unique<WindowThatMustNotBeDestroyed>());
            std::exit(3);
        },
        testing::ExitedWithCode(3), "");
}

}
