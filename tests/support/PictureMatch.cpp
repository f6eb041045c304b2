#include "support/PictureMatch.h"

#include <QPainter>

#include <cmath>
#include <filesystem>

namespace tavorine::test {

namespace {

QImage OnBackground(const QImage& picture, QSize size)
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
        double difference = Difference(shown, OnBackground(picture, cell.size()));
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

}
