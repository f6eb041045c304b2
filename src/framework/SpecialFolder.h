#pragma once

#include "FolderItem.h"

#include <memory>

namespace fw::SpecialFolder {

// The user's configuration folder: $XDG_CONFIG_HOME when it is set to an absolute path,
// else .config in the home folder ($HOME when absolute, else the user's account entry).
// The folder need not exist: the item names a folder, so its AbsolutePath always ends
// with "/". nullptr only when no home folder is known.
std::shared_ptr<FolderItem> Preferences();

}
