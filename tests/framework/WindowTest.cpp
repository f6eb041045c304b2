/*
 * Drives a `fw::Window` subclass through its lifecycle and checks the widget it builds.
 * `ClockLikeWindow` records each lifecycle step, the keys it receives and its paints, so that the
 * tests can check order, geometry, background pixels and key routing. Key tests send synthetic
 * `QKeyEvent`s synchronously and inspect the recorded keys at once. They also install a
 * process-wide `KeyTranslator`, which must be removed before it goes out of scope. An exception
 * raised in a handler is expected to come out of `RuntimeRun` rather than out of the toolkit.
 */
#include "framework/Canvas.h"
#include "framework/Exceptions.h"
#include "framework/KeyTranslator.h"
#include "framework/Runtime.h"
#include "framework/Slider.h"
#include "framework/Timer.h"
#include "framework/Window.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

// The clock's window as it designs itself: full screen on a nearly black background.
class ClockLikeWindow : public fw::Window {
public:
    // These are design values. Width and height here are overridden by the screen size when
    // `FullScreen` is set.
    void Layout() override
    {
        steps.push_back("Layout");
        SetWidth(600);
        SetHeight(400);
        Frame = 4;
        HasBackColor = true;
        // The background is nearly black, and the full-screen test checks it pixel by pixel.
        SetBackColor(fw::RGB(2, 0, 0));
        SetTitle("Tavorine");
        FullScreen = true;
        MenuBarVisible = false;
        CloseButton = false;
        Resizeable = false;
    }

    void CreateControls() override
    {
        steps.push_back("CreateControls");
        AddControl("Canvas1", std::make_unique<fw::Canvas>());
        AddControl("Timer1", std::make_unique<fw::Timer>());
    }

    // Records the control count and the widget's visibility, proving that controls exist and the
    // window is shown before Open is raised.
    void Event_Open() override
    {
        steps.push_back("Open");
        controlsAtOpen = ControlCount();
        visibleAtOpen = Widget()->isVisible();
    }

    // `"!"` throws so that the exception path can be tested. Only `"+"` returns true, and only
    // that return marks the key event accepted.
    bool Event_KeyDown(const fw::String& key) override
    {
        keys.push_back(key);
        if (key == fw::String("!"))
            throw fw::NilObjectException("no such key");
        return key == fw::String("+");
    }

    void Event_Paint(fw::Graphics&) override { ++paints; }

    std::vector<std::string> steps;
    std::vector<fw::String> keys;
    size_t controlsAtOpen { 0 };
    bool visibleAtOpen { false };
    int paints { 0 };
};

TEST(WindowTest, ConstructorRaisesLayoutThenCreateControlsThenOpenOnTheShownWindow)
{
    ClockLikeWindow window;
    window.Constructor();
    EXPECT_EQ(window.steps, (std::vector<std::string> { "Layout", "CreateControls", "Open" }));
    EXPECT_EQ(window.controlsAtOpen, 2U);
    EXPECT_TRUE(window.visibleAtOpen);
}

TEST(WindowTest, FullScreenWindowCoversTheScreenWithoutFrameOnItsBackColor)
{
    ClockLikeWindow window;
    // Calling `Layout` directly shows the design size before construction. `Constructor` then runs
    // `Layout` again and replaces the size with the screen's.
    window.Layout();
    EXPECT_EQ(window.Width(), 600);
    EXPECT_EQ(window.Height(), 400);
    window.Constructor();

    QWidget* widget = window.Widget();
    EXPECT_EQ(window.Handle(), static_cast<void*>(widget));
    EXPECT_EQ(window.Width(), 1920);
    EXPECT_EQ(window.Height(), 1080);
    EXPECT_EQ(widget->geometry(), QRect(0, 0, 1920, 1080));
    EXPECT_TRUE(widget->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(widget->windowState().testFlag(Qt::WindowFullScreen));
    EXPECT_EQ(widget->windowTitle(), QString("Tavorine"));
    EXPECT_EQ(widget->focusPolicy(), Qt::StrongFocus);

    // Grabbing the widget forces a paint. The sampled points cover both corners, the centre and a
    // point inside where a 4-pixel frame would lie.
    QImage pixels = widget->grab().toImage();
    ASSERT_EQ(pixels.size(), QSize(1920, 1080));
    for (QPoint point : { QPoint(0, 0), QPoint(1919, 1079), QPoint(960, 540), QPoint(5, 5) })
        EXPECT_EQ(pixels.pixel(point), qRgb(2, 0, 0)) << point.x() << "," << point.y();
    EXPECT_GE(window.paints, 1);
}

// A key is handed over as the text it types; the event counts as used only when the
// window says it handled it, so that an unused key can go on to the toolkit.
struct KeyCase {
    Qt::Key key;
    const char* text;
    bool passed;
    bool accepted;
};

TEST(WindowTest, KeyDownGetsTheTypedTextOnly)
{
    // Keys with no text, such as Shift and Left, never reach `KeyDown`. Keys with text do, but
    // stay unaccepted unless the handler returns true.
    const KeyCase cases[] = {
        { Qt::Key_Plus, "+", true, true },
        { Qt::Key_P, "p", true, false },
        { Qt::Key_Escape, "\x1b", true, false },
        { Qt::Key_Shift, "", false, false },
        { Qt::Key_Left, "", false, false },
    };
    ClockLikeWindow window;
    window.Constructor();
    for (const KeyCase& key : cases) {
        SCOPED_TRACE(key.text);
        window.keys.clear();
        QKeyEvent event(QEvent::KeyPress, key.key, Qt::NoModifier, QString::fromUtf8(key.text));
        // `sendEvent` delivers at once, so the recorded keys and the accepted flag can be read on
        // the next line.
        QCoreApplication::sendEvent(window.Widget(), &event);
        if (key.passed)
            EXPECT_EQ(window.keys, (std::vector<fw::String> { fw::String(key.text) }));
        else
            EXPECT_TRUE(window.keys.empty());
        EXPECT_EQ(event.isAccepted(), key.accepted);
    }
}

// Reads the key of native code 47 as ";" and the key of code 50 as nothing, and leaves
// every other key to the toolkit.
class SemicolonTranslator final : public fw::KeyTranslator {
public:
    // Returning an empty string swallows the key. Returning `nullopt` lets the toolkit's own text
    // through, as the cases for codes 50 and 33 show.
    std::optional<fw::String> Translate(uint32_t keyCode, uint32_t modifiers) const override
    {
        lastModifiers = modifiers;
        if (keyCode == 47)
            return fw::String(";");
        if (keyCode == 50)
            return fw::String();
        return std::nullopt;
    }

    // Mutable because `Translate` is const but must record the modifiers it was given.
    mutable uint32_t lastModifiers { 0 };
};

TEST(WindowTest, KeyDownGetsTheInstalledTranslatorsTextForKeysFromTheKeyboard)
{
    struct Case {
        uint32_t nativeCode;
        const char* toolkitText;
        std::vector<fw::String> passed;
    };
    const Case cases[] = {
        { 47, "ж", { ";" } },
        { 50, "ж", {} },
        { 33, "з", { "з" } },
        // A key that the toolkit made up has no native code to read.
        { 0, "ж", { "ж" } },
    };
    ClockLikeWindow window;
    window.Constructor();
    SemicolonTranslator translator;
    fw::KeyTranslator::Install(&translator);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nativeCode);
        window.keys.clear();
        // The native scan code is passed, with 0x2001 as the native modifiers. The translator
        // receives those native modifiers, not the toolkit's Shift flag.
        QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::ShiftModifier, c.nativeCode, 0, 0x2001, QString::fromUtf8(c.toolkitText));
        QCoreApplication::sendEvent(window.Widget(), &event);
        EXPECT_EQ(window.keys, c.passed);
    }
    EXPECT_EQ(translator.lastModifiers, 0x2001U);

    // The installation is global, so the translator is removed before it goes out of scope. After
    // that, code 47 yields the toolkit text again.
    fw::KeyTranslator::Install(nullptr);
    window.keys.clear();
    QKeyEvent event(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, 47, 0, 0, "ж");
    QCoreApplication::sendEvent(window.Widget(), &event);
    EXPECT_EQ(window.keys, (std::vector<fw::String> { "ж" }));
}

TEST(WindowTest, KeyDownExceptionStaysOutOfTheToolkitAndEndsTheLoop)
{
    ClockLikeWindow window;
    window.Constructor();
    QKeyEvent event(QEvent::KeyPress, Qt::Key_Exclam, Qt::NoModifier, "!");
    // The exception thrown in `KeyDown` does not escape `sendEvent`. It is held and rethrown by
    // `RuntimeRun`.
    QCoreApplication::sendEvent(window.Widget(), &event);
    // The single-shot quit keeps the loop from running forever if the held exception is never
    // rethrown.
    QTimer::singleShot(10s, [] { fw::Quit(99); });
    EXPECT_THROW(fw::RuntimeRun(), fw::NilObjectException);
}

TEST(WindowTest, ControlsAreFoundByNameAndCheckedForTheirClass)
{
    ClockLikeWindow window;
    window.Constructor();
    auto& canvas = window.Control<fw::Canvas>("Canvas1");
    EXPECT_EQ(canvas.Name(), fw::String("Canvas1"));
    EXPECT_EQ(canvas.Window(), &window);
    EXPECT_EQ(canvas.Widget()->parentWidget(), window.Widget());
    EXPECT_EQ(&window.Control<fw::Timer>("Timer1"), window.ControlByName("Timer1"));
    EXPECT_EQ(window.ControlByName("Canvas2"), nullptr);
    // A missing name throws `NilObjectException`, while `ControlByName` just returns null. A
    // control of the wrong class throws `IllegalCastException`.
    EXPECT_THROW(window.Control<fw::Canvas>("Canvas2"), fw::NilObjectException);
    EXPECT_THROW(window.Control<fw::Slider>("Canvas1"), fw::IllegalCastException);
    EXPECT_THROW(window.Control<fw::Canvas>("Timer1"), fw::IllegalCastException);
}

// The window's design values apply to a window that does not take the screen.
class PlainWindow : public fw::Window {
public:
    void Layout() override
    {
        SetWidth(300);
        SetHeight(200);
        Resizeable = false;
        SetTitle("Plain");
    }
};

// When not full screen and not resizeable, the window is fixed to its design size by equal minimum
// and maximum sizes, and it keeps its frame.
TEST(WindowTest, WindowThatIsNotFullScreenTakesItsDesignSize)
{
    PlainWindow window;
    window.Constructor();
    EXPECT_EQ(window.Width(), 300);
    EXPECT_EQ(window.Height(), 200);
    EXPECT_EQ(window.Widget()->minimumSize(), QSize(300, 200));
    EXPECT_EQ(window.Widget()->maximumSize(), QSize(300, 200));
    EXPECT_FALSE(window.Widget()->windowFlags().testFlag(Qt::FramelessWindowHint));
}

}
