/*
 * Tests how fw::String turns bytes into characters and back. FromUtf8 decodes UTF-8 leniently and
 * is checked against a table of well-formed and ill-formed inputs. FromSystemBytes and
 * ToSystemBytes keep each undecodable byte as an escape character, so any byte sequence, such as a
 * path, comes back unchanged. Further tests cover ToUtf8 encoding, construction from literals and
 * null, length in characters, and concatenation. The one DecodeCases table drives both
 * parameterized tests, so each new row is checked for lenient decoding and for the byte-for-byte
 * round trip.
 */
#include "FrameworkTestSupport.h"

#include "framework/String.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

using fw::String;

namespace {

// bytes is a string_view so that rows can hold an embedded zero byte when built with an explicit
// length.
struct DecodeCase {
    const char* what;
    std::string_view bytes;
    std::u32string characters;
};

// Each ill-formed sequence becomes U+FFFD per maximal subpart, and the text after it
// survives untouched.
const DecodeCase DecodeCases[] = {
    { "ASCII", "Ab1", U"Ab1" },
    { "two bytes", "\xC3\xA9", U"\u00E9" },
    { "three bytes", "\xE2\x82\xAC", U"\u20AC" },
    { "four bytes", "\xF0\x9F\x98\x80", U"\U0001F600" },
    { "highest character", "\xF4\x8F\xBF\xBF", U"\U0010FFFF" },
    { "U+0000 inside", std::string_view("a\0b", 3), std::u32string(U"a\0b", 3) },
    { "stray continuation byte", "a\x80" "b", U"a\uFFFDb" },
    { "two stray continuation bytes", "\xBF\x80", U"\uFFFD\uFFFD" },
    { "truncated three-byte sequence", "\xE2\x82" "b", U"\uFFFDb" },
    { "truncated four-byte sequence at the end", "a\xF0\x9F\x98", U"a\uFFFD" },
    { "lead byte followed by a lead byte", "\xC3\xC3\xA9", U"\uFFFD\u00E9" },
    { "overlong two-byte slash", "\xC0\xAF" "x", U"\uFFFD\uFFFDx" },
    { "overlong three-byte", "\xE0\x80\xAF", U"\uFFFD\uFFFD\uFFFD" },
    { "overlong four-byte", "\xF0\x80\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD" },
    { "surrogate", "\xED\xA0\x80" "z", U"\uFFFD\uFFFD\uFFFDz" },
    { "above U+10FFFF", "\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD" },
    { "lead byte F5", "\xF5\x80" "a", U"\uFFFD\uFFFDa" },
    { "byte FF", "\xFF\xFE" "ok", U"\uFFFD\uFFFDok" },
};

// gtest finds this overload by argument-dependent lookup, so failure messages show the case's
// label instead of its raw bytes.
void PrintTo(const DecodeCase& decodeCase, std::ostream* out)
{
    *out << decodeCase.what;
}

class StringDecodeTest : public testing::TestWithParam<DecodeCase> { };

TEST_P(StringDecodeTest, DecodesLeniently)
{
    EXPECT_EQ(String::FromUtf8(GetParam().bytes), String(GetParam().characters));
}

// The name generator turns each label into a gtest name by replacing every character that is not a
// letter or digit with '_'. For example, "U+0000 inside" becomes "U_0000_inside". The labels must
// stay distinct after this replacement.
INSTANTIATE_TEST_SUITE_P(Cases, StringDecodeTest, testing::ValuesIn(DecodeCases),
    [](const auto& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// The system's bytes (paths) survive whatever they hold: each byte that the lenient
// decoding turns into U+FFFD comes back as itself, and what the user is shown of such a
// text still reads U+FFFD where a byte was bad.
TEST_P(StringDecodeTest, SystemBytesComeBackByteForByte)
{
    const auto bytes = GetParam().bytes;
    String text = String::FromSystemBytes(bytes);
    EXPECT_EQ(text.ToSystemBytes(), bytes);
    std::string shown = text.ToUtf8();
    // Escapes must be shown as well-formed UTF-8: decoding the shown text and encoding it again
    // changes nothing.
    EXPECT_EQ(String::FromUtf8(shown).ToUtf8(), shown) << "shown as well-formed UTF-8";
    // The comparison only applies where lenient decoding found no bad input. Where it did,
    // FromSystemBytes holds escape characters instead of U+FFFD.
    if (String::FromUtf8(bytes).Characters().find(U'\uFFFD') == std::u32string::npos) {
        EXPECT_EQ(text, String::FromUtf8(bytes)) << "well-formed text is decoded as usual";
    }
}

TEST(StringTest, SystemBytesEscapeEachBadByteAndNothingElse)
{
    const struct {
        const char* what;
        std::string_view bytes;
        std::u32string characters;
        std::string shown;
    } cases[] = {
        { "Latin-1 folder name", "cf\xE9g", U"cf\xDCE9g", "cf\xEF\xBF\xBDg" },
        { "truncated four-byte sequence", "\xF0\x9F\x98" "a", U"\xDCF0\xDC9F\xDC98" "a", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" "a" },
        { "encoded surrogate", "\xED\xB3\xA9", U"\xDCED\xDCB3\xDCA9", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "well-formed U+FFFD stays", "\xEF\xBF\xBD", U"\uFFFD", "\xEF\xBF\xBD" },
        { "U+00E9 stays", "\xC3\xA9", U"\u00E9", "\xC3\xA9" },
    };
    for (const auto& c : cases) {
        String text = String::FromSystemBytes(c.bytes);
        EXPECT_EQ(text, String(c.characters)) << c.what;
        EXPECT_EQ(text.ToUtf8(), c.shown) << c.what;
        EXPECT_EQ(text.ToSystemBytes(), c.bytes) << c.what;
    }
    // Only U+DC80 to U+DCFF stand for bytes; other lone surrogates are no escapes.
    String other(std::u32string { char32_t(0xDC41), char32_t(0xD800), char32_t(0xDC7F) });
    // U+DC41 and U+DC7F lie just outside the range U+DC80 to U+DCFF, and U+D800 is a high
    // surrogate. ToSystemBytes therefore encodes all three exactly as ToUtf8 does, rather than
    // writing raw bytes.
    EXPECT_EQ(other.ToSystemBytes(), other.ToUtf8());
}

TEST(StringTest, EncodesEveryWidthAndRoundTrips)
{
    // The explicit length of 6 keeps the U+0000; the pointer-only u32string constructor would stop
    // at it.
    String text(std::u32string(U"a\u00E9\u20AC\U0001F600\0z", 6));
    // The widths are 1 + 2 + 3 + 4 + 1 + 1 = 12 bytes.
    EXPECT_EQ(text.ToUtf8(), std::string("a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\0z", 12));
    EXPECT_EQ(String::FromUtf8(text.ToUtf8()), text);
    // Length counts characters, not bytes.
    EXPECT_EQ(text.Length(), 6);
}

TEST(StringTest, EncodesCodePointsThatAreNoCharactersAsReplacement)
{
    // 0xD800 is a surrogate and 0x110000 is above the highest code point. Each is written as the
    // three bytes of U+FFFD.
    String text(std::u32string { U'a', char32_t(0xD800), char32_t(0x110000), U'b' });
    EXPECT_EQ(text.ToUtf8(), "a\xEF\xBF\xBD\xEF\xBF\xBD" "b");
}

TEST(StringTest, LiteralsAreUtf8AndNullIsEmpty)
{
    // Each of the two characters takes three UTF-8 bytes, so a Length of 2 shows that the const
    // char* constructor decodes UTF-8.
    EXPECT_EQ(String("\u78BA\u8A8D").Length(), 2);
    EXPECT_TRUE(String(static_cast<const char*>(nullptr)).IsEmpty());
}

TEST(StringTest, ConcatenationKeepsEverything)
{
    // The U+0000 in the middle must survive concatenation, including with a plain literal on the
    // right-hand side.
    String text = String("\u00E9") + String(std::u32string(1, U'\0')) + "\U0001F600";
    EXPECT_EQ(text, String(std::u32string(U"\u00E9\0\U0001F600", 3)));
}

}
