#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include "server/ServerRun.h"

// What the run without a desktop reports of each poll: one line for the terminal and, for
// monitoring, a JSON file that is replaced as a whole each time, so a reader never finds half of
// one.
namespace StatusFile {

// "2026-12-18 20:44:05  obj/obj_team2  3 player(s) and 1 bot(s)"
QString statusLine(const ServerRun::Players& players, const QDateTime& time);

// "2026-12-18 20:44:05  No answer from the server since 20:43:35": a poll that found no players
// to show, with the text the status shows instead.
QString failedPollLine(const QString& statusText, const QDateTime& time);

// {"time": ISO 8601 with offset, "status": the status text ("The server is running." or why no
// players are known), "map", "players" and "bots" (the counts), "clients": one object per client
// in list order with "number", "name" (as the client sent it), "score", "ping" (a number, or the
// text the server shows for a client connecting, "CNCT", or just gone, "ZMBI"), "address" and
// "bot"}. A bot has neither ping nor address: both are null. "nextTask" is the scheduled task that
// comes next, {"action", "argument", "time" (ISO 8601 with offset), "text" (what it does and
// when)}, or null without a schedule. "chat" holds the last chat lines (ChatTail), oldest first:
// "time", "number", "name", "address", "channel" ("all", "team" or "#<n>"), "shout",
// "filteredOut" and "text".
QByteArray json(const ServerRun::Players& players, const QDateTime& time,
                const QString& statusText = QStringLiteral("The server is running."),
                const std::optional<Scheduler::Next>& nextTask = std::nullopt,
                const QList<PlayerEvent>& chat = {});

// Replaces the file at path with json(). Returns why it could not; empty when it was written.
QString write(const QString& path, const ServerRun::Players& players, const QDateTime& time,
              const QString& statusText = QStringLiteral("The server is running."),
              const std::optional<Scheduler::Next>& nextTask = std::nullopt,
              const QList<PlayerEvent>& chat = {});

// Deletes the file at path when it is a regular file; a link there is left, its target untouched.
void remove(const QString& path);
// Deletes the temporary copies that a write killed midway left beside path.
void removeLeftOvers(const QString& path);

} // namespace StatusFile
