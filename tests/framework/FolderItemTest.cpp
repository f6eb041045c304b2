#include "FrameworkTestSupport.h"

#include "framework/Exceptions.h"
#include "framework/FolderItem.h"
#include "framework/Picture.h"
#include "framework/SpecialFolder.h"
#include "framework/TestSeams.h"
#include "framework/TextInputStream.h"
#include "framework/TextOutputStream.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <string>
#include <unistd.h>

using namespace fw;
using tavorine::test::TemporaryFolder;
using tavorine::test::WriteBytes;
namespace fs = std::filesystem;

namespace {

String Utf8(const fs::path& path)
{
    return String::FromUtf8(path.native());
}

class FolderItemTest : public testing::Test {
protected:
    void TearDown() override { TestSeams::SetExecutablePath(std::nullopt); }

    // An installed layout: <root>/app/bin/tavorine beside <root>/app/Resources.
    fs::path InstallExecutable(bool withResources)
    {
        fs::create_directories(m_root / "app/bin");
        if (withResources)
            fs::create_directories(m_root / "app/Resources");
        WriteBytes(m_root / "app/bin/tavorine", "");
        TestSeams::SetExecutablePath(m_root / "app/bin/tavorine");
        return m_root / "app";
    }

    TemporaryFolder m_root;
};

TEST_F(FolderItemTest, AbsolutePathIsLexicallyNormal)
{
    const fs::path root = m_root.Path();
    fs::create_directories(root / "folder");
    WriteBytes(root / "file", "x");
    const std::string base = root.native();
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        { base + "/file", base + "/file" },
        { base + "//file", base + "/file" },
        { base + "/./file", base + "/file" },
        { base + "/folder/../file", base + "/file" },
        { base + "/folder", base + "/folder/" },
        { base + "/folder/", base + "/folder/" },
        { base + "/folder/.", base + "/folder/" },
        { base + "/missing", base + "/missing" },
        { base + "/missing/", base + "/missing/" },
        { base + "/missing/..", base + "/" },
        { "/", "/" },
        { "/..", "/" },
        { "//", "/" },
    };
    for (const auto& c : cases) {
        auto item = GetFolderItem(String::FromUtf8(c.path));
        ASSERT_NE(item, nullptr) << c.path;
        EXPECT_EQ(item->AbsolutePath(), String::FromUtf8(c.expected)) << c.path;
        // The path that AbsolutePath gives names the same item again.
        EXPECT_EQ(GetFolderItem(item->AbsolutePath())->AbsolutePath(), item->AbsolutePath()) << c.path;
    }
}

// Names in another encoding than UTF-8 (a folder made in Latin-1): the path that the
// framework gives names the same file when given back, while the user is shown U+FFFD.
TEST_F(FolderItemTest, PathBytesThatAreNotUtf8ComeBackByteForByte)
{
    fs::create_directories(m_root / "cf\xE9g");
    const fs::path paths[] = { m_root / "a\xFF" "b", m_root / "cf\xE9g", m_root / "\xC3\xA9t\xE9", m_root / "\xEF\xBF\xBD" };
    for (const auto& path : paths) {
        FolderItem item(path);
        auto again = GetFolderItem(item.AbsolutePath());
        ASSERT_NE(again, nullptr) << path;
        EXPECT_EQ(again->Path(), path);
        EXPECT_EQ(FolderItem(path.parent_path()).Child(item.Name())->Path(), path);
    }
    EXPECT_EQ(FolderItem(m_root / "a\xFF" "b").Name().ToUtf8(), "a\uFFFD" "b") << "shown with U+FFFD";
    auto inside = GetFolderItem(FolderItem(m_root / "cf\xE9g").AbsolutePath() + "Tavorine.plist");
    EXPECT_EQ(inside->Path(), m_root / "cf\xE9g/Tavorine.plist");
}

TEST_F(FolderItemTest, RelativePathsStartInTheApplicationFolder)
{
    fs::path app = InstallExecutable(true);
    const struct {
        const char* path;
        fs::path expected;
    } cases[] = {
        { "", app / "bin/" },
        { "notes.txt", app / "bin/notes.txt" },
        { "../Resources", app / "Resources/" },
        { "../missing", app / "missing" },
        { "./", app / "bin/" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFolderItem(c.path)->AbsolutePath(), Utf8(c.expected)) << c.path;
}

TEST_F(FolderItemTest, GetFolderItemRefusesWhatNamesNoItem)
{
    EXPECT_EQ(GetFolderItem(String("/tmp/a") + String(std::u32string(1, U'\0')) + "b"), nullptr);
    EXPECT_EQ(GetFolderItem("/tmp", 1), nullptr);
    TestSeams::SetExecutablePath(fs::path());
    EXPECT_EQ(GetFolderItem("relative"), nullptr) << "the application folder is unknown";
    EXPECT_NE(GetFolderItem("/absolute"), nullptr);
}

TEST_F(FolderItemTest, ChildStaysInsideItsFolder)
{
    FolderItem folder(m_root.Path());
    const String refused[] = { "", ".", "..", "a/b", "/", "a/", String("a") + String(std::u32string(1, U'\0')) };
    for (const auto& name : refused)
        EXPECT_EQ(folder.Child(name), nullptr) << testing::PrintToString(name);

    const String accepted[] = { "...", " ", "\u00E9t\u00E9", "\U0001F600", ".hidden", "Tavorine.plist" };
    for (const auto& name : accepted) {
        auto child = folder.Child(name);
        ASSERT_NE(child, nullptr) << testing::PrintToString(name);
        EXPECT_EQ(child->Name(), name);
        EXPECT_EQ(child->AbsolutePath(), Utf8(m_root.Path()) + "/" + name);
        EXPECT_EQ(child->Parent()->AbsolutePath(), folder.AbsolutePath());
    }
}

TEST_F(FolderItemTest, ParentsEndAtTheRoot)
{
    FolderItem item("/usr/share");
    EXPECT_EQ(item.Name(), String("share"));
    auto parent = item.Parent();
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->AbsolutePath(), String("/usr/"));
    auto root = parent->Parent();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->AbsolutePath(), String("/"));
    EXPECT_EQ(root->Parent(), nullptr);

    // A parent names a folder even before it exists.
    auto missing = FolderItem(m_root / "not/yet/file").Parent();
    EXPECT_FALSE(missing->Exists());
    EXPECT_EQ(missing->AbsolutePath(), Utf8(m_root / "not/yet/"));
}

TEST_F(FolderItemTest, ExistsAndDirectory)
{
    fs::create_directories(m_root / "folder");
    WriteBytes(m_root / "file", "");
    fs::create_symlink(m_root / "nowhere", m_root / "dangling");
    fs::create_directory_symlink(m_root / "folder", m_root / "linked");
    const struct {
        fs::path path;
        bool exists;
        bool directory;
    } cases[] = {
        { m_root / "missing", false, false },
        { m_root / "file", true, false },
        { m_root / "folder", true, true },
        { m_root / "folder/", true, true },
        { m_root / "file/", false, false },
        { m_root / "missing/", false, false },
        { m_root / "dangling", true, false },
        { m_root / "linked", true, true },
    };
    for (const auto& c : cases) {
        FolderItem item(c.path);
        EXPECT_EQ(item.Exists(), c.exists) << c.path;
        EXPECT_EQ(item.Directory(), c.directory) << c.path;
    }
    EXPECT_EQ(FolderItem(m_root / "linked").AbsolutePath(), Utf8(m_root / "linked/"));
}

TEST_F(FolderItemTest, ResourcesLieTwoLevelsAboveTheExecutable)
{
    fs::path app = InstallExecutable(true);
    auto executable = ApplicationExecutable();
    ASSERT_NE(executable, nullptr);
    EXPECT_EQ(executable->AbsolutePath(), Utf8(app / "bin/tavorine"));

    auto resources = GetApplicationBundleResources();
    ASSERT_NE(resources, nullptr);
    EXPECT_TRUE(resources->Exists());
    EXPECT_EQ(resources->AbsolutePath(), Utf8(app / "Resources/"));
    EXPECT_EQ(resources->Child("0.png")->AbsolutePath(), Utf8(app / "Resources/0.png"));
}

TEST_F(FolderItemTest, MissingResourcesFolderIsAnItemThatDoesNotExist)
{
    fs::path app = InstallExecutable(false);
    auto resources = GetApplicationBundleResources();
    ASSERT_NE(resources, nullptr);
    EXPECT_FALSE(resources->Exists());
    EXPECT_EQ(resources->AbsolutePath(), Utf8(app / "Resources"));
}

TEST_F(FolderItemTest, ResourcesRaiseWhenAParentIsMissing)
{
    const std::optional<fs::path> executables[] = { fs::path(), fs::path("/tavorine"), fs::path("/") };
    for (const auto& executable : executables) {
        TestSeams::SetExecutablePath(executable);
        EXPECT_THROW(GetApplicationBundleResources(), NilObjectException) << *executable;
    }
}

TEST_F(FolderItemTest, RealExecutableIsThisProcess)
{
    auto executable = ApplicationExecutable();
    ASSERT_NE(executable, nullptr);
    EXPECT_EQ(executable->AbsolutePath(), Utf8(fs::read_symlink("/proc/self/exe")));
    EXPECT_TRUE(executable->Exists());
}

class PreferencesTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : { "XDG_CONFIG_HOME", "HOME" }) {
            if (const char* value = std::getenv(name))
                m_saved.emplace_back(name, value);
        }
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("HOME");
        for (const auto& [name, value] : m_saved)
            setenv(name.c_str(), value.c_str(), 1);
    }

    std::vector<std::pair<std::string, std::string>> m_saved;
    TemporaryFolder m_root;
};

TEST_F(PreferencesTest, ChoosesTheConfigurationFolder)
{
    passwd* account = getpwuid(getuid());
    ASSERT_NE(account, nullptr);
    const std::string root = m_root.Path().native();
    const struct {
        const char* config;
        const char* home;
        std::string expected;
    } cases[] = {
        { "/etc/xdg-test", "/home/someone", "/etc/xdg-test/" },
        { "/etc/xdg-test/", "/home/someone", "/etc/xdg-test/" },
        { "relative/config", "/home/someone", "/home/someone/.config/" },
        { "", "/home/someone", "/home/someone/.config/" },
        { nullptr, "/home/someone", "/home/someone/.config/" },
        { nullptr, "/", "/.config/" },
        { nullptr, "relative", std::string(account->pw_dir) + "/.config/" },
        { nullptr, nullptr, std::string(account->pw_dir) + "/.config/" },
    };
    for (const auto& c : cases) {
        c.config ? setenv("XDG_CONFIG_HOME", c.config, 1) : unsetenv("XDG_CONFIG_HOME");
        c.home ? setenv("HOME", c.home, 1) : unsetenv("HOME");
        auto preferences = SpecialFolder::Preferences();
        ASSERT_NE(preferences, nullptr);
        EXPECT_EQ(preferences->AbsolutePath(), String::FromUtf8(fs::path(c.expected).lexically_normal().native()))
            << (c.config ? c.config : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

// The settings file's place is the folder's path with the file name appended directly;
// that must name a file inside the folder even before the folder exists.
TEST_F(PreferencesTest, SettingsFileLiesInsideAFolderThatDoesNotExistYet)
{
    setenv("XDG_CONFIG_HOME", (m_root / "config").c_str(), 1);
    auto preferences = SpecialFolder::Preferences();
    EXPECT_FALSE(preferences->Exists());
    auto file = GetFolderItem(preferences->AbsolutePath() + "Tavorine.plist", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->Path(), m_root / "config/Tavorine.plist");
}

// A configuration folder whose name is not UTF-8, given directly or through the home
// folder: the settings file is saved into that very folder and read back from it, and no
// folder of a similar name is made.
TEST_F(PreferencesTest, SettingsLiveInAFolderWhoseNameIsNotUtf8)
{
    const struct {
        const char* config;
        const char* home;
        fs::path folder;
    } cases[] = {
        { "cf\xE9g", nullptr, m_root / "cf\xE9g" },
        { nullptr, "ho\xE9me", m_root / "ho\xE9me/.config" },
        { "\xFF\xFE/\xC3", nullptr, m_root / "\xFF\xFE/\xC3" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.native());
        fs::remove_all(m_root.Path() / (c.config ? c.config : c.home));
        fs::create_directories(c.folder.parent_path());
        c.config ? setenv("XDG_CONFIG_HOME", (m_root / c.config).c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", (m_root / (c.home ? c.home : "home")).c_str(), 1);
        auto file = GetFolderItem(SpecialFolder::Preferences()->AbsolutePath() + "Tavorine.plist", 0);
        ASSERT_NE(file, nullptr);
        auto stream = file->CreateTextFile();
        ASSERT_NE(stream, nullptr);
        stream->Write("3:88,3:132,2:95");
        ASSERT_TRUE(stream->Close());
        EXPECT_EQ(tavorine::test::ReadBytes(c.folder / "Tavorine.plist"), "3:88,3:132,2:95");
        EXPECT_EQ(tavorine::test::Names(c.folder.parent_path()), std::vector<std::string> { c.folder.filename().native() });

        auto again = GetFolderItem(SpecialFolder::Preferences()->AbsolutePath() + "Tavorine.plist", 0);
        ASSERT_TRUE(again->Exists());
        auto input = again->OpenAsTextFile();
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->ReadAll(), String("3:88,3:132,2:95"));
    }
}

TEST_F(FolderItemTest, OpensPictures)
{
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 200, 30));
    ASSERT_TRUE(image.save(QString::fromStdString((m_root / "dot.png").native()), "PNG"));
    auto picture = FolderItem(m_root / "dot.png").OpenAsPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Width(), 3);
    EXPECT_EQ(picture->Height(), 2);
    EXPECT_EQ(QColor(picture->Image().pixel(2, 1)), QColor(10, 200, 30));
}

TEST_F(FolderItemTest, WhatIsNoPictureGivesNil)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((m_root / "whole.png").native()), "PNG"));
    std::string whole = *tavorine::test::ReadBytes(m_root / "whole.png");
    WriteBytes(m_root / "truncated.png", whole.substr(0, whole.size() / 2));
    WriteBytes(m_root / "text.png", "not a picture");
    WriteBytes(m_root / "empty.png", "");
    fs::create_directories(m_root / "folder.png");
    // Each failure names the file and the reason on stderr, one line each.
    const struct {
        fs::path path;
        std::string reason;
    } cases[] = {
        { m_root / "missing.png", "No such file or directory" },
        { m_root / "truncated.png", "" },
        { m_root / "text.png", "" },
        { m_root / "empty.png", "" },
        { m_root / "folder.png", "Is a directory" },
        { "/dev/zero", "A character device, not a regular file" },
    };
    for (const auto& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(FolderItem(c.path).OpenAsPicture(), nullptr) << c.path;
        // The toolkit's picture readers may say something of their own before.
        std::string said = testing::internal::GetCapturedStderr();
        std::string start = "Tavorine: cannot load the picture " + c.path.native() + ": ";
        size_t line = said.find("Tavorine:");
        ASSERT_NE(line, std::string::npos) << said;
        said.erase(0, line);
        EXPECT_TRUE(said.starts_with(start) && said.ends_with("\n") && said.size() > start.size() + 1
            && std::count(said.begin(), said.end(), '\n') == 1) << said;
        if (!c.reason.empty()) {
            EXPECT_EQ(said, start + c.reason + "\n");
        }
    }
}

}
