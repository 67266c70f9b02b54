/*
 * Escapes a text in one pass, code point by code point: goesOutUnchanged() picks what is copied,
 * appendEscaped() writes the rest. The percent sign is not among the unchanged characters, so a
 * text must be passed through only once: "%20" would become "%2520".
 */
#include "online/UrlEscaping.h"

#include <QList>
#include <QStringView>

namespace {

bool goesOutUnchanged(char32_t c) {
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9'))
        return true;
    switch (c) {
    case u'-':
    case u'_':
    case u'.':
    case u'!':
    case u'~':
    case u'*':
    case u'\'':
    case u'(':
    case u')':
    case u';':
    case u'/':
    case u'?':
    case u':':
    case u'@':
    case u'&':
    case u'=':
    case u'+':
    case u'$':
    case u',':
        return true;
    default:
        return false;
    }
}

void appendEscaped(QByteArray& out, unsigned char byte) {
    static constexpr char hex[] = "0123456789ABCDEF";
    out.append('%');
    // High four bits first: 0xE9 gives 'E', then '9'.
    out.append(hex[byte >> 4]);
    out.append(hex[byte & 0x0F]);
}

} // namespace

QByteArray escapeUrlText(const QString& text) {
    QByteArray out;
    // Three bytes for each UTF-16 unit is the worst case, so the appends never outgrow this.
    out.reserve(text.size() * 3);
    // Walk by code point, so a character outside the Basic Multilingual Plane (a surrogate
    // pair) becomes one stand-in, not two.
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (goesOutUnchanged(c))
            out.append(static_cast<char>(c));
        else if (c <= 0xFF)
            appendEscaped(out, static_cast<unsigned char>(c));
        else
            appendEscaped(out, static_cast<unsigned char>('?'));
    }
    return out;
}
