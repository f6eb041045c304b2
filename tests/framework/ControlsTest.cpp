#include "framework/Canvas.h"
#include "framework/Exceptions.h"
#include "framework/Graphics.h"
#include "framework/Label.h"
#include "framework/Picture.h"
#include "framework/Runtime.h"
#include "framework/Slider.h"
#include "framework/Window.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <climits>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A shown window to put controls on.
class HostWindow : public fw::Window {
public:
    void Layout() override
    {
        SetWidth(400);
        SetHeight(300);
    }
};

template<typename T>
T& AddTo(fw::Window& window, const char* name)
{
    window.AddControl(name, std::make_unique<T>());
    return window.Control<T>(name);
}

std::shared_ptr<fw::Picture> SolidPicture(int width, int height, QRgb color)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(color);
    return std::make_shared<fw::Picture>(image);
}

struct Geometry {
    int32_t left, top, width, height;
    QRect shown;
};

TEST(ControlsTest, PlaceAndSizeReadBackAsSetWhileTheWidgetStaysWithinItsLimits)
{
    const Geometry cases[] = {
        { 10, 140, 80, 120, QRect(10, 140, 80, 120) },
        { -30, -5, 0, 0, QRect(-30, -5, 0, 0) },
        { 5, 6, -80, -1, QRect(5, 6, 0, 0) },
        { INT32_MAX, INT32_MIN, INT32_MAX, INT32_MAX, QRect(16777215, -16777215, 16777215, 16777215) },
        { INT32_MIN, INT32_MAX, INT32_MIN, 16777216, QRect(-16777215, 16777215, 0, 16777215) },
    };
    HostWindow window;
    window.Constructor();
    auto& canvas = AddTo<fw::Canvas>(window, "Canvas1");
    for (const Geometry& geometry : cases) {
        canvas.SetLeft(geometry.left);
        canvas.SetTop(geometry.top);
        canvas.SetWidth(geometry.width);
        canvas.SetHeight(geometry.height);
        EXPECT_EQ(canvas.Left(), geometry.left);
        EXPECT_EQ(canvas.Top(), geometry.top);
        EXPECT_EQ(canvas.Width(), geometry.width);
        EXPECT_EQ(canvas.Height(), geometry.height);
        EXPECT_EQ(canvas.Widget()->geometry(), geometry.shown);
    }
}

TEST(ControlsTest, InvisibleControlStaysHiddenOnTheShownWindow)
{
    HostWindow window;
    window.Constructor();
    auto& slider = AddTo<fw::Slider>(window, "Slider1");
    EXPECT_TRUE(slider.Widget()->isVisible());
    slider.SetVisible(false);
    EXPECT_FALSE(slider.Widget()->isVisible());
    EXPECT_FALSE(slider.Visible());
}

// Counts the slider's events and what it held at each.
struct SliderWatch {
    explicit SliderWatch(fw::Slider& slider)
    {
        slider.ValueChanged.Bind([this](fw::Slider& sender) { values.push_back(sender.Value()); });
    }
    std::vector<int32_t> values;
};

TEST(ControlsTest, SliderClampsItsValueAndRaisesOnlyOnARealChange)
{
    fw::Slider slider;
    SliderWatch watch(slider);
    slider.SetValue(100);
    slider.SetValue(100);
    slider.SetValue(150);
    slider.SetValue(-5);
    slider.SetValue(INT32_MIN);
    slider.SetValue(37);
    EXPECT_EQ(watch.values, (std::vector<int32_t> { 100, 0, 37 }));
    EXPECT_EQ(static_cast<QSlider*>(slider.Widget())->value(), 37);
}

TEST(ControlsTest, SliderNewBoundsClampTheValue)
{
    fw::Slider slider;
    slider.SetValue(80);
    SliderWatch watch(slider);
    slider.SetMaximum(100);
    slider.SetMaximum(50);
    slider.SetMinimum(10);
    slider.SetMinimum(60);
    EXPECT_EQ(slider.Value(), 60) << "with Maximum below Minimum, Minimum is the only value";
    slider.SetMaximum(200);
    EXPECT_EQ(watch.values, (std::vector<int32_t> { 50, 60 }));
}

TEST(ControlsTest, SliderExceptionReachesTheCodeThatSetTheValue)
{
    fw::Slider slider;
    slider.ValueChanged.Bind([](fw::Slider&) { throw fw::FunctionNotFoundException("SetWindowAlpha", "Carbon"); });
    EXPECT_THROW(slider.SetValue(10), fw::FunctionNotFoundException);
    EXPECT_EQ(slider.Value(), 10);
    // Nothing was kept for the event loop.
    fw::Quit(0);
    EXPECT_NO_THROW(fw::RuntimeRun());
}

TEST(ControlsTest, SliderMovedByTheUserRaisesThroughTheEventLoop)
{
    fw::Slider slider;
    SliderWatch watch(slider);
    static_cast<QSlider*>(slider.Widget())->setValue(30);
    EXPECT_EQ(slider.Value(), 30);
    EXPECT_EQ(watch.values, (std::vector<int32_t> { 30 }));

    slider.ValueChanged.Bind([](fw::Slider&) { throw fw::NilObjectException("no window"); });
    static_cast<QSlider*>(slider.Widget())->setValue(40);
    QTimer::singleShot(10s, [] { fw::Quit(99); });
    EXPECT_THROW(fw::RuntimeRun(), fw::NilObjectException);
}

// The number of Paint events that a canvas raised, once the toolkit has done its work.
class CanvasPaintTest : public testing::Test {
protected:
    void SetUp() override
    {
        window.Constructor();
        canvas = &AddTo<fw::Canvas>(window, "Canvas1");
        canvas->SetWidth(80);
        canvas->SetHeight(120);
        canvas->Paint.Bind([this](fw::Canvas&, fw::Graphics&) { ++paints; });
        Settle();
    }

    int PaintsAfterSettling()
    {
        int before = paints;
        Settle();
        return paints - before;
    }

    static void Settle()
    {
        for (int round = 0; round < 3; ++round)
            QCoreApplication::processEvents();
    }

    HostWindow window;
    fw::Canvas* canvas { nullptr };
    int paints { 0 };
};

TEST_F(CanvasPaintTest, RepaintsOnlyWhenTheShownPictureOrSizeChanges)
{
    EXPECT_GE(paints, 1) << "the shown window paints its canvas";
    auto colon = SolidPicture(4, 4, qRgb(255, 0, 0));
    canvas->SetBackdrop(colon);
    EXPECT_EQ(PaintsAfterSettling(), 1);
    canvas->SetBackdrop(colon);
    EXPECT_EQ(PaintsAfterSettling(), 0);
    EXPECT_EQ(PaintsAfterSettling(), 0) << "an idle canvas costs nothing";
    canvas->SetBackdrop(nullptr);
    EXPECT_EQ(PaintsAfterSettling(), 1);
    canvas->SetWidth(88);
    EXPECT_EQ(PaintsAfterSettling(), 1);
    canvas->SetWidth(88);
    EXPECT_EQ(PaintsAfterSettling(), 0);
}

TEST_F(CanvasPaintTest, PaintExceptionStaysOutOfTheToolkitAndEndsTheLoop)
{
    canvas->Paint.Bind([](fw::Canvas&, fw::Graphics&) { throw fw::NilObjectException("no picture"); });
    canvas->SetBackdrop(SolidPicture(1, 1, qRgb(0, 0, 0)));
    QTimer::singleShot(10s, [] { fw::Quit(99); });
    EXPECT_THROW(fw::RuntimeRun(), fw::NilObjectException);
}

void DrawBackdropStretched(fw::Canvas& canvas, fw::Graphics& graphics)
{
    if (auto backdrop = canvas.Backdrop())
        graphics.DrawPicture(*backdrop, 0, 0, canvas.Width(), canvas.Height(), 0, 0, backdrop->Width(), backdrop->Height());
}

TEST(ControlsTest, RenderPaintsTheCanvasAtItsSize)
{
    fw::Canvas canvas;
    canvas.SetWidth(24);
    canvas.SetHeight(36);
    canvas.Paint.Bind(DrawBackdropStretched);
    canvas.SetBackdrop(SolidPicture(2, 3, qRgb(255, 128, 0)));
    auto picture = canvas.Render();
    ASSERT_EQ(picture->Width(), 24);
    ASSERT_EQ(picture->Height(), 36);
    for (QPoint point : { QPoint(0, 0), QPoint(23, 35), QPoint(12, 18) })
        EXPECT_EQ(picture->Image().pixel(point), qRgb(255, 128, 0));

    canvas.SetBackdrop(nullptr);
    EXPECT_EQ(qAlpha(canvas.Render()->Image().pixel(12, 18)), 0) << "nothing drawn stays transparent";
}

TEST(ControlsTest, RenderOfAnEmptyOrHugeCanvasStaysBounded)
{
    fw::Canvas canvas;
    int paints = 0;
    canvas.Paint.Bind([&](fw::Canvas&, fw::Graphics&) { ++paints; });
    canvas.SetWidth(0);
    EXPECT_EQ(canvas.Render()->Width(), 0);
    EXPECT_EQ(paints, 0);
    canvas.SetWidth(INT32_MAX);
    canvas.SetHeight(2);
    auto picture = canvas.Render();
    EXPECT_EQ(picture->Width(), 8192);
    EXPECT_EQ(picture->Height(), 2);
    EXPECT_EQ(paints, 1);
}

struct AlignCase {
    int32_t textAlign;
    Qt::Alignment horizontal;
};

TEST(ControlsTest, LabelShowsItsTextAsDesigned)
{
    const AlignCase aligns[] = {
        { 0, Qt::AlignLeft }, { 1, Qt::AlignHCenter }, { 2, Qt::AlignRight }, { 7, Qt::AlignLeft }, { -1, Qt::AlignLeft },
    };
    fw::Label label;
    auto* widget = static_cast<QLabel*>(label.Widget());
    for (const AlignCase& align : aligns) {
        label.SetTextAlign(align.textAlign);
        EXPECT_EQ(widget->alignment() & Qt::AlignHorizontal_Mask, align.horizontal) << align.textAlign;
    }

    label.SetText("<b>Tavorine</b>");
    EXPECT_EQ(widget->text(), QString("<b>Tavorine</b>"));
    EXPECT_EQ(widget->textFormat(), Qt::PlainText);
    label.SetTextColor(fw::RGB(255, 128, 0));
    EXPECT_EQ(widget->palette().color(QPalette::WindowText), QColor(255, 128, 0));

    EXPECT_EQ(widget->font().family(), QApplication::font().family());
    EXPECT_EQ(widget->font().pointSize(), QApplication::font().pointSize());
    label.SetTextSize(14);
    label.SetBold(true);
    EXPECT_EQ(widget->font().pointSize(), 14);
    EXPECT_TRUE(widget->font().bold());
    label.SetTextSize(INT32_MAX);
    EXPECT_EQ(widget->font().pointSize(), 1000);
    EXPECT_EQ(label.TextSize(), INT32_MAX);
}

}
