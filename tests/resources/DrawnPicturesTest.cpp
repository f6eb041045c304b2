// Checks the pictures that the build draws for the clock: they must fit the cells the way the
// window stretches them, let the near-black background show around the digits, tell the two
// separator states apart and tell every digit from every other.

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

constexpr std::array Names { "0.png", "1.png", "2.png", "3.png", "4.png", "5.png", "6.png", "7.png", "8.png",
    "9.png", "colon.png", "colon2.png", "period.png" };

QImage Load(const char* name)
{
    QImage image(QString::fromUtf8(TAVORINE_RESOURCES_DIR "/") + QString::fromUtf8(name));
    return image.convertToFormat(QImage::Format_ARGB32);
}

// Pixels at least this opaque count as part of the drawn shape, not of its glow.
constexpr int InkAlpha = 128;

bool IsInk(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) >= InkAlpha;
}

// The light a picture gives on a black background: the sum of its premultiplied channels.
double Light(const QImage& image)
{
    double sum = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            QRgb pixel = image.pixel(x, y);
            sum += (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) * qAlpha(pixel) / 255.0;
        }
    }
    return sum;
}

int LowestInkRow(const QImage& image)
{
    for (int y = image.height() - 1; y >= 0; --y) {
        for (int x = 0; x < image.width(); ++x) {
            if (IsInk(image, x, y))
                return y;
        }
    }
    return -1;
}

TEST(DrawnPictures, EachHasTheCellShapeAClearBorderAndVisibleInk)
{
    QImage first = Load(Names[0]);
    ASSERT_FALSE(first.isNull()) << "0.png was not drawn into " TAVORINE_RESOURCES_DIR;
    EXPECT_EQ(first.width() * 3, first.height() * 2) << "the cells are 2:3, so the pictures must be too";
    // A time cell grown six steps (128 x 192) covers 256 x 384 pixels on a screen of scale 2;
    // no cell up to that size may have to enlarge the pictures, which would blur their edges.
    EXPECT_GE(first.width(), 256);

    for (const char* name : Names) {
        SCOPED_TRACE(name);
        QImage image = Load(name);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), first.size());
        EXPECT_TRUE(image.hasAlphaChannel());

        // Touching cells must not show a cut-off stroke or glow along their shared edge.
        constexpr int border = 2;
        int largestBorderAlpha = 0;
        int largestAlpha = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                int alpha = qAlpha(image.pixel(x, y));
                largestAlpha = std::max(largestAlpha, alpha);
                bool onBorder = x < border || y < border || x >= image.width() - border || y >= image.height() - border;
                if (onBorder)
                    largestBorderAlpha = std::max(largestBorderAlpha, alpha);
            }
        }
        EXPECT_LE(largestBorderAlpha, 2);
        if (std::string_view(name) != "colon2.png") {
            EXPECT_GE(largestAlpha, 250) << "a lit picture must have solid strokes";
        }
    }
}

TEST(DrawnPictures, TheDimmedSeparatorHasTheLitShapeAndFarLessLight)
{
    QImage lit = Load("colon.png");
    QImage dimmed = Load("colon2.png");
    ASSERT_FALSE(lit.isNull());
    ASSERT_FALSE(dimmed.isNull());
    ASSERT_EQ(lit.size(), dimmed.size());

    EXPECT_LT(Light(dimmed), 0.4 * Light(lit));
    // Wherever the dimmed dots show, the lit ones are at least twice as opaque.
    for (int y = 0; y < lit.height(); ++y) {
        for (int x = 0; x < lit.width(); ++x) {
            int dimmedAlpha = qAlpha(dimmed.pixel(x, y));
            if (dimmedAlpha > 16) {
                ASSERT_GE(qAlpha(lit.pixel(x, y)), 2 * dimmedAlpha) << "the dots differ in shape at " << x << ", " << y;
            }
        }
    }
}

TEST(DrawnPictures, EveryDigitDiffersClearlyFromEveryOther)
{
    std::array<QImage, 10> digits;
    for (int digit = 0; digit < 10; ++digit) {
        digits[digit] = Load(Names[digit]);
        ASSERT_FALSE(digits[digit].isNull()) << Names[digit];
    }
    for (int a = 0; a < 10; ++a) {
        for (int b = a + 1; b < 10; ++b) {
            int differing = 0;
            for (int y = 0; y < digits[a].height(); ++y) {
                for (int x = 0; x < digits[a].width(); ++x)
                    differing += IsInk(digits[a], x, y) != IsInk(digits[b], x, y);
            }
            EXPECT_GT(differing, digits[a].width() * digits[a].height() / 50) << Names[a] << " and " << Names[b];
        }
    }
}

TEST(DrawnPictures, ThePeriodSitsOnTheDigitsBaseline)
{
    QImage period = Load("period.png");
    QImage zero = Load("0.png");
    ASSERT_FALSE(period.isNull());
    ASSERT_FALSE(zero.isNull());
    EXPECT_NEAR(LowestInkRow(period), LowestInkRow(zero), 2);
}

}
