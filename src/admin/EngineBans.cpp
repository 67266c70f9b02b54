/*
 * Builds the ban and unban lines; withReason cleans a reason through consoleReason, then fits it
 * into the room the start leaves.
 */
#include "admin/EngineBans.h"

#include "admin/SayLine.h"

namespace EngineBans {

QString consoleReason(const QString& reason) {
    QString text = singleLine(reason);
    text.remove(u'"');
    return text.trimmed();
}

QString withReason(const QString& start, const QString& reason) {
    QString cleaned = consoleReason(reason);
    // The space and the two quotes around the reason.
    const qsizetype room = longestConsoleLine - consoleLineBytes(start) - 3;
    // Each character counts as one byte, and a surrogate pair moves end by two, so the cut never
    // splits a pair. With no room, end stays 0 and the start is returned alone.
    qsizetype end = 0;
    for (qsizetype bytes = 0; end < cleaned.size() && bytes < room; ++bytes)
        end += cleaned[end].isHighSurrogate() && end + 1 < cleaned.size() ? 2 : 1;
    cleaned = cleaned.first(end).trimmed();
    if (cleaned.isEmpty())
        return start;
    return start + QStringLiteral(" \"") + cleaned + u'"';
}

QString banLine(const BanEntry& entry) {
    return withReason(QStringLiteral("banaddr ") + entry.address, entry.reason);
}

QString unbanLine(const QString& address) {
    return QStringLiteral("bandel ") + address;
}

} // namespace EngineBans
