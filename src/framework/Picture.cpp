#include "Picture.h"

#include <QImage>

namespace fw {

namespace {

// The most pixels that a new picture may hold: 2^26 pixels, 256 MiB at four bytes each.
constexpr int64_t PixelLimit = int64_t { 1 } << 26;

QImage BlankImage(int32_t width, int32_t height)
{
    if (width < 1 || height < 1 || int64_t { width } * height > PixelLimit)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull())
        image.fill(Qt::transparent);
    return image;
}

}

Picture::Picture(int32_t width, int32_t height, int32_t)
    : m_image(std::make_unique<QImage>(BlankImage(width, height)))
{
}

Picture::Picture(const QImage& image)
    : m_image(std::make_unique<QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)))
{
}

Picture::~Picture() = default;

int32_t Picture::Width() const
{
    return m_image->width();
}

int32_t Picture::Height() const
{
    return m_image->height();
}

fw::Graphics& Picture::Graphics()
{
    if (!m_graphics)
        m_graphics = std::make_unique<fw::Graphics>(*m_image);
    return *m_graphics;
}

}
