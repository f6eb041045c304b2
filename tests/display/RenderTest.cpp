#include "ClockFixture.h"
#include "support/PictureMatch.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

// Renders the real window at a set moment and reads from its pixels which picture each
// cell shows, comparing every cell with each of the pictures the clock could show there.
namespace tavorine::test {
namespace {

class RenderTest : public ClockFixture {
protected:
    std::string Recognise(const QImage& screen, const fw::Canvas& cell)
    {
        Match match = tavorine::test::Recognise(screen, QRect(cell.Left(), cell.Top(), cell.Width(), cell.Height()), m_pictures);
        EXPECT_LT(match.difference, 2.0) << cell.Name().ToUtf8() << " matches " << match.name << " only loosely";
        EXPECT_GT(match.margin, 2.0) << cell.Name().ToUtf8() << " is ambiguous";
        return match.name;
    }

    std::vector<std::pair<std::string, QImage>> m_pictures = LoadClockPictures();
};

TEST_F(RenderTest, EveryCellShowsThePictureOfItsDigitAtItsPlaceAndSize)
{
    Window1& window = Open();
    window.Event_KeyDown("+");
    window.Event_KeyDown("+");
    ShowMoment(window, 2024, 2, 29, 23, 59, 58);
    QCoreApplication::processEvents();
    QImage screen = window.Widget()->grab().toImage();
    ASSERT_EQ(screen.size(), QSize(1920, 1080));

    const std::pair<const char*, const char*> cells[] = {
        { "Canvas1", "2" }, { "Canvas2", "3" }, { "Canvas3", "colon" }, { "Canvas4", "5" }, { "Canvas5", "9" },
        { "Canvas6", "colon2" }, { "Canvas7", "5" }, { "Canvas8", "8" },
        { "Canvas9", "2" }, { "Canvas10", "0" }, { "Canvas11", "2" }, { "Canvas12", "4" }, { "Canvas13", "period" },
        { "Canvas14", "0" }, { "Canvas15", "2" }, { "Canvas16", "period" }, { "Canvas17", "2" }, { "Canvas18", "9" },
    };
    for (const auto& [name, picture] : cells) {
        const auto& cell = window.Control<fw::Canvas>(name);
        EXPECT_EQ(Recognise(screen, cell), picture) << name;
    }
    EXPECT_EQ(window.Canvas1().Width(), 96);
    EXPECT_EQ(window.Canvas1().Left(), 960 - 4 * 96);
    EXPECT_EQ(window.Canvas1().Top(), 540 - 72);
}

}
}
