#pragma once

#include "Event.h"
#include "RectControl.h"

#include <memory>

namespace fw {

class Graphics;
class Picture;

// A control that its Paint handler draws. Its background shows the window behind it.
// The canvas never draws its backdrop itself: it shows what the Paint handler draws.
class Canvas : public RectControl {
public:
    Canvas();

    const std::shared_ptr<Picture>& Backdrop() const { return m_backdrop; }
    // Asks for a repaint only when the picture really changes.
    void SetBackdrop(std::shared_ptr<Picture> picture);

    // Stored only: a canvas here never takes focus and is always double-buffered by the
    // toolkit, and the window behind it is always painted first.
    bool UseFocusRing { true };
    bool AcceptFocus { false };
    bool AcceptTabs { false };
    bool DoubleBuffer { false };
    bool EraseBackground { true };

    Event<Canvas&, Graphics&> Paint;

    // Test seam: paints the canvas at its present size (at most 8192 pixels a side) into a
    // new transparent picture, as the screen would. Paint is raised directly, so that its
    // exceptions reach the caller.
    std::shared_ptr<Picture> Render();

private:
    std::shared_ptr<Picture> m_backdrop;
};

}
