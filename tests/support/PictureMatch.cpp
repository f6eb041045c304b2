#include "support/PictureMatch.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>

namespace tavorine::test {

namespace {

// A pixel counts as a mark when one channel stands this far above the near-black; the
// dimmed separator's dots reach about 60 in red, the fading edge of the glow less.
constexpr int MarkThreshold = 40;
// How far, in pixels, a cell's place may lie from where its marks put it: the smooth
// scaling blurs the marks' edges by a pixel or so.
constexpr int Slack = 3;
// The mean difference per channel below which a cell shows a picture.
constexpr double CloseMatch = 2.0;

QImage OnBackground(const QImage& picture, QSize size)
{
    QImage expected(size, QImage::Format_RGB32);
    expected.fill(QColor(2, 0, 0));
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(QPoint(0, 0), size), picture);
    return expected;
}

// The mean difference per channel between the area of screen at origin and expected,
// both in Format_RGB32; the area must lie within screen.
double Difference(const QImage& screen, QPoint origin, const QImage& expected)
{
    double total = 0;
    for (int y = 0; y < expected.height(); ++y) {
        auto* shown = reinterpret_cast<const QRgb*>(screen.constScanLine(origin.y() + y)) + origin.x();
        auto* wanted = reinterpret_cast<const QRgb*>(expected.constScanLine(y));
        for (int x = 0; x < expected.width(); ++x) {
            QRgb p = shown[x], q = wanted[x];
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    }
    return total / (3.0 * expected.width() * expected.height());
}

bool Marked(QRgb pixel)
{
    return std::max({ std::abs(qRed(pixel) - 2), qGreen(pixel), qBlue(pixel) }) > MarkThreshold;
}

// The smallest rectangle within area that holds every mark there, or an empty one.
QRect MarksWithin(const QImage& image, const QRect& area)
{
    QRect marks;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (Marked(line[x]))
                marks |= QRect(x, y, 1, 1);
        }
    }
    return marks;
}

// The runs of marked entries, each as its first and last index.
std::vector<std::pair<int, int>> Runs(const std::vector<bool>& marked)
{
    std::vector<std::pair<int, int>> runs;
    for (int i = 0; i < static_cast<int>(marked.size()); ++i) {
        if (!marked[static_cast<size_t>(i)])
            continue;
        if (!runs.empty() && runs.back().second == i - 1)
            runs.back().second = i;
        else
            runs.emplace_back(i, i);
    }
    return runs;
}

}

std::vector<std::pair<std::string, QImage>> LoadClockPictures()
{
    // Test executables are built beside the clock's, two folders under the resources.
    auto resources = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "Resources";
    std::vector<std::pair<std::string, QImage>> pictures;
    for (const char* name : { "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "colon", "colon2", "period" })
        pictures.emplace_back(name, QImage(QString::fromStdString((resources / (std::string(name) + ".png")).string())));
    return pictures;
}

Match Recognise(const QImage& screen, const QRect& cell, const std::vector<std::pair<std::string, QImage>>& pictures)
{
    QImage shown = screen.copy(cell).convertToFormat(QImage::Format_RGB32);
    Match best { "", 1e9, 0 };
    double second = 1e9;
    for (const auto& [name, picture] : pictures) {
        double difference = Difference(shown, QPoint(0, 0), OnBackground(picture, cell.size()));
        if (difference < best.difference) {
            second = best.difference;
            best = { name, difference, 0 };
        } else if (difference < second) {
            second = difference;
        }
    }
    best.margin = second - best.difference;
    return best;
}

std::vector<Found> FindCells(const QImage& screen, const QRect& area, QSize cellSize, const std::vector<std::pair<std::string, QImage>>& pictures)
{
    struct Expected {
        const std::string& name;
        QImage image;
        QRect marks;
    };
    std::vector<Expected> expected;
    for (const auto& [name, picture] : pictures) {
        QImage image = OnBackground(picture, cellSize);
        QRect marks = MarksWithin(image, image.rect());
        if (!marks.isEmpty())
            expected.push_back({ name, image, marks });
    }

    QImage shown = screen.convertToFormat(QImage::Format_RGB32);
    QRect within = area & shown.rect();
    std::vector<bool> markedRows(static_cast<size_t>(within.height()));
    for (int y = 0; y < within.height(); ++y)
        markedRows[static_cast<size_t>(y)] = !MarksWithin(shown, QRect(within.left(), within.top() + y, within.width(), 1)).isEmpty();

    std::vector<Found> found;
    for (auto [firstRow, lastRow] : Runs(markedRows)) {
        QRect band(within.left(), within.top() + firstRow, within.width(), lastRow - firstRow + 1);
        std::vector<bool> markedColumns(static_cast<size_t>(band.width()));
        for (int x = 0; x < band.width(); ++x)
            markedColumns[static_cast<size_t>(x)] = !MarksWithin(shown, QRect(band.left() + x, band.top(), 1, band.height())).isEmpty();
        for (auto [firstColumn, lastColumn] : Runs(markedColumns)) {
            QRect patch = MarksWithin(shown, QRect(band.left() + firstColumn, band.top(), lastColumn - firstColumn + 1, band.height()));
            Found best { "", {}, 1e9 };
            for (const auto& candidate : expected) {
                if (std::abs(candidate.marks.width() - patch.width()) > Slack || std::abs(candidate.marks.height() - patch.height()) > Slack)
                    continue;
                QPoint guess = patch.topLeft() - candidate.marks.topLeft();
                for (int dy = -Slack; dy <= Slack; ++dy) {
                    for (int dx = -Slack; dx <= Slack; ++dx) {
                        QRect cell(guess + QPoint(dx, dy), cellSize);
                        if (!shown.rect().contains(cell))
                            continue;
                        double difference = Difference(shown, cell.topLeft(), candidate.image);
                        if (difference < best.difference)
                            best = { candidate.name, cell, difference };
                    }
                }
            }
            if (best.difference < CloseMatch)
                found.push_back(best);
        }
    }
    return found;
}

std::string Describe(const std::string& picture, const QRect& cell)
{
    std::ostringstream text;
    text << picture << " at " << cell.left() << "," << cell.top() << " " << cell.width() << "x" << cell.height();
    return text.str();
}

std::vector<std::string> SeenCells(const QImage& screen, QSize cellSize, const std::vector<std::pair<std::string, QImage>>& pictures)
{
    std::vector<std::string> seen;
    for (const auto& found : FindCells(screen, screen.rect(), cellSize, pictures))
        seen.push_back(Describe(found.name, found.cell));
    return seen;
}

}
