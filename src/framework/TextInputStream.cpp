/*
 * Hands out a file's text once: ReadAll moves it out and leaves the empty text, and Close discards
 * it for good.
 */
#include "TextInputStream.h"

#include <utility>

namespace fw {

TextInputStream::TextInputStream(String text)
    : m_text(std::move(text))
{
}

String TextInputStream::ReadAll()
{
    if (m_closed)
        return {};
    return std::exchange(m_text, String());
}

void TextInputStream::Close()
{
    m_closed = true;
    m_text = String();
}

}
