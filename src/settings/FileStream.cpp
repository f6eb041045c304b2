#include "settings/FileStream.h"

#include "framework/Exceptions.h"
#include "framework/Numbers.h"
#include "framework/TextFunctions.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

namespace {

constexpr char32_t FieldSeparator = U'\0';
constexpr char32_t HeaderTerminator = U'\u00FF';

// The count a header field stands for: Val of the field with its fraction dropped. A
// negative count would move the reading position backwards and let a small damaged file
// copy the same characters into value after value, so it counts as 0.
int64_t CountOfField(std::u32string_view field)
{
    // Empty fields are what a header of bare separators is made of; they need no Val.
    if (field.empty())
        return 0;
    int32_t count = fw::RuntimeCvtReal64ToSInt32(fw::Val(fw::String(std::u32string(field))));
    return std::max<int64_t>(count, 0);
}

}

FileStream::FileStream()
    : fileData(1)
{
}

int32_t FileStream::upperBound() const
{
    constexpr auto limit = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(std::min(fileData.size() - 1, limit));
}

void FileStream::close()
{
    fileData.resize(1);
}

void FileStream::fillBlanks(int32_t first, int32_t limit)
{
    int64_t wanted = static_cast<int64_t>(limit) - first;
    int64_t room = static_cast<int64_t>(MaxGrowIndex) - upperBound();
    int64_t added = std::min(wanted, room);
    if (added > 0)
        fileData.resize(fileData.size() + static_cast<size_t>(added));
}

fw::String* FileStream::elementToWrite(int32_t index)
{
    if (index < 0)
        return nullptr;
    int32_t bound = upperBound();
    if (index > bound) {
        if (index > MaxGrowIndex)
            return nullptr;
        fillBlanks(bound, index);
    }
    return &fileData[static_cast<size_t>(index)];
}

const fw::String* FileStream::elementToRead(int32_t index) const
{
    if (index < 0 || index > upperBound())
        return nullptr;
    return &fileData[static_cast<size_t>(index)];
}

void FileStream::writeString(int32_t index, const fw::String& value)
{
    if (auto* element = elementToWrite(index))
        *element = value;
}

void FileStream::writeInteger(int32_t index, int32_t value)
{
    writeString(index, fw::Str(value));
}

void FileStream::writeDouble(int32_t index, double value)
{
    writeString(index, fw::Str(value));
}

void FileStream::writeColor(int32_t index, fw::Color value)
{
    writeString(index, fw::Str(int32_t { value.red }) + "," + fw::Str(int32_t { value.green }) + "," + fw::Str(int32_t { value.blue }));
}

void FileStream::writeBoolean(int32_t index, bool value)
{
    writeString(index, value ? "1" : "0");
}

void FileStream::writeFolderItem(int32_t index, const std::shared_ptr<fw::FolderItem>& item)
{
    writeString(index, item ? item->AbsolutePath() : fw::String());
}

void FileStream::writeLocalFolderItem(int32_t index, const std::shared_ptr<fw::FolderItem>& item)
{
    // The text is worked out before the record grows, so that an exception leaves the
    // record as it was.
    fw::String text;
    if (item) {
        auto base = fw::GetFolderItem(fw::String(), 0);
        if (!base)
            throw fw::NilObjectException("The application's folder could not be found.");
        text = fw::Mid(item->AbsolutePath(), fw::SaturatingAdd(fw::Len(base->AbsolutePath()), 1));
    }
    writeString(index, text);
}

fw::String FileStream::readString(int32_t index) const
{
    const auto* element = elementToRead(index);
    return element ? *element : fw::String();
}

int32_t FileStream::readInteger(int32_t index) const
{
    const auto* element = elementToRead(index);
    return element ? fw::RuntimeCvtReal64ToSInt32(fw::Val(*element)) : 0;
}

double FileStream::readDouble(int32_t index) const
{
    const auto* element = elementToRead(index);
    return element ? fw::Val(*element) : 0.0;
}

fw::Color FileStream::readColor(int32_t index) const
{
    const auto* element = elementToRead(index);
    if (!element)
        return fw::RGB(0, 0, 0);
    auto component = [element](int32_t field) { return fw::RuntimeCvtReal64ToSInt32(fw::Val(fw::NthField(*element, ",", field))); };
    return fw::RGB(component(1), component(2), component(3));
}

bool FileStream::readBoolean(int32_t index) const
{
    const auto* element = elementToRead(index);
    return element && *element == fw::String("1");
}

std::shared_ptr<fw::FolderItem> FileStream::readFolderItem(int32_t index) const
{
    const auto* element = elementToRead(index);
    return element ? fw::GetFolderItem(*element, 0) : nullptr;
}

fw::String FileStream::formatData() const
{
    std::u32string header;
    std::u32string body;
    for (size_t i = 1; i < fileData.size(); ++i) {
        const auto& value = fileData[i].Characters();
        if (i > 1)
            header += FieldSeparator;
        for (char digit : std::to_string(value.size()))
            header += static_cast<char32_t>(digit);
        body += value;
    }
    header += HeaderTerminator;
    header += body;
    return fw::String(std::move(header));
}

void FileStream::parseData(const fw::String& text)
{
    // The new values are gathered apart and swapped in at the end, so that a text that
    // is one of this record's own elements stays intact while it is read.
    std::vector<fw::String> values;
    values.push_back(fileData[0]);
    const std::u32string_view characters = text.Characters();

    // The header ends at the first U+00FF; without one the whole text is header and the
    // body is empty. An empty header has no fields and gives no values.
    size_t terminator = characters.find(HeaderTerminator);
    std::u32string_view header = characters.substr(0, terminator);
    std::u32string_view body = terminator == std::u32string_view::npos ? std::u32string_view() : characters.substr(terminator + 1);

    if (!header.empty())
        values.reserve(static_cast<size_t>(std::count(header.begin(), header.end(), FieldSeparator)) + 2);

    // One pass over the header: each field gives the count of the next value, which is cut
    // from the body at a position that only moves forward and stops at the body's end.
    const auto bodySize = static_cast<int64_t>(body.size());
    int64_t position = 0;
    size_t fieldStart = 0;
    bool moreFields = !header.empty();
    while (moreFields) {
        size_t fieldEnd = header.find(FieldSeparator, fieldStart);
        moreFields = fieldEnd != std::u32string_view::npos;
        std::u32string_view field = header.substr(fieldStart, moreFields ? fieldEnd - fieldStart : std::u32string_view::npos);
        int64_t count = std::min(CountOfField(field), bodySize - position);
        values.emplace_back(std::u32string(body.substr(static_cast<size_t>(position), static_cast<size_t>(count))));
        position += count;
        fieldStart = fieldEnd + 1;
    }
    fileData = std::move(values);
}
