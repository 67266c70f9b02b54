/*
 * Turns a typed address into host and port, and back. parse() tries the bracketed form first and
 * otherwise goes by the colons: none or several mean a host alone on the default port, exactly one
 * parts host from port. Only the spelling is checked; no name is looked up.
 */
#include "server/RconAddress.h"

#include "server/RconPacket.h"

namespace {

std::optional<quint16> portOf(const QString& text) {
    bool ok = false;
    // Read into a wider type, 70000 is seen as out of range instead of wrapping to 4464.
    const uint port = text.toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

bool isHostName(const QString& host) {
    if (host.isEmpty())
        return false;
    for (const QChar c : host) {
        // The upper limit matters because isLetterOrNumber() also accepts letters beyond ASCII,
        // such as an accented e.
        if (!(c.isLetterOrNumber() || c == u'.' || c == u'-' || c == u'_' || c == u':') || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

} // namespace

std::optional<RconAddress> RconAddress::parse(const QString& given) {
    const QString text = given.trimmed();
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0)
            return std::nullopt;
        // For "[::1]:12203" close is 4, which makes host "::1" and rest ":12203".
        const QString host = text.mid(1, close - 1);
        const QString rest = text.mid(close + 1);
        // Brackets are for IPv6 only, so a bracketed name without a colon is no address.
        if (!isHostName(host) || !host.contains(u':'))
            return std::nullopt;
        if (rest.isEmpty())
            return RconAddress{host, RconPacket::defaultPort};
        if (!rest.startsWith(u':'))
            return std::nullopt;
        const std::optional<quint16> port = portOf(rest.mid(1));
        if (!port)
            return std::nullopt;
        return RconAddress{host, *port};
    }
    const qsizetype colon = text.lastIndexOf(u':');
    if (colon < 0)
        return isHostName(text) ? std::optional(RconAddress{text, RconPacket::defaultPort}) : std::nullopt;
    // A bare IPv6 address has several colons and no port.
    if (text.indexOf(u':') != colon)
        return isHostName(text) ? std::optional(RconAddress{text, RconPacket::defaultPort}) : std::nullopt;
    const QString host = text.left(colon);
    const std::optional<quint16> port = portOf(text.mid(colon + 1));
    if (!isHostName(host) || !port)
        return std::nullopt;
    return RconAddress{host, *port};
}

QString RconAddress::text() const {
    if (host.contains(u':'))
        return QStringLiteral("[%1]:%2").arg(host).arg(port);
    return QStringLiteral("%1:%2").arg(host).arg(port);
}
