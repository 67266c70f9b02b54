#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "admin/PlayerEvent.h"
#include "admin/PlayerRecord.h"
#include "history/HistoryRow.h"
#include "history/HistoryStore.h"
#include "server/AuditLog.h"
#include "server/PollRecorder.h"
#include "server/SharedBanList.h"

class HistoryWriter;

// What a poll's players give the history: each player once (the best score when a name and
// address stand twice), trimmed names, no bots, no empty names and no address that was not cut
// out ("IP Error", "0.0.0.0"). previous holds the name and address pairs of the previous
// complete poll: a pair not among them begins a session.
QList<HistorySighting> historySightings(const QList<PlayerRecord>& records,
                                        const QSet<std::pair<QString, QString>>& previous);

// The player history of one run: every complete poll goes into the store on the run's thread,
// one transaction each. The store is opened at the first poll (on that thread) and closed when
// the supervision ends. Rows older than the kept days are removed by a pass that begins then and
// again every day, one small step per poll; the journal is copied into the database by a thread
// of its own now and then, so no poll waits for the disk.
//
// A poll that cannot be written (the store busy beyond a bounded wait, a full disk, a read-only
// file) is kept in memory, up to pendingLimit names and addresses, and written with the next poll
// that can be; the trouble is said once, and again only after the history was written meanwhile.
// A store SQLite finds damaged is set aside and the kept polls go into a new one.
//
// A history in PostgreSQL (a postgresql:// path) is written by a HistoryWriter instead, on a
// thread of its own: the database may be on another machine, and may go away and come back
// during the run.
//
// The recorder is the run's audit log too: the admin actions it is told of are written with the
// next poll. In PostgreSQL it is also the run's share of the bans every run of the database keeps:
// a ban made in the run is written there for every server, and the addresses banned there are
// enforced beside the document's (SQLite keeps no shared bans).
class HistoryRecorder : public PollRecorder, public AuditLog, public SharedBanList {
public:
    struct Options {
        QString path;
        int keptDays = 90;
        // Wall-clock time; empty: the system's.
        std::function<QDateTime()> now;
        // How long a poll waits for a lock another program holds on the store.
        int busyWaitMilliseconds = HistoryStore::defaultBusyWaitMilliseconds;
        // The server of the polls (address and port) and its name; serverIs sets them too.
        QString server = {};
        QString serverName = {};
    };
    static constexpr int dayInSeconds = 24 * 60 * 60;
    static constexpr int pollsBetweenCheckpoints = 20;
    // The most names and addresses kept in memory while polls cannot be written.
    static constexpr qsizetype pendingLimit = 10000;

    explicit HistoryRecorder(Options options);
    ~HistoryRecorder() override;

    QString recordPoll(const QList<PlayerRecord>& records) override;
    // Joins and leaves set a session's first and last seen to the second; chat lines go into the
    // chat log. Written at once, with whatever polls wait.
    QString recordEvents(const QList<PlayerEvent>& events) override;
    void runEnding() override;
    // How long what a line said of a player outweighs a poll: the poll's answer may have been
    // printed before that line and be recorded after it.
    static constexpr int eventOutweighsPollSeconds = 5;
    void serverIs(const QString& address, const QString& name) override;
    void record(AuditEntry entry) override;
    QList<BanEntry> sharedEntries() const override;
    void banned(const BanEntry& entry, const QString& playerName) override;
    void unbanned(const QString& address) override;
    bool takeChanged() override;
    void whenChanged(std::function<void()> changed) override;
    // Returns when every poll handed to a PostgreSQL history's writer has been tried once; at once
    // for SQLite, whose polls are written as they come.
    void waitForWrites();

private:
    QDateTime now() const;
    // Adds the poll to what waits to be written; a line when the bound is first reached.
    QString keep(const QList<HistorySighting>& sightings, const QDateTime& time);
    // One row into what waits to be written, merged with the row of the same name and address.
    QString keepRow(const HistoryRow& row);
    // Writes what waits; a line for the console, or an empty text.
    QString writePending(const QDateTime& time);
    // The store, opened if need be; null (with the line to say in notice) when it cannot be.
    HistoryStore* openedStore(QString& notice);
    // The line for the console, unless the same trouble has been said since the last write.
    QString sayOnce(HistoryStore::Fault fault, const QString& notice);
    void removeAndCheckpoint(const QDateTime& time);
    void startCheckpoint();
    void finishCheckpoint();
    // A shared database's writes: what waits goes to the writer; its notices since the last call.
    QString submitToWriter(const QDateTime& time);
    bool isShared() const;
    // The writer of a shared database, made at its first use; under writerMutex.
    HistoryWriter& sharedWriter();
    QList<AuditEntry> takeAudit();

    Options options;
    std::unique_ptr<HistoryStore> store;
    bool unusable = false;
    QSet<std::pair<QString, QString>> previous;
    // The names and addresses that lines said joined or left lately, and when.
    QHash<std::pair<QString, QString>, QDateTime> joinedByLine;
    QHash<std::pair<QString, QString>, QDateTime> leftByLine;
    // The chat lines that wait to be written, at most pendingLimit of them.
    QList<ChatRow> pendingChat;
    bool pendingChatLimitSaid = false;
    // What the polls saw since the last write, in the order first seen.
    QList<HistoryRow> pending;
    QHash<std::pair<QString, QString>, qsizetype> pendingIndex;
    bool pendingLimitSaid = false;
    // The kind of trouble said last; None after a write.
    HistoryStore::Fault saidFault = HistoryStore::Fault::None;
    // When the last removal pass began, and whether it is under way.
    QDateTime lastRemoval;
    bool removing = false;
    int pollsSinceCheckpoint = 0;
    std::thread checkpointer;
    std::atomic<bool> checkpointing{false};
    mutable std::mutex writerMutex;
    std::unique_ptr<HistoryWriter> writer;
    // Told by the writer's thread; its own lock, since the writer may be ending under writerMutex.
    std::mutex changedMutex;
    std::function<void()> changed;
    std::mutex auditMutex;
    QList<AuditEntry> audit;
};
