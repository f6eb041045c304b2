#pragma once

#include "Clock.h"
#include "Event.h"
#include "PaneChild.h"

#include <chrono>
#include <cstdint>
#include <memory>

class QTimer;

namespace fw {

// A timer that raises Action on the user-interface thread.
//
// Mode 0 is off, 1 fires once, 2 repeats. A repeating timer raises its first Action as
// soon as the event loop is free, so whatever it shows is there at once; after that it
// fires at every whole multiple of its Period on the wall clock (for 1000 ms, just after
// each second changes), re-armed from the clock at each Action, so it never drifts.
// An Action that falls due while the loop is busy comes late, once; missed multiples are
// not made up. Setting Mode, Period or Enabled starts the timer over, as Reset does.
// Mode 1 raises one Action at the next whole multiple of its Period and then turns to
// Mode 0; any mode other than 1 and 2 counts as off.
class Timer : public PaneChild {
public:
    Timer();
    ~Timer() override;

    int32_t Mode() const { return m_mode; }
    void SetMode(int32_t mode);
    int32_t Period() const { return m_period; }
    void SetPeriod(int32_t milliseconds);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Starts the period over: the next Action comes at once, then on the period's multiples.
    void Reset();

    Event<Timer&> Action;

    // The wait from now until the next whole multiple of period on the wall clock; a
    // period below 1 ms counts as 1 ms.
    static std::chrono::milliseconds DelayToNextMultiple(Clock::TimePoint now, int32_t periodMilliseconds);

    // Test seams: raise Action as the framework does when the timer fires (re-armed,
    // through dispatch, then the timer observer), and see whether the timer is waiting.
    void FireForTest();
    bool IsArmed() const;

private:
    void Arm(bool immediately);
    void Fire();
    void RaiseAction();

    std::unique_ptr<QTimer> m_timer;
    Clock::TimePoint m_due {};
    bool m_retried { false };
    int32_t m_mode { 2 };
    int32_t m_period { 1000 };
    bool m_enabled { true };
};

}
