#include "MsgBox.h"

#include "Internal.h"

#include <QMessageBox>
#include <QPushButton>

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
    box.exec();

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
    return ShowMessageBox(message, buttons < 0 ? 0 : buttons, title);
}

}
