#pragma once

#include "String.h"

#include <cstdint>

namespace fw {

// A modal message box with an OK button and the title "Tavorine", waiting until the user
// closes it.
void MsgBox(const String& message);

// A modal message box with a title, asking a question. buttons is the sum of a button
// set (0 OK, 1 OK and Cancel, 2 Abort, Retry and Ignore, 3 Yes, No and Cancel, 4 Yes and
// No, 5 Retry and Cancel) and an icon (16 critical, 32 question, 48 warning, 64
// information). The first button is the default (Return) and Cancel, or the last button,
// the escape button (Esc). The result is the button pressed: 1 OK, 2 Cancel, 3 Abort,
// 4 Retry, 5 Ignore, 6 Yes, 7 No; closing the box counts as the escape button. Any other
// button set shows OK alone. The message is plain text, never markup. While the program
// quits (QuitRequested) the box is not shown and the result is the escape button's. The box
// is modal to the whole program and transient for the window that it belongs to: the box
// that it was asked over, else the active window, else the first visible window.
int32_t MsgBox(const String& message, int32_t buttons, const String& title);

// Framework-internal: closes every open message box as if the user dismissed it.
void CloseMessageBoxes();

// Framework-internal: frees the closed boxes kept for reuse; call before the toolkit ends.
// A program that asks many questions reuses one box (and its window, icon and buttons)
// rather than making one per question, because the toolkit keeps memory of every new
// window and icon that it never gives back.
void ReleaseMessageBoxes();

}
