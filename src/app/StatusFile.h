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

// {"time": ISO 8601 with offset, "map", "players" and "bots" (the counts), "clients": one object
// per client in list order with "number", "name", "score", "ping", "address" and "bot"}. A bot
// has neither ping nor address: both are null.
QByteArray json(const ServerRun::Players& players, const QDateTime& time);

// Replaces the file at path with json(). Returns why it could not; empty when it was written.
QString write(const QString& path, const ServerRun::Players& players, const QDateTime& time);

// Deletes the file at path when it is a regular file; a link there is left, its target untouched.
void remove(const QString& path);
// Deletes the temporary copies that a write killed midway left beside path.
void removeLeftOvers(const QString& path);

} // namespace StatusFile
