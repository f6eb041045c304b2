#include "MsgBox.h"

#include "Internal.h"
#include "Runtime.h"

#include <QMessageBox>
#include <QPixmapCache>
#include <QPushButton>

#include <algorithm>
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

// The boxes open now, innermost last.
std::vector<QMessageBox*> g_openBoxes;

// Keeps a box in the list of open boxes while it waits for its answer.
class OpenBox {
public:
    explicit OpenBox(QMessageBox& box)
        : m_box(box)
    {
        g_openBoxes.push_back(&m_box);
    }
    ~OpenBox()
    {
        g_openBoxes.erase(std::remove(g_openBoxes.begin(), g_openBoxes.end(), &m_box), g_openBoxes.end());
        // The toolkit caches the pixmaps of a box's icons under keys of that box alone, so
        // without this every box would add to a cache that only its size limit empties.
        QPixmapCache::clear();
    }
    OpenBox(const OpenBox&) = delete;
    OpenBox& operator=(const OpenBox&) = delete;

private:
    QMessageBox& m_box;
};

int32_t ShowMessageBox(const String& message, int32_t buttons, const String& title)
{
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(QString::fromStdString(message.ToUtf8()));
    box.setWindowTitle(QString::fromStdString(title.ToUtf8()));
    box.setIcon(IconOf(buttons));

    std::vector<std::pair<QAbstractButton*, int32_t>> shown;
    for (auto [standard, result] : ButtonSet(buttons))
        shown.emplace_back(box.addButton(standard), result);
    // Every set that has Cancel has it last, so the last button is always the escape button.
    QAbstractButton* escape = shown.back().first;
    box.setDefaultButton(static_cast<QPushButton*>(shown.front().first));
    box.setEscapeButton(escape);
    {
        OpenBox open(box);
        box.exec();
    }

    QAbstractButton* clicked = box.clickedButton();
    if (!clicked)
        clicked = escape;
    for (auto [button, result] : shown) {
        if (button == clicked)
            return result;
    }
    return shown.back().second;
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

}
