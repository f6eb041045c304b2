/*
 * Checks the picture loaders png0 to pngPeriod and the pictures the window builds from them. Each
 * loaded file is cached and shared. A failed load returns null and names the file and the reason
 * on standard error, and a failed load is not cached. The window takes its separator and period
 * backdrops from the loaders and builds twelve working pictures, which stop at the first missing
 * digit. CopyResourcesWithout gives each test its own copy of the pictures, which the test may
 * damage.
 */
#include "ClockFixture.h"

#include "display/Pictures.h"
#include "framework/Exceptions.h"
#include "framework/Runtime.h"

#include <QImage>
#include <filesystem>
#include <fstream>

namespace tavorine::test {
namespace {

namespace fs = std::filesystem;
using PicturesTest = ClockFixture;

// True when every pixel has alpha 0; an image with no pixels also counts as blank.
bool IsBlank(const fw::Picture& picture)
{
    const QImage& image = picture.Image();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) != 0)
                return false;
        }
    }
    return true;
}

TEST_F(PicturesTest, EachFileIsReadOnceAndTheLoadedPictureIsShared)
{
    fs::path resources = CopyResourcesWithout({});
    auto first = png3();
    ASSERT_TRUE(first);
    // With the file gone, a second read would fail: the loader must answer from its cache.
    fs::remove(resources / "3.png");
    EXPECT_EQ(png3(), first);
    EXPECT_EQ(png3(), first);
}

TEST_F(PicturesTest, StartingBackdropsAreTheLoadersOwnPictures)
{
    Window1& window = Open();
    EXPECT_EQ(window.Canvas3().Backdrop(), pngColon2());
    EXPECT_EQ(window.Canvas6().Backdrop(), pngColon2());
    EXPECT_EQ(window.Canvas13().Backdrop(), pngPeriod());
    EXPECT_EQ(window.Canvas16().Backdrop(), pngPeriod());
    for (const char* name : { "Canvas1", "Canvas2", "Canvas4", "Canvas5", "Canvas7", "Canvas8", "Canvas9", "Canvas10",
             "Canvas11", "Canvas12", "Canvas14", "Canvas15", "Canvas17", "Canvas18" })
        EXPECT_FALSE(window.Control<fw::Canvas>(name).Backdrop()) << name << " shows nothing before the first update";
}

TEST_F(PicturesTest, WorkingPicturesAreCopiesOfTheirSourcesAtTheSourcesSize)
{
    Window1& window = Open();
    // The order matches the working-picture numbers: digits 0 to 9, then colon as 10 and colon2 as
    // 11.
    std::shared_ptr<fw::Picture> sources[] = { png0(), png1(), png2(), png3(), png4(), png5(), png6(), png7(), png8(), png9(), pngColon(), pngColon2() };
    for (int number = 0; number < 12; ++number) {
        const auto& working = window.WorkingPicture(number);
        ASSERT_TRUE(working);
        EXPECT_NE(working, sources[number]) << "a working picture is a new picture";
        // The source is converted to the working picture's format first, so only the pixels are
        // compared, not how they are stored.
        EXPECT_EQ(working->Image(), sources[number]->Image().convertToFormat(working->Image().format())) << number;
    }
}

TEST_F(PicturesTest, AMissingDigitLeavesTheEarlierWorkingPicturesBlankAndTheRestNil)
{
    fs::path resources = CopyResourcesWithout({ "7.png" });
    EXPECT_FALSE(png7());
    // Opening raises NilObjectException, yet the window was already created and can still be
    // fetched by its class name.
    EXPECT_THROW(Open(), fw::NilObjectException);
    auto* window = static_cast<Window1*>(fw::GetImplicitWindow(Window1::ClassName));
    ASSERT_NE(window, nullptr);
    // The digits before 7 each get a blank working picture, while 7 and every number after it stay
    // null.
    for (int number = 0; number < 7; ++number) {
        ASSERT_TRUE(window->WorkingPicture(number)) << number;
        EXPECT_TRUE(IsBlank(*window->WorkingPicture(number))) << number;
    }
    for (int number = 7; number < 12; ++number)
        EXPECT_FALSE(window->WorkingPicture(number)) << number;

    // The loader looks for the file again at every call until it is there.
    fs::copy(resources / "8.png", resources / "7.png");
    EXPECT_TRUE(png7());
}

TEST_F(PicturesTest, AFileThatIsNoPictureCountsAsMissing)
{
    fs::path resources = CopyResourcesWithout({ "5.png" });
    std::ofstream(resources / "5.png") << "not a picture";
    EXPECT_FALSE(png5());
}

// The error of a missing picture names no file; standard error names it and the reason,
// once for each load that fails.
TEST_F(PicturesTest, EachFailedLoadNamesTheFileAndTheReasonOnStandardError)
{
    fs::path resources = CopyResourcesWithout({ "7.png", "5.png" });
    std::ofstream(resources / "5.png") << "not a picture";
    // Each case pairs a loader with its file name and the reason expected on standard error.
    const struct {
        std::shared_ptr<fw::Picture> (*loader)();
        const char* file;
        const char* reason;
    } cases[] = {
        { png7, "7.png", "No such file or directory" },
        { png5, "5.png", "Unsupported image format" },
    };
    for (const auto& c : cases) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(c.loader()) << c.file;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Tavorine: cannot load the picture " + (resources / c.file).native() + ": " + c.reason + "\n");
    }
}

TEST_F(PicturesTest, WithoutAResourcesFolderTheWindowIsBuiltEmptyAndOpeningFails)
{
    fs::path resources = CopyResourcesWithout({});
    fs::remove_all(resources);
    EXPECT_FALSE(pngColon2());
    // Without any resources the window's controls are still created, but the separator and period
    // backdrops and the working pictures stay empty, and opening raises.
    EXPECT_THROW(Open(), fw::NilObjectException);
    auto* window = static_cast<Window1*>(fw::GetImplicitWindow(Window1::ClassName));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->ControlCount(), 22u);
    EXPECT_FALSE(window->Canvas3().Backdrop());
    EXPECT_FALSE(window->Canvas13().Backdrop());
    EXPECT_FALSE(window->WorkingPicture(0));
}

}
}
