#pragma once

#include "TestSeams.h"

// Framework-internal glue between its classes; not for the program's code.
namespace fw::Internal {

void LogFeedback(TestSeams::Feedback feedback);
const TestSeams::MsgBoxResponder& MsgBoxResponder();

}
