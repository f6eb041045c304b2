#pragma once

#include "String.h"

#include <filesystem>
#include <memory>

namespace fw {

class Picture;
class TextInputStream;
class TextOutputStream;

// A file or folder, named by its absolute path; it need not exist. The path is kept
// lexically normal ("." and ".." are resolved as text, symbolic links are not).
// A path that ends with "/" names a folder, whether or not the folder exists yet: such
// an item exists only as a folder, and files are neither opened nor created through it.
class FolderItem {
public:
    // A path that is not absolute is taken relative to the working directory.
    explicit FolderItem(std::filesystem::path path);

    // The absolute path as UTF-8 text (bytes that are not UTF-8 decode leniently). It ends
    // with "/" when the item names a folder or a folder exists at the path, so that a
    // name appended to it names an item inside the folder.
    String AbsolutePath() const;
    // The path without a trailing "/" (except for the root itself).
    const std::filesystem::path& Path() const { return m_path; }
    String Name() const;
    // True when anything is at the path, a dangling symbolic link included; for an item
    // that names a folder, only when a folder is there.
    bool Exists() const;
    // True when a folder, or a symbolic link to one, is at the path.
    bool Directory() const;

    // The item of that name inside this folder; nullptr for a name that is empty, ".",
    // "..", or holds "/" or U+0000, so that a child always lies inside its folder.
    std::shared_ptr<FolderItem> Child(const String& name) const;
    // The folder that holds this item (an item that names a folder); nullptr for the root.
    std::shared_ptr<FolderItem> Parent() const;

    // The file's picture (PNG and the toolkit's other formats), or nullptr when the file
    // is missing, is not a regular file of at most 32 MiB, or is not a picture.
    std::shared_ptr<Picture> OpenAsPicture() const;

    // The file's whole text, read at once so that every read error shows here: nullptr
    // when the item is not a regular file (a folder, a device, a pipe), cannot be read,
    // or is larger than 1 MiB. The bytes decode as UTF-8, leniently, and one leading
    // byte order mark is dropped.
    std::unique_ptr<TextInputStream> OpenAsTextFile() const;

    // A stream whose text replaces the file when the stream is closed. The text goes to a
    // new file ".<name>.XXXXXX" in the same folder, created with mode 0666 less the umask,
    // which is flushed to disk and then renamed over the old one: a crash at any moment
    // leaves the old file or the new one, whole, and a symbolic link in the file's place is
    // replaced rather than written through. A missing folder of the file is created (mode
    // 0700) when the folder above it exists. Gives nullptr when the new file cannot be
    // created, and when a folder stands at the path (the rename could never succeed).
    std::unique_ptr<TextOutputStream> CreateTextFile() const;

private:
    std::filesystem::path m_path;
    bool m_namesFolder { false };
};

// The item for an absolute path in the form that AbsolutePath gives (path mode 0).
// A path that is not absolute is taken relative to the application's folder, and the
// empty path names that folder itself. nullptr for a path holding U+0000, for a relative
// path while the executable is unknown, and for path modes other than 0.
std::shared_ptr<FolderItem> GetFolderItem(const String& path, int32_t pathMode = 0);

// The running program's executable file (TestSeams::ExecutablePath when a test set it,
// else /proc/self/exe); nullptr when it cannot be found.
std::shared_ptr<FolderItem> ApplicationExecutable();

// The application's resources: the folder "Resources" two levels above the executable
// (the executable's folder, then its parent). Raises NilObjectException when the
// executable or either parent is missing; otherwise gives what Child gives.
std::shared_ptr<FolderItem> GetApplicationBundleResources();

}
