#pragma once

#include "String.h"

#include <filesystem>
#include <memory>
#include <string_view>

namespace fw {

class Picture;
class TextInputStream;
class TextOutputStream;

// A file or folder, named by its absolute path; it need not exist. The path is kept
// lexically normal ("." and ".." are resolved as text, symbolic links are not). Paths
// are the system's bytes and need not be UTF-8: as texts they carry each byte that is
// not UTF-8 as an escape (String::FromSystemBytes), so a path given back to the
// framework names the very same file.
// A path that ends with "/" names a folder, whether or not the folder exists yet: such
// an item exists only as a folder, and files are neither opened nor created through it.
class FolderItem {
public:
    // A path that is not absolute is taken relative to the working directory.
    explicit FolderItem(std::filesystem::path path);

    // The absolute path as a text, with String::FromSystemBytes escapes for bytes that are
    // not UTF-8 (shown to the user, each one reads as U+FFFD). It ends with "/" when the
    // item names a folder or a folder exists at the path, so that a name appended to it
    // names an item inside the folder.
    String AbsolutePath() const;
    // The path without a trailing "/" (except for the root itself).
    const std::filesystem::path& Path() const { return m_path; }
    String Name() const;
    // True when anything is at the path, a dangling symbolic link included; for an item
    // that names a folder, only when a folder is there. A character device, at the path or
    // at the end of its links, counts as no file: a settings file linked to /dev/null is
    // the usual way to keep a program from keeping its settings, and there is nothing to
    // read in it.
    bool Exists() const;
    // True when a folder, or a symbolic link to one, is at the path.
    bool Directory() const;

    // The item of that name inside this folder; nullptr for a name that is empty, ".",
    // "..", or holds "/" or U+0000, so that a child always lies inside its folder.
    std::shared_ptr<FolderItem> Child(const String& name) const;
    // The folder that holds this item (an item that names a folder); nullptr for the root.
    std::shared_ptr<FolderItem> Parent() const;

    // The file's picture (PNG and the toolkit's other formats), or nullptr when the file
    // is missing, is not a regular file of at most 32 MiB, or is not a picture; each
    // failure also writes "Tavorine: cannot load the picture <path>: <reason>" on stderr.
    std::shared_ptr<Picture> OpenAsPicture() const;

    // The file's whole text, read at once so that every read error shows here: nullptr
    // when the item is not a regular file (a folder, a device, a pipe, a socket: these are
    // turned away before they are opened, so nothing blocks), cannot be read, or is larger
    // than 1 MiB; each failure also writes "Tavorine: cannot read <path>: <reason>" on
    // stderr. The bytes decode as String::FromFileBytes decodes them, so that a text saved
    // through CreateTextFile reads back the same, and one leading byte order mark is dropped.
    std::unique_ptr<TextInputStream> OpenAsTextFile() const;

    // A stream whose text replaces the file when the stream is closed. The text goes to a
    // new file ".<name>.tavorine-save-XXXXXX" (six random letters or digits) in the same
    // folder, which is flushed to disk and then renamed over the old one: a crash at any
    // moment leaves the old file or the new one, whole. The new file takes the old one's
    // permissions (and its owner where the system lets it); a file that did not exist gets
    // mode 0666 less the umask.
    // A symbolic link at the path stays: the file at the end of its chain of links is
    // replaced, with the temporary in that file's folder; a link to a missing file creates
    // that file when its folder exists; a chain of more than 40 links (a loop) fails.
    // Only a regular file is ever replaced. Into a character device (/dev/null, the usual
    // way to keep no settings) the text is written in place when the stream is closed; a
    // FIFO, a socket or a block device is refused at once, and nothing is opened or made.
    // The temporary is locked (flock) while it is written. Before it is made, the killed
    // saves' temporaries of the file are removed: regular files, not links, whose whole
    // name has the temporaries' form and that no save holds locked. The marker
    // "tavorine-save-" is the program's own, so the clean-up never takes a file that the
    // user or another tool made beside the file, ".Tavorine.plist.backup" or rsync's
    // ".Tavorine.plist.XXXXXX" alike. Older versions named their temporaries in that very
    // form of rsync's; since nothing tells them apart, those are left alone.
    // A missing folder of the file is created (mode 0700) when the folder above it exists.
    // Gives nullptr when the new file cannot be created, and when a folder stands at the
    // path (the rename could never succeed); a failure, here or at Close, also writes
    // "Tavorine: cannot save <path>: <reason>" on stderr, with the file that was to be
    // replaced.
    std::unique_ptr<TextOutputStream> CreateTextFile() const;

private:
    std::filesystem::path m_path;
    bool m_namesFolder { false };
};

// Writes "Tavorine: cannot <action> <path>: <reason>" on stderr, the path byte for byte
// as the system has it, so that it can be found even when it is not UTF-8.
void ReportFileFailure(std::string_view action, const std::filesystem::path& path, std::string_view reason);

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
