#pragma once

#include "String.h"

#include <filesystem>
#include <memory>

namespace fw {

class Picture;
class TextInputStream;
class TextOutputStream;

// A file or folder, named by its absolute path; it need not exist.
class FolderItem {
public:
    explicit FolderItem(std::filesystem::path path);

    // The absolute path as UTF-8 text; the path of an existing folder ends with "/", so
    // that a name appended to it names an item inside the folder.
    String AbsolutePath() const;
    const std::filesystem::path& Path() const { return m_path; }
    String Name() const;
    bool Exists() const;
    bool Directory() const;

    // The item of that name inside this folder; nullptr for a name that is empty, ".",
    // "..", or holds "/" or U+0000, so that a child always lies inside its folder.
    std::shared_ptr<FolderItem> Child(const String& name) const;
    // The folder that holds this item; nullptr for the root.
    std::shared_ptr<FolderItem> Parent() const;

    // The file's picture (PNG and the toolkit's other formats), or nullptr when the file
    // is missing or is not a picture.
    std::shared_ptr<Picture> OpenAsPicture() const;

    // The file's whole text, read at once so that every read error shows here: nullptr
    // when the item is not a regular file (a folder, a device, a pipe), cannot be read,
    // or is larger than 1 MiB.
    std::unique_ptr<TextInputStream> OpenAsTextFile() const;

    // A stream whose text replaces the file when the stream is closed. The text goes to a
    // new file in the same folder, which is flushed to disk and then renamed over the old
    // one: a crash at any moment leaves the old file or the new one, whole, and a symbolic
    // link in the file's place is replaced rather than written through. A missing folder is
    // created (mode 0700). Gives nullptr when the new file cannot be created.
    std::unique_ptr<TextOutputStream> CreateTextFile() const;

private:
    std::filesystem::path m_path;
};

// The item for an absolute path in the form that AbsolutePath gives (path mode 0).
// A path that is not absolute is taken relative to the application's folder, and the
// empty path names that folder itself. nullptr for a path holding U+0000.
std::shared_ptr<FolderItem> GetFolderItem(const String& path, int32_t pathMode = 0);

// The running program's executable file.
std::shared_ptr<FolderItem> ApplicationExecutable();

// The application's resources: the folder "Resources" two levels above the executable
// (the executable's folder, then its parent). Raises NilObjectException when the
// executable or either parent is missing; otherwise gives what Child gives.
std::shared_ptr<FolderItem> GetApplicationBundleResources();

}
