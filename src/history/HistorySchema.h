#pragma once

#include <QString>

class QSqlDatabase;
class QSqlError;

// The tables and indexes of the player history, by schema version (PRAGMA user_version).
namespace HistorySchema {

// The oldest version the current queries can read as it is, without a migration.
constexpr int oldestReadable = 2;

// The version the database holds: 0 for a new, empty file; -1 with the error when it cannot be
// read.
int versionOf(QSqlDatabase& database, QSqlError& error);
// Makes the current schema in a new file, or migrates an older one forward, in one transaction.
// Returns the database's error, which is not valid when all went well.
QSqlError bringUpToDate(QSqlDatabase& database, int version);

} // namespace HistorySchema
