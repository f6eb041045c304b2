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
    // gives an empty 0 x 0 picture. Its pixels are made when they are first drawn on or
    // read, so that a picture given another's whole pixels never holds blank ones of its own.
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

    // Framework-internal: the pixels, made blank at the first request.
    const QImage& Image() const;
    QImage& Pixels();
    // Framework-internal: whether every pixel is fully transparent.
    bool IsBlank() const;
    // Framework-internal: shows these pixels, shared with their owner until either is drawn on.
    void SharePixels(const QImage& pixels);

private:
    // Null until the pixels are made or shared.
    std::unique_ptr<QImage> m_image;
    int32_t m_width { 0 };
    int32_t m_height { 0 };
    std::unique_ptr<fw::Graphics> m_graphics;
};

}
