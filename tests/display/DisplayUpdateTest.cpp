/*
 * Checks the clock's display update: which picture each time and date cell shows at a moment, how
 * the two separators follow the second's parity, and where the cells stand, up to sizes so large
 * that places must saturate. Each test opens the window through the fixture, sets a moment with
 * ShowMoment, which runs one update, and reads each cell back with ShownPicture. ShownPicture maps
 * a cell's backdrop to its working-picture number, 0 to 9 for digits and 10 or 11 for the
 * separator's two states.
 */
#include "ClockFixture.h"

#include "display/Pictures.h"

#include <QPixmap>
#include <QWidget>

namespace tavorine::test {
namespace {

using DisplayUpdateTest = ClockFixture;

struct TimeCase {
    int hour, minute, second;
    // Pictures of Canvas1, 2, 3, 4, 5, 6, 7, 8 (10 and 11 are the separator's states).
    std::array<int, 8> cells;
};

TEST_F(DisplayUpdateTest, TimeCellsShowTheDigitsAndTheSeparatorsAlternateWithTheSecond)
{
    // Hours, minutes and seconds are each split into two digits, so 9:05:07 gives 0 9, 0 5, 0 7.
    // An odd second puts 11 on Canvas3 and 10 on Canvas6, and an even second swaps them, as 58 and
    // 59 show.
    const TimeCase cases[] = {
        { 9, 5, 7, { 0, 9, 11, 0, 5, 10, 0, 7 } },
        { 23, 59, 58, { 2, 3, 10, 5, 9, 11, 5, 8 } },
        { 23, 59, 59, { 2, 3, 11, 5, 9, 10, 5, 9 } },
        { 0, 0, 0, { 0, 0, 10, 0, 0, 11, 0, 0 } },
        { 20, 0, 1, { 2, 0, 11, 0, 0, 10, 0, 1 } },
    };
    Window1& window = Open();
    for (const auto& c : cases) {
        ShowMoment(window, 2024, 2, 29, c.hour, c.minute, c.second);
        auto cells = window.TimeCells();
        // TimeCells gives the eight time cells in order, Canvas1 to Canvas8, matching the order of
        // the case's array.
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(ShownPicture(window, *cells[i]), c.cells[i]) << c.hour << ":" << c.minute << ":" << c.second << " Canvas" << cells[i]->Name().ToUtf8();
    }
}

struct DateCase {
    int year, month, day;
    // Pictures of Canvas9 to Canvas12, Canvas14, Canvas15, Canvas17, Canvas18.
    std::array<int, 8> cells;
};

TEST_F(DisplayUpdateTest, DateCellsShowTheYearWithFourDigitsAndTheMonthAndDayWithTwo)
{
    // The year is padded to four digits, so 987 gives 0 9 8 7, and month and day to two, so 1 and
    // 5 give 0 1 and 0 5.
    const DateCase cases[] = {
        { 2024, 2, 29, { 2, 0, 2, 4, 0, 2, 2, 9 } },
        { 2025, 12, 31, { 2, 0, 2, 5, 1, 2, 3, 1 } },
        { 987, 1, 5, { 0, 9, 8, 7, 0, 1, 0, 5 } },
    };
    Window1& window = Open();
    for (const auto& c : cases) {
        ShowMoment(window, c.year, c.month, c.day, 12, 0, 0);
        // Canvas13 and Canvas16 are left out: they hold the period and are checked elsewhere.
        fw::Canvas* cells[] = { &window.Canvas9(), &window.Canvas10(), &window.Canvas11(), &window.Canvas12(),
            &window.Canvas14(), &window.Canvas15(), &window.Canvas17(), &window.Canvas18() };
        for (size_t i = 0; i < 8; ++i)
            EXPECT_EQ(ShownPicture(window, *cells[i]), c.cells[i]) << c.year << "-" << c.month << "-" << c.day << " " << cells[i]->Name().ToUtf8();
    }
}

TEST_F(DisplayUpdateTest, SeparatorsFollowTheClocksSecondNotTheNumberOfUpdates)
{
    Window1& window = Open();
    ShowMoment(window, 2024, 2, 29, 12, 0, 10);
    // A second update at the same second 10 must leave the even-second state in place rather than
    // toggle it.
    window.Timer1().FireForTest();
    EXPECT_EQ(ShownPicture(window, window.Canvas3()), 10) << "two updates in one second do not swap";
    // Second 12 is even like 10, so the separator keeps 10 even though the odd second 11 was
    // skipped.
    ShowMoment(window, 2024, 2, 29, 12, 0, 12);
    EXPECT_EQ(ShownPicture(window, window.Canvas3()), 10) << "a late timer two seconds on keeps the parity";
    ShowMoment(window, 2024, 2, 29, 12, 0, 13);
    EXPECT_EQ(ShownPicture(window, window.Canvas3()), 11);
    EXPECT_EQ(ShownPicture(window, window.Canvas6()), 10);
}

TEST_F(DisplayUpdateTest, PeriodCellsAndDateCellPlacesNeverChange)
{
    Window1& window = Open();
    auto period = pngPeriod();
    ASSERT_TRUE(period);
    // The cells are grown first, so the checks below show that resizing the time row moves nothing
    // in the date row.
    window.Event_KeyDown("+");
    for (int second = 0; second < 3; ++second)
        ShowMoment(window, 2024, 12, 31, 23, 59, 57 + second);
    EXPECT_EQ(window.Canvas13().Backdrop(), period);
    EXPECT_EQ(window.Canvas16().Backdrop(), period);
    // The date row runs from Left 30 in steps of 25, so Canvas18, the tenth cell, stands at 30 +
    // 25 × 9 = 255.
    EXPECT_EQ(window.Canvas9().Left(), 30);
    EXPECT_EQ(window.Canvas18().Left(), 255);
    EXPECT_EQ(window.Canvas18().Top(), 20);
    EXPECT_EQ(window.Canvas12().Width(), 24);
    EXPECT_EQ(window.Canvas12().Height(), 36);
}

TEST_F(DisplayUpdateTest, TimeRowIsCentredFromTheFirstCellsSizeAndChainedWithEachCellsOwnWidth)
{
    Window1& window = Open();
    // One cell of another width: the row is still chained without gaps, only the centring is off.
    window.Canvas4().SetWidth(50);
    ShowMoment(window, 2024, 2, 29, 12, 0, 0);
    EXPECT_EQ(window.Canvas1().Left(), (window.Width() - 8 * 80) / 2);
    EXPECT_EQ(window.Canvas5().Left(), window.Canvas4().Left() + 50);
    EXPECT_EQ(window.Canvas8().Left(), window.Canvas7().Left() + 80);
}

TEST_F(DisplayUpdateTest, HugeCellsSaturateThePlacesInsteadOfOverflowing)
{
    Window1& window = Open();
    window.CANVAS_WIDTH = INT32_MAX;
    window.CANVAS_HEIGHT = INT32_MAX;
    // SizeTimeCells gives the cells the new sizes before the update places them.
    window.SizeTimeCells();
    ShowMoment(window, 2024, 2, 29, 12, 0, 0);
    ASSERT_EQ(window.Height(), 1080);
    // Top is Height / 2 − CANVAS_HEIGHT / 2 = 540 − 1073741823.5, truncated toward zero.
    EXPECT_EQ(window.Canvas1().Top(), -1073741283) << "540 - 1073741823.5, the fraction dropped";
    // Eight times INT32_MAX subtracted from the width puts the centred Left far below the Int32
    // range, so it is clamped to INT32_MIN.
    EXPECT_EQ(window.Canvas1().Left(), INT32_MIN);
    // Each next Left adds INT32_MAX and saturates: INT32_MIN + INT32_MAX = −1, then INT32_MAX − 1,
    // then INT32_MAX from Canvas4 on.
    EXPECT_EQ(window.Canvas2().Left(), -1);
    EXPECT_EQ(window.Canvas3().Left(), INT32_MAX - 1);
    EXPECT_EQ(window.Canvas4().Left(), INT32_MAX);
    EXPECT_EQ(window.Canvas8().Left(), INT32_MAX);
    // The window still paints: the toolkit gets sizes that it can hold.
    EXPECT_FALSE(window.Widget()->grab().isNull());
}

}
}
