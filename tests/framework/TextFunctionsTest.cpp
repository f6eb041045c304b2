/*
 * Tests the text helpers in fw: Len, Mid, Left, Right, Chr, CountFields, NthField, Format, Str and
 * Val. Positions and counts are in characters, never in UTF-8 bytes, and Mixed holds one character
 * of each width to show this. Every argument out of range, down to INT32_MIN and up to INT32_MAX,
 * must give an empty, clamped or whole result rather than fail. Str and Val must round-trip
 * doubles bit for bit and must ignore the C numeric locale. The locale check builds a locale with
 * a decimal comma and skips itself when that cannot be done.
 */
#include "FrameworkTestSupport.h"

#include "framework/TextFunctions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

using namespace fw;

namespace {

// Lets table rows give their expected characters as u32string, including embedded U+0000.
String Text(std::u32string characters)
{
    return String(std::move(characters));
}

// One character of each UTF-8 width, then U+0000 and a final letter: six characters.
const String Mixed = Text(std::u32string(U"a\u00E9\u20AC\U0001F600\0z", 6));

TEST(TextFunctionsTest, LenCountsCharacters)
{
    EXPECT_EQ(Len(Mixed), 6);
    EXPECT_EQ(Len(""), 0);
    // Chr(0) is one character long, so U+0000 counts like any other character.
    EXPECT_EQ(Len(Chr(0)), 1);
}

struct SliceCase {
    const char* what;
    String result;
    std::u32string expected;
};

// Mid counts from 1, so Mid(Mixed, 3, 2) takes the third and fourth characters, € and 😀. A start
// of 0 or less is treated as 1. A start past 6 gives an empty text, a count of 0 or less gives an
// empty text, and a count past the end stops at the end. With INT32_MIN as start and INT32_MAX as
// count, their sum is -1, yet the expected result is the whole text.
TEST(TextFunctionsTest, SlicesCountCharactersAndStayInsideTheText)
{
    const SliceCase cases[] = {
        { "Mid from 3 for 2", Mid(Mixed, 3, 2), U"\u20AC\U0001F600" },
        { "Mid from U+0000", Mid(Mixed, 5), std::u32string(U"\0z", 2) },
        { "Mid from 1", Mid(Mixed, 1), Mixed.Characters() },
        { "Mid from 0 counts from 1", Mid(Mixed, 0, 2), U"a\u00E9" },
        { "Mid from INT32_MIN", Mid(Mixed, INT32_MIN, INT32_MAX), Mixed.Characters() },
        { "Mid past the end", Mid(Mixed, 7), U"" },
        { "Mid far past the end", Mid(Mixed, INT32_MAX, INT32_MAX), U"" },
        { "Mid with count beyond the end", Mid(Mixed, 6, 100), U"z" },
        { "Mid with count 0", Mid(Mixed, 2, 0), U"" },
        { "Mid with negative count", Mid(Mixed, 2, -1), U"" },
        { "Mid with INT32_MIN count", Mid(Mixed, 2, INT32_MIN), U"" },
        { "Left 4", Left(Mixed, 4), U"a\u00E9\u20AC\U0001F600" },
        { "Left beyond", Left(Mixed, INT32_MAX), Mixed.Characters() },
        { "Left 0", Left(Mixed, 0), U"" },
        { "Left negative", Left(Mixed, INT32_MIN), U"" },
        { "Right 2", Right(Mixed, 2), std::u32string(U"\0z", 2) },
        { "Right 3", Right(Mixed, 3), std::u32string(U"\U0001F600\0z", 3) },
        { "Right beyond", Right(Mixed, INT32_MAX), Mixed.Characters() },
        { "Right 0", Right(Mixed, 0), U"" },
        { "Right negative", Right(Mixed, -5), U"" },
        { "Right of empty", Right("", 3), U"" },
    };
    // Every result was computed when the table was built; the loop only compares them.
    for (const auto& c : cases)
        EXPECT_EQ(c.result, Text(c.expected)) << c.what;
}

// Code points that are characters map to themselves, including U+FFFF and U+10FFFF. Surrogates
// from D800 to DFFF, values above 10FFFF and negative values all give U+FFFD.
TEST(TextFunctionsTest, ChrGivesOneCharacterOrReplacement)
{
    const struct {
        int32_t code;
        char32_t expected;
    } cases[] = {
        { 0, U'\0' }, { 27, U'\x1B' }, { 65, U'A' }, { 0x7F, U'\x7F' }, { 0x80, U'\u0080' },
        { 0xD7FF, U'\uD7FF' }, { 0xD800, U'\uFFFD' }, { 0xDFFF, U'\uFFFD' }, { 0xE000, U'\uE000' },
        { 0xFFFF, U'\uFFFF' }, { 0x10FFFF, U'\U0010FFFF' }, { 0x110000, U'\uFFFD' }, { -1, U'\uFFFD' },
        { INT32_MIN, U'\uFFFD' }, { INT32_MAX, U'\uFFFD' },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Chr(c.code), Text(std::u32string(1, c.expected))) << c.code;
}

// Fields are split at each separator, scanning left to right without overlap. For "aaa" with "aa",
// the match at position 0 leaves "" before it and "a" after it: 2 fields. An empty text has 0
// fields, and an empty separator keeps the whole text as one field.
TEST(TextFunctionsTest, FieldsSplitAtTheSeparator)
{
    const String nul = Chr(0);
    const struct {
        String text;
        String separator;
        int32_t count;
        std::vector<String> fields;
    } cases[] = {
        { "80,120,100", ",", 3, { "80", "120", "100" } },
        { "", ",", 0, {} },
        { ",", ",", 2, { "", "" } },
        { ",,", ",", 3, { "", "", "" } },
        { "a", ",", 1, { "a" } },
        { "a::b", "::", 2, { "a", "b" } },
        { "aaa", "aa", 2, { "", "a" } },
        { "x\u20ACy\u20AC\U0001F600", "\u20AC", 3, { "x", "y", "\U0001F600" } },
        { String("a") + nul + "b" + nul, nul, 3, { "a", "b", "" } },
        { "a,b", "", 1, { "a,b" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(CountFields(c.text, c.separator), c.count);
        for (size_t k = 0; k < c.fields.size(); ++k)
            EXPECT_EQ(NthField(c.text, c.separator, static_cast<int32_t>(k + 1)), c.fields[k]) << "field " << k + 1;
        // Any field number outside 1 to count, including 0 and the INT32 extremes, must give an
        // empty String.
        EXPECT_EQ(NthField(c.text, c.separator, c.count + 1), String());
        EXPECT_EQ(NthField(c.text, c.separator, 0), String());
        EXPECT_EQ(NthField(c.text, c.separator, INT32_MIN), String());
        EXPECT_EQ(NthField(c.text, c.separator, INT32_MAX), String());
    }
}

TEST(TextFunctionsTest, FormatPadsTheWholePart)
{
    const struct {
        double value;
        const char* mask;
        const char* expected;
    } cases[] = {
        { 5, "00", "05" },
        { 59, "00", "59" },
        { 0, "00", "00" },
        { 123, "00", "123" },
        { 987, "0000", "0987" },
        { 2024, "0000", "2024" },
        { 7, "0000", "0007" },
        { -5, "00", "-05" },
        { -987, "0000", "-0987" },
        { 7.9, "00", "07" },
        { -0.5, "00", "00" },
        { std::nan(""), "00", "00" },
        { 1e20, "00", "2147483647" },
        { -1e20, "0000", "-2147483648" },
        { 3, "", "3" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.value, c.mask), String(c.expected)) << c.value << " " << c.mask;
}

TEST(TextFunctionsTest, StrOfWholeNumbers)
{
    EXPECT_EQ(Str(0), String("0"));
    EXPECT_EQ(Str(-12), String("-12"));
    EXPECT_EQ(Str(INT32_MAX), String("2147483647"));
    // Both int32 extremes print in full.
    EXPECT_EQ(Str(INT32_MIN), String("-2147483648"));
}

// Str writes the shortest text that reads back as the same double. Whole values such as 100 get no
// ".0", large ones use an exponent ("1e+20"), negative zero keeps its sign, and NaN loses it.
TEST(TextFunctionsTest, StrOfDoublesIsShortest)
{
    EXPECT_EQ(Str(0.1), String("0.1"));
    EXPECT_EQ(Str(100.0), String("100"));
    EXPECT_EQ(Str(-2.5), String("-2.5"));
    EXPECT_EQ(Str(1e20), String("1e+20"));
    EXPECT_EQ(Str(-0.0), String("-0"));
    EXPECT_EQ(Str(std::numeric_limits<double>::infinity()), String("inf"));
    EXPECT_EQ(Str(-std::numeric_limits<double>::infinity()), String("-inf"));
    EXPECT_EQ(Str(std::numeric_limits<double>::quiet_NaN()), String("nan"));
    EXPECT_EQ(Str(-std::numeric_limits<double>::quiet_NaN()), String("nan"));
}

TEST(TextFunctionsTest, StrAndValRoundTripEveryDouble)
{
    const double values[] = { 0.0, -0.0, 0.1, 1.0 / 3, -2.5, 1e20, 1e21, 123456789.125, 1e-7, 1e-300,
        DBL_MIN, std::numeric_limits<double>::denorm_min(), DBL_MAX, -DBL_MAX, 2147483648.0, 9007199254740993.0 };
    // Comparing bit patterns rather than values is what makes -0.0 differ from 0.0, so both the
    // sign of zero and the denormal and extreme values must come back exactly.
    for (double value : values)
        EXPECT_EQ(std::bit_cast<uint64_t>(Val(Str(value))), std::bit_cast<uint64_t>(value)) << testing::PrintToString(Str(value));
}

// Val reads the longest leading decimal number after spaces or tabs; anything it cannot read gives
// 0. "2e" gives 2 because an exponent without digits is left out, and "1.2.3" gives 1.2.
// Hexadecimal, "inf", "nan", fullwidth digits and a leading newline all give 0. Overflow gives
// ±infinity and underflow gives 0. A U+0000 ends the number, so "12", NUL, "34" reads as 12.
TEST(TextFunctionsTest, ValReadsTheLeadingNumber)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const struct {
        String text;
        double expected;
    } cases[] = {
        { "", 0 },
        { "abc", 0 },
        { "  12abc", 12 },
        { "\t-3.5x", -3.5 },
        { "+7", 7 },
        { "1e3", 1000 },
        { "1E-2", 0.01 },
        { "2e", 2 },
        { "2e+", 2 },
        { "2ex", 2 },
        { ".5", 0.5 },
        { "5.", 5 },
        { ".", 0 },
        { "-", 0 },
        { "+-1", 0 },
        { "1.2.3", 1.2 },
        { "0x1A", 0 },
        { "1,5", 1 },
        { "1e400", infinity },
        { "-1e400", -infinity },
        { "1e-400", 0 },
        { "1e99999999999999999999", infinity },
        { "inf", 0 },
        { "nan", 0 },
        { "\n5", 0 },
        { "\uFF11\uFF12", 0 },
        { String("12") + Chr(0) + "34", 12 },
        { "2147483648", 2147483648.0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Val(c.text), c.expected) << testing::PrintToString(c.text);
}

// The toolkit adopts the user's locale at start. A locale whose decimal point is a comma
// must not change how numbers are read or written, or the settings would read back wrong.
TEST(TextFunctionsTest, NumbersIgnoreTheLocale)
{
    // The test builds a locale named "comma" in a temporary folder with localedef, and LOCPATH
    // points setlocale there. The result of std::system is not checked; a failed build shows up as
    // setlocale failing, and the test then skips.
    tavorine::test::TemporaryFolder locales;
    tavorine::test::WriteBytes(locales / "comma.src",
        "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"<U002E>\"\ngrouping 3;3\nEND LC_NUMERIC\n");
    std::string command = "localedef -c -f ANSI_X3.4-1968 -i '" + (locales / "comma.src").string() + "' '"
        + (locales / "comma").string() + "' >/dev/null 2>&1";
    std::system(command.c_str());
    setenv("LOCPATH", locales.Path().c_str(), 1);
    // The locale name is copied into a std::string because the pointer that setlocale returns may
    // be overwritten by the next call.
    std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    if (!std::setlocale(LC_NUMERIC, "comma")) {
        unsetenv("LOCPATH");
        GTEST_SKIP() << "localedef could not build a locale with a decimal comma";
    }
    // This confirms the locale took effect: strtod stops at the '.' in "0.5" and yields 0.
    EXPECT_EQ(std::strtod("0.5", nullptr), 0.0) << "the locale does not have a decimal comma";

    EXPECT_EQ(Val("0.5"), 0.5);
    EXPECT_EQ(Val("-1.25e2"), -125.0);
    EXPECT_EQ(Str(0.5), String("0.5"));

    // Only EXPECT checks come before this point, and they do not return early, so the old locale
    // and LOCPATH are restored even after a failed check.
    std::setlocale(LC_NUMERIC, previous.c_str());
    unsetenv("LOCPATH");
}

}
