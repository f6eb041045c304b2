/*
 * Beep and the cursor calls reach the toolkit only while an application object exists, and each
 * call is logged as feedback either way. g_cursorHidden keeps each override-cursor push matched by
 * one restore.
 */
#include "System.h"

#include "Internal.h"

#include <QApplication>
#include <QCursor>

namespace fw {

namespace {

bool g_cursorHidden = false;

void Log(TestSeams::Feedback::Kind kind)
{
    Internal::LogFeedback({ kind, {}, {}, 0 });
}

}

void Beep()
{
    if (qApp)
        QApplication::beep();
    Log(TestSeams::Feedback::Kind::Beep);
}

namespace Cursors {

void Hide()
{
    // A second Hide would push another blank cursor, which one Show could not undo.
    if (!g_cursorHidden && qApp) {
        QGuiApplication::setOverrideCursor(Qt::BlankCursor);
        g_cursorHidden = true;
    }
    Log(TestSeams::Feedback::Kind::CursorHidden);
}

void Show()
{
    if (g_cursorHidden && qApp) {
        QGuiApplication::restoreOverrideCursor();
        g_cursorHidden = false;
    }
    Log(TestSeams::Feedback::Kind::CursorShown);
}

bool Hidden()
{
    return g_cursorHidden;
}

}

}
