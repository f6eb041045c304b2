/*
 * Checks the registry that maps a library name and a function name to a function pointer, and the
 * exception raised for a function that cannot be found. A lookup needs both names to match
 * exactly, with case counting. Registering the same pair again replaces its pointer. Unregistering
 * one pair leaves the same function name under another library in place. The exception must carry
 * both names unchanged, including UTF-8, in its accessors and in its message.
 */
#include "framework/Exceptions.h"
#include "framework/Library.h"

#include <gtest/gtest.h>

#include <string>

using namespace fw;

namespace {

// Two functions with different bodies, so that the linker cannot fold them into one.
int calls = 0;
void First() { calls += 1; }
void Second() { calls += 2; }

TEST(LibraryTest, LooksUpByLibraryAndName)
{
    RegisterLibraryFunction("Carbon", "SetWindowAlpha", &First);
    RegisterLibraryFunction("Other", "SetWindowAlpha", &Second);
    EXPECT_EQ(LoadFunctionPointerFromLibrary("SetWindowAlpha", "Carbon"), &First);
    EXPECT_EQ(LoadFunctionPointerFromLibrary("SetWindowAlpha", "Other"), &Second);
    // The lookup is case-sensitive, so a name that differs only in case finds nothing rather than
    // a close match.
    EXPECT_EQ(LoadFunctionPointerFromLibrary("setwindowalpha", "Carbon"), nullptr);
    EXPECT_EQ(LoadFunctionPointerFromLibrary("KeyScript", "Carbon"), nullptr);
    EXPECT_EQ(LoadFunctionPointerFromLibrary("SetWindowAlpha", "Missing"), nullptr);

    // Registering a pair that already exists overwrites its pointer rather than failing or keeping
    // the first one.
    RegisterLibraryFunction("Carbon", "SetWindowAlpha", &Second);
    EXPECT_EQ(LoadFunctionPointerFromLibrary("SetWindowAlpha", "Carbon"), &Second);

    UnregisterLibraryFunction("Carbon", "SetWindowAlpha");
    EXPECT_EQ(LoadFunctionPointerFromLibrary("SetWindowAlpha", "Carbon"), nullptr);
    EXPECT_EQ(LoadFunctionPointerFromLibrary("SetWindowAlpha", "Other"), &Second);
}

TEST(LibraryTest, MissingFunctionRaisesNamingBoth)
{
    try {
        RuntimeRaiseFunctionNotFoundException("SetWindowAlpha", "Carbon \u00E9");
        FAIL() << "nothing was raised";
    } catch (const FunctionNotFoundException& exception) {
        EXPECT_EQ(exception.Function(), "SetWindowAlpha");
        EXPECT_EQ(exception.Library(), "Carbon \xC3\xA9");
        std::string message = exception.what();
        EXPECT_NE(message.find("SetWindowAlpha"), std::string::npos) << message;
        EXPECT_NE(message.find("Carbon \xC3\xA9"), std::string::npos) << message;
        EXPECT_STREQ(exception.ClassName(), "FunctionNotFoundException");
    }
}

}
