#pragma once

#include "framework/FileType.h"

#include <memory>

// The document types that the clock declares to the framework: plain text. Nothing in
// the clock reads it back; the settings file is written without a type.
namespace FileTypes {

extern std::unique_ptr<fw::FileType> pText;

// Creates and registers pText.
void Initialize();
// Releases pText, which withdraws its registration.
void ExitPText();

}
