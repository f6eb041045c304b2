/*
 * Checks fw::Picture, an image kept as premultiplied ARGB32, and drawing through fw::Graphics onto
 * pictures and painter devices. Sizes that cannot be held give an empty picture, and decoded
 * images are converted on entry. Scaled draws are smoothly filtered and must match the toolkit's
 * own drawImage at any device pixel ratio. A scaled copy must neither outlive a change to its
 * source nor serve a device of another ratio. A whole-picture draw shares its source's pixels
 * until the copy is drawn on. Rectangles without area, huge rectangles and drawing a picture onto
 * itself are covered too.
 */
#include "framework/Graphics.h"
#include "framework/Picture.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <climits>

namespace {

struct SizeCase {
    int32_t width, height;
    int32_t expectedWidth, expectedHeight;
};

TEST(PictureTest, NewPictureIsTransparentOrEmptyWhenItsSizeCannotBeHeld)
{
    // Any side at or below zero gives 0 x 0, not a picture with one zero side. So do sizes too
    // large to hold, which per these cases include 9000 x 8000, or 72 million pixels, but not 80 x
    // 120.
    const SizeCase cases[] = {
        { 1, 1, 1, 1 },
        { 80, 120, 80, 120 },
        { 0, 10, 0, 0 },
        { 10, 0, 0, 0 },
        { -1, 10, 0, 0 },
        { 10, INT32_MIN, 0, 0 },
        { 9000, 8000, 0, 0 },
        { 100000, 100000, 0, 0 },
        { INT32_MAX, 1, 0, 0 },
        { INT32_MAX, INT32_MAX, 0, 0 },
    };
    for (const SizeCase& size : cases) {
        fw::Picture picture(size.width, size.height);
        EXPECT_EQ(picture.Width(), size.expectedWidth) << size.width << "x" << size.height;
        EXPECT_EQ(picture.Height(), size.expectedHeight) << size.width << "x" << size.height;
        if (picture.Width() > 0) {
            EXPECT_EQ(picture.Image().format(), QImage::Format_ARGB32_Premultiplied);
            // A held picture starts fully transparent, so even its last pixel reads 0.
            EXPECT_EQ(picture.Image().pixel(picture.Width() - 1, picture.Height() - 1), 0U);
        }
    }
}

// An RGB888 image becomes premultiplied ARGB32 with its colours unchanged and fully opaque, as
// qRgb sets alpha to 255. A null QImage gives an empty picture.
TEST(PictureTest, DecodedImageIsConvertedToThePicturesFormat)
{
    QImage image(3, 2, QImage::Format_RGB888);
    image.fill(QColor(10, 20, 30));
    fw::Picture picture(image);
    EXPECT_EQ(picture.Image().format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(picture.Image().pixel(2, 1), qRgb(10, 20, 30));
    EXPECT_EQ(fw::Picture(QImage()).Width(), 0);
}

// A 2 x 1 picture, black on the left and white on the right.
fw::Picture BlackWhite()
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(0, 0, 0));
    image.setPixel(1, 0, qRgb(255, 255, 255));
    return fw::Picture(image);
}

// Two source pixels spread over four: the ends stay black and white, and pixels 1 and 2 take greys
// between them, rising left to right. Only a filtered scale gives that; a nearest-pixel scale
// would give 0, 0, 255, 255.
TEST(PictureTest, StretchedPictureIsSmoothlyFiltered)
{
    fw::Picture source = BlackWhite();
    fw::Picture target(4, 1);
    target.Graphics().DrawPicture(source, 0, 0, 4, 1, 0, 0, 2, 1);
    const QImage& pixels = target.Image();
    EXPECT_EQ(qGray(pixels.pixel(0, 0)), 0);
    EXPECT_EQ(qGray(pixels.pixel(3, 0)), 255);
    for (int x : { 1, 2 }) {
        EXPECT_GT(qGray(pixels.pixel(x, 0)), 0) << x;
        EXPECT_LT(qGray(pixels.pixel(x, 0)), 255) << x;
    }
    EXPECT_LT(qGray(pixels.pixel(1, 0)), qGray(pixels.pixel(2, 0)));
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(qAlpha(pixels.pixel(x, 0)), 255) << x;
}

// The source is drawn scaled, then painted white, then drawn scaled again. Pixel 0 turning white
// shows that whatever the first scaled draw kept is tied to the source's contents.
TEST(PictureTest, ScaledDrawingsFollowAPictureThatChanged)
{
    fw::Picture source = BlackWhite();
    fw::Picture before(4, 1);
    before.Graphics().DrawPicture(source, 0, 0, 4, 1, 0, 0, 2, 1);
    QImage white(2, 1, QImage::Format_ARGB32);
    white.fill(Qt::white);
    source.Graphics().DrawPicture(fw::Picture(white), 0, 0);
    fw::Picture after(4, 1);
    after.Graphics().DrawPicture(source, 0, 0, 4, 1, 0, 0, 2, 1);
    EXPECT_EQ(qGray(before.Image().pixel(0, 0)), 0);
    EXPECT_EQ(qGray(after.Image().pixel(0, 0)), 255) << "a scaled copy of the old pixels must not be reused";
}

// A whole, unscaled draw onto a same-size picture leaves both pointing at the same pixel memory.
// The copy must get pixels of its own before it is drawn on, as the last check shows.
TEST(PictureTest, CopyDrawnWholeStaysApartFromItsSource)
{
    fw::Picture source = BlackWhite();
    fw::Picture copy(2, 1);
    copy.Graphics().DrawPicture(source, 0, 0);
    EXPECT_EQ(copy.Image(), source.Image());
    EXPECT_EQ(copy.Image().constBits(), source.Image().constBits()) << "a whole copy holds no pixels of its own";
    QImage white(1, 1, QImage::Format_ARGB32);
    white.fill(Qt::white);
    copy.Graphics().DrawPicture(fw::Picture(white), 0, 0);
    EXPECT_EQ(copy.Image().pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(source.Image().pixel(0, 0), qRgb(0, 0, 0)) << "drawing on the copy leaves its source alone";
}

// The 2 x 1 source lands one to one at 2,1, and pixels outside it, such as 1,1 and 3,0, stay
// transparent.
TEST(PictureTest, WholePictureIsDrawnUnscaledAtItsPlace)
{
    fw::Picture target(4, 2);
    target.Graphics().DrawPicture(BlackWhite(), 2, 1);
    EXPECT_EQ(target.Image().pixel(2, 1), qRgb(0, 0, 0));
    EXPECT_EQ(target.Image().pixel(3, 1), qRgb(255, 255, 255));
    EXPECT_EQ(qAlpha(target.Image().pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(target.Image().pixel(3, 0)), 0);
}

// A 6 x 4 picture of many colours and opacities, so that any difference in filtering shows.
fw::Picture Pattern()
{
    // Channels vary with x, y, their sum and their product. Alpha drops as low as 105 where x * y
    // mod 4 is 3, so blending differences show too.
    QImage image(6, 4, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgba(40 * x, 255 - 60 * y, (97 * (x + y)) % 256, 255 - 50 * ((x * y) % 4)));
    }
    return fw::Picture(image);
}

// The target is in logical coordinates, and the device is 40 x 30 logical pixels at every ratio.
struct RatioDraw {
    qreal pixelRatio;
    QRect target;
};

// What the picture looks like drawn through the framework, or straight by the toolkit, onto
// a device of the given pixel ratio over a near-black background.
QImage DrawnOnDevice(const fw::Picture& picture, const RatioDraw& draw, bool throughFramework)
{
    // The pixel size is the logical size times the ratio, for example 60 x 45 at 1.5. The
    // near-black fill, unlike a transparent one, makes how partly transparent pixels blend count
    // in the comparison.
    QImage device(QSize(40, 30) * draw.pixelRatio, QImage::Format_ARGB32_Premultiplied);
    device.setDevicePixelRatio(draw.pixelRatio);
    device.fill(QColor(2, 0, 0));
    QPainter painter(&device);
    const QRect& t = draw.target;
    if (throughFramework) {
        fw::Graphics graphics(painter);
        graphics.DrawPicture(picture, t.x(), t.y(), t.width(), t.height(), 0, 0, picture.Width(), picture.Height());
    } else {
        // The reference path is the toolkit's own smooth drawImage into the same rectangle, and
        // the framework's result must equal it pixel for pixel.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRectF(t), picture.Image());
    }
    return device;
}

TEST(PictureTest, ScaledDrawingGivesTheToolkitsPixelsAtEveryPixelRatio)
{
    // The same picture at the same logical sizes on devices of different ratios, one after
    // the other, so that a scaled copy kept for one device must not serve another.
    const RatioDraw cases[] = {
        { 1, { 2, 3, 24, 16 } },
        { 2, { 2, 3, 24, 16 } },
        { 1, { 2, 3, 24, 16 } },
        { 2, { 1, 1, 3, 2 } },
        { 3, { 5, 0, 12, 8 } },
        { 1.5, { 2, 2, 12, 8 } },
        { 1.5, { 3, 1, 11, 7 } },
        { 2, { 0, 0, 6, 4 } },
        { 2, { 4, 4, 3, 2 } },
        { 1, { 3, 2, 6, 4 } },
    };
    // The same picture object serves every row. The first three rows repeat one size at ratio 1,
    // then 2, then 1 again, and each row is drawn twice so the second round meets whatever the
    // first kept. At 1.5, a target of 11 x 7 covers 16.5 x 10.5 device pixels, not a whole number.
    fw::Picture picture = Pattern();
    for (const RatioDraw& draw : cases) {
        for (int round = 0; round < 2; ++round) {
            QImage drawn = DrawnOnDevice(picture, draw, true);
            QImage expected = DrawnOnDevice(picture, draw, false);
            EXPECT_EQ(drawn, expected) << "ratio " << draw.pixelRatio << ", " << draw.target.width() << "x"
                                       << draw.target.height() << " at " << draw.target.x() << "," << draw.target.y()
                                       << ", round " << round;
        }
    }
}

TEST(PictureTest, StretchedPictureIsSmoothInTheDevicesOwnPixels)
{
    // 2 pixels stretched over 4 logical ones are 8 device pixels at a ratio of 2: a copy
    // scaled to 4 pixels and then doubled would show at most 4 values.
    QImage device(8, 1, QImage::Format_ARGB32_Premultiplied);
    device.setDevicePixelRatio(2);
    device.fill(Qt::transparent);
    {
        QPainter painter(&device);
        fw::Graphics graphics(painter);
        graphics.DrawPicture(BlackWhite(), 0, 0, 4, 1, 0, 0, 2, 1);
    }
    // Grey must never fall from left to right across the 8 device pixels.
    for (int x = 1; x < 8; ++x)
        EXPECT_LE(qGray(device.pixel(x - 1, 0)), qGray(device.pixel(x, 0))) << x;
    int steps = 0;
    for (int x = 1; x < 8; ++x)
        steps += qGray(device.pixel(x - 1, 0)) != qGray(device.pixel(x, 0));
    // At least 5 of the 7 neighbouring pairs must differ. A 4-pixel copy doubled would repeat each
    // value twice and could differ at no more than 3 pairs.
    EXPECT_GE(steps, 5) << "neighbouring device pixels repeat each other";
}

struct EmptyDraw {
    int32_t width, height, sourceWidth, sourceHeight;
};

TEST(PictureTest, RectangleWithoutAreaDrawsNothing)
{
    // Each case has one side zero or negative, in the target or the source rectangle, down to
    // INT32_MIN, and the 4 x 4 target must stay fully transparent.
    const EmptyDraw cases[] = {
        { 0, 4, 2, 1 }, { 4, 0, 2, 1 }, { -4, 4, 2, 1 }, { 4, INT32_MIN, 2, 1 }, { 4, 4, 0, 1 }, { 4, 4, 2, -1 },
    };
    fw::Picture source = BlackWhite();
    for (const EmptyDraw& draw : cases) {
        fw::Picture target(4, 4);
        target.Graphics().DrawPicture(source, 0, 0, draw.width, draw.height, 0, 0, draw.sourceWidth, draw.sourceHeight);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x)
                ASSERT_EQ(target.Image().pixel(x, y), 0U) << draw.width << "x" << draw.height;
        }
    }
}

TEST(PictureTest, HugeDestinationIsClippedToTheSurface)
{
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(qRgb(0, 200, 0));
    fw::Picture source(image);
    fw::Picture target(8, 8);
    // This rectangle ends at -8000000 + 16777215 = 8777215 and so covers the whole 8 x 8 target.
    // The next one runs from INT32_MIN to INT32_MIN + INT32_MAX = -1, wholly off the surface, so
    // the green corners come from this one.
    target.Graphics().DrawPicture(source, -8000000, 0, 16777215, 16777215, 0, 0, 1, 1);
    target.Graphics().DrawPicture(source, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 1, 1);
    EXPECT_EQ(target.Image().pixel(0, 0), qRgb(0, 200, 0));
    EXPECT_EQ(target.Image().pixel(7, 7), qRgb(0, 200, 0));

    // On a device of pixel ratio 2 the same rectangles cover twice as many device pixels,
    // and the largest more than an int can count.
    QImage device(16, 16, QImage::Format_ARGB32_Premultiplied);
    device.setDevicePixelRatio(2);
    device.fill(Qt::transparent);
    {
        QPainter painter(&device);
        fw::Graphics graphics(painter);
        // At ratio 2, INT32_MAX logical pixels are 4294967294 device pixels.
        graphics.DrawPicture(source, 0, 0, INT32_MAX, INT32_MAX, 0, 0, 1, 1);
        graphics.DrawPicture(source, -8000000, 0, 16777215, 16777215, 0, 0, 1, 1);
    }
    EXPECT_EQ(device.pixel(0, 0), qRgb(0, 200, 0));
    EXPECT_EQ(device.pixel(15, 15), qRgb(0, 200, 0));
}

TEST(PictureTest, PictureCanBeDrawnOntoItself)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgb(255, 0, 0));
    image.setPixel(1, 0, qRgb(0, 0, 255));
    fw::Picture picture(image);
    // Copying the red left pixel onto the right one reads the picture while it is being drawn on.
    // The next draw copies that now-red right pixel back to the left, so both must end red, with
    // no blue left.
    picture.Graphics().DrawPicture(picture, 1, 0, 1, 1, 0, 0, 1, 1);
    picture.Graphics().DrawPicture(picture, 0, 0, 1, 1, 1, 0, 1, 1);
    EXPECT_EQ(picture.Image().pixel(0, 0), qRgb(255, 0, 0));
    EXPECT_EQ(picture.Image().pixel(1, 0), qRgb(255, 0, 0));
}

TEST(PictureTest, EmptyPictureCanBeDrawnOnAndDrawn)
{
    // A 0 x 0 picture takes a draw without effect. Drawing a 1 x 1 source area from it, which it
    // does not have, leaves the target transparent.
    fw::Picture empty(0, 0);
    empty.Graphics().DrawPicture(BlackWhite(), 0, 0);
    fw::Picture target(2, 2);
    target.Graphics().DrawPicture(empty, 0, 0, 2, 2, 0, 0, 1, 1);
    EXPECT_EQ(target.Image().pixel(0, 0), 0U);
}

}
