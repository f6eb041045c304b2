/*
 * Checks how the slider's value reaches the window's alpha through the Carbon library's
 * SetWindowAlpha. Some tests replace that function with a recorder, and others use the real one
 * and read the widget's opacity. The last test shows that the function is looked up at each
 * change, so unregistering it makes the next change raise.
 */
#include "ClockFixture.h"
#include "SettingsText.h"

#include "framework/Exceptions.h"
#include "framework/Library.h"

#include <QWidget>

namespace tavorine::test {
namespace {

// Kept at namespace scope because RecordAlpha is registered as a plain function pointer and cannot
// capture anything.
std::vector<float> givenAlphas;

int32_t RecordAlpha(fw::WindowHandle, float alpha)
{
    givenAlphas.push_back(alpha);
    return 0;
}

class OpacityTest : public ClockFixture {
protected:
    void UseRecordingSetWindowAlpha()
    {
        givenAlphas.clear();
        // Registered after Open, so only the changes made by the test are recorded.
        fw::RegisterLibraryFunction("Carbon", "SetWindowAlpha", reinterpret_cast<fw::FunctionPointer>(&RecordAlpha));
    }
};

TEST_F(OpacityTest, SliderValueBecomesTheWindowsAlphaNeverBelowATenth)
{
    Window1& window = Open();
    UseRecordingSetWindowAlpha();
    // The alpha is the slider's value divided by 100, with 0.1 as a floor: 5 and 0 both give 0.1.
    const std::pair<int32_t, float> cases[] = { { 50, 0.5f }, { 100, 1.0f }, { 10, 0.1f }, { 37, 0.37f }, { 5, 0.1f }, { 0, 0.1f } };
    for (const auto& [value, alpha] : cases) {
        givenAlphas.clear();
        window.Slider1().SetValue(value);
        ASSERT_EQ(givenAlphas.size(), 1u) << value;
        EXPECT_EQ(givenAlphas[0], alpha) << value;
    }
}

TEST_F(OpacityTest, TheRealCallSetsTheWindowsOpacity)
{
    Window1& window = Open();
    window.Event_KeyDown(";");
    window.Event_KeyDown(";");
    // Two ";" presses take the slider from 100 to 95 to 90, giving 0.9 within a tolerance of one
    // in 255.
    EXPECT_NEAR(window.Widget()->windowOpacity(), 0.9, 1.0 / 255);
}

TEST_F(OpacityTest, StoredOpacityReachesTheWindowAtOpening)
{
    WriteSettings(SettingsText({ "80", "120", "50" }));
    Window1& window = Open();
    EXPECT_NEAR(window.Widget()->windowOpacity(), 0.5, 1.0 / 255);
}

TEST_F(OpacityTest, SetWindowAlphaIsLookedUpAtEveryChange)
{
    Window1& window = Open();
    UseRecordingSetWindowAlpha();
    window.Event_KeyDown(";");
    EXPECT_EQ(givenAlphas.size(), 1u);

    // The next change must raise FunctionNotFoundException, naming both the function and the
    // library, and the recorder must not be called again.
    fw::UnregisterLibraryFunction("Carbon", "SetWindowAlpha");
    try {
        window.Event_KeyDown(";");
        FAIL() << "a missing SetWindowAlpha must raise";
    } catch (const fw::FunctionNotFoundException& error) {
        EXPECT_EQ(error.Function(), "SetWindowAlpha");
        EXPECT_EQ(error.Library(), "Carbon");
    }
    EXPECT_EQ(givenAlphas.size(), 1u);
}

}
}
