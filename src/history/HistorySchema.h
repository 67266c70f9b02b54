#pragma once

#include <QString>

class QSqlDatabase;

// The tables and indexes of the player history, by schema version (PRAGMA user_version).
namespace HistorySchema {

// The version the database holds: 0 for a new, empty file.
int versionOf(QSqlDatabase& database, QString& error);
// Makes the current schema in a new file, or migrates an older one forward, in one transaction.
// Returns an empty text, else the database's error.
QString bringUpToDate(QSqlDatabase& database, int version);

} // namespace HistorySchema
