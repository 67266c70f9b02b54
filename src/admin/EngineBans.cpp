#include "admin/EngineBans.h"

#include "admin/SayLine.h"

namespace EngineBans {

QString consoleReason(const QString& reason) {
    QString text = singleLine(reason);
    text.remove(u'"');
    return text.trimmed();
}

QString banLine(const BanEntry& entry) {
    const QString reason = consoleReason(entry.reason);
    QString line = QStringLiteral("banaddr ") + entry.address;
    if (!reason.isEmpty())
        line += QStringLiteral(" \"") + reason + u'"';
    return line;
}

QString unbanLine(const QString& address) {
    return QStringLiteral("bandel ") + address;
}

} // namespace EngineBans
