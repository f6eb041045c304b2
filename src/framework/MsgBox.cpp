#include "MsgBox.h"

#include "Internal.h"
#include "Runtime.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace fw {

namespace {

enum Result : int32_t { ResultOK = 1, ResultCancel, ResultAbort, ResultRetry, ResultIgnore, ResultYes, ResultNo };

using ButtonChoice = std::pair<QMessageBox::StandardButton, int32_t>;

std::vector<ButtonChoice> ButtonSet(int32_t buttons)
{
    switch (buttons % 16) {
    case 1:
        return { { QMessageBox::Ok, ResultOK }, { QMessageBox::Cancel, ResultCancel } };
    case 2:
        return { { QMessageBox::Abort, ResultAbort }, { QMessageBox::Retry, ResultRetry }, { QMessageBox::Ignore, ResultIgnore } };
    case 3:
        return { { QMessageBox::Yes, ResultYes }, { QMessageBox::No, ResultNo }, { QMessageBox::Cancel, ResultCancel } };
    case 4:
        return { { QMessageBox::Yes, ResultYes }, { QMessageBox::No, ResultNo } };
    case 5:
        return { { QMessageBox::Retry, ResultRetry }, { QMessageBox::Cancel, ResultCancel } };
    default:
        return { { QMessageBox::Ok, ResultOK } };
    }
}

QMessageBox::Icon IconOf(int32_t buttons)
{
    switch (buttons / 16 % 8) {
    case 1:
        return QMessageBox::Critical;
    case 2:
        return QMessageBox::Question;
    case 3:
        return QMessageBox::Warning;
    case 4:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// A box kept for the next question once it has closed, with what it shows now. A new box
// per question grew the program with every question: the toolkit caches the scaled
// pixmaps of a new box's icons under keys of those icons alone, until the cache's 10 MB
// limit pushes them out, and emptying the cache after each box still left about 0.7 kB
// per question in the toolkit's heap. Reusing the window, its icon and its buttons keeps
// the cache's keys the same for every question, so nothing grows.
struct KeptBox {
    QMessageBox widget;
    std::vector<ButtonChoice> buttonSet;
    // The buttons shown, with their results; the last one is the escape button.
    std::vector<std::pair<QAbstractButton*, int32_t>> shown;
};

// Never destroyed, like the runtime's state: a box must go before the toolkit does, so
// ReleaseMessageBoxes frees them on the ordinary way out and on any other the operating
// system takes them back.
std::vector<std::unique_ptr<KeptBox>>& IdleBoxes()
{
    static auto* idle = new std::vector<std::unique_ptr<KeptBox>>;
    return *idle;
}

// The boxes open now, innermost last.
std::vector<QMessageBox*> g_openBoxes;

// Lends a kept box, or a new one if every kept box is open (a box asked while another
// waits), for one question, and keeps it in the list of open boxes meanwhile.
class OpenBox {
public:
    OpenBox()
    {
        auto& idle = IdleBoxes();
        if (idle.empty()) {
            m_box = std::make_unique<KeptBox>();
            m_box->widget.setTextFormat(Qt::PlainText);
        } else {
            m_box = std::move(idle.back());
            idle.pop_back();
        }
        g_openBoxes.push_back(&m_box->widget);
    }
    ~OpenBox()
    {
        g_openBoxes.erase(std::remove(g_openBoxes.begin(), g_openBoxes.end(), &m_box->widget), g_openBoxes.end());
        IdleBoxes().push_back(std::move(m_box));
    }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

    KeptBox& Box() { return *m_box; }

private:
    std::unique_ptr<KeptBox> m_box;
};

// Shows the button set, making new buttons only when the set differs from the one shown.
void ShowButtons(KeptBox& box, int32_t buttons)
{
    std::vector<ButtonChoice> set = ButtonSet(buttons);
    if (set == box.buttonSet)
        return;
    for (auto [button, result] : box.shown) {
        box.widget.removeButton(button);
        delete button;
    }
    box.shown.clear();
    for (auto [standard, result] : set)
        box.shown.emplace_back(box.widget.addButton(standard), result);
    box.buttonSet = std::move(set);
}

// The window that a question belongs to: the box that it was asked over, else the active
// window, else the first visible window; nothing while no window shows (a box at opening).
QWidget* OwnerWindow()
{
    if (g_openBoxes.size() >= 2)
        return g_openBoxes[g_openBoxes.size() - 2];
    if (QWidget* active = QApplication::activeWindow(); active && !qobject_cast<QMessageBox*>(active))
        return active;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && !qobject_cast<QMessageBox*>(window))
            return window;
    }
    return nullptr;
}

// Makes the box transient for its owner, so that window managers and compositors keep it
// above that window and give it the keyboard; a box without one is transient only for the
// toolkit's hidden helper window, and a full-screen window can then cover it. The owner is
// named on the box's own native window rather than by parenting the widget: a kept box
// outlives the windows that it served, and a child widget would die with its parent.
void BelongTo(QMessageBox& box, QWidget* owner)
{
    // Makes the box's native window, which names the owner, if it has none yet.
    box.winId();
    QWindow* parent = owner ? owner->windowHandle() : nullptr;
    if (box.windowHandle()->transientParent() != parent)
        box.windowHandle()->setTransientParent(parent);
}

int32_t ShowMessageBox(const String& message, int32_t buttons, const String& title)
{
    OpenBox open;
    KeptBox& box = open.Box();
    QMessageBox& widget = box.widget;
    widget.setText(QString::fromStdString(message.ToUtf8()));
    widget.setWindowTitle(QString::fromStdString(title.ToUtf8()));
    // Setting the same icon again would draw a new pixmap of it.
    if (widget.icon() != IconOf(buttons))
        widget.setIcon(IconOf(buttons));
    ShowButtons(box, buttons);

    // Every set that has Cancel has it last, so the last button is always the escape button.
    QAbstractButton* escape = box.shown.back().first;
    widget.setDefaultButton(static_cast<QPushButton*>(box.shown.front().first));
    widget.setEscapeButton(escape);
    // The box remembers the button of its last question, so the answer is taken from
    // this question's click alone.
    QAbstractButton* clicked = nullptr;
    auto connection = QObject::connect(&widget, &QMessageBox::buttonClicked, [&clicked](QAbstractButton* button) { clicked = button; });
    BelongTo(widget, OwnerWindow());
    widget.exec();
    QObject::disconnect(connection);

    if (!clicked)
        clicked = escape;
    for (auto [button, result] : box.shown) {
        if (button == clicked)
            return result;
    }
    return box.shown.back().second;
}

}

void MsgBox(const String& message)
{
    MsgBox(message, 0, "Tavorine");
}

int32_t MsgBox(const String& message, int32_t buttons, const String& title)
{
    TestSeams::Feedback feedback { TestSeams::Feedback::Kind::Message, message, title, buttons };
    Internal::LogFeedback(feedback);
    if (const auto& responder = Internal::MsgBoxResponder())
        return responder(feedback);
    int32_t shown = buttons < 0 ? 0 : buttons;
    if (QuitRequested())
        return ButtonSet(shown).back().second;
    return ShowMessageBox(message, shown, title);
}

void CloseMessageBoxes()
{
    // Innermost first; each closed box leaves the list when its exec returns.
    for (auto box = g_openBoxes.rbegin(); box != g_openBoxes.rend(); ++box)
        (*box)->reject();
}

void ReleaseMessageBoxes()
{
    IdleBoxes().clear();
}

}
