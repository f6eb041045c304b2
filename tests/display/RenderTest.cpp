#include "ClockFixture.h"
#include "support/PictureMatch.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>

// Renders the real window at a set moment and reads from its pixels which picture each
// cell shows and where each cell stands, comparing every cell with each of the pictures
// the clock could show there.
namespace tavorine::test {
namespace {

// The date row: ten cells of 24 x 36 at Top 20, 25 pixels apart from Left 30, so that one
// pixel stays free between neighbours.
QRect DateCell(int k)
{
    return QRect(30 + 25 * k, 20, 24, 36);
}

// The time row as designed, before the first update centres it: eight cells of 80 x 120
// at Top 140, 81 pixels apart from Left 10, except the last, which touches the seventh.
QRect DesignedTimeCell(int k)
{
    return QRect(k < 7 ? 10 + 81 * k : 10 + 81 * 6 + 80, 140, 80, 120);
}

class RenderTest : public ClockFixture {
protected:
    std::string Recognise(const QImage& screen, const fw::Canvas& cell)
    {
        Match match = tavorine::test::Recognise(screen, QRect(cell.Left(), cell.Top(), cell.Width(), cell.Height()), m_pictures);
        EXPECT_LT(match.difference, 2.0) << cell.Name().ToUtf8() << " matches " << match.name << " only loosely";
        EXPECT_GT(match.margin, 2.0) << cell.Name().ToUtf8() << " is ambiguous";
        return match.name;
    }

    // The cells of one size found on the screen, from its pixels alone.
    std::vector<std::string> Seen(const QImage& screen, QSize cellSize) { return SeenCells(screen, cellSize, m_pictures); }

    static std::vector<std::string> Row(const std::vector<std::string>& pictures, QRect (*place)(int))
    {
        std::vector<std::string> row;
        for (size_t k = 0; k < pictures.size(); ++k)
            row.push_back(Describe(pictures[k], place(static_cast<int>(k))));
        return row;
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

    // Found from the pixels: the grown time row stands centred with its cells touching,
    // and the date row where it was designed.
    auto centredTimeCell = [](int k) { return QRect(960 - 4 * 96 + 96 * k, 540 - 72, 96, 144); };
    EXPECT_EQ(Seen(screen, QSize(96, 144)), Row({ "2", "3", "colon", "5", "9", "colon2", "5", "8" }, centredTimeCell));
    EXPECT_EQ(Seen(screen, QSize(24, 36)), Row({ "2", "0", "2", "4", "period", "0", "2", "period", "2", "9" }, &DateCell));
}

TEST_F(RenderTest, BeforeTheFirstUpdateEveryCellIsSeenAtItsDesignedPlace)
{
    Window1& window = Open();
    // Until the first update only the separators and the periods show a picture. Each
    // blank cell is given the digit that ends its own number, so that every cell can be
    // seen where it stands; giving a picture moves no cell.
    for (int number = 1; number <= 18; ++number) {
        auto& cell = window.Control<fw::Canvas>(fw::String(("Canvas" + std::to_string(number)).c_str()));
        if (!cell.Backdrop())
            cell.SetBackdrop(window.WorkingPicture(number % 10));
    }
    ASSERT_EQ(ShownPicture(window, window.Canvas3()), -2) << "no update has run: the separator shows its design picture";
    QImage screen = window.Widget()->grab().toImage();

    EXPECT_EQ(Seen(screen, QSize(80, 120)), Row({ "1", "2", "colon2", "4", "5", "colon2", "7", "8" }, &DesignedTimeCell));
    EXPECT_EQ(Seen(screen, QSize(24, 36)), Row({ "9", "0", "1", "2", "period", "4", "5", "period", "7", "8" }, &DateCell));
    EXPECT_EQ(ShownPicture(window, window.Canvas3()), -2) << "the screen was read before any update";
}

}
}
