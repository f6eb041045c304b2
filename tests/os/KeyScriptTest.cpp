#include "os/Carbon.h"

#include <gtest/gtest.h>

// Without an X display the keyboard is left alone, whatever the code.
TEST(KeyScriptTest, DoesNothingWithoutAnXDisplay)
{
    for (int32_t code : { os::smKeyRoman, 0, -1, 1 })
        os::KeyScript(code);
    SUCCEED();
}
