#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <memory>

#include "history/HistoryRow.h"
#include "history/HistoryStore.h"

// The history window's way into the store: searches and lookups run on a thread of their own,
// with their own connection, and answer by queued signals, so the window never waits for the
// database. While the administrator types, a search that a newer one has overtaken is skipped.
//
// Every public call returns at once and may be made from the thread that made the reader.
class HistoryReader : public QObject {
    Q_OBJECT
public:
    explicit HistoryReader(QString path, QObject* parent = nullptr);
    ~HistoryReader() override;

    // With a server (address and port), only its rows.
    void search(const QString& text, const QString& server = {});
    // The servers of the history, answered by serversFound.
    void listServers();
    // The bans of the shared database, answered by sharedBansFound; a ban added or lifted there
    // for every server, answered by sharedBansFound with the list after it (or sharedBanFailed).
    void listSharedBans();
    void addSharedBan(const HistoryStore::SharedBan& ban);
    // Lifts the shared ban of the address for every server, or for the one server given.
    void removeSharedBan(const QString& address, const QString& server = {});
    // The admin actions that hold the text, of one server or all, answered by auditSearched.
    void searchAudit(const QString& text, const QString& server = {});
    // The other names seen from the address and the other addresses of the name, then the
    // chat of the name from the address.
    void lookUpRelated(const QString& name, const QString& address);
    // Removes rows last seen before the cutoff; done in the background, answered by removed().
    void removeSeenBefore(const QDateTime& cutoff);

Q_SIGNALS:
    void searched(const QString& text, const QList<HistoryRow>& rows);
    void serversFound(const QList<HistoryStore::Server>& servers);
    void sharedBansFound(const QList<HistoryStore::SharedBan>& bans);
    void sharedBanFailed(const QString& reason);
    void auditSearched(const QString& text, const QList<AuditEntry>& entries);
    void relatedFound(const QString& name, const QString& address, const QStringList& otherNames,
                      const QStringList& otherAddresses);
    // The chat of the name from the address, newest first.
    void chatFound(const QString& name, const QString& address, const QList<ChatRow>& lines);
    void removed(int rows);
    // The store cannot be opened; the text says why. Said once.
    void unavailable(const QString& reason);

private:
    // Lives on the thread; opens the store on its first use.
    class Worker;

    QThread thread;
    Worker* worker = nullptr;
    std::shared_ptr<std::atomic<quint64>> latestSearch;
};
