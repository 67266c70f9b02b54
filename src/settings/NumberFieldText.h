#pragma once

#include <QString>

// The texts a number field of the form takes: an optional minus sign and decimal digits, for a
// value within the field's range (a slider's, where it has one). What the field shows is then the
// value that the launch and the document use.

enum class NumberTextState {
    Acceptable,   // empty (the form's rules refill it) or a value within the range
    Intermediate, // on the way to one: a lone minus sign, or digits that more digits bring into range
    Invalid,      // anything else: letters, blanks, a second sign, a value no further digit mends
};

NumberTextState numberTextState(const QString& text, int minimum, int maximum);

// The text a field keeps once its editing ends: the decimal text of its integer reading moved into
// the range, so "08" becomes "8" and "99999" for a port "65535". An empty text stays empty.
QString tidyNumberText(const QString& text, int minimum, int maximum);
