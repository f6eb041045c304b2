/*
 * Keeps the range and value in fields and mirrors them onto a horizontal QSlider with its signals
 * blocked. Only a user's move comes back through valueChanged and Dispatch. SetMinimum and
 * SetMaximum go through Clamp, which passes the current value back into SetValue.
 */
#include "Slider.h"

#include "Runtime.h"

#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>

namespace fw {

namespace {

QSlider& SliderWidget(const Slider& slider)
{
    return static_cast<QSlider&>(*slider.Widget());
}

}

Slider::Slider()
    : RectControl(std::make_unique<QSlider>(Qt::Horizontal))
{
    QSlider& widget = SliderWidget(*this);
    widget.setRange(m_minimum, m_maximum);
    widget.setValue(m_value);
    // A move by the user is an event like any other; a set by the program is not.
    QObject::connect(&widget, &QSlider::valueChanged, &widget, [this](int value) { Dispatch([this, value] { SetValue(value); }); });
}

void Slider::SetMinimum(int32_t minimum)
{
    if (minimum == m_minimum)
        return;
    m_minimum = minimum;
    Clamp();
}

void Slider::SetMaximum(int32_t maximum)
{
    if (maximum == m_maximum)
        return;
    m_maximum = maximum;
    Clamp();
}

void Slider::SetValue(int32_t value)
{
    // Maximum is applied first and Minimum last, so Minimum wins: with Minimum 10 and Maximum 5,
    // every value becomes 10.
    int32_t clamped = std::max(std::min(value, m_maximum), m_minimum);
    if (clamped == m_value)
        return;
    m_value = clamped;
    QSignalBlocker blocker(Widget());
    SliderWidget(*this).setValue(m_value);
    blocker.unblock();
    ValueChanged.Raise(*this);
}

void Slider::Clamp()
{
    {
        QSignalBlocker blocker(Widget());
        // The widget's top is raised to Minimum, the same single value that SetValue keeps.
        SliderWidget(*this).setRange(m_minimum, std::max(m_minimum, m_maximum));
    }
    SetValue(m_value);
}

}
