/*
 * Checks the program's start-up against the framework. It covers which classes Startup::Initialize
 * adds and in what order, and that Startup::Startup registers the text file type before the
 * application object is created and opens the single window after it. It also checks that an
 * exception escaping Startup::Main is shown while Startup::Finalize still releases the file type
 * and the window, and that a quit requested before Main ends the loop with status 0.
 */
#include "ClockFixture.h"

#include "display/App.h"
#include "display/FileTypes.h"
#include "display/Startup.h"
#include "framework/FileType.h"
#include "framework/Runtime.h"
#include "framework/System.h"

#include <filesystem>
#include <string>
#include <vector>

namespace tavorine::test {
namespace {

using StartupTest = ClockFixture;

TEST_F(StartupTest, ClassesAreRegisteredAfterTheFrameworksInTheirOrder)
{
    // The count taken before Initialize marks where the program's own registrations begin, so the
    // slice below holds only what Initialize added, in its order.
    size_t frameworkClasses = fw::RegisteredClasses().size();
    ASSERT_GT(frameworkClasses, 0u) << "the framework registers its own classes first";
    Startup::Initialize();
    std::vector<std::string> own(fw::RegisteredClasses().begin() + static_cast<long>(frameworkClasses), fw::RegisteredClasses().end());
    EXPECT_EQ(own, (std::vector<std::string> { "App", "Window1.Window1", "Window1.Timer1", "Window1.Timer2", "FileStream" }));
}

TEST_F(StartupTest, StartupRegistersTheFileTypeAndTheApplicationThenOpensTheOneWindow)
{
    // What is in place at two moments: when the application object is created, and while
    // the window opens. A folder where the settings file belongs makes the opening tell
    // the user that it cannot load it, which is the moment seen inside the opening.
    std::vector<std::string> seen;
    // Each call records the registered file type names, or "none", and whether the framework's
    // application object exists yet; the observer and the box responder below call it at their
    // moments.
    auto note = [&seen](const std::string& moment) {
        std::string types;
        for (const auto& name : fw::FileType::Registered())
            types += " " + name.ToUtf8();
        seen.push_back(moment + ": file types" + (types.empty() ? " none" : types) + ", application " + (fw::App() ? "registered" : "none"));
    };
    fw::TestSeams::SetApplicationObserver([&note] { note("application created"); });
    fw::TestSeams::SetMsgBoxResponder([&note](const fw::TestSeams::Feedback&) { note("window opening"); return 1; });
    // A folder in the settings file's place makes the load fail, so a box is shown during the
    // window's opening, and that box is when the responder takes its snapshot.
    std::filesystem::create_directory(SettingsPath());

    fw::RunFrameworkInitialization(&Startup::Startup);
    // Both hooks capture locals of this test, so they are replaced before it ends; the plain
    // responder still answers 1.
    fw::TestSeams::SetApplicationObserver(nullptr);
    fw::TestSeams::SetMsgBoxResponder([](const fw::TestSeams::Feedback&) { return 1; });
    EXPECT_EQ(seen, (std::vector<std::string> {
                        "application created: file types text, application none",
                        "window opening: file types text, application registered",
                    }));
    EXPECT_EQ(Messages(), std::vector<std::string> { "There was an error loading the file." });
    ASSERT_TRUE(FileTypes::pText);
    EXPECT_EQ(FileTypes::pText->Name(), fw::String("text"));
    EXPECT_EQ(FileTypes::pText->MacType(), fw::String("TEXT"));
    EXPECT_EQ(FileTypes::pText->MacCreator(), fw::String("ttxt"));
    EXPECT_TRUE(FileTypes::pText->Extensions().IsEmpty());
    EXPECT_EQ(fw::FileType::Registered(), std::vector<fw::String> { "text" });
    EXPECT_NE(dynamic_cast<App*>(fw::App()), nullptr);

    auto* window = fw::GetImplicitWindow(Window1::ClassName);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(fw::Cursors::Hidden()) << "the window has opened";
    EXPECT_EQ(&Window1::Instance(), window) << "every later request gives the same window";
    EXPECT_EQ(&Window1::Instance(), window);

    // A second run of the same routine must leave the first window in place.
    fw::RunFrameworkInitialization(&Startup::Startup);
    EXPECT_EQ(fw::GetImplicitWindow(Window1::ClassName), window) << "the start-up routine runs once";
}

TEST_F(StartupTest, AnEscapedExceptionIsShownAndFinalisationStillRuns)
{
    // Without pictures the window's opening fails with NilObjectException.
    std::filesystem::remove_all(CopyResourcesWithout({}));
    // Main catches the exception from the window's opening and shows it as one box whose text
    // names its class; the file type registered before it stays.
    Startup::Main();
    auto messages = Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("NilObjectException"), std::string::npos) << messages[0];
    ASSERT_TRUE(FileTypes::pText);

    // After Finalize the file type is released and unregistered, no window is left, and
    // RuntimeExit is nonzero because Main ended through the exception.
    Startup::Finalize();
    EXPECT_FALSE(FileTypes::pText);
    EXPECT_TRUE(fw::FileType::Registered().empty()) << "releasing the file type withdraws its registration";
    EXPECT_EQ(fw::GetImplicitWindow(Window1::ClassName), nullptr);
    EXPECT_NE(fw::RuntimeExit(), 0);
}

TEST_F(StartupTest, QuitEndsTheEventLoopWithItsStatus)
{
    // Quit(0) comes before Main, so the loop that Main runs ends at once with status 0 and no box
    // is shown.
    fw::RunFrameworkInitialization(&Startup::Startup);
    fw::Quit(0);
    Startup::Main();
    Startup::Finalize();
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(fw::RuntimeExit(), 0);
}

}
}
