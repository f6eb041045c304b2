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

}
