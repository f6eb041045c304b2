#include "ClockFixture.h"
#include "support/PictureMatch.h"

#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>

// Built once per screen size: the time row's centring and the credit line's place on it.
namespace tavorine::test {
namespace {

struct Placement {
    int32_t cellWidth, cellHeight;
    int32_t top;
    std::array<int32_t, 8> lefts;
};

struct Screen {
    int32_t width, height;
    std::vector<Placement> rows;
    int32_t labelTop, labelLeft;
};

const Screen ThisScreen {
#if TAVORINE_TEST_SCREEN_WIDTH == 1440
    1440, 900,
    {
        { 80, 120, 390, { 400, 480, 560, 640, 720, 800, 880, 960 } },
        { 88, 132, 384, { 368, 456, 544, 632, 720, 808, 896, 984 } },
    },
    860, 616,
#elif TAVORINE_TEST_SCREEN_WIDTH == 1365
    // Odd sizes give a half, which the conversion to Int32 drops: 682.5 - 320 and 449.5 - 60.
    1365, 899,
    {
        { 80, 120, 389, { 362, 442, 522, 602, 682, 762, 842, 922 } },
    },
    859, 578,
#elif TAVORINE_TEST_SCREEN_WIDTH == 1024
    // A row wider and taller than the window overhangs both edges; nothing is clamped.
    1024, 768,
    {
        { 160, 240, 264, { -128, 32, 192, 352, 512, 672, 832, 992 } },
    },
    728, 408,
#endif
};

using PlacementTest = ClockFixture;

TEST_F(PlacementTest, TimeRowIsCentredInTheWindow)
{
    // At the fixture's moment, 09:05:07 on 29 February 2024, the second is odd, so the
    // first separator is dimmed and the second lit.
    const char* const timePictures[] = { "0", "9", "colon2", "0", "5", "colon", "0", "7" };
    const char* const datePictures[] = { "2", "0", "2", "4", "period", "0", "2", "period", "2", "9" };
    auto pictures = LoadClockPictures();
    Window1& window = Open();
    ASSERT_EQ(window.Width(), ThisScreen.width);
    ASSERT_EQ(window.Height(), ThisScreen.height);
    for (const auto& row : ThisScreen.rows) {
        window.CANVAS_WIDTH = row.cellWidth;
        window.CANVAS_HEIGHT = row.cellHeight;
        window.SizeTimeCells();
        window.Timer1().FireForTest();
        auto cells = window.TimeCells();
        for (size_t i = 0; i < 8; ++i) {
            EXPECT_EQ(cells[i]->Top(), row.top) << "cell " << i + 1 << " at " << row.cellWidth << " x " << row.cellHeight;
            EXPECT_EQ(cells[i]->Left(), row.lefts[i]) << "cell " << i + 1 << " at " << row.cellWidth << " x " << row.cellHeight;
        }

        // The same places, found from the pixels. A cell that overhangs the window's edge
        // is cut there and cannot be matched whole; the date row never moves.
        QImage screen = window.Widget()->grab().toImage();
        std::vector<std::string> expected, seen;
        for (size_t i = 0; i < 8; ++i) {
            QRect cell(row.lefts[i], row.top, row.cellWidth, row.cellHeight);
            if (screen.rect().contains(cell))
                expected.push_back(Describe(timePictures[i], cell));
        }
        for (int k = 0; k < 10; ++k)
            expected.push_back(Describe(datePictures[k], QRect(30 + 25 * k, 20, 24, 36)));
        for (QSize size : { QSize(row.cellWidth, row.cellHeight), QSize(24, 36) }) {
            auto found = SeenCells(screen, size, pictures);
            seen.insert(seen.end(), found.begin(), found.end());
        }
        EXPECT_EQ(seen, expected) << "at " << row.cellWidth << " x " << row.cellHeight;
    }
}

TEST_F(PlacementTest, CreditLineStandsCentredOneLabelHeightAboveTheBottom)
{
    Window1& window = Open();
    EXPECT_EQ(window.lblAuthour().Left(), 357) << "the design place holds until the first paint";
    window.Widget()->grab();
    EXPECT_EQ(window.lblAuthour().Top(), ThisScreen.labelTop);
    EXPECT_EQ(window.lblAuthour().Left(), ThisScreen.labelLeft);
    EXPECT_EQ(window.lblAuthour().Width(), 208);
}

}
}
