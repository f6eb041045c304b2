#include "ClockFixture.h"
#include "SettingsText.h"

#include "framework/TextFunctions.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavorine::test {
namespace {

using Kind = fw::TestSeams::Feedback::Kind;

struct LoadCase {
    const char* name;
    std::vector<std::string> values;
    int32_t width, height;
    float opacity;
};

void PrintTo(const LoadCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsLoadTest : public ClockFixture, public ::testing::WithParamInterface<LoadCase> { };

TEST_P(SettingsLoadTest, StoredValuesAreUsedAsReadAndTheOpacityKeptFromTenToAHundred)
{
    const LoadCase& c = GetParam();
    WriteSettings(SettingsText(c.values));
    Window1& window = Open();
    EXPECT_EQ(window.CANVAS_WIDTH, c.width);
    EXPECT_EQ(window.CANVAS_HEIGHT, c.height);
    EXPECT_EQ(window.WINDOW_OPACITY, c.opacity);
    EXPECT_EQ(window.Slider1().Value(), static_cast<int32_t>(c.opacity));
    for (auto* cell : { &window.Canvas1(), &window.Canvas3(), &window.Canvas8() }) {
        EXPECT_EQ(cell->Width(), c.width) << cell->Name().ToUtf8();
        EXPECT_EQ(cell->Height(), c.height) << cell->Name().ToUtf8();
    }
    EXPECT_EQ(window.Canvas12().Width(), 24) << "date cells are never resized";
    EXPECT_EQ(window.Canvas12().Height(), 36);
    EXPECT_TRUE(window.WorkingPicture(11));
    EXPECT_TRUE(fw::TestSeams::FeedbackLog().size() == 1 && fw::TestSeams::FeedbackLog()[0].kind == Kind::CursorHidden)
        << "no beep and no message";
}

INSTANTIATE_TEST_SUITE_P(Files, SettingsLoadTest,
    ::testing::Values(
        LoadCase { "Defaults", { "80", "120", "100" }, 80, 120, 100 },
        LoadCase { "Larger", { "160", "240", "55" }, 160, 240, 55 },
        LoadCase { "OpacityNineBecomesAHundred", { "80", "120", "9" }, 80, 120, 100 },
        LoadCase { "OpacityTenStays", { "80", "120", "10" }, 80, 120, 10 },
        LoadCase { "OpacityAboveAHundred", { "80", "120", "101" }, 80, 120, 100 },
        LoadCase { "OpacityZero", { "80", "120", "0" }, 80, 120, 100 },
        LoadCase { "OpacityNegative", { "80", "120", "-5" }, 80, 120, 100 },
        LoadCase { "ZeroAndNegativeSizes", { "0", "-12", "50" }, 0, -12, 50 },
        LoadCase { "OneValueOnly", { "96" }, 96, 0, 100 },
        LoadCase { "NoValues", {}, 0, 0, 100 },
        LoadCase { "NotNumbers", { "wide", "1e3", "12.9" }, 0, 1000, 12 }),
    [](const auto& info) { return std::string(info.param.name); });

using SettingsOpenTest = ClockFixture;

TEST_F(SettingsOpenTest, WithoutAFileTheDefaultsHoldAndNothingIsSaid)
{
    Window1& window = Open();
    EXPECT_EQ(window.Canvas1().Width(), 80);
    EXPECT_EQ(window.Canvas1().Height(), 120);
    EXPECT_EQ(window.Slider1().Value(), 100);
    EXPECT_EQ(window.WINDOW_OPACITY, 0.0f);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(window.WorkingPicture(0));
    EXPECT_FALSE(std::filesystem::exists(SettingsPath())) << "opening never writes the file";
}

TEST_F(SettingsOpenTest, AnEmptyFileGivesZeroSizesAndFullOpacity)
{
    WriteSettings("");
    Window1& window = Open();
    EXPECT_EQ(window.CANVAS_WIDTH, 0);
    EXPECT_EQ(window.CANVAS_HEIGHT, 0);
    EXPECT_EQ(window.WINDOW_OPACITY, 100.0f);
}

TEST_F(SettingsOpenTest, AFileThatCannotBeReadBeepsShowsTheMessageAndKeepsTheDefaults)
{
    // CI runs as root, which reads through any permission: a folder in the file's place cannot be read.
    std::filesystem::create_directory(SettingsPath());
    ::testing::internal::CaptureStderr();
    Window1& window = Open();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Tavorine: cannot read " + SettingsPath().native() + ": Is a directory\n")
        << "the message box names no file: stderr names it and the reason";
    EXPECT_EQ(CountFeedback(Kind::Beep), 1);
    EXPECT_EQ(Messages(), std::vector<std::string> { "There was an error loading the file." });
    const auto& log = fw::TestSeams::FeedbackLog();
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[1].kind, Kind::Beep) << "the beep comes before the message";
    EXPECT_EQ(window.Canvas1().Width(), 80);
    EXPECT_EQ(window.Slider1().Value(), 100);
    EXPECT_TRUE(window.WorkingPicture(11)) << "the pictures are prepared all the same";
}

// A configuration folder whose name is not UTF-8 (made in Latin-1), named directly or
// through the home folder: the settings stored there are read at the opening, and the
// quit stores the new ones in that very folder, where the next start reads them, with no
// folder of a similar name made beside it.
class SettingsFolderNameTest : public ClockFixture, public ::testing::WithParamInterface<bool> { };

TEST_P(SettingsFolderNameTest, SettingsInAFolderWhoseNameIsNotUtf8AreReadAndSavedThere)
{
    const bool throughHome = GetParam();
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    if (throughHome) {
        unsetenv("XDG_CONFIG_HOME");
        setenv("HOME", (m_scratch / "ho\xE9me").c_str(), 1);
        m_config = m_scratch / "ho\xE9me/.config";
    } else {
        m_config = m_scratch / "cf\xE9g";
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    }
    std::filesystem::create_directories(m_config);
    WriteSettings(SettingsText({ "160", "240", "55" }));

    Window1& window = Open();
    EXPECT_EQ(window.CANVAS_WIDTH, 160);
    EXPECT_EQ(window.Slider1().Value(), 55);
    window.Event_KeyDown("+");
    window.Event_KeyDown(fw::Chr(27));
    EXPECT_EQ(ReadSettings(), SettingsText({ "168", "252", "55" }));
    EXPECT_TRUE(Messages() == std::vector<std::string> { "終了しますか？" }) << "no error on the way";
    std::set<std::filesystem::path> beside;
    for (const auto& entry : std::filesystem::directory_iterator(m_config.parent_path()))
        beside.insert(entry.path());
    std::set<std::filesystem::path> expected { m_config };
    if (!throughHome)
        expected.insert(m_scratch / "config");
    EXPECT_EQ(beside, expected) << "no folder of a similar name is made";
    if (savedHome)
        setenv("HOME", home.c_str(), 1);
}

INSTANTIATE_TEST_SUITE_P(Places, SettingsFolderNameTest, ::testing::Values(false, true),
    [](const auto& info) { return info.param ? "ThroughHome" : "ConfigHome"; });

// A settings file linked to what is not a regular file is never replaced. A character
// device (the link to /dev/null that users make to keep a program from storing its
// settings) means that no settings are kept: the clock opens with its defaults and says
// nothing, and the save writes into the device and quits quietly. A FIFO, a socket or a
// block device is refused at once, at the opening and at the save, with the usual box and
// a line on stderr. The nodes are made in a scratch folder, never the machine's own.
struct LinkedNodeCase {
    const char* name;
    mode_t type;
    const char* reason; // nullptr: the node keeps no settings and nothing is said
};

void PrintTo(const LinkedNodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class SettingsLinkedToANodeTest : public ClockFixture, public ::testing::WithParamInterface<LinkedNodeCase> { };

TEST_P(SettingsLinkedToANodeTest, TheNodeIsNeverReplaced)
{
    const LinkedNodeCase& c = GetParam();
    const std::filesystem::path node = m_scratch / "node";
    if (c.type == S_IFSOCK) {
        int server = socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(server, 0);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, node.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(server);
    } else if (c.type == S_IFIFO) {
        ASSERT_EQ(mkfifo(node.c_str(), 0666), 0);
    } else {
        if (geteuid() != 0)
            GTEST_SKIP() << "making a device node takes root";
        // 1, 3 is the null device's number; 240 is kept for local use, so that no driver
        // answers the block device.
        dev_t number = c.type == S_IFCHR ? makedev(1, 3) : makedev(240, 0);
        ASSERT_EQ(mknod(node.c_str(), c.type | 0666, number), 0);
    }
    std::filesystem::create_symlink(node, SettingsPath());
    struct stat before {};
    ASSERT_EQ(lstat(node.c_str(), &before), 0);

    ::testing::internal::CaptureStderr();
    Window1& window = Open();
    std::string saidAtOpening = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(window.CANVAS_WIDTH, 80);
    EXPECT_EQ(window.CANVAS_HEIGHT, 120);
    EXPECT_EQ(window.Slider1().Value(), 100);
    EXPECT_TRUE(window.WorkingPicture(11));

    window.Event_KeyDown("+");
    ::testing::internal::CaptureStderr();
    window.Event_KeyDown(fw::Chr(27));
    std::string saidAtSave = ::testing::internal::GetCapturedStderr();

    if (c.reason) {
        EXPECT_EQ(saidAtOpening, "Tavorine: cannot read " + SettingsPath().native() + ": " + c.reason + "\n");
        EXPECT_EQ(saidAtSave, "Tavorine: cannot save " + node.native() + ": " + c.reason + "\n");
        EXPECT_EQ(Messages(), (std::vector<std::string> { "There was an error loading the file.", "終了しますか？", "There was an error creating the file." }));
        EXPECT_EQ(CountFeedback(Kind::Beep), 2);
    } else {
        EXPECT_EQ(saidAtOpening, "");
        EXPECT_EQ(saidAtSave, "");
        EXPECT_EQ(Messages(), std::vector<std::string> { "終了しますか？" }) << "nothing to load, and a save that succeeded";
        EXPECT_EQ(CountFeedback(Kind::Beep), 0);
    }
    struct stat after {};
    ASSERT_EQ(lstat(node.c_str(), &after), 0);
    EXPECT_EQ(after.st_mode & S_IFMT, c.type) << "the node is still there";
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
    EXPECT_TRUE(std::filesystem::is_symlink(SettingsPath()));
    EXPECT_EQ(std::filesystem::read_symlink(SettingsPath()), node);
    std::set<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(m_scratch))
        beside.insert(entry.path().filename().string());
    EXPECT_EQ(beside, (std::set<std::string> { "config", "node" })) << "no temporary is left";
}

INSTANTIATE_TEST_SUITE_P(Nodes, SettingsLinkedToANodeTest,
    ::testing::Values(LinkedNodeCase { "CharacterDevice", S_IFCHR, nullptr },
        LinkedNodeCase { "Fifo", S_IFIFO, "A FIFO, not a regular file" },
        LinkedNodeCase { "Socket", S_IFSOCK, "A socket, not a regular file" },
        LinkedNodeCase { "BlockDevice", S_IFBLK, "A block device, not a regular file" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsOpenTest, ADamagedFileOpensWithoutHarm)
{
    std::string damaged = "\xFF\xFE" + std::string(1, '\0') + "-2147483649\xC3\xBF" + "99999999999" + std::string(3, '\0') + "\xC3";
    WriteSettings(damaged);
    Window1& window = Open();
    EXPECT_EQ(window.WINDOW_OPACITY, 100.0f);
    EXPECT_TRUE(Messages().empty());
}

}
}
