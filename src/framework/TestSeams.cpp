/*
 * All test hooks live in one State reached through Seams, which builds it on first use. Setters
 * replace a hook, getters hand out references into that State, and Reset swaps in a default one.
 * LogFeedback records the framework's own feedback calls in the bounded log.
 */
#include "TestSeams.h"

#include "Internal.h"

namespace fw::TestSeams {

namespace {

// The log keeps only the latest entries: the program itself never reads it, and it must not
// grow with every key and box over a long run.
constexpr size_t FeedbackLogLimit = 256;

struct State {
    std::vector<Feedback> log;
    MsgBoxResponder responder;
    std::optional<std::filesystem::path> executable;
    TimerObserver timerObserver;
    ApplicationObserver applicationObserver;
};

State& Seams()
{
    // A function-local static is built on the first call, whichever seam function comes first.
    static State state;
    return state;
}

}

const std::vector<Feedback>& FeedbackLog()
{
    return Seams().log;
}

void ClearFeedbackLog()
{
    Seams().log.clear();
}

void SetMsgBoxResponder(MsgBoxResponder responder)
{
    Seams().responder = std::move(responder);
}

void SetExecutablePath(std::optional<std::filesystem::path> path)
{
    Seams().executable = std::move(path);
}

std::optional<std::filesystem::path> ExecutablePath()
{
    return Seams().executable;
}

void SetTimerObserver(TimerObserver observer)
{
    Seams().timerObserver = std::move(observer);
}

const TimerObserver& TimerObserverHook()
{
    return Seams().timerObserver;
}

void SetApplicationObserver(ApplicationObserver observer)
{
    Seams().applicationObserver = std::move(observer);
}

const ApplicationObserver& ApplicationObserverHook()
{
    return Seams().applicationObserver;
}

void Reset()
{
    Seams() = State {};
}

}

namespace fw::Internal {

void LogFeedback(TestSeams::Feedback feedback)
{
    auto& log = TestSeams::Seams().log;
    // At the limit the oldest entry goes first, so the log never exceeds 256 entries and the
    // newest stays last.
    if (log.size() == TestSeams::FeedbackLogLimit)
        log.erase(log.begin());
    log.push_back(std::move(feedback));
}

const TestSeams::MsgBoxResponder& MsgBoxResponder()
{
    return TestSeams::Seams().responder;
}

}
