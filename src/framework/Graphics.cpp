#include "Graphics.h"

#include "Picture.h"

#include <QImage>
#include <QPainter>

namespace fw {

namespace {

void Draw(QPainter& painter, const QImage& image, const QRectF& target, const QRectF& source)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // The painter clips the target to its surface, so a huge rectangle costs no more
    // than the pixels that it covers.
    painter.drawImage(target, image, source);
    painter.restore();
}

}

Graphics::Graphics(QPainter& painter)
    : m_painter(&painter)
{
}

Graphics::Graphics(QImage& image)
    : m_image(&image)
{
}

void Graphics::DrawPicture(const Picture& picture, int32_t x, int32_t y)
{
    DrawPicture(picture, x, y, picture.Width(), picture.Height(), 0, 0, picture.Width(), picture.Height());
}

void Graphics::DrawPicture(const Picture& picture, int32_t x, int32_t y, int32_t width, int32_t height,
    int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight)
{
    if (width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0 || picture.Image().isNull())
        return;
    QRectF target(x, y, width, height);
    QRectF source(sourceX, sourceY, sourceWidth, sourceHeight);
    if (m_painter) {
        Draw(*m_painter, picture.Image(), target, source);
        return;
    }
    if (!m_image || m_image->isNull())
        return;
    // A picture drawn onto itself is read from a copy, never from the pixels being written.
    QImage copy;
    const QImage* image = &picture.Image();
    if (image == m_image) {
        copy = image->copy();
        image = &copy;
    }
    QPainter painter(m_image);
    Draw(painter, *image, target, source);
}

}
