/*
 * Canvas wraps a Qt widget without a background and turns each widget paint into the canvas's
 * Paint event, run through Dispatch. SetBackdrop stores a picture and schedules an update, and
 * Render paints into a new offscreen picture.
 */
#include "Canvas.h"

#include "Graphics.h"
#include "Picture.h"
#include "Runtime.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>

namespace fw {

namespace {

// The largest picture that Render makes, per side.
constexpr int32_t RenderLimit = 8192;

// No background of its own: the window's shows through wherever the handler draws nothing.
class CanvasWidget final : public QWidget {
public:
    explicit CanvasWidget(Canvas& canvas)
        : m_canvas(canvas)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        Graphics graphics(painter);
        Dispatch([&] { m_canvas.Paint.Raise(m_canvas, graphics); });
    }

private:
    Canvas& m_canvas;
};

}

Canvas::Canvas()
    : RectControl(std::make_unique<CanvasWidget>(*this))
{
}

void Canvas::SetBackdrop(std::shared_ptr<Picture> picture)
{
    // Compares pointers, not picture contents: setting the same object again causes no repaint.
    if (picture == m_backdrop)
        return;
    m_backdrop = std::move(picture);
    Widget()->update();
}

std::shared_ptr<Picture> Canvas::Render()
{
    // Each side is capped at 8192. A width of 0 or less gives an empty picture, and Paint is
    // skipped.
    auto picture = std::make_shared<Picture>(std::clamp(Width(), 0, RenderLimit), std::clamp(Height(), 0, RenderLimit));
    if (picture->Width() > 0)
        Paint.Raise(*this, picture->Graphics());
    return picture;
}

}
