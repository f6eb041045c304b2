/*
 * Checks the key commands. "+" and "@" grow the time cells, "-" and ":" shrink them, "P", "p" and
 * ";" step the opacity slider, and Esc asks whether to quit. On OK, Esc saves the cell sizes and
 * the opacity to the settings file. Parametrised KeyCase rows give a starting size and slider
 * value with the expected results. The quit tests read the settings file back, inspect the
 * feedback log of cursor, message and beep entries, and run the event loop to see the exit status.
 */
#include "ClockFixture.h"
#include "SettingsText.h"

#include "framework/Exceptions.h"
#include "framework/Library.h"
#include "framework/Runtime.h"
#include "framework/TextFunctions.h"

#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>

namespace tavorine::test {
namespace {

using Kind = fw::TestSeams::Feedback::Kind;

// One key press: the starting cell size and slider value, then the expected size and slider value
// after the key.
struct KeyCase {
    const char* key;
    int32_t startWidth, startHeight, startSlider;
    int32_t width, height, slider;
};

// Lets gtest name a failing case by its key and starting state instead of printing raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << '"' << c.key << "\" at " << c.startWidth << " x " << c.startHeight << ", slider " << c.startSlider;
}

class KeyCommandTest : public ClockFixture, public ::testing::WithParamInterface<KeyCase> { };

TEST_P(KeyCommandTest, KeyChangesSizeOrOpacityWithinTheirBoundsAndAlwaysReplacesTheRow)
{
    const KeyCase& c = GetParam();
    Window1& window = Open();
    window.CANVAS_WIDTH = c.startWidth;
    window.CANVAS_HEIGHT = c.startHeight;
    window.Slider1().SetValue(c.startSlider);
    // Canvas5 is moved off its place, so the Top check below proves that the key places the row
    // again.
    window.Canvas5().SetTop(0);

    // Event_KeyDown returns false for every key in these cases.
    EXPECT_FALSE(window.Event_KeyDown(fw::String(c.key)));
    EXPECT_EQ(window.CANVAS_WIDTH, c.width);
    EXPECT_EQ(window.CANVAS_HEIGHT, c.height);
    EXPECT_EQ(window.Slider1().Value(), c.slider);
    EXPECT_EQ(window.WINDOW_OPACITY, static_cast<float>(c.slider));
    for (auto* cell : { &window.Canvas1(), &window.Canvas5(), &window.Canvas8() }) {
        EXPECT_EQ(cell->Width(), c.width);
        EXPECT_EQ(cell->Height(), c.height);
        EXPECT_EQ(cell->Top(), static_cast<int32_t>(window.Height() / 2.0 - c.height / 2.0)) << "the row is centred again";
    }
    // Computed in 64 bits and clamped, so the expected Left matches the saturated place in the
    // INT32_MAX and INT32_MIN cases.
    int64_t touching = static_cast<int64_t>(window.Canvas7().Left()) + c.width;
    EXPECT_EQ(window.Canvas8().Left(), std::clamp<int64_t>(touching, INT32_MIN, INT32_MAX));
}

// A grow adds 8 to the width and 12 to the height (80 × 120 → 88 × 132), saturating at INT32_MAX.
// A shrink subtracts the same amounts, but when the height would reach zero or below, the size
// resets to 8 × 12: 32 × 8 would give 24 × −4. A negative width alone is kept, as the INT32_MIN +
// 3 case shows. Opacity moves by 5, except that 90 or more rises to 100 and 20 or less falls to
// 10. Other keys change nothing.
INSTANTIATE_TEST_SUITE_P(Keys, KeyCommandTest,
    ::testing::Values(
        KeyCase { "+", 80, 120, 100, 88, 132, 100 },
        KeyCase { "@", 80, 120, 100, 88, 132, 100 },
        KeyCase { "-", 80, 120, 100, 72, 108, 100 },
        KeyCase { ":", 80, 120, 100, 72, 108, 100 },
        KeyCase { "-", 16, 24, 100, 8, 12, 100 },
        KeyCase { "-", 8, 12, 100, 8, 12, 100 },
        KeyCase { "-", 40, 20, 100, 32, 8, 100 },
        KeyCase { "-", 32, 8, 100, 8, 12, 100 },
        KeyCase { "+", INT32_MAX - 3, INT32_MAX - 5, 100, INT32_MAX, INT32_MAX, 100 },
        KeyCase { "-", INT32_MIN + 3, 13, 100, INT32_MIN, 1, 100 },
        KeyCase { "P", 80, 120, 85, 80, 120, 90 },
        KeyCase { "p", 80, 120, 90, 80, 120, 100 },
        KeyCase { "P", 80, 120, 93, 80, 120, 100 },
        KeyCase { "p", 80, 120, 100, 80, 120, 100 },
        KeyCase { ";", 80, 120, 25, 80, 120, 20 },
        KeyCase { ";", 80, 120, 21, 80, 120, 16 },
        KeyCase { ";", 80, 120, 20, 80, 120, 10 },
        KeyCase { ";", 80, 120, 10, 80, 120, 10 },
        KeyCase { "x", 80, 120, 55, 80, 120, 55 },
        KeyCase { "a", 80, 120, 100, 80, 120, 100 }),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

using QuitTest = ClockFixture;

TEST_F(QuitTest, OpacityKeysStepByFiveWithTwoJumps)
{
    Window1& window = Open();
    std::vector<int32_t> down, up;
    // From 100, eighteen presses of ";" step down by 5 to 20, jump to 10, then stay at 10.
    // Seventeen presses of "P" then climb back to 90 and jump to 100.
    for (int i = 0; i < 18; ++i) {
        window.Event_KeyDown(";");
        down.push_back(window.Slider1().Value());
    }
    for (int i = 0; i < 17; ++i) {
        window.Event_KeyDown("P");
        up.push_back(window.Slider1().Value());
    }
    EXPECT_EQ(down, (std::vector<int32_t> { 95, 90, 85, 80, 75, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 20, 10, 10 }));
    EXPECT_EQ(up, (std::vector<int32_t> { 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85, 90, 100 }));
}

TEST_F(QuitTest, EscapeAndCancelStoresNothingAndShowsThePointerOnlyWhileAsking)
{
    Window1& window = Open();
    fw::TestSeams::ClearFeedbackLog();
    AnswerMessagesWith(2);
    // Button 2 cancels the question, so no settings file may appear. The log must show the pointer
    // shown, the message asked, and the pointer hidden, in that order.
    EXPECT_FALSE(window.Event_KeyDown(fw::Chr(27)));
    const auto& log = fw::TestSeams::FeedbackLog();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].kind, Kind::CursorShown);
    EXPECT_EQ(log[1].kind, Kind::Message);
    EXPECT_EQ(log[1].message, fw::String("終了しますか？"));
    EXPECT_EQ(log[1].title, fw::String("確認"));
    EXPECT_EQ(log[1].buttons, 33);
    EXPECT_EQ(log[2].kind, Kind::CursorHidden);
    EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
    EXPECT_EQ(window.WINDOW_OPACITY, 100.0f) << "the slider's value is copied after Esc too";
}

// Runs the event loop; a quit asked for earlier makes it return at once, otherwise a
// fallback quits it with status 99 after two seconds.
int32_t RunUntilQuit()
{
    // The fallback makes a missing quit show up as status 99 instead of a test that never ends.
    QTimer::singleShot(2000, [] { fw::Quit(99); });
    fw::RuntimeRun();
    return fw::RuntimeExit();
}

TEST_F(QuitTest, EscapeAndOkAsTheFirstKeyStoresTheSizesAndTheOpacityNotYetCopied)
{
    Window1& window = Open();
    AnswerMessagesWith(1);
    window.Event_KeyDown(fw::Chr(27));
    // Esc as the first key stores opacity 0, because the slider's value has not yet been copied
    // into WINDOW_OPACITY when the save runs.
    EXPECT_EQ(ReadSettings(), SettingsText({ "80", "120", "0" }));
    EXPECT_EQ(ReadSettings(), std::string("2\0" "3\0" "1\xC3\xBF" "801200", 13));
    EXPECT_EQ(RunUntilQuit(), 0);
}

TEST_F(QuitTest, AfterOtherKeysTheStoredOpacityIsTheSliders)
{
    // Three "+" presses take 80 × 120 to 104 × 156. Two ";" presses take the slider from 100 to
    // 90, and that value is stored.
    WriteSettings(SettingsText({ "80", "120", "100" }));
    Window1& window = Open();
    for (const char* key : { "+", "+", "+", ";", ";" })
        window.Event_KeyDown(key);
    window.Event_KeyDown(fw::Chr(27));
    EXPECT_EQ(ReadSettings(), SettingsText({ "104", "156", "90" }));
}

TEST_F(QuitTest, AFailedSaveBeepsSaysSoAndStillQuits)
{
    // A regular file where the Preferences folder should be: nothing can be created in it.
    std::filesystem::remove_all(m_config);
    // Replacing the configuration folder with a regular file makes the save fail with "Not a
    // directory".
    std::ofstream(m_config) << "in the way";
    Window1& window = Open();
    fw::TestSeams::ClearFeedbackLog();
    ::testing::internal::CaptureStderr();
    window.Event_KeyDown(fw::Chr(27));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Tavorine: cannot save " + SettingsPath().native() + ": Not a directory\n")
        << "the message box names no file: stderr names it and the reason";
    const auto& log = fw::TestSeams::FeedbackLog();
    // The five entries include the beep at index 2 and the error message at index 3. The quit
    // still ends with status 0.
    ASSERT_EQ(log.size(), 5u);
    EXPECT_EQ(log[2].kind, Kind::Beep);
    EXPECT_EQ(log[3].message, fw::String("There was an error creating the file."));
    EXPECT_EQ(RunUntilQuit(), 0);
}

// Settings kept with the user's other dotfiles, linked into the configuration folder and
// readable by the user alone: the save goes to the linked file, which keeps its mode, and
// the link stays for the next start.
TEST_F(QuitTest, ALinkedPrivateSettingsFileIsSavedThroughTheLinkAndStaysPrivate)
{
    const std::filesystem::path kept = m_scratch / "dotfiles/Tavorine.plist";
    std::filesystem::create_directories(kept.parent_path());
    std::ofstream(kept, std::ios::binary) << SettingsText({ "160", "240", "50" });
    std::filesystem::permissions(kept, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The relative link resolves from the configuration folder into the dotfiles folder, so Open
    // reads 160 × 240 through it.
    std::filesystem::create_symlink("../dotfiles/Tavorine.plist", SettingsPath());
    Window1& window = Open();
    EXPECT_EQ(window.CANVAS_WIDTH, 160);
    window.Event_KeyDown("-");
    window.Event_KeyDown(fw::Chr(27));
    EXPECT_TRUE(std::filesystem::is_symlink(SettingsPath()));
    EXPECT_EQ(ReadSettings(), SettingsText({ "152", "228", "50" }));
    // After one "-" (160 → 152, 240 → 228), the linked file must still be readable by its owner
    // alone.
    EXPECT_EQ(std::filesystem::status(kept).permissions(), std::filesystem::perms(0600));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kept.parent_path()), {}), 1) << "no temporary left";
}

TEST_F(QuitTest, SavingReplacesTheFileAndLeavesNoTemporaryBehind)
{
    WriteSettings(SettingsText({ "160", "240", "50" }));
    // A second link to the settings file; after the save, only it and the settings file may remain
    // in the folder.
    std::filesystem::create_symlink(SettingsPath(), m_config / "link-to-settings");
    Window1& window = Open();
    window.Event_KeyDown("-");
    window.Event_KeyDown(fw::Chr(27));
    EXPECT_EQ(ReadSettings(), SettingsText({ "152", "228", "50" }));
    for (const auto& entry : std::filesystem::directory_iterator(m_config))
        EXPECT_TRUE(entry.path().filename() == "Tavorine.plist" || entry.path().filename() == "link-to-settings")
            << "no temporary file is left behind: " << entry.path();
}

}
}
