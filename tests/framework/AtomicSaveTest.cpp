#include "FrameworkTestSupport.h"

#include "framework/FolderItem.h"
#include "framework/TextOutputStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace fw;
using tavorine::test::Names;
using tavorine::test::ReadBytes;
using tavorine::test::TemporaryFolder;
using tavorine::test::WriteBytes;
namespace fs = std::filesystem;

namespace {

constexpr int Rounds = 200;

// Saves the two texts in turn for ever, writing one byte to the pipe after each save.
[[noreturn]] void SaveForEver(const fs::path& path, const std::string& first, const std::string& second, int progress)
{
    for (uint64_t count = 0;; ++count) {
        auto stream = FolderItem(path).CreateTextFile();
        if (!stream)
            _exit(2);
        stream->Write(String::FromUtf8(count % 2 ? second : first));
        if (!stream->Close())
            _exit(3);
        char byte = 1;
        if (write(progress, &byte, 1) != 1)
            _exit(4);
    }
}

int Temporaries(const fs::path& folder)
{
    int temporaries = 0;
    for (const auto& entry : fs::directory_iterator(folder))
        temporaries += entry.path().filename().string().starts_with(".Tavorine.plist.");
    return temporaries;
}

// Reads one progress byte; false when the saving process ended instead.
bool AwaitSave(int progress)
{
    char byte;
    ssize_t count;
    do
        count = read(progress, &byte, 1);
    while (count < 0 && errno == EINTR);
    return count == 1;
}

// A process killed at any moment of a save leaves the settings file as it was before
// the save or as the save made it, never torn, never empty.
TEST(AtomicSaveTest, KilledSaveLeavesAWholeFile)
{
    TemporaryFolder root;
    const fs::path path = root / "Tavorine.plist";
    const std::string shortText = "3:80,3:120,3:100";
    std::string longText;
    for (int k = 0; longText.size() < 64 * 1024; ++k)
        longText += std::to_string(k) + ",";

    std::random_device seedSource;
    const unsigned seed = seedSource();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    bool anySaveDone = false;
    int roundsLeavingATemporary = 0;
    for (int round = 0; round < Rounds; ++round) {
        int progress[2];
        ASSERT_EQ(pipe2(progress, O_CLOEXEC), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(progress[0]);
            SaveForEver(path, shortText, longText, progress[1]);
        }
        close(progress[1]);

        // Wait for zero or one finished saves, then let the child run on for a random
        // number of idle loops, so that the kill lands at a random point of a save.
        bool alive = true;
        if (random() % 2)
            alive = AwaitSave(progress[0]);
        volatile uint32_t sink = 0;
        for (uint32_t spin = random() % (1u << 18); spin > 0; --spin)
            sink = sink + 1;
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(alive && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the saving process failed with status " << (WIFEXITED(status) ? WEXITSTATUS(status) : -1);

        char byte;
        while (read(progress[0], &byte, 1) == 1)
            anySaveDone = true;
        close(progress[0]);

        // Each save first removes what killed saves left, so their temporaries never pile up.
        int temporaries = Temporaries(root.Path());
        ASSERT_LE(temporaries, 1) << "round " << round;
        roundsLeavingATemporary += temporaries;

        auto content = ReadBytes(path);
        if (!content) {
            ASSERT_FALSE(anySaveDone) << "the file vanished in round " << round;
            continue;
        }
        anySaveDone = true;
        ASSERT_TRUE(*content == shortText || *content == longText)
            << "round " << round << " left " << content->size() << " bytes";
    }

    // A killed save leaves its temporary behind: proof that kills landed inside saves.
    EXPECT_GT(roundsLeavingATemporary, 0);
    auto stream = FolderItem(path).CreateTextFile();
    ASSERT_NE(stream, nullptr);
    stream->Write("3:80");
    ASSERT_TRUE(stream->Close());
    EXPECT_EQ(Temporaries(root.Path()), 0) << "the next save removed the temporary of the killed one";
}

// A save clears away only what is beyond doubt a temporary of a killed save of this
// program: a regular file named with the program's own marker that no save holds. Files
// beside the settings that merely look alike stay, whoever made them: the user's backups,
// rsync's temporaries (and with them those of older versions of the clock, which had the
// same shape), and whatever is not a regular file. Through a link, the clean-up runs in
// the target's folder under the same rule.
TEST(AtomicSaveTest, NextSaveRemovesItsOwnStaleTemporariesAndNothingElse)
{
    enum class Kind { File, Fifo, Link, Folder };
    const struct {
        const char* name;
        Kind kind;
        bool stale;
    } neighbours[] = {
        { ".Tavorine.plist.tavorine-save-abc123", Kind::File, true },
        { ".Tavorine.plist.tavorine-save-ZZZZZZ", Kind::File, true },
        { ".Tavorine.plist.backup", Kind::File, false },
        { ".Tavorine.plist.2024v1", Kind::File, false },
        { ".Tavorine.plist.bak", Kind::File, false },
        { ".Tavorine.plist.Xq3b9Z", Kind::File, false }, // rsync's temporary, or an older clock's
        { ".Tavorine.plist.tavorine-save-fifo12", Kind::Fifo, false },
        { ".Tavorine.plist.tavorine-save-link12", Kind::Link, false },
        { ".Tavorine.plist.tavorine-save-dir123", Kind::Folder, false },
        { ".Tavorine.plist.tavorine-save-abc12", Kind::File, false },
        { ".Tavorine.plist.tavorine-save-abc1234", Kind::File, false },
        { ".Tavorine.plist.tavorine-save-abc-12", Kind::File, false },
        { ".Other.plist.tavorine-save-abc123", Kind::File, false },
        { "Tavorine.plist.tavorine-save-abc123", Kind::File, false },
    };
    for (bool throughLink : { false, true }) {
        SCOPED_TRACE(throughLink ? "saved through a link" : "saved directly");
        TemporaryFolder root;
        const fs::path folder = throughLink ? root / "dotfiles" : root.Path();
        const fs::path target = folder / "Tavorine.plist";
        fs::create_directories(folder);
        fs::path path = target;
        if (throughLink) {
            fs::create_directories(root / "config");
            path = root / "config/Tavorine.plist";
            fs::create_symlink("../dotfiles/Tavorine.plist", path);
        }
        WriteBytes(folder / "kept-by-the-link", "kept");
        auto live = FolderItem(path).CreateTextFile();
        ASSERT_NE(live, nullptr);
        live->Write("live");
        const auto liveNames = Names(folder);
        ASSERT_EQ(liveNames.size(), 2u);

        for (const auto& n : neighbours) {
            const fs::path place = folder / n.name;
            if (n.kind == Kind::File)
                WriteBytes(place, "neighbour");
            else if (n.kind == Kind::Fifo)
                ASSERT_EQ(mkfifo(place.c_str(), 0600), 0);
            else if (n.kind == Kind::Link)
                fs::create_symlink("kept-by-the-link", place);
            else
                fs::create_directory(place);
        }

        auto next = FolderItem(path).CreateTextFile();
        ASSERT_NE(next, nullptr);
        next->Write("next");
        ASSERT_TRUE(next->Close());

        for (const auto& n : neighbours) {
            const fs::path place = folder / n.name;
            if (n.stale) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(place))) << n.name;
                continue;
            }
            const auto status = fs::symlink_status(place).type();
            if (n.kind == Kind::File)
                EXPECT_EQ(ReadBytes(place), "neighbour") << n.name;
            else if (n.kind == Kind::Fifo)
                EXPECT_EQ(status, fs::file_type::fifo) << n.name;
            else if (n.kind == Kind::Link)
                EXPECT_EQ(status, fs::file_type::symlink) << n.name;
            else
                EXPECT_EQ(status, fs::file_type::directory) << n.name;
        }
        EXPECT_EQ(ReadBytes(folder / "kept-by-the-link"), "kept");
        for (const auto& name : liveNames)
            EXPECT_TRUE(fs::exists(folder / name)) << "the live save's temporary stays: " << name;
        EXPECT_TRUE(live->Close());
        EXPECT_EQ(ReadBytes(target), "live");
        if (throughLink) {
            EXPECT_TRUE(fs::is_symlink(path));
        }
    }
}

// Two processes saving the same file at once each remove the other's stale temporaries
// but never its live one: every save of both succeeds.
TEST(AtomicSaveTest, ConcurrentSavesNeverTakeEachOthersTemporary)
{
    TemporaryFolder root;
    const fs::path path = root / "Tavorine.plist";
    pid_t children[2];
    for (auto& child : children) {
        child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int save = 0; save < 300; ++save) {
                auto stream = FolderItem(path).CreateTextFile();
                if (!stream)
                    _exit(2);
                stream->Write("3:80,3:120,3:100");
                if (!stream->Close())
                    _exit(3);
            }
            _exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    EXPECT_EQ(Temporaries(root.Path()), 0);
}

}
