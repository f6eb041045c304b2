/*
 * Tests the typed readers and writers of a record: each value is stored as text at an index, with
 * element 0 held apart from the values 1 to n. Writers grow the record with empty texts up to the
 * written index but ignore indices below 0 or above MaxGrowIndex, while readers give their type's
 * default wherever no value is and read damaged text by fixed rules of truncation, clamping and
 * defaults. The folder writers depend on the application's folder, which TestSeams can take away
 * to check that a failing write leaves the record as it was.
 */
#include "settings/FileStreamProbe.h"

#include "framework/Exceptions.h"
#include "framework/TestSeams.h"
#include "framework/TextFunctions.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>

using namespace std::string_literals;
using tavorine::test::FileStreamProbe;

namespace {

// These limits serve both as out-of-range indices and as values to store.
constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();

// Every reader must give its default at an index that holds no value, including indices
// below 0 that would otherwise read outside the record.
void ExpectDefaultsAt(const FileStream& record, int32_t index)
{
    SCOPED_TRACE(testing::Message() << "index " << index);
    EXPECT_EQ(record.readString(index), fw::String());
    EXPECT_EQ(record.readInteger(index), 0);
    EXPECT_EQ(record.readDouble(index), 0.0);
    EXPECT_EQ(record.readColor(index), fw::RGB(0, 0, 0));
    EXPECT_FALSE(record.readBoolean(index));
    EXPECT_EQ(record.readFolderItem(index), nullptr);
}

TEST(FileStreamRecord, ReadersGiveDefaultsWhereNoValueIs)
{
    FileStreamProbe record;
    // An empty record holds no values, so every index here, 1 included, must give defaults.
    for (int32_t index : { 1, 2, 1000, Int32Max, -1, Int32Min })
        ExpectDefaultsAt(record, index);

    record.writeInteger(3, 7);
    // After writing index 3 the record ends there, so 4 and beyond are still outside it.
    for (int32_t index : { 4, Int32Max, -1, Int32Min })
        ExpectDefaultsAt(record, index);
}

TEST(FileStreamRecord, WriterFillsTheGapWithEmptyTexts)
{
    FileStreamProbe record;
    // Writing index 3 into an empty record fills 1 and 2 with empty texts, which read as false and
    // 0.
    record.writeInteger(3, 42);
    EXPECT_EQ(record.UpperBound(), 3u);
    EXPECT_EQ(record.Values(), (std::vector<std::u32string> { U"", U"", U"42" }));
    EXPECT_FALSE(record.readBoolean(1));
    EXPECT_EQ(record.readInteger(2), 0);

    record.writeInteger(5, 1);
    // Writing 2 replaces the filler in place, leaving 3 and 5 where they are.
    record.writeInteger(2, 9);
    EXPECT_EQ(record.UpperBound(), 5u);
    EXPECT_EQ(record.Values(), (std::vector<std::u32string> { U"", U"9", U"42", U"", U"1" }));
}

TEST(FileStreamRecord, IntegersComeBackUnchanged)
{
    for (int32_t value : { 0, 1, -1, 80, -128, Int32Max, Int32Min }) {
        FileStream record;
        record.writeInteger(1, value);
        // Integers are stored as their decimal text, the same text fw::Str gives.
        EXPECT_EQ(record.readString(1), fw::Str(value));
        EXPECT_EQ(record.readInteger(1), value);
    }
}

TEST(FileStreamRecord, ReadIntegerTruncatesAndSaturatesStoredNumbers)
{
    struct Case {
        const char* stored;
        int32_t expected;
    };
    const Case cases[] = {
        { "362.9", 362 }, { "-128.5", -128 }, { "1e10", Int32Max }, { "-1e10", Int32Min },
        { "", 0 }, { "abc", 0 }, { "  12px", 12 }, { "inf", 0 }, { "nan", 0 },
    };
    for (const auto& c : cases) {
        FileStream record;
        record.writeString(1, c.stored);
        EXPECT_EQ(record.readInteger(1), c.expected) << c.stored;
    }
}

TEST(FileStreamRecord, DoublesComeBackAsExactlyAsTheirDigitsCarryThem)
{
    const double values[] = {
        0.0, 0.1, -2.5, 1.0 / 3.0, 1e20, 1e-300,
        std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
    };
    for (double value : values) {
        FileStream record;
        record.writeDouble(1, value);
        // The stored text must carry enough digits that reading it back gives the same double,
        // down to the largest value and the smallest denormal.
        EXPECT_EQ(record.readDouble(1), value) << record.readString(1).ToUtf8();
    }

    FileStream record;
    record.writeDouble(1, -0.0);
    // EXPECT_EQ cannot tell -0.0 from 0.0, so the sign bit is checked apart.
    EXPECT_TRUE(std::signbit(record.readDouble(1)));
}

TEST(FileStreamRecord, DoublesThatAreNoNumbersReadBackAsZero)
{
    const double values[] = { std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), std::nan("") };
    for (double value : values) {
        FileStream record;
        record.writeDouble(1, value);
        // Whatever text infinities and NaN are written as, reading it gives 0.
        EXPECT_EQ(record.readDouble(1), 0.0) << record.readString(1).ToUtf8();
    }
}

TEST(FileStreamRecord, ColorIsStoredAsThreeComponents)
{
    FileStream record;
    record.writeColor(1, fw::RGB(255, 128, 0));
    // Components are joined by commas without spaces, red first.
    EXPECT_EQ(record.readString(1), fw::String("255,128,0"));
    EXPECT_EQ(record.readColor(1), fw::RGB(255, 128, 0));
}

TEST(FileStreamRecord, ReadColorOfDamagedTexts)
{
    struct Case {
        const char* stored;
        fw::Color expected;
    };
    // Each component is read like an integer and clamped to 0..255, so "300,-5,9.9" gives 255, 0
    // and 9. Missing components are 0, a fourth is ignored, and an empty one between commas counts
    // 0.
    const Case cases[] = {
        { "1,2", fw::RGB(1, 2, 0) },
        { "7", fw::RGB(7, 0, 0) },
        { "", fw::RGB(0, 0, 0) },
        { "300,-5,9.9", fw::RGB(255, 0, 9) },
        { "1,2,3,4", fw::RGB(1, 2, 3) },
        { "a,b,c", fw::RGB(0, 0, 0) },
        { "1e99,,3", fw::RGB(255, 0, 3) },
    };
    for (const auto& c : cases) {
        FileStream record;
        record.writeString(1, c.stored);
        EXPECT_EQ(record.readColor(1), c.expected) << c.stored;
    }
}

TEST(FileStreamRecord, BooleanIsTrueOnlyForTheTextOne)
{
    FileStream record;
    record.writeBoolean(1, true);
    record.writeBoolean(2, false);
    EXPECT_EQ(record.readString(1), fw::String("1"));
    EXPECT_EQ(record.readString(2), fw::String("0"));
    EXPECT_TRUE(record.readBoolean(1));
    EXPECT_FALSE(record.readBoolean(2));

    // Any text but exactly "1" reads as false, even texts that mean one as a number or a word.
    for (const char* stored : { "", "01", "1.0", " 1", "1 ", "true", "-1" }) {
        record.writeString(3, stored);
        EXPECT_FALSE(record.readBoolean(3)) << '"' << stored << '"';
    }
}

TEST(FileStreamRecord, FolderItemIsStoredAsItsAbsolutePath)
{
    auto item = std::make_shared<fw::FolderItem>("/tmp/tavorine-settings/Tavorine.plist");
    FileStream record;
    record.writeFolderItem(2, item);
    // The stored text is AbsolutePath, and readFolderItem rebuilds the item from it.
    EXPECT_EQ(record.readString(2), item->AbsolutePath());
    auto back = record.readFolderItem(2);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->AbsolutePath(), item->AbsolutePath());
}

TEST(FileStreamRecord, MissingFolderItemStoresEmptyTextWhichReadsAsTheApplicationFolder)
{
    FileStreamProbe record;
    // Writing nullptr still stores a value, an empty text, so the record grows to index 2.
    record.writeFolderItem(2, nullptr);
    EXPECT_EQ(record.UpperBound(), 2u);
    EXPECT_EQ(record.readString(2), fw::String());

    auto back = record.readFolderItem(2);
    // An empty stored path resolves like GetFolderItem with an empty name, to the application's
    // folder rather than to nullptr.
    auto applicationFolder = fw::GetFolderItem(fw::String(), 0);
    ASSERT_NE(back, nullptr);
    ASSERT_NE(applicationFolder, nullptr);
    EXPECT_EQ(back->AbsolutePath(), applicationFolder->AbsolutePath());
}

TEST(FileStreamRecord, StoredPathHoldingNulReadsAsNoItem)
{
    FileStream record;
    // The path contains U+0000, which no file path can hold, so the reader gives nullptr.
    record.writeString(1, fw::String(U"/tmp/a\0b"s));
    EXPECT_EQ(record.readFolderItem(1), nullptr);
}

TEST(FileStreamRecord, LocalFolderItemDropsTheBaseFolderLengthWithoutComparing)
{
    auto base = fw::GetFolderItem(fw::String(), 0);
    ASSERT_NE(base, nullptr);
    const int32_t baseLength = fw::Len(base->AbsolutePath());

    // A path that shares nothing with the application's folder still loses its first
    // baseLength characters.
    std::string foreign = "/elsewhere/" + std::string(static_cast<size_t>(baseLength), 'x') + "/Tavorine.plist";
    auto foreignItem = std::make_shared<fw::FolderItem>(foreign);
    auto shortItem = std::make_shared<fw::FolderItem>("/");

    FileStreamProbe record;
    record.writeLocalFolderItem(1, foreignItem);
    record.writeLocalFolderItem(2, shortItem);
    record.writeLocalFolderItem(3, nullptr);
    // writeLocalFolderItem keeps the text from character baseLength + 1 on, as Mid counts,
    // whatever the path begins with; "/" is shorter than the base and leaves an empty text, as
    // does nullptr, which still takes its index.
    EXPECT_EQ(record.readString(1), fw::Mid(foreignItem->AbsolutePath(), baseLength + 1));
    EXPECT_EQ(record.readString(2), fw::String());
    EXPECT_EQ(record.readString(3), fw::String());
    EXPECT_EQ(record.UpperBound(), 3u);

    auto inside = base->Child("Resources");
    ASSERT_NE(inside, nullptr);
    record.writeLocalFolderItem(4, inside);
    // For a path inside the application folder the same cut leaves the part after the folder's own
    // path.
    EXPECT_EQ(record.readString(4), fw::Mid(inside->AbsolutePath(), baseLength + 1));
}

TEST(FileStreamRecord, LocalFolderItemWithoutApplicationFolderRaisesAndChangesNothing)
{
    FileStreamProbe record;
    record.writeString(1, "kept");
    // An empty executable path makes GetFolderItem find no application folder, which the next line
    // confirms.
    fw::TestSeams::SetExecutablePath(std::filesystem::path());
    ASSERT_EQ(fw::GetFolderItem(fw::String(), 0), nullptr);

    auto item = std::make_shared<fw::FolderItem>("/tmp/tavorine-settings/Tavorine.plist");
    // Both writes throw before changing anything: index 1 keeps "kept" and index 3 is not filled
    // in.
    EXPECT_THROW(record.writeLocalFolderItem(1, item), fw::NilObjectException);
    EXPECT_THROW(record.writeLocalFolderItem(3, item), fw::NilObjectException);
    EXPECT_EQ(record.Values(), (std::vector<std::u32string> { U"kept" }));

    // nullptr never needs the base folder, so this write succeeds and stores an empty text even
    // here.
    record.writeLocalFolderItem(2, nullptr);
    EXPECT_EQ(record.Values(), (std::vector<std::u32string> { U"kept", U"" }));
    // Restores the real executable path for the tests that run after this one.
    fw::TestSeams::SetExecutablePath(std::nullopt);
}

TEST(FileStreamRecord, CloseDropsValuesAndKeepsTheRecordUsable)
{
    FileStreamProbe record;
    record.writeString(0, "zero");
    record.writeInteger(1, 80);
    record.writeInteger(2, 120);
    record.writeInteger(3, 100);
    // close empties values 1 to n but keeps element 0, and writers can grow the record again from
    // there.
    record.close();
    EXPECT_EQ(record.UpperBound(), 0u);
    EXPECT_EQ(record.readInteger(1), 0);
    EXPECT_EQ(record.readString(0), fw::String("zero"));

    record.writeInteger(1, 5);
    EXPECT_EQ(record.readInteger(1), 5);
    EXPECT_EQ(record.UpperBound(), 1u);
}

TEST(FileStreamRecord, IndexZeroIsElementZeroOnly)
{
    FileStreamProbe record;
    record.writeInteger(2, 7);
    record.writeString(0, "hidden");
    EXPECT_EQ(record.UpperBound(), 2u);
    EXPECT_EQ(record.readString(0), fw::String("hidden"));
    // formatData writes values 1 and 2 only: counts 0 and 1 for the filler and "7", then the
    // terminator and "7"; "hidden" appears nowhere.
    EXPECT_EQ(record.formatData(), fw::String(U"0\0"s U"1\u00FF7"));

    // Neither a text with one value nor an empty text touches element 0.
    record.parseData(fw::String(U"1\u00FFx"));
    EXPECT_EQ(record.readString(0), fw::String("hidden"));
    record.parseData(fw::String());
    EXPECT_EQ(record.readString(0), fw::String("hidden"));
}

// Writers leave the record alone at an index below 0, and at an index so high that
// growing to it would hold an absurd number of elements.
TEST(FileStreamRecord, WritersIgnoreNegativeAndHugeIndices)
{
    // MaxGrowIndex + 1 is the first index the writers refuse to grow to; every writer kind, the
    // folder writers with nullptr included, is tried at each index, and the record must stay
    // exactly as the two writes before left it.
    for (int32_t index : { -1, Int32Min, FileStream::MaxGrowIndex + 1, Int32Max }) {
        FileStreamProbe record;
        record.writeString(0, "zero");
        record.writeInteger(2, 5);
        record.writeInteger(index, 9);
        record.writeString(index, "x");
        record.writeDouble(index, 1.5);
        record.writeColor(index, fw::RGB(1, 2, 3));
        record.writeBoolean(index, true);
        record.writeFolderItem(index, nullptr);
        record.writeLocalFolderItem(index, nullptr);
        EXPECT_EQ(record.UpperBound(), 2u) << index;
        EXPECT_EQ(record.Values(), (std::vector<std::u32string> { U"", U"5" })) << index;
        EXPECT_EQ(record.readString(0), fw::String("zero")) << index;
    }
}

TEST(FileStreamRecord, WritersGrowUpToTheLimitAndReplaceAnyExistingElement)
{
    FileStreamProbe record;
    record.writeInteger(FileStream::MaxGrowIndex, 1);
    // Growing to MaxGrowIndex itself is allowed, giving MaxGrowIndex values after element 0.
    EXPECT_EQ(record.UpperBound(), static_cast<size_t>(FileStream::MaxGrowIndex));
    EXPECT_EQ(record.readInteger(FileStream::MaxGrowIndex), 1);

    // A parsed text may hold more values than the writers would grow to; they stay
    // writable.
    const int32_t beyond = FileStream::MaxGrowIndex + 3;
    // beyond + 1 NULs separate beyond + 2 empty fields, so parsing makes the record larger than
    // the writers would.
    record.parseData(fw::String(std::u32string(static_cast<size_t>(beyond) + 1, U'\0')));
    EXPECT_EQ(record.UpperBound(), static_cast<size_t>(beyond) + 2);
    // Index beyond exists now, so the write replaces it and the size stays beyond + 2.
    record.writeInteger(beyond, 77);
    EXPECT_EQ(record.readInteger(beyond), 77);
    EXPECT_EQ(record.UpperBound(), static_cast<size_t>(beyond) + 2);
}

TEST(FileStreamRecord, FillBlanksAppendsTheDifferenceWhateverIndicesExist)
{
    struct Case {
        int32_t existing;
        int32_t first;
        int32_t limit;
        size_t expectedUpperBound;
    };
    // fillBlanks appends limit - first empty texts after whatever the record already holds, and
    // nothing when that difference is zero or negative: {4, 1, 2} adds one after 4, giving 5. The
    // total is capped at MaxGrowIndex, as {7, Int32Min, Int32Max} shows, where the difference does
    // not fit an int32.
    const Case cases[] = {
        { 0, 0, 3, 3 },
        { 0, 3, 3, 0 },
        { 0, 5, 2, 0 },
        { 2, 0, 2, 4 },
        { 4, 1, 2, 5 },
        { 0, Int32Max, Int32Min, 0 },
        { 0, Int32Min, Int32Max, static_cast<size_t>(FileStream::MaxGrowIndex) },
        { 7, Int32Min, Int32Max, static_cast<size_t>(FileStream::MaxGrowIndex) },
    };
    for (const auto& c : cases) {
        FileStreamProbe record;
        if (c.existing > 0)
            record.writeString(c.existing, "last");
        record.fillBlanks(c.first, c.limit);
        EXPECT_EQ(record.UpperBound(), c.expectedUpperBound) << c.existing << " " << c.first << " " << c.limit;
        // The step 1 + i / 4 grows with i, so a record of MaxGrowIndex elements is checked at a
        // few spots rather than at every one; each element past the existing ones must be empty.
        for (size_t i = static_cast<size_t>(c.existing) + 1; i <= record.UpperBound(); i += 1 + i / 4)
            ASSERT_EQ(record.Element(i), fw::String()) << i;
    }
}

}
