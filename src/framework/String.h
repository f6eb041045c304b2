#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

// A text: a counted sequence of Unicode characters. U+0000 is an ordinary character,
// and lengths and positions count characters, never bytes. Texts cross into and out of
// the program as UTF-8; decoding is lenient, so bad bytes never fail or cut a text short.
class String {
public:
    String() = default;
    // Literals in the source are UTF-8.
    String(const char* utf8);
    explicit String(std::u32string characters);

    // Each byte sequence that is not well-formed UTF-8 (a stray continuation byte, a
    // truncated or overlong sequence, a surrogate, a code point above U+10FFFF) becomes
    // one U+FFFD per maximal ill-formed subpart, as the Unicode standard recommends;
    // everything after it is decoded as usual.
    static String FromUtf8(std::string_view bytes);
    // Characters that have no well-formed UTF-8 form (U+D800 to U+DFFF, above U+10FFFF)
    // become U+FFFD, so a text escaped by FromSystemBytes shows one U+FFFD for each bad byte.
    std::string ToUtf8() const;

    // Bytes the system names things with, which need not be UTF-8 (a file's path or name):
    // decoded as UTF-8, except that each byte of an ill-formed sequence becomes the lone
    // surrogate U+DC80 to U+DCFF (U+DC00 plus the byte), which no well-formed UTF-8 text
    // decodes to, so that ToSystemBytes gives back the very same bytes.
    static String FromSystemBytes(std::string_view bytes);
    // The inverse of FromSystemBytes: U+DC80 to U+DCFF become their byte again, everything
    // else is encoded as ToUtf8 encodes it.
    std::string ToSystemBytes() const;

    // The bytes that a text file holds, chosen so that FromFileBytes gives back the very
    // same text: a text without U+D800 to U+DFFF is plain UTF-8 (as ToUtf8 gives it). The
    // escapes of FromSystemBytes become their byte again, so that a stored name that is
    // not UTF-8 keeps its bytes; where such bytes would read back as other characters (two
    // texts joined, one ending and the next starting inside one UTF-8 sequence), every
    // character from U+D800 to U+DFFF, escapes included, is stored in the three-byte form
    // that UTF-8 would give it, which FromFileBytes reads back. Characters above U+10FFFF
    // are no characters at all and become U+FFFD.
    std::string ToFileBytes() const;
    // A text file's bytes: as FromSystemBytes, except that the three-byte form of a
    // character from U+D800 to U+DFFF (ED A0..BF 80..BF) is read as that character.
    static String FromFileBytes(std::string_view bytes);

    const std::u32string& Characters() const { return m_characters; }
    bool IsEmpty() const { return m_characters.empty(); }
    // The length in characters; a text longer than the Int32 range reports INT32_MAX.
    int32_t Length() const;

    String& operator+=(const String& other);
    friend String operator+(String left, const String& right) { return left += right; }
    friend bool operator==(const String&, const String&) = default;

private:
    std::u32string m_characters;
};

}
