#include "TextOutputStream.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace fw {

namespace {

bool WriteAll(int descriptor, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        // A write that makes no progress would loop for ever; it is a failure too.
        if (count <= 0)
            return false;
        done += static_cast<size_t>(count);
    }
    return true;
}

bool Sync(int descriptor)
{
    while (fsync(descriptor) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// The rename is durable only once the folder's entry is on disk. File systems that
// cannot flush a folder say so with EINVAL; their renames need nothing more.
bool SyncFolder(const std::filesystem::path& folder)
{
    int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    bool synced = Sync(descriptor) || errno == EINVAL;
    close(descriptor);
    return synced;
}

}

TextOutputStream::TextOutputStream(int descriptor, std::filesystem::path temporary, std::filesystem::path target)
    : m_descriptor(descriptor)
    , m_temporary(std::move(temporary))
    , m_target(std::move(target))
{
}

TextOutputStream::~TextOutputStream()
{
    Discard();
}

void TextOutputStream::Write(const String& text)
{
    if (m_descriptor < 0 || m_failed)
        return;
    if (!WriteAll(m_descriptor, text.ToUtf8()))
        m_failed = true;
}

bool TextOutputStream::Close()
{
    if (m_descriptor < 0)
        return false;
    if (m_failed || !Sync(m_descriptor)) {
        Discard();
        return false;
    }
    // Some file systems report a failed write only when the file is closed.
    if (close(std::exchange(m_descriptor, -1)) != 0) {
        Discard();
        return false;
    }
    if (rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        Discard();
        return false;
    }
    m_temporary.clear();
    return SyncFolder(m_target.parent_path());
}

void TextOutputStream::Discard()
{
    if (m_descriptor >= 0)
        close(std::exchange(m_descriptor, -1));
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
}

}
