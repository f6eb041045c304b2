/*
 * Shows a Label through a QLabel set to plain text. Each setter stores its value through Change
 * and touches the widget only when the value differs. Text and alignment go straight to the
 * widget, while colour, font, size, bold, italic and underline all rebuild the whole font and
 * palette in ApplyStyle. ToAlignment turns the align code into a horizontal alignment that is
 * always vertically centred.
 */
#include "Label.h"

#include <QApplication>
#include <QLabel>

#include <algorithm>

namespace fw {

namespace {

// Larger text than this would only fill the memory with glyphs that no screen can show.
constexpr int32_t MaxTextSize = 1000;

// Casts without a check, relying on the widget being the QLabel that the constructor passes to
// RectControl.
QLabel& LabelWidget(const Label& label)
{
    return static_cast<QLabel&>(*label.Widget());
}

// Stores the value and tells whether it changed, so that a setter does its work only then.
template<typename T>
bool Change(T& field, const T& value)
{
    if (field == value)
        return false;
    field = value;
    return true;
}

Qt::Alignment ToAlignment(int32_t textAlign)
{
    switch (textAlign) {
    case 1:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case 2:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

}

Label::Label()
    : RectControl(std::make_unique<QLabel>())
{
    QLabel& widget = LabelWidget(*this);
    // The text is shown as it is, never read as markup.
    widget.setTextFormat(Qt::PlainText);
    widget.setAlignment(ToAlignment(m_textAlign));
    // Runs once here because the setters skip unchanged values, so the default style would
    // otherwise never reach the widget.
    ApplyStyle();
}

void Label::SetText(const String& text)
{
    if (Change(m_text, text))
        LabelWidget(*this).setText(QString::fromStdString(m_text.ToUtf8()));
}

void Label::SetTextAlign(int32_t textAlign)
{
    if (Change(m_textAlign, textAlign))
        LabelWidget(*this).setAlignment(ToAlignment(m_textAlign));
}

void Label::SetTextColor(Color color)
{
    if (Change(m_textColor, color))
        ApplyStyle();
}

void Label::SetTextFont(const String& font)
{
    if (Change(m_textFont, font))
        ApplyStyle();
}

void Label::SetTextSize(int32_t size)
{
    if (Change(m_textSize, size))
        ApplyStyle();
}

void Label::SetBold(bool bold)
{
    if (Change(m_bold, bold))
        ApplyStyle();
}

void Label::SetItalic(bool italic)
{
    if (Change(m_italic, italic))
        ApplyStyle();
}

void Label::SetUnderline(bool underline)
{
    if (Change(m_underline, underline))
        ApplyStyle();
}

void Label::ApplyStyle()
{
    QLabel& widget = LabelWidget(*this);
    QFont font = QApplication::font();
    // Only the name "System" keeps the application font's family; any other name replaces it.
    if (m_textFont != String("System"))
        font.setFamily(QString::fromStdString(m_textFont.ToUtf8()));
    // Example: a size of 0 keeps the application font's point size, and 5000 is set as 1000.
    if (m_textSize > 0)
        font.setPointSize(std::min(m_textSize, MaxTextSize));
    font.setBold(m_bold);
    font.setItalic(m_italic);
    font.setUnderline(m_underline);
    widget.setFont(font);

    // Starts from the widget's palette so that only WindowText changes; the colour is always
    // opaque.
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, QColor(m_textColor.red, m_textColor.green, m_textColor.blue));
    widget.setPalette(palette);
}

}
