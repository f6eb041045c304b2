#include "FrameworkTestSupport.h"

#include "framework/FolderItem.h"
#include "framework/TextInputStream.h"
#include "framework/TextOutputStream.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using namespace fw;
using tavorine::test::Names;
using tavorine::test::ReadBytes;
using tavorine::test::TemporaryFolder;
using tavorine::test::WriteBytes;
namespace fs = std::filesystem;

namespace {

constexpr size_t OneMiB = size_t(1) << 20;

class TextStreamTest : public testing::Test {
protected:
    std::unique_ptr<TextInputStream> Open(const fs::path& path) { return FolderItem(path).OpenAsTextFile(); }

    // Saves the text through a stream as the program does: create, write, close.
    bool Save(const fs::path& path, const String& text)
    {
        auto stream = FolderItem(path).CreateTextFile();
        if (!stream)
            return false;
        stream->Write(text);
        return stream->Close();
    }

    TemporaryFolder m_root;
};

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
        { "invalid bytes", "ok\xFF\xC3(\xED\xA0\x80" "end", "ok\uFFFD\uFFFD(\uFFFD\uFFFD\uFFFD" "end" },
        { "byte order mark dropped", "\xEF\xBB\xBF" "abc", "abc" },
        { "second byte order mark kept", "\xEF\xBB\xBF\xEF\xBB\xBF", "\uFEFF" },
    };
    for (const auto& c : cases) {
        WriteBytes(m_root / "file", c.bytes);
        auto stream = Open(m_root / "file");
        ASSERT_NE(stream, nullptr) << c.what;
        EXPECT_EQ(stream->ReadAll(), c.expected) << c.what;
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
    umask(022);
    fs::path path = m_root / "config/Tavorine.plist";
    auto stream = FolderItem(path).CreateTextFile();
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(fs::exists(path)) << "nothing reaches the target before Close";
    stream->Write("3:80,");
    stream->Write("\u00E9");
    stream->Write(String(std::u32string(1, U'\0')));
    ASSERT_TRUE(stream->Close());
    EXPECT_EQ(ReadBytes(path), std::string("3:80,\xC3\xA9\0", 8));

    EXPECT_EQ(Names(m_root / "config"), std::vector<std::string> { "Tavorine.plist" }) << "no temporary is left";
    EXPECT_EQ(fs::status(path).permissions(), fs::perms(0644));
    EXPECT_EQ(fs::status(m_root / "config").permissions(), fs::perms(0700));
}

TEST_F(TextStreamTest, NoTreeOfFoldersIsMade)
{
    EXPECT_EQ(FolderItem(m_root / "a/b/Tavorine.plist").CreateTextFile(), nullptr);
    EXPECT_TRUE(fs::is_empty(m_root.Path()));
}

TEST_F(TextStreamTest, NewFileTakesTheUsersUmask)
{
    umask(077);
    ASSERT_TRUE(Save(m_root / "private", "x"));
    EXPECT_EQ(fs::status(m_root / "private").permissions(), fs::perms(0600));
    umask(022);
}

TEST_F(TextStreamTest, ReplacesALongerFileWhole)
{
    WriteBytes(m_root / "file", std::string(1000, 'o'));
    ASSERT_TRUE(Save(m_root / "file", "short"));
    EXPECT_EQ(ReadBytes(m_root / "file"), "short");
    ASSERT_TRUE(Save(m_root / "file", ""));
    EXPECT_EQ(ReadBytes(m_root / "file"), "");
    EXPECT_EQ(Names(m_root.Path()), std::vector<std::string> { "file" });
}

TEST_F(TextStreamTest, SymbolicLinkIsReplacedNotFollowed)
{
    WriteBytes(m_root / "elsewhere", "untouched");
    fs::create_symlink(m_root / "elsewhere", m_root / "file");
    ASSERT_TRUE(Save(m_root / "file", "new"));
    EXPECT_FALSE(fs::is_symlink(m_root / "file"));
    EXPECT_EQ(ReadBytes(m_root / "file"), "new");
    EXPECT_EQ(ReadBytes(m_root / "elsewhere"), "untouched");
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
    fs::create_directories(m_root / "file/inside");
    stream->Write("text");
    EXPECT_FALSE(stream->Close());
    EXPECT_TRUE(fs::is_directory(m_root / "file/inside"));
    EXPECT_EQ(Names(m_root.Path()), std::vector<std::string> { "file" });
}

TEST_F(TextStreamTest, DroppedStreamLeavesTheTarget)
{
    WriteBytes(m_root / "file", "old");
    {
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
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    auto stream = FolderItem(m_root / "file").CreateTextFile();
    ASSERT_NE(stream, nullptr);
    stream->Write(std::string(60, 'a').c_str());
    stream->Write(std::string(60, 'b').c_str());
    stream->Write("c");
    bool closed = stream->Close();

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_FALSE(closed);
    EXPECT_EQ(ReadBytes(m_root / "file"), "old");
    EXPECT_EQ(Names(m_root.Path()), std::vector<std::string> { "file" });
}

TEST_F(TextStreamTest, LongNamesStillGetATemporary)
{
    std::string name(255, 'n');
    ASSERT_TRUE(Save(m_root / name, "long"));
    EXPECT_EQ(ReadBytes(m_root / name), "long");
}

TEST_F(TextStreamTest, SavedTextReadsBackUnchanged)
{
    String text = String("3:80,3:120,3:100\n\u78BA\u8A8D\U0001F600") + String(std::u32string(1, U'\0'));
    ASSERT_TRUE(Save(m_root / "file", text));
    EXPECT_EQ(Open(m_root / "file")->ReadAll(), text);
}

}
