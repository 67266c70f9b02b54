#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "bans/BanEntry.h"
#include "history/HistoryRow.h"
#include "history/StoreLocation.h"
#include "server/AuditLog.h"

class QSqlError;
class QSqlQuery;

// The player history database: an SQLite file written through Qt's SQL module with prepared
// statements only, in WAL mode, so one thread can write a poll while another searches.
//
// A store is one connection and belongs to the thread that opens it; the run's thread writes
// through one, the history window reads through another on a thread of its own.
//
// Schema version 1 was one table, players(name, address, first_seen, last_seen, sessions,
// best_score); version 2 keeps the same rows as sightings, numbered in the order their latest
// session began, with the indexes the search needs: a trigram index of names and addresses and
// prefix indexes of both; version 3 adds an index of the last time seen, which the removal of old
// rows walks; version 4 adds the chat log, a table of its own.
//
// A file is set aside only when SQLite itself calls it damaged; a store that is busy, full or
// read-only is left as it is and said to be so.
//
// Version 5 gives every row its server (address and port) and keeps the servers' names, the audit
// of admin actions and the shared bans, so several servers can share one history. The same
// schema, at the same version, is made in a PostgreSQL database when the path is a
// postgresql:// address (see StoreLocation); a PostgreSQL store has no journal to copy, nothing to
// set aside, and searches with ILIKE instead of a trigram index.
class HistoryStore {
public:
    static constexpr int schemaVersion = 5;
    // The most rows a search answers with, most recently seen first.
    static constexpr int searchLimit = 500;

    // $XDG_DATA_HOME/morvane/history.sqlite (~/.local/share/morvane/history.sqlite without it).
    static QString defaultPath();
    // The name a damaged database is set aside under: "history-damaged-2026-12-18_23-10-05.sqlite"
    // beside it.
    static QString setAsidePath(const QString& path, const QDateTime& when);

    // What kind of failure the last one was, by SQLite's own code.
    enum class Fault {
        None,
        // Another connection holds the file beyond the bounded wait.
        Busy,
        // A full disk, a read-only file or folder, an input/output error.
        CannotWrite,
        // SQLITE_CORRUPT or SQLITE_NOTADB.
        Damaged,
        // Written by a newer version of the program.
        NewerSchema,
        // The PostgreSQL server cannot be reached, or the connection to it was lost.
        Unreachable,
        Other,
    };
    enum class Access {
        ReadWrite,
        // Nothing is made, migrated, removed or set aside.
        ReadOnly,
    };
    // How long a statement waits for another connection's lock before the store counts as busy.
    static constexpr int defaultBusyWaitMilliseconds = 1000;

    explicit HistoryStore(QString path = defaultPath(), Access access = Access::ReadWrite);
    ~HistoryStore();

    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Before open(): how long a statement waits for a lock another connection holds.
    void setBusyWait(int milliseconds) { busyWaitMilliseconds = milliseconds; }

    // Opens the database, making it (and its folder) when missing and migrating an older schema.
    // A file SQLite calls damaged is set aside and a new one started. Returns a line for the
    // console when there is something to say (a file set aside, a history that is busy or cannot
    // be kept), else an empty text; isOpen() tells whether the store can be used, lastFault() why
    // not. Read-only, the file is opened as it is or not at all.
    QString open();
    bool isOpen() const;
    void close();
    QString path() const { return filePath; }
    bool isPostgreSql() const { return location.isPostgreSql(); }

    // What the run saw of each name and address since its last write: first and last seen then,
    // the sessions that began (0: the player stayed from an earlier poll) and the best score.
    // Written in one transaction, in the list's order. A database SQLite finds damaged is set
    // aside and the changes written into a new one; notice says so, or why nothing was written.
    struct Written {
        bool done = false;
        QString notice;
    };
    Written write(const QList<HistoryRow>& changes, const QList<ChatRow>& chat = {});
    // One poll, written as above. Returns an empty text, else a line for the console.
    QString record(const QList<HistorySighting>& sightings, const QDateTime& when, const QString& server = {},
                   const QString& serverName = {});
    // Rows whose name or address holds the text (one or two characters: begins with it), ignoring
    // case; all rows for an empty text. Of more than limit rows, those whose latest session began
    // last; most recently seen first.
    // With a server (its address and port), only the rows of that server.
    QList<HistoryRow> search(const QString& text, int limit = searchLimit, const QString& server = {});
    // The names seen from the address, and the addresses the name was seen from, most recently
    // seen first.
    QStringList namesAtAddress(const QString& address);
    QStringList addressesOfName(const QString& name);
    // The chat lines whose name, address or text holds the text (ignoring case; all lines for an
    // empty text), newest first, at most limit of them.
    QList<ChatRow> searchChat(const QString& text, int limit = searchLimit);
    // The lines of one name from one address, newest first.
    QList<ChatRow> chatOf(const QString& name, const QString& address, int limit = searchLimit);
    // The servers of the history, by address and port, with their names as last seen.
    struct Server {
        QString address;
        QString name;
        bool operator==(const Server& other) const = default;
    };
    QList<Server> servers();
    // Writes the admin actions in one transaction; an empty text, else why not.
    QString writeAudit(const QList<AuditEntry>& entries);
    // The admin actions whose admin, action, target or reason holds the text (all for an empty
    // one), of one server or all, newest first.
    QList<AuditEntry> searchAudit(const QString& text, int limit = searchLimit, const QString& server = {});
    // A ban of the database every run shares: an address, for every server (an empty server) or
    // for one (its address and port).
    struct SharedBan {
        BanEntry entry;
        // Empty: every server.
        QString server;
        // The player banned, when the ban was made of one.
        QString name;
        bool operator==(const SharedBan& other) const = default;
    };
    // The PostgreSQL channel on which every change of the shared bans is announced (NOTIFY), so the
    // runs that listen read them again at once.
    static QString sharedBansChannel() { return QStringLiteral("morvane_bans"); }
    // Writes the bans in one transaction (a ban of the same address and server is replaced) and,
    // in PostgreSQL, announces them on sharedBansChannel when it commits; an empty text, else why
    // not.
    QString writeSharedBans(const QList<SharedBan>& bans);
    // Lifts the bans of the addresses for every server (or those for the one server given),
    // announced as above; an empty text, else why not.
    QString removeSharedBans(const QStringList& addresses, const QString& server = {});
    // The bans of every server or of the one given, oldest first; without a value when they cannot
    // be read. Every shared ban, oldest first.
    std::optional<QList<BanEntry>> sharedBanEntries(const QString& server);
    QList<SharedBan> sharedBans();
    // Removes the rows last seen before the time; returns how many.
    int removeSeenBefore(const QDateTime& cutoff);
    // One step of that removal, the oldest rows first along the index of the last time seen (and
    // the chat lines said before the time, along theirs): true while more may be left. Adds the
    // rows removed to removed.
    bool removeStep(const QDateTime& cutoff, int& removed);
    // Copies the journal into the database without waiting for anyone (the run's connection
    // leaves this to a thread of its own, so a poll never pays for it).
    void checkpoint();
    // The same on a connection of its own that makes, migrates and sets aside nothing.
    static void checkpointFile(const QString& path);
    // Lets go of the cached pages, so the next statement reads what the file holds now (and finds
    // damage done to it meanwhile).
    void releaseCache();
    qint64 rowCount();
    // The text of the last failure, for tools and tests.
    QString lastError() const { return error; }
    Fault lastFault() const { return fault; }

private:
    struct Connection;

    QString openConnection();
    QString openingNotice(const QString& failure, bool existed);
    QString setAside(const QString& reason);
    QString writeChanges(const QList<HistoryRow>& changes, const QList<ChatRow>& chat);
    QList<ChatRow> chatRows(QSqlQuery& query);
    // Keeps the error's text and kind; returns the text.
    QString failed(const QSqlError& sqlError);
    // Keeps the failure of a statement in a transaction, and rolls the transaction back.
    QString failedInTransaction(QSqlQuery& query);
    // The texts a look-up query finds for one value; empty, with the error kept, when it fails.
    QStringList relatedTexts(QSqlQuery& query, const QString& placeholder, const QString& value);

    QString openPostgreSql(std::unique_ptr<Connection>& made);
    // What both kinds of store do once the database is open: check and bring up the schema,
    // prepare the statements, and keep the connection.
    QString finishOpening(std::unique_ptr<Connection>& made);
    // Drops a connection that did not open; returns the reason.
    QString giveUp(std::unique_ptr<Connection>& made, const QString& reason);
    QString storeName() const { return location.displayName(); }

    QString filePath;
    StoreLocation location;
    // Why the path names no store at all (a PostgreSQL address with a password, say).
    QString locationError;
    QString connectionName;
    std::unique_ptr<Connection> connection;
    Access access;
    int busyWaitMilliseconds = defaultBusyWaitMilliseconds;
    QString error;
    Fault fault = Fault::None;
};
