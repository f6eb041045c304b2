#pragma once

#include "Color.h"
#include "RectControl.h"

namespace fw {

// A line of text that the user cannot edit, shown as plain text, never as markup.
class Label : public RectControl {
public:
    Label();

    const String& Text() const { return m_text; }
    void SetText(const String&);
    // 0 left, 1 centred, 2 right; any other value is left.
    int32_t TextAlign() const { return m_textAlign; }
    void SetTextAlign(int32_t);
    Color TextColor() const { return m_textColor; }
    void SetTextColor(Color);
    // "System" is the desktop's default font.
    const String& TextFont() const { return m_textFont; }
    void SetTextFont(const String&);
    // In points; 0 or less is the desktop's default size, and sizes above 1000 are shown at
    // 1000. TextUnit 0 (the default unit) is points; other units are stored only.
    int32_t TextSize() const { return m_textSize; }
    void SetTextSize(int32_t);
    int32_t TextUnit { 0 };
    bool Bold() const { return m_bold; }
    void SetBold(bool);
    bool Italic() const { return m_italic; }
    void SetItalic(bool);
    bool Underline() const { return m_underline; }
    void SetUnderline(bool);
    // Stored only.
    bool MultiLine { false };
    bool Selectable { false };
    bool Transparent { false };

private:
    void ApplyStyle();

    String m_text;
    int32_t m_textAlign { 0 };
    Color m_textColor {};
    String m_textFont { "System" };
    int32_t m_textSize { 0 };
    bool m_bold { false };
    bool m_italic { false };
    bool m_underline { false };
};

}
