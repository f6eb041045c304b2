/*
 * Checks os::SetWindowAlpha on a constructed fw::Window: the alpha it sets as opacity, how it
 * clamps values out of range, the codes it returns for a null handle or NaN, and how it is found
 * by name once the Carbon library is registered.
 */
#include "os/Carbon.h"

#include "framework/Library.h"
#include "framework/Window.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <limits>

namespace {

// The toolkit keeps a window's opacity in steps of 1/255.
constexpr double opacityStep = 1.0 / 255;

class ShownWindow : public testing::Test {
protected:
    void SetUp() override { m_window.Constructor(); }

    double Opacity() const { return m_window.Widget()->windowOpacity(); }

    fw::Window m_window;
};

struct AlphaCase {
    float alpha;
    double opacity;
};

class SetWindowAlphaTest : public ShownWindow, public testing::WithParamInterface<AlphaCase> { };

}

TEST_P(SetWindowAlphaTest, GivesTheWindowThatOpacity)
{
    EXPECT_EQ(os::SetWindowAlpha(m_window.Handle(), GetParam().alpha), 0);
    EXPECT_NEAR(Opacity(), GetParam().opacity, opacityStep);
}

// Values above 1 and below 0 are expected to end at 1 and 0; each comparison allows one toolkit
// opacity step.
INSTANTIATE_TEST_SUITE_P(Alphas, SetWindowAlphaTest,
    testing::Values(AlphaCase { 0.5f, 0.5 }, AlphaCase { 0.1f, 0.1 }, AlphaCase { 0.37f, 0.37 }, AlphaCase { 0.0f, 0.0 },
        AlphaCase { 1.0f, 1.0 }, AlphaCase { 1.5f, 1.0 }, AlphaCase { -0.25f, 0.0 }));

TEST_F(ShownWindow, AHandleOfAWidgetInsideTheWindowSetsTheWindowsOpacity)
{
    // The window's widget owns the child and deletes it; the call goes through the child's handle.
    auto* inner = new QWidget(m_window.Widget());
    EXPECT_EQ(os::SetWindowAlpha(inner, 0.5f), 0);
    EXPECT_NEAR(Opacity(), 0.5, opacityStep);
}

TEST_F(ShownWindow, RefusesANullHandleAndNaN)
{
    // Setting 0.5 first lets the last check show that the refused calls left the opacity
    // unchanged.
    ASSERT_EQ(os::SetWindowAlpha(m_window.Handle(), 0.5f), 0);

    EXPECT_EQ(os::SetWindowAlpha(nullptr, 0.2f), -5600);
    EXPECT_EQ(os::SetWindowAlpha(m_window.Handle(), std::numeric_limits<float>::quiet_NaN()), -50);
    EXPECT_NEAR(Opacity(), 0.5, opacityStep);
}

TEST_F(ShownWindow, CarbonLibraryHoldsTheCallsByName)
{
    os::RegisterCarbonLibrary();

    EXPECT_EQ(fw::LoadFunctionPointerFromLibrary("KeyScript", "Carbon"), reinterpret_cast<fw::FunctionPointer>(&os::KeyScript));
    EXPECT_EQ(fw::LoadFunctionPointerFromLibrary("UpdateSystemActivity", "Carbon"),
        reinterpret_cast<fw::FunctionPointer>(&os::UpdateSystemActivity));
    fw::FunctionPointer found = fw::LoadFunctionPointerFromLibrary("SetWindowAlpha", "Carbon");
    ASSERT_NE(found, nullptr);
    auto setWindowAlpha = reinterpret_cast<decltype(&os::SetWindowAlpha)>(found);
    EXPECT_EQ(setWindowAlpha(m_window.Handle(), 0.5f), 0);
    EXPECT_NEAR(Opacity(), 0.5, opacityStep);

    // A name the library does not hold, or a name asked of another library, gives null.
    EXPECT_EQ(fw::LoadFunctionPointerFromLibrary("GetWindowAlpha", "Carbon"), nullptr);
    EXPECT_EQ(fw::LoadFunctionPointerFromLibrary("SetWindowAlpha", "CoreGraphics"), nullptr);
}
