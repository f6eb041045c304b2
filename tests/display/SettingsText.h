#pragma once

#include <string>
#include <vector>

namespace tavorine::test {

// The settings file's bytes for the given values: their lengths separated by U+0000, then
// U+00FF, then the values back to back, all in UTF-8.
inline std::string SettingsText(const std::vector<std::string>& values)
{
    std::string header, body;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0)
            header += '\0';
        header += std::to_string(values[i].size());
        body += values[i];
    }
    return header + "\xC3\xBF" + body;
}

}
