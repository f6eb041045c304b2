#include "Window.h"

#include "Graphics.h"
#include "KeyTranslator.h"
#include "Runtime.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace fw {

namespace {

// The frame codes of a plain box and a shadowed box, the two that have no title bar.
constexpr int32_t FramePlainBox = 4;
constexpr int32_t FrameShadowedBox = 5;

QColor ToQColor(Color color)
{
    return QColor(color.red, color.green, color.blue);
}

int ClampSize(int32_t size)
{
    return std::clamp(size, 0, QWIDGETSIZE_MAX);
}

// The palette gives the colour that the toolkit shows before the first paint.
void ApplyBackground(QWidget& widget, bool hasBackColor, Color color)
{
    QPalette palette;
    if (hasBackColor)
        palette.setColor(QPalette::Window, ToQColor(color));
    widget.setPalette(palette);
}

// The installed translator reads the key when the key came from the keyboard; a key
// that the toolkit made up itself has no native key code and keeps the toolkit's text.
String TypedText(const QKeyEvent& event)
{
    if (const KeyTranslator* translator = KeyTranslator::Installed(); translator && event.nativeScanCode() != 0) {
        if (auto text = translator->Translate(event.nativeScanCode(), event.nativeModifiers()))
            return *text;
    }
    return String::FromUtf8(event.text().toStdString());
}

class WindowWidget final : public QWidget {
public:
    explicit WindowWidget(Window& window)
        : m_window(window)
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_window.HasBackColor)
            painter.fillRect(rect(), ToQColor(m_window.BackColor()));
        Graphics graphics(painter);
        Dispatch([&] { m_window.Event_Paint(graphics); });
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        String key = TypedText(*event);
        if (key.IsEmpty()) {
            event->ignore();
            return;
        }
        bool handled = false;
        Dispatch([&] { handled = m_window.Event_KeyDown(key); });
        event->setAccepted(handled);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // The window stays until the framework finalises; closing it ends the program.
        event->ignore();
        Quit(0);
    }

private:
    Window& m_window;
};

}

Window::Window()
    : m_widget(std::make_unique<WindowWidget>(*this))
{
}

Window::~Window()
{
    // The controls' widgets are children of the window's widget, but the controls own
    // them: they must go first, or the window's widget would delete them a second time.
    m_byName.clear();
    while (!m_children.empty())
        m_children.pop_back();
    m_widget.reset();
}

void Window::Constructor()
{
    Layout();
    CreateControls();
    ApplyDesign();
    Event_Open();
}

void Window::ApplyDesign()
{
    QWidget& widget = *m_widget;
    widget.setWindowTitle(QString::fromStdString(m_title.ToUtf8()));
    ApplyBackground(widget, HasBackColor, m_backColor);
    // The paint event fills the whole window itself, so the toolkit need not fill it first.
    widget.setAttribute(Qt::WA_OpaquePaintEvent, HasBackColor);
    widget.setFocusPolicy(Qt::StrongFocus);

    if (FullScreen) {
        widget.setWindowFlag(Qt::FramelessWindowHint);
        // Without a window manager, showFullScreen alone keeps the window's old size, so
        // the window is given the screen's geometry itself first.
        if (QScreen* screen = widget.screen() ? widget.screen() : QGuiApplication::primaryScreen())
            widget.setGeometry(screen->geometry());
        if (!Visible)
            return;
        widget.showFullScreen();
    } else {
        Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint;
        if (Frame == FramePlainBox || Frame == FrameShadowedBox) {
            flags |= Qt::FramelessWindowHint;
        } else {
            flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
            if (CloseButton)
                flags |= Qt::WindowCloseButtonHint;
            if (MinimizeButton)
                flags |= Qt::WindowMinimizeButtonHint;
            if (MaximizeButton)
                flags |= Qt::WindowMaximizeButtonHint;
        }
        widget.setWindowFlags(flags);
        widget.resize(ClampSize(m_width), ClampSize(m_height));
        if (Resizeable) {
            widget.setMinimumSize(ClampSize(MinWidth), ClampSize(MinHeight));
            widget.setMaximumSize(ClampSize(MaxWidth), ClampSize(MaxHeight));
        } else {
            widget.setFixedSize(widget.size());
        }
        if (!Visible)
            return;
        widget.show();
    }
    widget.activateWindow();
    widget.setFocus();
}

int32_t Window::Width() const
{
    return m_widget->isVisible() ? m_widget->width() : m_width;
}

int32_t Window::Height() const
{
    return m_widget->isVisible() ? m_widget->height() : m_height;
}

void Window::SetWidth(int32_t width)
{
    if (width == m_width)
        return;
    m_width = width;
    if (m_widget->isVisible() && !FullScreen)
        m_widget->resize(ClampSize(m_width), m_widget->height());
}

void Window::SetHeight(int32_t height)
{
    if (height == m_height)
        return;
    m_height = height;
    if (m_widget->isVisible() && !FullScreen)
        m_widget->resize(m_widget->width(), ClampSize(m_height));
}

void Window::SetBackColor(Color color)
{
    if (color == m_backColor)
        return;
    m_backColor = color;
    ApplyBackground(*m_widget, HasBackColor, m_backColor);
    m_widget->update();
}

void Window::SetTitle(const String& title)
{
    if (title == m_title)
        return;
    m_title = title;
    m_widget->setWindowTitle(QString::fromStdString(m_title.ToUtf8()));
}

WindowHandle Window::Handle() const
{
    return m_widget.get();
}

void Window::AddControl(const String& name, std::unique_ptr<PaneChild> child)
{
    if (!child)
        throw NilObjectException("A nil control cannot be added to a window.");
    PaneChild& adopted = *child;
    adopted.m_name = name;
    adopted.m_window = this;
    m_children.push_back(std::move(child));
    m_byName.emplace(name.Characters(), &adopted);
    adopted.Attached();
}

PaneChild* Window::ControlByName(const String& name) const
{
    auto found = m_byName.find(name.Characters());
    return found == m_byName.end() ? nullptr : found->second;
}

}
