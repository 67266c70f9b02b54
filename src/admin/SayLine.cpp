/*
 * Makes any text fit one quoted console line: singleLine turns line breaks into spaces, then
 * sayLine removes quotes and adds its own pair.
 */
#include "admin/SayLine.h"

namespace {

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == u'\u0085' || c == u'\u2028' ||
           c == u'\u2029';
}

} // namespace

QString singleLine(QStringView text) {
    QString line;
    line.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!isLineBreak(c)) {
            line.append(text[i]);
            continue;
        }
        // Skips the LF of a pair, so "a\r\nb" becomes "a b" with one space.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        line.append(u' ');
    }
    return line;
}

QString sayLine(QStringView text) {
    QString unquoted = singleLine(text);
    unquoted.remove(u'"');
    return QStringLiteral("say \"") + unquoted + u'"';
}
