/*
 * Builds the console lines, status texts and confirmation of kicks and bans; it keeps no state and
 * sends nothing itself, so the caller sends the lines and applies what comes back. For a kick by
 * hand, staleKick compares the chosen player with a fresh poll, and kickLines is meant to be sent
 * only when it returns nothing. A ban goes from banConfirmation to appendBan and banAnnouncement,
 * neither of which produces a kick line. The kick comes from autoKicks, which checks a list of
 * records against the bans and returns the lines and status for each match.
 */
#include "admin/KickCommands.h"

#include "admin/ConsoleSafeName.h"
#include "admin/EngineBans.h"
#include "admin/SayLine.h"
#include "bans/BanListString.h"
#include "bans/BanMatcher.h"

#include <algorithm>

namespace KickCommands {

namespace {

QString clientKickLine(const PlayerRecord& record) {
    return QStringLiteral("clientkick ") + QString::number(record.clientNumber());
}

QString clientKickLine(const PlayerRecord& record, const QString& reason, bool engineTakesReason) {
    // For an engine that takes no reason, the reason is dropped from this line and reaches players
    // only through the announcement.
    if (!engineTakesReason)
        return clientKickLine(record);
    return EngineBans::withReason(clientKickLine(record), reason);
}

// What follows a text of the program in an announcement: ": <reason>", or nothing.
QString reasonSuffix(const QString& separator, const QString& reason) {
    // The emptiness test is made on the cleaned text, so a reason that cleaning reduces to nothing
    // leaves no dangling separator at the end of the announcement.
    const QString cleaned = EngineBans::consoleReason(reason);
    return cleaned.isEmpty() ? QString() : separator + cleaned;
}

// An address that cannot stand in the ban list: the parse's failure text, or nothing at all
// (a status line with a space right before the port's colon), which would match every other
// record without an address.
bool unbannable(const QString& address) {
    return address.isEmpty() || address == QLatin1String("IP Error");
}

} // namespace

QStringList kickLines(const PlayerRecord& record) {
    return {clientKickLine(record), sayLine(QStringLiteral("---- The admin is kicking ") +
                                            consoleSafeName(record.plainName()) + QStringLiteral("..."))};
}

QStringList kickLines(const PlayerRecord& record, const QString& reason, bool engineTakesReason) {
    // Tested on the cleaned reason as well, so that the kick line and the announcement agree on
    // whether there is one; otherwise the kick could carry a reason that the announcement lacks.
    if (EngineBans::consoleReason(reason).isEmpty())
        return kickLines(record);
    return {clientKickLine(record, reason, engineTakesReason),
            sayLine(QStringLiteral("---- The admin is kicking ") + consoleSafeName(record.plainName()) +
                    reasonSuffix(QStringLiteral(": "), reason))};
}

std::optional<QString> staleKick(const PlayerRecord& wanted, const std::optional<QList<PlayerRecord>>& fresh,
                                 bool serverNotRunning) {
    // Both values go into one arg call, which fills the places in a single pass: a player named
    // "%2" keeps that name, where chained calls would put the slot number into it.
    const QString start = QStringLiteral("The kick of %1 (slot %2) was not sent: ")
                              .arg(wanted.plainName(), QString::number(wanted.clientNumber()));
    // Comes before the test of fresh, so a stopped server is reported as such whether or not a
    // poll is at hand.
    if (serverNotRunning)
        return start + QStringLiteral("the server says it is not running.");
    if (!fresh)
        return start + QStringLiteral("the server did not answer \"status\".");
    // A row with a blank number is in no slot and must not count as the wanted one, whatever
    // clientNumber makes of it.
    const auto inSlot = std::find_if(fresh->cbegin(), fresh->cend(), [&](const PlayerRecord& record) {
        return record.clientNumber() == wanted.clientNumber() && !record.number.trimmed().isEmpty();
    });
    if (inSlot == fresh->cend())
        return start + QStringLiteral("the player has left.");
    // Either difference is enough: the same name from another address is refused, and so is the
    // same client after a rename. Both sides use plainName, so the names are compared in the same
    // form.
    if (inSlot->plainName() != wanted.plainName() || inSlot->address != wanted.address)
        return start +
               QStringLiteral("the slot now holds %1 (%2).").arg(inSlot->plainName(), inSlot->address);
    return std::nullopt;
}

StatusText kickStatus(const PlayerRecord& record) {
    return StatusText::action(QStringLiteral("Kicked: ") + record.name);
}

std::optional<BanConfirmation> banConfirmation(const PlayerRecord& record) {
    // The same test guards the BanMatcher form of autoKicks, so an address refused here is not
    // matched there either.
    if (unbannable(record.address))
        return std::nullopt;
    return BanConfirmation{QStringLiteral("This IP (") + record.address + QStringLiteral(") will be banned"),
                           QStringLiteral("The player is named: ") + record.name +
                               QStringLiteral("\nClick OK to ban this player immediately."),
                           {QStringLiteral("OK"), QStringLiteral("Cancel")}};
}

QString banAnnouncement(const PlayerRecord& record) {
    return banAnnouncement(record, QString());
}

QString banAnnouncement(const PlayerRecord& record, const QString& reason) {
    return sayLine(
        QStringLiteral("---- ") + consoleSafeName(record.plainName()) +
        QStringLiteral(" is BANNED from this server by the admin and will be kicked within 30 seconds.") +
        reasonSuffix(QStringLiteral(" Reason: "), reason));
}

StatusText banStatus(const PlayerRecord& record) {
    return StatusText::action(QStringLiteral("BANNED: ") + record.name);
}

QString appendBan(const QString& bannedListString, const QString& address) {
    if (bannedListString.isEmpty())
        return address;
    return bannedListString + u' ' + address;
}

QList<AutoKick> autoKicks(const QSet<QString>& bannedAddresses, const QList<PlayerRecord>& records) {
    QList<AutoKick> kicks;
    for (qsizetype row = 0; row < records.size(); ++row) {
        const PlayerRecord& record = records.at(row);
        if (!bannedAddresses.contains(record.address))
            continue;
        AutoKick kick;
        // The row counts skipped records too, since the caller uses it to find the record in its
        // own list: with three records and only the last one banned, it is 2.
        kick.row = static_cast<int>(row);
        kick.record = record;
        kick.lines = {clientKickLine(record),
                      sayLine(QStringLiteral("---- ") + consoleSafeName(record.plainName()) +
                              QStringLiteral(" is AUTO-KICKED because ") + consoleSafeName(record.address) +
                              QStringLiteral(" is a banned IP address."))};
        kick.status = StatusText::action(QStringLiteral("AUTOKICKED: ") + record.name);
        kicks.append(kick);
    }
    return kicks;
}

QList<AutoKick> autoKicks(const QString& bannedListString, const QList<PlayerRecord>& records) {
    return autoKicks(BanListString::entriesOf(bannedListString), records);
}

QList<AutoKick> autoKicks(const BanMatcher& bans, const QList<PlayerRecord>& records,
                          bool engineTakesReason) {
    QList<AutoKick> kicks;
    for (qsizetype row = 0; row < records.size(); ++row) {
        const PlayerRecord& record = records.at(row);
        // Tested before the matcher is asked, so a record without a usable address is never
        // kicked, whatever the bans cover.
        if (unbannable(record.address))
            continue;
        // The entry is used only within this pass of the loop; null means that no ban covers the
        // address.
        const BanEntry* ban = bans.matchPlayer(record.address);
        if (!ban)
            continue;
        AutoKick kick;
        kick.row = static_cast<int>(row);
        kick.record = record;
        // The full stop is added after the reason, so "spam" ends the line "is a banned IP
        // address: spam." and a ban without a reason gives the same announcement as the form
        // above.
        kick.lines = {clientKickLine(record, ban->reason, engineTakesReason),
                      sayLine(QStringLiteral("---- ") + consoleSafeName(record.plainName()) +
                              QStringLiteral(" is AUTO-KICKED because ") + consoleSafeName(record.address) +
                              QStringLiteral(" is a banned IP address") +
                              reasonSuffix(QStringLiteral(": "), ban->reason) + u'.')};
        kick.status = StatusText::action(QStringLiteral("AUTOKICKED: ") + record.name);
        kicks.append(kick);
    }
    return kicks;
}

} // namespace KickCommands
