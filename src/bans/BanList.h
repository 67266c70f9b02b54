#pragma once

#include <QList>
#include <QString>
#include <QStringList>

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

// The address typed in the four octet fields, in canonical "a.b.c.d" form; "0.0.0.0" when any
// octet is outside 0..255.
QString canonicalCandidate(const QString& octet1, const QString& octet2, const QString& octet3,
                           const QString& octet4);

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
