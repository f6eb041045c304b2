#include "TextOutputStream.h"

#include "FolderItem.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace fw {

namespace {

// Gives 0 or the reason of the failure, an errno value.
int WriteAll(int descriptor, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count = write(descriptor, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return errno;
        // A write that makes no progress would loop for ever; it is a failure too.
        if (count == 0)
            return EIO;
        done += static_cast<size_t>(count);
    }
    return 0;
}

int Sync(int descriptor)
{
    while (fsync(descriptor) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Some file systems report a failed write only when the file is closed. Closing a copy
// of the descriptor asks for that report while the stream keeps the file, and with it
// the lock that tells a clean-up that the temporary is in use, until after the rename.
int CloseCopy(int descriptor)
{
    int copy = fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (copy < 0)
        return errno;
    return close(copy) == 0 || errno == EINTR ? 0 : errno;
}

// The rename is durable only once the folder's entry is on disk. A folder that cannot
// be opened (one that may be written but not listed) is left to the system's own flush,
// as are the folders of file systems that cannot flush one, which say so with EINVAL.
int SyncFolder(const std::filesystem::path& folder)
{
    int descriptor = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return 0;
    int error = Sync(descriptor);
    close(descriptor);
    return error == EINVAL ? 0 : error;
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
    if (m_descriptor >= 0)
        m_text += text;
}

bool TextOutputStream::Close()
{
    if (m_descriptor < 0)
        return false;
    const bool inPlace = m_temporary.empty();
    int error = WriteAll(m_descriptor, std::exchange(m_text, String()).ToFileBytes());
    if (!error && !inPlace)
        error = Sync(m_descriptor);
    if (!error)
        error = CloseCopy(m_descriptor);
    if (!error && !inPlace && rename(m_temporary.c_str(), m_target.c_str()) != 0)
        error = errno;
    if (error) {
        Discard();
        ReportFileFailure("save", m_target, std::system_category().message(error));
        return false;
    }
    m_temporary.clear();
    close(std::exchange(m_descriptor, -1));
    if (inPlace)
        return true;
    if (int folderError = SyncFolder(m_target.parent_path()))
        ReportFileFailure("flush the folder of", m_target, std::system_category().message(folderError));
    return true;
}

void TextOutputStream::Discard()
{
    // The temporary goes before its descriptor: the lock keeps a clean-up away until then.
    if (!m_temporary.empty()) {
        unlink(m_temporary.c_str());
        m_temporary.clear();
    }
    if (m_descriptor >= 0)
        close(std::exchange(m_descriptor, -1));
}

}
