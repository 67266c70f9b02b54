#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include "admin/PlayerRecord.h"
#include "admin/StatusText.h"

// The console lines, status texts and alerts of kicking and banning players. Every name enters a
// console line through consoleSafeName; status texts and alerts show the name as held.
namespace KickCommands {

inline const QString kickedMarker = QStringLiteral("------- KICKED!");
inline const QString autoKickedMarker = QStringLiteral("--- AUTOKICKED!");

// Kick by hand: "clientkick <n>", then "say ---- The admin is kicking <name>...". The kick goes
// first so that it follows the fresh answer that showed the player in that slot at once.
// With a reason, the announcement says it: "say ---- The admin is kicking <name> (<reason>)...".
QStringList kickLines(const PlayerRecord& record, const QString& reason = {});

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

} // namespace KickCommands
