/*
 * Copies a name without the characters that would end a console line or command.
 */
#include "admin/ConsoleSafeName.h"

namespace {

bool endsConsoleLine(char16_t c) {
    switch (c) {
    case u';':
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085':
    case u'\u2028':
    case u'\u2029':
        return true;
    default:
        return false;
    }
}

} // namespace

QString consoleSafeName(const QString& name) {
    QString safe;
    safe.reserve(name.size());
    for (const QChar c : name) {
        // Drops the character without a substitute, so "a;b" becomes "ab".
        if (!endsConsoleLine(c.unicode()))
            safe.append(c);
    }
    return safe;
}
