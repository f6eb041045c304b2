#pragma once

#include "display/Window1.h"
#include "framework/String.h"
#include "framework/TestSeams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tavorine::test {

// A clock opened in a fresh configuration folder, at a fixed moment in UTC, with message
// boxes answered by the test. Each test runs in its own process, so the window and the
// pictures' caches start anew every time.
class ClockFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the settings file with the given bytes before the clock opens.
    void WriteSettings(const std::string& bytes);
    std::string ReadSettings() const;
    std::filesystem::path SettingsPath() const { return m_config / "Tavorine.plist"; }

    // Gives the clock its own copy of the pictures, without the named files, so that a test
    // may remove or damage them.
    std::filesystem::path CopyResourcesWithout(std::initializer_list<std::string> missing);

    Window1& Open() { return Window1::Instance(); }
    // Sets the clock to a moment and runs one display update.
    void ShowMoment(Window1&, int year, int month, int day, int hour, int minute, int second);

    // Answers the next message boxes with this button.
    void AnswerMessagesWith(int32_t button) { m_answer = button; }
    int CountFeedback(fw::TestSeams::Feedback::Kind kind) const;
    std::vector<std::string> Messages() const;

    std::filesystem::path m_scratch;
    std::filesystem::path m_config;
    int32_t m_answer { 1 };
};

// The working picture that a cell shows, as its number (0 to 11), or -1 for none and -2
// for a picture that is not a working picture.
int ShownPicture(const Window1&, const fw::Canvas&);

}
