#include "Timer.h"

#include "Runtime.h"
#include "TestSeams.h"

#include <QTimer>

#include <algorithm>

namespace fw {

namespace {

constexpr int32_t ModeOff = 0;
constexpr int32_t ModeOnce = 1;
constexpr int32_t ModeRepeating = 2;

// Whole milliseconds, rounded up, so that a wait never ends before its moment.
std::chrono::milliseconds CeilMilliseconds(Clock::TimePoint::duration duration)
{
    return std::chrono::ceil<std::chrono::milliseconds>(duration);
}

}

Timer::Timer()
    : m_timer(std::make_unique<QTimer>())
{
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { Fire(); });
    Arm(true);
}

Timer::~Timer() = default;

void Timer::SetMode(int32_t mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    Arm(true);
}

void Timer::SetPeriod(int32_t milliseconds)
{
    if (milliseconds == m_period)
        return;
    m_period = milliseconds;
    Arm(true);
}

void Timer::SetEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    Arm(true);
}

void Timer::Reset()
{
    Arm(true);
}

std::chrono::milliseconds Timer::DelayToNextMultiple(Clock::TimePoint now, int32_t periodMilliseconds)
{
    const int64_t period = std::max<int64_t>(periodMilliseconds, 1);
    // Rounded down, so that the wait ends at the multiple or just after it, never before.
    const int64_t elapsed = std::chrono::floor<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const int64_t intoPeriod = ((elapsed % period) + period) % period;
    return std::chrono::milliseconds(period - intoPeriod);
}

void Timer::FireForTest()
{
    RaiseAction();
}

bool Timer::IsArmed() const
{
    return m_timer->isActive();
}

void Timer::Arm(bool immediately)
{
    m_timer->stop();
    m_retried = false;
    if (!m_enabled || (m_mode != ModeOnce && m_mode != ModeRepeating))
        return;
    Clock::TimePoint now = Clock::Now();
    if (immediately && m_mode == ModeRepeating) {
        m_due = now;
        m_timer->start(0);
        return;
    }
    std::chrono::milliseconds delay = DelayToNextMultiple(now, m_period);
    m_due = now + delay;
    m_timer->start(delay);
}

void Timer::Fire()
{
    // The toolkit's timer counts on the monotonic clock, the multiples on the wall clock;
    // when the two disagree by a little, the timer waits out the rest once.
    Clock::TimePoint now = Clock::Now();
    auto early = m_due - now;
    if (!m_retried && early > Clock::TimePoint::duration::zero() && early <= std::chrono::milliseconds(std::max(m_period, 1))) {
        m_retried = true;
        m_timer->start(std::max(CeilMilliseconds(early), std::chrono::milliseconds(1)));
        return;
    }
    RaiseAction();
}

void Timer::RaiseAction()
{
    if (m_mode == ModeOnce)
        m_mode = ModeOff;
    // Armed before the handler runs, so that a handler that changes the timer has the last word.
    Arm(false);
    Dispatch([this] { Action.Raise(*this); });
    if (const auto& observer = TestSeams::TimerObserverHook())
        Dispatch([this, &observer] { observer(*this); });
}

}
