#pragma once

#include "Event.h"
#include "RectControl.h"

namespace fw {

// A slider from Minimum to Maximum. Setting Value, by code or by the user, raises
// ValueChanged when the value really changes (a set to the value it already holds
// raises nothing); a value outside Minimum to Maximum is clamped into that range first.
// With Maximum below Minimum, Minimum is the only value. A set by the program raises
// ValueChanged at once, so that its exceptions reach the code that set it; a move by the
// user goes through the framework's dispatch like any other event.
class Slider : public RectControl {
public:
    Slider();

    int32_t Minimum() const { return m_minimum; }
    int32_t Maximum() const { return m_maximum; }
    int32_t Value() const { return m_value; }
    void SetMinimum(int32_t);
    void SetMaximum(int32_t);
    void SetValue(int32_t);

    // Stored only: the slider's steps and tick marks matter to a visible slider alone.
    int32_t LineStep { 1 };
    int32_t PageStep { 20 };
    bool LiveScroll { true };
    int32_t TickStyle { 0 };

    Event<Slider&> ValueChanged;

private:
    void Clamp();

    int32_t m_minimum { 0 };
    int32_t m_maximum { 100 };
    int32_t m_value { 0 };
};

}
