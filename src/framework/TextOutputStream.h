#pragma once

#include "String.h"

#include <filesystem>

namespace fw {

// A new file that replaces its target when closed (see FolderItem::CreateTextFile).
class TextOutputStream {
public:
    // Takes over the open descriptor of the temporary file, and with it the temporary's
    // lock. Without a temporary, the descriptor is the target itself, a character device
    // that takes the text in place.
    TextOutputStream(int descriptor, std::filesystem::path temporary, std::filesystem::path target);
    // A stream dropped without Close removes its temporary and leaves the target as it was.
    ~TextOutputStream();

    TextOutputStream(const TextOutputStream&) = delete;
    TextOutputStream& operator=(const TextOutputStream&) = delete;

    // Appends the text. The whole text is written at Close, in the bytes that
    // String::ToFileBytes gives it, so that the file reads back (FolderItem::OpenAsTextFile)
    // as the very text that was written, however it was cut into writes. Writes after
    // Close are ignored.
    void Write(const String& text);
    // Writes the text, flushes it to disk and puts the new file in the target's place.
    // False when anything failed on the way (a full disk, say): the temporary is then
    // removed and the target left as it was. Once the new file has taken the target's
    // place, the save has succeeded: the folder is then flushed as well, so that the new
    // entry survives a crash, where the folder can be opened (one that its user may write
    // but not list cannot, and its entry reaches the disk with the system's own flush);
    // a folder that fails to flush says "Tavorine: cannot flush the folder of <target>:
    // <reason>" on stderr and the save still succeeds. A character device takes the text
    // in place and succeeds when it took all of it.
    // Each failure writes "Tavorine: cannot save <target>: <reason>" on stderr, with the
    // reason of the step that failed (write, flush, close or rename). A second Close gives
    // false and says nothing.
    [[nodiscard]] bool Close();

private:
    void Discard();

    int m_descriptor { -1 };
    std::filesystem::path m_temporary;
    std::filesystem::path m_target;
    String m_text;
};

}
