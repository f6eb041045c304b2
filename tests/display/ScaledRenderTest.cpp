#include "ClockFixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

// Built once for a screen of scale 1 and once for a 4K screen of scale 2 with the same
// logical size. Renders the real window at the screen's own resolution and checks that
// every cell shows its picture scaled straight to the pixels that the cell covers there,
// rather than scaled to the cell's logical size and then enlarged.
namespace tavorine::test {
namespace {

constexpr QRgb Background = qRgb(2, 0, 0);

struct Cells {
    const char* row;
    int first, last;
};
constexpr Cells Rows[] { { "time band", 1, 8 }, { "date row", 9, 18 } };

class ScaledRenderTest : public ClockFixture {
protected:
    // The window as the screen shows it, in the screen's own pixels.
    QImage Screen(Window1& window)
    {
        ShowMoment(window, 2024, 2, 29, 23, 59, 58);
        QCoreApplication::processEvents();
        QPixmap grabbed = window.Widget()->grab();
        m_ratio = grabbed.devicePixelRatio();
        return grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    }

    QRect Pixels(const fw::Canvas& cell) const
    {
        return { int(cell.Left() * m_ratio), int(cell.Top() * m_ratio), int(cell.Width() * m_ratio),
            int(cell.Height() * m_ratio) };
    }

    qreal m_ratio { 0 };
};

// The cell's picture drawn straight by the toolkit over the window's near-black, at the size
// in pixels that the cell covers.
QImage DrawnStraight(const fw::Picture& picture, QSize size)
{
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(Background);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), picture.Image());
    return expected;
}

int LargestDifference(const QImage& a, const QImage& b)
{
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({ largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                std::abs(qBlue(p) - qBlue(q)) });
        }
    }
    return largest;
}

// Of the 2 x 2 blocks of pixels in the area that show some of a picture, how many are of one
// colour. A picture scaled to the logical size and doubled by the screen gives only such blocks.
struct Blocks {
    int shown { 0 };
    int uniform { 0 };
};

void CountBlocks(const QImage& screen, const QRect& area, Blocks& blocks)
{
    for (int y = area.top(); y + 1 <= area.bottom(); y += 2) {
        for (int x = area.left(); x + 1 <= area.right(); x += 2) {
            QRgb pixels[] { screen.pixel(x, y), screen.pixel(x + 1, y), screen.pixel(x, y + 1), screen.pixel(x + 1, y + 1) };
            if (std::all_of(std::begin(pixels), std::end(pixels), [](QRgb p) { return p == Background; }))
                continue;
            ++blocks.shown;
            blocks.uniform += std::all_of(std::begin(pixels), std::end(pixels), [&](QRgb p) { return p == pixels[0]; });
        }
    }
}

TEST_F(ScaledRenderTest, EveryCellShowsItsPictureDrawnStraightAtTheScreensPixels)
{
    Window1& window = Open();
    // The default cells, and the time cells ten steps larger.
    for (int steps : { 0, 10 }) {
        for (int step = 0; step < steps; ++step)
            window.Event_KeyDown("+");
        QImage screen = Screen(window);
        ASSERT_EQ(m_ratio, std::atof(TAVORINE_TEST_SCALE_FACTOR));
        ASSERT_EQ(screen.size(), QSize(TAVORINE_TEST_SCREEN_WIDTH, TAVORINE_TEST_SCREEN_HEIGHT));
        ASSERT_EQ(window.Width(), 1920);
        for (const Cells& row : Rows) {
            for (int number = row.first; number <= row.last; ++number) {
                const auto& cell = window.Control<fw::Canvas>(("Canvas" + std::to_string(number)).c_str());
                ASSERT_TRUE(cell.Backdrop()) << cell.Name().ToUtf8();
                QRect pixels = Pixels(cell);
                EXPECT_LE(LargestDifference(screen.copy(pixels), DrawnStraight(*cell.Backdrop(), pixels.size())), 1)
                    << cell.Name().ToUtf8() << " at " << cell.Width() << " x " << cell.Height() << ", scale " << m_ratio;
            }
        }
    }
}

TEST_F(ScaledRenderTest, DigitEdgesAreSmoothInTheScreensPixels)
{
    Window1& window = Open();
    QImage screen = Screen(window);
    for (const Cells& row : Rows) {
        Blocks blocks;
        for (int number = row.first; number <= row.last; ++number)
            CountBlocks(screen, Pixels(window.Control<fw::Canvas>(("Canvas" + std::to_string(number)).c_str())), blocks);
        ASSERT_GT(blocks.shown, 100) << row.row;
        double share = double(blocks.uniform) / blocks.shown;
        RecordProperty(std::string(row.row) + " uniform 2x2 blocks", std::to_string(share));
        std::printf("%s at scale %g: %.1f %% of %d blocks are of one colour\n", row.row, m_ratio, 100 * share, blocks.shown);
        EXPECT_LT(share, 0.5) << row.row << ": the picture's pixels are enlarged, not drawn at the screen's resolution";
    }
}

}
}
