#include "ClockFixture.h"

#include "display/Window1Timers.h"
#include "framework/Exceptions.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace tavorine::test {
namespace {

using Window1Test = ClockFixture;

TEST_F(Window1Test, ANewWindowHoldsItsInitialValuesBeforeAnyEvent)
{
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
    EXPECT_EQ(window.ControlCount(), 22u);
    int bound = 0;
    for (int number = 1; number <= 18; ++number) {
        auto& cell = window.Control<fw::Canvas>(fw::String(("Canvas" + std::to_string(number)).c_str()));
        bound += cell.Paint.IsBound();
    }
    EXPECT_NE(dynamic_cast<Window1Timer1*>(&window.Timer1()), nullptr);
    EXPECT_NE(dynamic_cast<Window1Timer2*>(&window.Timer2()), nullptr);
    bound += window.Timer1().Action.IsBound() + window.Timer2().Action.IsBound() + window.Slider1().ValueChanged.IsBound();
    EXPECT_EQ(bound, 21);
    EXPECT_EQ(&window.Canvas7(), &window.Canvas7()) << "an accessor gives the same control every time";
    EXPECT_THROW(window.Control<fw::Slider>("Canvas1"), fw::IllegalCastException);
    EXPECT_THROW(window.Control<fw::Canvas>("Canvas19"), fw::NilObjectException);
}

TEST_F(Window1Test, DesignValuesOfTheControls)
{
    Window1& window = Open();
    // The opening sizes Canvas1 only; the others keep their design places until the first update.
    EXPECT_EQ(window.Canvas7().Left(), 496);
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
    EXPECT_EQ(window.Timer1().Mode(), 2);
    EXPECT_FALSE(window.Slider1().Visible());
    EXPECT_EQ(window.Slider1().Maximum(), 100);
    EXPECT_EQ(window.lblAuthour().TextColor(), fw::RGB(255, 128, 0));
    EXPECT_FALSE(window.lblAuthour().Text().IsEmpty());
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
    EXPECT_EQ(QColor(image.pixel(1900, 10)), QColor(2, 0, 0));
    EXPECT_EQ(QColor(image.pixel(5, 1070)), QColor(2, 0, 0));
}

TEST_F(Window1Test, TimersStartRunningAndTheIdleReportTouchesNoCell)
{
    Window1& window = Open();
    EXPECT_TRUE(window.Timer1().IsArmed());
    EXPECT_TRUE(window.Timer2().IsArmed());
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
