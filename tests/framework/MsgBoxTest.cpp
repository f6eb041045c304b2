/*
 * Drives the framework's message box through the toolkit's real dialogs and through a test
 * responder. A zero-delay timer is queued before each MsgBox call and runs once the box's modal
 * loop processes events. It finds the box as the active modal widget, inspects it, and clicks or
 * closes it, so the call returns without a user. The tests cover the button-set and icon codes,
 * reuse of kept boxes, nested boxes, and a termination signal arriving while a box waits. They
 * also cover the log of cursor and beep feedback.
 */
#include "framework/MsgBox.h"
#include "framework/Runtime.h"
#include "framework/System.h"
#include "framework/TestSeams.h"

#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <vector>

using fw::TestSeams::Feedback;

namespace {

using Kind = Feedback::Kind;

// With a responder installed, its return value becomes MsgBox's result and each call is logged
// with its text, title and code. A call given neither title nor buttons is logged with the title
// "Tavorine" and the code 0.
TEST(MsgBoxTest, ResponderAnswersInsteadOfTheUserAndEveryBoxIsLogged)
{
    std::vector<Feedback> asked;
    fw::TestSeams::SetMsgBoxResponder([&](const Feedback& feedback) {
        asked.push_back(feedback);
        return 2;
    });
    // The code 1 + 32 combines the button-set code 1 with the icon code 32, as the later tests
    // read them, and the log keeps the sum as 33.
    EXPECT_EQ(fw::MsgBox("終了しますか？", 1 + 32, "確認"), 2);
    fw::MsgBox("There was an error loading the file.");

    // Expecting exactly two entries relies on the log being empty when the test starts. The beep
    // test below relies on the same thing, expecting one entry.
    const auto& log = fw::TestSeams::FeedbackLog();
    ASSERT_EQ(log.size(), 2U);
    EXPECT_EQ(log[0].kind, Kind::Message);
    EXPECT_EQ(log[0].message, fw::String("終了しますか？"));
    EXPECT_EQ(log[0].title, fw::String("確認"));
    EXPECT_EQ(log[0].buttons, 33);
    EXPECT_EQ(log[1].message, fw::String("There was an error loading the file."));
    EXPECT_EQ(log[1].title, fw::String("Tavorine"));
    EXPECT_EQ(log[1].buttons, 0);
    ASSERT_EQ(asked.size(), 2U);
    EXPECT_EQ(asked[1].title, fw::String("Tavorine"));
}

// Runs once the box is open: inspects it and answers it.
using Answer = std::function<void(QMessageBox&)>;

// A zero timeout fires only when an event loop runs, and the first such loop here is the box's own
// modal one, so the answer sees the box already open.
int32_t ShowAndAnswer(int32_t buttons, Answer answer)
{
    QTimer::singleShot(0, [answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        answer(*box);
    });
    return fw::MsgBox("Question", buttons, "Title");
}

// The shown field lists the expected buttons in order, and the first one is always the default.
// The results field gives MsgBox's return value for each button, by the same index. The escape
// field is the index of the button that closing the box stands for.
struct ButtonSetCase {
    int32_t buttons;
    std::vector<QMessageBox::StandardButton> shown;
    std::vector<int32_t> results;
    size_t escape;
};

TEST(MsgBoxTest, ButtonSetsGiveTheirButtonsDefaultEscapeAndResults)
{
    // Code 9 lies outside the listed sets and falls back to a lone Ok, as 0 does. For example,
    // code 3 shows Yes, No and Cancel, returning 6, 7 and 2, and closing it returns 2, the result
    // at escape index 2.
    const ButtonSetCase cases[] = {
        { 0, { QMessageBox::Ok }, { 1 }, 0 },
        { 1, { QMessageBox::Ok, QMessageBox::Cancel }, { 1, 2 }, 1 },
        { 2, { QMessageBox::Abort, QMessageBox::Retry, QMessageBox::Ignore }, { 3, 4, 5 }, 2 },
        { 3, { QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel }, { 6, 7, 2 }, 2 },
        { 4, { QMessageBox::Yes, QMessageBox::No }, { 6, 7 }, 1 },
        { 5, { QMessageBox::Retry, QMessageBox::Cancel }, { 4, 2 }, 1 },
        { 9, { QMessageBox::Ok }, { 1 }, 0 },
    };
    for (const ButtonSetCase& set : cases) {
        SCOPED_TRACE(set.buttons);
        // Each button is pressed in a showing of its own. One more showing is then closed without
        // a press, and it must give the escape button's result.
        for (size_t pressed = 0; pressed < set.shown.size(); ++pressed) {
            int32_t result = ShowAndAnswer(set.buttons, [&](QMessageBox& box) {
                ASSERT_EQ(box.buttons().size(), static_cast<qsizetype>(set.shown.size()));
                EXPECT_EQ(box.defaultButton(), box.button(set.shown.front()));
                EXPECT_EQ(box.escapeButton(), box.button(set.shown[set.escape]));
                box.button(set.shown[pressed])->click();
            });
            EXPECT_EQ(result, set.results[pressed]);
        }
        EXPECT_EQ(ShowAndAnswer(set.buttons, [](QMessageBox& box) { box.close(); }), set.results[set.escape]) << "closed";
    }
}

struct IconCase {
    int32_t buttons;
    QMessageBox::Icon icon;
};

TEST(MsgBoxTest, IconCodesGiveTheirIcons)
{
    // The icon code is added to a button code. So 1 + 32 is an Ok/Cancel question with the
    // question icon, and 4 + 64 is Yes/No with the information icon; 0 gives no icon at all.
    const IconCase cases[] = {
        { 0, QMessageBox::NoIcon },
        { 16, QMessageBox::Critical },
        { 1 + 32, QMessageBox::Question },
        { 48, QMessageBox::Warning },
        { 4 + 64, QMessageBox::Information },
    };
    for (const IconCase& icon : cases) {
        ShowAndAnswer(icon.buttons, [&](QMessageBox& box) {
            EXPECT_EQ(box.icon(), icon.icon) << icon.buttons;
            // Plain text format means markup in a message is shown as written, not rendered.
            EXPECT_EQ(box.textFormat(), Qt::PlainText);
            box.close();
        });
    }
}

// Counts every message box widget still alive, shown or hidden, which is how reuse of kept boxes
// is measured.
int CountBoxes()
{
    int boxes = 0;
    for (QWidget* widget : QApplication::allWidgets())
        boxes += qobject_cast<QMessageBox*>(widget) != nullptr;
    return boxes;
}

TEST(MsgBoxTest, QuestionsReuseOneBoxAndItsIconSoThatNothingGrowsWithThem)
{
    // Every new box window and every new icon leaves memory in the toolkit for good (its
    // pixmap cache keys a new icon's pixmaps by that icon alone), so a program asking
    // many questions would grow with each. One box serves them all: after the first
    // round of questions of each form, further rounds make no widget and no new icon
    // pixmap, and the box shows nothing of an earlier question.
    struct Form {
        int32_t buttons;
        int buttonCount;
    };
    // The question form comes first and last in each round. After other forms in between, the
    // reused box must again show exactly two buttons and the same icon.
    const Form forms[] = { { 1 + 32, 2 }, { 0, 1 }, { 4 + 48, 2 }, { 1 + 32, 2 } };
    std::vector<qint64> questionIcons;
    int widgetsAfterFirstRound = 0;
    for (int round = 0; round < 3; ++round) {
        for (const Form& form : forms) {
            ShowAndAnswer(form.buttons, [&](QMessageBox& shown) {
                EXPECT_EQ(shown.buttons().size(), form.buttonCount) << form.buttons;
                if (form.buttons == 1 + 32)
                    questionIcons.push_back(shown.iconPixmap().cacheKey());
                shown.close();
            });
        }
        // Widgets are counted once each form has been shown, after the first round; the two later
        // rounds must add none.
        if (round == 0)
            widgetsAfterFirstRound = static_cast<int>(QApplication::allWidgets().size());
    }
    EXPECT_EQ(QApplication::allWidgets().size(), widgetsAfterFirstRound);
    EXPECT_EQ(CountBoxes(), 1);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Two question forms per round over three rounds give six icon keys, and all must equal the
    // first when the icon pixmap is reused.
    ASSERT_EQ(questionIcons.size(), 6U);
    for (qint64 icon : questionIcons)
        EXPECT_EQ(icon, questionIcons.front()) << "a question drew a new icon";
}

// The outer answer runs inside the outer box's modal loop and asks again, so a second box runs a
// nested loop. The inner call returns 7, the No result of set 4, before the outer box is clicked
// Ok and returns 1.
TEST(MsgBoxTest, ABoxAskedWhileAnotherWaitsIsASecondBoxAndBothAreKept)
{
    int32_t inner = 0;
    int32_t outer = ShowAndAnswer(1 + 32, [&](QMessageBox& first) {
        inner = ShowAndAnswer(4 + 32, [&](QMessageBox& second) {
            EXPECT_NE(&second, &first);
            EXPECT_EQ(second.buttons().size(), 2);
            second.button(QMessageBox::No)->click();
        });
        first.button(QMessageBox::Ok)->click();
    });
    EXPECT_EQ(inner, 7);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(CountBoxes(), 2);
    // Later questions take the kept boxes rather than making more.
    for (int question = 0; question < 3; ++question)
        ShowAndAnswer(1, [](QMessageBox& shown) { shown.close(); });
    EXPECT_EQ(CountBoxes(), 2);
}

// The message-alone form discards MsgBox's result and returns 1 itself, so for that form only the
// return, not its value, is checked.
struct OpenBoxCase {
    const char* name;
    std::function<int32_t()> show;
    int32_t dismissed;
};

// A termination signal while a box waits, in both forms: the box closes as dismissed,
// no further box waits for an answer until the loop has ended, and then the loop returns
// at once, so the program ends as a signal always ends it.
TEST(MsgBoxQuitTest, ATerminationSignalClosesAnOpenBoxOfEitherFormAsDismissed)
{
    const OpenBoxCase cases[] = {
        { "message alone", [] { fw::MsgBox("There was an error loading the file."); return 1; }, 1 },
        { "question", [] { return fw::MsgBox("終了しますか？", 1 + 32, "確認"); }, 2 },
    };
    for (const OpenBoxCase& row : cases) {
        SCOPED_TRACE(row.name);
        bool opened = false;
        int stayedOpen = 0;
        // The signal is raised from inside the box's loop, and the opened flag records that a box
        // was open when it arrived.
        QTimer::singleShot(0, [&] {
            opened = QApplication::activeModalWidget() != nullptr;
            std::raise(SIGTERM);
        });
        // Closes a box that the signal left open, so that the fault shows as a failure
        // rather than a hung test.
        QTimer safetyNet;
        QObject::connect(&safetyNet, &QTimer::timeout, [&] {
            if (QWidget* box = QApplication::activeModalWidget()) {
                ++stayedOpen;
                box->close();
            }
        });
        // The five seconds is only an upper bound. When the signal closes the box properly, the
        // timer is destroyed at the end of the iteration without ever firing.
        safetyNet.start(std::chrono::seconds(5));

        EXPECT_EQ(row.show(), row.dismissed);
        EXPECT_TRUE(opened);
        // After the signal a further question must not wait. It returns at once with 2, the Cancel
        // result of set 1, and stayedOpen at 0 shows that the safety net closed nothing.
        EXPECT_EQ(fw::MsgBox("Another question", 1, "Title"), 2);
        EXPECT_EQ(stayedOpen, 0);
        // RuntimeRun must return at once here. QuitRequested reading false afterwards lets the
        // second row run the same steps from the same state.
        fw::RuntimeRun();
        EXPECT_FALSE(fw::QuitRequested());
    }
}

// Each call is logged, even a repeated one that changes nothing, so two Hides and two Shows leave
// four entries in the order they were made.
TEST(MsgBoxFeedbackTest, CursorHideAndShowAreIdempotentAndLogged)
{
    EXPECT_FALSE(fw::Cursors::Hidden());
    fw::Cursors::Hide();
    fw::Cursors::Hide();
    EXPECT_TRUE(fw::Cursors::Hidden());
    // Hiding sets the application's override cursor to a blank shape rather than changing any one
    // widget's cursor.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);

    fw::Cursors::Show();
    EXPECT_FALSE(fw::Cursors::Hidden());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "one Show undoes any number of Hides";
    fw::Cursors::Show();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    std::vector<Kind> kinds;
    for (const Feedback& feedback : fw::TestSeams::FeedbackLog())
        kinds.push_back(feedback.kind);
    EXPECT_EQ(kinds, (std::vector<Kind> { Kind::CursorHidden, Kind::CursorHidden, Kind::CursorShown, Kind::CursorShown }));
}

TEST(MsgBoxFeedbackTest, BeepIsLogged)
{
    fw::Beep();
    ASSERT_EQ(fw::TestSeams::FeedbackLog().size(), 1U);
    EXPECT_EQ(fw::TestSeams::FeedbackLog()[0].kind, Kind::Beep);
}

}
