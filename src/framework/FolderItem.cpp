#include "FolderItem.h"

#include "Exceptions.h"
#include "Picture.h"
#include "TestSeams.h"
#include "TextInputStream.h"
#include "TextOutputStream.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fw {

namespace {

constexpr size_t TextFileLimit = size_t(1) << 20;
constexpr size_t PictureFileLimit = size_t(32) << 20;

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int descriptor)
        : m_descriptor(descriptor)
    {
    }
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return m_descriptor; }

private:
    int m_descriptor;
};

// Reads a regular file whole, or gives nothing. O_NONBLOCK keeps open() from waiting
// for a writer when a pipe stands at the path; fstat then turns the pipe away. The file
// is read to its end rather than to the size fstat reported, so that a file that grows
// or shrinks meanwhile is still held to the limit.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, size_t limit)
{
    Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0)
        return std::nullopt;
    struct stat status {};
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    if (status.st_size > 0 && static_cast<size_t>(status.st_size) > limit)
        return std::nullopt;

    std::string bytes;
    bytes.reserve(static_cast<size_t>(status.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t count = read(file.Get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (count == 0)
            return bytes;
        if (bytes.size() + static_cast<size_t>(count) > limit)
            return std::nullopt;
        bytes.append(buffer, static_cast<size_t>(count));
    }
}

// Makes sure the folder exists, creating it (mode 0700, so that only the user can look
// into a settings folder that the program made) when only it is missing. Folders further
// up are never created: a path that misses more than its last folder is more likely
// wrong than new, and a tree of folders made in its name would be litter.
bool EnsureFolder(const std::filesystem::path& folder)
{
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode);
    if (errno != ENOENT)
        return false;
    if (mkdir(folder.c_str(), 0700) == 0)
        return true;
    // Another process may have made it in the meantime.
    return errno == EEXIST && stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// ".<name>.XXXXXX" with six random letters or digits; the name is shortened when needed
// so that the temporary's name stays within the file system's limit.
std::string TemporaryName(const std::string& name)
{
    static constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr size_t Decoration = 8;
    std::string temporary = "." + name.substr(0, NAME_MAX - Decoration) + ".";
    // Without randomness the names are merely predictable; O_EXCL keeps them safe.
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
        bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ static_cast<uint64_t>(getpid());
    for (int k = 0; k < 6; ++k) {
        temporary += Alphabet[bits % Alphabet.size()];
        bits /= Alphabet.size();
    }
    return temporary;
}

std::optional<std::filesystem::path> ExecutableFile()
{
    if (auto path = TestSeams::ExecutablePath())
        return path->empty() ? std::nullopt : std::optional(*path);
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty())
        return std::nullopt;
    return path;
}

}

FolderItem::FolderItem(std::filesystem::path path)
{
    if (path.is_relative()) {
        std::error_code error;
        auto working = std::filesystem::current_path(error);
        path = (error ? std::filesystem::path("/") : working) / path;
    }
    // Runs of "/" are collapsed first: the library keeps a path of slashes alone, "//",
    // as it is, where the system reads it as the root.
    std::string text;
    for (char c : path.native()) {
        if (c != '/' || text.empty() || text.back() != '/')
            text += c;
    }
    bool endsWithSeparator = !text.empty() && text.back() == '/';
    auto normal = std::filesystem::path(text).lexically_normal();
    m_namesFolder = endsWithSeparator || !normal.has_filename();
    if (!normal.has_filename() && normal != normal.root_path())
        normal = normal.parent_path();
    m_path = std::move(normal);
}

String FolderItem::AbsolutePath() const
{
    std::string text = m_path.native();
    if (text != "/" && (m_namesFolder || Directory()))
        text += '/';
    return String::FromUtf8(text);
}

String FolderItem::Name() const
{
    return String::FromUtf8(m_path.filename().native());
}

bool FolderItem::Exists() const
{
    struct stat status {};
    if (m_namesFolder)
        return stat(m_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    return lstat(m_path.c_str(), &status) == 0;
}

bool FolderItem::Directory() const
{
    struct stat status {};
    return stat(m_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::shared_ptr<FolderItem> FolderItem::Child(const String& name) const
{
    const auto& characters = name.Characters();
    if (characters.empty() || name == String(".") || name == String("..") || characters.find(U'/') != std::u32string::npos
        || characters.find(U'\0') != std::u32string::npos)
        return nullptr;
    return std::make_shared<FolderItem>(m_path / name.ToUtf8());
}

std::shared_ptr<FolderItem> FolderItem::Parent() const
{
    if (m_path == m_path.root_path())
        return nullptr;
    // The trailing separator marks the parent as a folder even before it exists.
    return std::make_shared<FolderItem>(m_path.parent_path() / "");
}

std::shared_ptr<Picture> FolderItem::OpenAsPicture() const
{
    if (m_namesFolder)
        return nullptr;
    auto bytes = ReadRegularFile(m_path, PictureFileLimit);
    if (!bytes)
        return nullptr;
    QByteArray data = QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return nullptr;
    QImageReader reader(&buffer);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return nullptr;
    return std::make_shared<Picture>(image);
}

std::unique_ptr<TextInputStream> FolderItem::OpenAsTextFile() const
{
    if (m_namesFolder)
        return nullptr;
    auto bytes = ReadRegularFile(m_path, TextFileLimit);
    if (!bytes)
        return nullptr;
    std::string_view text(*bytes);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return std::make_unique<TextInputStream>(String::FromUtf8(text));
}

std::unique_ptr<TextOutputStream> FolderItem::CreateTextFile() const
{
    if (m_namesFolder || m_path == m_path.root_path())
        return nullptr;
    // A symbolic link at the path is fine (the rename replaces the link itself), but a
    // folder would make every rename fail, so it is refused before anything is written.
    struct stat status {};
    if (lstat(m_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return nullptr;
    auto folder = m_path.parent_path();
    if (!EnsureFolder(folder))
        return nullptr;
    // The mode 0666 lets the umask (and a default ACL) give the file the permissions of
    // any new file of the user's; O_EXCL never takes over an existing file or link.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto temporary = folder / TemporaryName(m_path.filename().native());
        int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (descriptor >= 0)
            return std::make_unique<TextOutputStream>(descriptor, std::move(temporary), m_path);
        if (errno != EEXIST)
            return nullptr;
    }
    return nullptr;
}

std::shared_ptr<FolderItem> GetFolderItem(const String& path, int32_t pathMode)
{
    if (pathMode != 0 || path.Characters().find(U'\0') != std::u32string::npos)
        return nullptr;
    std::filesystem::path given(path.ToUtf8());
    if (given.is_absolute())
        return std::make_shared<FolderItem>(std::move(given));
    auto executable = ApplicationExecutable();
    if (!executable)
        return nullptr;
    auto folder = executable->Parent();
    if (!folder)
        return nullptr;
    // Joining with the empty path keeps the trailing separator: the folder itself.
    return std::make_shared<FolderItem>(folder->Path() / given);
}

std::shared_ptr<FolderItem> ApplicationExecutable()
{
    auto path = ExecutableFile();
    if (!path)
        return nullptr;
    return std::make_shared<FolderItem>(std::move(*path));
}

std::shared_ptr<FolderItem> GetApplicationBundleResources()
{
    auto executable = ApplicationExecutable();
    if (!executable)
        throw NilObjectException("The application's executable could not be found.");
    auto folder = executable->Parent();
    if (!folder)
        throw NilObjectException("The application's executable has no folder.");
    auto above = folder->Parent();
    if (!above)
        throw NilObjectException("The application's folder has no parent folder.");
    return above->Child("Resources");
}

}
