#include "ClockFixture.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <filesystem>

// Renders the real window at a set moment and reads from its pixels which picture each
// cell shows, comparing every cell with each of the pictures the clock could show there.
namespace tavorine::test {
namespace {

namespace fs = std::filesystem;

// The picture as the screen should show it in a cell of that size: scaled smoothly over
// the window's near-black.
QImage Expected(const QImage& picture, QSize size)
{
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(QColor(2, 0, 0));
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), picture);
    return expected;
}

double Difference(const QImage& a, const QImage& b)
{
    double total = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return total / (3.0 * a.width() * a.height());
}

class RenderTest : public ClockFixture {
protected:
    // The name of the picture file that the screen shows in the cell.
    std::string Recognise(const QImage& screen, const fw::Canvas& cell)
    {
        QImage shown = screen.copy(cell.Left(), cell.Top(), cell.Width(), cell.Height()).convertToFormat(QImage::Format_RGB32);
        std::string best;
        double bestDifference = 1e9, secondDifference = 1e9;
        for (const auto& [name, picture] : m_pictures) {
            double difference = Difference(shown, Expected(picture, shown.size()));
            if (difference < bestDifference) {
                secondDifference = bestDifference;
                bestDifference = difference;
                best = name;
            } else if (difference < secondDifference) {
                secondDifference = difference;
            }
        }
        EXPECT_LT(bestDifference, 2.0) << cell.Name().ToUtf8() << " matches " << best << " only loosely";
        EXPECT_GT(secondDifference, bestDifference + 2.0) << cell.Name().ToUtf8() << " is ambiguous";
        return best;
    }

    void LoadPictures()
    {
        fs::path resources = fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Resources";
        for (const char* name : { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "colon", "colon2", "period" })
            m_pictures.emplace_back(name, QImage(QString::fromStdString((resources / (std::string(name) + ".png")).string())));
    }

    std::vector<std::pair<std::string, QImage>> m_pictures;
};

TEST_F(RenderTest, EveryCellShowsThePictureOfItsDigitAtItsPlaceAndSize)
{
    LoadPictures();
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
