#include "String.h"

#include <algorithm>
#include <limits>

namespace fw {

namespace {

constexpr char32_t ReplacementCharacter = 0xFFFD;

// The escapes of FromSystemBytes: U+DC80 to U+DCFF stand for the bytes 80 to FF.
constexpr char32_t FirstByteEscape = 0xDC80;
constexpr char32_t LastByteEscape = 0xDCFF;

// Decodes one character at bytes[i]; on an ill-formed sequence it consumes the maximal
// subpart (at least one byte) and gives U+FFFD.
char32_t DecodeOne(std::string_view bytes, size_t& i)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    unsigned char lead = byte(i);
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    int trailing;
    char32_t value;
    unsigned char low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        trailing = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        trailing = 2;
        value = lead & 0x0F;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        trailing = 3;
        value = lead & 0x07;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        ++i;
        return ReplacementCharacter;
    }
    ++i;
    for (int k = 0; k < trailing; ++k) {
        if (i >= bytes.size() || byte(i) < low || byte(i) > high)
            return ReplacementCharacter;
        value = (value << 6) | (byte(i) & 0x3F);
        ++i;
        low = 0x80;
        high = 0xBF;
    }
    return value;
}

bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// The three bytes that UTF-8's rule gives a code point from U+D800 to U+DFFF, which
// well-formed UTF-8 never holds.
void EncodeSurrogate(char32_t c, std::string& out)
{
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
}

// True when the three bytes at bytes[i] are the form that EncodeSurrogate gives.
bool IsEncodedSurrogate(std::string_view bytes, size_t i)
{
    auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    return i + 2 < bytes.size() && byte(i) == 0xED && byte(i + 1) >= 0xA0 && byte(i + 1) <= 0xBF && byte(i + 2) >= 0x80
        && byte(i + 2) <= 0xBF;
}

// Decodes one character at bytes[i] as FromSystemBytes does: an ill-formed subpart is
// escaped byte by byte (each of its bytes is 80 or above); a well-formed U+FFFD stays
// what it is.
void DecodeEscaped(std::string_view bytes, size_t& i, std::u32string& characters)
{
    size_t start = i;
    char32_t c = DecodeOne(bytes, i);
    if (c == ReplacementCharacter && bytes.substr(start, i - start) != "\xEF\xBF\xBD") {
        for (size_t k = start; k < i; ++k)
            characters += FirstByteEscape - 0x80 + static_cast<unsigned char>(bytes[k]);
    } else {
        characters += c;
    }
}

void EncodeOne(char32_t c, std::string& out)
{
    if (c >= 0xD800 && c <= 0xDFFF)
        c = ReplacementCharacter;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c <= 0x10FFFF) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        EncodeOne(ReplacementCharacter, out);
    }
}

}

String::String(const char* utf8)
    : String(FromUtf8(utf8 ? std::string_view(utf8) : std::string_view()))
{
}

String::String(std::u32string characters)
    : m_characters(std::move(characters))
{
}

String String::FromUtf8(std::string_view bytes)
{
    std::u32string characters;
    characters.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();)
        characters += DecodeOne(bytes, i);
    return String(std::move(characters));
}

String String::FromSystemBytes(std::string_view bytes)
{
    std::u32string characters;
    characters.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();)
        DecodeEscaped(bytes, i, characters);
    return String(std::move(characters));
}

String String::FromFileBytes(std::string_view bytes)
{
    std::u32string characters;
    characters.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        if (IsEncodedSurrogate(bytes, i)) {
            characters += static_cast<char32_t>(0xD000 | ((static_cast<unsigned char>(bytes[i + 1]) & 0x3F) << 6)
                | (static_cast<unsigned char>(bytes[i + 2]) & 0x3F));
            i += 3;
        } else {
            DecodeEscaped(bytes, i, characters);
        }
    }
    return String(std::move(characters));
}

std::string String::ToUtf8() const
{
    std::string out;
    out.reserve(m_characters.size());
    for (char32_t c : m_characters)
        EncodeOne(c, out);
    return out;
}

std::string String::ToSystemBytes() const
{
    std::string out;
    out.reserve(m_characters.size());
    for (char32_t c : m_characters) {
        if (c >= FirstByteEscape && c <= LastByteEscape)
            out += static_cast<char>(c - FirstByteEscape + 0x80);
        else
            EncodeOne(c, out);
    }
    return out;
}

std::string String::ToFileBytes() const
{
    if (std::none_of(m_characters.begin(), m_characters.end(), IsSurrogate))
        return ToUtf8();
    // Most texts keep their escaped bytes as they are; the check costs one more decoding,
    // and only for texts that hold escapes or surrogates at all.
    std::string kept;
    kept.reserve(m_characters.size());
    for (char32_t c : m_characters) {
        if (c >= FirstByteEscape && c <= LastByteEscape)
            kept += static_cast<char>(c - FirstByteEscape + 0x80);
        else if (IsSurrogate(c))
            EncodeSurrogate(c, kept);
        else
            EncodeOne(c, kept);
    }
    if (FromFileBytes(kept) == *this)
        return kept;
    std::string spelled;
    spelled.reserve(m_characters.size() * 3);
    for (char32_t c : m_characters) {
        if (IsSurrogate(c))
            EncodeSurrogate(c, spelled);
        else
            EncodeOne(c, spelled);
    }
    return spelled;
}

int32_t String::Length() const
{
    constexpr auto limit = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(m_characters.size() < limit ? m_characters.size() : limit);
}

String& String::operator+=(const String& other)
{
    m_characters += other.m_characters;
    return *this;
}

}
