#include "bans/BanList.h"

#include <algorithm>
#include <array>

#include "settings/IntegerReading.h"

QString canonicalCandidate(const QString& octet1, const QString& octet2, const QString& octet3,
                           const QString& octet4) {
    const std::array<int, 4> octets{readInteger(octet1), readInteger(octet2), readInteger(octet3),
                                    readInteger(octet4)};
    for (const int octet : octets) {
        if (octet < 0 || octet > 255)
            return QStringLiteral("0.0.0.0");
    }
    return QStringLiteral("%1.%2.%3.%4").arg(octets[0]).arg(octets[1]).arg(octets[2]).arg(octets[3]);
}

bool isUnbannableAddress(const QString& address) {
    return address == QLatin1String("127.0.0.1") || address == QLatin1String("0.0.0.0") ||
           address == QLatin1String("255.255.255.255");
}

AddIPResult addIP(QStringList& banList, const QString& candidate) {
    if (banList.size() >= maxBanListEntries)
        return AddIPResult::Full;
    if (isUnbannableAddress(candidate))
        return AddIPResult::CannotBeBanned;
    if (banList.contains(candidate))
        return AddIPResult::AlreadyBanned;
    banList.append(candidate);
    return AddIPResult::Added;
}

int removeBanListRows(QStringList& banList, QList<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int refused = 0;
    int removed = 0;
    for (const int row : rows) {
        if (banList.isEmpty()) {
            ++refused;
            continue;
        }
        const int index = row - removed;
        if (index < 0 || index >= banList.size())
            continue;
        banList.removeAt(index);
        ++removed;
    }
    return refused;
}

QString banListString(const QStringList& banList) {
    return banList.join(QLatin1Char(' '));
}

QStringList banListFromString(const QString& string) {
    if (string.isEmpty())
        return {};
    return string.split(QLatin1Char(' '));
}
