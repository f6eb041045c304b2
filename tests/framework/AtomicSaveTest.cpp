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
#include <sys/wait.h>
#include <unistd.h>

using namespace fw;
using tavorine::test::ReadBytes;
using tavorine::test::TemporaryFolder;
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

        auto content = ReadBytes(path);
        if (!content) {
            ASSERT_FALSE(anySaveDone) << "the file vanished in round " << round;
            continue;
        }
        anySaveDone = true;
        ASSERT_TRUE(*content == shortText || *content == longText)
            << "round " << round << " left " << content->size() << " bytes";
    }

    // Killed saves leave their temporaries behind: proof that kills landed inside saves.
    int temporaries = 0;
    for (const auto& entry : fs::directory_iterator(root.Path()))
        temporaries += entry.path().filename().string().starts_with(".Tavorine.plist.");
    EXPECT_GT(temporaries, 0);
}

}
