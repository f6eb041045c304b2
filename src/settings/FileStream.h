#pragma once

#include "framework/Color.h"
#include "framework/FolderItem.h"
#include "framework/String.h"

#include <cstdint>
#include <memory>
#include <vector>

// The settings record: an ordered list of text values addressed by index from 1, with
// typed writers and readers and a length-prefixed text form by which the whole record is
// saved and restored. Despite its name it touches no file; the caller moves the text.
//
// The text form, exactly as other copies of the program read it: for each value i from
// 1 to n its length in characters as decimal digits, the lengths separated by one U+0000
// each; one U+00FF; then the values back to back. ("80", "120", "100") is
// "2\0" "3\0" "3" U+00FF "80120100", 15 bytes in UTF-8. No values give U+00FF alone.
//
// Rules for input the program itself never produces:
// - A negative index: a reader gives its default, a writer changes nothing.
// - Writers grow the record to index MaxGrowIndex at most. A writer index above both
//   that limit and the upper bound changes nothing, so a stray INT32_MAX cannot ask
//   for billions of elements; elements that already exist can always be replaced.
// - parseData reads a header field as Val does and drops its fraction (Double-to-Int32
//   rule); a count below 0 counts as 0, so it gives an empty value and leaves the
//   position where it is. Positions therefore only move forward, values never overlap,
//   and their total length never exceeds the text's length, whatever the header says.
// - A header without fields (the empty text before U+00FF) gives no values.
class FileStream {
public:
    static constexpr int32_t MaxGrowIndex = 1 << 20;

    FileStream();

    // Drops the values 1 to n; element 0 keeps its text and the record stays usable.
    void close();

    void writeString(int32_t index, const fw::String& value);
    void writeInteger(int32_t index, int32_t value);
    // Stored as Str gives it: the shortest digits that read back as the same Double.
    // Infinities and NaN are stored as "inf", "-inf" and "nan" and read back as 0.
    void writeDouble(int32_t index, double value);
    // Stored as "red,green,blue", for example "255,128,0".
    void writeColor(int32_t index, fw::Color value);
    void writeBoolean(int32_t index, bool value);
    // The item's absolute path; the empty text when item is nullptr.
    void writeFolderItem(int32_t index, const std::shared_ptr<fw::FolderItem>& item);
    // The item's absolute path without as many leading characters as the application's
    // folder path has (they are not compared with it); the empty text when item is
    // nullptr. Raises NilObjectException, leaving the record unchanged, when an item is
    // given and the application's folder is unknown; without an item no folder is needed.
    void writeLocalFolderItem(int32_t index, const std::shared_ptr<fw::FolderItem>& item);

    // Readers give their default (empty text, 0, 0.0, black, false, nullptr) for an index
    // above the upper bound or below 0. Index 0 reads element 0.
    fw::String readString(int32_t index) const;
    int32_t readInteger(int32_t index) const;
    double readDouble(int32_t index) const;
    // Each of the first three fields split at ","; a missing field reads as 0, and a
    // component outside 0 to 255 is clamped.
    fw::Color readColor(int32_t index) const;
    // True only for the text "1".
    bool readBoolean(int32_t index) const;
    // GetFolderItem of the stored text; the empty text names the application's folder.
    std::shared_ptr<fw::FolderItem> readFolderItem(int32_t index) const;

    fw::String formatData() const;
    // Replaces the values 1 to n with those of text; element 0 keeps its text.
    void parseData(const fw::String& text);

    fw::String get() const { return formatData(); }
    void put(const fw::String& text) { parseData(text); }
    fw::String getData() const { return formatData(); }
    void populate(const fw::String& text) { parseData(text); }

protected:
    // Appends limit - first empty elements when limit is greater than first, but never
    // grows the record past upper bound MaxGrowIndex.
    void fillBlanks(int32_t first, int32_t limit);

    // Element 0 always exists; the values 1 to n are elements 1 to n.
    std::vector<fw::String> fileData;

private:
    int32_t upperBound() const;
    // The element a writer stores into, after growing the record; nullptr when the index
    // is one the writers leave alone.
    fw::String* elementToWrite(int32_t index);
    const fw::String* elementToRead(int32_t index) const;
};
