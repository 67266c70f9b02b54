#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

#include "bans/BanEntry.h"

// The ban list of a configuration: its entries in the order they were made, each address or
// range once. What the document stores, the ban list tab shows and a run enforces (through a
// BanMatcher made from it). A plain value: copies are independent.
//
// The members defined here in the header are all that a reader or writer of documents needs;
// adding checks what it is given (BanEntries.cpp).
class BanEntries {
public:
    // A list holds at most this many entries; the engine's own list keeps 1024, the auto-kick
    // after each poll covers the rest.
    static constexpr int maximumEntries = 10000;

    BanEntries() = default;
    // The entries as a document holds them, unchecked.
    explicit BanEntries(QList<BanEntry> entries) : list(std::move(entries)) {}

    const QList<BanEntry>& entries() const { return list; }
    qsizetype size() const { return list.size(); }
    bool isEmpty() const { return list.isEmpty(); }
    QList<BanEntry>::const_iterator begin() const { return list.cbegin(); }
    QList<BanEntry>::const_iterator end() const { return list.cend(); }

    // Every entry's address or range, in list order.
    QStringList addresses() const {
        QStringList all;
        all.reserve(list.size());
        for (const BanEntry& entry : list)
            all.append(entry.address);
        return all;
    }

    // The single IPv4 addresses, in list order: the plain ban list that older versions read.
    QStringList plainIPv4Addresses() const {
        QStringList addresses;
        for (const BanEntry& entry : list)
            if (isPlainIPv4(entry.address))
                addresses.append(entry.address);
        return addresses;
    }

    // An older document's plain list: each address once, permanent, without a reason.
    static BanEntries fromPlainAddresses(const QStringList& addresses, const QDateTime& created,
                                         const QString& by) {
        QList<BanEntry> entries;
        entries.reserve(addresses.size());
        QSet<QString> seen;
        for (const QString& address : addresses) {
            if (address.isEmpty() || seen.contains(address))
                continue;
            seen.insert(address);
            entries.append(BanEntry{address, QString(), created, by, std::nullopt});
        }
        return BanEntries(std::move(entries));
    }

    // Drops the temporary bans whose end has come; returns them.
    QList<BanEntry> dropExpired(const QDateTime& now) {
        QList<BanEntry> expired;
        QList<BanEntry> kept;
        for (const BanEntry& entry : list)
            (entry.hasExpiredAt(now) ? expired : kept).append(entry);
        if (!expired.isEmpty())
            list = std::move(kept);
        return expired;
    }

    enum class AddResult {
        Added,
        BadAddress,    // not an address or range that may be banned (error says why)
        ReasonTooLong, // more than BanEntry::maximumBanReasonLength characters
        Full,          // maximumEntries already
        AlreadyBanned, // the same address or range is in the list
    };
    struct Added {
        AddResult result = AddResult::Added;
        QString error;  // the sentence to show; empty when added
        BanEntry entry; // as added, its address in canonical form
    };
    // Adds a ban of addressText (parsed by BanAddress::parse) unless anything is wrong with it.
    // The time is kept to the second, as the document keeps it.
    Added add(const QString& addressText, const QString& reason, const QDateTime& created, const QString& by,
              std::optional<QDateTime> until = std::nullopt);
    // Removes the entry of this address or range (in any form BanAddress::parse reads); returns it.
    std::optional<BanEntry> remove(const QString& address);
    // The entry of this address or range; nothing when there is none.
    std::optional<BanEntry> find(const QString& address) const;

    bool operator==(const BanEntries&) const = default;

private:
    // One IPv4 address in the dotted form, no range: what an older version can read.
    static bool isPlainIPv4(const QString& address) {
        if (address.count(u'.') != 3 || address.contains(u'/'))
            return false;
        for (const QChar c : address)
            if (c != u'.' && !(c >= u'0' && c <= u'9'))
                return false;
        return true;
    }

    QList<BanEntry> list;
};

// What a ban takes of its length: a temporary ban of a few fixed lengths, or a permanent one.
enum class BanDuration { OneHour, OneDay, OneWeek, ThirtyDays, Permanent };

// "1 hour", "1 day", "1 week", "30 days", "permanent": in the order of the enumeration.
QStringList banDurationTitles();
// The end of a ban made at created that lasts duration; none for a permanent one.
std::optional<QDateTime> banEnd(const QDateTime& created, BanDuration duration);
// A duration as typed on the console: "1h", "1d", "1w", "30d", "perm" (and the titles above);
// nothing for any other text.
std::optional<BanDuration> banDurationOf(QStringView text);
// A time as the console and the tables show it: "2027-01-02 22:14" in local time.
QString banTimeText(const QDateTime& time);
