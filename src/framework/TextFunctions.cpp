/*
 * The framework's text functions work on a String's characters, not its bytes. Mid, Left and Right
 * all go through Slice, which clamps any start and count to the text. Val scans an ASCII copy of
 * the text by hand, then lets strtod_l convert only the validated span in a fixed "C" locale. The
 * field functions search for the whole separator and resume after each match.
 */
#include "TextFunctions.h"

#include "Numbers.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace fw {

namespace {

// Clamps a 1-based start and a count to the text, in 64-bit arithmetic so that no
// combination of Int32 arguments can overflow.
String Slice(const String& text, int64_t start, int64_t count)
{
    const auto& characters = text.Characters();
    int64_t size = static_cast<int64_t>(characters.size());
    if (start < 1)
        start = 1;
    if (count <= 0 || start > size)
        return {};
    // Characters from start to the end: for "hello" with start 4, 5 - 3 = 2, so a count of 10 is
    // cut to 2 and gives "lo".
    int64_t available = size - (start - 1);
    if (count > available)
        count = available;
    return String(characters.substr(static_cast<size_t>(start - 1), static_cast<size_t>(count)));
}

locale_t NumberLocale()
{
    // Built once and reused for every Val call.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return locale;
}

std::string Ascii(const String& text)
{
    std::string out;
    out.reserve(text.Characters().size());
    // 0x7F is no space, sign, digit, point or exponent letter, so any non-ASCII character ends the
    // number where it stands.
    for (char32_t c : text.Characters())
        out += c < 0x80 ? static_cast<char>(c) : '\x7F';
    return out;
}

}

String Format(double value, const String& mask)
{
    int32_t whole = RuntimeCvtReal64ToSInt32(value);
    // Widened before negation, so that -2147483648 turns into digits without overflow.
    std::string digits = std::to_string(whole < 0 ? -static_cast<int64_t>(whole) : static_cast<int64_t>(whole));
    size_t width = mask.Characters().size();
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    if (whole < 0)
        digits.insert(0, 1, '-');
    return String(digits.c_str());
}

String Str(int32_t value)
{
    return String(std::to_string(value).c_str());
}

String Str(double value)
{
    // to_chars writes "-nan" for a NaN with its sign bit set; a NaN has no sign to show.
    if (std::isnan(value))
        return "nan";
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return String(std::string(buffer, result.ptr).c_str());
}

double Val(const String& text)
{
    std::string ascii = Ascii(text);
    size_t i = 0;
    while (i < ascii.size() && (ascii[i] == ' ' || ascii[i] == '\t'))
        ++i;
    // The span handed to strtod starts at the sign, after the skipped blanks.
    size_t begin = i;
    if (i < ascii.size() && (ascii[i] == '+' || ascii[i] == '-'))
        ++i;
    size_t digits = 0;
    while (i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9')
        ++i, ++digits;
    if (i < ascii.size() && ascii[i] == '.') {
        ++i;
        while (i < ascii.size() && ascii[i] >= '0' && ascii[i] <= '9')
            ++i, ++digits;
    }
    // A sign or point without digits, such as "-." or ".", reads as 0.
    if (digits == 0)
        return 0.0;
    size_t end = i;
    if (i < ascii.size() && (ascii[i] == 'e' || ascii[i] == 'E')) {
        size_t k = i + 1;
        if (k < ascii.size() && (ascii[k] == '+' || ascii[k] == '-'))
            ++k;
        // An exponent is kept only when digits follow: "1e" and "2e+" stop before the e, so "1e"
        // reads 1, while " -1.5e3x" reads -1500.
        if (k < ascii.size() && ascii[k] >= '0' && ascii[k] <= '9') {
            while (k < ascii.size() && ascii[k] >= '0' && ascii[k] <= '9')
                ++k;
            end = k;
        }
    }
    // strtod handles the sign, the point and the exponent, and gives an infinity on
    // overflow; it sees only the characters validated above. It reads in the "C" locale:
    // the toolkit adopts the user's locale at start, and a locale whose decimal point is
    // a comma would otherwise read "0.5" as 0.
    std::string number = ascii.substr(begin, end - begin);
    return strtod_l(number.c_str(), nullptr, NumberLocale());
}

int32_t Len(const String& text)
{
    return text.Length();
}

String Mid(const String& text, int32_t start)
{
    // One more than the size always exceeds what is left, so Slice takes everything from start on.
    return Slice(text, start, static_cast<int64_t>(text.Characters().size()) + 1);
}

String Mid(const String& text, int32_t start, int32_t count)
{
    return Slice(text, start, count);
}

String Left(const String& text, int32_t count)
{
    return Slice(text, 1, count);
}

String Right(const String& text, int32_t count)
{
    if (count <= 0)
        return {};
    int64_t size = static_cast<int64_t>(text.Characters().size());
    // For "hello" and count 2 the start is 4, giving "lo"; a count beyond the size makes the start
    // 1 or below, which Slice clamps, so the whole text comes back.
    return Slice(text, size - count + 1, count);
}

String Chr(int32_t code)
{
    bool isCharacter = code >= 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
    return String(std::u32string(1, isCharacter ? static_cast<char32_t>(code) : U'\uFFFD'));
}

String NthField(const String& text, const String& separator, int32_t field)
{
    if (field < 1)
        return {};
    const auto& characters = text.Characters();
    const auto& sep = separator.Characters();
    // Without this, find with an empty separator would match at every position and never advance.
    if (sep.empty())
        return field == 1 ? text : String();
    size_t begin = 0;
    for (int32_t current = 1;; ++current) {
        size_t end = characters.find(sep, begin);
        if (current == field)
            return String(characters.substr(begin, end == std::u32string::npos ? std::u32string::npos : end - begin));
        if (end == std::u32string::npos)
            return {};
        begin = end + sep.size();
    }
}

int32_t CountFields(const String& text, const String& separator)
{
    const auto& characters = text.Characters();
    const auto& sep = separator.Characters();
    if (characters.empty())
        return 0;
    if (sep.empty())
        return 1;
    int64_t count = 1;
    // The search resumes after each match, so matches never overlap: "aaa" split at "aa" holds one
    // separator and gives 2.
    for (size_t at = characters.find(sep); at != std::u32string::npos; at = characters.find(sep, at + sep.size()))
        ++count;
    return count > INT32_MAX ? INT32_MAX : static_cast<int32_t>(count);
}

}
