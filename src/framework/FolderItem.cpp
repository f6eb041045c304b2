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
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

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
    int Release() { return std::exchange(m_descriptor, -1); }

private:
    int m_descriptor;
};

std::string SystemReason(int error)
{
    return std::system_category().message(error);
}

// Why a file of that type is no regular file.
std::string NotRegularReason(mode_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFDIR:
        return SystemReason(EISDIR);
    case S_IFIFO:
        return "A FIFO, not a regular file";
    case S_IFSOCK:
        return "A socket, not a regular file";
    case S_IFBLK:
        return "A block device, not a regular file";
    case S_IFCHR:
        return "A character device, not a regular file";
    default:
        return "Not a regular file";
    }
}

// True when a stat call that gave the result found a regular file; otherwise says why.
bool IsRegularFile(int result, const struct stat& status, std::string& reason)
{
    if (result != 0)
        reason = SystemReason(errno);
    else if (!S_ISREG(status.st_mode))
        reason = NotRegularReason(status.st_mode);
    return result == 0 && S_ISREG(status.st_mode);
}

// Reads a regular file whole, or gives nothing and says why. Anything else is turned away
// before it is opened, since opening a device can have effects of its own. O_NONBLOCK
// keeps open() from waiting for a writer when a pipe took the file's place meanwhile;
// fstat then turns the pipe away. The file is read to its end rather than to the size
// fstat reported, so that a file that grows or shrinks meanwhile is still held to the limit.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, size_t limit, std::string& reason)
{
    struct stat status {};
    if (!IsRegularFile(stat(path.c_str(), &status), status, reason))
        return std::nullopt;
    Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) {
        reason = SystemReason(errno);
        return std::nullopt;
    }
    if (!IsRegularFile(fstat(file.Get(), &status), status, reason))
        return std::nullopt;
    const std::string tooLarge = "Larger than " + std::to_string(limit >> 20) + " MiB";
    if (status.st_size > 0 && static_cast<size_t>(status.st_size) > limit) {
        reason = tooLarge;
        return std::nullopt;
    }

    std::string bytes;
    bytes.reserve(static_cast<size_t>(status.st_size));
    char buffer[16384];
    for (;;) {
        ssize_t count = read(file.Get(), buffer, sizeof buffer);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            reason = SystemReason(errno);
            return std::nullopt;
        }
        if (count == 0)
            return bytes;
        if (bytes.size() + static_cast<size_t>(count) > limit) {
            reason = tooLarge;
            return std::nullopt;
        }
        bytes.append(buffer, static_cast<size_t>(count));
    }
}

// Makes sure the folder exists, creating it (mode 0700, so that only the user can look
// into a settings folder that the program made) when only it is missing. Folders further
// up are never created: a path that misses more than its last folder is more likely
// wrong than new, and a tree of folders made in its name would be litter. Gives 0 or the
// reason, an errno value.
int EnsureFolder(const std::filesystem::path& folder)
{
    struct stat status {};
    if (stat(folder.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    if (mkdir(folder.c_str(), 0700) == 0)
        return 0;
    // Another process may have made it in the meantime.
    int error = errno;
    if (error == EEXIST && stat(folder.c_str(), &status) == 0)
        return S_ISDIR(status.st_mode) ? 0 : ENOTDIR;
    return error;
}

// The file that a save at the path replaces: the path itself, or, when a symbolic link
// stands there, the end of its chain of links, each relative link taken from the folder
// that holds it. A link whose target is missing gives that target, to be created.
// ELOOP after 40 links, as the kernel counts, so that a loop of links ends.
std::filesystem::path FollowLinks(std::filesystem::path path, int& error)
{
    constexpr int LinkLimit = 40;
    for (int hop = 0; hop <= LinkLimit; ++hop) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0) {
            error = errno == ENOENT ? 0 : errno;
            return path;
        }
        if (!S_ISLNK(status.st_mode)) {
            error = 0;
            return path;
        }
        std::error_code readError;
        auto target = std::filesystem::read_symlink(path, readError);
        if (readError) {
            error = readError.value();
            return path;
        }
        // Joining keeps an absolute target as it is. The result is not normalised: a ".."
        // after a linked folder means that folder's parent, which only the system knows.
        path = path.parent_path() / target;
    }
    error = ELOOP;
    return path;
}

constexpr std::string_view TemporaryAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t TemporaryLetters = 6;
// The program's own mark in its temporaries' names, which no user or other tool chooses:
// only a name that holds it can be a temporary of a killed save.
constexpr std::string_view TemporaryMarker = "tavorine-save-";

// ".<name>.tavorine-save-" with the name shortened so that the temporary's name stays
// within the file system's limit.
std::string TemporaryPrefix(const std::string& name)
{
    return "." + name.substr(0, NAME_MAX - 2 - TemporaryMarker.size() - TemporaryLetters) + "." + std::string(TemporaryMarker);
}

// ".<name>.tavorine-save-XXXXXX" with six random letters or digits.
std::string TemporaryName(const std::string& name)
{
    std::string temporary = TemporaryPrefix(name);
    // Without randomness the names are merely predictable; O_EXCL keeps them safe.
    uint64_t bits = 0;
    if (getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits))
        bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^ static_cast<uint64_t>(getpid());
    for (size_t k = 0; k < TemporaryLetters; ++k) {
        temporary += TemporaryAlphabet[bits % TemporaryAlphabet.size()];
        bits /= TemporaryAlphabet.size();
    }
    return temporary;
}

bool IsTemporaryName(std::string_view entry, const std::string& prefix)
{
    if (entry.size() != prefix.size() + TemporaryLetters || !entry.starts_with(prefix))
        return false;
    entry.remove_prefix(prefix.size());
    return entry.find_first_not_of(TemporaryAlphabet) == std::string_view::npos;
}

bool SameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True while the name still leads to the open file.
bool StillNamed(int descriptor, const std::filesystem::path& path)
{
    struct stat opened {}, named {};
    return fstat(descriptor, &opened) == 0 && lstat(path.c_str(), &named) == 0 && SameFile(opened, named);
}

// Takes the lock that marks a temporary as being written. False when a clean-up holds the
// lock or has already removed the file. On a file system without locks the save goes on
// unlocked; a clean-up there cannot lock either, and so removes nothing.
bool LockTemporary(int descriptor, const std::filesystem::path& temporary)
{
    if (flock(descriptor, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return false;
    return StillNamed(descriptor, temporary);
}

// Removes the temporaries of the file that no save is writing: a save holds a lock on its
// temporary from its creation until it has been renamed or removed, so a temporary that
// can be locked was left by a save that was killed. Only regular files whose whole name
// has the temporaries' form, marker included, are looked at.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& name)
{
    const std::string prefix = TemporaryPrefix(name);
    DIR* listing = opendir(folder.c_str());
    if (!listing)
        return;
    while (const dirent* entry = readdir(listing)) {
        if (!IsTemporaryName(entry->d_name, prefix))
            continue;
        // Nothing but a regular file is even opened (opening a device can have effects),
        // and no link is followed.
        auto path = folder / entry->d_name;
        struct stat named {};
        if (lstat(path.c_str(), &named) != 0 || !S_ISREG(named.st_mode))
            continue;
        Descriptor file(open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat status {};
        if (file.Get() >= 0 && fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) && SameFile(status, named)
            && flock(file.Get(), LOCK_EX | LOCK_NB) == 0 && StillNamed(file.Get(), path))
            unlink(path.c_str());
    }
    closedir(listing);
}

// Opens the character device at the end of the links for writing in place. O_NONBLOCK
// keeps both the opening and the writes from waiting on a device that is not ready.
int OpenDeviceInPlace(const std::filesystem::path& device, const struct stat& named, std::string& reason)
{
    Descriptor file(open(device.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.Get() < 0) {
        reason = SystemReason(errno);
        return -1;
    }
    struct stat opened {};
    if (fstat(file.Get(), &opened) != 0) {
        reason = SystemReason(errno);
        return -1;
    }
    if (!S_ISCHR(opened.st_mode) || !SameFile(opened, named)) {
        reason = "Replaced while it was being saved";
        return -1;
    }
    return file.Release();
}

// Gives the new file the permissions and, where the system allows it, the owner of the
// file that it replaces; the owner first, since a change of owner clears the set-user-ID
// bits. False when the permissions could not be copied: a file kept private must not
// become readable by others through a save.
bool CopyOwnerAndMode(int descriptor, const struct stat& old)
{
    struct stat now {};
    if (fstat(descriptor, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        // Only root may give a file away; anyone may pass it to one of their own groups.
        if (fchown(descriptor, old.st_uid, old.st_gid) != 0)
            (void)fchown(descriptor, static_cast<uid_t>(-1), old.st_gid);
    }
    return fchmod(descriptor, old.st_mode & 07777) == 0;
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
    return String::FromSystemBytes(text);
}

String FolderItem::Name() const
{
    return String::FromSystemBytes(m_path.filename().native());
}

bool FolderItem::Exists() const
{
    struct stat status {};
    if (m_namesFolder)
        return stat(m_path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    if (lstat(m_path.c_str(), &status) != 0)
        return false;
    return !(stat(m_path.c_str(), &status) == 0 && S_ISCHR(status.st_mode));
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
    return std::make_shared<FolderItem>(m_path / name.ToSystemBytes());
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
    std::string reason = SystemReason(EISDIR);
    auto bytes = m_namesFolder ? std::nullopt : ReadRegularFile(m_path, PictureFileLimit, reason);
    if (!bytes) {
        ReportFileFailure("load the picture", m_path, reason);
        return nullptr;
    }
    QByteArray data = QByteArray::fromRawData(bytes->data(), static_cast<qsizetype>(bytes->size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        ReportFileFailure("load the picture", m_path, reader.errorString().toStdString());
        return nullptr;
    }
    return std::make_shared<Picture>(image);
}

std::unique_ptr<TextInputStream> FolderItem::OpenAsTextFile() const
{
    std::string reason = SystemReason(EISDIR);
    auto bytes = m_namesFolder ? std::nullopt : ReadRegularFile(m_path, TextFileLimit, reason);
    if (!bytes) {
        ReportFileFailure("read", m_path, reason);
        return nullptr;
    }
    std::string_view text(*bytes);
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return std::make_unique<TextInputStream>(String::FromFileBytes(text));
}

std::unique_ptr<TextOutputStream> FolderItem::CreateTextFile() const
{
    auto refuse = [](const std::filesystem::path& path, const std::string& reason) {
        ReportFileFailure("save", path, reason);
        return nullptr;
    };
    if (m_namesFolder || m_path == m_path.root_path())
        return refuse(m_path, SystemReason(EISDIR));
    if (int error = EnsureFolder(m_path.parent_path()))
        return refuse(m_path, SystemReason(error));
    int error = 0;
    auto target = FollowLinks(m_path, error);
    if (error)
        return refuse(m_path, SystemReason(error));
    // A folder would make every rename fail, so it is refused before anything is written;
    // so is a link that ends in a name that can only be a folder.
    struct stat old {};
    bool replacing = lstat(target.c_str(), &old) == 0;
    auto name = target.filename().native();
    if ((replacing && S_ISDIR(old.st_mode)) || name.empty() || name == "." || name == "..")
        return refuse(target, SystemReason(EISDIR));
    if (replacing && S_ISCHR(old.st_mode)) {
        std::string reason;
        int device = OpenDeviceInPlace(target, old, reason);
        if (device < 0)
            return refuse(target, reason);
        return std::make_unique<TextOutputStream>(device, std::filesystem::path(), std::move(target));
    }
    if (replacing && !S_ISREG(old.st_mode))
        return refuse(target, NotRegularReason(old.st_mode));

    auto folder = target.parent_path();
    RemoveStaleTemporaries(folder, name);
    // The mode 0666 lets the umask (and a default ACL) give a new file the permissions of
    // any new file of the user's; O_EXCL never takes over an existing file or link.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto temporary = folder / TemporaryName(name);
        Descriptor file(open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666));
        if (file.Get() < 0) {
            if (errno == EEXIST)
                continue;
            return refuse(target, SystemReason(errno));
        }
        // A clean-up of another save took the new file for a stale one: try another name.
        if (!LockTemporary(file.Get(), temporary))
            continue;
        if (replacing && S_ISREG(old.st_mode) && !CopyOwnerAndMode(file.Get(), old)) {
            error = errno;
            unlink(temporary.c_str());
            return refuse(target, SystemReason(error));
        }
        return std::make_unique<TextOutputStream>(file.Release(), std::move(temporary), std::move(target));
    }
    return refuse(target, SystemReason(EEXIST));
}

void ReportFileFailure(std::string_view action, const std::filesystem::path& path, std::string_view reason)
{
    std::string line = "Tavorine: cannot ";
    line.append(action).append(" ").append(path.native()).append(": ").append(reason).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

std::shared_ptr<FolderItem> GetFolderItem(const String& path, int32_t pathMode)
{
    if (pathMode != 0 || path.Characters().find(U'\0') != std::u32string::npos)
        return nullptr;
    std::filesystem::path given(path.ToSystemBytes());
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
