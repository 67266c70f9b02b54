#pragma once

#include <QString>

// morvane --history QUERY: the player history's rows whose name or address holds the query, as a
// table on standard output, so an administrator can look someone up over a terminal. Returns the
// exit status: 0 when rows were printed, 1 when none match or there is no history to read.
// The database is a path or a postgresql:// address (empty: the preferences'); with a server
// (address:port), only its rows.
int printHistory(const QString& query, const QString& databasePath = {}, const QString& server = {});
