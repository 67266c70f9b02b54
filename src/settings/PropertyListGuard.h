#pragma once

#include <QByteArray>

// The property-list parser descends one level of its own stack for every array or dictionary it
// enters, so a crafted document of a few megabytes nested deeply enough would overflow the stack and
// end the program. A configuration document holds three containers (the root dictionary and the two
// lists); anything with more than this many is refused before it reaches the parser.
inline constexpr int maximumPropertyListContainers = 256;

// Whether the bytes, XML or binary, hold few enough arrays and dictionaries to be parsed safely.
// The count is an upper bound of the depth, so it needs no understanding of comments or sections
// that could hide closing tags. Bytes that are neither kind pass: the parser refuses them itself.
bool propertyListIsShallow(const QByteArray& bytes);
