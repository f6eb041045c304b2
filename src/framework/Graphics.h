#pragma once

#include <cstdint>

class QImage;
class QPainter;

namespace fw {

class Picture;

// A drawing surface: a control's while it paints, or a picture's.
class Graphics {
public:
    explicit Graphics(QPainter& painter);
    explicit Graphics(Picture& picture);

    // The whole picture, unscaled, with its top-left corner at x, y.
    void DrawPicture(const Picture& picture, int32_t x, int32_t y);
    // The source rectangle of the picture drawn into the destination rectangle, scaled
    // independently in width and height with smooth (bilinear) filtering to the pixels that
    // it covers on the device (twice as many each way where the device's pixel ratio is 2).
    // A rectangle with a width or height of 0 or less draws nothing; what lies beyond the
    // surface is clipped away before any pixel is computed, so a huge rectangle is safe.
    void DrawPicture(const Picture& picture, int32_t x, int32_t y, int32_t width, int32_t height,
        int32_t sourceX, int32_t sourceY, int32_t sourceWidth, int32_t sourceHeight);

private:
    QPainter* m_painter { nullptr };
    Picture* m_picture { nullptr };
};

}
