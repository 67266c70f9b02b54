#pragma once

#include <QString>

#include <optional>

class QSqlDatabase;

// Where the history (and, in a database every run shares, the shared bans and the audit of admin
// actions) is kept: an SQLite file of this machine, or a PostgreSQL database that several runs on
// several machines use together, given as postgresql://user@host:port/dbname.
//
// The password of a PostgreSQL database never stands in the address, a preference or a document:
// libpq takes it from ~/.pgpass or PGPASSWORD itself.
struct StoreLocation {
    enum class Kind { SqliteFile, PostgreSql };
    Kind kind = Kind::SqliteFile;
    // The SQLite file.
    QString path;
    // The PostgreSQL database. An empty host means libpq's default (its Unix socket); a host that
    // begins with "/" is the folder of a Unix socket (written %2F... in the address).
    QString user;
    QString host;
    int port = 5432;
    QString database;

    bool isPostgreSql() const { return kind == Kind::PostgreSql; }
    // What the store's messages call it: the file's path, or the address without a password.
    QString displayName() const;
    // Points a QPSQL connection at this database. No password is set: libpq takes it from ~/.pgpass
    // or PGPASSWORD. A server that does not answer is given up after a few seconds.
    void pointAt(QSqlDatabase& database, const QString& applicationName) const;

    // The location the text names: a postgresql:// (or postgres://) address, else the path of an
    // SQLite file; an empty text is defaultPath. Without a value, error says why it is refused.
    static std::optional<StoreLocation> parse(const QString& text, const QString& defaultPath,
                                              QString& error);
    // Whether the text is meant as a PostgreSQL address (it may still be refused by parse).
    static bool isPostgreSqlText(const QString& text);
};
