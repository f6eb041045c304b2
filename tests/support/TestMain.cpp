#include "framework/Runtime.h"
#include "framework/TestSeams.h"
#include "support/Offscreen.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>

#ifndef TAVORINE_TEST_SCREEN_WIDTH
#    define TAVORINE_TEST_SCREEN_WIDTH 1920
#    define TAVORINE_TEST_SCREEN_HEIGHT 1080
#endif

namespace {

// A binary may run all its tests in one process: each test starts with the framework's
// seams as a fresh process has them.
class SeamReset : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { fw::TestSeams::Reset(); }
};

}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new SeamReset);
    std::string screen = tavorine::test::UseOffscreenScreen(TAVORINE_TEST_SCREEN_WIDTH, TAVORINE_TEST_SCREEN_HEIGHT);
#ifdef TAVORINE_TEST_SCALE_FACTOR
    // The toolkit reads the scale factor once, when the application is made.
    setenv("QT_SCALE_FACTOR", TAVORINE_TEST_SCALE_FACTOR, 1);
#endif
    fw::RuntimeInit(argc, argv);
    std::remove(screen.c_str());
    int result = RUN_ALL_TESTS();
    fw::FinalizeFramework();
    fw::RuntimeExit();
    return result;
}
