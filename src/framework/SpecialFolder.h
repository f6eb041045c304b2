#pragma once

#include "FolderItem.h"

#include <memory>

namespace fw::SpecialFolder {

// The user's configuration folder: $XDG_CONFIG_HOME when it is set to an absolute path,
// else ~/.config. Never nullptr while a home folder is known.
std::shared_ptr<FolderItem> Preferences();

}
