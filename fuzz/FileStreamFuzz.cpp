#include "settings/FileStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Reads the record's values 1 to n, which the public readers cannot count.
class RecordValues : public FileStream {
public:
    explicit RecordValues(const fw::String& text) { parseData(text); }
    const std::vector<fw::String>& Values() const { return fileData; }
};

void Fail(const char* what)
{
    std::fprintf(stderr, "FileStreamFuzz: %s\n", what);
    std::abort();
}

}

// Whatever text a settings file holds, the record read from it must survive its own
// text form unchanged: written out and read back, and written out again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RecordValues first(fw::String::FromFileBytes(std::string_view(reinterpret_cast<const char*>(data), size)));
    const fw::String text = first.formatData();

    const RecordValues second(text);
    if (second.Values() != first.Values())
        Fail("values changed when the text form was read back");
    if (second.formatData() != text)
        Fail("the text form changed when written a second time");

    // The settings file carries the text in the bytes of String::ToFileBytes, which keep
    // bytes that are not UTF-8 as they are.
    const RecordValues fromFile(fw::String::FromFileBytes(text.ToFileBytes()));
    if (fromFile.Values() != first.Values())
        Fail("values changed on the way through the file's bytes");

    // The readers convert whatever a damaged file gave; they must not trip either.
    for (int32_t index = -1; index <= 4; ++index) {
        (void)first.readInteger(index);
        (void)first.readDouble(index);
        (void)first.readColor(index);
        (void)first.readBoolean(index);
    }
    return 0;
}
