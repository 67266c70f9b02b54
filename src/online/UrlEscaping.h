#pragma once

#include <QByteArray>
#include <QString>

// Percent-escaping of a whole path-and-query text, as the server-list service reads it: on the
// text's ISO Latin-1 bytes, every character that may not appear unescaped in a URI (RFC 2396) -
// control characters, space, " # % < > [ ] { } \ ^ ` | and everything outside ASCII - becomes
// "%XX" per byte, upper-case hex. Letters, digits, the marks - _ . ! ~ * ' ( ) and the reserved
// characters ; / ? : @ & = + $ , go out unchanged, so an "=" or "+" inside a value stays as it is.
//
// A character that Latin-1 cannot hold is sent as an escaped question mark ("%3F"), the usual
// stand-in of a lossy Latin-1 conversion: the request stays in the one encoding the service
// reads, and the stand-in can never act as the query's own "?".
QByteArray escapeUrlText(const QString& text);
