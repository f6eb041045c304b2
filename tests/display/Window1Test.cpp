/*
 * Tests Window1 on the ClockFixture. It checks the values before any event, the twenty-two
 * controls and their bound handlers, the design places and properties, the tab order, the hidden
 * opacity slider, the two repeating timers and the frameless near-black full-screen widget. Most
 * tests call Open and work on the opened window. Only the first builds a Window1 directly, to see
 * its state before the opening.
 */
#include "ClockFixture.h"

#include "display/Window1Timers.h"
#include "framework/Exceptions.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <array>
#include <iterator>

namespace tavorine::test {
namespace {

using Window1Test = ClockFixture;

TEST_F(Window1Test, ANewWindowHoldsItsInitialValuesBeforeAnyEvent)
{
    // Built without Open, so no event has run: the size fields hold their initial values, the
    // opacity is still 0, no working picture is prepared and no control exists.
    Window1 window;
    EXPECT_EQ(window.CANVAS_WIDTH, 80);
    EXPECT_EQ(window.CANVAS_HEIGHT, 120);
    EXPECT_EQ(window.WINDOW_OPACITY, 0.0f);
    for (int number = 0; number < 12; ++number)
        EXPECT_FALSE(window.WorkingPicture(number));
    EXPECT_EQ(window.ControlCount(), 0u);
}

TEST_F(Window1Test, TheWindowHoldsItsTwentyTwoControlsOfTheirClassesWithTwentyOneHandlers)
{
    Window1& window = Open();
    // 22 is the 18 canvas cells, Slider1, lblAuthour and the two timers.
    EXPECT_EQ(window.ControlCount(), 22u);
    int bound = 0;
    for (int number = 1; number <= 18; ++number) {
        auto& cell = window.Control<fw::Canvas>(fw::String(("Canvas" + std::to_string(number)).c_str()));
        bound += cell.Paint.IsBound();
    }
    EXPECT_NE(dynamic_cast<Window1Timer1*>(&window.Timer1()), nullptr);
    EXPECT_NE(dynamic_cast<Window1Timer2*>(&window.Timer2()), nullptr);
    bound += window.Timer1().Action.IsBound() + window.Timer2().Action.IsBound() + window.Slider1().ValueChanged.IsBound();
    // The largest count possible is 18 Paint handlers plus two Action handlers and ValueChanged,
    // which is 21, so each of them must be bound.
    EXPECT_EQ(bound, 21);
    EXPECT_EQ(&window.Canvas7(), &window.Canvas7()) << "an accessor gives the same control every time";
    // Control<T> throws IllegalCastException when the named control is of another class, and
    // NilObjectException when no control has that name.
    EXPECT_THROW(window.Control<fw::Slider>("Canvas1"), fw::IllegalCastException);
    EXPECT_THROW(window.Control<fw::Canvas>("Canvas19"), fw::NilObjectException);
}

TEST_F(Window1Test, DesignValuesOfTheControls)
{
    Window1& window = Open();
    // The opening sizes Canvas1 only; the others keep their design places until the first update.
    EXPECT_EQ(window.Canvas7().Left(), 496);
    // The 80 between the two lefts equals the default cell width, so Canvas8 starts where Canvas7
    // ends.
    EXPECT_EQ(window.Canvas8().Left(), 576) << "Canvas8 touches Canvas7";
    EXPECT_EQ(window.Canvas2().Left(), 91);
    EXPECT_EQ(window.Canvas2().Top(), 140);
    EXPECT_EQ(window.Canvas9().Left(), 30);
    EXPECT_EQ(window.Canvas18().Width(), 24);
    EXPECT_EQ(window.Canvas18().Height(), 36);
    EXPECT_EQ(window.Canvas5().Index(), INT32_MIN);
    EXPECT_TRUE(window.Canvas5().LockTop);
    EXPECT_EQ(window.Timer1().Period(), 1000);
    EXPECT_EQ(window.Timer2().Period(), 25000);
    // Mode 2 is the repeating mode, as the timer test below states.
    EXPECT_EQ(window.Timer1().Mode(), 2);
    EXPECT_FALSE(window.Slider1().Visible());
    EXPECT_EQ(window.Slider1().Maximum(), 100);
    EXPECT_EQ(window.lblAuthour().TextColor(), fw::RGB(255, 128, 0));
    EXPECT_FALSE(window.lblAuthour().Text().IsEmpty());
}

// The tab order cannot be seen: the clock takes no keyboard focus, so nothing on this
// desktop follows it. It is kept as designed, which this table gives with the reason for
// each place.
struct TabPlace {
    const char* control;
    int32_t tab;
    const char* reason;
};

const TabPlace TabOrder[] = {
    { "Canvas1", 0, "hour tens, the first in the order" },
    { "Canvas2", 1, "hour ones, next across the row" },
    { "Canvas4", 3, "minute tens: no control holds 2, since the separators come after the credit line" },
    { "Canvas5", 4, "minute ones" },
    { "Canvas7", 6, "second tens: no control holds 5 either" },
    { "Canvas8", 7, "second ones, the last digit of the time row" },
    { "Slider1", 8, "the opacity slider follows the time digits" },
    { "lblAuthour", 9, "the credit line follows the slider" },
    { "Canvas3", 10, "the first separator follows the credit line" },
    { "Canvas6", 11, "the second separator follows the first" },
    { "Canvas9", 12, "year thousands: the date row comes last, left to right" },
    { "Canvas10", 13, "year hundreds" },
    { "Canvas11", 14, "year tens" },
    { "Canvas12", 15, "year ones" },
    { "Canvas13", 16, "the period after the year" },
    { "Canvas14", 17, "month tens" },
    { "Canvas15", 18, "month ones" },
    { "Canvas16", 19, "the period after the month" },
    { "Canvas17", 20, "day tens" },
    { "Canvas18", 21, "day ones, the last in the order" },
};

TEST_F(Window1Test, EveryPlacedControlHasItsPlaceInTheTabOrder)
{
    Window1& window = Open();
    // Looking each control up as RectControl reads TabIndex from canvases, the slider and the
    // label alike.
    for (const auto& place : TabOrder)
        EXPECT_EQ(window.Control<fw::RectControl>(place.control).TabIndex, place.tab) << place.control << ": " << place.reason;
    // The table has 20 places, so with the two timers it must account for every control; a control
    // added without a place makes the counts differ.
    EXPECT_EQ(std::size(TabOrder) + 2, window.ControlCount()) << "every control but the two timers has a place";
}

TEST_F(Window1Test, TheHiddenSliderKeepsItsDesignedPlace)
{
    // The slider is never shown, so its place cannot be read from the screen: it is the
    // designed one, in the control and in the toolkit's widget alike.
    Window1& window = Open();
    const auto& slider = window.Slider1();
    const QRect widget = slider.Widget()->geometry();
    // The control's figures and the widget's geometry are compared as four-value arrays, so a
    // mismatch prints all four.
    EXPECT_EQ((std::array { slider.Left(), slider.Top(), slider.Width(), slider.Height() }), (std::array { 459, 46, 155, 16 }));
    EXPECT_EQ((std::array { widget.left(), widget.top(), widget.width(), widget.height() }), (std::array { 459, 46, 155, 16 }));
    EXPECT_FALSE(slider.Widget()->isVisible());
    EXPECT_EQ(slider.Minimum(), 0);
    EXPECT_EQ(slider.Value(), 100);
}

TEST_F(Window1Test, BothTimersRepeatTheDisplayUpdateEverySecondAndTheIdleReportEvery25Seconds)
{
    Window1& window = Open();
    // The entries hold references to the window's own timers, so firing them below acts on the
    // opened window.
    const struct {
        fw::Timer& timer;
        int32_t period;
    } timers[] = { { window.Timer1(), 1000 }, { window.Timer2(), 25000 } };
    for (const auto& [timer, period] : timers) {
        SCOPED_TRACE(timer.Name().ToUtf8());
        EXPECT_EQ(timer.Mode(), 2) << "repeating";
        EXPECT_EQ(timer.Period(), period);
        EXPECT_TRUE(timer.Enabled());
        // FireForTest runs the Action once; afterwards the mode and the arming must be as before,
        // so an Action that stops or rearms its timer differently shows up here.
        timer.FireForTest();
        EXPECT_EQ(timer.Mode(), 2) << "a repeating timer stays so after its Action";
        EXPECT_TRUE(timer.IsArmed()) << "and waits for its next one";
    }
}

TEST_F(Window1Test, TheWindowCoversTheScreenWithoutAFrameNearlyBlack)
{
    Window1& window = Open();
    QWidget* widget = window.Widget();
    EXPECT_EQ(window.Width(), 1920);
    EXPECT_EQ(window.Height(), 1080);
    EXPECT_TRUE(widget->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(widget->windowTitle(), QString("Tavorine"));
    QImage image = widget->grab().toImage();
    // Both sample points lie away from the date row at the top left and the time band in the
    // middle, so they show only the background.
    EXPECT_EQ(QColor(image.pixel(1900, 10)), QColor(2, 0, 0));
    EXPECT_EQ(QColor(image.pixel(5, 1070)), QColor(2, 0, 0));
}

TEST_F(Window1Test, TimersStartRunningAndTheIdleReportTouchesNoCell)
{
    Window1& window = Open();
    EXPECT_TRUE(window.Timer1().IsArmed());
    EXPECT_TRUE(window.Timer2().IsArmed());
    // The moment is drawn first; then the clock moves on one second and only Timer2 fires. The
    // seconds cell must keep its old backdrop although its digit would change from 7 to 8, and
    // Canvas1 must not move.
    ShowMoment(window, 2024, 2, 29, 9, 5, 7);
    int32_t left = window.Canvas1().Left();
    auto shown = window.Canvas8().Backdrop();
    fw::Clock::SetLocal(2024, 2, 29, 9, 5, 8);
    window.Timer2().FireForTest();
    EXPECT_EQ(window.Canvas8().Backdrop(), shown);
    EXPECT_EQ(window.Canvas1().Left(), left);
}

}
}
