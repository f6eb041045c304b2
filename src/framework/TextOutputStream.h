#pragma once

#include "String.h"

#include <filesystem>

namespace fw {

// A new file that replaces its target when closed (see FolderItem::CreateTextFile).
class TextOutputStream {
public:
    TextOutputStream(int descriptor, std::filesystem::path temporary, std::filesystem::path target);
    // A stream dropped without Close leaves the target as it was.
    ~TextOutputStream();

    TextOutputStream(const TextOutputStream&) = delete;
    TextOutputStream& operator=(const TextOutputStream&) = delete;

    // Writes the text as UTF-8.
    void Write(const String& text);
    // Flushes the text to disk and puts the new file in the target's place. False when
    // anything failed on the way (a full disk, say); the target is then left as it was.
    [[nodiscard]] bool Close();

private:
    void Discard();

    int m_descriptor { -1 };
    std::filesystem::path m_temporary;
    std::filesystem::path m_target;
    bool m_failed { false };
};

}
