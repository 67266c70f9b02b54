#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

// One ban: an address or a range of addresses kept off the server, why, since when, by whom and,
// for a temporary ban, until when. A plain value, readable by any part of the program with this
// header alone: the document stores it, the run enforces it, other stores may keep it.
//
// address is the canonical text of a BanAddress (BanAddress.h): "192.0.2.7" for one IPv4
// address, "10.1.2.0/24" for a range, "2001:db8::/32" or "2001:db8::1" for IPv6. A document
// written by hand may hold something else; such an entry is kept as it stands but matches nothing
// (BanMatcher) and is never sent to a server.
struct BanEntry {
    QString address;
    QString reason;                 // at most maximumBanReasonLength characters; may be empty
    QDateTime created;              // in UTC
    QString by;                     // the document's admin name, or autoBanAuthor for what a rule made
    std::optional<QDateTime> until; // a temporary ban ends here (UTC); none for a permanent one

    // The engine stores a reason of at most this many characters with each ban.
    static constexpr int maximumBanReasonLength = 127;
    // Who made a ban that no administrator made by hand (a rule, an older document's plain list).
    static QString autoBanAuthor() { return QStringLiteral("auto"); }

    bool isPermanent() const { return !until.has_value(); }
    // A temporary ban whose end has come is over: it is dropped and no longer enforced.
    bool hasExpiredAt(const QDateTime& now) const { return until && *until <= now; }

    bool operator==(const BanEntry&) const = default;
};
