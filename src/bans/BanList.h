#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

#include "settings/NumberFieldText.h"

// The banned IPv4 addresses in their two forms: the list that the ban table shows and documents
// store, and the string of the same addresses joined by single spaces that the running server's
// auto-kick reads.

// The editor accepts a new address only while the list holds fewer than this many.
inline constexpr int maxBanListEntries = 999;

enum class AddIPResult {
    Added,
    Full,           // the list is full: refused with the beep alone
    CannotBeBanned, // loopback, the empty form or broadcast
    AlreadyBanned,
};

// The texts of the four octet fields, the leftmost first.
using OctetTexts = std::array<QString, 4>;

// What an octet field lets through while it is typed: a number from 0 to 255, or a whole address
// on its way ("192.168.", "192.168.1.50"), which the editor spreads over the four fields.
NumberTextState octetFieldState(const QString& text);

// The four octets of a whole dotted address in one field ("192.168.1.50"), each in its decimal
// form; nothing when the text is not four numbers from 0 to 255 joined by dots.
std::optional<OctetTexts> wholeAddress(const QString& text);

// The first field (0 for the leftmost) whose text gives no octet: its integer reading is outside
// 0..255, or it holds a dot, an address that was not spread over the fields.
std::optional<int> firstBadOctet(const OctetTexts& octets);

// The address typed in the four octet fields, in canonical "a.b.c.d" form; "0.0.0.0" when any
// field gives no octet (firstBadOctet).
QString canonicalCandidate(const QString& octet1, const QString& octet2, const QString& octet3,
                           const QString& octet4);

// Why the address in the four fields cannot be banned, in one sentence for the alert: which part
// is no octet, or what the address stands for. Empty for an address that may be banned.
QString cannotBeBannedReason(const OctetTexts& octets);

// Whether the address may never be banned ("127.0.0.1", "0.0.0.0", "255.255.255.255").
bool isUnbannableAddress(const QString& address);

// Appends the candidate unless the list is full, the address may not be banned or it is in the
// list already (exact comparison).
AddIPResult addIP(QStringList& banList, const QString& candidate);

// Removes the entries at the given rows (visited in ascending order). Returns the number of rows
// visited while the list was already empty, one beep each.
int removeBanListRows(QStringList& banList, QList<int> rows);

// The addresses joined by single spaces; the empty string for an empty list.
QString banListString(const QStringList& banList);

// The addresses of a ban list string split at single spaces, unchecked and with duplicates kept;
// an empty string gives an empty list.
QStringList banListFromString(const QString& string);
