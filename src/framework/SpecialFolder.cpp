/*
 * Finds the configuration folder from XDG_CONFIG_HOME, else from the home folder. HomeFolder takes
 * the home folder from HOME, else from the account entry of the calling user's id. At each step
 * only an absolute path is taken; an unset or relative value falls through to the next.
 */
#include "SpecialFolder.h"

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace fw::SpecialFolder {

namespace {

bool IsAbsolute(const char* path)
{
    return path && path[0] == '/';
}

std::optional<std::filesystem::path> HomeFolder()
{
    if (const char* home = std::getenv("HOME"); IsAbsolute(home))
        return std::filesystem::path(home);
    long suggested = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<size_t>(suggested) : 16384);
    for (;;) {
        passwd entry {};
        passwd* found = nullptr;
        int error = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found);
        // An ERANGE doubles the buffer from 16384 bytes, until it reaches 1 MiB (2^20 bytes); an
        // ERANGE at that size then returns nullopt below.
        if (error == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || !found || !IsAbsolute(entry.pw_dir))
            return std::nullopt;
        return std::filesystem::path(entry.pw_dir);
    }
}

}

std::shared_ptr<FolderItem> Preferences()
{
    // Joining with the empty path ends the path with "/", which marks the item as a folder.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); IsAbsolute(config))
        return std::make_shared<FolderItem>(std::filesystem::path(config) / "");
    auto home = HomeFolder();
    if (!home)
        return nullptr;
    return std::make_shared<FolderItem>(*home / ".config" / "");
}

}
