#include "Graphics.h"

#include "Picture.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <list>

namespace fw {

namespace {

// Whole pictures drawn at another size are scaled once and kept, most recently used
// first, within a budget of pixels. A clock draws the same few pictures at the same few
// sizes every second, and scaling them anew each time costs most of its work: the
// toolkit spreads every smooth scaling over a pool of threads that it wakes each time.
// Each copy has the size in device pixels that it covers, so that a screen with a pixel
// ratio of 2 shows a copy scaled to twice the logical size rather than doubling the
// pixels of one scaled to it.
class ScaledPictures {
public:
    // The picture scaled to a whole number of device pixels, or null when so many are too
    // many to keep.
    const QImage* Find(const QImage& image, QSizeF wholeSize)
    {
        if (wholeSize.width() * wholeSize.height() > BudgetPixels / 4)
            return nullptr;
        QSize size = wholeSize.toSize();
        qint64 pixels = qint64 { size.width() } * size.height();
        for (auto it = m_pictures.begin(); it != m_pictures.end(); ++it) {
            if (it->key == image.cacheKey() && it->image.size() == size) {
                m_pictures.splice(m_pictures.begin(), m_pictures, it);
                return &m_pictures.front().image;
            }
        }
        // Scaled just as a direct draw onto a device of that many pixels would scale it, so
        // the pixels are the same either way.
        QImage scaled(size, QImage::Format_ARGB32_Premultiplied);
        scaled.fill(Qt::transparent);
        {
            QPainter painter(&scaled);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), image, QRectF(image.rect()));
        }
        m_pixels += pixels;
        m_pictures.push_front({ image.cacheKey(), std::move(scaled) });
        while (m_pixels > BudgetPixels) {
            m_pixels -= qint64 { m_pictures.back().image.width() } * m_pictures.back().image.height();
            m_pictures.pop_back();
        }
        return &m_pictures.front().image;
    }

private:
    // 8 MiB: the twelve pictures of the time cells at 320 x 480 device pixels (four times
    // the first cell's size at a pixel ratio of 1, twice it at 2) and the date cells' fit.
    static constexpr qint64 BudgetPixels = qint64 { 1 } << 21;

    struct Scaled {
        qint64 key;
        QImage image;
    };
    std::list<Scaled> m_pictures;
    qint64 m_pixels { 0 };
};

bool IsWhole(const QRectF& rect)
{
    for (qreal value : { rect.x(), rect.y(), rect.width(), rect.height() }) {
        if (value != std::round(value))
            return false;
    }
    return true;
}

void Draw(QPainter& painter, const QImage& image, const QRectF& target, const QRectF& source)
{
    static ScaledPictures scaledPictures;
    // The rectangle in the device's own pixels: the painter scales by the device's pixel
    // ratio. A copy can stand in for a direct draw only where it covers whole pixels there.
    QRectF pixels = painter.deviceTransform().mapRect(target);
    if (source == QRectF(image.rect()) && painter.transform().isIdentity()
        && painter.deviceTransform().type() <= QTransform::TxScale && IsWhole(pixels)) {
        const QImage* fitting = pixels.size() == source.size() ? &image : scaledPictures.Find(image, pixels.size());
        if (fitting) {
            painter.save();
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            // A picture with as many pixels as the target covers is copied pixel for pixel,
            // which smoothing would only slow down.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
            painter.drawImage(target, *fitting);
            painter.restore();
            return;
        }
    }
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

Graphics::Graphics(Picture& picture)
    : m_picture(&picture)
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
    if (!m_picture)
        return;
    // A whole picture drawn unscaled onto a blank one of its size gives the same pixels,
    // so the two share them until either is drawn on: a copy holds no pixels of its own,
    // and a new picture that is a copy never makes its blank ones.
    const QImage& drawn = picture.Image();
    QRectF whole(drawn.rect());
    if (&picture != m_picture && target == whole && source == whole && m_picture->Width() == drawn.width()
        && m_picture->Height() == drawn.height() && m_picture->IsBlank()) {
        m_picture->SharePixels(drawn);
        return;
    }
    QImage& pixels = m_picture->Pixels();
    if (pixels.isNull())
        return;
    // A picture drawn onto itself is read from a copy, never from the pixels being written.
    QImage copy;
    const QImage* image = &drawn;
    if (image == &pixels) {
        copy = image->copy();
        image = &copy;
    }
    QPainter painter(&pixels);
    Draw(painter, *image, target, source);
}

}
