#pragma once

#include <QString>

// The integer value of a text as every field of the program reads it: leading blanks skipped, an
// optional sign, then the leading decimal digits; anything after them is ignored, and a text that
// does not begin with a number reads as 0. Values beyond 32 bits saturate.
int readInteger(const QString& text);
