#pragma once

#include "Graphics.h"

#include <cstdint>
#include <memory>

class QImage;

namespace fw {

// A 32-bit picture with an alpha channel. Pictures are shared by reference
// (std::shared_ptr): a cell's backdrop and a loader's cache hold the same object.
class Picture {
public:
    // A new blank, fully transparent picture. Only depth 32 is made, whatever depth is
    // asked; a size below 1 in either direction, or one of more than 2^26 pixels (256 MiB),
    // gives an empty 0 x 0 picture.
    Picture(int32_t width, int32_t height, int32_t depth = 32);
    // Framework-internal: a picture holding a decoded image.
    explicit Picture(const QImage& image);
    ~Picture();

    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    int32_t Width() const;
    int32_t Height() const;
    // The picture's drawing surface.
    fw::Graphics& Graphics();

    const QImage& Image() const { return *m_image; }

private:
    std::unique_ptr<QImage> m_image;
    std::unique_ptr<fw::Graphics> m_graphics;
};

}
