/*
 * Tests the text form a record takes when saved, and how any text, whole or damaged, is read back
 * into values. Form builds such texts from header fields and a body, RecordOf writes values at
 * indices 1 to n, and Parsed reads a text into a record that already holds a value at index 4, so
 * each expectation also shows that parsing drops what was there. The cases fix the counts as
 * characters rather than bytes, show how a field that is not a clean number turns into a count,
 * and keep element 0 out of both writing and parsing.
 */
#include "settings/FileStreamProbe.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace std::string_literals;
using tavorine::test::FileStreamProbe;

namespace {

using Values = std::vector<std::u32string>;

constexpr char32_t Nul = U'\0';
constexpr char32_t Terminator = U'\u00FF';

// A stored text built from its parts: the header fields joined by U+0000, the
// terminator, then the body.
std::u32string Form(const std::vector<std::u32string>& fields, const std::u32string& body)
{
    std::u32string text;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            text += Nul;
        text += fields[i];
    }
    // With no fields the text is the terminator alone, as the "no values" case expects.
    return text + Terminator + body;
}

FileStreamProbe RecordOf(const Values& values)
{
    FileStreamProbe record;
    for (size_t i = 0; i < values.size(); ++i)
        record.writeString(static_cast<int32_t>(i + 1), fw::String(values[i]));
    return record;
}

Values Parsed(const std::u32string& text)
{
    FileStreamProbe record;
    // Index 4 lies beyond every case here; if parsing kept it, Values would end with this text and
    // each comparison would fail.
    record.writeString(4, "left over from before");
    record.parseData(fw::String(text));
    return record.Values();
}

TEST(FileStreamFormat, WorkedExampleIsFifteenBytes)
{
    FileStream record;
    record.writeInteger(1, 80);
    record.writeInteger(2, 120);
    record.writeInteger(3, 100);

    // The header fields "2", "3" and "3" are the character counts of 80, 120 and 100, joined by
    // NULs, then the terminator as C3 BF and the body 80120100: 5 header characters, 1 terminator
    // and 8 body characters make 14 characters, and the terminator's second byte makes 15 bytes.
    const std::string expected = "\x32\x00\x33\x00\x33\xC3\xBF\x38\x30\x31\x32\x30\x31\x30\x30"s;
    ASSERT_EQ(expected.size(), 15u);
    EXPECT_EQ(record.getData().ToUtf8(), expected);
    // formatData is measured in characters, so the two-byte terminator counts once here.
    EXPECT_EQ(record.formatData().Length(), 14);
    EXPECT_EQ(record.get(), record.getData());

    FileStream loaded;
    loaded.parseData(fw::String::FromUtf8(expected));
    EXPECT_EQ(loaded.readInteger(1), 80);
    EXPECT_EQ(loaded.readInteger(2), 120);
    EXPECT_EQ(loaded.readInteger(3), 100);
    // Index 4 was never in the text, so it reads as the default 0.
    EXPECT_EQ(loaded.readInteger(4), 0);
}

TEST(FileStreamFormat, WritesCountsOfCharacters)
{
    struct Case {
        const char* name;
        Values values;
        std::u32string expected;
    };
    const Case cases[] = {
        { "no values", {}, U"\u00FF" },
        { "one empty value", { U"" }, U"0\u00FF" },
        { "terminator and separator inside values", { U"a\u00FFb", U"\0"s }, Form({ U"3", U"1" }, U"a\u00FFb\0"s) },
        { "two-byte character counts once", { U"\u00E9" }, U"1\u00FF\u00E9" },
        { "empty values between", { U"", U"xy", U"" }, Form({ U"0", U"2", U"0" }, U"xy") },
        { "count of several digits", { std::u32string(12345, U'z') }, Form({ U"12345" }, std::u32string(12345, U'z')) },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RecordOf(c.values).formatData().Characters(), c.expected) << c.name;
    }
}

TEST(FileStreamFormat, ReadsAnyTextAsTheCountsSay)
{
    struct Case {
        const char* name;
        std::u32string text;
        Values expected;
    };
    // The header is everything before the first U+00FF; each field's leading number, cut toward
    // zero and clamped, takes that many characters from the body in turn. Without a terminator the
    // whole text is header and the body is empty, so "80" gives one empty value. Trace "not a
    // number counts 0": "x" takes 0 characters, 2 takes "ab", and "c" is left over; a negative
    // count also gives an empty value without moving the position back.
    const Case cases[] = {
        { "empty text", U"", {} },
        { "terminator alone", U"\u00FF", {} },
        { "body without header", U"\u00FFabc", {} },
        { "one empty value", U"0\u00FF", { U"" } },
        { "no terminator", U"80", { U"" } },
        { "no terminator, three fields", U"1\0"s U"2\0"s U"3", { U"", U"", U"" } },
        { "separator alone", U"\0"s, { U"", U"" } },
        { "extra characters ignored", Form({ U"2" }, U"80abc"), { U"80" } },
        { "body ends early", Form({ U"5" }, U"80"), { U"80" } },
        { "value after the end is empty", Form({ U"2", U"3" }, U"80"), { U"80", U"" } },
        { "later terminators belong to the body", Form({ U"1", U"1" }, U"\u00FF\u00FF"), { U"\u00FF", U"\u00FF" } },
        { "not a number counts 0", Form({ U"x", U"2" }, U"abc"), { U"", U"ab" } },
        { "leading number of a field", Form({ U" 2px", U"1" }, U"abc"), { U"ab", U"c" } },
        { "fraction dropped", Form({ U"1.9", U"2.5" }, U"abcdef"), { U"a", U"bc" } },
        { "exponent", Form({ U"1e1" }, U"0123456789AB"), { U"0123456789" } },
        { "negative count gives empty and stays", Form({ U"-3", U"2" }, U"abcdef"), { U"", U"ab" } },
        { "most negative count", Form({ U"-99999999999", U"1" }, U"abc"), { U"", U"a" } },
        { "huge count saturates", Form({ U"99999999999", U"1" }, U"abc"), { U"abc", U"" } },
        { "beyond the Double range", Form({ U"1e999", U"1" }, U"abc"), { U"abc", U"" } },
        { "nan and inf count 0", Form({ U"nan", U"inf", U"1" }, U"abc"), { U"", U"", U"a" } },
        { "characters of four bytes", Form({ U"1", U"2" }, U"\U0001F600\u20AC\u00E9"), { U"\U0001F600", U"\u20AC\u00E9" } },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Parsed(c.text), c.expected) << c.name;
    }
}

TEST(FileStreamFormat, MissingValueReadsAsDefault)
{
    FileStream record;
    // "80" has no terminator, so it holds one empty value and no index 2.
    record.parseData(fw::String("80"));
    EXPECT_EQ(record.readInteger(1), 0);
    EXPECT_EQ(record.readInteger(2), 0);
    EXPECT_EQ(record.readString(1), fw::String());
}

// What the settings file road does: the text goes out as UTF-8 and comes back through
// the framework's lenient decoder.
TEST(FileStreamFormat, ValuesOfAnyCharactersComeBackUnchanged)
{
    const Values cases[] = {
        { U"\0"s },
        { U"\u00FF" },
        { U"a\u00FFb", U"\0"s },
        { U"\u00E9", U"\u20AC", U"\U0001F600", U"\U0010FFFF" },
        { U"", U"", U"" },
        { U"80", U"", U"\0\0\u00FF\u00FF"s, U"0\u00FF"s, U"mixed \u00E9\0\u20AC\U0001F600 end"s },
        { std::u32string(70000, U'\u00FF') + U"\0"s + std::u32string(3, U'\U0001F600') },
    };
    for (const auto& values : cases) {
        // These bytes are what the settings file holds; populate reads them back through the UTF-8
        // decoder.
        std::string bytes = RecordOf(values).getData().ToUtf8();
        FileStreamProbe loaded;
        loaded.populate(fw::String::FromUtf8(bytes));
        EXPECT_EQ(loaded.Values(), values);
        // Writing the loaded record again must give the very same bytes, so loading and saving
        // leaves the file unchanged.
        EXPECT_EQ(loaded.getData().ToUtf8(), bytes);
    }
}

TEST(FileStreamFormat, ByteFFIsNoTerminator)
{
    // The terminator is the character U+00FF (bytes C3 BF); a lone byte FF is bad UTF-8
    // and decodes to U+FFFD, so this text has no terminator at all.
    FileStreamProbe record;
    record.put(fw::String::FromUtf8("2\xFF" "80"));
    // The whole text "2", U+FFFD, "80" is one header field; its leading number is 2, but the body
    // is empty, so the value is empty.
    EXPECT_EQ(record.Values(), Values { U"" });
}

TEST(FileStreamFormat, ParsingReplacesEveryValueButElementZero)
{
    const std::u32string texts[] = { U"", U"\u00FF", Form({ U"1" }, U"x"), U"1\0"s U"1" };
    for (const auto& text : texts) {
        FileStreamProbe record;
        // Each text below, even the empty one, must keep element 0 while dropping index 6, and
        // UpperBound below 6 shows the record shrank to what the text holds.
        record.writeString(0, "zero");
        record.writeString(6, "old");
        record.parseData(fw::String(text));
        EXPECT_EQ(record.readString(0), fw::String("zero"));
        EXPECT_EQ(record.readString(6), fw::String());
        EXPECT_LT(record.UpperBound(), 6u);
    }
}

TEST(FileStreamFormat, ParsingItsOwnElementIsSafe)
{
    FileStreamProbe record;
    record.writeString(1, fw::String(Form({ U"2", U"1" }, U"abc")));
    // The argument refers to element 1, which parsing itself replaces; the expected values are
    // those of the text as it was passed.
    record.parseData(record.Element(1));
    EXPECT_EQ(record.Values(), (Values { U"ab", U"c" }));
}

// A damaged header can ask for the same characters over and over: negative counts that
// would move the position back before counts as large as the body. Values never
// overlap, so their total never exceeds the body.
TEST(FileStreamFormat, ValuesNeverTakeMoreThanTheBody)
{
    std::vector<std::u32string> fields { U"-2000000000" };
    for (int i = 0; i < 2000; ++i) {
        fields.push_back(U"100000");
        fields.push_back(U"-100000");
    }
    const std::u32string body(100000, U'b');
    FileStreamProbe record;
    // Trace: -2000000000 gives an empty first value without moving back; the first 100000 takes
    // the whole body; -100000 gives an empty value and leaves the position at the end, so each
    // later 100000 finds nothing. One value comes from each field, hence UpperBound equals
    // fields.size().
    record.parseData(fw::String(Form(fields, body)));
    ASSERT_EQ(record.UpperBound(), fields.size());
    size_t total = 0;
    for (const auto& value : record.Values())
        total += value.size();
    EXPECT_EQ(total, body.size());
    EXPECT_EQ(record.Values()[1], body);
}

TEST(FileStreamFormat, HeaderOfOneMebibyteOfSeparatorsIsReadInOnePass)
{
    const size_t size = 1 << 20;
    FileStreamProbe record;
    // 1 << 20 NULs separate 1048577 empty fields, each counting 0, so every value is empty and
    // "tail" is never taken.
    record.parseData(fw::String(std::u32string(size, U'\0') + U"\u00FFtail"));
    EXPECT_EQ(record.UpperBound(), size + 1);
    EXPECT_EQ(record.readString(static_cast<int32_t>(size + 1)), fw::String());
}

}
