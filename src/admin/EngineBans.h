#pragma once

#include <QString>
#include <QStringList>

#include "bans/BanEntry.h"

// The console lines of the engine's own ban list (OpenMoHAA): "banaddr <address>[/bits] <reason>"
// refuses the address or range when a client connects and kicks matching clients at once,
// "bandel <address>[/bits]" lifts it. The engine keeps its list in a file of its own across runs;
// the program only adds and deletes its own entries and never flushes the list.
namespace EngineBans {

// A reason as it may stand in quotes in a console line: every quote removed and every line
// break a space, as a say line's text is, so ";" and "//" inside stay text.
QString consoleReason(const QString& reason);

// The console line "<start> \"<reason>\"", or the start alone for a reason that is empty once
// cleaned as consoleReason does. A reason too long for the line to fit longestConsoleLine bytes
// is cut at the end: the server refuses a longer line whole, and a refused kick or ban would
// leave the player in.
QString withReason(const QString& start, const QString& reason);

// "banaddr 10.1.2.0/24 \"cheating\"", or "banaddr 192.0.2.7" for a ban without a reason.
QString banLine(const BanEntry& entry);
// "bandel 10.1.2.0/24".
QString unbanLine(const QString& address);

} // namespace EngineBans
