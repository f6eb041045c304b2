#pragma once

#include "String.h"

#include <cstdint>

// The framework's text functions. Positions count characters from 1.
namespace fw {

// The whole part of value (the Double-to-Int32 rule of Numbers.h) in decimal digits,
// zero-padded to the number of characters of mask; a negative value keeps its minus
// sign in front of the padded digits. Masks other than runs of "0" are not used.
String Format(double value, const String& mask);

// The decimal text of a whole number: "-12", "0".
String Str(int32_t value);
// The shortest decimal text that reads back as the same Double through Val: "0.1",
// "1e+20", "-0". Infinities and NaN give "inf", "-inf" and "nan", which Val reads as 0.
String Str(double value);

// The number at the start of text: leading spaces and tabs are skipped, then an optional
// sign, digits with at most one decimal point, and an optional exponent are read; the
// first other character ends the number. A text without such a number gives 0, and a
// number beyond the Double range gives an infinity.
double Val(const String& text);

int32_t Len(const String& text);

// The characters from start to the end. A start below 1 counts from 1; a start past
// the end gives the empty text.
String Mid(const String& text, int32_t start);
// At most count characters from start. A start below 1 counts from 1, and a count of 0
// or less gives the empty text, so nothing outside the text is ever read.
String Mid(const String& text, int32_t start, int32_t count);
// The first or last count characters; a count of 0 or less gives the empty text.
String Left(const String& text, int32_t count);
String Right(const String& text, int32_t count);

// The one-character text of a Unicode code point. A value that is no character (below 0,
// a surrogate, above U+10FFFF) gives U+FFFD.
String Chr(int32_t code);

// Field number field (from 1) of text split at separator. A field number below 1 or past
// the last field gives the empty text; an empty separator makes the whole text field 1.
String NthField(const String& text, const String& separator, int32_t field);
// The number of fields: one more than the occurrences of separator. The empty text has
// no fields (0), so a record written without values reads back without values.
int32_t CountFields(const String& text, const String& separator);

}
