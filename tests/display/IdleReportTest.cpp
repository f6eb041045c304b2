/*
 * Checks that each firing of Timer2 reports overall activity exactly once, while opening the
 * window and Timer1's display update report nothing. An observer set in SetUp collects the
 * activity codes in order, and TearDown removes it before the fixture closes the clock.
 */
#include "ClockFixture.h"

#include "framework/ToolkitEnvironment.h"
#include "os/ActivityReports.h"
#include "os/Carbon.h"

#include <cstdlib>
#include <vector>

namespace tavorine::test {
namespace {

// The reports that the clock makes, by activity code.
class IdleReportTest : public ClockFixture {
protected:
    void SetUp() override
    {
        ClockFixture::SetUp();
        // The reports must not reach the desktop of whoever runs the tests.
        fw::ToolkitEnvironment::SetSessionBusAddress(std::nullopt);
        unsetenv("XDG_RUNTIME_DIR");
        // The observer captures this test object, so it must be cleared before the object goes
        // away.
        os::SetActivityReportObserver([this](uint8_t activity) { m_reports.push_back(activity); });
    }

    void TearDown() override
    {
        // Removed first, so that nothing the base teardown does can reach the vector of a test
        // that is ending.
        os::SetActivityReportObserver(nullptr);
        ClockFixture::TearDown();
    }

    std::vector<uint8_t> m_reports;
};

TEST_F(IdleReportTest, EachActionOfTimer2MakesExactlyOneReportOfOverallActivity)
{
    Window1& window = Open();
    EXPECT_TRUE(m_reports.empty()) << "the opening reports nothing";

    for (size_t action = 1; action <= 3; ++action) {
        window.Timer2().FireForTest();
        // After the n-th firing the vector must hold exactly n copies of OverallAct, so an extra
        // or missing report fails at once.
        EXPECT_EQ(m_reports, std::vector<uint8_t>(action, os::OverallAct)) << "after Action " << action;
    }

    window.Timer1().FireForTest();
    EXPECT_EQ(m_reports.size(), 3u) << "the display update reports nothing";
}

}
}
