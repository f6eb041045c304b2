#include "RectControl.h"

#include "Window.h"

#include <QWidget>

#include <algorithm>

namespace fw {

namespace {

// The largest coordinate and size that a widget can hold.
constexpr int32_t WidgetLimit = QWIDGETSIZE_MAX;

int ClampCoordinate(int32_t value)
{
    return std::clamp(value, -WidgetLimit, WidgetLimit);
}

int ClampSize(int32_t value)
{
    return std::clamp(value, 0, WidgetLimit);
}

// Stores the value and tells whether it changed, so that a setter does its work only then.
template<typename T>
bool Change(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

}

RectControl::RectControl(std::unique_ptr<QWidget> widget)
    : m_widget(std::move(widget))
{
    ApplyGeometry();
}

RectControl::~RectControl() = default;

void RectControl::Attached()
{
    m_widget->setParent(Window()->Widget());
    ApplyGeometry();
    m_widget->setEnabled(m_enabled);
    m_widget->setVisible(m_visible);
}

void RectControl::ApplyGeometry()
{
    m_widget->setGeometry(ClampCoordinate(m_left), ClampCoordinate(m_top), ClampSize(m_width), ClampSize(m_height));
}

void RectControl::SetLeft(int32_t left)
{
    if (Change(m_left, left))
        ApplyGeometry();
}

void RectControl::SetTop(int32_t top)
{
    if (Change(m_top, top))
        ApplyGeometry();
}

void RectControl::SetWidth(int32_t width)
{
    if (Change(m_width, width))
        ApplyGeometry();
}

void RectControl::SetHeight(int32_t height)
{
    if (Change(m_height, height))
        ApplyGeometry();
}

void RectControl::SetVisible(bool visible)
{
    // A widget without a window would show as a window of its own.
    if (Change(m_visible, visible) && Window())
        m_widget->setVisible(m_visible);
}

void RectControl::SetEnabled(bool enabled)
{
    if (Change(m_enabled, enabled))
        m_widget->setEnabled(m_enabled);
}

}
