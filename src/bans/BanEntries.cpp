/*
 * Adds, finds and removes bans by the canonical text of their address, and works out when a ban of
 * a given length ends. add stores only text that BanAddress::parse has accepted, and find and
 * remove pass their argument through the same parse. The duration functions do not touch the list:
 * banDurationOf reads a typed word, and banEnd turns the result into an end time that add can
 * take.
 */
#include "bans/BanEntries.h"

#include "bans/BanAddress.h"

#include <QTimeZone>

#include <algorithm>

namespace {

// The entry's address in canonical form, so that "10.1.2.3/24" finds "10.1.2.0/24"; an entry
// that names no address keeps its text.
QString canonical(const QString& address) {
    // parse also refuses addresses that may not be banned, such as loopback, so those are compared
    // as they were written.
    const BanAddress::Parsed parsed = BanAddress::parse(address);
    return parsed.address ? parsed.address->text() : address;
}

} // namespace

BanEntries::Added BanEntries::add(const QString& addressText, const QString& reason, const QDateTime& created,
                                  const QString& by, std::optional<QDateTime> until) {
    const BanAddress::Parsed parsed = BanAddress::parse(addressText);
    if (!parsed.address)
        return {AddResult::BadAddress, parsed.error, {}};
    if (reason.size() > BanEntry::maximumBanReasonLength)
        return {AddResult::ReasonTooLong,
                QStringLiteral("The reason is %1 characters long; the server keeps at most %2.")
                    .arg(reason.size())
                    .arg(BanEntry::maximumBanReasonLength),
                {}};
    const QString address = parsed.address->text();
    // Looked up before the size check, so an address already in a full list is reported as banned,
    // not as refused for lack of room.
    if (find(address))
        return {AddResult::AlreadyBanned, QStringLiteral("%1 is already banned.").arg(address), {}};
    if (list.size() >= maximumEntries)
        return {AddResult::Full,
                QStringLiteral("The ban list is full: it holds %1 entries.").arg(maximumEntries),
                {}};
    // Drops the milliseconds and moves the time to UTC: 12:00:00.750 becomes 12:00:00.
    const auto toSecond = [](const QDateTime& time) {
        return QDateTime::fromSecsSinceEpoch(time.toSecsSinceEpoch(), QTimeZone::utc());
    };
    BanEntry entry{address, reason, toSecond(created), by, std::nullopt};
    if (until)
        entry.until = toSecond(*until);
    list.append(entry);
    return {AddResult::Added, QString(), entry};
}

std::optional<BanEntry> BanEntries::remove(const QString& address) {
    const QString wanted = canonical(address);
    const auto found = std::find_if(
        list.begin(), list.end(), [&](const BanEntry& entry) { return canonical(entry.address) == wanted; });
    if (found == list.end())
        return std::nullopt;
    // Copied first, since erase ends the life of the element that found points to.
    BanEntry removed = *found;
    list.erase(found);
    return removed;
}

std::optional<BanEntry> BanEntries::find(const QString& address) const {
    // The list keeps canonical addresses (add makes them so), so the text is compared as it is.
    const QString wanted = canonical(address);
    for (const BanEntry& entry : list)
        if (entry.address == wanted)
            return entry;
    return std::nullopt;
}

QStringList banDurationTitles() {
    return {QStringLiteral("1 hour"), QStringLiteral("1 day"), QStringLiteral("1 week"),
            QStringLiteral("30 days"), QStringLiteral("permanent")};
}

std::optional<QDateTime> banEnd(const QDateTime& created, BanDuration duration) {
    constexpr qint64 hour = 3600;
    switch (duration) {
    case BanDuration::OneHour:
        return created.addSecs(hour);
    case BanDuration::OneDay:
        // addDays keeps the clock time in the time zone of created. In UTC a day is 24 hours; in a
        // local zone it may be 23 or 25 when the clocks change.
        return created.addDays(1);
    case BanDuration::OneWeek:
        return created.addDays(7);
    case BanDuration::ThirtyDays:
        return created.addDays(30);
    case BanDuration::Permanent:
        break;
    }
    return std::nullopt;
}

std::optional<BanDuration> banDurationOf(QStringView text) {
    const QString word = text.trimmed().toString().toLower();
    static const std::pair<const char*, BanDuration> shortForms[] = {
        {"1h", BanDuration::OneHour},     {"1d", BanDuration::OneDay},
        {"1w", BanDuration::OneWeek},     {"30d", BanDuration::ThirtyDays},
        {"perm", BanDuration::Permanent}, {"permanent", BanDuration::Permanent}};
    for (const auto& [form, duration] : shortForms)
        if (word == QLatin1String(form))
            return duration;
    const QStringList titles = banDurationTitles();
    // The index is the enumeration value, so the titles must keep the order of BanDuration: "30
    // days" at 3 is ThirtyDays. They must also stay in lower case, as the typed word has been
    // lowered.
    for (qsizetype i = 0; i < titles.size(); ++i)
        if (word == titles.at(i))
            return static_cast<BanDuration>(i);
    return std::nullopt;
}

QString banTimeText(const QDateTime& time) {
    // Entries hold UTC, so 21:14 is shown as 22:14 where local time is one hour ahead.
    return time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}
