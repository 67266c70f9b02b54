#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

#include "history/HistoryRow.h"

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
// prefix indexes of both.
class HistoryStore {
public:
    static constexpr int schemaVersion = 2;
    // The most rows a search answers with, most recently seen first.
    static constexpr int searchLimit = 500;

    // $XDG_DATA_HOME/morvane/history.sqlite (~/.local/share/morvane/history.sqlite without it).
    static QString defaultPath();
    // The name a damaged database is set aside under: "history-damaged-2026-12-18_23-10-05.sqlite"
    // beside it.
    static QString setAsidePath(const QString& path, const QDateTime& when);

    explicit HistoryStore(QString path = defaultPath());
    ~HistoryStore();

    HistoryStore(const HistoryStore&) = delete;
    HistoryStore& operator=(const HistoryStore&) = delete;

    // Opens the database, making it (and its folder) when missing and migrating an older schema.
    // A file that cannot be read as a database is set aside and a new one started. Returns a line
    // for the console when there is something to say (a file set aside, a history that cannot be
    // kept), else an empty text; isOpen() tells whether the store can be used.
    QString open();
    bool isOpen() const;
    void close();
    QString path() const { return filePath; }

    // One poll, in one transaction. Returns an empty text, else a line for the console; a damaged
    // database is set aside and the poll written into a new one.
    QString record(const QList<HistorySighting>& sightings, const QDateTime& when);
    // Rows whose name or address holds the text (one or two characters: begins with it), ignoring
    // case; all rows for an empty text. Of more than limit rows, those whose latest session began
    // last; most recently seen first.
    QList<HistoryRow> search(const QString& text, int limit = searchLimit);
    // The names seen from the address, and the addresses the name was seen from, most recently
    // seen first.
    QStringList namesAtAddress(const QString& address);
    QStringList addressesOfName(const QString& name);
    // Removes the rows last seen before the time; returns how many.
    int removeSeenBefore(const QDateTime& cutoff);
    // One step of that removal, over the rows numbered after from: returns where the next step
    // begins, or nothing once the last row has been looked at. Adds the rows removed to removed.
    std::optional<qint64> removeStep(const QDateTime& cutoff, qint64 from, int& removed);
    // Copies the journal into the database without waiting for anyone (the run's connection
    // leaves this to a thread of its own, so a poll never pays for it).
    void checkpoint();
    qint64 rowCount();
    // The text of the last failure, for tools and tests.
    QString lastError() const { return error; }

private:
    struct Connection;

    QString openConnection();
    QString setAside(const QString& reason);
    QString writePoll(const QList<HistorySighting>& sightings, const QDateTime& when);
    // The texts a look-up query finds for one value; empty, with the error kept, when it fails.
    QStringList relatedTexts(QSqlQuery& query, const QString& placeholder, const QString& value);

    QString filePath;
    QString connectionName;
    std::unique_ptr<Connection> connection;
    QString error;
    bool newerSchema = false;
};
