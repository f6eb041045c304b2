/*
 * Tests fw::FolderItem's text streams against a real file system inside a TemporaryFolder.
 * OpenAsTextFile reads a regular file of at most 1 MiB in one go as lenient UTF-8 and refuses
 * anything else. CreateTextFile gives an output stream whose text reaches the target only when
 * Close succeeds, and no temporary is left behind either way. The tests check which paths are
 * refused, and the mode and owner of new and replaced files. They check that symbolic links are
 * followed to the final target and left untouched. They also check that each failed step prints
 * one stderr line naming the file and the system's reason. Several tests change process-wide state
 * such as the umask, resource limits or a signal handler, and restore it before the test ends.
 */
#include "FrameworkTestSupport.h"

#include "framework/FolderItem.h"
#include "framework/TextInputStream.h"
#include "framework/TextOutputStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <filesystem>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace fw;
using tavorine::test::Names;
using tavorine::test::ReadBytes;
using tavorine::test::TemporaryFolder;
using tavorine::test::WriteBytes;
namespace fs = std::filesystem;

namespace {

// The largest file size that OpenAsTextFile accepts.
constexpr size_t OneMiB = size_t(1) << 20;

class TextStreamTest : public testing::Test {
protected:
    // Returns null when the path is refused.
    std::unique_ptr<TextInputStream> Open(const fs::path& path) { return FolderItem(path).OpenAsTextFile(); }

    // Saves the text through a stream as the program does: create, write, close.
    bool Save(const fs::path& path, const String& text)
    {
        // Save returns false when the path is refused or Close fails. Write reports nothing, so a
        // failed write only shows at Close.
        auto stream = FolderItem(path).CreateTextFile();
        if (!stream)
            return false;
        stream->Write(text);
        return stream->Close();
    }

    TemporaryFolder m_root;
};

// Bytes that are not UTF-8 become U+DC00-plus-byte escapes, while the encoded surrogate ED A0 80
// is read as U+D800 itself. Only one leading byte order mark is dropped; a second one stays as
// U+FEFF.
TEST_F(TextStreamTest, ReadsTheWholeFileAsLenientUtf8)
{
    const struct {
        const char* what;
        std::string bytes;
        String expected;
    } cases[] = {
        { "plain", "3:80,3:120", "3:80,3:120" },
        { "empty", "", "" },
        { "every width", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\u00E9\u20AC\U0001F600" },
        { "U+0000 kept", std::string("a\0b", 3), String("a") + String(std::u32string(1, U'\0')) + "b" },
        { "bytes that are not UTF-8 kept as escapes, and a lone surrogate's form read as it",
            "ok\xFF\xC3(\xED\xA0\x80" "end", String(std::u32string(U"ok\xDCFF\xDCC3(\xD800" U"end")) },
        { "byte order mark dropped", "\xEF\xBB\xBF" "abc", "abc" },
        { "second byte order mark kept", "\xEF\xBB\xBF\xEF\xBB\xBF", "\uFEFF" },
    };
    for (const auto& c : cases) {
        WriteBytes(m_root / "file", c.bytes);
        auto stream = Open(m_root / "file");
        ASSERT_NE(stream, nullptr) << c.what;
        EXPECT_EQ(stream->ReadAll(), c.expected) << c.what;
        // ReadAll consumes the text, so a second call returns an empty String.
        EXPECT_EQ(stream->ReadAll(), String()) << c.what << ": the text was read already";
    }
}

TEST_F(TextStreamTest, CloseEndsReading)
{
    WriteBytes(m_root / "file", "text");
    auto stream = Open(m_root / "file");
    stream->Close();
    EXPECT_EQ(stream->ReadAll(), String());
}

// A file of exactly 1 MiB is read in full. One byte more and the open is refused outright, rather
// than the text being cut short.
TEST_F(TextStreamTest, SizeLimitIsOneMebibyte)
{
    WriteBytes(m_root / "limit", std::string(OneMiB, 'x'));
    auto stream = Open(m_root / "limit");
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->ReadAll().Length(), static_cast<int32_t>(OneMiB));

    WriteBytes(m_root / "over", std::string(OneMiB + 1, 'x'));
    EXPECT_EQ(Open(m_root / "over"), nullptr);
}

// None of these may block: a pipe without a writer or an endless device included.
TEST_F(TextStreamTest, OnlyRegularFilesOpen)
{
    fs::create_directories(m_root / "folder");
    ASSERT_EQ(mkfifo((m_root / "pipe").c_str(), 0600), 0);
    WriteBytes(m_root / "file", "x");
    fs::create_symlink(m_root / "nowhere", m_root / "dangling");
    const fs::path refused[] = { m_root / "missing", m_root / "folder", m_root / "pipe", m_root / "dangling",
        m_root / "file/", "/dev/zero", "/dev/null" };
    for (const auto& path : refused)
        EXPECT_EQ(Open(path), nullptr) << path;
    // A regular file that fails at the first read.
    EXPECT_EQ(Open("/proc/self/mem"), nullptr);
    // A link to a regular file is followed.
    fs::create_symlink(m_root / "file", m_root / "link");
    EXPECT_NE(Open(m_root / "link"), nullptr);
}

TEST_F(TextStreamTest, CreatesTheFileAndItsMissingFolder)
{
    // With umask 022 a new file gets 0666 & ~022 = 0644. The folder that CreateTextFile makes gets
    // 0700 whatever the umask.
    umask(022);
    fs::path path = m_root / "config/Tavorine.plist";
    auto stream = FolderItem(path).CreateTextFile();
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(fs::exists(path)) << "nothing reaches the target before Close";
    stream->Write("3:80,");
    stream->Write("\u00E9");
    stream->Write(String(std::u32string(1, U'\0')));
    ASSERT_TRUE(stream->Close());
    // Writes are joined in order: "3:80," (5 bytes) plus é (2 bytes) plus U+0000 (one zero byte)
    // gives 8 bytes.
    EXPECT_EQ(ReadBytes(path), std::string("3:80,\xC3\xA9\0", 8));

    EXPECT_EQ(Names(m_root / "config"), std::vector<std::string> { "Tavorine.plist" }) << "no temporary is left";
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));
    EXPECT_EQ(fs::status(m_root / "config").permissions(), fs::perms(0700));
}

TEST_F(TextStreamTest, NoTreeOfFoldersIsMade)
{
    // Only the one missing folder directly above the file may be made. Two missing levels are
    // refused, and m_root is left empty.
    EXPECT_EQ(FolderItem(m_root / "a/b/Tavorine.plist").CreateTextFile(), nullptr);
    EXPECT_TRUE(fs::is_empty(m_root.Path()));
}

TEST_F(TextStreamTest, NewFileTakesTheUsersUmask)
{
    // With umask 077 the file gets 0666 & ~077 = 0600. The umask applies to the whole process, so
    // it is set back to 022 afterwards.
    umask(077);
    ASSERT_TRUE(Save(m_root / "private", "x"));
    EXPECT_EQ(fs::status(m_root / "private").permissions(), fs::perms(0600));
    umask(022);
}

// The target is replaced, not overwritten in place, so no tail of the old 1000 bytes remains. An
// empty text leaves an empty file.
TEST_F(TextStreamTest, ReplacesALongerFileWhole)
{
    WriteBytes(m_root / "file", std::string(1000, 'o'));
    ASSERT_TRUE(Save(m_root / "file", "short"));
    EXPECT_EQ(ReadBytes(m_root / "file"), "short");
    ASSERT_TRUE(Save(m_root / "file", ""));
    EXPECT_EQ(ReadBytes(m_root / "file"), "");
    EXPECT_EQ(Names(m_root.Path()), std::vector<std::string> { "file" });
}

// A settings file kept elsewhere (dotfiles in a repository) and linked into the
// configuration folder: the save replaces the file at the end of the links, in its own
// folder, and every link stays as it was.
TEST_F(TextStreamTest, SymbolicLinksStayAndTheirTargetIsReplaced)
{
    // Each row lists links as a place and the text stored in the link. Relative text is resolved
    // from the link's own folder, so "../dotfiles/file" in config reaches the repository. The
    // final target need not exist as long as its folder does.
    const fs::path config = m_root / "config", repository = m_root / "dotfiles";
    const struct {
        const char* what;
        std::vector<std::pair<fs::path, fs::path>> links; // place, link text
        fs::path target;
        bool targetExists;
    } cases[] = {
        { "absolute link", { { config / "file", repository / "file" } }, repository / "file", true },
        { "relative link", { { config / "file", "../dotfiles/file" } }, repository / "file", true },
        { "chain of a relative and an absolute link",
            { { config / "file", "middle" }, { config / "middle", repository / "last" }, { repository / "last", "file" } },
            repository / "file", true },
        { "link through a linked folder", { { config / "file", "linked/file" }, { config / "linked", "../dotfiles" } },
            repository / "file", true },
        { "dangling link into an existing folder", { { config / "file", "../dotfiles/new" } }, repository / "new", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(config);
        fs::remove_all(repository);
        fs::create_directories(config);
        fs::create_directories(repository);
        if (c.targetExists)
            WriteBytes(c.target, "old");
        // create_symlink stores the text exactly as given, which is what read_symlink is compared
        // with after the save.
        for (const auto& [place, text] : c.links)
            fs::create_symlink(text, place);

        ASSERT_TRUE(Save(config / "file", "new"));
        EXPECT_EQ(ReadBytes(c.target), "new");
        for (const auto& [place, text] : c.links) {
            ASSERT_TRUE(fs::is_symlink(place)) << place;
            EXPECT_EQ(fs::read_symlink(place), text);
        }
        // Links placed in the repository sit beside the target. In the chain case config holds 2
        // links, so the repository must hold 1 + 3 - 2 = 2 entries: "last" and "file".
        size_t links = std::count_if(c.links.begin(), c.links.end(), [&](const auto& link) { return link.first.parent_path() == config; });
        EXPECT_EQ(Names(config).size(), links) << "nothing but the links in the configuration folder";
        EXPECT_EQ(Names(repository).size(), 1 + c.links.size() - links) << "no temporary left beside the target";
    }
}

// Links that lead nowhere a file can be made fail at once, with nothing written anywhere.
TEST_F(TextStreamTest, LinksThatLeadNowhereFailAndSaySo)
{
    // These make two links that point at each other, a link to itself, a link into a missing
    // folder, and a link to a folder.
    fs::create_symlink("loop-b", m_root / "loop-a");
    fs::create_symlink("loop-a", m_root / "loop-b");
    fs::create_symlink("itself", m_root / "itself");
    fs::create_symlink("gone/file", m_root / "into-a-missing-folder");
    fs::create_symlink("..", m_root / "to-a-folder");
    const struct {
        const char* name;
        std::string reason;
    } cases[] = {
        { "loop-a", "Too many levels of symbolic links" },
        { "itself", "Too many levels of symbolic links" },
        { "into-a-missing-folder", "No such file or directory" },
        { "to-a-folder", "Is a directory" },
    };
    const auto before = Names(m_root.Path());
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(FolderItem(m_root / c.name).CreateTextFile(), nullptr) << c.name;
        std::string said = testing::internal::GetCapturedStderr();
        // Only the prefix and the end are checked, because the path named in the message lies
        // somewhere under m_root. The reason at the end is the system's error text.
        EXPECT_TRUE(said.starts_with("Tavorine: cannot save " + m_root.Path().native() + "/") && said.ends_with(": " + c.reason + "\n"))
            << said;
    }
    // No failed attempt may add or remove anything in m_root.
    EXPECT_EQ(Names(m_root.Path()), before);
}

// A file kept private stays private: the new file takes the old one's permissions and,
// where the system allows it (as root), its owner and group.
TEST_F(TextStreamTest, ReplacedFileKeepsItsModeAndOwner)
{
    umask(022);
    // The mode is compared with its special bits (07777), so the setgid bit in 02640 must survive
    // too. A read-only 0400 file is still replaced, because replacing an entry depends on the
    // folder, not on the file's mode.
    for (auto mode : { 0600, 0640, 0400, 0755, 02640 }) {
        SCOPED_TRACE(mode);
        WriteBytes(m_root / "file", "old");
        ASSERT_EQ(chmod((m_root / "file").c_str(), mode), 0);
        const bool root = geteuid() == 0;
        // Only root may give a file an arbitrary owner and group, so without root the owner checks
        // are skipped.
        if (root) {
            ASSERT_EQ(chown((m_root / "file").c_str(), 4321, 8765), 0);
        }
        ASSERT_TRUE(Save(m_root / "file", "new"));
        struct stat status {};
        ASSERT_EQ(stat((m_root / "file").c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, static_cast<mode_t>(mode));
        if (root) {
            EXPECT_EQ(status.st_uid, 4321u);
            EXPECT_EQ(status.st_gid, 8765u);
        }
        EXPECT_EQ(ReadBytes(m_root / "file"), "new");
        fs::remove(m_root / "file");
    }
}

TEST_F(TextStreamTest, NothingIsCreatedWhereNoFileCanBe)
{
    WriteBytes(m_root / "plain", "x");
    fs::create_directories(m_root / "folder");
    const fs::path refused[] = { m_root / "plain/Tavorine.plist", m_root / "plain/sub/Tavorine.plist",
        m_root / "folder", m_root / "named-folder/", "/" };
    for (const auto& path : refused)
        EXPECT_EQ(FolderItem(path).CreateTextFile(), nullptr) << path;
    EXPECT_EQ(ReadBytes(m_root / "plain"), "x");
    EXPECT_EQ(Names(m_root.Path()), (std::vector<std::string> { "folder", "plain" }));
    EXPECT_TRUE(fs::is_empty(m_root / "folder"));
}

TEST_F(TextStreamTest, FailedRenameLeavesTheTargetAndNoTemporary)
{
    auto stream = FolderItem(m_root / "file").CreateTextFile();
    ASSERT_NE(stream, nullptr);
    // A folder is put in the target's place after the stream was created, so the final replacement
    // must fail.
    fs::create_directories(m_root / "file/inside");
    stream->Write("text");
    EXPECT_FALSE(stream->Close());
    EXPECT_TRUE(fs::is_directory(m_root / "file/inside"));
    // The failed Close must also remove its temporary, leaving only the folder "file".
    EXPECT_EQ(Names(m_root.Path()), std::vector<std::string> { "file" });
}

TEST_F(TextStreamTest, DroppedStreamLeavesTheTarget)
{
    WriteBytes(m_root / "file", "old");
    {
        // A stream destroyed without Close discards its text and leaves nothing beside the target.
        auto stream = FolderItem(m_root / "file").CreateTextFile();
        ASSERT_NE(stream, nullptr);
        stream->Write("new");
    }
    EXPECT_EQ(ReadBytes(m_root / "file"), "old");
    EXPECT_EQ(Names(m_root.Path()), std::vector<std::string> { "file" });
}

TEST_F(TextStreamTest, ClosedStreamTakesNoMoreText)
{
    auto stream = FolderItem(m_root / "file").CreateTextFile();
    stream->Write("once");
    ASSERT_TRUE(stream->Close());
    // After a successful Close the stream takes no more text, and a second Close returns false.
    stream->Write("twice");
    EXPECT_FALSE(stream->Close());
    EXPECT_EQ(ReadBytes(m_root / "file"), "once");
}

// A file size limit makes writes fail part way, as a full disk would.
TEST_F(TextStreamTest, FailedWriteFailsCloseAndKeepsTheOldFile)
{
    WriteBytes(m_root / "file", "old");
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Ignoring SIGXFSZ makes a write beyond the limit fail with an error, instead of the signal
    // ending the process.
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // The limit is 100 bytes; the 60 + 60 + 1 = 121 bytes written exceed it part way.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    auto stream = FolderItem(m_root / "file").CreateTextFile();
    ASSERT_NE(stream, nullptr);
    stream->Write(std::string(60, 'a').c_str());
    stream->Write(std::string(60, 'b').c_str());
    stream->Write("c");

    testing::internal::CaptureStderr();
    bool closed = stream->Close();
    std::string said = testing::internal::GetCapturedStderr();

    // The file size limit and the signal handler apply to the whole process, so both are restored
    // before the checks.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(closed);
    EXPECT_EQ(said, "Tavorine: cannot save " + (m_root / "file").native() + ": File too large\n");
    EXPECT_EQ(ReadBytes(m_root / "file"), "old");
    EXPECT_EQ(Names(m_root.Path()), std::vector<std::string> { "file" });
}

// Whichever step of a save fails, it is reported as a failure, with one line on stderr
// that names the file and the system's reason for that step.
TEST_F(TextStreamTest, EachFailedStepOfASaveSaysWhereAndWhy)
{
    WriteBytes(m_root / "plain", "x");
    const struct {
        const char* step;
        fs::path path;
        // meanwhile runs after CreateTextFile and before Close, to make the final replacement
        // fail. For the create cases, CreateTextFile returns null and meanwhile never runs.
        std::function<void()> meanwhile; // between the creation and Close
        std::string reason;
    } cases[] = {
        { "create, the folder is a file", m_root / "plain/sub/file", nullptr, "Not a directory" },
        { "create, a folder stands at the path", m_root / "folder-made-first", nullptr, "Is a directory" },
        { "create, the path names a folder", m_root / "named-folder/", nullptr, "Is a directory" },
        { "rename, a folder took the file's place", m_root / "file", [&] { fs::create_directories(m_root / "file/inside"); },
            "Is a directory" },
        { "rename, the folder was removed", m_root / "gone/file", [&] { fs::remove_all(m_root / "gone"); },
            "No such file or directory" },
    };
    // This folder is made before the loop so that the second case finds a folder standing at its
    // path.
    fs::create_directories(m_root / "folder-made-first");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        testing::internal::CaptureStderr();
        bool saved = false;
        if (auto stream = FolderItem(c.path).CreateTextFile()) {
            stream->Write("text");
            if (c.meanwhile)
                c.meanwhile();
            saved = stream->Close();
        }
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(saved);
        // A path ending in '/' has no file name, so the message names it without the slash:
        // "named-folder/" is shown as ".../named-folder".
        fs::path shown = c.path.has_filename() ? c.path : c.path.parent_path();
        EXPECT_EQ(said, "Tavorine: cannot save " + shown.native() + ": " + c.reason + "\n");
    }
}

// Once the new file has taken the old one's place, the save has succeeded, even where the
// folder cannot be opened to flush its entry: a folder that its user may write but not
// list (mode 0300). Root reads through any mode, so as root the save runs in a child
// process that has become the unprivileged user "nobody".
TEST_F(TextStreamTest, SaveInAFolderThatCannotBeListedSucceeds)
{
    const bool root = geteuid() == 0;
    const passwd* nobody = root ? getpwnam("nobody") : nullptr;
    if (root && !nobody)
        GTEST_SKIP() << "running as root, and there is no user \"nobody\" to become";
    const fs::path folder = m_root / "unlisted";
    fs::create_directories(folder);
    WriteBytes(folder / "Tavorine.plist", "old");
    if (root) {
        // As root, m_root is opened to 0711 so that nobody can pass through it, and the folder and
        // file are given to nobody.
        ASSERT_EQ(chmod(m_root.Path().c_str(), 0711), 0);
        ASSERT_EQ(chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        ASSERT_EQ(chown((folder / "Tavorine.plist").c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    }
    // Mode 0300 allows writing and entering the folder but not listing it.
    ASSERT_EQ(chmod(folder.c_str(), 0300), 0);

    // The child's stderr goes into this pipe so the parent can check that the save printed
    // nothing.
    int said[2];
    ASSERT_EQ(pipe(said), 0);
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(said[0]);
        dup2(said[1], STDERR_FILENO);
        // Exit codes 10, 11 and 12 mark setup problems, distinct from the save result of 0 or 1.
        // Supplementary groups are dropped first and the group is set before the user, because
        // after setuid the process may no longer change its group.
        if (root && (setgroups(0, nullptr) != 0 || setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0))
            _exit(10);
        if (access(folder.c_str(), W_OK | X_OK) != 0)
            _exit(12);
        if (opendir(folder.c_str()) != nullptr)
            _exit(11);
        // _exit ends the child without running the atexit handlers or static destructors inherited
        // from the parent.
        _exit(Save(folder / "Tavorine.plist", "new") ? 0 : 1);
    }
    close(said[1]);
    std::string stderrText;
    char buffer[256];
    // The loop reads until end of file, which only comes once the child has exited. That is why
    // the parent closed its own write end first. A read cut short by a signal (EINTR) is retried;
    // any other error stops the loop.
    for (ssize_t count; (count = read(said[0], buffer, sizeof buffer)) != 0;) {
        if (count > 0)
            stderrText.append(buffer, static_cast<size_t>(count));
        else if (errno != EINTR)
            break;
    }
    close(said[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_NE(WEXITSTATUS(status), 10) << "the child could not become nobody";
    if (WEXITSTATUS(status) == 12)
        GTEST_SKIP() << "the user nobody cannot reach " << folder << ": set TMPDIR to a folder that every user may enter";
    ASSERT_NE(WEXITSTATUS(status), 11) << "the folder could be listed after all";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save was reported as failed";
    EXPECT_EQ(stderrText, "");
    // Mode 0700 is restored so the parent can read the file back and list the folder.
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(ReadBytes(folder / "Tavorine.plist"), "new");
    EXPECT_EQ(Names(folder), std::vector<std::string> { "Tavorine.plist" });
}

// A name of 255 bytes, the usual limit for one name on Linux file systems, leaves no room for a
// longer temporary name, yet the save must still succeed.
TEST_F(TextStreamTest, LongNamesStillGetATemporary)
{
    std::string name(255, 'n');
    ASSERT_TRUE(Save(m_root / name, "long"));
    EXPECT_EQ(ReadBytes(m_root / name), "long");
}

TEST_F(TextStreamTest, SavedTextReadsBackUnchanged)
{
    // The text covers a newline, characters of several UTF-8 widths and a final U+0000, all of
    // which must read back unchanged.
    String text = String("3:80,3:120,3:100\n\u78BA\u8A8D\U0001F600") + String(std::u32string(1, U'\0'));
    ASSERT_TRUE(Save(m_root / "file", text));
    EXPECT_EQ(Open(m_root / "file")->ReadAll(), text);
}

}
