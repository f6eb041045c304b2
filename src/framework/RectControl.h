#pragma once

#include "PaneChild.h"

#include <cstdint>
#include <memory>

class QWidget;

namespace fw {

// A control with a place and a size on its window, backed by a child widget.
//
// Left, Top, Width and Height read back exactly as they were set, whatever the value.
// The widget itself is kept within what the toolkit can hold: a width or height below 0
// is shown as 0, and every coordinate is clamped to +/-16,777,215 pixels.
class RectControl : public PaneChild {
public:
    ~RectControl() override;

    int32_t Left() const { return m_left; }
    int32_t Top() const { return m_top; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    void SetLeft(int32_t);
    void SetTop(int32_t);
    void SetWidth(int32_t);
    void SetHeight(int32_t);

    bool Visible() const { return m_visible; }
    void SetVisible(bool);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool);

    // Design values that this framework stores but that change nothing on Linux: the
    // window never resizes once it has taken the screen, so the lock flags never act;
    // the clock takes no keyboard focus, so tab order, help tags and deactivation neither.
    int32_t TabIndex { 0 };
    int32_t TabPanelIndex { 0 };
    bool TabStop { true };
    bool LockLeft { false };
    bool LockTop { false };
    bool LockRight { false };
    bool LockBottom { false };
    bool AutoDeactivate { true };
    String HelpTag;

    QWidget* Widget() const { return m_widget.get(); }

protected:
    explicit RectControl(std::unique_ptr<QWidget> widget);
    void Attached() override;

private:
    void ApplyGeometry();

    std::unique_ptr<QWidget> m_widget;
    int32_t m_left { 0 };
    int32_t m_top { 0 };
    int32_t m_width { 100 };
    int32_t m_height { 100 };
    bool m_visible { true };
    bool m_enabled { true };
};

}
