#pragma once

#include "settings/FileStream.h"

#include <string>
#include <vector>

namespace tavorine::test {

// Opens the record's protected parts to the tests: its upper bound, its raw elements and
// its gap filling.
class FileStreamProbe : public FileStream {
public:
    using FileStream::fillBlanks;

    size_t UpperBound() const { return fileData.size() - 1; }
    const fw::String& Element(size_t index) const { return fileData.at(index); }

    // The values 1 to n as raw characters, which print readably when a test fails.
    std::vector<std::u32string> Values() const
    {
        std::vector<std::u32string> values;
        for (size_t i = 1; i < fileData.size(); ++i)
            values.push_back(fileData[i].Characters());
        return values;
    }
};

}
