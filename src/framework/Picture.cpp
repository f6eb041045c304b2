/*
 * Keeps a picture's size apart from its pixels: the QImage starts null and is made blank and
 * transparent only when Image or Pixels first needs it, unless SharePixels has already put another
 * image in its place. The sized constructor keeps 0 x 0 for a size out of range, and a 0 x 0
 * picture never gets pixels. Graphics makes one drawing surface on its first request. IsBlank
 * reads raw bytes and does not make the pixels.
 */
#include "Picture.h"

#include <QImage>

#include <algorithm>

namespace fw {

namespace {

// The most pixels that a new picture may hold: 2^26 pixels, 256 MiB at four bytes each.
constexpr int64_t PixelLimit = int64_t { 1 } << 26;

bool CanHold(int32_t width, int32_t height)
{
    // Widening to 64 bits keeps the product from overflowing: 8192 x 8192 is exactly 2^26 and
    // passes, while 8193 x 8192 fails.
    return width >= 1 && height >= 1 && int64_t { width } * height <= PixelLimit;
}

}

Picture::Picture(int32_t width, int32_t height, int32_t)
    : m_image(std::make_unique<QImage>())
    , m_width(CanHold(width, height) ? width : 0)
    , m_height(CanHold(width, height) ? height : 0)
{
}

Picture::Picture(const QImage& image)
    : m_image(std::make_unique<QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)))
    , m_width(m_image->width())
    , m_height(m_image->height())
{
}

Picture::~Picture() = default;

int32_t Picture::Width() const
{
    return m_width;
}

int32_t Picture::Height() const
{
    return m_height;
}

fw::Graphics& Picture::Graphics()
{
    if (!m_graphics)
        m_graphics = std::make_unique<fw::Graphics>(*this);
    return *m_graphics;
}

const QImage& Picture::Image() const
{
    // Pixels that cannot be had stay null, and a null picture neither draws nor is drawn on.
    if (m_image->isNull() && m_width > 0) {
        *m_image = QImage(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
        m_image->fill(Qt::transparent);
    }
    return *m_image;
}

QImage& Picture::Pixels()
{
    // Called only to make the pixels, so that a picture with a positive width never hands out a
    // null image to be drawn on.
    Image();
    return *m_image;
}

bool Picture::IsBlank() const
{
    if (m_image->isNull())
        return true;
    for (int y = 0; y < m_image->height(); ++y) {
        const uchar* line = m_image->constScanLine(y);
        if (std::any_of(line, line + m_image->bytesPerLine(), [](uchar byte) { return byte != 0; }))
            return false;
    }
    return true;
}

void Picture::SharePixels(const QImage& pixels)
{
    *m_image = pixels;
    m_width = pixels.width();
    m_height = pixels.height();
}

}
