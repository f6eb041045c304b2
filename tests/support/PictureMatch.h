#pragma once

#include <QImage>
#include <QRect>

#include <string>
#include <utility>
#include <vector>

namespace tavorine::test {

// The clock's thirteen pictures, read from the build's resources folder, by name ("0" to
// "9", "colon", "colon2", "period").
std::vector<std::pair<std::string, QImage>> LoadClockPictures();

// Which picture a cell of the screen shows, judged against each picture scaled smoothly
// to the cell over the window's near-black. difference and margin give the mean
// difference per channel (0 to 255) of the best match and the gap to the next best.
struct Match {
    std::string name;
    double difference { 0 };
    double margin { 0 };
};
Match Recognise(const QImage& screen, const QRect& cell, const std::vector<std::pair<std::string, QImage>>& pictures);

// A picture found on the screen and the cell that it fills.
struct Found {
    std::string name;
    QRect cell;
    double difference { 0 };
};

// Finds, from the pixels alone, every cell of the given size within area that shows one of
// the pictures, in reading order. Each patch of marks on the near-black (a run of rows with
// marks, split into runs of columns with marks) is matched against the pictures whose own
// marks have the patch's extent at that size, at every place within a few pixels of where
// the marks put the cell; the closest match wins. A patch that matches no picture closely
// (text, or a cell of another size) is left out, so a test compares the whole list.
std::vector<Found> FindCells(const QImage& screen, const QRect& area, QSize cellSize, const std::vector<std::pair<std::string, QImage>>& pictures);

// "2 at 30,20 24x36": a picture and its cell, as the tests compare found cells with expected ones.
std::string Describe(const std::string& picture, const QRect& cell);
// The cells of one size that FindCells finds on the whole screen, each described so.
std::vector<std::string> SeenCells(const QImage& screen, QSize cellSize, const std::vector<std::pair<std::string, QImage>>& pictures);

}
