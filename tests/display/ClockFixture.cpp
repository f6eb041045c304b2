/*
 * Gives each clock test the same starting state: UTC time, a local clock set to 29 February 2024
 * 09:05:07, an empty feedback log, message boxes answered with m_answer, and a scratch folder
 * named after the process id whose config folder serves as XDG_CONFIG_HOME. TearDown undoes the
 * responder, executable path and clock, and removes the scratch folder. Helpers move the settings
 * bytes, copy the resources without chosen files, fire the timer at a moment and count the
 * recorded feedback.
 */
#include "ClockFixture.h"

#include "framework/Clock.h"
#include "os/Carbon.h"

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace tavorine::test {

namespace fs = std::filesystem;

void ClockFixture::SetUp()
{
    // TZ is set before tzset so that local-time conversions follow UTC on any machine.
    setenv("TZ", "UTC", 1);
    tzset();
    m_scratch = fs::temp_directory_path() / ("tavorine-test-" + std::to_string(getpid()));
    // Clears a folder left by an earlier run with the same process id.
    fs::remove_all(m_scratch);
    m_config = m_scratch / "config";
    fs::create_directories(m_config);
    setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    os::RegisterCarbonLibrary();
    fw::Clock::SetLocal(2024, 2, 29, 9, 5, 7);
    fw::TestSeams::ClearFeedbackLog();
    fw::TestSeams::SetMsgBoxResponder([this](const fw::TestSeams::Feedback&) { return m_answer; });
}

void ClockFixture::TearDown()
{
    fw::TestSeams::SetMsgBoxResponder(nullptr);
    fw::TestSeams::SetExecutablePath(std::nullopt);
    fw::Clock::Reset();
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of TearDown.
    fs::remove_all(m_scratch, ignored);
}

void ClockFixture::WriteSettings(const std::string& bytes)
{
    std::ofstream(SettingsPath(), std::ios::binary) << bytes;
}

std::string ClockFixture::ReadSettings() const
{
    std::ifstream file(SettingsPath(), std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

fs::path ClockFixture::CopyResourcesWithout(std::initializer_list<std::string> missing)
{
    // The test executables live beside the clock's, so the real pictures are two folders up.
    fs::path real = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Resources";
    fs::path app = m_scratch / "app";
    fs::create_directories(app / "bin");
    fs::copy(real, app / "Resources");
    for (const auto& name : missing)
        fs::remove(app / "Resources" / name);
    // The executable sits in app/bin, so Resources lies one folder above bin, as in the layout
    // copied from.
    fw::TestSeams::SetExecutablePath(app / "bin" / "tavorine");
    return app / "Resources";
}

void ClockFixture::ShowMoment(Window1& window, int year, int month, int day, int hour, int minute, int second)
{
    fw::Clock::SetLocal(year, month, day, hour, minute, second);
    window.Timer1().FireForTest();
}

int ClockFixture::CountFeedback(fw::TestSeams::Feedback::Kind kind) const
{
    int count = 0;
    for (const auto& feedback : fw::TestSeams::FeedbackLog())
        count += feedback.kind == kind;
    return count;
}

std::vector<std::string> ClockFixture::Messages() const
{
    std::vector<std::string> messages;
    for (const auto& feedback : fw::TestSeams::FeedbackLog()) {
        if (feedback.kind == fw::TestSeams::Feedback::Kind::Message)
            messages.push_back(feedback.message.ToUtf8());
    }
    return messages;
}

int ShownPicture(const Window1& window, const fw::Canvas& cell)
{
    const auto& backdrop = cell.Backdrop();
    // -1 means no backdrop; -2 means a backdrop that is none of working pictures 0 to 11.
    if (!backdrop)
        return -1;
    for (int number = 0; number < 12; ++number) {
        if (window.WorkingPicture(number) == backdrop)
            return number;
    }
    return -2;
}

}
