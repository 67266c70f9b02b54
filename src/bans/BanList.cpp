/*
 * Checks typed IPv4 addresses and edits the ban list. Text from the fields passes through
 * octetFieldState while it is typed, then through cannotBeBannedReason and canonicalCandidate,
 * whose result is the form addIP compares and stores. The functions keep no state; the caller owns
 * the list.
 */
#include "bans/BanList.h"

#include <algorithm>
#include <array>

#include "settings/IntegerReading.h"

namespace {

constexpr int largestOctet = 255;

bool isOctet(QStringView text) {
    return !text.isEmpty() &&
           numberTextState(text.toString(), 0, largestOctet) == NumberTextState::Acceptable;
}

} // namespace

// Gives the verdict on a partly typed address. "192.168." splits into "192", "168" and an empty
// last part, which is Intermediate; "192..1" is Invalid because its middle part is empty.
NumberTextState octetFieldState(const QString& text) {
    if (!text.contains(u'.'))
        return numberTextState(text, 0, largestOctet);
    const QStringList parts = text.split(u'.');
    if (parts.size() > 4)
        return NumberTextState::Invalid;
    // Every part but the one being typed is a whole octet already.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        if (!isOctet(parts.at(i)))
            return NumberTextState::Invalid;
    }
    const QString& last = parts.last();
    if (!last.isEmpty() && numberTextState(last, 0, largestOctet) == NumberTextState::Invalid)
        return NumberTextState::Invalid;
    // Only four whole parts are finished; "10.0.0" could still grow.
    return parts.size() == 4 && isOctet(last) ? NumberTextState::Acceptable : NumberTextState::Intermediate;
}

std::optional<OctetTexts> wholeAddress(const QString& text) {
    const QStringList parts = text.trimmed().split(u'.');
    if (parts.size() != 4)
        return std::nullopt;
    OctetTexts octets;
    for (int i = 0; i < 4; ++i) {
        if (!isOctet(parts.at(i)))
            return std::nullopt;
        // Each octet is tidied by itself, so the fields get the number's plain form and not the
        // text as typed.
        octets[static_cast<size_t>(i)] = tidyNumberText(parts.at(i), 0, largestOctet);
    }
    return octets;
}

std::optional<int> firstBadOctet(const OctetTexts& octets) {
    for (int i = 0; i < 4; ++i) {
        const QString& text = octets[static_cast<size_t>(i)];
        const int value = readInteger(text);
        // The dot is tested as well as the value, since the integer reading alone need not reject
        // a text such as "1.5".
        if (value < 0 || value > largestOctet || text.contains(u'.'))
            return i;
    }
    return std::nullopt;
}

QString canonicalCandidate(const QString& octet1, const QString& octet2, const QString& octet3,
                           const QString& octet4) {
    const OctetTexts texts{octet1, octet2, octet3, octet4};
    if (firstBadOctet(texts))
        return QStringLiteral("0.0.0.0");
    return QStringLiteral("%1.%2.%3.%4")
        .arg(readInteger(octet1))
        .arg(readInteger(octet2))
        .arg(readInteger(octet3))
        .arg(readInteger(octet4));
}

QString cannotBeBannedReason(const OctetTexts& octets) {
    if (const std::optional<int> bad = firstBadOctet(octets)) {
        static const char* const ordinals[] = {"first", "second", "third", "fourth"};
        return QStringLiteral("The %1 part of the address, \"%2\", is not a number from 0 to 255.")
            .arg(QLatin1String(ordinals[*bad]), octets[static_cast<size_t>(*bad)]);
    }
    const QString address = canonicalCandidate(octets[0], octets[1], octets[2], octets[3]);
    if (address == QLatin1String("127.0.0.1"))
        return QStringLiteral("127.0.0.1 is the address of this computer itself.");
    if (address == QLatin1String("255.255.255.255"))
        return QStringLiteral("255.255.255.255 is the address of every computer on the network.");
    if (address == QLatin1String("0.0.0.0"))
        return QStringLiteral("0.0.0.0 is the address of no computer: enter the address in the four parts.");
    return QString();
}

// Holds the same three addresses as cannotBeBannedReason; a change to one belongs in the other
// too.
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
    // Sorting and dropping duplicates makes the index shift below valid, and keeps a row given
    // twice from removing its neighbour.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    int refused = 0;
    int removed = 0;
    for (const int row : rows) {
        if (banList.isEmpty()) {
            ++refused;
            continue;
        }
        // Each removal moves the later entries up by one. For rows 1 and 3, row 1 goes first, and
        // the old row 3 is then found at 3 - 1 = 2. Rows outside the list are skipped without
        // being counted as refused.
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
    // Splitting an empty string would give a list with one empty entry instead of no entries.
    if (string.isEmpty())
        return {};
    return string.split(QLatin1Char(' '));
}
