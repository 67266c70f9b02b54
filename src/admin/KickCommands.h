#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "admin/PlayerRecord.h"
#include "admin/StatusText.h"

class BanMatcher;

// The console lines, status texts and alerts of kicking and banning players. Every name enters a
// console line through consoleSafeName; status texts and alerts show the name as held.
namespace KickCommands {

inline const QString kickedMarker = QStringLiteral("------- KICKED!");
inline const QString autoKickedMarker = QStringLiteral("--- AUTOKICKED!");

// Kick by hand: "clientkick <n>", then "say ---- The admin is kicking <name>...". The kick goes
// first so that it follows the fresh answer that showed the player in that slot at once.
QStringList kickLines(const PlayerRecord& record);
// The same with a reason: the announcement ends "...kicking <name>: <reason>"; an engine that
// takes a reason with its kick (OpenMoHAA, engineTakesReason) gets "clientkick <n> \"<reason>\"",
// the reason cleaned as in a say line. An empty reason gives the lines above.
QStringList kickLines(const PlayerRecord& record, const QString& reason, bool engineTakesReason);

// Why a kick of wanted must not be sent, given a fresh answer to "status" (nothing when there was
// none in time): the console line, or nothing when the slot still holds the same name and
// address. A slot is taken over within seconds on a busy server; an old list must not pick the
// player.
std::optional<QString> staleKick(const PlayerRecord& wanted, const std::optional<QList<PlayerRecord>>& fresh,
                                 bool serverNotRunning = false);
// "Kicked: <name>", blue.
StatusText kickStatus(const PlayerRecord& record);

struct BanConfirmation {
    QString title;       // "This IP (<address>) will be banned"
    QString message;     // "The player is named: <name>\nClick OK to ban this player immediately."
    QStringList buttons; // "OK" (default), "Cancel"
};
// The confirmation to show before a ban, after the beep; nothing for an "IP Error" record, whose
// ban is silently refused.
std::optional<BanConfirmation> banConfirmation(const PlayerRecord& record);
// After "OK": the one announcement line (the kick itself is left to the auto-kick).
QString banAnnouncement(const PlayerRecord& record);
// The same with the ban's reason after it ("... within 30 seconds. Reason: <reason>"); without a
// reason, the line above.
QString banAnnouncement(const PlayerRecord& record, const QString& reason);
// "BANNED: <name>", blue.
StatusText banStatus(const PlayerRecord& record);
// The ban list string with address appended after one space (no space when it was empty). An
// address already present is appended again.
QString appendBan(const QString& bannedListString, const QString& address);

// One kick of the auto-kick pass.
struct AutoKick {
    int row = -1; // index of the record in the list that was passed in
    PlayerRecord record;
    QStringList lines; // "clientkick <n>", then the announcement
    StatusText status; // "AUTOKICKED: <name>", blue
};
// One kick for every record (in list order) whose address is among the banned addresses, exact and
// case-sensitive, however often the address stands in the ban list. After sending each kick's
// lines, the caller sets that row's name to autoKickedMarker.
QList<AutoKick> autoKicks(const QSet<QString>& bannedAddresses, const QList<PlayerRecord>& records);
// The same for a ban list string, for a caller that holds the string rather than its addresses.
QList<AutoKick> autoKicks(const QString& bannedListString, const QList<PlayerRecord>& records);
// One kick for every record whose address a ban covers: one address or a range, IPv4 or IPv6,
// an IPv4 client seen as IPv6 ("::ffff:192.0.2.7") as its IPv4 address. A ban's reason ends the
// announcement ("... is a banned IP address: <reason>") and, for an engine that takes one,
// stands in the kick line.
QList<AutoKick> autoKicks(const BanMatcher& bans, const QList<PlayerRecord>& records,
                          bool engineTakesReason = false);

} // namespace KickCommands
